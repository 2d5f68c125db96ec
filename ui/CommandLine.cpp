/*
 * Turns the program's arguments into one request that says which folder to open, whether an
 * automatic run follows, or which message to show before ending. The folder is judged first, then
 * the switch, then the number of parameters, and the first check that fails decides the outcome
 * and its message. Nothing here shows a message or ends the program; the caller does that from the
 * returned request. The texts for the user are built here too, with folder names passed through
 * NameForMessage while the request keeps raw bytes. A separate check words the complaint about an
 * unusable walker count in the environment.
 */
#include "ui/CommandLine.h"

#include "measure/CountFolder.h"
#include "measure/DirSearch.h"
#include "platform/DisplayName.h"
#include "platform/PathKind.h"
#include "platform/SystemPaths.h"
#include "ui/FolderPath.h"

#include <cstring>

namespace ui {
namespace {

// Only a to z change: a non-ASCII letter must never turn a wrong switch into a right one.
QByteArray AsciiUpper(QByteArray text)
{
    // Works on the by-value copy, so the caller's bytes stay as given.
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

int AutoModeOf(const QByteArray& switchText)
{
    // The whole text must match: "/Se" becomes "/SE" and gives 2, while "/sex" or "s" gives -1.
    const QByteArray upper = AsciiUpper(switchText);
    if (upper == "/S")
        return 1;
    if (upper == "/SE")
        return 2;
    return -1;
}

// "" when there is no folder: an empty parameter, or a relative one while the working
// directory is not known.
QByteArray Absolute(const QByteArray& parameter, const QByteArray& workingDirectory)
{
    if (parameter.isEmpty())
        return {};
    QByteArray folder = platform::PathFromArgument(parameter);
    if (platform::IsAbsolutePath(folder))
        return folder;
    // Tested only after the absolute case, so an absolute folder works even when the working
    // directory is unknown.
    if (workingDirectory.isEmpty())
        return {};
    return workingDirectory + '/' + folder;
}

}  // namespace

QList<QByteArray> CommandLineParameters(int argc, char** argv)
{
    return platform::ProgramArguments(argc, argv);
}

CommandLineRequest ReadCommandLine(const QList<QByteArray>& parameters, const QByteArray& workingDirectory)
{
    CommandLineRequest request;
    if (parameters.isEmpty())
        return request;
    const QByteArray& folderParameter = parameters.at(0);
    // value() yields an empty array when there is no second parameter, where at(1) would be out of
    // range.
    const QByteArray switchText = parameters.value(1);

    const QByteArray absolute = Absolute(folderParameter, workingDirectory);
    if (!platform::IsFolder(absolute)) {
        request.outcome = CommandLineOutcome::FolderMissing;
        request.message = FolderMissingText(folderParameter);
        return request;
    }
    // A folder that cannot be read at all would give an empty table, and a run a list of its
    // title lines alone passing for a count.
    if (!measure::CanReadFolder(absolute.toStdString())) {
        request.outcome = CommandLineOutcome::FolderMissing;
        request.message = FolderUnreadableText(folderParameter, true);
        return request;
    }
    // Set before the switch is examined, because the window opens on this folder even for
    // BadSwitch and ExtraParameter.
    request.folder = NormalFolderPath(absolute);
    if (switchText.isEmpty()) {
        request.outcome = CommandLineOutcome::Folder;
        return request;
    }
    const int mode = AutoModeOf(switchText);
    // Returns before autoMode is assigned, so the -1 never reaches the request.
    if (mode < 0) {
        request.outcome = CommandLineOutcome::BadSwitch;
        request.message = BadSwitchText();
        return request;
    }
    // Reached only with a right switch: "/data /s x" ends here, but "/data /q x" is already a
    // BadSwitch.
    if (parameters.size() > 2) {
        request.outcome = CommandLineOutcome::ExtraParameter;
        request.message = ExtraParameterText();
        return request;
    }
    request.outcome = CommandLineOutcome::Folder;
    request.autoMode = mode;
    return request;
}

QByteArray WorkingDirectory() { return platform::WorkingDirectory(); }

QString FolderMissingText(const QByteArray& folder)
{
    return QStringLiteral("指定されたフォルダ\r\n\r\n") + QStringLiteral("[ ") +
           platform::NameForMessage(folder) + QStringLiteral(" ]") + QStringLiteral("\r\n") +
           QStringLiteral("\r\n") + QStringLiteral("が存在しません。終了します。");
}

QString FolderUnreadableText(const QByteArray& folder, bool ending)
{
    return QStringLiteral("指定されたフォルダ\r\n\r\n") + QStringLiteral("[ ") +
           platform::NameForMessage(folder) + QStringLiteral(" ]") + QStringLiteral("\r\n") +
           QStringLiteral("\r\n") +
           (ending ? QStringLiteral("を読み取れません。終了します。") : QStringLiteral("を読み取れません。"));
}

QString BadSwitchText()
{
    return QStringLiteral("第二パラメータに指定できるのは、\r\n\r\n"
                          "   /s (起動後自動検索指定) と /se (検索終了後シャットダウン)\r\n\r\n"
                          "のどちらかだけです。終了します。");
}

QString ExtraParameterText()
{
    return QStringLiteral("指定できるのは、フォルダと\r\n\r\n"
                          "   /s (起動後自動検索指定) か /se (検索終了後シャットダウン)\r\n\r\n"
                          "だけです。第三パラメータ以降は指定できません。終了します。");
}

QString CountWalkersProblem(const char* value)
{
    // The null test must come first, since the later operands read through the pointer.
    if (value == nullptr || *value == '\0' || std::strcmp(value, "auto") == 0 ||
        measure::FixedWalkersNamed(value))
        return {};
    return QStringLiteral("環境変数 MORVIK_COUNT_WALKERS の値\r\n\r\n[ %1 ]\r\n\r\n"
                          "は使えません。指定できるのは 1 から %2 までの数 (集計に使うスレッドの数) と "
                          "auto (自動) だけです。終了します。")
        .arg(platform::NameForMessage(QByteArray(value)))
        .arg(measure::kMostWalkers);
}

}  // namespace ui
