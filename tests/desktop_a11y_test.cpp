// The report viewer and the main window read through the accessibility bus, as a screen reader
// reads them: the test starts an X session (Xvfb and openbox), a D-Bus session bus and the
// accessibility bus of its own, shows a window, and has an AT-SPI client (tests/atspi_read_text.py,
// tests/atspi_check_names.py) read what a screen reader would.
//
// Where any of them cannot start, the test is skipped with the reason.
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "report/Figures.h"
#include "report/History.h"
#include "tests/test_support.h"
#include "tests/x_session.h"
#include "ui/BreakdownWindow.h"
#include "ui/DirectoryListBox.h"
#include "ui/FolderTable.h"
#include "ui/HistoryWindow.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/UpDown.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using test_support::XSession;

// A D-Bus session bus and the accessibility bus's launcher on it, for one X display.
class AccessibilityBus {
public:
    explicit AccessibilityBus(const QString& display) { start(display); }
    ~AccessibilityBus()
    {
        stop(launcher_);
        stop(sessionBus_);
    }
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    bool ready() const { return whyNot_.isEmpty(); }
    const QString& whyNot() const { return whyNot_; }
    const QByteArray& address() const { return address_; }

private:
    void start(const QString& display)
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
        if (daemon.isEmpty() || !QFile::exists(launcher)) {
            whyNot_ = QStringLiteral(
                "dbus-daemon or at-spi2-core is not installed (scripts/setup.sh installs them)");
            return;
        }
        sessionBus_ = std::make_unique<QProcess>();
        sessionBus_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sessionBus_->start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                    QStringLiteral("--print-address=1")});
        while (sessionBus_->waitForReadyRead(10000) && !sessionBus_->canReadLine()) {
        }
        address_ = sessionBus_->readLine().trimmed();
        if (address_.isEmpty()) {
            whyNot_ = QStringLiteral("the D-Bus session bus did not start");
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(address_));
        launcher_ = std::make_unique<QProcess>();
        launcher_->setProcessEnvironment(env);
        launcher_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        launcher_->start(launcher, {QStringLiteral("--launch-immediately")});
        if (!launcher_->waitForStarted(10000))
            whyNot_ = QStringLiteral("the accessibility bus launcher did not start");
    }

    static void stop(std::unique_ptr<QProcess>& process) { test_support::StopProcess(process); }

    QString whyNot_;
    QByteArray address_;
    std::unique_ptr<QProcess> sessionBus_;
    std::unique_ptr<QProcess> launcher_;
};

QString g_whyNot;

// The Python with GObject introspection: the system's, not one of a user's own in PATH.
QString SystemPython()
{
    const QString system =
        QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    return system.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3")) : system;
}

// Runs the client `script` while this process's event loop answers its questions; its standard
// output.
QByteArray AskThroughTheBus(const QString& script, QString& failure, const QStringList& more = {})
{
    QProcess client;
    client.setProcessChannelMode(QProcess::SeparateChannels);
    QEventLoop loop;
    QObject::connect(&client, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&client, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    client.start(SystemPython(),
                 QStringList{script, QString::number(QCoreApplication::applicationPid())} + more);
    // The client gives up after 30 s of its own; this guard only keeps a hung one from hanging the test.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    if (client.state() != QProcess::NotRunning) {
        client.kill();
        client.waitForFinished(5000);
    }
    failure = QString::fromUtf8(client.readAllStandardError());
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        failure += QStringLiteral(" (client ended with %1)").arg(client.exitCode());
    else
        failure.clear();
    return client.readAllStandardOutput();
}

TEST(ViewerOnTheAccessibilityBus, AScreenReaderReadsTheWholeText)
{
    if (!g_whyNot.isEmpty())
        GTEST_SKIP() << g_whyNot.toStdString();
    ui::TForm2 viewer;
    viewer.setTextBytes("[ OK (100MB)]\tフォルダー\t1,234\r\nsecond line\r\n");
    viewer.resize(600, 300);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    QString failure;
    const QByteArray read = AskThroughTheBus(QStringLiteral(MORVIK_ATSPI_READ_TEXT), failure);
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(QString::fromUtf8(read), viewer.RichEdit1->plainText());
}

