/*
 * Gives the measurement tests files and folders with known sizes and stamps, plus independent
 * figures to hold results against. Capture is the base for outside programs: RemoveTree and
 * FindTotals both go through it, and it shares ReadToEnd with RunInChild. Setup steps report
 * failure by throwing from Check, while the functions that start a child return an empty optional.
 * The time helpers change TZ for the whole process, so a zone has to be set before LocalTime is
 * called.
 */
#include "measure_fixture.h"

#include "measure/LineBuffer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace measure_test {
namespace {

void Check(bool ok, const std::string& what)
{
    // The text comes from errno, so the failing call must be the last one that touched it.
    if (!ok)
        throw std::runtime_error(what + ": " + std::strerror(errno));
}

constexpr uid_t kNobody = 65534;

}  // namespace

TempTree::TempTree()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the pattern would begin at the root folder.
    // mkdtemp then overwrites the six X characters in place.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/morvik-measure-XXXXXX";
    Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    root_ = pattern;
    // The unprivileged child must be able to enter it.
    Check(::chmod(root_.c_str(), 0755) == 0, "chmod " + root_);
}

TempTree::~TempTree() { RemoveTree(root_); }

void SetModified(const std::string& path, time_t when)
{
    // Access and modification time both get `when`, with zero nanoseconds. A symbolic link is
    // stamped itself, not its target.
    const timespec times[2] = {{when, 0}, {when, 0}};
    Check(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0, "utimensat " + path);
}

time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    tm t{};
    // tm counts years from 1900 and months from 0, so November 2008 is stored as 108 and 10.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value makes mktime work out from the current zone whether daylight saving
    // applies.
    t.tm_isdst = -1;
    return ::mktime(&t);
}

std::vector<std::string> LinesOf(const measure::LineBuffer& buffer)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < buffer.size(); ++i)
        lines.emplace_back(buffer[i]);
    return lines;
}

void PinTimeZone()
{
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
}

ScopedTimeZone::ScopedTimeZone(const char* zone)
{
    // The old value is copied before setenv can invalidate the pointer. An unset TZ leaves
    // `before_` empty, so the destructor can tell it from an empty string.
    if (const char* tz = ::getenv("TZ"))
        before_ = tz;
    ::setenv("TZ", zone, 1);
    ::tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (before_)
        ::setenv("TZ", before_->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

void MakeChain(const std::string& top, int levels, const std::string& name, int64_t fileLength)
{
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(fd >= 0, "open " + top);
    // Each level is reached relative to its parent's descriptor, and only the newest one stays
    // open, so depth costs neither path length nor descriptors. With 2 levels named "d", the files
    // are top/d/f and top/d/d/f; `top` itself gets none.
    for (int i = 0; i < levels; ++i) {
        Check(::mkdirat(fd, name.c_str(), 0755) == 0, "mkdirat");
        const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        Check(child >= 0, "openat");
        fd = child;
        if (fileLength > 0) {
            const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            Check(file >= 0, "create f");
            const std::string data(static_cast<size_t>(fileLength), 'y');
            const bool ok = ::write(file, data.data(), data.size()) == static_cast<ssize_t>(data.size());
            ::close(file);
            Check(ok, "write f");
        }
    }
    ::close(fd);
}

// Everything a pipe gives until its writers have all closed it.
std::string ReadToEnd(int fd)
{
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

std::optional<std::string> Capture(const std::vector<std::string>& argv)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard output does not inherit close-on-exec, so it survives into the
    // program while both original pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The parent's write end must be closed by now, or the read would never see the end. The exit
    // status is not examined: a program that ran but failed still yields its output.
    const std::string out = spawned == 0 ? ReadToEnd(pipeFds[0]) : std::string();
    ::close(pipeFds[0]);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return out;
}

void RemoveTree(const std::string& path)
{
    // rm copes with trees deeper than PATH_MAX.
    Capture({"chmod", "-R", "u+rwx", "--", path});
    Capture({"rm", "-rf", "--", path});
}

Totals FindTotals(const std::string& folder)
{
    Totals t;
    // The doubled backslash leaves the newline escape for find to interpret. An output line "5 8"
    // adds 5 to bytes, 4096 to disk and 1 to files.
    const std::optional<std::string> out =
        Capture({"find", folder, "!", "-type", "d", "-printf", "%s %b\\n"});
    if (!out)
        return t;
    std::istringstream in(*out);
    int64_t length = 0;
    int64_t blocks = 0;
    while (in >> length >> blocks) {
        t.bytes += length;
        t.disk += blocks * 512;
        ++t.files;
    }
    return t;
}

// The count includes the descriptor opendir itself holds, so only differences between two calls
// are meaningful; -1 means the folder could not be opened.
int OpenDescriptorCount()
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    int n = 0;
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.')
            ++n;
    ::closedir(dir);
    return n;
}

std::optional<std::string> RunInChild(const std::function<std::string()>& job, unsigned fdLimit)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::alarm(120);
        const rlimit limit{fdLimit, fdLimit};
        bool ready = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
        // Groups go first and the user id last, because after giving up root the process could no
        // longer change its groups.
        if (ready && ::geteuid() == 0)
            ready = ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
                    ::setresuid(kNobody, kNobody, kNobody) == 0;
        if (!ready)
            ::_exit(3);
        const std::string result = job();
        const bool written =
            ::write(pipeFds[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(pipeFds[1]);
    // Reading comes before waiting: a result larger than the pipe's capacity would otherwise block
    // the child while the parent waits for its exit.
    const std::string out = ReadToEnd(pipeFds[0]);
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

}  // namespace measure_test
