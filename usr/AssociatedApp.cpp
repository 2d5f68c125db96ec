// GIO comes first: its headers use names that Qt defines as macros.
#include <gio/gio.h>

#include "usr/AssociatedApp.h"

#include "platform/MessageBox.h"
#include "platform/ProcessStart.h"

#include <QString>
#include <memory>

namespace usr {
namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFreeChars {
    void operator()(gchar* text) const { g_free(text); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GCharsPtr = std::unique_ptr<gchar, GFreeChars>;

// The part after the last '/', or the whole path.
QByteArray FileNameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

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

// The executable of the default application for a content type, as found in PATH.
QByteArray DefaultExecutableFor(const QByteArray& contentType)
{
    GObjectPtr<GAppInfo> app(g_app_info_get_default_for_type(contentType.constData(), FALSE));
    if (!app)
        return {};
    const char* executable = g_app_info_get_executable(app.get());
    if (executable == nullptr || *executable == '\0')
        return {};
    GCharsPtr found(g_find_program_in_path(executable));
    return found ? QByteArray(found.get()) : QByteArray();
}

}  // namespace

QByteArray FindAssociatedExe(const QByteArray& documentPath)
{
    const QByteArray type = ContentTypeOf(documentPath);
    if (type.isEmpty())
        return {};
    return DefaultExecutableFor(type);
}

bool OpenWithAssociatedApp(const QByteArray& documentPath)
{
    const QByteArray executable = FindAssociatedExe(documentPath);
    if (executable.isEmpty()) {
        platform::ShowMessageBox(platform::BoxKind::Warning,
                                 QStringLiteral("このデータ[ %1 ]のさいせいアプリがありません")
                                     .arg(QString::fromUtf8(FileNameOf(documentPath))));
        return false;
    }
    if (!platform::StartProgram(executable, {documentPath})) {
        platform::ShowMessageBox(platform::BoxKind::Error,
                                 QStringLiteral("再生アプリ[ %1 ]が実行できなかった")
                                     .arg(QString::fromUtf8(FileNameOf(executable))));
        return false;
    }
    return true;
}

bool OpenFolderInFileManager(const QByteArray& folderPath)
{
    QByteArray program = DefaultExecutableFor(QByteArrayLiteral("inode/directory"));
    if (program.isEmpty())
        program = QByteArrayLiteral("xdg-open");
    if (platform::StartProgram(program, {folderPath}))
        return true;
    platform::ShowMessageBox(platform::BoxKind::Error,
                             QStringLiteral("[ %1 ]がオープンできませんでした")
                                 .arg(QString::fromUtf8(folderPath)));
    return false;
}

}  // namespace usr
