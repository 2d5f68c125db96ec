/*
 * Makes sure HOME has a value: a non-empty one is kept, otherwise the effective user's passwd
 * entry supplies it.
 */
#include "platform/HomeFolder.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// The passwd entry's home folder of the effective user; empty when there is none.
std::string PasswdHome()
{
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    // ERANGE means the entry did not fit: the buffer doubles, 4096 to 8192 and so on, until
    // another result ends the loop.
    while ((error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0')
        return {};
    // pw_dir points into buffer, so it is copied into the returned string before buffer goes.
    return found->pw_dir;
}

}  // namespace

bool EnsureHomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return true;
    const std::string fromPasswd = PasswdHome();
    return !fromPasswd.empty() && ::setenv("HOME", fromPasswd.c_str(), 1) == 0;
}

}  // namespace platform
