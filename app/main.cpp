#include "app/InfoOptions.h"
#include "platform/Application.h"
#include "platform/Headless.h"
#include "platform/SystemShutdown.h"
#include "ui/CommandLine.h"
#include "ui/SharedFlags.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "usr/ShutdownWindows.h"

#include <cstdio>
#include <memory>

namespace {

const char kNeedsDisplayText[] =
    "Morvik: ウィンドウを表示するにはディスプレイが必要です。"
    "ディスプレイなしで使えるのは、フォルダと /S または /SE を指定した自動検索だけです。\n";

}  // namespace

int main(int argc, char** argv)
{
    int status = 0;
    if (app::AnswerInfoOption(argc, argv, status))
        return status;
    platform::UseOffscreenWithoutDisplay(argc, argv);
    platform::Application app(argc, argv);
    const bool headless = platform::NoteInvisiblePlatform();
    // The only place the real shutdown is installed: no test binary links it.
    platform::InstallShutdown(usr::ShutdownWindows);

    // QApplication has taken its own options out of argv; the rest are the program's.
    TForm1 form1(ui::CommandLineParameters(argc, argv));
    // Destroyed before the main window, at the end: Form2 first, then the report viewers
    // with their owner; each removes the "fflist.txt" it handed to the editor.
    const std::unique_ptr<ui::TForm2> form2 = ui::MakeForm2();
    form1.SetForm2(form2.get());
    if (form1.EndRequested())
        return app.exec();  // its queued end runs at once
    if (headless) {
        // Nobody can see the window or close it: without a run it would wait forever, and a
        // run's end is the program's end, its status telling whether the run succeeded.
        if (morvik::AutoMode == 0) {
            std::fputs(kNeedsDisplayText, stderr);
            return 1;
        }
        QObject::connect(&form1, &TForm1::unattendedRunEnded, &app,
                         [](bool succeeded) { QCoreApplication::exit(succeeded ? 0 : 1); });
    }
    form1.show();
    // A display without a window manager activates no window by itself, and the unattended
    // run starts from the first activation.
    form1.activateWindow();
    return app.exec();
}
