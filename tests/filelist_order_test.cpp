// The file list's order against the plain one: every line made into a QString and collated
// through QCollator (a sort key each where the keys ignore case, the comparison in C), header
// lines first, lines the collation holds equal by their bytes.
#include "platform/Regional.h"
#include "report/FileListOrder.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> PlainOrder(const std::vector<std::string>& lines)
{
    const bool byKeys = platform::IgnoringCaseSortKeysAgree();
    std::vector<QString> texts;
    std::vector<QCollatorSortKey> keys;
    for (const std::string& line : lines) {
        texts.push_back(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
        if (byKeys)
            keys.push_back(platform::IgnoringCaseSortKey(texts.back()));
    }
    std::vector<size_t> order(lines.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const bool headerA = lines[a].starts_with('[');
        if (headerA != lines[b].starts_with('['))
            return headerA;
        const int c = byKeys ? keys[a].compare(keys[b]) : platform::CompareIgnoringCase(texts[a], texts[b]);
        return c != 0 ? c < 0 : lines[a] < lines[b];
    });
    std::vector<std::string> sorted;
    sorted.reserve(order.size());
    for (const size_t i : order)
        sorted.push_back(lines[i]);
    return sorted;
}

measure::LineBuffer Buffer(const std::vector<std::string>& lines)
{
    measure::LineBuffer buffer;
    for (const std::string& line : lines)
        buffer.Add(line);
    return buffer;
}

std::vector<std::string> NewOrder(const std::vector<std::string>& lines, unsigned blocks)
{
    const measure::LineBuffer buffer = Buffer(lines);
    std::vector<std::string> sorted;
    for (const uint32_t i : report::FileListOrder(buffer, blocks))
        sorted.emplace_back(buffer[i]);
    return sorted;
}

QByteArray JoinedCrLf(const std::vector<std::string>& lines)
{
    QByteArray text;
    for (const std::string& line : lines)
        text += QByteArray::fromStdString(line) + "\r\n";
    return text;
}

// Paths made of parts in every kind the collation treats apart: case, accents (composed and
// combining), digits, punctuation, kana and kanji, and bytes that are not UTF-8 (Shift-JIS,
// a sequence cut short, a lone continuation byte, an overlong form, an encoded surrogate), and
// a letter beyond the 16-bit codes in both its cases.
// Long shared beginnings and names of many lengths put key ends, and the first byte where
// two long keys differ, at every place of an 8-byte word.
std::vector<std::string> VariedLines()
{
    const char* parts[] = {"a",
                           "A",
                           "b",
                           "B",
                           "ä",
                           "Ä",
                           "e\xcc\x81",
                           "é",
                           "É",
                           "ß",
                           "ss",
                           "-",
                           "_",
                           ".",
                           " ",
                           "~",
                           "1",
                           "10",
                           "2",
                           "日",
                           "本",
                           "ア",
                           "あ",
                           "ー",
                           "ｱ",
                           "/",
                           "\x83\x65",
                           "\xe3\x81",
                           "\x80",
                           "\xc0\xaf",
                           "\xed\xa0\x80",
                           "\xff",
                           "\xf0\x90\x90\x80",
                           "\xf0\x90\x90\xa8",
                           "d0/",
                           "D0/",
                           "folder/",
                           "Folder/",
                           "longname/"};
    std::vector<std::string> lines;
    uint32_t seed = 20240601;
    for (int i = 0; i < 3000; ++i) {
        std::string line = i % 3 == 0 ? "/data/shared/beginning/" : "/d/";
        seed = seed * 1103515245 + 12345;
        const int count = 1 + static_cast<int>((seed >> 16) % 7);
        for (int k = 0; k < count; ++k) {
            seed = seed * 1103515245 + 12345;
            line += parts[(seed >> 16) % std::size(parts)];
        }
        lines.push_back(line);
    }
    for (size_t length = 0; length <= 20; ++length) {
        lines.push_back("/x/" + std::string(length, 'a'));
        lines.push_back("/x/" + std::string(length, 'A'));
        lines.push_back("/y/" + std::string(length, 'q') + "/a long shared folder/ba/and a long tail");
        lines.push_back("/y/" + std::string(length, 'q') + "/a long shared folder/ab/and a long tail");
    }
    lines.insert(lines.end(),
                 {"", "/", "/d/a", "/d/a", "/d/A", "\xef\xbb\xbf/d/a", "/d/a, 12, 2024/01/02 03:04:05",
                  "[ a (ファイルサイズ :  B   KB   MB   GB)( /d/a ) ]",
                  "[ A (ファイルサイズ :  B   KB   MB   GB)( /d/A ) ]", "[", "[ 日本 ]",
                  "/d/" + std::string(5000, 'z'), "/d/" + std::string(5000, 'Z') + "y"});
    return lines;
}

