#include "platform/Application.h"
#include "platform/Headless.h"
#include "ui/CommandLine.h"
#include "ui/Unit1.h"

int main(int argc, char** argv)
{
    platform::UseOffscreenWithoutDisplay(argc, argv);
    platform::Application app(argc, argv);
    platform::NoteInvisiblePlatform();

    // QApplication has taken its own options out of argv; the rest are the program's.
    TForm1 form1(ui::CommandLineParameters(argc, argv));
    // The hidden start-up viewer Form2, which shows the ReadMe, is created here by the
    // viewer's step, after the main window.
    form1.show();
    return app.exec();
}
