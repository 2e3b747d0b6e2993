#include "share/sharesettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class TestShareSettings : public QObject
{
    Q_OBJECT

private slots:
    void addressIsTakenOrRefused_data();
    void addressIsTakenOrRefused();
    void passwordFileIsTakenOrRefused_data();
    void passwordFileIsTakenOrRefused();
    void passwordComesFromSystemdsCredential();
};

void TestShareSettings::addressIsTakenOrRefused_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("user");
    // Addresses are only read here, never contacted: the settings make no
    // connection. Only the rows whose point is another machine name one;
    // those just past loopback (128.0.0.1, ::2) show where plain http stops
    // being allowed.
    QTest::newRow("https with user") << "https://crane@127.0.0.1:5232/dav/site/" << true
                                     << "https://127.0.0.1:5232/dav/site/"
                                     << "crane";
    QTest::newRow("https without user") << "https://127.0.0.1:8443/dav/site" << true
                                        << "https://127.0.0.1:8443/dav/site/"
                                        << "";
    QTest::newRow("user needing escapes")
        << "https://site%20crane@127.0.0.1:5232/dav/" << true << "https://127.0.0.1:5232/dav/"
        << "site crane";
    QTest::newRow("http to localhost") << "http://crane@localhost:5232/crane/site/" << true
                                       << "http://localhost:5232/crane/site/"
                                       << "crane";
    QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:5232/site/" << true << "http://127.0.0.1:5232/site/"
                                       << "";
    QTest::newRow("http to 127.1.2.3") << "http://127.1.2.3/site/" << true << "http://127.1.2.3/site/"
                                       << "";
    QTest::newRow("http to ::1") << "http://[::1]:5232/site/" << true << "http://[::1]:5232/site/"
                                 << "";
    QTest::newRow("http elsewhere") << "http://office.example/dav/site/" << false << ""
                                    << "";
    QTest::newRow("http to a name like loopback") << "http://127.0.0.1.office.example/dav/" << false << ""
                                                  << "";
    QTest::newRow("http to 128.0.0.1") << "http://128.0.0.1/dav/" << false << ""
                                       << "";
    QTest::newRow("http to ::2") << "http://[::2]/dav/" << false << ""
                                 << "";
    QTest::newRow("password in address") << "https://crane:secret@127.0.0.1:5232/dav/" << false << ""
                                         << "";
    QTest::newRow("another scheme") << "ftp://127.0.0.1/dav/" << false << ""
                                    << "";
    QTest::newRow("no host") << "https:///dav/site/" << false << ""
                             << "";
    QTest::newRow("no address") << "" << false << ""
                                << "";
    QTest::newRow("a path alone") << "/dav/site/" << false << ""
                                  << "";
}

void TestShareSettings::addressIsTakenOrRefused()
{
    QFETCH(QString, address);
    QFETCH(bool, taken);
    QFETCH(QString, collection);
    QFETCH(QString, user);
    ShareSettings settings;
    QCOMPARE(settings.setAddress(address), taken);
    QCOMPARE(settings.error().isEmpty(), taken);
    if (!taken) {
        QVERIFY(!settings.error().contains(QLatin1String("secret")));
        return;
    }
    QCOMPARE(settings.collection().toString(), collection);
    QCOMPARE(settings.userName(), user);
}

