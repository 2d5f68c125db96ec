#include "platform/ProcessStartCommon.h"

#include "platform/UniqueFd.h"
#include "platform/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform {

// The double fork: the intermediate child exits at once, so the program is re-parented to
// init and never becomes our zombie. A close-on-exec pipe tells whether exec succeeded.
bool SpawnDetached(const QByteArray& program, const QList<QByteArray>& args)
{
    std::vector<char*> argv;
    QByteArray programCopy = program;
    QList<QByteArray> argsCopy = args;
    argv.push_back(programCopy.data());
    for (QByteArray& a : argsCopy)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]);

    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            const int err = errno;
            WriteAll(writeEnd.get(), &err, sizeof err);
            ::_exit(1);
        }
        if (grandchild > 0)
            ::_exit(0);
        ::execvp(argv[0], argv.data());
        const int err = errno;
        WriteAll(writeEnd.get(), &err, sizeof err);
        ::_exit(127);
    }
    writeEnd.reset();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    do {
        n = ::read(readEnd.get(), &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    // Nothing read: the pipe was closed by a successful exec.
    return n == 0;
}

}  // namespace platform
