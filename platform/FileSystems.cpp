/*
 * Examines an open folder through its descriptor to tell whether a walk has come upon a pseudo
 * file system, and reports how much the process has read from block devices. The examination goes
 * from cheap to dear: fstat, then fstatfs where the device changes, then the mount table where the
 * magic number leaves it open. Both queries can be replaced through static slots that the scoped
 * overrides fill.
 */
#include "platform/FileSystems.h"

#include "platform/UniqueFd.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace {

struct PseudoType {
    std::string_view name;
    unsigned long magic;  // statfs f_type; 0 where the kernel shares it with a data file system
};

// linux/magic.h. devtmpfs reports the number of tmpfs or of ramfs, which hold files (a ramfs
// or tmpfs mount is walked as any other); for those numbers the mount table tells.
constexpr std::array<PseudoType, 21> kPseudoTypes = {{
    {"proc", 0x9fa0},           {"sysfs", 0x62656572},       {"devtmpfs", 0},
    {"devpts", 0x1cd1},         {"cgroup", 0x27e0eb},        {"cgroup2", 0x63677270},
    {"debugfs", 0x64626720},    {"tracefs", 0x74726163},     {"securityfs", 0x73636673},
    {"pstore", 0x6165676c},     {"bpf", 0xcafe4a11},         {"configfs", 0x62656570},
    {"fusectl", 0x65735543},    {"mqueue", 0x19800202},      {"hugetlbfs", 0x958458f6},
    {"autofs", 0x0187},         {"binfmt_misc", 0x42494e4d}, {"efivarfs", 0xde5e81e4},
    {"rpc_pipefs", 0x67596969}, {"nsfs", 0x6e736673},        {"selinuxfs", 0xf97cff8c},
}};

constexpr unsigned long kTmpfsMagic = 0x01021994;
constexpr unsigned long kRamfsMagic = 0x858458f6;

bool IsPseudoMagic(unsigned long magic)
{
    for (const PseudoType& type : kPseudoTypes) {
        // A 0 in the table must not match any file system: devtmpfs is found by name alone.
        if (type.magic != 0 && type.magic == magic)
            return true;
    }
    return false;
}

// The type that /proc/self/mountinfo gives the file system on `device`; empty when none.
std::string MountTableType(dev_t device)
{
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER
        std::istringstream fields(line);
        std::string id, parent, numbers, field;
        fields >> id >> parent >> numbers;
        unsigned major = 0, minor = 0;
        if (std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) != 2 || makedev(major, minor) != device)
            continue;
        // The optional fields vary in number, so the lone dash marks where the type follows. In
        // "25 1 0:5 / /dev rw shared:2 - devtmpfs udev rw" the loop drops four fields and the
        // dash, and the type read next is devtmpfs.
        while (fields >> field && field != "-") {
        }
        std::string type;
        fields >> type;
        return type;
    }
    return {};
}

FolderExamination& Slot()
{
    static FolderExamination slot;
    return slot;
}

}  // namespace

bool IsPseudoFileSystemType(std::string_view type)
{
    for (const PseudoType& pseudo : kPseudoTypes) {
        if (pseudo.name == type)
            return true;
    }
    return false;
}

FolderMount ExamineFolderOnDisk(int fd, const dev_t* parentDevice)
{
    FolderMount mount;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return mount;
    // If fstatfs fails below, the folder still counts as known, and as not pseudo.
    mount.known = true;
    mount.device = st.st_dev;
    mount.inode = st.st_ino;
    // On the parent's device pseudo stays false, even inside a pseudo file system. With a null
    // parent a folder deep in one can be marked, not just its root.
    if (parentDevice != nullptr && *parentDevice == st.st_dev)
        return mount;
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return mount;
    const auto magic = static_cast<unsigned long>(fs.f_type);
    // A tmpfs and a devtmpfs both report 0x01021994; the table's "tmpfs" is not in the list and
    // gives false, "devtmpfs" gives true. An unreadable table gives an empty type, so false.
    mount.pseudo = IsPseudoMagic(magic) || ((magic == kTmpfsMagic || magic == kRamfsMagic) &&
                                            IsPseudoFileSystemType(MountTableType(st.st_dev)));
    return mount;
}

namespace {

BlocksRead& BlocksReadSlot()
{
    static BlocksRead slot;
    return slot;
}

}  // namespace

int64_t BlocksReadByThisProcess()
{
    if (BlocksReadSlot())
        return BlocksReadSlot()();
    struct rusage usage {};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    return usage.ru_inblock;
}

FolderMount ExamineFolder(int fd, const dev_t* parentDevice)
{
    // An override that wants the real answer must call ExamineFolderOnDisk(); calling
    // ExamineFolder() would lead straight back into itself.
    return Slot() ? Slot()(fd, parentDevice) : ExamineFolderOnDisk(fd, parentDevice);
}

ScopedFolderExaminationOverride::ScopedFolderExaminationOverride(FolderExamination examination)
    : ScopedOverride(Slot(), std::move(examination))
{
}

ScopedBlocksReadOverride::ScopedBlocksReadOverride(BlocksRead blocksRead)
    : ScopedOverride(BlocksReadSlot(), std::move(blocksRead))
{
}

}  // namespace platform
