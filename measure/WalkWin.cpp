#include "measure/Walk.h"

#include "measure/FindWin.h"
#include "platform/WinText.h"

#include <memory>
#include <vector>

namespace measure {
namespace {

Refusal RefusalOf(DWORD error)
{
    return error == ERROR_ACCESS_DENIED ? Refusal::NoRight : Refusal::ReadError;
}

// One folder of the walk under way: its search, its long path and its path as the program
// writes it.
struct Level {
    explicit Level(std::wstring system, size_t pathLength)
        : find(std::make_unique<FolderFind>(system)), system(std::move(system)), pathLength(pathLength)
    {
    }
    std::unique_ptr<FolderFind> find;
    std::wstring system;
    size_t pathLength;  // this folder's path is path_[0, pathLength)
    bool firstGiven = false;
};

class Walker {
public:
    Walker(FileSink& sink, WalkControl& control) : sink_(sink), control_(control) {}

    void run(const std::string& folderPath)
    {
        path_ = folderPath;
        if (!path_.empty() && path_.back() == '/')
            path_.pop_back();  // a drive's root "/C:/": its files join as "/C:/name"
        const std::wstring system = platform::SystemPath(path_);
        if (system.empty()) {
            sink_.folderNotRead(path_, false, Refusal::ReadError);
            return;
        }
        enter(system);
        while (!levels_.empty())
            step();
    }

private:
    void enter(const std::wstring& system)
    {
        Level level(system, path_.size());
        if (!level.find->started()) {
            if (VanishedError(level.find->error()))
                sink_.folderChanged(path_);
            else
                sink_.folderNotRead(path_, false, RefusalOf(level.find->error()));
            path_.resize(levels_.empty() ? path_.size() : levels_.back().pathLength);
            return;
        }
        levels_.push_back(std::move(level));
    }

    // The current entry of the innermost folder, or the end of that folder.
    void step()
    {
        Level& level = levels_.back();
        if (level.firstGiven && !level.find->next()) {
            // A failed fetch ends the folder's listing with what it gave; it was not read whole.
            if (level.find->error() != ERROR_NO_MORE_FILES)
                sink_.folderNotRead(path_.substr(0, level.pathLength), true, RefusalOf(level.find->error()));
            levels_.pop_back();
            if (!levels_.empty())
                path_.resize(levels_.back().pathLength);
            return;
        }
        level.firstGiven = true;
        const WIN32_FIND_DATAW data = level.find->entry();
        if (!control_.goOn()) {
            levels_.clear();  // every level ends; their searches close with them
            return;
        }
        if (IsDotOrDotDot(data.cFileName))
            return;
        const std::string name = platform::Utf8FromWide(data.cFileName);
        path_.resize(level.pathLength);
        path_ += '/';
        path_ += name;
        if (IsFolderToEnter(data.dwFileAttributes)) {
            enter(level.system + L'\\' + data.cFileName);
            return;
        }
        WalkedFile file;
        file.path = path_;
        if (sink_.wantsFigures()) {
            file.withFigures = true;
            file.length = LengthOf(data);
            file.diskBytes = space_.of(data, level.system, data.cFileName);
            file.modified = UnixTimeOf(data.ftLastWriteTime);
        }
        sink_.fileFound(file);
        path_.resize(level.pathLength);
    }

    FileSink& sink_;
    WalkControl& control_;
    std::string path_;
    std::vector<Level> levels_;
    DiskSpace space_;
};

}  // namespace

// The system's listing gives every entry's kind with it: no entry needs a look of its own.
bool MustExamine(unsigned char /*type*/, bool /*figuresWanted*/) { return false; }

void Walk(const std::string& folderPath, FileSink& sink, WalkControl& control)
{
    Walker(sink, control).run(folderPath);
}

}  // namespace measure
