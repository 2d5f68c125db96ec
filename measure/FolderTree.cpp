#include "measure/FolderTree.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace measure {
namespace {

int64_t AddStopping(int64_t a, int64_t b)
{
    int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<int64_t>::max() : sum;
}

int32_t AddStopping(int32_t a, int32_t b)
{
    int32_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<int32_t>::max() : sum;
}

// A record's id: the hand's number in the top bits, its place in the hand's part below.
constexpr int kHandShift = 24;
constexpr uint32_t kLocalMask = (uint32_t{1} << kHandShift) - 1;
static_assert(TreeRecorder::kMostHands <= (1 << (32 - kHandShift)), "a hand's number fits its id's bits");
constexpr uint32_t kNoId = UINT32_MAX;

// What one folder costs in the finished tree, its name aside.
constexpr int64_t kNodeCost = sizeof(FolderTree::Node);
// A hand adds its folders' cost to the shared tally this seldom, so walkers rarely meet there.
constexpr int64_t kTallyStep = int64_t{16} * 1024;
// Past the budget, each further quarter of it lowers the deepest level kept once more; past
// twice the budget no new folder is kept at all. The finished tree is cut to the budget.
constexpr int kBudgetSteps = 4;

struct Candidate {
    int64_t diskBytes = 0;
    int64_t lengthBytes = 0;
    time_t modified = 0;
    uint32_t folder = kNoId;
    std::string name;  // below the folder
};

// Of `candidates`, those among the kKeptLargestFiles largest of either measure, each once,
// in no order; `floors` gets the smallest of each measure's kept.
template <class T, class BytesOf>
std::vector<T> LargestOfEither(std::vector<T> candidates, BytesOf bytesOf, int64_t floors[2] = nullptr)
{
    if (candidates.size() <= kKeptLargestFiles)
        return candidates;
    std::vector<size_t> ranks(candidates.size());
    std::vector<bool> chosen(candidates.size(), false);
    for (const bool onDisk : {true, false}) {
        for (size_t i = 0; i < ranks.size(); ++i)
            ranks[i] = i;
        const auto nth = ranks.begin() + static_cast<std::ptrdiff_t>(kKeptLargestFiles - 1);
        std::nth_element(ranks.begin(), nth, ranks.end(), [&](size_t a, size_t b) {
            return bytesOf(candidates[a], onDisk) > bytesOf(candidates[b], onDisk);
        });
        for (auto it = ranks.begin(); it <= nth; ++it)
            chosen[*it] = true;
        if (floors != nullptr)
            floors[onDisk ? 0 : 1] = bytesOf(candidates[*nth], onDisk);
    }
    std::vector<T> kept;
    for (size_t i = 0; i < candidates.size(); ++i)
        if (chosen[i])
            kept.push_back(std::move(candidates[i]));
    return kept;
}

int64_t CandidateBytes(const Candidate& c, bool onDisk) { return onDisk ? c.diskBytes : c.lengthBytes; }

// The largest files of a row, gathered from all its walkers: a walker puts aside a file larger
// in either measure than the row's floor of that measure, and hands what it put aside here in
// batches. Once three times kKeptLargestFiles are here, only those largest in either measure
// stay, and the floors rise to the smallest of each measure's kept, for every walker at once:
// a walker that met only small files keeps none of them.
class RowLargest {
public:
    // Raises `floors` to the row's: a file no larger than both, each in its measure, is not
    // among the largest, since kKeptLargestFiles files at least as large are kept in each.
    void raise(int64_t floors[2]) const
    {
        floors[0] = std::max(floors[0], floors_[0].load(std::memory_order_relaxed));
        floors[1] = std::max(floors[1], floors_[1].load(std::memory_order_relaxed));
    }
    // Takes `batch` unless another walker is handing over one: a walker never waits here.
    bool tryAdd(std::vector<Candidate>& batch)
    {
        const std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock())
            return false;
        kept_.insert(kept_.end(), std::make_move_iterator(batch.begin()),
                     std::make_move_iterator(batch.end()));
        batch.clear();
        if (kept_.size() >= 3 * kKeptLargestFiles) {
            int64_t floors[2] = {-1, -1};
            kept_ = LargestOfEither(std::move(kept_), CandidateBytes, floors);
            // The kept only grow, so the floors only rise.
            floors_[0].store(floors[0], std::memory_order_relaxed);
            floors_[1].store(floors[1], std::memory_order_relaxed);
        }
        return true;
    }
    // Once no walker adds any more.
    std::vector<Candidate>& candidates() { return kept_; }

private:
    std::atomic<int64_t> floors_[2] = {-1, -1};
    std::mutex mutex_;
    std::vector<Candidate> kept_;
};

