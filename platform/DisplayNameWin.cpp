#include "platform/DisplayNameCommon.h"

#include <windows.h>

namespace platform {
namespace {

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

// Names on Windows are always UTF-16, which the program keeps as UTF-8; only text from a file
// of another program (a ReadMe, a list) can be in the ANSI code page.
std::vector<std::string> FilenameCharsets() { return {"CP" + std::to_string(GetACP())}; }

// A drive is the first step of the program's form: "/C:/a" is "C:\a". A '/' byte is never
// part of another character, in UTF-8 or in an ANSI code page.
QString PathText(QByteArrayView path)
{
    const auto isDriveLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const bool onDrive = path.size() >= 3 && path[0] == '/' && isDriveLetter(path[1]) && path[2] == ':' &&
                         (path.size() == 3 || path[3] == '/');
    if (!onDrive)
        return DisplayText(path);
    QByteArray system = path.sliced(1).toByteArray().replace('/', '\\');
    if (system.size() == 2)
        system += '\\';
    return DisplayText(system);
}

QChar PathTextSeparator() { return QLatin1Char('\\'); }

bool FromAnsiCodePage(QByteArrayView bytes, QByteArray& utf8)
{
    QString text;
    if (!DecodeAnsi(bytes, text))
        return false;
    utf8 = text.toUtf8();
    return true;
}

// The program's own bytes are UTF-8 (a name's lone surrogate shows as U+FFFD); other text is
// read in the ANSI code page where it decodes whole, else as UTF-8 with U+FFFD.
QString DecodedText(QByteArrayView bytes)
{
    QString text;
    if (DecodeUtf8(bytes, text))
        return text;
    QString ansi;
    return DecodeAnsi(bytes, ansi) ? ansi : text;
}

}  // namespace platform
