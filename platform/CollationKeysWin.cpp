#include "platform/CollationKeys.h"

#include "platform/Regional.h"

#include <windows.h>

#include <algorithm>

namespace platform {
namespace {

// The bytes of `code` + 1 (never 0) in UTF-8's form extended to 21 bits: bytes compare as
// the codes do, and no byte is 0.
void AppendOrderedCode(char32_t code, std::vector<uint8_t>& keys)
{
    const char32_t value = code + 1;
    if (value < 0x80) {
        keys.push_back(static_cast<uint8_t>(value));
    } else if (value < 0x800) {
        keys.push_back(static_cast<uint8_t>(0xC0 | (value >> 6)));
        keys.push_back(static_cast<uint8_t>(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        keys.push_back(static_cast<uint8_t>(0xE0 | (value >> 12)));
        keys.push_back(static_cast<uint8_t>(0x80 | ((value >> 6) & 0x3F)));
        keys.push_back(static_cast<uint8_t>(0x80 | (value & 0x3F)));
    } else {
        keys.push_back(static_cast<uint8_t>(0xF0 | (value >> 18)));
        keys.push_back(static_cast<uint8_t>(0x80 | ((value >> 12) & 0x3F)));
        keys.push_back(static_cast<uint8_t>(0x80 | ((value >> 6) & 0x3F)));
        keys.push_back(static_cast<uint8_t>(0x80 | (value & 0x3F)));
    }
}

// The system's sort key flags of the comparison that ignores case, as Qt's collator on
// Windows compares (CompareStringEx with NORM_IGNORECASE): LCMapStringEx's keys order as
// that comparison does.
constexpr DWORD kIgnoringCaseKey = LCMAP_SORTKEY | NORM_IGNORECASE;

}  // namespace

// Windows publishes nothing of its collations' contractions: a '/' is not taken to divide
// them, and every path is collated whole.
bool IgnoringCaseOrderSplitsAtSlash(const std::string& collationName) { return collationName == kCodeOrder; }

std::string IgnoringCaseCollationName()
{
    if (!IgnoringCaseSortKeysAgree())
        return kCodeOrder;
    return Regional().locale.bcp47Name().toStdString();
}

// No collator is held: LCMapStringEx takes the locale's name on every call.
void IgnoringCaseKeyMaker::Close::operator()(UCollator* /*collator*/) const {}

IgnoringCaseKeyMaker::IgnoringCaseKeyMaker(const std::string& collationName)
    : codeOrder_(collationName == kCodeOrder),
      localeName_(collationName.begin(), collationName.end()),  // a BCP 47 name: ASCII
      decoder_(QStringConverter::Utf8, QStringConverter::Flag::Stateless),
      key_(4096)
{
}

size_t IgnoringCaseKeyMaker::append(std::string_view text, std::vector<uint8_t>& keys)
{
    const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
    utf16_.resize(static_cast<size_t>(decoder_.requiredSpace(bytes.size())));
    const QChar* end = decoder_.appendToBuffer(utf16_.data(), bytes);
    utf16_.resize(static_cast<size_t>(end - utf16_.data()));
    const size_t before = keys.size();
    if (codeOrder_) {
        appendFoldedCodes(keys);
        return keys.size() - before;
    }
    const auto* units = reinterpret_cast<const wchar_t*>(utf16_.data());
    const auto count = static_cast<int>(utf16_.size());
    int length = 0;
    if (count > 0) {
        length = LCMapStringEx(localeName_.c_str(), kIgnoringCaseKey, units, count,
                               reinterpret_cast<LPWSTR>(key_.data()), static_cast<int>(key_.size()), nullptr,
                               nullptr, 0);
        if (length == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
            key_.resize(static_cast<size_t>(LCMapStringEx(localeName_.c_str(), kIgnoringCaseKey, units, count,
                                                          nullptr, 0, nullptr, nullptr, 0)));
            length = LCMapStringEx(localeName_.c_str(), kIgnoringCaseKey, units, count,
                                   reinterpret_cast<LPWSTR>(key_.data()), static_cast<int>(key_.size()),
                                   nullptr, nullptr, 0);
        }
    }
    // A key ends with its only 0 byte; an empty text's key (or one the system refused) is
    // that byte alone.
    if (length > 0 && key_[static_cast<size_t>(length) - 1] == 0)
        --length;
    keys.insert(keys.end(), key_.begin(), key_.begin() + std::max(length, 0));
    keys.push_back(0);
    return keys.size() - before;
}

void IgnoringCaseKeyMaker::appendFoldedCodes(std::vector<uint8_t>& keys) const
{
    char32_t last = 0;
    for (const QChar unit : utf16_) {
        char32_t code = unit.unicode();
        if (QChar::isLowSurrogate(code) && QChar::isHighSurrogate(last))
            code = QChar::surrogateToUcs4(static_cast<char16_t>(last), static_cast<char16_t>(code));
        last = unit.unicode();
        AppendOrderedCode(QChar::toCaseFolded(code), keys);
    }
    keys.push_back(0);
}

}  // namespace platform
