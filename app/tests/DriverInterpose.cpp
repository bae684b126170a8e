// The driver's own write() and rename(): every call of the program's code
// (and of the libraries that call them) comes here first and goes on to the
// system unchanged, unless the driver was told to die in one of them:
//
//   QUENDAL_KILL_AT=write:<text>@<bytes>   the process is killed (SIGKILL)
//       instead of the first write that would take a file whose path holds
//       <text> past <bytes> bytes;
//   QUENDAL_KILL_AT=rename:<text>#<n>      killed right before the <n>-th
//       rename onto a path holding <text>;
// and every send() (a statement on its way to the server) is told to the
// driver first, which counts them and may die there (send:<n>).
//
// No system header that declares write() or rename() is included here, so
// that these definitions need not repeat their exception specifications.

#include <cstddef>
#include <cstring>

#include <sys/syscall.h>

extern "C" long syscall(long number, ...);

// The driver's side (KilledMidwayDriver.cpp).
extern "C" void quendalDriverKilled(const char* what, const char* path, long offset);
extern "C" void quendalDriverRenamed(const char* to);
extern "C" void quendalDriverSending();

namespace {

constexpr int kAtFdCwd = -100;
constexpr int kSeekCur = 1;

bool g_armed = false;
bool g_write = false;
char g_pattern[512] = {};
long g_limit = 0;
int g_renameCount = 0;
int g_renameAt = 0;

bool pathOf(int fd, char* out, std::size_t size)
{
    char link[64] = "/proc/self/fd/";
    // fd in decimal
    char digits[16];
    int n = 0;
    unsigned v = unsigned(fd);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v && n < 15);
    std::size_t at = std::strlen(link);
    while (n > 0)
        link[at++] = digits[--n];
    link[at] = '\0';
    const long got = syscall(SYS_readlinkat, kAtFdCwd, link, out, size - 1);
    if (got <= 0)
        return false;
    out[got] = '\0';
    return true;
}

} // namespace

extern "C" void quendalDriverArmWrite(const char* pattern, long limit)
{
    std::strncpy(g_pattern, pattern, sizeof g_pattern - 1);
    g_limit = limit;
    g_write = true;
    g_armed = true;
}

extern "C" void quendalDriverArmRename(const char* pattern, int nth)
{
    std::strncpy(g_pattern, pattern, sizeof g_pattern - 1);
    g_renameAt = nth;
    g_write = false;
    g_armed = true;
}

extern "C" long write(int fd, const void* buffer, std::size_t count)
{
    if (g_armed && g_write && fd > 2) {
        char path[4096];
        if (pathOf(fd, path, sizeof path) && std::strstr(path, g_pattern)) {
            const long offset = syscall(SYS_lseek, fd, 0L, kSeekCur);
            // Killed between two writes, as a signal would find it.
            if (offset >= 0 && offset + long(count) > g_limit)
                quendalDriverKilled("write", path, offset);
        }
    }
    return syscall(SYS_write, fd, buffer, count);
}

extern "C" int rename(const char* from, const char* to)
{
    if (g_armed && !g_write && std::strstr(to, g_pattern) && ++g_renameCount == g_renameAt)
        quendalDriverKilled("rename", to, 0);
    const int done = int(syscall(SYS_renameat, kAtFdCwd, from, kAtFdCwd, to));
    if (done == 0)
        quendalDriverRenamed(to);
    return done;
}

extern "C" long send(int fd, const void* buffer, std::size_t count, int flags)
{
    quendalDriverSending();
    return syscall(SYS_sendto, fd, buffer, count, flags, nullptr, 0);
}
