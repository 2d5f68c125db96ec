// Whole-file writes and reads, and names as reports and messages write them.
#include "platform/DisplayName.h"
#include "platform/FileSystems.h"
#include "platform/PlatformError.h"
#include "platform/WholeFile.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using platform::FileAccess;
using platform::WholeFileResult;
using test_support::WriteFile;

constexpr bool kExecutable = true;

QByteArray Read(const QByteArray& path)
{
    // A failed read marks the test as failed but does not stop it; the caller then compares
    // whatever is in here.
    QByteArray bytes;
    EXPECT_EQ(platform::ReadWholeFile(path, bytes), platform::ReadResult::Read) << path.constData();
    return bytes;
}

mode_t Umask()
{
    // The mask can be read only by setting another one, so it is put back at once. It belongs to
    // the whole process: a file that another thread made in between would get 022.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Past this size a write fails as on a full disk (EFBIG; the signal is ignored meanwhile).
struct FileSizeLimit {
    // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
    // limit again without special rights.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // By default this signal ends the process; ignored, it lets the write return with an error
        // that the code under test can report.
        previous = std::signal(SIGXFSZ, SIG_IGN);
    }
    // The limit goes back first, so no write can meet the low limit while the signal has its old
    // effect.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    // A copy would put the limit and the signal's handler back a second time.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

class WholeFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // Qt cannot name a file that is not UTF-8: the raw bytes go through std::filesystem.
    void TearDown() override
    {
        // remove_all cannot delete the file inside a folder that is still read-only. In tests
        // without such a folder this call fails, and error_ takes the failure in place of an
        // exception.
        std::filesystem::permissions(Path("read-only").toStdString(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error_);
        std::filesystem::remove_all(QFile::encodeName(dir_.path()).toStdString(), error_);
    }
    // Only the folder goes through Qt's encoding. The name is appended byte for byte, so
    // "\x93\xfa" reaches the file system as it stands.
    QByteArray Path(const char* name) const { return QFile::encodeName(dir_.path()) + "/" + name; }
    // Lists the folder itself and not what lies in its subfolders. The set sorts the names, so two
    // listings can be compared whatever order the file system gives.
    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        for (const auto& entry :
             std::filesystem::directory_iterator(QFile::encodeName(dir_.path()).toStdString()))
            names.insert(entry.path().filename().string());
        return names;
    }

    QTemporaryDir dir_;
    std::error_code error_;
};

