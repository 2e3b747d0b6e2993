/*
 * Checks that SIGTERM and SIGHUP end a program with success while a UnixSignals object is alive,
 * and that the object leaves signal handling as it found it. The in-process tests raise the signal
 * in the test process itself, so the object has to exist before the signal is raised. The last
 * test instead starts the program as a child process and signals it from outside. Each test runs
 * once per signal, from one shared set of rows.
 */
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
// Whether the process of the id given catches aSignal, from its status in
// /proc: a program sent the signal before its handler is in place dies.
bool catches(qint64 aPid, int aSignal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(aPid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The mask is hexadecimal, with signal n at bit n - 1: SIGTERM, 15, is bit 14 (0x4000) and
        // SIGHUP, 1, is bit 0.
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (aSignal - 1)) & 1U;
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
    // The tests expect 0, so 99 turns a hang into a failed comparison.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(5000);
    return QCoreApplication::exec();
}

// The rows of every test: each signal that ends the program as a stop does.
void endingSignalRows()
{
    QTest::addColumn<int>("ending");
    QTest::newRow("SIGTERM, a stop") << int(SIGTERM);
    QTest::newRow("SIGHUP, a hung-up console") << int(SIGHUP);
}

}

class TestUnixSignals : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its _data namesake by name, so the two must be renamed together.
    void terminationEndsEventLoopWithSuccess_data();
    void terminationEndsEventLoopWithSuccess();
    void terminationEndsOpenModalScreen_data();
    void terminationEndsOpenModalScreen();
    void terminationAfterHandlerGoneIsAsBefore_data();
    void terminationAfterHandlerGoneIsAsBefore();
    void signalIgnoredFromTheStartStaysIgnored_data();
    void signalIgnoredFromTheStartStaysIgnored();
    void programEndsWithSuccessOnTermination_data();
    void programEndsWithSuccessOnTermination();
};

void TestUnixSignals::terminationEndsEventLoopWithSuccess_data()
{
    endingSignalRows();
}

void TestUnixSignals::terminationEndsEventLoopWithSuccess()
{
    QFETCH(int, ending);
    const UnixSignals termination(nullptr);
    // The zero timer fires only once the loop runs, so the signal meets a running loop.
    QTimer::singleShot(0, [ending] { std::raise(ending); });
    QCOMPARE(execGuarded(), 0);
}

void TestUnixSignals::terminationEndsOpenModalScreen_data()
{
    endingSignalRows();
}

void TestUnixSignals::terminationEndsOpenModalScreen()
{
    QFETCH(int, ending);
    const UnixSignals termination(nullptr);
    // Neither Rejected (0) nor Accepted (1), so a dialog that never returned is noticed.
    int modalResult = -1;
    QTimer::singleShot(0, [&modalResult, ending] {
        QDialog screen;
        // Set before exec() blocks, this fires inside the dialog's own loop, with two loops to
        // unwind.
        QTimer::singleShot(0, [ending] { std::raise(ending); });
        modalResult = screen.exec();
    });
    QCOMPARE(execGuarded(), 0);
    QCOMPARE(modalResult, int(QDialog::Rejected));
}

void TestUnixSignals::terminationAfterHandlerGoneIsAsBefore_data()
{
    endingSignalRows();
}

void TestUnixSignals::terminationAfterHandlerGoneIsAsBefore()
{
    QFETCH(int, ending);
    struct sigaction before = {};
    QCOMPARE(::sigaction(ending, nullptr, &before), 0);
    {
        // The closing brace destroys the object, so the next query sees what its destructor left.
        const UnixSignals termination(nullptr);
    }
    struct sigaction after = {};
    QCOMPARE(::sigaction(ending, nullptr, &after), 0);
    QVERIFY(after.sa_handler == before.sa_handler);
}

void TestUnixSignals::signalIgnoredFromTheStartStaysIgnored_data()
{
    endingSignalRows();
}

// A program started under nohup is not ended by the hang-up it was started
// to outlive.
void TestUnixSignals::signalIgnoredFromTheStartStaysIgnored()
{
    QFETCH(int, ending);
    std::signal(ending, SIG_IGN);
    struct sigaction whileRunning = {};
    struct sigaction afterwards = {};
    {
        const UnixSignals termination(nullptr);
        QCOMPARE(::sigaction(ending, nullptr, &whileRunning), 0);
    }
    QCOMPARE(::sigaction(ending, nullptr, &afterwards), 0);
    // Restored before the checks, since a failed QVERIFY returns at once and would leave the
    // signal ignored for later tests.
    std::signal(ending, SIG_DFL);
    QVERIFY(whileRunning.sa_handler == SIG_IGN);
    QVERIFY(afterwards.sa_handler == SIG_IGN);
}

void TestUnixSignals::programEndsWithSuccessOnTermination_data()
{
    endingSignalRows();
}

void TestUnixSignals::programEndsWithSuccessOnTermination()
{
#ifndef PROGRAM_PATH
    QSKIP("the program is not run where it is cross-built");
#else
    QFETCH(int, ending);
    QProcess program;
    program.start(QStringLiteral(PROGRAM_PATH), {QStringLiteral("-platform"), QStringLiteral("offscreen")});
    QVERIFY(program.waitForStarted(5000));
    // A started process may not have its handler yet, so poll until it does.
    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), ending), 3000);
    QCOMPARE(::kill(pid_t(program.processId()), ending), 0);
    QVERIFY(program.waitForFinished(5000));
    // Death by an uncaught signal counts as CrashExit, and the exit code means something only
    // after a normal exit.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
#endif
}

QTEST_MAIN(TestUnixSignals)
#include "tst_unixsignals.moc"
