#include "measure/Walk.h"

#include "measure/DirReader.h"
#include "measure/FileSizOnDisk.h"
#include "platform/FileSystems.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace measure {
namespace {

// Folders this close to the top keep their descriptor open while a subfolder runs; deeper
// ones let it go, so a walk holds at most this many (plus the current one) whatever the depth;
// at most a quarter of the process's descriptor limit, so the rest of the program keeps its own.
constexpr size_t kLevelsHeldOpen = 64;

size_t LevelsHeldOpen()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kLevelsHeldOpen;
    return std::clamp<size_t>(limit.rlim_cur / 4, 1, kLevelsHeldOpen);
}

// A folder that vanished, was replaced (by a file, a link) or moved away since its listing.
bool GoneSinceListed(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == ESTALE;
}

Refusal RefusalOf(int error)
{
    return error == EACCES || error == EPERM ? Refusal::NoRight : Refusal::ReadError;
}

// A folder is opened never through a link (one swapped in since the listing is not
// followed), and only as a directory (a FIFO in its place is not opened); a subfolder
// relative to its parent.
constexpr int kSubfolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct Level {
    DirReader reader;
    size_t pathLength = 0;  // this folder's path is path_[0, pathLength)
    bool detached = false;  // its descriptor was let go while a subfolder runs
    bool identityKnown = false;
    dev_t device = 0;  // who it is, to check the descriptor got back through ".."
    ino_t inode = 0;
};

struct Examined {
    RawEntry raw;
    bool isDirectory = false;
    bool examined = false;  // st holds the entry's lstat
    struct stat st {};
};

class Walker {
public:
    Walker(FileSink& sink, WalkControl& control)
        : sink_(sink), control_(control), levelsHeldOpen_(LevelsHeldOpen())
    {
        levels_.reserve(levelsHeldOpen_ + 1);
    }

    void run(const std::string& folderPath)
    {
        // The top folder is opened like every subfolder: a link put in its place since the
        // listing is a folder that cannot be read, so no walk leaves the tree it was given.
        UniqueFd top(::open(folderPath.c_str(), kSubfolderFlags));
        if (!top.valid()) {
            noteUnopened(folderPath, errno, false);
            return;
        }
        // The top's parent is the folder the caller lists; only a top on another device than
        // it can be a mount of its own.
        struct stat above {};
        const bool aboveKnown = ::fstatat(top.get(), "..", &above, 0) == 0;
        const platform::FolderMount mount =
            platform::ExamineFolder(top.get(), aboveKnown ? &above.st_dev : nullptr);
        if (mount.pseudo)
            return;
        path_ = folderPath;
        if (!path_.empty() && path_.back() == '/')
            path_.pop_back();  // the root: its files join as "/name"
        enter(std::move(top), mount);
        while (!levels_.empty())
            step();
    }

private:
    // One entry of the innermost folder, or the end of that folder.
    void step()
    {
        Examined entry;
        if (!nextExamined(levels_.back(), entry)) {
            const int error = levels_.back().reader.error();
            if (error != 0)
                noteUnopened(path_, error, true);  // the listing ended in an error: not read to its end
            leave();
            return;
        }
        if (!control_.goOn()) {
            levels_.clear();  // every level ends; their descriptors close with them
            return;
        }
        if (IsDotOrDotDot(entry.raw.name))
            return;
        if (entry.isDirectory)
            descend(entry.raw.name);
        else
            found(entry);
    }

    // The control's turn may have changed what the sink wants (the user chose details): a
    // file not examined yet is examined now, and passed over if it vanished meanwhile (or
    // became a folder: it was not one when listed, so it is not walked).
    bool figuresReady(Examined& entry)
    {
        if (entry.examined || !sink_.wantsFigures())
            return true;
        return examine(levels_.back(), entry) && !entry.isDirectory;
    }

    // An entry that could not be examined: passed over, and told unless it vanished.
    bool examine(const Level& level, Examined& entry)
    {
        if (lstatEntry(level, entry))
            return true;
        if (errno != ENOENT)
            sink_.entryNotExamined(path_, RefusalOf(errno));
        return false;
    }

    // The next entry that is still there, examined where MustExamine says so: no stat for
    // "." and "..", nor for an entry the file system already reports as a directory.
    bool nextExamined(Level& level, Examined& entry)
    {
        while (level.reader.Next(entry.raw)) {
            if (!MustExamine(entry.raw.type, sink_.wantsFigures())) {
                entry.isDirectory = entry.raw.type == DT_DIR;
                return true;
            }
            if (examine(level, entry))
                return true;
        }
        return false;
    }

