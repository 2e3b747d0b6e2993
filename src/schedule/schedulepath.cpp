/*
 * Decides, within the constructor, whether a path can hold the schedule and which file that is.
 * look() resolves a link at the path, checks the folder and the length of the name, then hands
 * over to lookInside(), which checks the kind and the first bytes of what is there. The first
 * check that fails leaves its reason in why and ends the looking. The getters only report what was
 * found then; they do not look again.
 */
#include "schedule/schedulepath.h"

#include "schedule/scheduletext.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What every SQLite database begins with.
const char SqliteHeader[] = "SQLite format 3";

// The longest name that is put beside the file: the name it is moved aside
// under, with its stamp and a number, and SQLite's journal after that.
const int LongestSuffix = int(sizeof ".unusable-20261223T141500-99-journal") - 1;

// Closes what was opened however the looking ends.
class Descriptor
{
public:
    // Takes over the descriptor. The -1 of a failed open may be passed too, and nothing is closed
    // for it.
    explicit Descriptor(int aDescriptor) : descriptor(aDescriptor) {}
    ~Descriptor()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return descriptor; }

private:
    int descriptor;
};

QString kindOf(mode_t aMode)
{
    if (S_ISDIR(aMode))
        return ScheduleText::isFolder();
    if (S_ISFIFO(aMode))
        return ScheduleText::isPipe();
    if (S_ISCHR(aMode) || S_ISBLK(aMode))
        return ScheduleText::isDevice();
    if (S_ISSOCK(aMode))
        return ScheduleText::isSocket();
    // Also reached with a mode of 0, which a failed fstat leaves in the zeroed struct.
    return ScheduleText::isNoFile();
}

}

SchedulePath::SchedulePath(const QString &aPath) : target(aPath)
{
    look(aPath);
    // Until here why holds a bare clause; it becomes a full line about the path as given, not the
    // file a link names.
    if (!why.isEmpty())
        why = ScheduleText::refused(aPath, why);
}

QString SchedulePath::refusal() const
{
    return why;
}

QString SchedulePath::file() const
{
    return target;
}

// A denied read leaves refusal() empty, so a caller has to ask both.
bool SchedulePath::unreadable() const
{
    return denied;
}

void SchedulePath::look(const QString &aPath)
{
    const QByteArray name = QFile::encodeName(aPath);
    struct stat link = {};
    if (::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
        struct stat named = {};
        if (::stat(name.constData(), &named) != 0) {
            why = ScheduleText::danglingLink();
            return;
        }
        if (!S_ISREG(named.st_mode) || named.st_uid != ::geteuid()) {
            why = ScheduleText::foreignLink();
            return;
        }
        // From here on the checks concern the file itself and its own folder; lookInside() would
        // turn the link away.
        target = QFileInfo(aPath).canonicalFilePath();
    }
    const QFileInfo info(target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    struct stat folderStatus = {};
    if (::stat(folder.constData(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode)) {
        why = ScheduleText::noFolder(info.absolutePath());
        return;
    }
    // Where the folder allows 255 bytes, the suffix of 36 leaves 219 for the name. Without a known
    // limit pathconf gives -1 and the check is skipped.
    const long longest = ::pathconf(folder.constData(), _PC_NAME_MAX);
    if (longest > 0 && QFile::encodeName(info.fileName()).size() + LongestSuffix > longest) {
        why = ScheduleText::nameTooLong(int(longest - LongestSuffix));
        return;
    }
    lookInside(target);
}

// Opened first for its kind alone, which opens nothing that is there; then,
// when it is a file, for reading its first bytes.
void SchedulePath::lookInside(const QString &aPath)
{
    const QByteArray name = QFile::encodeName(aPath);
    const Descriptor place(::open(name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (place.get() < 0) {
        if (errno == ENOENT)
            return;
        why = errno == ELOOP ? ScheduleText::foreignLink()
                             : ScheduleText::cannotLook(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    struct stat status = {};
    if (::fstat(place.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        why = kindOf(status.st_mode);
        return;
    }
    // The name may have come to mean something else since the first open, hence the flags against
    // links and waiting, and the comparison of device and inode below.
    const Descriptor contents(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (contents.get() < 0) {
        if (errno == EACCES || errno == EPERM)
            denied = true;
        else if (errno != ENOENT)
            why = ScheduleText::cannotLook(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    struct stat opened = {};
    if (::fstat(contents.get(), &opened) != 0 || opened.st_dev != status.st_dev || opened.st_ino != status.st_ino
        || !S_ISREG(opened.st_mode)) {
        why = kindOf(opened.st_mode);
        return;
    }
    // An empty file is taken as a new schedule.
    if (opened.st_size == 0)
        return;
    // The array is 16 bytes, the closing zero included, which is part of SQLite's header too. A
    // file of 1 to 15 bytes gives a short read and is refused.
    char header[sizeof SqliteHeader] = {};
    if (::pread(contents.get(), header, sizeof header, 0) != ssize_t(sizeof header)
        || std::memcmp(header, SqliteHeader, sizeof header) != 0)
        why = ScheduleText::notSqlite();
}
