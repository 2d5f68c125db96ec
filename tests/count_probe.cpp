// count_probe count|list|filelist FOLDER: counts FOLDER with one walker, or walks it as the
// file list does (every file examined), or makes its file list, and prints what it found, for
// tests that run it under a tracer which makes system calls fail.
//   count LENGTH DISK FILES UNREADABLE UNEXAMINED CHANGED SATURATED
//   list FILES NOT-READ NOT-EXAMINED CHANGED
//   filelist FILE-LINES, then the line of each folder not listed whole
#include "measure/CountFolder.h"
#include "measure/Walk.h"
#include "report/FileList.h"

#include <cstdio>
#include <string>

namespace {

struct GoOn : measure::WalkControl {
    bool goOn() override { return true; }
};

struct Tally : measure::FileSink {
    void fileFound(const measure::WalkedFile&) override { ++files; }
    void folderNotRead(std::string_view, bool, measure::Refusal) override { ++notRead; }
    void entryNotExamined(std::string_view, measure::Refusal) override { ++notExamined; }
    void folderChanged(std::string_view) override { ++changed; }
    long long files = 0;
    int notRead = 0;
    int notExamined = 0;
    int changed = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: count_probe count|list|filelist FOLDER\n");
        return 2;
    }
    const std::string mode = argv[1];
    GoOn goOn;
    if (mode == "count") {
        measure::CountWalkers walkers(1);
        const measure::CountTotals t = measure::CountFolder(argv[2], goOn, &walkers);
        std::printf("count %lld %lld %lld %d %d %d %d\n", static_cast<long long>(t.lengthBytes),
                    static_cast<long long>(t.diskBytes), static_cast<long long>(t.files), t.unreadableFolders,
                    t.unexaminedEntries, t.changedDuringCount ? 1 : 0, t.saturated ? 1 : 0);
        return 0;
    }
    if (mode == "list") {
        Tally tally;
        measure::Walk(argv[2], tally, goOn);
        std::printf("list %lld %d %d %d\n", tally.files, tally.notRead, tally.notExamined, tally.changed);
        return 0;
    }
    if (mode == "filelist") {
        measure::LineBuffer lines;
        QList<QByteArray> notes;
        report::ListFolderFiles(argv[2], lines, report::FileLineFormat{[] { return true; }}, goOn, &notes);
        std::printf("filelist %zu\n", lines.size());
        for (const QByteArray& note : notes)
            std::printf("%s\n", note.constData());
        return 0;
    }
    return 2;
}
