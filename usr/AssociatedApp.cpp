// GIO comes first: its headers use names that Qt defines as macros.
#include <gio/gio.h>

#include "usr/AssociatedApp.h"
#include "usr/AssociatedAppCommon.h"

#include "platform/ProcessStart.h"
#include "usr/EntryLaunch.h"
#include "usr/GioHandles.h"

#include <QString>
#include <utility>

namespace usr {
namespace {

// The content type GIO gives the file, by its name and, where the name does not settle it,
// by its first bytes. Empty when the file cannot be examined (it does not exist).
QByteArray ContentTypeOf(const QByteArray& path)
{
    GObjectPtr<GFile> file(g_file_new_for_path(path.constData()));
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                 G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (!info)
        return {};
    const char* type = g_file_info_get_content_type(info.get());
    return type != nullptr ? QByteArray(type) : QByteArray();
}

// The default application for a content type, and the executable its entry names, as found
// in PATH. The entry is what is started; the executable is what messages name. An entry
// whose executable is not there counts as no application.
struct DefaultApp {
    QByteArray entryId;
    QByteArray executable;
};

DefaultApp AppOf(GAppInfo* app)
{
    const char* id = g_app_info_get_id(app);
    const char* executable = g_app_info_get_executable(app);
    if (id == nullptr || executable == nullptr || *executable == '\0')
        return {};
    GCharsPtr found(g_find_program_in_path(executable));
    if (!found)
        return {};
    return {QByteArray(id), QByteArray(found.get())};
}

DefaultApp DefaultAppFor(const QByteArray& contentType)
{
    GObjectPtr<GAppInfo> app(g_app_info_get_default_for_type(contentType.constData(), FALSE));
    return app ? AppOf(app.get()) : DefaultApp{};
}

// Morvik's own entry offers it for folders ("Open with"). Where the desktop names it the
// default for folders, opening a folder "in the file manager" would start Morvik again, so it
// is passed over for the next application the desktop lists for folders; xdg-open would pick
// Morvik as well, so it is not asked then.
struct FolderHandler {
    DefaultApp app;
    bool ownIsDefault = false;
};

FolderHandler FileManager()
{
    const QByteArray own = QByteArrayLiteral(MORVIK_DESKTOP_ENTRY);
    const QByteArray type = QByteArrayLiteral("inode/directory");
    FolderHandler handler{DefaultAppFor(type)};
    if (handler.app.entryId != own)
        return handler;
    handler = {{}, true};
    GList* all = g_app_info_get_all_for_type(type.constData());
    for (GList* item = all; item != nullptr && handler.app.entryId.isEmpty(); item = item->next) {
        DefaultApp app = AppOf(G_APP_INFO(item->data));
        if (app.entryId != own)
            handler.app = std::move(app);
    }
    g_list_free_full(all, g_object_unref);
    return handler;
}

}  // namespace

QByteArray FindAssociatedExe(const QByteArray& documentPath)
{
    const QByteArray type = ContentTypeOf(documentPath);
    if (type.isEmpty())
        return {};
    return DefaultAppFor(type).executable;
}

bool OpenWithAssociatedApp(const QByteArray& documentPath)
{
    const QByteArray type = ContentTypeOf(documentPath);
    const DefaultApp app = type.isEmpty() ? DefaultApp{} : DefaultAppFor(type);
    if (app.executable.isEmpty()) {
        WarnNoAssociatedApp(documentPath);
        return false;
    }
    if (!LaunchDesktopEntry(app.entryId, {documentPath})) {
        // An editor that runs in a terminal (vim) fails for want of one: the message says so.
        const QString why =
            EntryNeedsTerminal(app.entryId)
                ? QStringLiteral(" (端末の中で動くアプリですが、端末 x-terminal-emulator が見つかりません)")
                : QString();
        TellAppNotStarted(app.executable, why);
        return false;
    }
    return true;
}

bool OpenFolderInFileManager(const QByteArray& folderPath)
{
    const FolderHandler handler = FileManager();
    bool started = false;
    if (!handler.app.entryId.isEmpty())
        started = LaunchDesktopEntry(handler.app.entryId, {folderPath});
    else if (!handler.ownIsDefault)
        started = platform::StartProgram(QByteArrayLiteral("xdg-open"), {folderPath});
    if (started)
        return true;
    TellFolderNotOpened(folderPath);
    return false;
}

}  // namespace usr