// What one walker puts aside for the row's largest files. A file costs two comparisons; one
// above the floors it knows, two loads of the row's, and one above those, a move at most.
// While the row is busy with another walker's batch, the batch grows, cut to its own largest
// at three times kKeptLargestFiles (its floors then rise as the row's do).
class Largest {
public:
    // A row's walkers meet there a few times for each thousand files they put aside.
    static constexpr size_t kBatch = 64;

    template <class Make>
    void offer(RowLargest& row, int64_t disk, int64_t length, const Make& make)
    {
        if (disk <= floors_[0] && length <= floors_[1])
            return;
        row.raise(floors_);
        if (disk <= floors_[0] && length <= floors_[1])
            return;
        batch_.push_back(make());
        if (batch_.size() < kBatch || row.tryAdd(batch_))
            return;
        if (batch_.size() >= 3 * kKeptLargestFiles) {
            int64_t floors[2] = {-1, -1};
            batch_ = LargestOfEither(std::move(batch_), CandidateBytes, floors);
            floors_[0] = std::max(floors_[0], floors[0]);
            floors_[1] = std::max(floors_[1], floors[1]);
        }
    }
    // Those not handed to the row yet.
    std::vector<Candidate>& candidates() { return batch_; }

private:
    int64_t floors_[2] = {-1, -1};
    std::vector<Candidate> batch_;
};

}  // namespace

TreeFigures& TreeFigures::operator+=(const TreeFigures& other)
{
    diskBytes = AddStopping(diskBytes, other.diskBytes);
    lengthBytes = AddStopping(lengthBytes, other.lengthBytes);
    files = AddStopping(files, other.files);
    unreadableFolders = AddStopping(unreadableFolders, other.unreadableFolders);
    unexaminedEntries = AddStopping(unexaminedEntries, other.unexaminedEntries);
    return *this;
}

// ---------------------------------------------------------------------------------------------
// FolderTree

std::string_view FolderTree::name(Index index) const
{
    const Node& n = nodes_[index];
    return std::string_view(names_).substr(n.nameAt, n.nameLength);
}

std::string FolderTree::path(Index index) const
{
    std::vector<Index> chain;
    for (Index at = index; at != 0 && at != kNone; at = nodes_[at].parent)
        chain.push_back(at);
    std::string result = topPath_;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (result.empty() || result.back() != '/')
            result += '/';
        result += name(*it);
    }
    return result;
}

std::string FolderTree::path(const KeptFile& file) const
{
    std::string result = path(file.folder);
    if (result.empty() || result.back() != '/')
        result += '/';
    return result + file.name;
}

int FolderTree::depth(Index index) const
{
    int levels = 0;
    for (Index at = index; at != 0; at = nodes_[at].parent)
        ++levels;
    return levels;
}

TreeFigures FolderTree::ownFiles(Index index) const
{
    const Node& n = nodes_[index];
    TreeFigures own = n.figures;
    for (Index child = n.firstChild; child < n.firstChild + n.childCount; ++child) {
        const TreeFigures& f = nodes_[child].figures;
        own.diskBytes -= f.diskBytes;
        own.lengthBytes -= f.lengthBytes;
        own.files -= f.files;
        own.unreadableFolders -= f.unreadableFolders;
        own.unexaminedEntries -= f.unexaminedEntries;
    }
    return own;
}

