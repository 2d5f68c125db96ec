#pragma once
// Files written whole or not at all, and read whole. Paths are raw bytes, so a folder whose
// name is not UTF-8 works like any other.
//
// A write goes to a temporary file created exclusively (O_EXCL | O_NOFOLLOW) in the target's
// folder, is flushed to the disk, and is then renamed over the target. A reader sees the old
// file or the new one, never a part of either; a failure removes the temporary file and leaves
// the target as it was. The rename replaces a symbolic link at the target's name with the new
// file, so nothing is ever written through a link, and the new file never inherits the old
// one's permissions. A save that must never replace anything (WriteNewWholeFile) gives the
// temporary its name only while nothing holds it, else the next free numbered name.
//
// Before each write the folder is rid of the temporaries a save ended by force left there a
// day or more ago (regular files of this user named ".morvik-*.tmp" as the writes name them).
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// Permissions of a new file, before the umask.
enum class FileAccess {
    Ordinary,   // 0666: a report the user keeps
    OwnerOnly,  // 0600: a file handed to another program, which must never be run
};

enum class WholeFileResult {
    Written,
    CannotCreate,  // the folder does not exist or cannot be written, or the rename was refused
    WriteFailed,   // the temporary file was made, the bytes did not all reach the disk
};

WholeFileResult WriteWholeFile(const QByteArray& path, const QByteArray& bytes, FileAccess access);
// The failure of a write as WriteWholeFileOrThrow throws it.
[[noreturn]] void ThrowWriteFailure(WholeFileResult result, const QByteArray& path);

// WriteWholeFile; a failure throws PlatformError with CannotCreateFileText(path as shown in
// messages) or "path: " + StreamWriteErrorText().
void WriteWholeFileOrThrow(const QByteArray& path, const QByteArray& bytes, FileAccess access);

// The same, never replacing a file, a link or anything else: when the name of `path` is taken,
// the first free of "NAME_2.EXT", "NAME_3.EXT", ... (the number goes before the name's last
// '.'). Two programs saving under one name at once both keep their files. `written` gets the
// path written. Where the file system cannot rename without replacing, a hard link places the
// file instead.
WholeFileResult WriteNewWholeFile(const QByteArray& path, const QByteArray& bytes, FileAccess access,
                                  QByteArray& written);
// WriteWholeFile under exactly that name, never replacing anything there: `taken` tells that
// the name was taken, and nothing was written (the result is then CannotCreate).
WholeFileResult WriteWholeFileUnlessTaken(const QByteArray& path, const QByteArray& bytes, FileAccess access,
                                          bool& taken);

// WriteNewWholeFile; the path written, or PlatformError as WriteWholeFileOrThrow throws it.
QByteArray WriteNewWholeFileOrThrow(const QByteArray& path, const QByteArray& bytes, FileAccess access);

enum class ReadResult { Read, CannotOpen, ReadFailed };

// A file opened once and read in parts, from its start on. A pipe or a FIFO gives each byte
// only once, so whatever looks at a file's start and then reads the rest reads both from one
// opening.
class FileReader {
public:
    enum class Wait {
        No,         // a FIFO without a writer reads as empty (a folder of lists, a window)
        ForWriter,  // a FIFO waits for its writer, a pipe for its data (a file the user named)
    };
    FileReader(const QByteArray& path, Wait wait);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool opened() const { return file_ != nullptr; }
    // The file's length when it is a regular file; -1 for a pipe, a FIFO or a device.
    int64_t knownSize() const { return knownSize_; }
    // Reads on until `bytes` holds `limit` bytes or the file ends (`bytes` keeps what was
    // read before). ReadFailed when the system refused a read; CannotOpen when not opened().
    ReadResult readUpTo(qsizetype limit, QByteArray& bytes);

private:
    struct File;  // the system's handle of the opened file, closed with the reader
    std::unique_ptr<File> file_;
    int64_t knownSize_ = -1;
};

// Reads the whole file into `bytes` (replaced only on success). A link at `path` is followed:
// reading through it changes nothing.
ReadResult ReadWholeFile(const QByteArray& path, QByteArray& bytes);
// The same, reading no more than the first `limit` bytes: enough to tell what a file is
// without reading all of a large one (or an endless device) first.
ReadResult ReadFileStart(const QByteArray& path, qsizetype limit, QByteArray& bytes);

// Writes every byte to `fd`, going on after a short write or an interrupted call. False when
// the system refuses a write (full disk, file-size limit, a closed pipe). Safe to call in a
// child between fork and exec.
bool WriteAll(int fd, const void* data, size_t size);

// The folder part of `path` (up to its last '/', "/" for a file in the root, "." when there
// is no '/') and the name after it.
QByteArray FolderOf(const QByteArray& path);
QByteArray NameOf(const QByteArray& path);

}  // namespace platform