// The window manager frames a window after it is mapped, and Qt learns of the frame later
// still: the frame once it is known (a few seconds at most), else the window's own rectangle.
QRect OuterRect(const QWidget& window)
{
    const auto framed = [&window] {
        return window.frameGeometry().contains(window.geometry()) &&
               window.frameGeometry() != window.geometry();
    };
    return QTest::qWaitFor(framed, 5000) ? window.frameGeometry() : window.geometry();
}

// Where a screen reader finds the fields of the tabbed lines: line -> field -> place.
struct FieldPlace {
    int left = 0;
    int top = 0;
    int right = 0;
};
using FieldPlaces = std::map<int, std::map<int, FieldPlace>>;

FieldPlaces ParseFieldPlaces(const QByteArray& told)
{
    FieldPlaces places;
    for (const QByteArray& line : told.split('\n')) {
        const QList<QByteArray> numbers = line.split(' ');
        if (numbers.size() == 5)
            places[numbers[0].toInt()][numbers[1].toInt()] =
                FieldPlace{numbers[2].toInt(), numbers[3].toInt(), numbers[4].toInt()};
    }
    return places;
}

// Every tabbed line's fields but its last (the path) stand on the line's first display line;
// the mark and the name start where the column line's do, the figures end where its headings do.
void ExpectRowsInColumns(const FieldPlaces& places, int fields, const std::string& what)
{
    ASSERT_FALSE(places.empty()) << what;
    const auto& heading = places.begin()->second;
    ASSERT_EQ(static_cast<int>(heading.size()), fields) << what;
    for (const auto& [line, row] : places) {
        const int top = row.begin()->second.top;
        for (const auto& [field, place] : row) {
            if (field + 1 == fields)
                continue;
            EXPECT_NEAR(place.top, top, 1) << what << ": line " << line << " field " << field << " wraps";
            if (field < 2) {
                EXPECT_NEAR(place.left, heading.at(field).left, 1)
                    << what << ": line " << line << " field " << field;
            } else {
                EXPECT_NEAR(place.right, heading.at(field).right, 1)
                    << what << ": line " << line << " field " << field;
            }
        }
        if (row.count(fields - 1) != 0) {
            EXPECT_GE(row.at(fields - 1).left, heading.at(fields - 1).left - 1)
                << what << ": path of line " << line;
        }
    }
}

// A result list and a comparison with a name of 255 bytes and a long one of 20 characters, as
// they open on a 1280 x 800 screen beside a main window of the design's size, then narrowed to
// 600 pixels: every row's mark, name and figures on its first display line, in their columns.
TEST(ViewerOnTheAccessibilityBus, LongNamesKeepEveryRowInItsColumns)
{
    if (!g_whyNot.isEmpty())
        GTEST_SKIP() << g_whyNot.toStdString();
    QString longest;
    for (int i = 0; i < 85; ++i)
        longest += QChar(0x8cc7 + i % 7);  // 85 characters of 3 bytes
    const QByteArray huge = longest.toUtf8();
    ASSERT_EQ(huge.size(), 255);
    const QByteArray long20 = QStringLiteral("2024年度_営業部_四半期報告書_最終版").toUtf8();
    const QByteArray home = "/home/user/資料/";
    const QList<QByteArray> list = {
        "2026/12/16 20:00:00 【 ディスク上のサイズ 】", "Mark\tFolder\tBytes\tKB\tMB\tGB\tCount\tPath",
        "[ OK (100MB)]\t" + huge + "\t1234567\t1206\t1\t0.00\t12\t" + home + huge,
        "[Over(100MB)]\t" + long20 + "\t734003200\t716800\t700\t0.68\t4567\t" + home + long20,
        "*\tsrc\t2048\t2\t0\t0.00\t1\t" + home + "src"};
    const QList<QByteArray> comparison = {
        "比較 2026/12/15 03:00:00 → 2026/12/16 03:00:00", "旧: a.txt  新: b.txt",
        "Mark\tFolder\tOld bytes\tNew bytes\tChange\t%\tOld count\tNew count\tPath",
        "+\t" + huge + "\t1000\t1234567\t1233567\t+123356.7%\t1\t12\t" + home + huge,
        "-\t" + long20 + "\t900003200\t734003200\t-166000000\t-18.4%\t4600\t4567\t" + home + long20};
    QWidget mainWindow;
    mainWindow.resize(616, 327);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    // A report opens from a main window the window manager has framed long before.
    const QRect mainOuter = OuterRect(mainWindow);
    const QRect mainInner = mainWindow.geometry();
    const QMargins mainFrame(mainInner.left() - mainOuter.left(), mainInner.top() - mainOuter.top(),
                             mainOuter.right() - mainInner.right(), mainOuter.bottom() - mainInner.bottom());
    for (const auto& [lines, fields] : {std::pair{list, 8}, std::pair{comparison, 9}}) {
        ui::TForm2* viewer =
            ui::OpenReportViewer(&mainWindow, lines, [](const QString&) { return QStringLiteral("viewer"); });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
        const QRect free = viewer->screen()->availableGeometry();
        EXPECT_GE(viewer->width(), std::min(1000, free.width() - 40))
            << "as wide as the columns ask, or the free area";
        // Qt's idea of a new window's frame can stay one step behind the window manager's (its
        // left and top margins read as 0 while the right and bottom are known), so the viewer's
        // frame is taken to be the main window's, framed by the same window manager; and the
        // window manager may place the window in steps after it is exposed.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return free.contains(viewer->geometry().marginsAdded(mainFrame)); }, 5000))
            << "inside the screen's free area";
        QString failure;
        ExpectRowsInColumns(
            ParseFieldPlaces(AskThroughTheBus(QStringLiteral(MORVIK_ATSPI_FIELD_PLACES), failure)), fields,
            "as opened");
        EXPECT_EQ(failure, QString());

        viewer->resize(600, viewer->height());
        EXPECT_TRUE(QTest::qWaitFor([viewer] { return viewer->RichEdit1->width() == 600; }));
        ExpectRowsInColumns(
            ParseFieldPlaces(AskThroughTheBus(QStringLiteral(MORVIK_ATSPI_FIELD_PLACES), failure)), fields,
            "at 600 pixels");
        EXPECT_EQ(failure, QString());
        delete viewer;
    }
}

