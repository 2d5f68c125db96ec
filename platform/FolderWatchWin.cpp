#include "platform/FolderWatch.h"

#include "platform/SystemPaths.h"

#include <QFileSystemWatcher>

namespace platform {

// Qt's watcher is the system's change notification of the folder; it tells of files too,
// and the listener lists the folder again all the same.
struct FolderWatch::System {
    QFileSystemWatcher watcher;
    QString watched;
};

FolderWatch::FolderWatch(std::function<void()> changed) : system_(std::make_unique<System>())
{
    QObject::connect(&system_->watcher, &QFileSystemWatcher::directoryChanged, &system_->watcher,
                     [changed = std::move(changed)](const QString&) { changed(); });
}

FolderWatch::~FolderWatch() = default;

// Qt's watcher tells only through the message processing.
bool FolderWatch::catchUp() { return false; }

bool FolderWatch::watch(const QByteArray& folder)
{
    if (!system_->watched.isEmpty())
        system_->watcher.removePath(system_->watched);
    system_->watched.clear();
    // The root lists the drives: no folder of the system to watch.
    if (folder == "/")
        return false;
    const QString path = PathForQt(folder);
    if (!system_->watcher.addPath(path))
        return false;
    system_->watched = path;
    return true;
}

}  // namespace platform
