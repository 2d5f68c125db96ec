#pragma once
// A shortage of memory (an address-space limit, ulimit -v; a commit limit on Windows) is a
// message and a status, never an abort, a crash or a hang.
namespace platform {

// Set once an allocation of the process failed: by the program's reserve (app/MemoryReserve.cpp)
// when it rescued one, or by the default error handling when one ended a handler. The address
// space is nearly used up: a count stops at its next entry and ThrowIfMemoryRanShort() ends the
// handler under way as a failed allocation does.
void NoteMemoryRanShort();
bool MemoryRanShort();
// Throws std::bad_alloc once memory has run short.
void ThrowIfMemoryRanShort();

// An allocation that fails where nothing may throw (much of Qt is noexcept) ends the program
// through std::terminate: from now on that end says so on standard error and gives status 1,
// rather than aborting. Any other uncaught exception still aborts.
void EndQuietlyWhenMemoryRunsOut();

// Qt's raster painter hands the parts of a large fill or conversion to Qt's global thread pool
// and waits for them; a pool thread that cannot be started (the address space used up) leaves
// it waiting forever, deaf to SIGTERM. So the pool gets its few threads now, with small
// stacks, keeps them, and never starts another. Needs the application object.
void KeepPaintThreads();
// True when KeepPaintThreads could not start every thread it asked for: Qt's pool then counts
// a thread that never ran, and the application object's end waits for it for ever.
bool PaintThreadsMissing();
// Ends the program now with `status`, the standard streams flushed: an end that does not wait
// for Qt's pool (when PaintThreadsMissing()).
[[noreturn]] void EndNow(int status);

}  // namespace platform
