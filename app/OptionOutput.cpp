#include "app/OptionOutput.h"

#include "platform/StandardStreams.h"

namespace app {

void SayOnStandardError(const QString& text)
{
    platform::WriteToStandardStream(platform::StandardStream::Error, "Morvik: " + text.toUtf8() + ".\n");
}

// One write of the whole text.
bool PrintLines(const QList<QByteArray>& lines)
{
    qsizetype size = 0;
    for (const QByteArray& line : lines)
        size += line.size() + 2;
    QByteArray text;
    text.reserve(size);
    for (const QByteArray& line : lines)
        text += line + "\r\n";
    return platform::WriteToStandardStream(platform::StandardStream::Output, text);
}

}  // namespace app