TEST(FileListOrder, EqualsThePlainOrderInEveryLocaleForAnyNumberOfBlocks)
{
    const std::vector<std::string> lines = VariedLines();
    for (const QLocale& locale :
         {QLocale(QLocale::Japanese, QLocale::Japan), QLocale(QLocale::English, QLocale::UnitedStates),
          QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
        platform::SetRegionalLocale(locale);
        const std::vector<std::string> plain = PlainOrder(lines);
        for (const unsigned blocks : {1u, 2u, 3u, 8u})
            EXPECT_EQ(NewOrder(lines, blocks), plain)
                << locale.name().toStdString() << ", " << blocks << " blocks";
    }
    platform::ClearRegionalLocale();
}

// A list of paths under one folder collates each from the '/' that ends the folder, where the
// collation allows it; the order is that of the whole lines all the same, whatever the folder
// holds (accents, kana, bytes that are not UTF-8 before the '/', shared bytes past it that end
// inside a name or a character) and whatever the locale
// (accents compared back to front in Canadian French, contractions in Slovak and Thai).
TEST(FileListOrder, LinesUnderOneFolderInThePlainOrderOfTheirWholeText)
{
    const std::vector<std::string> varied = VariedLines();
    for (const char* folder :
         {"/home/ユーザー/共有/", "/r/\xe3\x81/", "/É/é/Ä", "/r/ch", "/r/\xef\xbb\xbf", "/r/ア\xe3\x81"}) {
        std::vector<std::string> lines;
        lines.reserve(varied.size());
        for (const std::string& line : varied)
            lines.push_back(line.starts_with('[') ? line : folder + line);
        for (const char* locale : {"ja_JP", "en_US", "fr_CA", "sk_SK", "th_TH", "C"}) {
            platform::SetRegionalLocale(QLocale(QString::fromLatin1(locale)));
            const std::vector<std::string> plain = PlainOrder(lines);
            for (const unsigned blocks : {1u, 3u})
                EXPECT_EQ(NewOrder(lines, blocks), plain)
                    << folder << " in " << locale << ", " << blocks << " blocks";
        }
    }
    platform::ClearRegionalLocale();
}

// The text is copied in parts as well: each part's lines land where the one before ends.
TEST(FileListOrder, TextOfAnyNumberOfBlocksIsEveryLineInOrderWithCrLf)
{
    const measure::LineBuffer buffer = Buffer(VariedLines());
    const std::vector<uint32_t> order = report::FileListOrder(buffer, 1);
    std::vector<std::string> sorted;
    sorted.reserve(order.size());
    for (const uint32_t i : order)
        sorted.emplace_back(buffer[i]);
    for (const unsigned blocks : {1u, 2u, 3u, 8u})
        EXPECT_EQ(report::FileListText(buffer, order, blocks), JoinedCrLf(sorted)) << blocks << " blocks";
    for (const unsigned blocks : {1u, 4u}) {
        EXPECT_EQ(report::FileListText(Buffer({}), {}, blocks), QByteArray()) << blocks << " blocks";
        EXPECT_EQ(report::FileListText(Buffer({"", "/a"}), {1, 0}, blocks), QByteArray("/a\r\n\r\n"))
            << blocks << " blocks";
    }
}

TEST(FileListOrder, NoneOneOrTwoLinesInMoreBlocksThanLines)
{
    const std::vector<std::vector<std::string>> cases{
        {}, {"/d/a"}, {"[ h ]"}, {"/d/b", "/d/A"}, {"/d/a", "[ h ]"}, {"/d/a", "/d/A"}, {"/d/A", "/d/a"}};
    platform::SetRegionalLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    for (const std::vector<std::string>& lines : cases) {
        for (const unsigned blocks : {1u, 4u})
            EXPECT_EQ(NewOrder(lines, blocks), PlainOrder(lines)) << lines.size() << " lines, " << blocks;
    }
    platform::ClearRegionalLocale();
}

}  // namespace
