// Loaded with LD_PRELOAD into a program under test: every fsync() and
// fdatasync() it makes is written, with the path of the file or folder it
// synced, as a line to the file named by SYNC_PROBE_LOG. A process killed by
// a power cut loses whatever of its writes was not synced; a process killed
// by a signal loses nothing, so only counting the syncs shows what a power
// cut would take.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

void note(const char *aCall, int aFd)
{
    const char *log = std::getenv("SYNC_PROBE_LOG");
    if (!log)
        return;
    const int saved = errno;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", aFd);
    char path[4096];
    ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length < 0)
        length = 0;
    path[length] = '\0';
    char line[sizeof path + 32];
    const int size = std::snprintf(line, sizeof line, "%s %s\n", aCall, path);
    const int out = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (out >= 0) {
        if (::write(out, line, size_t(size)) != size)
            std::fputs("syncprobe: the log is short of a line\n", stderr);
        ::close(out);
    }
    errno = saved;
}

template<typename Function> Function next(const char *aName)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, aName));
}

}

extern "C" {

int fsync(int aFd)
{
    static const auto real = next<int (*)(int)>("fsync");
    const int result = real(aFd);
    note("fsync", aFd);
    return result;
}

int fdatasync(int aFd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    const int result = real(aFd);
    note("fdatasync", aFd);
    return result;
}

// A library loaded bound to itself (RTLD_DEEPBIND), as the program loads
// SQLite's, finds the C library's syncs before these; loaded plainly, it
// finds these, and does all else as before.
void *dlopen(const char *aFile, int aMode)
{
    static const auto real = next<void *(*)(const char *, int)>("dlopen");
    return real(aFile, aMode & ~RTLD_DEEPBIND);
}
}
