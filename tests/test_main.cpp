// The one main() of every test binary: an application object first (a QApplication when the
// binary links widgets, MORVIK_TEST_GUI), then GoogleTest.
#include <gtest/gtest.h>

#ifdef MORVIK_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include "tests/user_folders.h"

#include <QTemporaryDir>

int main(int argc, char** argv)
{
    // Tests never need a display, also when the build lists them or a developer runs one by hand.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    // A home of the run's own: what a test saves in the user's folders is removed with it.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    test_support::ScopedUserFolders userFolders(home.path());
    return RUN_ALL_TESTS();
}
