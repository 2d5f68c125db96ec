#include "platform/DisplayName.h"

#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

namespace platform {
namespace {

// The whole of `bytes` as UTF-8; false when any sequence is not UTF-8. A leading byte-order
// mark is a character of the name like any other.
bool DecodeUtf8(QByteArrayView bytes, QString& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

// One conversion from a character set to UTF-8, open for as long as the object lives.
class Converter {
public:
    explicit Converter(const std::string& charset) : cd_(iconv_open("UTF-8", charset.c_str())) {}
    ~Converter()
    {
        if (valid())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // (iconv_t)-1 is iconv_open's documented failure value.
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }  // NOLINT(performance-no-int-to-ptr)

    // The whole input as UTF-8; false when any byte does not convert or the input ends
    // inside a character.
    bool convert(QByteArrayView in, QByteArray& out) const
    {
        // A character of any of these sets takes at most 4 bytes of UTF-8 per input byte.
        out.resize(in.size() * 4 + 8);
        char* inPtr = const_cast<char*>(in.data());
        size_t inLeft = static_cast<size_t>(in.size());
        char* outPtr = out.data();
        size_t outLeft = static_cast<size_t>(out.size());
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
            return false;
        if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1))
            return false;
        out.resize(out.size() - static_cast<qsizetype>(outLeft));
        return true;
    }

private:
    iconv_t cd_;
};

bool SameCharset(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

bool IsUtf8Name(const std::string& charset)
{
    return SameCharset(charset, "UTF-8") || SameCharset(charset, "UTF8");
}

std::string LocaleCharset()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr ? std::string(codeset) : std::string();
}

// A stretch that holds no separator byte: UTF-8, or the first character set that decodes it
// cleanly, or UTF-8 with U+FFFD for what does not decode.
QString DecodeStretch(QByteArrayView stretch, const std::vector<std::string>& charsets)
{
    QString text;
    if (DecodeUtf8(stretch, text))
        return text;
    QByteArray utf8;
    for (const std::string& charset : charsets) {
        const Converter converter(charset);
        if (converter.valid() && converter.convert(stretch, utf8))
            return QString::fromUtf8(utf8);
    }
    return text;
}

// A line that is not UTF-8 as a whole, decoded stretch by stretch.
QString DecodeMixedLine(QByteArrayView line, const std::vector<std::string>& charsets)
{
    QString text;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i < line.size() && static_cast<unsigned char>(line[i]) >= 0x40)
            continue;
        text += DecodeStretch(line.sliced(start, i - start), charsets);
        if (i < line.size())
            text += QLatin1Char(line[i]);
        start = i + 1;
    }
    return text;
}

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

// `bytes` decoded as DisplayText describes, before the hidden controls are replaced.
QString DecodedText(QByteArrayView bytes)
{
    QString text;
    if (DecodeUtf8(bytes, text))
        return text;
    // Line by line, so that one odd name in a long report costs only its own line.
    const std::vector<std::string> charsets = FilenameCharsets();
    text.clear();
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', start);
        const qsizetype end = newline < 0 ? bytes.size() : newline + 1;
        const QByteArrayView line = bytes.sliced(start, end - start);
        QString decoded;
        text += DecodeUtf8(line, decoded) ? decoded : DecodeMixedLine(line, charsets);
        start = end;
    }
    return text;
}

}  // namespace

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

QString NameForMessage(const QByteArray& name) { return DisplayText(ControlsAsQuestionMarks(name)); }

std::vector<std::string> FilenameCharsets()
{
    std::vector<std::string> charsets;
    auto add = [&charsets](const std::string& charset) {
        if (!charset.empty() && !IsUtf8Name(charset) &&
            std::none_of(charsets.begin(), charsets.end(),
                         [&](const std::string& c) { return SameCharset(c, charset.c_str()); }))
            charsets.push_back(charset);
    };
    const char* list = std::getenv("G_FILENAME_ENCODING");
    if (list != nullptr && *list != '\0') {
        const std::string all(list);
        size_t start = 0;
        while (start <= all.size()) {
            const size_t comma = std::min(all.find(',', start), all.size());
            const std::string item = all.substr(start, comma - start);
            add(item == "@locale" ? LocaleCharset() : item);
            start = comma + 1;
        }
    } else if (std::getenv("G_BROKEN_FILENAMES") != nullptr) {
        add(LocaleCharset());
    }
    add("CP932");
    return charsets;
}

QByteArray TextFileBytes(const QByteArray& text) { return text; }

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
    const Converter converter("CP932");
    return converter.valid() && converter.convert(text, utf8) ? utf8 : bytes;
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