    static bool lstatEntry(const Level& level, Examined& entry)
    {
        if (::fstatat(level.reader.fd(), entry.raw.name.data(), &entry.st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        entry.examined = true;
        entry.isDirectory = S_ISDIR(entry.st.st_mode);
        return true;
    }

    void enter(UniqueFd fd, const platform::FolderMount& mount)
    {
        levels_.push_back(Level{DirReader(std::move(fd)), path_.size()});
        Level& level = levels_.back();
        level.identityKnown = mount.known;
        level.device = mount.device;
        level.inode = mount.inode;
    }

    // A folder that vanished, was replaced or moved away since its listing changed the tree
    // under the walk; any other folder that does not open or list whole (no right to it, a
    // read error) is one not read.
    void noteUnopened(std::string_view folder, int error, bool listedInPart)
    {
        if (GoneSinceListed(error))
            sink_.folderChanged(folder);
        else
            sink_.folderNotRead(folder, listedInPart, RefusalOf(error));
    }

    void descend(std::string_view name)
    {
        Level& parent = levels_.back();
        UniqueFd child(::openat(parent.reader.fd(), name.data(), kSubfolderFlags));
        int error = child.valid() ? 0 : errno;
        // Out of descriptors: the folders nearest the top (the top and the parent aside) let
        // theirs go, one at a time, until the subfolder opens; each is got back when the walk
        // returns to it, as deep folders are.
        for (size_t i = 1; (error == EMFILE || error == ENFILE) && i + 1 < levels_.size(); ++i) {
            if (levels_[i].detached || !detach(levels_[i]))
                continue;
            child = UniqueFd(::openat(parent.reader.fd(), name.data(), kSubfolderFlags));
            error = child.valid() ? 0 : errno;
        }
        if (!child.valid()) {
            noteUnopened(path_ + '/' + std::string(name), error, false);
            return;  // cannot be listed: adds nothing
        }
        const platform::FolderMount mount =
            platform::ExamineFolder(child.get(), parent.identityKnown ? &parent.device : nullptr);
        if (mount.pseudo)
            return;  // a kernel pseudo file system: no data to count
        if (mount.known && isWalked(mount))
            return;  // a folder the walk is in, met again through a bind mount
        path_.push_back('/');
        path_.append(name);  // before detach(): its readRest() moves the buffer `name` points into
        if (levels_.size() > levelsHeldOpen_)
            detach(parent);
        enter(std::move(child), mount);
    }

    bool isWalked(const platform::FolderMount& mount) const
    {
        return std::any_of(levels_.begin(), levels_.end(), [&](const Level& level) {
            return level.identityKnown && level.device == mount.device && level.inode == mount.inode;
        });
    }

    // False when the level keeps its descriptor.
    static bool detach(Level& level)
    {
        if (!level.identityKnown) {
            struct stat st {};
            if (::fstat(level.reader.fd(), &st) != 0)
                return false;  // cannot be checked later: keep it open
            level.device = st.st_dev;
            level.inode = st.st_ino;
            level.identityKnown = true;
        }
        level.reader.readRest();
        level.reader.release();
        level.detached = true;
        return true;
    }

    void leave()
    {
        const UniqueFd finished = levels_.back().reader.release();
        levels_.pop_back();
        if (levels_.empty())
            return;
        Level& parent = levels_.back();
        path_.resize(parent.pathLength);
        if (parent.detached)
            reattach(finished);
    }

    // Gets the innermost folder's descriptor back through the finished subfolder's "..", or,
    // when that is no longer the same folder (the subfolder was moved away meanwhile), from
    // the nearest folder still held, by its names. A folder that cannot be got back either
    // way (moved or removed itself) is one not wholly read: its listing ends.
    void reattach(const UniqueFd& finished)
    {
        Level& parent = levels_.back();
        UniqueFd up;
        if (finished.valid())
            up = UniqueFd(::openat(finished.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!isLevel(up, parent))
            up = reopenByNames();
        parent.detached = false;
        if (!isLevel(up, parent)) {
            parent.reader.fail(ESTALE);  // told as a change when its listing ends
            return;
        }
        parent.reader.reattach(std::move(up));
    }

    static bool isLevel(const UniqueFd& fd, const Level& level)
    {
        struct stat st {};
        return fd.valid() && ::fstat(fd.get(), &st) == 0 && st.st_dev == level.device &&
               st.st_ino == level.inode;
    }

    // Opens the innermost folder from the nearest level that kept its descriptor, one name of
    // its path at a time (never through a link).
    UniqueFd reopenByNames() const
    {
        size_t held = levels_.size() - 2;  // the innermost's parent, at least the top
        while (held > 0 && levels_[held].detached)
            --held;
        if (levels_[held].detached)
            return {};
        UniqueFd at;
        int dir = levels_[held].reader.fd();
        size_t start = levels_[held].pathLength + 1;
        while (start <= path_.size()) {
            const size_t end = std::min(path_.find('/', start), path_.size());
            const std::string name = path_.substr(start, end - start);
            UniqueFd next(::openat(dir, name.c_str(), kSubfolderFlags));
            if (!next.valid())
                return {};
            at = std::move(next);
            dir = at.get();
            start = end + 1;
        }
        return at;
    }

    void found(Examined& entry)
    {
        if (!figuresReady(entry))
            return;
        const size_t folderLength = path_.size();
        path_.push_back('/');
        path_.append(entry.raw.name);
        WalkedFile file;
        file.path = path_;
        file.length = entry.st.st_size;
        file.diskBytes = GetSizeOnDisk(entry.st);
        file.modified = entry.st.st_mtime;
        file.withFigures = sink_.wantsFigures();
        sink_.fileFound(file);
        path_.resize(folderLength);
    }

    FileSink& sink_;
    WalkControl& control_;
    const size_t levelsHeldOpen_;
    std::string path_;  // the innermost folder's path; a file's name is appended while it is handed over
    std::vector<Level> levels_;
};

}  // namespace

bool MustExamine(unsigned char type, bool figuresWanted)
{
    if (type == DT_DIR)
        return false;
    return type == DT_UNKNOWN || figuresWanted;
}

void Walk(const std::string& folderPath, FileSink& sink, WalkControl& control)
{
    Walker(sink, control).run(folderPath);
}

}  // namespace measure
