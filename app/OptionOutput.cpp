/*
 * Turns option messages and result lines into bytes for the standard streams.
 */
#include "app/OptionOutput.h"

#include "platform/StandardStreams.h"
#include "report/ResultList.h"

namespace app {

void SayOnStandardError(const QString& text)
{
    // The full stop is added here, so callers pass text without one.
    platform::WriteToStandardStream(platform::StandardStream::Error, "Morvik: " + text.toUtf8() + ".\n");
}

// One write of the whole text.
bool PrintLines(const QList<QByteArray>& lines)
{
    return platform::WriteToStandardStream(platform::StandardStream::Output, report::JoinLinesCrLf(lines));
}

}  // namespace app
