#include "platform/Application.h"

#include <QLabel>

int main(int argc, char** argv)
{
    platform::Application app(argc, argv);
    QLabel window(QStringLiteral("Morvik(フォルダーの容量チェッカー)"));
    window.show();
    return app.exec();
}
