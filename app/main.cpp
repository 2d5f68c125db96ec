#include "platform/Application.h"
#include "platform/Headless.h"
#include "ui/CommandLine.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

int main(int argc, char** argv)
{
    platform::UseOffscreenWithoutDisplay(argc, argv);
    platform::Application app(argc, argv);
    platform::NoteInvisiblePlatform();

    // QApplication has taken its own options out of argv; the rest are the program's.
    TForm1 form1(ui::CommandLineParameters(argc, argv));
    // Destroyed before the main window, at the end: Form2 first, then the report viewers
    // with their owner; each removes the "fflist.txt" it handed to the editor.
    const std::unique_ptr<ui::TForm2> form2 = ui::MakeForm2();
    form1.SetForm2(form2.get());
    form1.show();
    return app.exec();
}
