// Starts the program, its plain floor and the toolkit's bare floor in turn,
// each until its main window has been painted, and compares wall time, CPU
// time, peak memory and, under callgrind, instructions.
//   bench_startup PROGRAM PLAIN BARE RUNS PLATFORM

#include "callgrind.h"
#include "samepixels.h"
#include "stats.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What one finished process cost, as its parent measured it.
struct Run
{
    double wallMs;
    double cpuMs;
    double peakKiB;
};

// Runs aProgram once and waits for it to end, so the program must quit by itself with status 0.
// Any other end stops the whole benchmark, as a median over failed runs would mean nothing.
Run start(const char *aProgram, const char *aPlatform)
{
    // Taken before fork() and read again after wait4(), so the wall time covers process creation,
    // exec and exit as well.
    const auto began = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setenv("QT_QPA_PLATFORM", aPlatform, 1);
        execl(aProgram, aProgram, static_cast<char *>(nullptr));
        // Reached only if execl() failed. _exit() leaves the parent's copied stdio buffers and
        // exit handlers alone, and 127 makes the parent report the failure.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4() gives the usage of this one child, where getrusage(RUSAGE_CHILDREN) would mix in the
    // earlier runs.
    wait4(child, &status, 0, &usage);
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", aProgram);
        std::exit(1);
    }
    // User plus system time: 0.25 s and 0.05 s give 300 ms.
    const double cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    // Linux gives ru_maxrss in KiB already.
    return {wall, cpu, double(usage.ru_maxrss)};
}

double instructions(const char *aProgram, const char *aPlatform)
{
    // In valgrind's environment, not through env(1): valgrind counts the
    // process it starts, and not what that one execs.
    qputenv("QT_QPA_PLATFORM", aPlatform);
    return callgrindInstructions("", aProgram);
}

}

int main(int argc, char *argv[])
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: bench_startup PROGRAM PLAIN BARE RUNS PLATFORM\n");
        return 2;
    }
    // This order is the index into every array below: 0 the program, 1 the plain floor, 2 the bare
    // one.
    const char *programs[] = {argv[1], argv[2], argv[3]};
    const int runs = std::atoi(argv[4]);
    const char *platform = argv[5];
    qputenv("QT_QPA_PLATFORM", platform);
    if (!paintSame(programs[0], programs[1])) {
        std::fprintf(stderr, "%s does not paint what %s paints on %s\n", programs[1], programs[0], platform);
        return 1;
    }
    QList<double> wall[3], cpu[3], peak[3];
    // One untimed run each, so that no measured run pays for loading files from a cold disk cache.
    for (const char *program : programs)
        start(program, platform);
    for (int i = 0; i < runs; ++i) {
        // The three take turns within a round, so that a drift in the machine's load falls on all
        // of them alike.
        for (int which = 0; which < 3; ++which) {
            const Run run = start(programs[which], platform);
            wall[which] << run.wallMs;
            cpu[which] << run.cpuMs;
            peak[which] << run.peakKiB;
        }
    }
    const QString on = QStringLiteral(" (%1)").arg(platform);
    const auto timed = [&](const QString &aFigure, const QList<double> *aValues, double aTarget) {
        Stats::againstFloors(QStringLiteral("Start-up"), aFigure + on, Stats::median(aValues[0]),
                             Stats::median(aValues[1]), Stats::median(aValues[2]), Stats::spread(aValues[0]), aTarget);
    };
    timed("start-up wall time, ms", wall, 1.05);
    timed("start-up CPU time, ms", cpu, 0);
    timed("start-up peak memory, KiB", peak, 1.00);
    double counted[3];
    for (int which = 0; which < 3; ++which)
        counted[which] = instructions(programs[which], platform);
    // Without all three counts there is no ratio to give, so the figure is left out and the run
    // still succeeds.
    if (counted[0] > 0 && counted[1] > 0 && counted[2] > 0)
        Stats::againstFloors(QStringLiteral("Start-up"), "start-up instructions (callgrind)" + on, counted[0],
                             counted[1], counted[2], "repeatable", 1.00);
    return 0;
}
