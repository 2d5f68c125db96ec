#pragma once
// What a count found of a row's tree, kept so that every folder of it can be shown later
// without a second walk: each folder's figures in both measures, its raw name and its parent,
// and the row's largest files.
//
// A count fills it through a TreeRecorder: each walker writes its folders with a hand of its own
// (no lock) and the hands are joined once the count has ended.
// Memory grows with the folders, never with the files: a folder costs sizeof(FolderTree::Node)
// and its name. Past the recorder's budget the tree keeps only its upper levels; a folder
// below them keeps the figures of everything under it and says that its subfolders were not
// kept, so that whoever shows it counts it again when it is opened.
#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace measure {

// Figures of a folder's tree, or of the files directly in a folder.
struct TreeFigures {
    int64_t diskBytes = 0;    // st_blocks * 512 of each file
    int64_t lengthBytes = 0;  // st_size of each file
    int64_t files = 0;
    int32_t unreadableFolders = 0;  // folders that could not be opened or listed whole
    int32_t unexaminedEntries = 0;  // entries listed but not examined

    int64_t bytes(bool onDisk) const { return onDisk ? diskBytes : lengthBytes; }
    bool whole() const { return unreadableFolders == 0 && unexaminedEntries == 0; }
    // Sums stop at the largest value rather than wrap, as the count's do.
    TreeFigures& operator+=(const TreeFigures& other);
    bool operator==(const TreeFigures&) const = default;
};

// One of the largest files of a tree.
struct KeptFile {
    std::string
        name;  // raw bytes, its path below its folder: its name, or more where subfolders were not kept
    int64_t diskBytes = 0;
    int64_t lengthBytes = 0;
    time_t modified = 0;
    uint32_t folder = 0;  // the kept folder it lies in or below

    int64_t bytes(bool onDisk) const { return onDisk ? diskBytes : lengthBytes; }
};

// Of every tree, the largest files by either measure are kept, this many of each.
inline constexpr size_t kKeptLargestFiles = 1000;

class FolderTree {
public:
    using Index = uint32_t;
    static constexpr Index kNone = UINT32_MAX;

    // A folder: its figures are those of its whole tree. The folders are in breadth-first
    // order from the top (index 0), so a folder's subfolders follow each other.
    struct Node {
        TreeFigures figures;
        Index parent = kNone;
        Index firstChild = 0;
        uint32_t childCount = 0;
        uint32_t nameAt = 0;
        uint16_t nameLength = 0;
        uint8_t flags = 0;
    };
    enum Flag : uint8_t {
        kNotOpened = 1,        // the folder itself could not be opened: it adds nothing
        kChildrenNotKept = 2,  // its figures hold subfolders the tree did not keep
    };

    FolderTree() = default;

    bool empty() const { return nodes_.empty(); }
    Index size() const { return static_cast<Index>(nodes_.size()); }
    const Node& node(Index index) const { return nodes_[index]; }
    std::string_view name(Index index) const;
    // The top's path as the count was given it; a folder's is it and the names below.
    const std::string& topPath() const { return topPath_; }
    std::string path(Index index) const;
    std::string path(const KeptFile& file) const;
    int depth(Index index) const;
    // The figures of the files directly in a folder (its tree less its kept subfolders'); for a
    // folder whose subfolders were not kept, those of its whole tree.
    TreeFigures ownFiles(Index index) const;
    bool notOpened(Index index) const { return (nodes_[index].flags & kNotOpened) != 0; }
    bool childrenKept(Index index) const { return (nodes_[index].flags & kChildrenNotKept) == 0; }
    // True when the budget left folders out anywhere in the tree.
    bool trimmed() const { return trimmed_; }
    // The largest files, the largest on disk first; those of either measure's top
    // kKeptLargestFiles.
    const std::vector<KeptFile>& largestFiles() const { return largest_; }
    // True when `folder` is `ancestor` or lies below it.
    bool within(Index folder, Index ancestor) const;
    // What the tree takes in memory, its largest files included; what its folders take (the
    // budget's part: the largest files are bounded on their own).
    size_t memoryBytes() const;
    size_t folderBytes() const { return nodes_.size() * sizeof(Node) + names_.size(); }

private:
    friend class TreeRecorder;
    void cutToBudget(int64_t budget, const std::vector<uint32_t>& depthOf);

    std::string topPath_;
    std::vector<Node> nodes_;
    std::string names_;
    std::vector<KeptFile> largest_;
    bool trimmed_ = false;
};

// What the count keeps of a folder while it walks it: where the folder's figures go.
struct TreePlace {
    uint32_t id = UINT32_MAX;  // the folder's record, or the nearest kept folder above it
    uint32_t depth = 0;        // 0 for the top
    std::string below;         // for a folder not kept: its path below that kept folder
};

// Fills a FolderTree from a count. The count calls a hand from one walker only; hands of
// different walkers share nothing but the budget's tally and the row's largest files, which
// they hand over in batches. A walker's hand is made when it first writes, so a row that few
// walkers reach costs few hands.
class TreeRecorder {
public:
    static constexpr int kMostHands = 256;

    // `topPath`: the folder counted. `budgetBytes`: what the finished tree's folders may take
    // (FolderTree::folderBytes); the top is kept whatever the budget.
    TreeRecorder(std::string topPath, int64_t budgetBytes);
    ~TreeRecorder();
    TreeRecorder(const TreeRecorder&) = delete;
    TreeRecorder& operator=(const TreeRecorder&) = delete;

    class Hand;
    // The hand of walker `walker` (0 to kMostHands - 1); only that walker calls it while the
    // count runs.
    Hand& hand(int walker);

    // Joins the hands into the tree, once no walker writes any more.
    FolderTree finish();

    struct Shared;

private:
    struct Joined {
        std::vector<uint32_t> placeOf;  // of each record (hand's offset + its place in the hand)
        std::vector<uint32_t> depthOf;  // of each folder of the tree
    };
    Joined joinFolders(FolderTree& tree, const std::vector<uint32_t>& offsets) const;
    std::vector<KeptFile> joinLargest(const std::vector<uint32_t>& placeOf,
                                      const std::vector<uint32_t>& offsets);

    std::string topPath_;
    std::unique_ptr<Shared> shared_;
    std::vector<std::unique_ptr<Hand>> hands_;
};

class TreeRecorder::Hand {
public:
    Hand(Shared& shared, uint32_t number);
    ~Hand();
    Hand(const Hand&) = delete;
    Hand& operator=(const Hand&) = delete;

    // The walker starts listing a folder found in `parent` (the top: null, its name the path's
    // last part). The files, entries and failures it reports until its next begin() are that
    // folder's.
    TreePlace begin(const TreePlace* parent, std::string_view name);
    // The walker examines files of a folder another walker (or itself) began: the files,
    // entries and failures it reports until its next begin() or resume() are that folder's.
    void resume(const TreePlace& place);
    // A file counted: its length and size on disk from the count's one examination of it, and
    // its last-write time; a hard-linked file only where the count counts it.
    void file(int64_t lengthBytes, int64_t diskBytes, time_t modified, std::string_view name);
    // The folder begun last was not listed whole, or one of its entries was not examined.
    void listingNotWhole();
    void entryNotExamined();
    // A folder found in `parent` (the top: null) that could not be opened: a folder of its
    // own, adding nothing but its being unreadable.
    void notOpened(const TreePlace* parent, std::string_view name);

private:
    friend class TreeRecorder;
    struct Part;
    void flush();
    std::unique_ptr<Part> part_;
};

}  // namespace measure
