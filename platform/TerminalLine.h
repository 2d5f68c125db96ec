#pragma once
// A line of progress on a terminal, rewritten in place: each showing goes back to the start of
// the line ("\r"), writes the text cut to the terminal's width with its control characters
// made harmless, and clears what a longer earlier text left ("ESC [K"); the end moves on to a
// new line. On a descriptor that is not a terminal (a file, a pipe, cron's mail) nothing is
// ever written.
#include <QString>

namespace platform {

class TerminalLine {
public:
    // `fd` is not owned; -1 shows nothing.
    explicit TerminalLine(int fd);
    // Ends a shown line with a newline.
    ~TerminalLine();
    TerminalLine(const TerminalLine&) = delete;
    TerminalLine& operator=(const TerminalLine&) = delete;

    void show(const QString& text);

private:
    int fd_;
    bool shown_ = false;
};

// The longest start of `text` that takes at most `columns` columns on a terminal, counting a
// character outside ASCII as two: wide CJK characters are, and the rest only cut early.
QString FitColumns(const QString& text, int columns);

}  // namespace platform
