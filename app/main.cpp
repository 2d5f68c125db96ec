#include "app/CompareOption.h"
#include "app/HistoryOption.h"
#include "app/InfoOptions.h"
#include "platform/Application.h"
#include "platform/DisplayName.h"
#include "platform/Headless.h"
#include "platform/HomeFolder.h"
#include "platform/MemoryShortage.h"
#include "platform/MessageBox.h"
#include "platform/QuitSignals.h"
#include "platform/StandardStreams.h"
#include "platform/SystemShutdown.h"
#include "ui/CommandLine.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "usr/ShutdownWindows.h"

#include <QTranslator>

#include <memory>

namespace {

const char kNeedsDisplayText[] =
    "Morvik: ウィンドウを表示するにはディスプレイが必要です。"
    "ディスプレイなしで使えるのは、フォルダと /S または /SE を指定した自動検索だけです。\n";

const char kNoHomeText[] =
    "Morvik: ホームフォルダが分かりません（HOME が設定されておらず、ユーザー情報にもありません）。"
    "終了します。\n";

// The display the session names, for the message that it does not answer.
QByteArray NamedDisplay()
{
    const QByteArray x = qgetenv("DISPLAY");
    return platform::ControlsAsQuestionMarks(x.isEmpty() ? qgetenv("WAYLAND_DISPLAY") : x);
}

void SayNoWindow(platform::DisplayState display)
{
    QByteArray text;
    if (display == platform::DisplayState::Unreachable)
        text = "Morvik: ディスプレイ " + NamedDisplay() + " に接続できません。\n";
    platform::WriteToStandardStream(platform::StandardStream::Error, text + kNeedsDisplayText);
}

}  // namespace

int main(int argc, char** argv)
{
    // A reader of standard output that went away (| head), a display that closed its socket
    // as Qt connected, a file-size limit: a refused write with a status, never a death by signal.
    platform::TurnWriteSignalsIntoErrors();
    platform::EndQuietlyWhenMemoryRunsOut();
    int status = 0;
    if (app::AnswerInfoOption(argc, argv, status) || app::AnswerCompareOption(argc, argv, status) ||
        app::AnswerHistoryOption(argc, argv, status))
        return status;
    if (!platform::EnsureHomeFolder()) {
        platform::WriteToStandardStream(platform::StandardStream::Error, kNoHomeText);
        return 1;
    }
    const platform::DisplayState display = platform::UseOffscreenWithoutDisplay();
    if (platform::IsHeadless())
        platform::SilenceQtDiagnostics();
    // Qt is given the program's name alone: every argument is the program's, so a folder
    // named "-platform" is a folder. Qt takes its settings from its environment variables.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    platform::Application app(qtArgc, qtArgv);
    platform::KeepPaintThreads();
    const bool headless = platform::NoteInvisiblePlatform();
    if (headless)
        platform::SilenceQtDiagnostics();
    // The only place the real shutdown is installed: no test binary links it.
    platform::InstallProgramShutdown(usr::ShutdownWindows);
    // Without Qt's translations its dialogs speak English: nothing worse.
    QTranslator qtJapanese;
    if (ui::LoadQtJapanese(qtJapanese))
        QCoreApplication::installTranslator(&qtJapanese);

    TForm1 form1(ui::CommandLineParameters(argc, argv));
    // Destroyed before the main window, at the end: Form2 first, then the report viewers
    // with their owner; each removes the "fflist.txt" it handed to the editor.
    const std::unique_ptr<ui::TForm2> form2 = ui::MakeForm2();
    form1.setForm2(form2.get());
    // A signal to end (kill, a closed terminal, Ctrl+C) ends whatever runs, a count included;
    // the files handed to the editor go, as at a normal end.
    platform::QuitSignals quitSignals([&form1, &form2] { ui::RemoveHandedFiles(form1, *form2); });
    // A pool thread the system could not start (memory short as the program started) would
    // hold up the application's end for ever: the program ends without that wait, the files
    // handed to the editor removed as at any end.
    const auto ended = [&form1, &form2](int status) {
        if (platform::PaintThreadsMissing()) {
            ui::RemoveHandedFiles(form1, *form2);
            platform::EndNow(status);
        }
        return status;
    };
    // Memory ran short while the window was made (a folder of very many subfolders listed):
    // the message has been given, and the half-made window is not shown.
    if (platform::MemoryRanShort()) {
        platform::ShowOutOfMemoryAndEnd();
        return ended(quitSignals.statusAfter(1));
    }
    if (form1.endRequested())
        return ended(quitSignals.statusAfter(app.exec()));  // its queued end runs at once
    if (headless) {
        // Nobody can see the window or close it: without a run it would wait forever, and a
        // run's end is the program's end, its status telling whether the run succeeded.
        if (form1.flags().AutoMode == 0) {
            // A display that answered and then did not (Qt fell back to offscreen) is gone.
            SayNoWindow(display == platform::DisplayState::Reachable ? platform::DisplayState::Unreachable
                                                                     : display);
            return ended(1);
        }
        QObject::connect(&form1, &TForm1::unattendedRunEnded, &app,
                         [](bool succeeded) { QCoreApplication::exit(succeeded ? 0 : 1); });
    }
    form1.show();
    // A display without a window manager activates no window by itself, and the unattended
    // run starts from the first activation.
    form1.activateWindow();
    return ended(quitSignals.statusAfter(app.exec()));
}
