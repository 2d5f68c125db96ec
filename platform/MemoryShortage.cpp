#include "platform/MemoryShortage.h"

#include "platform/WholeFile.h"

#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

namespace platform {
namespace {

std::atomic<bool> g_memoryRanShort{false};
std::atomic<bool> g_paintThreadsMissing{false};

[[noreturn]] void EndOnUncaught()
{
    try {
        if (const std::exception_ptr thrown = std::current_exception())
            std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        // Nothing here may allocate: the text is written as it stands, to descriptor 2.
        static const char text[] = "Morvik: メモリが足りないため終了します。\n";
        static_cast<void>(WriteAll(2, text, sizeof text - 1));
        std::_Exit(1);
    } catch (...) {
    }
    std::abort();
}

}  // namespace

void NoteMemoryRanShort() { g_memoryRanShort.store(true, std::memory_order_relaxed); }

bool MemoryRanShort() { return g_memoryRanShort.load(std::memory_order_relaxed); }

void ThrowIfMemoryRanShort()
{
    if (MemoryRanShort())
        throw std::bad_alloc();
}

void EndQuietlyWhenMemoryRunsOut() { std::set_terminate(EndOnUncaught); }

void KeepPaintThreads()
{
    constexpr int kMostThreads = 4;
    constexpr uint kStackBytes = 256 * 1024;  // a fill's part needs little
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setStackSize(kStackBytes);
    pool->setExpiryTimeout(-1);
    const int threads = std::clamp(pool->maxThreadCount(), 1, kMostThreads);
    // Each task holds its thread until all have started, so each runs on a thread of its own.
    const auto started = std::make_shared<QSemaphore>();
    const auto go = std::make_shared<QSemaphore>();
    for (int i = 0; i < threads; ++i) {
        pool->start([started, go] {
            started->release();
            go->acquire();
        });
    }
    // A thread that cannot be started never reports: the pool keeps those that did.
    constexpr int kStartMilliseconds = 2000;
    int running = 0;
    while (running < threads && started->tryAcquire(1, kStartMilliseconds))
        ++running;
    go->release(threads);
    pool->setMaxThreadCount(std::max(running, 1));
    if (running < threads)
        g_paintThreadsMissing.store(true, std::memory_order_relaxed);
}

bool PaintThreadsMissing() { return g_paintThreadsMissing.load(std::memory_order_relaxed); }

void EndNow(int status)
{
    static_cast<void>(std::fflush(nullptr));
    std::_Exit(status);
}

}  // namespace platform
