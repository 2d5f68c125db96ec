// GIO comes first: its headers use names that Qt defines as macros.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "usr/EntryLaunch.h"

#include "usr/GioHandles.h"

#include <QByteArray>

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

bool Launch(GDesktopAppInfo* entry, const UriList& uris)
{
    GError* error = nullptr;
    const bool started = g_app_info_launch_uris(G_APP_INFO(entry), uris.list, nullptr, &error) != FALSE;
    if (error != nullptr)
        g_error_free(error);
    return started;
}

// The entry made anew from its file with "x-terminal-emulator -e" before its command and
// Terminal off, so that GIO still expands its field codes itself; null when there is no such
// terminal or the entry's file cannot be read again.
GObjectPtr<GDesktopAppInfo> InUsersTerminal(GDesktopAppInfo* entry)
{
    const GCharsPtr terminal(g_find_program_in_path("x-terminal-emulator"));
    const char* file = g_desktop_app_info_get_filename(entry);
    if (!terminal || file == nullptr)
        return nullptr;
    const GKeyFilePtr keys(g_key_file_new());
    if (!g_key_file_load_from_file(keys.get(), file, G_KEY_FILE_NONE, nullptr))
        return nullptr;
    const GCharsPtr exec(
        g_key_file_get_string(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
    if (!exec)
        return nullptr;
    const GCharsPtr quoted(g_shell_quote(terminal.get()));
    const QByteArray line = QByteArray(quoted.get()) + " -e " + exec.get();
    g_key_file_set_string(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC,
                          line.constData());
    g_key_file_set_boolean(keys.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
    return GObjectPtr<GDesktopAppInfo>(g_desktop_app_info_new_from_keyfile(keys.get()));
}

bool LaunchWithGio(const QByteArray& entryId, const QList<QByteArray>& files)
{
    const GObjectPtr<GDesktopAppInfo> entry(g_desktop_app_info_new(entryId.constData()));
    if (!entry)
        return false;
    const UriList uris(files);
    if (Launch(entry.get(), uris))
        return true;
    if (g_desktop_app_info_get_boolean(entry.get(), G_KEY_FILE_DESKTOP_KEY_TERMINAL) == FALSE)
        return false;
    const GObjectPtr<GDesktopAppInfo> inTerminal = InUsersTerminal(entry.get());
    return inTerminal && Launch(inTerminal.get(), uris);
}

}  // namespace

bool LaunchDesktopEntry(const QByteArray& entryId, const QList<QByteArray>& files)
{
    if (const EntryLaunch& launch = LaunchOverride())
        return launch(entryId, files);
    return LaunchWithGio(entryId, files);
}

bool EntryNeedsTerminal(const QByteArray& entryId)
{
    const GObjectPtr<GDesktopAppInfo> entry(g_desktop_app_info_new(entryId.constData()));
    return entry && g_desktop_app_info_get_boolean(entry.get(), G_KEY_FILE_DESKTOP_KEY_TERMINAL) != FALSE;
}

ScopedEntryLaunchOverride::ScopedEntryLaunchOverride(EntryLaunch launch)
    : ScopedOverride(LaunchOverride(), std::move(launch))
{
}

}  // namespace usr
