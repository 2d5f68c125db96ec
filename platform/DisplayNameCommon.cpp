#include "platform/DisplayNameCommon.h"

#include <QStringDecoder>
#include <algorithm>

namespace platform {
namespace {

// A C1 control, or a character that reorders text (see DisplayName.h).
bool IsHiddenControl(char32_t c)
{
    return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The length of the UTF-8 sequence at the start of `bytes`, with its character in `c`; 0 when
// it is no well-formed one (an overlong form, a surrogate, beyond U+10FFFF, cut short).
size_t Utf8Sequence(std::span<const char> bytes, char32_t& c)
{
    const auto at = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, least = 0x80, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, least = 0x800, c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, least = 0x10000, c = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((at(i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (at(i) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

// Replaces, byte by byte, the hidden controls of one stretch (no ASCII byte below 0x40 in it)
// when the whole stretch is UTF-8.
void HiddenControlsAsQuestionMarks(std::span<char> stretch)
{
    std::vector<std::pair<size_t, size_t>> found;
    for (size_t i = 0; i < stretch.size();) {
        char32_t c = 0;
        const size_t length = Utf8Sequence(stretch.subspan(i), c);
        if (length == 0)
            return;  // not UTF-8: another character set's bytes
        if (IsHiddenControl(c))
            found.emplace_back(i, length);
        i += length;
    }
    for (const auto& [start, length] : found)
        std::fill_n(stretch.begin() + static_cast<std::ptrdiff_t>(start), length, '?');
}

}  // namespace

bool DecodeUtf8(QByteArrayView bytes, QString& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

QByteArray ControlsAsQuestionMarks(QByteArray name)
{
    ControlsAsQuestionMarksInPlace(std::span<char>(name.data(), static_cast<size_t>(name.size())));
    return name;
}

void ControlsAsQuestionMarksInPlace(std::span<char> bytes)
{
    // Every hidden control's UTF-8 form begins with one of these bytes; most texts hold none.
    bool mayHideControls = false;
    for (char& c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            c = '?';
        mayHideControls = mayHideControls || byte == 0xC2 || byte == 0xD8 || byte == 0xE2;
    }
    if (!mayHideControls)
        return;
    size_t start = 0;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x40)
            continue;
        HiddenControlsAsQuestionMarks(bytes.subspan(start, i - start));
        start = i + 1;
    }
}

QString NameForMessage(const QByteArray& name) { return PathText(ControlsAsQuestionMarks(name)); }

QByteArray TextFromFileBytes(const QByteArray& bytes)
{
    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    const qsizetype newline = text.indexOf('\n');
    QString firstLine;
    if (DecodeUtf8(newline < 0 ? text : text.first(newline), firstLine))
        return text.toByteArray();
    QByteArray utf8;
    return FromAnsiCodePage(text, utf8) ? utf8 : bytes;
}

QString DisplayText(QByteArrayView bytes)
{
    QString text = DecodedText(bytes);
    for (QChar& c : text) {
        if (c.unicode() >= 0x80 && IsHiddenControl(c.unicode()))
            c = QLatin1Char('?');
    }
    return text;
}

}  // namespace platform
