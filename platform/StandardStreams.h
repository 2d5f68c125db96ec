#pragma once
// Lines for whoever reads the program's standard output or standard error: a terminal, a pipe,
// a log, cron's mail, or nobody (a closed output).
#include <QByteArray>

namespace platform {

enum class StandardStream { Output, Error };

// Writes `bytes` whole and flushes them. False when the stream refused them (a closed pipe, a
// full disk); its error state is cleared then, so a later line is tried again.
bool WriteToStandardStream(StandardStream stream, const QByteArray& bytes);

// From here on a write to a pipe or socket nobody reads any more (a reader that went away, a
// display whose connection closed as Qt connected) or past the file-size limit (ulimit -f)
// fails with EPIPE or EFBIG, which every writer handles, instead of ending the program by
// SIGPIPE or SIGXFSZ. The handler does nothing; unlike an ignored signal it does not outlive
// an exec, so the programs started from here get the signals' usual effect.
void TurnWriteSignalsIntoErrors();

}  // namespace platform
