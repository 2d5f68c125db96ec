#include "platform/FileSystems.h"

namespace platform {

// Every volume Windows mounts holds files: none is left out of the drives.
bool IsPseudoFileSystemType(std::string_view /*type*/) { return false; }

}  // namespace platform
