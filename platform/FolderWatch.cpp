#include "platform/FolderWatch.h"

#include "platform/UniqueFd.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstddef>
#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

// One inotify instance per watch, read whenever the main loop sees it readable.
struct FolderWatch::System {
    std::function<void()> changed;
    UniqueFd inotify;
    int watched = -1;  // the watch descriptor of the folder, -1 for none
    std::unique_ptr<QSocketNotifier> notifier;
};

namespace {

// Files made and removed beside the subfolders say nothing of the rows: only folders count,
// and the folder itself going, and news lost for a queue that ran over.
bool SaysSomething(const inotify_event& event, int watched)
{
    if ((event.mask & IN_Q_OVERFLOW) != 0)
        return true;
    if (event.wd != watched)
        return false;  // of a folder watched before
    if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0)
        return true;
    return (event.mask & IN_ISDIR) != 0 &&
           (event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) != 0;
}

void ReadNews(FolderWatch::System& system)
{
    bool news = false;
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t got = ::read(system.inotify.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno != EAGAIN) {
            // Nothing more will be read from it: the table keeps what it has rather than the
            // loop waking for it again and again.
            system.notifier->setEnabled(false);
            break;
        }
        if (got <= 0)
            break;
        for (ptrdiff_t at = 0; at + static_cast<ptrdiff_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            news = news || SaysSomething(*event, system.watched);
            if (event->wd == system.watched && (event->mask & IN_IGNORED) != 0)
                system.watched = -1;  // the folder went, and its watch with it
            at += static_cast<ptrdiff_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (news)
        system.changed();
}

}  // namespace

FolderWatch::FolderWatch(std::function<void()> changed) : system_(std::make_unique<System>())
{
    system_->changed = std::move(changed);
    system_->inotify = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!system_->inotify.valid())
        return;  // no instance left for this user: watch() says so
    system_->notifier = std::make_unique<QSocketNotifier>(system_->inotify.get(), QSocketNotifier::Read);
    System* system = system_.get();
    QObject::connect(system_->notifier.get(), &QSocketNotifier::activated, system_->notifier.get(),
                     [system] { ReadNews(*system); });
}

FolderWatch::~FolderWatch() = default;

// The kernel queues the news as the change is made, so what is read now is all there is.
bool FolderWatch::catchUp()
{
    if (system_->watched < 0 || !system_->notifier->isEnabled())
        return false;
    ReadNews(*system_);
    return system_->watched >= 0;
}

bool FolderWatch::watch(const QByteArray& folder)
{
    if (!system_->inotify.valid())
        return false;
    if (system_->watched >= 0) {
        // EINVAL only when the folder's watch went with it, which is what was wanted.
        (void)::inotify_rm_watch(system_->inotify.get(), system_->watched);
        system_->watched = -1;
    }
    const char* path = folder.isEmpty() ? "/" : folder.constData();
    system_->watched = ::inotify_add_watch(system_->inotify.get(), path,
                                           IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                               IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    return system_->watched >= 0;
}

}  // namespace platform
