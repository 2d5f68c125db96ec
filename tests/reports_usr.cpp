/*
 * Exercises the usr helpers without a window: time stamps for names, the folder beside the
 * program, the application associated with a document, and opening a folder. MakeFile supplies
 * real files whose names may hold bytes that are not UTF-8, and the expectations compare paths as
 * bytes. A Recorder stands in for program starts and message boxes, and ScopedNoApps takes the
 * test desktop's applications away, so both must be alive while the call under test runs.
 */
#include "tests/reports_env.h"
#include "usr/AssociatedApp.h"
#include "usr/ProgramFolder.h"
#include "usr/TimeStamp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

using platform::BoxKind;
using reports_test::Box;
using reports_test::Recorder;
using reports_test::ScopedNoApps;
using reports_test::Start;
using reports_test::TheDesktop;

namespace {

// Creates the missing parent folders, writes the contents unchanged and returns the full path. The
// file is opened by its bytes, so a name holding \xff stays exactly as the test spelled it.
QByteArray MakeFile(const QTemporaryDir& dir, const QByteArray& relative, const QByteArray& contents)
{
    QByteArray path = QFile::encodeName(dir.path()) + "/" + relative;
    QDir().mkpath(QFile::decodeName(path.left(path.lastIndexOf('/'))));
    FILE* file = std::fopen(path.constData(), "wb");
    EXPECT_NE(file, nullptr) << path.constData();
    if (file != nullptr) {
        std::fwrite(contents.constData(), 1, static_cast<size_t>(contents.size()), file);
        std::fclose(file);
    }
    return path;
}

TEST(TimeStamp, PadsOnlySingleCharacters)
{
    // Padding must not shorten: "2008" comes back whole, and an empty string stays empty rather
    // than becoming "00".
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", ""}, {"7", "07"}, {"12", "12"}, {"2008", "2008"}};
    for (const auto& c : cases)
        EXPECT_EQ(usr::PadTwoDigits(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(TimeStamp, YearMonthDayUnderscoreTime)
{
    // The 999 milliseconds in the first case are dropped, not rounded up: 9:05:07.999 still gives
    // 090507.
    const struct {
        QDateTime at;
        const char* stamp;
    } cases[] = {
        {QDateTime(QDate(2008, 11, 30), QTime(9, 5, 7, 999)), "2008-1130_090507"},
        {QDateTime(QDate(2024, 1, 2), QTime(0, 0, 0)), "2024-0102_000000"},
        {QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), "1999-1231_235959"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(usr::MakeDateTimeStamp(c.at), QString::fromLatin1(c.stamp));
}

TEST(ProgramFolder, OverrideNestsAndJoinsNames)
{
    // Read before any override exists, so the last two checks can prove that the real folder is
    // back once both scopes have ended.
    const QByteArray real = usr::ProgramFolder();
    {
        usr::ScopedProgramFolderOverride outer(QByteArrayLiteral("/tmp/\x93\xfa"));
        EXPECT_EQ(usr::BesideProgram("fflist.txt"), QByteArrayLiteral("/tmp/\x93\xfa/fflist.txt"));
        {
            // A folder that already ends in a slash must not gain a second one: "/" and "x.txt"
            // join to "/x.txt". This override also takes the other constructor argument, a QString
            // instead of bytes.
            usr::ScopedProgramFolderOverride inner(QStringLiteral("/"));
            EXPECT_EQ(usr::BesideProgram("x.txt"), QByteArrayLiteral("/x.txt"));
        }
        EXPECT_EQ(usr::ProgramFolder(), QByteArrayLiteral("/tmp/\x93\xfa"));
    }
    EXPECT_EQ(usr::ProgramFolder(), real);
    EXPECT_EQ(real, QFile::encodeName(QCoreApplication::applicationDirPath()));
}

TEST(AssociatedApp, FindsTheDefaultApplicationsProgramInPath)
{
    QTemporaryDir dir;
    const QByteArray text = MakeFile(dir, "my docs/list \xff.txt", "a\r\n");
    // The length is given because the contents begin with a zero byte, where a plain C string
    // would end.
    const QByteArray unknown = MakeFile(dir, "blob", QByteArray("\x00\x01\x02\xfe", 4));
    EXPECT_EQ(usr::FindAssociatedExe(text), TheDesktop().editor);
    EXPECT_EQ(usr::FindAssociatedExe(unknown), QByteArray()) << "no application for the type";
    EXPECT_EQ(usr::FindAssociatedExe(text + ".gone"), QByteArray()) << "a file that is not there";
    // Declared after the successful lookup on purpose: it lasts to the end of the test, so the
    // same document that had a program above now has none.
    ScopedNoApps noApps;
    EXPECT_EQ(usr::FindAssociatedExe(text), QByteArray()) << "the program is not in PATH";
}

TEST(AssociatedApp, StartsTheApplicationWithTheDocumentAsOneArgument)
{
    QTemporaryDir dir;
    // Blanks, quotes and a byte that is not UTF-8 are what a shell or a text conversion would
    // alter; the recorded start must carry the path as one untouched argument.
    const QByteArray document = MakeFile(dir, "my \"docs\"/list \xff.txt", "a\r\n");
    Recorder recorder;
    EXPECT_TRUE(usr::OpenWithAssociatedApp(document));
    EXPECT_EQ(recorder.starts, (std::vector<Start>{{TheDesktop().editorEntry, {document}}}));
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST(AssociatedApp, FailuresNameTheFileAlone)
{
    QTemporaryDir dir;
    const QByteArray document = MakeFile(dir, "some folder/fflist.txt", "a\r\n");
    {
        ScopedNoApps noApps;
        Recorder recorder;
        EXPECT_FALSE(usr::OpenWithAssociatedApp(document));
        EXPECT_TRUE(recorder.starts.empty());
        EXPECT_EQ(
            recorder.boxes,
            (std::vector<Box>{
                {BoxKind::Warning, QStringLiteral("このデータ[ fflist.txt ]のさいせいアプリがありません")}}));
    }
    // With false the recorder reports the start as failed but still records it, hence one start
    // and one error box. The box names the program, while the box above names the document without
    // its folder.
    Recorder failingStart(false);
    EXPECT_FALSE(usr::OpenWithAssociatedApp(document));
    EXPECT_EQ(failingStart.starts.size(), 1u);
    EXPECT_EQ(failingStart.boxes,
              (std::vector<Box>{
                  {BoxKind::Error, QStringLiteral("再生アプリ[ morvik-test-editor ]が実行できなかった")}}));
}

TEST(FolderOpener, StartsTheFileManagerOrXdgOpenWithThePathIntact)
{
    const QByteArray folder = "/data/a \"quoted\" name \xff";
    // The message is text, so the \xff byte appears there as the replacement character, while the
    // started program must still receive the original bytes.
    const QString shown = QString::fromUtf8(folder);
    const struct {
        bool apps;
        bool startWorks;
        QByteArray program;
        std::vector<Box> boxes;
    } cases[] = {
        {true, true, TheDesktop().fileManagerEntry, {}},
        {false, true, "xdg-open", {}},
        {false,
         false,
         "xdg-open",
         {{BoxKind::Error, QStringLiteral("[ %1 ]がオープンできませんでした").arg(shown)}}},
    };
    for (const auto& c : cases) {
        // The optional lets the loop body remove the applications in some cases and still keep
        // them removed until the end of that iteration, past the call being tested.
        std::optional<ScopedNoApps> noApps;
        if (!c.apps)
            noApps.emplace();
        Recorder recorder(c.startWorks);
        EXPECT_EQ(usr::OpenFolderInFileManager(folder), c.startWorks);
        EXPECT_EQ(recorder.starts, (std::vector<Start>{{c.program, {folder}}}));
        EXPECT_EQ(recorder.boxes, c.boxes);
    }
}

}  // namespace