// AskThroughTheBus with arguments for the client after the process id.
QByteArray AskAbout(const QString& script, const QString& name, QString& failure)
{
    QProcess client;
    QEventLoop loop;
    QObject::connect(&client, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&client, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    client.start(SystemPython(), {script, QString::number(QCoreApplication::applicationPid()), name});
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    if (client.state() != QProcess::NotRunning) {
        client.kill();
        client.waitForFinished(5000);
    }
    failure = QString::fromUtf8(client.readAllStandardError());
    if (client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0)
        failure.clear();
    return client.readAllStandardOutput();
}

// Six nightly lists of eleven folders, one named in Shift-JIS, on a 1280 x 800 screen (run at
// twice the scale as well): the window's frame inside the free area, and a screen reader hears
// the chart's lines and each legend entry's oldest and newest figure.
TEST(HistoryOnTheAccessibilityBus, TheWindowFitsAndEveryLineIsHeard)
{
    if (!g_whyNot.isEmpty())
        GTEST_SKIP() << g_whyNot.toStdString();
    report::History history;
    for (int night = 0; night < 6; ++night) {
        report::HistoryColumn column;
        column.when = QDateTime(QDate(2026, 12, 10 + night), QTime(3, 0));
        history.columns.push_back(column);
    }
    for (int folder = 0; folder < 11; ++folder) {
        report::HistoryRow row{
            folder == 0 ? QByteArray("\x8e\x91\x97\xbf") : "f" + QByteArray::number(folder), {}, {}, {}};
        for (int night = 0; night < 6; ++night)
            row.bytes.push_back(int64_t{11 - folder} * report::kBytesPerMb * (night + 1));
        row.path = "/srv/" + row.folder;
        history.rows.push_back(row);
    }
    QWidget owner;
    owner.resize(616, 327);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    ui::HistoryWindow window(history, std::nullopt, &owner);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect free = window.screen()->availableGeometry();
    const QRect outer = OuterRect(window);
    EXPECT_TRUE(free.contains(outer))
        << "frame " << outer.width() << "x" << outer.height() << " at " << outer.x() << "," << outer.y();

    QString failure;
    const QString legend =
        QString::fromUtf8(AskAbout(QStringLiteral(MORVIK_ATSPI_CHILDREN), QStringLiteral("凡例"), failure));
    EXPECT_EQ(failure, QString());
    EXPECT_TRUE(legend.contains(
        QStringLiteral("item: 資料  最古 2026/12/10 03:00  11.00 MB  最新 2026/12/15 03:00  66.00 MB")))
        << legend.toStdString();
    EXPECT_EQ(legend.count(QStringLiteral("item: ")), 11) << legend.toStdString();
    const QString chart = QString::fromUtf8(
        AskAbout(QStringLiteral(MORVIK_ATSPI_CHILDREN), QStringLiteral("フォルダサイズの推移"), failure));
    EXPECT_EQ(failure, QString());
    EXPECT_TRUE(
        chart.startsWith(QStringLiteral("フォルダサイズの推移: 資料  最古 2026/12/10 03:00  11.00 MB")))
        << chart.toStdString();
}

// After a count with the size limit on, as a screen reader walks the main window: every control
// named, and each row's mark in the text of its name cell; a row of a folder made since says so.
TEST(MainWindowOnTheAccessibilityBus, EveryControlIsNamedAndEachRowSaysItsMark)
{
    if (!g_whyNot.isEmpty())
        GTEST_SKIP() << g_whyNot.toStdString();
    const platform::ScopedMessageBoxOverride boxes{
        [](platform::BoxKind, const QString&, const QString& text) {
            ADD_FAILURE() << "message: " << text.toStdString();
        }};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    for (const char* name : {"big", "empty", "small"})
        test_support::MakeFolder(root + '/' + name);
    test_support::WriteFile(root + "/big/file", 2 * report::kBytesPerMb, true);
    test_support::WriteFile(root + "/small/file", 10);

    TForm1 form(QList<QByteArray>{});
    form.UpDown1->setPosition(1);
    form.CheckBox1->setChecked(true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.DirectoryListBox1->setDirectory(root);
    form.FileSizBTN->click();

    QString failure;
    const QByteArray told = AskThroughTheBus(QStringLiteral(MORVIK_ATSPI_CHECK_NAMES), failure);
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(QString::fromUtf8(told), QStringLiteral("row: Over big\nrow: OK empty\nrow: OK small\n"));

    // A pass on disk stopped after its first row: the rows it left say whose figures they show.
    {
        const platform::ScopedPumpOverride pump([&form] {
            if (form.ListView1->folderModel()->currentFigures(0) && form.Button2->isEnabled())
                form.Button2->click();
        });
        form.DiskSizBTN->click();
    }
    const ui::FolderTableModel& rows = *form.ListView1->folderModel();
    QString expected = QStringLiteral("row: OK big\n");
    for (const int i : {1, 2})
        expected += QStringLiteral("row: %1\n").arg(rows.nameCellSpeech(rows.row(i)));
    ASSERT_TRUE(expected.contains(QStringLiteral("empty（前回） 前回の集計（ディスク上のサイズ、")));
    const QByteArray toldAfterStop = AskThroughTheBus(QStringLiteral(MORVIK_ATSPI_CHECK_NAMES), failure);
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(QString::fromUtf8(toldAfterStop), expected);

    // A folder made since: its row says it is new and not counted.
    test_support::MakeFolder(root + "/fresh");
    ASSERT_TRUE(QTest::qWaitFor([&rows] { return rows.rowCount() == 4; }, 20'000));
    QString expectedWithNew;
    for (int i = 0; i < rows.rowCount(); ++i)
        expectedWithNew += QStringLiteral("row: %1\n").arg(rows.nameCellSpeech(rows.row(i)));
    ASSERT_TRUE(expectedWithNew.contains(
        QStringLiteral("row: fresh（新規） 新しいフォルダ：一覧の後に作られ、まだ数えていません\n")));
    const QByteArray toldWithNew = AskThroughTheBus(QStringLiteral(MORVIK_ATSPI_CHECK_NAMES), failure);
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(QString::fromUtf8(toldWithNew), expectedWithNew);
}

TEST(BreakdownOnTheAccessibilityBus, TheTreeAndTheLargestFilesAreReadWithEveryFigureAndShare)
{
    if (!g_whyNot.isEmpty())
        GTEST_SKIP() << g_whyNot.toStdString();
    const platform::ScopedMessageBoxOverride boxes{
        [](platform::BoxKind, const QString&, const QString& text) {
            ADD_FAILURE() << "message: " << text.toStdString();
        }};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    for (const char* name : {"big", "big/sub", "small", ".hidden"})
        test_support::MakeFolder(root + '/' + name);
    test_support::WriteFile(root + "/big/sub/f", 3000);
    test_support::WriteFile(root + "/big/g", 1000);
    test_support::WriteFile(root + "/small/h", 1000);
    test_support::WriteFile(root + "/.hidden/x", 500);
    test_support::WriteFile(root + "/loose", 500);

    TForm1 form(QList<QByteArray>{});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.DirectoryListBox1->setDirectory(root);
    form.FileSizBTN->click();
    ui::BreakdownWindow* window = ui::OpenBreakdownWindow(form, form.ListView1->rowAt(0).id);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(QTest::qWaitFor([window] { return window->restCounted(); }, 20000));
    window->lengthButton()->click();
    window->tree()->expandAll();

    // On a small screen (scale 2) the tree, the treemap and the files are pages of their own: a
    // screen reader is told of the page shown, so each is read while it is.
    auto* pages = window->findChild<QTabWidget*>();
    EXPECT_EQ(pages != nullptr, window->devicePixelRatio() >= 2);  // this 1280 x 800 screen
    QString failure;
    QString told;
    for (int page = 0; page < (pages != nullptr ? pages->count() : 1); ++page) {
        if (pages != nullptr)
            pages->setCurrentIndex(page);
        told += QString::fromUtf8(
            AskThroughTheBus(QStringLiteral(MORVIK_ATSPI_READ_TABLES), failure, {QStringLiteral("内訳")}));
        EXPECT_EQ(failure, QString());
    }
    EXPECT_FALSE(told.contains(QStringLiteral("unnamed:"))) << told.toStdString();
    // The tree, each folder with its figures and shares, the files directly in a folder, what no
    // row counts; then the largest files of the row selected.
    const QString tree = QStringLiteral(
        "table: 内訳の木\n"
        "row: big | 4,000 バイト | 0 MB | 親の 66.7% | 全体の 66.7% | 2 ファイル | \n"
        "row: sub | 3,000 バイト | 0 MB | 親の 75.0% | 全体の 50.0% | 1 ファイル | \n"
        "row: (このフォルダのファイル) | 1,000 バイト | 0 MB | 親の 25.0% | 全体の 16.7% | 1 ファイル | \n"
        "row: small | 1,000 バイト | 0 MB | 親の 16.7% | 全体の 16.7% | 1 ファイル | \n"
        "row: (このフォルダのファイル) | 500 バイト | 0 MB | 親の 8.3% | 全体の 8.3% | 1 ファイル | "
        "表にないファイル\n"
        "row: .hidden | 500 バイト | 0 MB | 親の 8.3% | 全体の 8.3% | 1 ファイル | "
        "隠しフォルダ（表にない）\n");
    EXPECT_TRUE(told.contains(tree)) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("table: 大きいファイル\nrow: ") + QString::fromUtf8(root) +
                              QStringLiteral("/big/sub/f | 3,000 バイト | ")))
        << told.toStdString();
    // With nothing selected, the map of the whole folder: its tiles, each with its name, size and
    // share of the whole, a row's own below it.
    window->tree()->setCurrentIndex({});
    if (pages != nullptr)
        pages->setCurrentIndex(1);
    const QString tiles = QString::fromUtf8(AskThroughTheBus(
        QStringLiteral(MORVIK_ATSPI_CHILDREN), failure,
        {QStringLiteral("ツリーマップ"), QStringLiteral("--role=list"), QStringLiteral("--levels=2")}));
    EXPECT_EQ(failure, QString());
    EXPECT_TRUE(tiles.contains(QStringLiteral("item: big  4,000 B  66.7%\n"
                                              "  item: sub  3,000 B  50.0%\n"
                                              "  item: (このフォルダのファイル)  1,000 B  16.7%\n"
                                              "item: small  1,000 B  16.7%\n")))
        << tiles.toStdString();
    window->close();
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        QCoreApplication app(argc, argv);
        return RUN_ALL_TESTS();
    }
    XSession session(QStringLiteral("1280x800x24"));
    std::unique_ptr<AccessibilityBus> bus;
    if (!session.ready()) {
        g_whyNot = session.whyNot();
    } else {
        bus = std::make_unique<AccessibilityBus>(session.display());
        g_whyNot = bus->whyNot();
    }
    if (g_whyNot.isEmpty()) {
        ::setenv("DISPLAY", session.display().toLatin1().constData(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().constData(), 1);
        ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