void TestShareSettings::passwordFileIsTakenOrRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("reason");
    QTest::newRow("owner reads and writes") << "file" << QByteArray("s3cret\n") << 0600 << "s3cret"
                                            << "";
    QTest::newRow("owner reads") << "file" << QByteArray("s3cret") << 0400 << "s3cret"
                                 << "";
    QTest::newRow("one newline stripped") << "file" << QByteArray("s3cret\n\n") << 0600 << "s3cret\n"
                                          << "";
    QTest::newRow("line end of a file written on Windows stripped")
        << "file" << QByteArray("s3cret\r\n") << 0600 << "s3cret"
        << "";
    QTest::newRow("one Windows line end stripped") << "file" << QByteArray("s3cret\r\n\r\n") << 0600 << "s3cret\r\n"
                                                   << "";
    QTest::newRow("carriage return alone kept") << "file" << QByteArray("s3cret\r") << 0600 << "s3cret\r"
                                                << "";
    QTest::newRow("spaces kept") << "file" << QByteArray(" pass word \n") << 0600 << " pass word "
                                 << "";
    QTest::newRow("letters beyond ascii") << "file" << QByteArray("Pässwört\n") << 0600 << "Pässwört"
                                          << "";
    QTest::newRow("group reads") << "file" << QByteArray("s3cret\n") << 0640 << ""
                                 << "read by others";
    QTest::newRow("others read") << "file" << QByteArray("s3cret\n") << 0604 << ""
                                 << "read by others";
    QTest::newRow("group writes") << "file" << QByteArray("s3cret\n") << 0620 << ""
                                  << "read by others";
    QTest::newRow("empty") << "file" << QByteArray("\n") << 0600 << ""
                           << "empty";
    QTest::newRow("too long") << "file" << QByteArray(5000, 'x') << 0600 << ""
                              << "too long";
    QTest::newRow("another user's") << "foreign" << QByteArray("s3cret\n") << 0600 << ""
                                    << "another user";
    QTest::newRow("folder") << "folder" << QByteArray() << 0700 << ""
                            << "not a regular file";
    QTest::newRow("pipe") << "pipe" << QByteArray() << 0600 << ""
                          << "not a regular file";
    QTest::newRow("link to a good file") << "link" << QByteArray("s3cret\n") << 0600 << ""
                                         << "symbolic link";
    QTest::newRow("missing") << "missing" << QByteArray() << 0600 << ""
                             << "cannot be read";
}

void TestShareSettings::passwordFileIsTakenOrRefused()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(QString, password);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("share-password"));
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("folder")) {
        QVERIFY(::mkdir(name.constData(), static_cast<mode_t>(mode)) == 0);
    } else if (kind == QLatin1String("pipe")) {
        QVERIFY(::mkfifo(name.constData(), static_cast<mode_t>(mode)) == 0);
    } else if (kind != QLatin1String("missing")) {
        const QString target = kind == QLatin1String("link") ? folder.filePath(QStringLiteral("real")) : path;
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
        file.close();
        QVERIFY(::chmod(QFile::encodeName(target).constData(), static_cast<mode_t>(mode)) == 0);
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(target, path));
        if (kind == QLatin1String("foreign")) {
            if (::geteuid() != 0)
                QSKIP("Only root can give a file to another user.");
            // The user nobody, as Debian numbers it.
            QVERIFY(::chown(name.constData(), 65534, 65534) == 0);
        }
    }

    ShareSettings settings;
    const bool taken = settings.readPassword(path);
    QCOMPARE(taken, reason.isEmpty());
    QCOMPARE(settings.password(), password);
    QVERIFY2(settings.error().contains(reason), qPrintable(settings.error()));
    QVERIFY(!settings.error().contains(QLatin1String("s3cret")));
}

void TestShareSettings::passwordComesFromSystemdsCredential()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ShareSettings settings;
    qunsetenv("CREDENTIALS_DIRECTORY");
    QVERIFY(!settings.readCredential());
    QVERIFY(settings.error().contains(QLatin1String("CREDENTIALS_DIRECTORY")));

    QFile file(folder.filePath(QStringLiteral("share-password")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("from-systemd\n");
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner));
    qputenv("CREDENTIALS_DIRECTORY", QFile::encodeName(folder.path()));
    QVERIFY2(settings.readCredential(), qPrintable(settings.error()));
    QCOMPARE(settings.password(), QStringLiteral("from-systemd"));
    qunsetenv("CREDENTIALS_DIRECTORY");
}

QTEST_GUILESS_MAIN(TestShareSettings)
#include "tst_sharesettings.moc"
