#include "platform/CollationKeys.h"

#include "platform/Regional.h"

#include <unicode/ucol.h>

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

}  // namespace

std::string IgnoringCaseCollationName()
{
    return Regional().locale.bcp47Name().replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
}

void IgnoringCaseKeyMaker::Close::operator()(UCollator* collator) const { ucol_close(collator); }

// Stateless: each text is read on its own, so that an incomplete sequence at the end of one
// does not run into the next. An initial byte order mark is kept as a character, as
// QString::fromUtf8 keeps it.
IgnoringCaseKeyMaker::IgnoringCaseKeyMaker(const std::string& collationName)
    : collator_(OpenIgnoringCase(collationName)),
      decoder_(QStringConverter::Utf8,
               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom),
      key_(4096)
{
}

size_t IgnoringCaseKeyMaker::append(std::string_view text, std::vector<uint8_t>& keys)
{
    if (!collator_)
        return 0;
    const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
    utf16_.resize(static_cast<size_t>(decoder_.requiredSpace(bytes.size())));
    const QChar* end = decoder_.appendToBuffer(utf16_.data(), bytes);
    const auto* units = reinterpret_cast<const UChar*>(utf16_.data());
    const auto count = static_cast<int32_t>(end - utf16_.data());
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
