#include "platform/CollationKeys.h"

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

}  // namespace

void IgnoringCaseKeyMaker::readUtf16(std::string_view text)
{
    const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
    utf16_.resize(static_cast<size_t>(decoder_.requiredSpace(bytes.size())));
    const QChar* end = decoder_.appendToBuffer(utf16_.data(), bytes);
    utf16_.resize(static_cast<size_t>(end - utf16_.data()));
}

// QString's case-insensitive comparison, which the C locale's collator uses: code unit by
// code unit, each folded, the low half of a surrogate pair as the pair's code folded; a text
// that is the beginning of another comes first (the key's closing 0).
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
