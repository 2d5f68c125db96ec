#include "platform/DisplayNameCommon.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

namespace platform {
namespace {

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

}  // namespace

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

QString PathText(QByteArrayView path) { return DisplayText(path); }

QChar PathTextSeparator() { return QLatin1Char('/'); }

// The Windows code page of the lists this program is made for.
bool FromAnsiCodePage(QByteArrayView bytes, QByteArray& utf8)
{
    const Converter converter("CP932");
    return converter.valid() && converter.convert(bytes, utf8);
}

}  // namespace platform
