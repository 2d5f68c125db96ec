#pragma once
// What measure/DirSearch's twins share.
#include "measure/DirSearch.h"

#include <optional>
#include <string>

namespace measure {

// The folder a pattern names: the pattern without its trailing "/*.*" or "/*". An empty
// folder is the root (the change of folder turns "/" into "" before listing).
std::optional<std::string> FolderOfPattern(const std::string& pattern);

// Whether the mask passes over an entry of these attributes: it holds a special bit (hidden,
// system, volume label, directory) that the mask lacks.
bool PassedOver(uint32_t attributes, uint32_t mask);

}  // namespace measure
