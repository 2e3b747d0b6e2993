#ifndef SHARESETTINGS_H
#define SHARESETTINGS_H

#include <QString>
#include <QUrl>

// Where the board shares its schedule and how it signs in: the calendar
// collection's address, which may name the user
// (https://crane@office.example/dav/site/), and the password, read from a
// file that only its owner may read or, in the kiosk, from the credential
// systemd hands the service. The password is never written to a log.
class ShareSettings
{
public:
    // False, with the reason in error(), for an address that is no
    // collection to share through: not https (plain http only to this
    // machine), no host, or a password in it, where logs and process lists
    // would show it.
    bool setAddress(const QString &aAddress);
    // Reads the password from aPath, less one trailing line end (\n or
    // \r\n). False, with the reason in error(), when the file is not a
    // regular file of the user's own that no one else may read, or holds
    // no password.
    bool readPassword(const QString &aPath);
    // The same for the credential share-password in the folder systemd names
    // in CREDENTIALS_DIRECTORY.
    bool readCredential();

    QUrl collection() const;
    QString userName() const;
    QString password() const;
    QString error() const;

private:
    bool refuse(const QString &aWhy);

    QUrl address;
    QString user;
    QString secret;
    QString why;
};

#endif
