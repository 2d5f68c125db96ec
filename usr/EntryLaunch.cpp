// GIO comes first: its headers use names that Qt defines as macros.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "usr/EntryLaunch.h"

#include "usr/GioHandles.h"

namespace usr {
namespace {

EntryLaunch& LaunchOverride()
{
    static EntryLaunch launch;
    return launch;
}

// The files as GIO's list of file:// URIs, freed with it. From them GIO gives an entry's %f
// the path, and its %u/%U the path as well unless the entry says X-GIO-NoFuse=true (then the
// URI), just as when the file manager opens them.
struct UriList {
    explicit UriList(const QList<QByteArray>& paths)
    {
        for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
            const GObjectPtr<GFile> file(g_file_new_for_path(it->constData()));
            list = g_list_prepend(list, g_file_get_uri(file.get()));
        }
    }
    ~UriList() { g_list_free_full(list, g_free); }
    UriList(const UriList&) = delete;
    UriList& operator=(const UriList&) = delete;

    GList* list = nullptr;
};

bool LaunchWithGio(const QByteArray& entryId, const QList<QByteArray>& files)
{
    const GObjectPtr<GDesktopAppInfo> entry(g_desktop_app_info_new(entryId.constData()));
    if (!entry)
        return false;
    const UriList uris(files);
    GError* error = nullptr;
    const bool started = g_app_info_launch_uris(G_APP_INFO(entry.get()), uris.list, nullptr, &error) != FALSE;
    if (error != nullptr)
        g_error_free(error);
    return started;
}

}  // namespace

bool LaunchDesktopEntry(const QByteArray& entryId, const QList<QByteArray>& files)
{
    if (const EntryLaunch& launch = LaunchOverride())
        return launch(entryId, files);
    return LaunchWithGio(entryId, files);
}

ScopedEntryLaunchOverride::ScopedEntryLaunchOverride(EntryLaunch launch)
    : ScopedOverride(LaunchOverride(), std::move(launch))
{
}

}  // namespace usr