// The new file replaces whatever had the name (a file that could be run, a link to another
// file) and takes only the permissions asked for.
TEST_F(WholeFileTest, ReplacesAFileOrALinkWithANewFileOfItsOwn)
{
    const QByteArray target = Path("fflist \x93\xfa.txt");
    const QByteArray victim = Path("victim");
    const struct {
        const char* before;  // "absent", "executable" or "link"
        FileAccess access;
        // The permission bits expected after the umask: with 022, 0666 becomes 0644 and 0600 stays
        // 0600.
        mode_t mode;
    } cases[] = {
        {"absent", FileAccess::Ordinary, static_cast<mode_t>(0666 & ~Umask())},
        {"executable", FileAccess::OwnerOnly, static_cast<mode_t>(0600 & ~Umask())},
        {"link", FileAccess::OwnerOnly, static_cast<mode_t>(0600 & ~Umask())},
        {"link", FileAccess::Ordinary, static_cast<mode_t>(0666 & ~Umask())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        ::unlink(target.constData());
        // Written again for each case, so that damage done through a link in one case cannot pass
        // into the next.
        WriteFile(victim, "#!/bin/sh\necho victim\n", kExecutable);
        if (QByteArray(c.before) == "executable") {
            WriteFile(target, "#!/bin/sh\necho old\n", kExecutable);
        } else if (QByteArray(c.before) == "link") {
            ASSERT_EQ(::symlink(victim.constData(), target.constData()), 0);
        }

        ASSERT_EQ(platform::WriteWholeFile(target, "new\r\n", c.access), WholeFileResult::Written);

        struct stat st {};
        // lstat does not follow links: a link still in place would show as a link and not as the
        // regular file behind it.
        ASSERT_EQ(::lstat(target.constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // The mask also takes in the execute, set-ID and sticky bits, so a bit carried over from
        // the old file shows.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(Read(target), "new\r\n");
        // Had the save written through the link, the new text would be here.
        EXPECT_EQ(Read(victim), "#!/bin/sh\necho victim\n");
        // A temporary file left behind would be a third name.
        EXPECT_EQ(Entries(), (std::set<std::string>{"fflist \x93\xfa.txt", "victim"}));
    }
}

// A save that cannot be made leaves the old file as it was and no temporary file behind.
TEST_F(WholeFileTest, AFailedSaveLeavesTheOldFileAndNothingElse)
{
    WriteFile(Path("a file"), "a file\n");
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("a folder")));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("read-only")));
    WriteFile(Path("read-only/list.txt"), "old list\n");
    // Comes after list.txt is written into the folder, since 0555 keeps a user other than root
    // from making files there.
    ASSERT_EQ(::chmod(Path("read-only").constData(), 0555), 0);
    WriteFile(Path("list.txt"), "old list\n");
    const bool root = ::geteuid() == 0;

    const struct {
        const char* what;
        QByteArray path;
        WholeFileResult result;
        bool skip;
    } cases[] = {
        {"missing folder", Path("missing/list.txt"), WholeFileResult::CannotCreate, false},
        {"a file as the folder", Path("a file/list.txt"), WholeFileResult::CannotCreate, false},
        {"a folder at the name", Path("a folder"), WholeFileResult::CannotCreate, false},
        // chmod does not keep root out; the program tests cover that case as another user.
        {"read-only folder", Path("read-only/list.txt"), WholeFileResult::CannotCreate, root},
        {"full disk", Path("list.txt"), WholeFileResult::WriteFailed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.skip)
            continue;
        // Taken anew for each case, just before the save, so that any name added or lost is put
        // down to that save.
        const std::set<std::string> before = Entries();
        // Sixteen times the 4096 bytes that the limit below lets through, so the write cannot
        // finish.
        const QByteArray bytes(qsizetype{64} * 1024, 'x');
        std::optional<FileSizeLimit> limit;
        if (c.result == WholeFileResult::WriteFailed)
            limit.emplace(4096);
        EXPECT_EQ(platform::WriteWholeFile(c.path, bytes, FileAccess::Ordinary), c.result);
        // The limit holds for the whole process, so it is lifted before the checks, whose own
        // output may go to a file.
        limit.reset();
        EXPECT_EQ(Entries(), before);
        // Entries() does not look into subfolders, so this one is listed by itself. Hidden files
        // are asked for because a temporary's name may begin with a dot.
        EXPECT_EQ(QDir(dir_.filePath(QStringLiteral("read-only"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("list.txt")});
    }
    EXPECT_EQ(Read(Path("list.txt")), "old list\n");
    EXPECT_EQ(Read(Path("a file")), "a file\n");
}

// Both failures name the path tried, control characters as '?'.
TEST_F(WholeFileTest, FailuresThrowTheTextsTheUserSees)
{
    // The name holds an escape and a line feed; these two become '?' and the "[31m" between them
    // stays as text. As the name is taken, the full disk case fails once while replacing a file
    // and once while looking for a new name, and both messages must give the name asked for.
    WriteFile(Path("\x1b[31mred\n.txt"), "old\n");
    const struct {
        const char* what;
        QByteArray path;
        QString text;
    } cases[] = {
        {"missing folder", Path("missing/\x1b[31mred\n.txt"),
         platform::CannotCreateFileText(dir_.path() + QStringLiteral("/missing/?[31mred?.txt"))},
        {"full disk", Path("\x1b[31mred\n.txt"),
         dir_.path() + QStringLiteral("/?[31mred?.txt: ") + platform::StreamWriteErrorText()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both throwing functions must give the same text for the same failure.
        for (const bool replacing : {true, false}) {
            // Built in place because a FileSizeLimit cannot be copied. It lasts to the end of this
            // pass, with 16 bytes allowed against the 4096 to be written.
            const std::optional<FileSizeLimit> limit = QByteArray(c.what) == "full disk"
                                                           ? std::optional<FileSizeLimit>(std::in_place, 16)
                                                           : std::nullopt;
            try {
                if (replacing)
                    platform::WriteWholeFileOrThrow(c.path, QByteArray(4096, 'x'), FileAccess::Ordinary);
                else
                    platform::WriteNewWholeFileOrThrow(c.path, QByteArray(4096, 'x'), FileAccess::Ordinary);
                // Reached only when neither call threw, which would otherwise pass unnoticed.
                ADD_FAILURE() << "no failure";
            } catch (const platform::PlatformError& e) {
                EXPECT_EQ(e.text(), c.text);
            }
        }
    }
}

// A save that never replaces takes the first free numbered name, whatever holds the name (a
// file, a link, even a link to nothing, a folder), and leaves what held it as it was.
TEST_F(WholeFileTest, ANewFileTakesTheNextFreeNameAndReplacesNothing)
{
    WriteFile(Path("victim"), "victim\n");
    // The number goes before the last dot, so "a.b.txt" becomes "a.b_2.txt", and at the end where
    // there is no dot, so "list" becomes "list_2". Counting starts at 2 and passes over taken
    // numbers: with the plain name, _2 and _3 held, the file gets _4.
    const struct {
        const char* name;
        std::vector<const char*> taken;  // "name" a file, "name@" a link to victim, "name!" a
                                         // link to nothing, "name/" a folder
        const char* written;
    } cases[] = {
        {"2024-0102_030405.txt", {}, "2024-0102_030405.txt"},
        {"2024-0102_030405.txt", {"2024-0102_030405.txt"}, "2024-0102_030405_2.txt"},
        {"2024-0102_030405.txt", {"2024-0102_030405.txt@"}, "2024-0102_030405_2.txt"},
        {"2024-0102_030405.txt", {"2024-0102_030405.txt!"}, "2024-0102_030405_2.txt"},
        {"2024-0102_030405.txt", {"2024-0102_030405.txt/"}, "2024-0102_030405_2.txt"},
        {"2024-0102_030405.txt",
         {"2024-0102_030405.txt", "2024-0102_030405_2.txt", "2024-0102_030405_3.txt@"},
         "2024-0102_030405_4.txt"},
        {"list", {"list"}, "list_2"},
        {"a.b.txt", {"a.b.txt"}, "a.b_2.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        std::set<std::string> before{"victim"};
        for (const std::string taken : c.taken) {
            // Cuts the mark off: "list@" would give "list". Without a mark find_first_of returns
            // npos, and substr then keeps the whole name.
            const std::string name = taken.substr(0, taken.find_first_of("@!/"));
            const QByteArray path = Path(name.c_str());
            before.insert(name);
            // "nothing" is never created, so the '!' link leads nowhere. A check that follows
            // links would take that name for free, yet the link must stay.
            if (taken.ends_with('@'))
                ASSERT_EQ(::symlink(Path("victim").constData(), path.constData()), 0);
            else if (taken.ends_with('!'))
                ASSERT_EQ(::symlink(Path("nothing").constData(), path.constData()), 0);
            else if (taken.ends_with('/'))
                ASSERT_EQ(::mkdir(path.constData(), 0755), 0);
            else
                WriteFile(path, "old " + QByteArray(name.c_str()));
        }

        QByteArray written;
        ASSERT_EQ(platform::WriteNewWholeFile(Path(c.name), "new\r\n", FileAccess::Ordinary, written),
                  WholeFileResult::Written);

        // The caller learns the name really used from `written`, which may differ from the one it
        // asked for.
        EXPECT_EQ(written, Path(c.written));
        EXPECT_EQ(Read(written), "new\r\n");
        // Exactly one name may be added to those set up above, so a leftover temporary or a lost
        // entry fails the comparison.
        before.insert(c.written);
        EXPECT_EQ(Entries(), before);
        EXPECT_EQ(Read(Path("victim")), "victim\n");
        for (const std::string taken : c.taken) {
            // Only names without a mark were made as files with a text of their own. A link to
            // victim is covered by reading victim above.
            if (taken.find_first_of("@!/") == std::string::npos) {
                EXPECT_EQ(Read(Path(taken.c_str())), "old " + QByteArray(taken.c_str()));
            }
        }
        // Leaves only victim for the next case. Entries() returns a finished set, so removing
        // files does not disturb the loop, and remove_all deletes a link without touching its
        // target.
        for (const std::string& name : Entries()) {
            if (name != "victim")
                std::filesystem::remove_all(Path(name.c_str()).toStdString());
        }
    }
}

// Savers racing for one name all keep their files, each under a name of its own.
TEST_F(WholeFileTest, SavesUnderOneNameAtOnceAllKeepTheirFiles)
{
    constexpr int kSavers = 4;
    constexpr int kTries = 20;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // A new name for each attempt, so that every race begins with the name free.
        const QByteArray name = Path(("list " + std::to_string(attempt) + ".txt").c_str());
        // Sized before the threads start: each writes to its own element and the vector never
        // moves, so no lock is needed.
        std::vector<QByteArray> written(kSavers);
        std::vector<std::thread> savers;
        savers.reserve(kSavers);
        // `i` is copied because the loop goes on changing it. The rest is taken by reference and
        // outlives the threads, which are joined below.
        for (int i = 0; i < kSavers; ++i)
            savers.emplace_back([&, i] {
                platform::WriteNewWholeFile(name, QByteArray::number(i), FileAccess::Ordinary, written[i]);
            });
        for (std::thread& saver : savers)
            saver.join();
        std::set<QByteArray> distinct;
        for (int i = 0; i < kSavers; ++i) {
            // A name given to two savers would go in once, leaving fewer than four in the set. The
            // content shows whether one saver's file was overwritten by another's.
            distinct.insert(written[i]);
            EXPECT_EQ(Read(written[i]), QByteArray::number(i));
        }
        EXPECT_EQ(distinct.size(), size_t{kSavers});
    }
    // 4 savers in 20 attempts make 80 files; a temporary left behind would make it more.
    EXPECT_EQ(Entries().size(), size_t{kSavers} * kTries);
}

// Temporaries a killed save left go at the next save into their folder, once a day old; any
// other file stays, however it is named or however old.
TEST_F(WholeFileTest, AnOldTemporaryOfOursGoesAtTheNextSave)
{
    const time_t now = ::time(nullptr);
    // 25 hours ago, one hour past the day after which a temporary may go.
    const time_t old = now - time_t{25} * 60 * 60;
    // Only the first entry may go: a plain file, old enough, with a name of the right form. The
    // others each miss something: too young, a link, capitals, nothing between the dash and
    // ".tmp", more after ".tmp", no dot in front, or another name altogether.
    const struct {
        const char* name;
        time_t modified;
        bool link;
        bool stays;
    } cases[] = {
        {".morvik-3k9x0a1b.tmp", old, false, false},
        {".morvik-3k9x0a1c.tmp", now - 60, false, true},  // another run's save under way
        {".morvik-3k9x0a1d.tmp", old, true, true},
        {".morvik-3K9X.tmp", old, false, true},
        {".morvik-.tmp", old, false, true},
        {".morvik-3k9x.tmp.keep", old, false, true},
        {"morvik-3k9x.tmp", old, false, true},
        {"notes.tmp", old, false, true},
    };
    std::set<std::string> expected;
    for (const auto& c : cases) {
        const QByteArray path = Path(c.name);
        if (c.link)
            ASSERT_EQ(::symlink(Path("victim").constData(), path.constData()), 0);
        else
            WriteFile(path, "left\n");
        const timespec times[2] = {{c.modified, 0}, {c.modified, 0}};
        // Sets the time of the link itself. Followed, the link would lead to victim, which does
        // not exist yet, and the call would fail.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
        if (c.stays)
            expected.insert(c.name);
    }
    WriteFile(Path("victim"), "victim\n");
    expected.insert({"victim", "list.txt", "fflist.txt"});

    // Both ways of saving run before the single check below, so neither may remove a name that
    // should stay.
    ASSERT_EQ(platform::WriteWholeFile(Path("fflist.txt"), "x", FileAccess::OwnerOnly),
              WholeFileResult::Written);
    QByteArray written;
    ASSERT_EQ(platform::WriteNewWholeFile(Path("list.txt"), "x", FileAccess::Ordinary, written),
              WholeFileResult::Written);

    EXPECT_EQ(Entries(), expected);
}

TEST_F(WholeFileTest, ReadingAFifoDoesNotWaitAndAMissingFileIsReported)
{
    const QByteArray fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // A value that shows whether the read touched the buffer: a successful empty read must clear
    // it, a failed open must leave it.
    QByteArray bytes = "kept";
    // Nobody has the other end open. An ordinary open for reading would wait here for a writer;
    // one that does not block succeeds and finds the end of the file at once.
    EXPECT_EQ(platform::ReadWholeFile(fifo, bytes), platform::ReadResult::Read);
    EXPECT_EQ(bytes, QByteArray());
    bytes = "kept";
    EXPECT_EQ(platform::ReadWholeFile(Path("missing"), bytes), platform::ReadResult::CannotOpen);
    EXPECT_EQ(bytes, "kept");
}

TEST(DisplayNameTest, ControlCharactersBecomeQuestionMarksAndNothingElseChanges)
{
    const struct {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"zz\n*\thuge\t4096", "zz?*?huge?4096"},
        {"\x1b[2J\r\x7f", "?[2J??"},
        {"\x83\x65\x83\x58\x83\x67 \xe6\x97\xa5 ~", "\x83\x65\x83\x58\x83\x67 \xe6\x97\xa5 ~"},
        {QByteArray("a\0b", 3), "a?b"},
        {"", ""},
        // C1 controls and the characters that turn text round, every byte of them.
        {"gpj.\u202Eexe", "gpj.???exe"},
        {"\u2066x\u2069 \u200F\u061C", "???x??? ?????"},
        {"\xc2\x9b"
         "2J\xc2\x85",
         "??2J??"},
        // The same bytes inside Shift-JIS (a kanji, then a half-width kana) are no such thing;
        // punctuation of UTF-8 that shares a lead byte with them stays.
        {"\x83\x65\xe2\x80\xaa", "\x83\x65\xe2\x80\xaa"},
        {"a \u2014 \u203B b", "a \u2014 \u203B b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ControlsAsQuestionMarks(c.in), c.out) << c.in.toHex().constData();
        EXPECT_EQ(platform::NameForMessage(c.in), platform::DisplayText(c.out));
    }
    // Shown, such a character is one '?', wherever its bytes come from.
    EXPECT_EQ(platform::DisplayText("gpj.\u202Eexe\xc2\x85"), QStringLiteral("gpj.?exe?"));
    // A Shift-JIS folder reads in a message as it does in the table, not as U+FFFD.
    EXPECT_EQ(platform::NameForMessage("\x83\x65\x83\x58\x83\x67\n\xe6\x97\xa5"),
              QStringLiteral("テスト?日"));
}

}  // namespace
