#include "platform/unixsignals.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <csignal>

namespace {

#ifdef PROGRAM_PATH
// Whether the process of the id given catches SIGTERM, from its status in
// /proc: a program sent the signal before its handler is in place dies.
bool catchesTermination(qint64 aPid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(aPid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1U;
    }
    return false;
}
#endif

// Runs the application's event loop with a guard that ends it with 99 should
// nothing else end it within a few seconds.
int execGuarded()
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(5000);
    return QCoreApplication::exec();
}

}

class TestUnixSignals : public QObject
{
    Q_OBJECT

private slots:
    void terminationEndsEventLoopWithSuccess();
    void terminationEndsOpenModalScreen();
    void terminationAfterHandlerGoneIsDefault();
    void programEndsWithSuccessOnTermination();
};

void TestUnixSignals::terminationEndsEventLoopWithSuccess()
{
    const UnixSignals termination(nullptr);
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QCOMPARE(execGuarded(), 0);
}

void TestUnixSignals::terminationEndsOpenModalScreen()
{
    const UnixSignals termination(nullptr);
    int modalResult = -1;
    QTimer::singleShot(0, [&modalResult] {
        QDialog screen;
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        modalResult = screen.exec();
    });
    QCOMPARE(execGuarded(), 0);
    QCOMPARE(modalResult, int(QDialog::Rejected));
}

void TestUnixSignals::terminationAfterHandlerGoneIsDefault()
{
    {
        const UnixSignals termination(nullptr);
    }
    struct sigaction current = {};
    QCOMPARE(::sigaction(SIGTERM, nullptr, &current), 0);
    QVERIFY(current.sa_handler == SIG_DFL);
}

void TestUnixSignals::programEndsWithSuccessOnTermination()
{
#ifndef PROGRAM_PATH
    QSKIP("the program is not run where it is cross-built");
#else
    QProcess program;
    program.start(QStringLiteral(PROGRAM_PATH), {QStringLiteral("-platform"), QStringLiteral("offscreen")});
    QVERIFY(program.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(catchesTermination(program.processId()), 3000);
    program.terminate();
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
#endif
}

QTEST_MAIN(TestUnixSignals)
#include "tst_unixsignals.moc"
