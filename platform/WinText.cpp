/*
 * Converts paths between the program's UTF-8 bytes and the system's UTF-16 by their text alone,
 * without asking the file system. Outward, SystemPath decodes the bytes, tells drive, share and
 * relative path apart by the first characters and has BackslashedSteps tidy the first two;
 * NativePath then strips the long form's prefix from that result. Inward, ProgramPathFromNative
 * drops the prefix, tidies the steps, turns the separators and encodes again. No state is kept
 * between calls, and wchar_t is taken as a 16-bit unit.
 */
#include "platform/WinText.h"

#include <windows.h>

#include <vector>

namespace platform {
namespace {

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Surrogate values are not refused: they take the three-byte branch, which is what lets a name
// with a lone surrogate survive. Example: U+3042 becomes E3 81 82.
void AppendUtf8(char32_t code, std::string& out)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

void AppendUtf16(char32_t code, std::wstring& out)
{
    // A lone surrogate decoded from its three bytes also passes here and goes out as the one unit
    // it was.
    if (code < 0x10000) {
        out.push_back(static_cast<wchar_t>(code));
        return;
    }
    // The 20 bits left are split in two halves: 0x1F600 leaves 0xF600, giving D83D and DE00.
    code -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 | (code >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 | (code & 0x3FF)));
}

// The path's steps after the drive, with backslashes, no empty steps; "." and ".." steps are
// resolved as Windows resolves them in a path without the long form's prefix, by the text
// (never above the drive), since the long form takes them as names.
std::wstring BackslashedSteps(std::wstring_view rest)
{
    // The steps are views into `rest` and are copied only when joined. "/a/./b/../c" ends as
    // "\a\c".
    std::vector<std::wstring_view> steps;
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && IsSeparator(rest[i]))
            ++i;
        const size_t start = i;
        while (i < rest.size() && !IsSeparator(rest[i]))
            ++i;
        const std::wstring_view step = rest.substr(start, i - start);
        // A trailing separator leaves an empty last step, dropped here.
        if (step.empty() || step == L".")
            continue;
        if (step == L"..") {
            if (!steps.empty())
                steps.pop_back();
            continue;
        }
        steps.push_back(step);
    }
    // Each step brings its own leading backslash, so no steps give an empty string and callers add
    // a root separator where they need one.
    std::wstring out;
    for (const std::wstring_view step : steps) {
        out.push_back(L'\\');
        out.append(step);
    }
    return out;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text)
{
    std::wstring out;
    // Enough for any input: no sequence yields more UTF-16 units than it has bytes.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t code = 0;
        if (b < 0x80) {
            code = b;
        } else if ((b & 0xE0) == 0xC0) {
            code = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            code = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            code = b & 0x07;
            extra = 3;
        } else {
            code = 0xFFFD;  // not UTF-8: the program never makes such a name
        }
        ++i;
        for (int k = 0; k < extra; ++k, ++i) {
            // `i` stays on the byte that broke the sequence, so it is read again as the start of
            // the next character: E3 41 gives U+FFFD, then "A".
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                code = 0xFFFD;
                break;
            }
            code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        }
        AppendUtf16(code, out);
    }
    return out;
}

std::string Utf8FromWide(std::wstring_view text)
{
    std::string out;
    // Three bytes per unit is the most needed; a surrogate pair takes four for its two units.
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto unit = static_cast<char32_t>(text[i]);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        // Joins a pair into one code: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The low
        // half is then skipped.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00),
                       out);
            ++i;
        } else {
            AppendUtf8(unit, out);  // a lone surrogate keeps its own three bytes
        }
    }
    return out;
}

std::wstring SystemPath(std::string_view path)
{
    const std::wstring wide = WideFromUtf8(path);
    const std::wstring_view w(wide);
    if (w.size() >= 3 && w[0] == L'/' && IsDriveLetter(w[1]) && w[2] == L':') {
        std::wstring steps = BackslashedSteps(w.substr(3));
        // The drive's root needs its backslash, as "\\?\C:" alone names the volume's device and
        // not its top folder.
        return L"\\\\?\\" + std::wstring(w.substr(1, 2)) + (steps.empty() ? L"\\" : steps);
    }
    if (w.size() > 2 && IsSeparator(w[0]) && IsSeparator(w[1]))
        return L"\\\\?\\UNC" + BackslashedSteps(w.substr(2));
    if (w.empty() || w == L"/")
        return {};
    // "." and ".." stay as they are, since without the prefix Windows resolves them itself.
    std::wstring relative(w);
    for (wchar_t& c : relative) {
        if (c == L'/')
            c = L'\\';
    }
    return relative;
}

std::wstring NativePath(std::string_view path)
{
    const std::wstring system = SystemPath(path);
    // Tested before the shorter prefix, which also matches a share and would leave
    // "UNC\server\share".
    if (system.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\\\" + system.substr(8);
    if (system.rfind(L"\\\\?\\", 0) == 0)
        return system.substr(4);
    // Uses the original text, because SystemPath has turned the slashes of a relative path and
    // returns nothing for "/".
    return WideFromUtf8(path);
}

QByteArray ProgramPathFromNative(std::wstring_view native)
{
    std::wstring_view w = native;
    bool unc = false;
    // The longest prefix goes first, and the plain "\\" last, because it would match both long
    // forms. substr cuts short at the end of the text, so short input is no special case.
    if (w.substr(0, 8) == L"\\\\?\\UNC\\") {
        w = w.substr(8);
        unc = true;
    } else if (w.substr(0, 4) == L"\\\\?\\") {
        w = w.substr(4);
    } else if (w.size() > 2 && IsSeparator(w[0]) && IsSeparator(w[1])) {
        w = w.substr(2);
        unc = true;
    }
    std::wstring out;
    if (unc) {
        // The added "/" and the first step's backslash together make the "//" that SystemPath
        // takes for a share.
        out = L"/" + BackslashedSteps(w);
    } else if (w.size() >= 2 && IsDriveLetter(w[0]) && w[1] == L':') {
        // "C:\" has no steps and becomes "/C:", without a trailing slash.
        out = L"/" + std::wstring(w.substr(0, 2)) + BackslashedSteps(w.substr(2));
    } else {
        const bool absolute = !w.empty() && IsSeparator(w[0]);
        out = BackslashedSteps(w);
        // A relative path loses the backslash put before its first step: "a\b" ends as "a/b", not
        // "/a/b".
        if (!absolute && !out.empty())
            out.erase(0, 1);
        if (absolute && out.empty())
            out = L"/";
    }
    // No step can contain a backslash, as the steps were split there, so each one found is a
    // separator.
    for (wchar_t& c : out) {
        if (c == L'\\')
            c = L'/';
    }
    const std::string bytes = Utf8FromWide(out);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray ProgramPathFromNative(const QString& native)
{
    // The cast relies on wchar_t being 16 bits wide, as on Windows. The view borrows the text of
    // `native` and is used only during this call.
    return ProgramPathFromNative(std::wstring_view(reinterpret_cast<const wchar_t*>(native.utf16()),
                                                   static_cast<size_t>(native.size())));
}

}  // namespace platform
