#include "platform/HomeFolder.h"

namespace platform {

// Windows names the user's folders itself (the profile, the known folders): Qt asks it, and
// no variable needs to be set.
bool EnsureHomeFolder() { return true; }

}  // namespace platform
