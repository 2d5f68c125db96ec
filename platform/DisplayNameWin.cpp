#include "platform/DisplayName.h"

#include <QStringDecoder>
#include <windows.h>

namespace platform {
namespace {

bool DecodeUtf8(QByteArrayView bytes, QString& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Text in the system's ANSI code page (a file another program wrote); false when a byte
// does not decode.
bool DecodeAnsi(QByteArrayView bytes, QString& text)
{
    if (bytes.isEmpty()) {
        text.clear();
        return true;
    }
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0)
        return false;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
    text = QString::fromWCharArray(wide.data(), length);
    return true;
}

// The text in the ANSI code page when every character has its place there and comes back
// as it was; false otherwise.
bool AnsiBytes(const QString& text, QByteArray& ansi)
{
    if (text.isEmpty()) {
        ansi.clear();
        return true;
    }
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int size = static_cast<int>(text.size());
    BOOL defaulted = FALSE;
    const int length =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, size, nullptr, 0, nullptr, &defaulted);
    if (length <= 0 || defaulted)
        return false;
    ansi.resize(length);
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, size, ansi.data(), length, nullptr, &defaulted);
    QString back;
    return !defaulted && DecodeAnsi(ansi, back) && back == text;
}

}  // namespace

QByteArray TextFileBytes(const QByteArray& text)
{
    QString decoded;
    QByteArray ansi;
    if (DecodeUtf8(text, decoded) && AnsiBytes(decoded, ansi))
        return ansi;
    return QByteArrayLiteral("\xEF\xBB\xBF") + text;
}

QByteArray TextFromFileBytes(const QByteArray& bytes)
{
    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    const qsizetype newline = text.indexOf('\n');
    QString decoded;
    if (DecodeUtf8(newline < 0 ? text : text.first(newline), decoded))
        return text.toByteArray();
    return DecodeAnsi(text, decoded) ? decoded.toUtf8() : bytes;
}

QByteArray ControlsAsQuestionMarks(QByteArray name)
{
    ControlsAsQuestionMarksInPlace(std::span<char>(name.data(), static_cast<size_t>(name.size())));
    return name;
}

void ControlsAsQuestionMarksInPlace(std::span<char> bytes)
{
    for (char& c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            c = '?';
    }
}

QString NameForMessage(const QByteArray& name) { return DisplayText(ControlsAsQuestionMarks(name)); }

// Names on Windows are always UTF-16, which the program keeps as UTF-8; only text from a file
// of another program (a ReadMe, a list) can be in the ANSI code page.
std::vector<std::string> FilenameCharsets() { return {"CP" + std::to_string(GetACP())}; }

// The program's own bytes are UTF-8 (a name's lone surrogate shows as U+FFFD); other text is
// read in the ANSI code page where it decodes whole, else as UTF-8 with U+FFFD.
QString DisplayText(QByteArrayView bytes)
{
    QString text;
    if (DecodeUtf8(bytes, text))
        return text;
    QString ansi;
    return DecodeAnsi(bytes, ansi) ? ansi : text;
}

}  // namespace platform