bool FolderTree::within(Index folder, Index ancestor) const
{
    for (Index at = folder; at != kNone; at = nodes_[at].parent) {
        if (at == ancestor)
            return true;
        if (at < ancestor)
            return false;  // breadth-first: an ancestor comes before everything below it
    }
    return false;
}

size_t FolderTree::memoryBytes() const
{
    size_t bytes = sizeof(*this) + nodes_.capacity() * sizeof(Node) + names_.capacity() +
                   largest_.capacity() * sizeof(KeptFile);
    for (const KeptFile& file : largest_)
        bytes += file.name.capacity() > sizeof(std::string) ? file.name.capacity() : 0;
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Recording

struct TreeRecorder::Shared {
    explicit Shared(int64_t budget) : budget(budget) {}
    const int64_t budget;
    std::atomic<int64_t> used{0};
    // Folders deeper than this are not kept (their figures go to the kept folder above them).
    std::atomic<uint32_t> deepestKept{UINT32_MAX};
    RowLargest largest;

    void keepNoDeeperThan(uint32_t depth)
    {
        uint32_t now = deepestKept.load(std::memory_order_relaxed);
        while (depth < now && !deepestKept.compare_exchange_weak(now, depth, std::memory_order_relaxed)) {
        }
    }
};

struct TreeRecorder::Hand::Part {
    struct Record {
        TreeFigures own;
        uint32_t parent = kNoId;
        uint32_t nameAt = 0;
        uint16_t nameLength = 0;
        uint8_t flags = 0;
    };

    Part(Shared& shared, uint32_t number) : shared(shared), number(number) {}

    uint32_t idOf(size_t local) const { return (number << kHandShift) | static_cast<uint32_t>(local); }

    uint32_t add(uint32_t parent, std::string_view name, uint8_t flags)
    {
        Record record;
        record.parent = parent;
        record.nameAt = static_cast<uint32_t>(names.size());
        record.nameLength = static_cast<uint16_t>(std::min<size_t>(name.size(), UINT16_MAX));
        record.flags = flags;
        names.append(name.substr(0, record.nameLength));
        records.push_back(record);
        return idOf(records.size() - 1);
    }

    // Adds a kept folder's cost to the tally and lowers the deepest level kept where it crosses
    // a step of the budget.
    void tally(int64_t cost, uint32_t depth)
    {
        untallied += cost;
        if (untallied < std::min(kTallyStep, std::max<int64_t>(1, shared.budget / 16)))
            return;
        const int64_t before = shared.used.fetch_add(untallied, std::memory_order_relaxed);
        const int64_t after = before + untallied;
        untallied = 0;
        const int64_t step = std::max<int64_t>(1, shared.budget / kBudgetSteps);
        if (after <= shared.budget)
            return;
        if (after >= 2 * shared.budget) {
            shared.keepNoDeeperThan(0);
            return;
        }
        if (before <= shared.budget || (after - shared.budget) / step != (before - shared.budget) / step)
            shared.keepNoDeeperThan(depth > 0 ? depth - 1 : 0);
    }

    // Where the files of the folder at `id` go: its own record, the figures of folders not
    // kept below a kept one, or those of a folder another hand keeps.
    enum class Into : uint8_t { Record, Folded, Foreign };
    TreeFigures& figuresOf(uint32_t id, Into into)
    {
        switch (into) {
        case Into::Record:
            return records[id & kLocalMask].own;
        case Into::Folded:
            break;
        case Into::Foreign:
            return foreign[id];
        }
        return folded[id];
    }
    TreeFigures& current() { return figuresOf(currentId, currentInto); }

    Shared& shared;
    const uint32_t number;
    std::vector<Record> records;
    std::string names;
    // Figures of folders not kept, by the kept folder above them (held in any hand's part).
    std::unordered_map<uint32_t, TreeFigures> folded;
    // Figures of files of folders other hands keep, whose batches this hand examined.
    std::unordered_map<uint32_t, TreeFigures> foreign;
    Largest largest;
    int64_t untallied = 0;
    // The folder begun or resumed last.
    uint32_t currentId = kNoId;
    Into currentInto = Into::Record;
    std::string currentBelow;
};

TreeRecorder::Hand::Hand(Shared& shared, uint32_t number) : part_(std::make_unique<Part>(shared, number)) {}

TreeRecorder::Hand::~Hand() = default;

TreePlace TreeRecorder::Hand::begin(const TreePlace* parent, std::string_view name)
{
    Part& part = *part_;
    TreePlace place;
    place.depth = parent != nullptr ? parent->depth + 1 : 0;
    const bool parentFolded = parent != nullptr && !parent->below.empty();
    // A hand whose ids are all used keeps no more folders (past the budget, it nears that).
    if (parent != nullptr && (parentFolded || part.records.size() > kLocalMask ||
                              place.depth > part.shared.deepestKept.load(std::memory_order_relaxed))) {
        place.id = parent->id;
        place.below = parentFolded ? parent->below + '/' : std::string();
        place.below.append(name);
        part.folded[place.id];  // the kept folder above says its subfolders are not all kept
        part.currentId = place.id;
        part.currentInto = Part::Into::Folded;
        part.currentBelow = place.below;
        return place;
    }
    place.id = part.add(parent != nullptr ? parent->id : kNoId, name, 0);
    part.tally(kNodeCost + static_cast<int64_t>(name.size()), place.depth);
    part.currentId = place.id;
    part.currentInto = Part::Into::Record;
    part.currentBelow.clear();
    return place;
}

void TreeRecorder::Hand::resume(const TreePlace& place)
{
    Part& part = *part_;
    part.currentId = place.id;
    part.currentBelow = place.below;
    if (!place.below.empty())
        part.currentInto = Part::Into::Folded;
    else if ((place.id >> kHandShift) == part.number)
        part.currentInto = Part::Into::Record;
    else
        part.currentInto = Part::Into::Foreign;
}

void TreeRecorder::Hand::file(int64_t length, int64_t disk, time_t modified, std::string_view name)
{
    Part& part = *part_;
    TreeFigures& own = part.current();
    own.diskBytes = AddStopping(own.diskBytes, disk);
    own.lengthBytes = AddStopping(own.lengthBytes, length);
    ++own.files;
    const auto make = [&] {
        Candidate candidate{disk, length, modified, part.currentId, {}};
        if (!part.currentBelow.empty())
            candidate.name = part.currentBelow + '/';
        candidate.name.append(name);
        return candidate;
    };
    part.largest.offer(part.shared.largest, disk, length, make);
}

void TreeRecorder::Hand::listingNotWhole()
{
    Part& part = *part_;
    TreeFigures& own = part.current();
    own.unreadableFolders = AddStopping(own.unreadableFolders, 1);
}

void TreeRecorder::Hand::entryNotExamined()
{
    Part& part = *part_;
    TreeFigures& own = part.current();
    own.unexaminedEntries = AddStopping(own.unexaminedEntries, 1);
}

void TreeRecorder::Hand::notOpened(const TreePlace* parent, std::string_view name)
{
    Part& part = *part_;
    const uint32_t depth = parent != nullptr ? parent->depth + 1 : 0;
    if (parent != nullptr && (!parent->below.empty() || part.records.size() > kLocalMask ||
                              depth > part.shared.deepestKept.load(std::memory_order_relaxed))) {
        part.folded[parent->id].unreadableFolders = AddStopping(part.folded[parent->id].unreadableFolders, 1);
        return;
    }
    const uint32_t id = part.add(parent != nullptr ? parent->id : kNoId, name, FolderTree::kNotOpened);
    part.records[id & kLocalMask].own.unreadableFolders = 1;
    part.tally(kNodeCost + static_cast<int64_t>(name.size()), depth);
}

TreeRecorder::TreeRecorder(std::string topPath, int64_t budgetBytes)
    : topPath_(std::move(topPath)), shared_(std::make_unique<Shared>(std::max<int64_t>(0, budgetBytes)))
{
    hands_.resize(kMostHands);
}

TreeRecorder::~TreeRecorder() = default;

TreeRecorder::Hand& TreeRecorder::hand(int walker)
{
    std::unique_ptr<Hand>& hand = hands_[static_cast<size_t>(walker)];
    if (!hand)
        hand = std::make_unique<Hand>(*shared_, static_cast<uint32_t>(walker));
    return *hand;
}

// The largest files, each once, with its path: the largest of either measure among every
// hand's, found without sorting them all (this runs while the walkers wait).
std::vector<KeptFile> TreeRecorder::joinLargest(const std::vector<uint32_t>& placeOf,
                                                const std::vector<uint32_t>& offsets)
{
    std::vector<Candidate*> all;
    for (Candidate& c : shared_->largest.candidates())
        all.push_back(&c);
    for (const auto& hand : hands_) {
        if (!hand)
            continue;
        for (Candidate& c : hand->part_->largest.candidates())
            all.push_back(&c);
    }
    const std::vector<Candidate*> chosen = LargestOfEither(
        std::move(all), [](const Candidate* c, bool onDisk) { return CandidateBytes(*c, onDisk); });
    std::vector<KeptFile> largest;
    for (const Candidate* c : chosen) {
        const uint32_t folder = placeOf[offsets[c->folder >> kHandShift] + (c->folder & kLocalMask)];
        if (folder != kNoId)
            largest.push_back({c->name, c->diskBytes, c->lengthBytes, c->modified, folder});
    }
    std::sort(largest.begin(), largest.end(), [](const KeptFile& a, const KeptFile& b) {
        return a.diskBytes != b.diskBytes ? a.diskBytes > b.diskBytes : a.lengthBytes > b.lengthBytes;
    });
    largest.shrink_to_fit();
    return largest;
}

// The deepest levels go whole until the folders fit the budget, so the tree keeps its upper
// ones; the top stays whatever the budget.
void FolderTree::cutToBudget(int64_t budget, const std::vector<uint32_t>& depthOf)
{
    int64_t cost = 0;
    size_t cut = nodes_.size();
    size_t levelStart = 0;
    for (size_t i = 0; i < nodes_.size(); ++i) {
        if (depthOf[i] != depthOf[levelStart])
            levelStart = i;
        cost += kNodeCost + nodes_[i].nameLength;
        if (cost > budget) {
            cut = std::max<size_t>(levelStart, 1);
            break;
        }
    }
    if (cut < nodes_.size()) {
        trimmed_ = true;
        for (size_t i = 0; i < cut; ++i) {
            FolderTree::Node& node = nodes_[i];
            if (node.childCount > 0 && node.firstChild + node.childCount > cut) {
                node.childCount = 0;
                node.flags |= FolderTree::kChildrenNotKept;
            }
        }
        for (KeptFile& file : largest_) {
            while (file.folder >= cut) {
                file.name.insert(0, std::string(name(file.folder)) + '/');
                file.folder = nodes_[file.folder].parent;
            }
        }
        names_.resize(nodes_[cut].nameAt);
        nodes_.resize(cut);
    }
}

// The hands' records as one tree, breadth first from the top: the folders with their own
// figures, names and places. Gives each record's place in the tree and each folder's depth.
TreeRecorder::Joined TreeRecorder::joinFolders(FolderTree& tree, const std::vector<uint32_t>& offsets) const
{
    using Record = Hand::Part::Record;
    const auto total = static_cast<uint32_t>(offsets.back());
    const auto handOf = [&offsets](uint32_t at) {
        return static_cast<size_t>(std::upper_bound(offsets.begin(), offsets.end() - 1, at) -
                                   offsets.begin() - 1);
    };
    const auto partOf = [this, &handOf](uint32_t at) -> const Hand::Part& {
        return *hands_[handOf(at)]->part_;
    };
    const auto recordAt = [&](uint32_t at) -> const Record& {
        return partOf(at).records[at - offsets[handOf(at)]];
    };

    // Each record's subfolders, grouped by parent (a counting sort), and the top.
    std::vector<uint32_t> parentOf(total, kNoId);
    std::vector<uint32_t> childStart(static_cast<size_t>(total) + 1, 0);
    uint32_t top = kNoId;
    for (uint32_t at = 0; at < total; ++at) {
        const Record& record = recordAt(at);
        if (record.parent == kNoId) {
            if (top == kNoId)
                top = at;
            continue;
        }
        parentOf[at] = offsets[record.parent >> kHandShift] + (record.parent & kLocalMask);
        ++childStart[parentOf[at] + 1];
    }
    for (uint32_t at = 0; at < total; ++at)
        childStart[at + 1] += childStart[at];
    std::vector<uint32_t> children(childStart.back());
    {
        std::vector<uint32_t> next(childStart.begin(), childStart.end() - 1);
        for (uint32_t at = 0; at < total; ++at)
            if (parentOf[at] != kNoId)
                children[next[parentOf[at]]++] = at;
    }

    Joined joined;
    std::vector<uint32_t> order;
    order.reserve(total);
    joined.placeOf.assign(total, kNoId);
    joined.depthOf.reserve(total);
    order.push_back(top);
    joined.placeOf[top] = 0;
    joined.depthOf.push_back(0);
    tree.nodes_.reserve(total);
    for (size_t i = 0; i < order.size(); ++i) {
        const uint32_t at = order[i];
        const Record& record = recordAt(at);
        FolderTree::Node node;
        node.figures = record.own;
        node.parent = parentOf[at] == kNoId ? FolderTree::kNone : joined.placeOf[parentOf[at]];
        node.nameAt = static_cast<uint32_t>(tree.names_.size());
        node.nameLength = record.nameLength;
        node.flags = record.flags;
        tree.names_.append(partOf(at).names, record.nameAt, record.nameLength);
        node.firstChild = static_cast<uint32_t>(order.size());
        node.childCount = childStart[at + 1] - childStart[at];
        tree.nodes_.push_back(node);
        for (uint32_t c = childStart[at]; c < childStart[at + 1]; ++c) {
            joined.placeOf[children[c]] = static_cast<uint32_t>(order.size());
            order.push_back(children[c]);
            joined.depthOf.push_back(joined.depthOf[i] + 1);
        }
    }
    return joined;
}

FolderTree TreeRecorder::finish()
{
    FolderTree tree;
    tree.topPath_ = topPath_;
    // Where each hand's records begin among all of them, and (last) how many there are.
    std::vector<uint32_t> offsets;
    uint32_t total = 0;
    for (const auto& hand : hands_) {
        offsets.push_back(total);
        total += hand ? static_cast<uint32_t>(hand->part_->records.size()) : 0;
    }
    offsets.push_back(total);
    if (total == 0)
        return tree;
    const Joined joined = joinFolders(tree, offsets);

    // Folders not kept: their figures go to the kept folder above them. Files of a folder that
    // other hands examined: to that folder.
    for (const auto& hand : hands_) {
        if (!hand)
            continue;
        for (const auto& [id, figures] : hand->part_->folded) {
            const uint32_t at = joined.placeOf[offsets[id >> kHandShift] + (id & kLocalMask)];
            if (at == kNoId)
                continue;
            tree.nodes_[at].figures += figures;
            tree.nodes_[at].flags |= FolderTree::kChildrenNotKept;
            tree.trimmed_ = true;
        }
        for (const auto& [id, figures] : hand->part_->foreign) {
            const uint32_t at = joined.placeOf[offsets[id >> kHandShift] + (id & kLocalMask)];
            if (at != kNoId)
                tree.nodes_[at].figures += figures;
        }
    }
    // Each folder's figures become its tree's: the deepest first.
    for (size_t i = tree.nodes_.size(); i-- > 1;)
        tree.nodes_[tree.nodes_[i].parent].figures += tree.nodes_[i].figures;

    tree.largest_ = joinLargest(joined.placeOf, offsets);
    for (auto& hand : hands_)
        hand.reset();
    tree.cutToBudget(shared_->budget, joined.depthOf);
    tree.nodes_.shrink_to_fit();
    tree.names_.shrink_to_fit();
    return tree;
}

}  // namespace measure
