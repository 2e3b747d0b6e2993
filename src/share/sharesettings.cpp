/*
 * Checks and holds what is needed to sign in to the shared calendar. An address is taken apart
 * into a user name and an address without one; a password comes from a file, directly or through
 * the credentials folder, and both ways end in the same checks. Each step that fails goes through
 * refuse(), which keeps the reason for error(), and a later success clears it.
 */
#include "share/sharesettings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// More than any password, and little enough to read at once.
const qsizetype LongestPassword = 4096;

// 127.0.0.0/8 written out in four parts, as an address of this machine.
bool isLoopbackV4(const QString &aHost)
{
    // Empty parts are kept by split(), so 127..0.1 has four parts and fails at the empty one,
    // while the short form 127.1 has two and is not accepted.
    const QStringList parts = aHost.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        bool number = false;
        const int value = part.toInt(&number);
        if (!number || value < 0 || value > 255)
            return false;
    }
    return parts.first().toInt() == 127;
}

bool isLoopback(const QString &aHost)
{
    // Compared as text, with no name looked up. QUrl gives an IPv6 host without its brackets,
    // hence the bare ::1.
    const QString host = aHost.toLower();
    return host == QLatin1String("localhost") || host == QLatin1String("::1") || isLoopbackV4(host);
}

// Closes a file on every way out.
class OpenFile
{
public:
    explicit OpenFile(int aDescriptor) : descriptor(aDescriptor) {}
    ~OpenFile()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    // A copy would close the same descriptor a second time.
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    int get() const { return descriptor; }

private:
    int descriptor;
};

}

bool ShareSettings::setAddress(const QString &aAddress)
{
    const QUrl url(aAddress.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return refuse(QStringLiteral("The share address is not a web address."));
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return refuse(QStringLiteral("The share address must start with https://."));
    if (url.host().isEmpty())
        return refuse(QStringLiteral("The share address names no server."));
    if (scheme == QLatin1String("http") && !isLoopback(url.host()))
        return refuse(QStringLiteral("The share address must start with https://: plain http:// would send the "
                                     "password unprotected; it is taken only for this machine's own server."));
    if (!url.password().isEmpty())
        return refuse(QStringLiteral("The share address holds a password: give it in a password file instead."));
    user = url.userName(QUrl::FullyDecoded);
    address = url.adjusted(QUrl::RemoveUserInfo | QUrl::NormalizePathSegments);
    // A collection is a folder, and a server tells a folder by its slash.
    if (!address.path().endsWith(QLatin1Char('/')))
        address.setPath(address.path() + QLatin1Char('/'));
    why.clear();
    return true;
}

bool ShareSettings::readPassword(const QString &aPath)
{
    // Cleared first, so that a failed read leaves no earlier password in use.
    secret.clear();
    // Not following a link, and not waiting on a pipe: what is opened is
    // then checked as it is, not as its name was a moment before.
    const OpenFile file(::open(QFile::encodeName(aPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        // Copied at once, since a later call may change errno.
        const int code = errno;
        if (code == ELOOP)
            return refuse(QStringLiteral("The password file %1 is a symbolic link, not a file.").arg(aPath));
        return refuse(QStringLiteral("The password file %1 cannot be read: %2.")
                          .arg(aPath, QString::fromLocal8Bit(std::strerror(code))));
    }
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0)
        return refuse(QStringLiteral("The password file %1 cannot be read.").arg(aPath));
    if (!S_ISREG(status.st_mode))
        return refuse(QStringLiteral("The password file %1 is not a regular file.").arg(aPath));
    if (status.st_uid != ::geteuid())
        return refuse(QStringLiteral("The password file %1 belongs to another user.").arg(aPath));
    // Any permission bit for group or others refuses the file: 0640 fails, 0600 and 0400 pass.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return refuse(
            QStringLiteral("The password file %1 may be read by others: only its owner may (chmod 600).").arg(aPath));
    // One byte more than the limit, so that a file that is too long shows itself without being
    // read whole.
    QByteArray content(LongestPassword + 1, '\0');
    qsizetype length = 0;
    // A read may give fewer bytes than asked for, so it goes on until the end of the file or a
    // full buffer.
    while (length < content.size()) {
        const ssize_t got = ::read(file.get(), content.data() + length, static_cast<size_t>(content.size() - length));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refuse(QStringLiteral("The password file %1 cannot be read.").arg(aPath));
        if (got == 0)
            break;
        length += got;
    }
    // Measured before the line end is taken off, which therefore counts towards the limit.
    if (length > LongestPassword)
        return refuse(QStringLiteral("The password file %1 is too long to hold a password.").arg(aPath));
    content.truncate(length);
    // One line end, as an editor leaves it, on Windows too.
    if (content.endsWith("\r\n"))
        content.chop(2);
    else if (content.endsWith('\n'))
        content.chop(1);
    // A file with nothing but a line end is refused here too.
    if (content.isEmpty())
        return refuse(QStringLiteral("The password file %1 is empty.").arg(aPath));
    secret = QString::fromUtf8(content);
    why.clear();
    return true;
}

bool ShareSettings::readCredential()
{
    const QString folder = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
    if (folder.isEmpty())
        return refuse(QStringLiteral("systemd passed no credentials (CREDENTIALS_DIRECTORY is not set)."));
    return readPassword(QDir(folder).filePath(QStringLiteral("share-password")));
}

QUrl ShareSettings::collection() const
{
    return address;
}

QString ShareSettings::userName() const
{
    return user;
}

QString ShareSettings::password() const
{
    return secret;
}

QString ShareSettings::error() const
{
    return why;
}

bool ShareSettings::refuse(const QString &aWhy)
{
    // Returns false every time, so that a check can record its reason and fail in one statement.
    why = aWhy;
    return false;
}
