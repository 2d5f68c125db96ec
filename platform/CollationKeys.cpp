#include "platform/CollationKeys.h"

#include "platform/Regional.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <unicode/ucol.h>
#include <unicode/uset.h>

namespace platform {
namespace {

// The collator QCollator makes for the same locale with case ignored: the same locale name,
// canonical equivalents equal, case not compared (secondary strength), digits one by one,
// punctuation compared. A collator that cannot be made gives every text the empty key, as
// QCollator's sort keys do then.
UCollator* OpenIgnoringCase(const std::string& collationName)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(collationName.c_str(), &status);
    if (U_FAILURE(status))
        return nullptr;
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    return collator;
}

// Whether any of `set`'s code points or strings holds a '/'.
bool HoldsSlash(const USet* set)
{
    UErrorCode status = U_ZERO_ERROR;
    const int32_t items = uset_getItemCount(set);
    std::vector<UChar> text(16);
    for (int32_t i = 0; i < items; ++i) {
        UChar32 start = 0;
        UChar32 end = 0;
        int32_t length =
            uset_getItem(set, i, &start, &end, text.data(), static_cast<int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            status = U_ZERO_ERROR;
            text.resize(static_cast<size_t>(length));
            length = uset_getItem(set, i, &start, &end, text.data(), length, &status);
        }
        if (U_FAILURE(status))
            return true;
        if (length == 0 && start <= u'/' && u'/' <= end)
            return true;
        if (std::find(text.begin(), text.begin() + length, u'/') != text.begin() + length)
            return true;
    }
    return false;
}

bool SplitsAtSlash(const std::string& collationName)
{
    const std::unique_ptr<UCollator, void (*)(UCollator*)> collator(OpenIgnoringCase(collationName),
                                                                    ucol_close);
    if (!collator)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    if (ucol_getAttribute(collator.get(), UCOL_FRENCH_COLLATION, &status) != UCOL_OFF || U_FAILURE(status))
        return false;
    const std::unique_ptr<USet, void (*)(USet*)> sequences(uset_openEmpty(), uset_close);
    // With their contexts: a character mapped differently after certain others.
    ucol_getContractionsAndExpansions(collator.get(), sequences.get(), nullptr, true, &status);
    return U_SUCCESS(status) && !HoldsSlash(sequences.get());
}

}  // namespace

// The answer costs milliseconds (thousands of sequences in Japanese) and never changes for a
// collation, so each is asked once, whichever thread asks.
bool IgnoringCaseOrderSplitsAtSlash(const std::string& collationName)
{
    if (collationName == kCodeOrder)
        return true;
    static std::mutex mutex;
    static std::map<std::string, bool> known;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = known.find(collationName);
    if (found != known.end())
        return found->second;
    return known.emplace(collationName, SplitsAtSlash(collationName)).first->second;
}

std::string IgnoringCaseCollationName()
{
    if (!IgnoringCaseSortKeysAgree())
        return kCodeOrder;
    return Regional().locale.bcp47Name().replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
}

void IgnoringCaseKeyMaker::Close::operator()(UCollator* collator) const { ucol_close(collator); }

// Stateless: each text is read on its own, so that an incomplete sequence at the end of one
// does not run into the next. An initial byte order mark is dropped, as QString::fromUtf8
// drops it.
IgnoringCaseKeyMaker::IgnoringCaseKeyMaker(const std::string& collationName)
    : codeOrder_(collationName == kCodeOrder),
      collator_(codeOrder_ ? nullptr : OpenIgnoringCase(collationName)),
      decoder_(QStringConverter::Utf8, QStringConverter::Flag::Stateless),
      key_(4096)
{
}

size_t IgnoringCaseKeyMaker::append(std::string_view text, std::vector<uint8_t>& keys)
{
    if (!collator_ && !codeOrder_)
        return 0;
    readUtf16(text);
    if (codeOrder_) {
        const size_t before = keys.size();
        appendFoldedCodes(keys);
        return keys.size() - before;
    }
    const auto* units = reinterpret_cast<const UChar*>(utf16_.data());
    const auto count = static_cast<int32_t>(utf16_.size());
    // Made in a buffer of its own, which grows to the longest key once, then copied: the
    // keys' buffer grows only by what they need.
    for (;;) {
        const int32_t length =
            ucol_getSortKey(collator_.get(), units, count, key_.data(), static_cast<int32_t>(key_.size()));
        if (static_cast<size_t>(length) <= key_.size()) {
            keys.insert(keys.end(), key_.begin(), key_.begin() + length);
            return static_cast<size_t>(length);
        }
        key_.resize(static_cast<size_t>(length));
    }
}

}  // namespace platform
