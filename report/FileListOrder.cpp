#include "report/FileListOrder.h"

#include "platform/CollationKeys.h"
#include "platform/Memory.h"

#include <QThread>
#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace report {
namespace {

// Fewer lines than this are collated faster than a thread starts.
constexpr size_t kLinesPerBlock = 4096;

// One line and its key. `word` holds 8 of the key's bytes from the depth being sorted,
// big-endian so that comparing words compares those bytes, 0s past the key's end.
struct KeyedLine {
    uint64_t word = 0;
    const uint8_t* key = nullptr;
    uint32_t keyLength = 0;
    uint32_t line = 0;
};

uint64_t WordAt(const KeyedLine& keyed, size_t depth)
{
    uint64_t word = 0;
    if (depth < keyed.keyLength)
        std::memcpy(&word, keyed.key + depth, std::min<size_t>(sizeof word, keyed.keyLength - depth));
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    return word;
}

// Loads every line's word at `depth`; true when they are all alike.
bool LoadWords(std::span<KeyedLine> run, size_t depth)
{
    bool alike = true;
    const uint64_t first = WordAt(run.front(), depth);
    for (KeyedLine& keyed : run) {
        keyed.word = WordAt(keyed, depth);
        alike = alike && keyed.word == first;
    }
    return alike;
}

// The bytes from `from` on that `a` and `b` share, up to `to`.
size_t SharedUpTo(const uint8_t* a, const uint8_t* b, size_t from, size_t to)
{
    size_t at = from;
    for (uint64_t x = 0, y = 0; at + sizeof x <= to; at += sizeof x) {
        std::memcpy(&x, a + at, sizeof x);
        std::memcpy(&y, b + at, sizeof y);
        if (x != y)
            break;
    }
    while (at < to && a[at] == b[at])
        ++at;
    return at;
}

// How many bytes the keys of `run` share at their beginning, given that they share `known`.
size_t SharedBeginning(std::span<const KeyedLine> run, size_t known)
{
    const KeyedLine& first = run.front();
    size_t shared = first.keyLength;
    for (const KeyedLine& keyed : run)
        shared = SharedUpTo(first.key, keyed.key, known, std::min<size_t>(shared, keyed.keyLength));
    return shared;
}

struct ByLineBytes {
    const measure::LineBuffer& lines;
    bool operator()(const KeyedLine& a, const KeyedLine& b) const { return lines[a.line] < lines[b.line]; }
};

struct Run {
    size_t begin;
    size_t end;
    size_t depth;
};

// Sorts by key and then by line bytes, 8 key bytes at a time: a run of lines whose keys are
// alike so far is sorted on its next 8 bytes, which sit beside the line, so that comparisons
// read no key. A run whose next bytes are all alike (the folders its paths share) skips them
// at once. Keys end with their only 0 byte, so keys alike to the end of one are equal, and
// those lines are sorted by their bytes.
void SortByKeys(std::span<KeyedLine> keyed, const measure::LineBuffer& lines)
{
    std::vector<Run> todo;
    if (keyed.size() > 1)
        todo.push_back({0, keyed.size(), 0});
    while (!todo.empty()) {
        Run run = todo.back();
        todo.pop_back();
        const std::span<KeyedLine> part = keyed.subspan(run.begin, run.end - run.begin);
        if (LoadWords(part, run.depth)) {
            run.depth = SharedBeginning(part, run.depth);
            if (run.depth >= part.front().keyLength) {
                std::sort(part.begin(), part.end(), ByLineBytes{lines});
                continue;
            }
            LoadWords(part, run.depth);
        }
        std::sort(part.begin(), part.end(),
                  [](const KeyedLine& a, const KeyedLine& b) { return a.word < b.word; });
        for (auto group = part.begin(); group != part.end();) {
            const uint64_t word = group->word;
            const auto groupEnd =
                std::find_if(group, part.end(), [word](const KeyedLine& k) { return k.word != word; });
            if (groupEnd - group > 1)
                todo.push_back({run.begin + static_cast<size_t>(group - part.begin()),
                                run.begin + static_cast<size_t>(groupEnd - part.begin()),
                                run.depth + sizeof word});
            group = groupEnd;
        }
    }
}

// The whole comparison, for merging sorted blocks.
struct ByKeyThenLineBytes {
    const measure::LineBuffer& lines;
    bool operator()(const KeyedLine& a, const KeyedLine& b) const
    {
        const size_t common = std::min(a.keyLength, b.keyLength);
        const int order = common == 0 ? 0 : std::memcmp(a.key, b.key, common);
        if (order != 0)
            return order < 0;
        if (a.keyLength != b.keyLength)
            return a.keyLength < b.keyLength;
        return lines[a.line] < lines[b.line];
    }
};

// The lists of a million lines take hundreds of MiB of fresh memory.
template <class T>
void ReserveInLargePages(std::vector<T>& items, size_t count)
{
    items.reserve(count);
    platform::AdviseLargePages(items.data(), count * sizeof(T));
}

// Room for the keys of `which` at the first try: a key takes about 1.25 bytes for a byte of
// text, in Latin script and in Japanese alike; half as much again, and a little for each line.
size_t KeyBytesGuess(const measure::LineBuffer& lines, std::span<const uint32_t> which)
{
    size_t bytes = 0;
    for (const uint32_t i : which)
        bytes += lines[i].size();
    return bytes + bytes / 2 + 16 * which.size();
}

// Where the last '/' is that every line of `which` has at the same place after the same
// bytes: the folder they all lie in ends there. 0 when there is none.
size_t SharedFolderEnd(const measure::LineBuffer& lines, std::span<const uint32_t> which)
{
    if (which.empty())
        return 0;
    const std::string_view first = lines[which.front()];
    size_t shared = first.size();
    for (const uint32_t i : which) {
        const std::string_view line = lines[i];
        shared = SharedUpTo(reinterpret_cast<const uint8_t*>(first.data()),
                            reinterpret_cast<const uint8_t*>(line.data()), 0, std::min(shared, line.size()));
    }
    const size_t slash = first.substr(0, shared).rfind('/');
    return slash == std::string_view::npos ? 0 : slash;
}

// Collates the lines `which`, each from its byte `from` on, into `keyed` (as many) and sorts
// them; the keys they point into.
std::vector<uint8_t> CollateAndSort(const measure::LineBuffer& lines, std::span<const uint32_t> which,
                                    const std::string& collation, size_t from, std::span<KeyedLine> keyed)
{
    platform::IgnoringCaseKeyMaker maker(collation);
    std::vector<uint8_t> keys;
    ReserveInLargePages(keys, KeyBytesGuess(lines, which));
    for (size_t i = 0; i < which.size(); ++i) {
        keyed[i].line = which[i];
        keyed[i].keyLength = static_cast<uint32_t>(maker.append(lines[which[i]].substr(from), keys));
    }
    // The keys no longer move: now they can be pointed at.
    const uint8_t* key = keys.data();
    for (KeyedLine& k : keyed) {
        k.key = key;
        key += k.keyLength;
    }
    SortByKeys(keyed, lines);
    return keys;
}

// Runs job(0) .. job(count - 1), each but the first on a thread of its own (here as well when
// no thread is to be had), and then rethrows the first exception any of them threw.
template <class Job>
void RunAtOnce(unsigned count, const Job& job)
{
    std::vector<std::exception_ptr> failures(count);
    const auto run = [&](unsigned i) {
        try {
            job(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> threads;
        threads.reserve(count);
        for (unsigned i = 1; i < count; ++i) {
            try {
                threads.emplace_back(run, i);
            } catch (const std::system_error&) {
                run(i);
            }
        }
        run(0);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

// Where each of `blocks` parts of `count` items begins, then where the last ends: at least
// one part, and no part without an item unless there are none.
std::vector<size_t> PartBounds(size_t count, unsigned blocks)
{
    const size_t parts = std::clamp<size_t>(blocks, 1, std::max<size_t>(count, 1));
    std::vector<size_t> bounds;
    for (size_t part = 0; part <= parts; ++part)
        bounds.push_back(count * part / parts);
    return bounds;
}

unsigned PartCount(const std::vector<size_t>& bounds) { return static_cast<unsigned>(bounds.size() - 1); }

// Merges neighbouring sorted runs (between `bounds`) pairwise until one is left.
void MergeRuns(std::vector<KeyedLine>& keyed, std::vector<size_t> bounds, const measure::LineBuffer& lines)
{
    while (bounds.size() > 2) {
        std::vector<size_t> merged{0};
        for (size_t run = 0; run + 1 < bounds.size(); run += 2) {
            if (run + 2 < bounds.size()) {
                std::inplace_merge(keyed.begin() + static_cast<ptrdiff_t>(bounds[run]),
                                   keyed.begin() + static_cast<ptrdiff_t>(bounds[run + 1]),
                                   keyed.begin() + static_cast<ptrdiff_t>(bounds[run + 2]),
                                   ByKeyThenLineBytes{lines});
            }
            merged.push_back(bounds[std::min(run + 2, bounds.size() - 1)]);
        }
        bounds = std::move(merged);
    }
}

// The lines `which` ordered by their keys, collated and sorted in `blocks` parts at once.
std::vector<uint32_t> OrderByKeys(const measure::LineBuffer& lines, std::span<const uint32_t> which,
                                  unsigned blocks)
{
    std::vector<size_t> bounds = PartBounds(which.size(), blocks);
    const std::string collation = platform::IgnoringCaseCollationName();
    // Paths under one folder: their keys begin at the '/' that ends it, where the collation
    // allows it, so that the folder's name is not collated again for each of them.
    const size_t from =
        platform::IgnoringCaseOrderSplitsAtSlash(collation) ? SharedFolderEnd(lines, which) : 0;
    std::vector<KeyedLine> keyed;
    ReserveInLargePages(keyed, which.size());
    keyed.resize(which.size());
    std::vector<std::vector<uint8_t>> keys(PartCount(bounds));
    RunAtOnce(PartCount(bounds), [&](unsigned b) {
        const size_t begin = bounds[b];
        const size_t count = bounds[b + 1] - begin;
        keys[b] = CollateAndSort(lines, which.subspan(begin, count), collation, from,
                                 std::span(keyed).subspan(begin, count));
    });
    MergeRuns(keyed, std::move(bounds), lines);
    std::vector<uint32_t> order;
    order.reserve(keyed.size());
    for (const KeyedLine& k : keyed)
        order.push_back(k.line);
    return order;
}

}  // namespace

std::vector<uint32_t> FileListOrder(const measure::LineBuffer& lines, unsigned blocks)
{
    // The header group comes first by rule rather than by trust in the collation: a locale
    // without one (C, POSIX) compares code points, and '/' comes before '['.
    std::vector<uint32_t> headers;
    std::vector<uint32_t> files;
    files.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        (lines[i].starts_with('[') ? headers : files).push_back(static_cast<uint32_t>(i));
    std::vector<uint32_t> order = OrderByKeys(lines, headers, 1);
    const std::vector<uint32_t> fileOrder = OrderByKeys(lines, files, blocks);
    order.insert(order.end(), fileOrder.begin(), fileOrder.end());
    return order;
}

QByteArray FileListText(const measure::LineBuffer& lines, const std::vector<uint32_t>& order, unsigned blocks)
{
    const std::vector<size_t> bounds = PartBounds(order.size(), blocks);
    // Where each part's text begins: the bytes of the parts before it, every line with its CR LF.
    std::vector<size_t> starts(bounds.size(), 0);
    RunAtOnce(PartCount(bounds), [&](unsigned b) {
        for (size_t i = bounds[b]; i < bounds[b + 1]; ++i)
            starts[b + 1] += lines[order[i]].size() + 2;
    });
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    QByteArray text(static_cast<qsizetype>(starts.back()), Qt::Uninitialized);
    platform::AdviseLargePages(text.data(), starts.back());
    char* const out = text.data();
    RunAtOnce(PartCount(bounds), [&](unsigned b) {
        char* at = out + starts[b];
        for (size_t i = bounds[b]; i < bounds[b + 1]; ++i) {
            const std::string_view line = lines[order[i]];
            at = std::copy(line.begin(), line.end(), at);
            *at++ = '\r';
            *at++ = '\n';
        }
    });
    return text;
}

unsigned FileListBlocks(size_t lines)
{
    const auto processors = static_cast<size_t>(std::max(1, QThread::idealThreadCount()));
    return static_cast<unsigned>(std::clamp<size_t>(lines / kLinesPerBlock, 1, processors));
}

}  // namespace report
