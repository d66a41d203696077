#include "platform/nSaveTemporaries.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* Marker = ".saving-";

// The boot time in /proc/stat is whole seconds and follows changes of the wall clock: a start
// this much later than the last write still counts as possibly the writer's.
constexpr long long ClockSlackSeconds = 2;

// A number as std::to_string writes it (digits only, no leading zero), at most max.
bool ParseCanonical(const std::string& text, unsigned long long max, unsigned long long& value)
{
    if (text.empty() || (text[0] == '0' && text.size() > 1))
        return false;
    value = 0;
    for (const char digit : text)
    {
        if (digit < '0' || digit > '9')
            return false;
        value = value * 10 + unsigned(digit - '0');
        if (value > max)
            return false;
    }
    return true;
}

// The writer's process id when the name is "<prefix><pid>-<n>" exactly, else 0.
pid_t WriterOf(const char* name, const std::string& prefix)
{
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
        return 0;
    const std::string rest(name + prefix.size());
    const size_t dash = rest.find('-');
    unsigned long long pid = 0;
    unsigned long long number = 0;
    if (dash == std::string::npos || !ParseCanonical(rest.substr(0, dash), INT_MAX, pid) || pid == 0 ||
        !ParseCanonical(rest.substr(dash + 1), UINT_MAX, number))
        return 0;
    return pid_t(pid);
}

long long BootTimeSeconds()
{
    std::ifstream stat("/proc/stat");
    std::string key;
    long long value = 0;
    while (stat >> key)
    {
        if (key == "btime" && stat >> value)
            return value;
        stat.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return -1;
}

struct ProcessState
{
    bool zombie = false;
    long long startSeconds = 0; // since the epoch
};

// From /proc/<pid>/stat: the state is the first field after the command's closing parenthesis
// (the command may hold blanks and parentheses itself), the start time in clock ticks since boot
// the twentieth.
bool ReadProcessState(pid_t pid, ProcessState& state)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    const long long boot = BootTimeSeconds();
    if (close == std::string::npos || ticksPerSecond <= 0 || boot < 0)
        return false;
    std::istringstream fields(text.substr(close + 1));
    std::string status;
    std::string skipped;
    fields >> status;
    for (int field = 4; field < 22; ++field)
        fields >> skipped;
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks) || status.empty())
        return false;
    state.zombie = status == "Z" || status == "X";
    state.startSeconds =
        boot + static_cast<long long>(startTicks / static_cast<unsigned long long>(ticksPerSecond));
    return true;
}

bool IsWriterGone(pid_t pid, long long lastWriteSeconds)
{
    if (::kill(pid, 0) != 0)
        return errno == ESRCH;
    ProcessState state;
    if (!ReadProcessState(pid, state))
        return false;
    return state.zombie || state.startSeconds > lastWriteSeconds + ClockSlackSeconds;
}
} // namespace

std::string SaveTemporaryPath(const std::string& target, pid_t pid, unsigned number)
{
    return target + Marker + std::to_string(pid) + "-" + std::to_string(number);
}

void RemoveAbandonedSaveTemporaries(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty())
        return;
    const std::string prefix = name + Marker;
    DIR* listing = ::opendir(directory.c_str());
    if (!listing)
        return;
    const int folder = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing))
    {
        const pid_t writer = WriterOf(entry->d_name, prefix);
        struct stat info;
        if (writer == 0 || ::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        if (IsWriterGone(writer, static_cast<long long>(info.st_mtime)))
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(listing);
}
