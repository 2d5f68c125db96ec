#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "ui/Unit1.h"

#include <QByteArray>
#include <QList>

int main(int argc, char** argv)
{
    platform::Application app(argc, argv);
    // With no display to show a message box on, messages go to standard error instead.
    platform::SetHeadless(QGuiApplication::platformName() == QLatin1String("offscreen"));

    // QApplication has taken its own options out of argv; the rest are the program's.
    QList<QByteArray> parameters;
    for (int i = 1; i < argc; ++i)
        parameters.append(QByteArray(argv[i]));

    TForm1 form1(parameters);
    // The hidden start-up viewer Form2, which shows the ReadMe, is created here by the
    // viewer's step, after the main window.
    form1.show();
    return app.exec();
}
