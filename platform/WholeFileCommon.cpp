/*
 * Saves files by way of a temporary and reads them back. WriteThenPlace fills the temporary in the
 * target's folder, then calls the callback passed from here, which offers final names through
 * PlaceAs and returns true once one was Placed. The callbacks differ in policy: replace the holder
 * of the name, count on to a free name, or stop when the name is taken. The OrThrow forms turn any
 * result but Written into a PlatformError.
 */
#include "platform/WholeFileCommon.h"

#include "platform/DisplayName.h"
#include "platform/PlatformError.h"

#include <QRandomGenerator>
#include <algorithm>
#include <limits>

namespace platform {
namespace {

// Numbered names tried before a save that never replaces gives up ("NAME_2.EXT" on).
constexpr int kNumberedNames = 1000;

// The Windows search for stale temporaries spells this prefix and suffix out in its own pattern,
// so they must change together.
constexpr char kTemporaryPrefix[] = ".morvik-";
constexpr char kTemporarySuffix[] = ".tmp";

// "NAME.EXT" as given for the first try, then "NAME_2.EXT", "NAME_3.EXT", ...
QByteArray NumberedName(const QByteArray& name, int number)
{
    if (number == 1)
        return name;
    // Only the last dot counts: "a.tar.gz" becomes "a.tar_2.gz". A leading dot starts no
    // extension, so ".profile" becomes ".profile_2".
    const qsizetype dot = name.lastIndexOf('.');
    const qsizetype stemEnd = dot > 0 ? dot : name.size();
    return name.left(stemEnd) + '_' + QByteArray::number(number) + name.mid(stemEnd);
}

}  // namespace

QByteArray TemporaryName()
{
    // 48 bits take at most ten base-36 digits. They come out in lower case, the only case
    // IsTemporaryName accepts.
    const quint64 random = QRandomGenerator::system()->generate64() & 0xffffffffffffULL;
    return kTemporaryPrefix + QByteArray::number(random, 36) + kTemporarySuffix;
}

bool IsTemporaryName(std::string_view name)
{
    const std::string_view prefix(kTemporaryPrefix);
    const std::string_view suffix(kTemporarySuffix);
    // "<=" asks for at least one digit: ".morvik-.tmp", 12 characters, is refused.
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return false;
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    // "/a.txt" lies in "/"; cutting at the slash would leave an empty folder.
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// Without a slash, -1 + 1 takes the whole path; a path ending in a slash gives an empty name.
QByteArray NameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

void ThrowWriteFailure(WholeFileResult result, const QByteArray& path)
{
    if (result == WholeFileResult::WriteFailed)
        throw PlatformError(QStringLiteral("%1: %2").arg(NameForMessage(path), StreamWriteErrorText()));
    throw PlatformError(CannotCreateFileText(NameForMessage(path)));
}

WholeFileResult WriteWholeFile(const QByteArray& path, const QByteArray& bytes, FileAccess access)
{
    const QByteArray name = NameOf(path);
    return WriteThenPlace(path, bytes, access,
                          [&name](const PlaceAs& placeAs) { return placeAs(name, true) == Placing::Placed; });
}

void WriteWholeFileOrThrow(const QByteArray& path, const QByteArray& bytes, FileAccess access)
{
    const WholeFileResult result = WriteWholeFile(path, bytes, access);
    if (result != WholeFileResult::Written)
        ThrowWriteFailure(result, path);
}

WholeFileResult WriteNewWholeFile(const QByteArray& path, const QByteArray& bytes, FileAccess access,
                                  QByteArray& written)
{
    const QByteArray name = NameOf(path);
    QByteArray placed;
    const WholeFileResult result =
        WriteThenPlace(path, bytes, access, [&name, &placed](const PlaceAs& placeAs) {
            // Placing is itself the test for a free name, so nothing can take the name between a
            // check and the move. Only Taken goes on to the next number; Refused ends the search.
            for (int number = 1; number <= kNumberedNames; ++number) {
                const QByteArray candidate = NumberedName(name, number);
                const Placing placing = placeAs(candidate, false);
                if (placing == Placing::Placed)
                    placed = candidate;
                if (placing != Placing::Taken)
                    return placing == Placing::Placed;
            }
            return false;
        });
    // The folder part is kept as the caller wrote it: "/b/a.txt" gives "/b/" + "a_2.txt". On
    // failure `written` is left alone.
    if (result == WholeFileResult::Written)
        written = path.left(path.size() - name.size()) + placed;
    return result;
}

WholeFileResult WriteWholeFileUnlessTaken(const QByteArray& path, const QByteArray& bytes, FileAccess access,
                                          bool& taken)
{
    const QByteArray name = NameOf(path);
    // Reset first, since the callback does not run when no temporary could be written.
    taken = false;
    return WriteThenPlace(path, bytes, access, [&name, &taken](const PlaceAs& placeAs) {
        const Placing placing = placeAs(name, false);
        taken = placing == Placing::Taken;
        return placing == Placing::Placed;
    });
}

QByteArray WriteNewWholeFileOrThrow(const QByteArray& path, const QByteArray& bytes, FileAccess access)
{
    QByteArray written;
    const WholeFileResult result = WriteNewWholeFile(path, bytes, access, written);
    if (result != WholeFileResult::Written)
        ThrowWriteFailure(result, path);
    return written;
}

ReadResult ReadWholeFile(const QByteArray& path, QByteArray& bytes)
{
    return ReadFileStart(path, std::numeric_limits<qsizetype>::max(), bytes);
}

ReadResult ReadFileStart(const QByteArray& path, qsizetype limit, QByteArray& bytes)
{
    FileReader file(path, FileReader::Wait::No);
    // Read into a local, so a failure midway leaves the caller's `bytes` unchanged.
    QByteArray read;
    const ReadResult result = file.readUpTo(limit, read);
    if (result == ReadResult::Read)
        bytes = std::move(read);
    return result;
}

}  // namespace platform
