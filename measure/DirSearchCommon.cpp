/*
 * Turns a pattern into its folder, applies the mask to attribute bits, and builds the subfolder
 * listing on DirSearch's Start and Next.
 */
#include "measure/DirSearchCommon.h"

#include <string_view>

namespace measure {

std::optional<std::string> FolderOfPattern(const std::string& pattern)
{
    for (std::string_view wildcard : {std::string_view("/*.*"), std::string_view("/*")}) {
        if (pattern.size() >= wildcard.size() &&
            std::string_view(pattern).substr(pattern.size() - wildcard.size()) == wildcard) {
            std::string folder = pattern.substr(0, pattern.size() - wildcard.size());
            return folder.empty() ? std::string("/") : folder;
        }
    }
    return std::nullopt;
}

// With mask 16, a hidden folder (18) leaves 18 & 30 & ~16 = 2 and is passed over, while a
// read-only folder (17) leaves 0 and is given.
bool PassedOver(uint32_t attributes, uint32_t mask)
{
    constexpr uint32_t kSpecialBits = kHidden | kSystem | kVolumeLabel | kDirectory;
    return (attributes & kSpecialBits & ~mask) != 0;
}

bool DirSearch::isOpen() const { return impl_ != nullptr; }

std::vector<std::string> SubfolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    DirSearch search;
    DirEntry entry;
    const std::string pattern = folder + (folder.empty() || folder.back() != '/' ? "/*.*" : "*.*");
    for (int rc = search.Start(pattern, kMaskDirectories, entry); rc == kSearchOk; rc = search.Next(entry)) {
        // Visible files hold no special bit, so the mask lets them through and they are dropped
        // here.
        if (entry.isDirectory() && entry.name != "." && entry.name != "..")
            names.push_back(entry.name);
    }
    return names;
}

}  // namespace measure
