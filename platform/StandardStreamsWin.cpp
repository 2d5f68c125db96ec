#include "platform/StandardStreams.h"

namespace platform {

// Windows has neither signal: a write to a pipe nobody reads, or past a limit, fails as it is.
void TurnWriteSignalsIntoErrors() {}

}  // namespace platform
