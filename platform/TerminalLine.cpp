#include "platform/TerminalLine.h"

#include "platform/DisplayName.h"
#include "platform/WholeFile.h"

#include <QByteArray>

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {
namespace {

// The terminal's width in columns; 0 when it does not say.
int TerminalColumns(int fd)
{
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

}  // namespace

TerminalLine::TerminalLine(int fd) : fd_(fd >= 0 && ::isatty(fd) == 1 ? fd : -1) {}

TerminalLine::~TerminalLine()
{
    if (shown_ && fd_ >= 0)
        WriteAll(fd_, "\n", 1);  // nothing more to do when it fails
}

void TerminalLine::show(const QString& text)
{
    if (fd_ < 0)
        return;
    // The last column is left free: a line that fills it wraps on some terminals, and "\r"
    // would then go back to the wrong line.
    const int columns = TerminalColumns(fd_);
    const QString fitted = columns > 1 ? FitColumns(text, columns - 1) : text;
    const QByteArray line = '\r' + ControlsAsQuestionMarks(fitted.toUtf8()) + "\x1b[K";
    if (!WriteAll(fd_, line.constData(), static_cast<size_t>(line.size()))) {
        fd_ = -1;  // a terminal that took not all of it (it hung up, say) gets nothing more
        return;
    }
    shown_ = true;
}

}  // namespace platform
