#pragma once
// Word that the subfolders of one folder may have changed: a folder made, removed, renamed or
// moved in or out there, or the folder itself removed or moved. The word comes through the
// user-interface thread's message processing (the main loop's, or a walk's), never while a
// handler runs on its own, and says only that something changed: whoever listens lists the
// folder again.
#include <QByteArray>

#include <functional>
#include <memory>

namespace platform {

class FolderWatch {
public:
    // `changed` runs on the user-interface thread, once for every batch of news.
    explicit FolderWatch(std::function<void()> changed);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches `folder` (the program's form, "/" for the root) in place of the folder watched
    // before. False when the system will not watch it (no such folder, no right to it, no
    // watch left to be had): then no folder is watched.
    bool watch(const QByteArray& folder);
    // Takes the news that has come and not been read yet (`changed` runs now if there is any).
    // False when the watch cannot tell (no folder watched, or a system that only tells through
    // the message processing): whoever needs the folder as it is then lists it.
    bool catchUp();

    struct System;

private:
    std::unique_ptr<System> system_;
};

}  // namespace platform
