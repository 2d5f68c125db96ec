#include "platform/TerminalLine.h"

namespace platform {

// The program is a windowed one: Windows gives it no console, even when started from one, so
// there is no terminal line to show.
TerminalLine::TerminalLine(int /*fd*/) : fd_(-1) {}

TerminalLine::~TerminalLine() = default;

void TerminalLine::show(const QString& /*text*/) {}

}  // namespace platform
