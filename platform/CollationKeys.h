#pragma once
// Sort keys of the case-insensitive comparison as plain bytes, for sorting many lines at once:
// each line is collated once into bytes the caller keeps end to end, and two keys compare
// as bytes. They order exactly as CompareIgnoringCase() does: in a locale with a collation
// as IgnoringCaseSortKey() does (QCollatorSortKey only hides its bytes behind one heap object
// per line); in the C locale, whose comparison folds case code by code without a collator
// and whose QCollatorSortKey does not ignore case, by those folded codes.
#include <QStringDecoder>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct UCollator;

namespace platform {

// The regional settings' collation by name, for makers on other threads (which must not
// read the settings themselves); kCodeOrder in the C locale.
std::string IgnoringCaseCollationName();
inline constexpr char kCodeOrder[] = "C";

// True when texts that begin with the same bytes up to a '/' order by their keys as their
// parts from that '/' on do: the collation maps no sequence holding a '/' (no contraction, no
// character read otherwise after one), so a '/' divides a text's collation elements, and it
// compares accents front to back. Paths under one folder then need not have the folder's
// name collated again in every key. (A '/' byte is always a character of its own in UTF-8.)
bool IgnoringCaseOrderSplitsAtSlash(const std::string& collationName);

// Makes keys for one thread: it holds a collator of its own, as one collator is not promised
// to be safe from several threads at once.
class IgnoringCaseKeyMaker {
public:
    explicit IgnoringCaseKeyMaker(const std::string& collationName);

    // Appends the key of the UTF-8 `text` to `keys` and returns its length. Bytes that are not
    // UTF-8 are read as QString::fromUtf8 reads them. Every key ends with its only 0 byte, so
    // no key is the beginning of another.
    size_t append(std::string_view text, std::vector<uint8_t>& keys);

private:
    // `text` read into utf16_.
    void readUtf16(std::string_view text);
    void appendFoldedCodes(std::vector<uint8_t>& keys) const;

    struct Close {
        void operator()(UCollator* collator) const;
    };
    const bool codeOrder_;
    std::unique_ptr<UCollator, Close> collator_;
    std::wstring localeName_;  // where the system collates by the locale's name (Windows)
    QStringDecoder decoder_;
    std::vector<QChar> utf16_;
    std::vector<uint8_t> key_;
};

}  // namespace platform
