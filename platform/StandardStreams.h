#pragma once
// Lines for whoever reads the program's standard output or standard error: a terminal, a pipe,
// a log, cron's mail, or nobody (a closed output).
#include <QByteArray>

namespace platform {

enum class StandardStream { Output, Error };

// Writes `bytes` whole and flushes them. False when the stream refused them (a closed pipe, a
// full disk); its error state is cleared then, so a later line is tried again.
bool WriteToStandardStream(StandardStream stream, const QByteArray& bytes);

}  // namespace platform
