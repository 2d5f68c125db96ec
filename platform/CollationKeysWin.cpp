#include "platform/CollationKeys.h"

#include "platform/Regional.h"

#include <windows.h>

#include <algorithm>

namespace platform {
namespace {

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
    readUtf16(text);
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

}  // namespace platform
