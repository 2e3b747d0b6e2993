// Starts the program and the toolkit's floor alternately, each until its
// main window has been painted, and compares wall time, CPU time, peak
// memory and, under callgrind, instructions.
//   bench_startup PROGRAM FLOOR RUNS PLATFORM

#include "callgrind.h"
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

struct Run
{
    double wallMs;
    double cpuMs;
    double peakKiB;
};

Run start(const char *aProgram, const char *aPlatform)
{
    const auto began = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setenv("QT_QPA_PLATFORM", aPlatform, 1);
        execl(aProgram, aProgram, static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", aProgram);
        std::exit(1);
    }
    const double cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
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
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_startup PROGRAM FLOOR RUNS PLATFORM\n");
        return 2;
    }
    const char *program = argv[1];
    const char *floor = argv[2];
    const int runs = std::atoi(argv[3]);
    const char *platform = argv[4];
    QList<double> wall[2], cpu[2], peak[2];
    start(program, platform);
    start(floor, platform);
    for (int i = 0; i < runs; ++i) {
        for (int which = 0; which < 2; ++which) {
            const Run run = start(which ? floor : program, platform);
            wall[which] << run.wallMs;
            cpu[which] << run.cpuMs;
            peak[which] << run.peakKiB;
        }
    }
    const QString on = QStringLiteral(" (%1)").arg(platform);
    Stats::row("start-up wall time, ms" + on, Stats::median(wall[0]), Stats::median(wall[1]), Stats::spread(wall[0]),
               1.10);
    Stats::row("start-up CPU time, ms" + on, Stats::median(cpu[0]), Stats::median(cpu[1]), Stats::spread(cpu[0]), 1.10);
    Stats::row("start-up peak memory, KiB" + on, Stats::median(peak[0]), Stats::median(peak[1]), Stats::spread(peak[0]),
               1.10);
    const double programInstructions = instructions(program, platform);
    const double floorInstructions = instructions(floor, platform);
    if (programInstructions > 0 && floorInstructions > 0)
        Stats::row("start-up instructions (callgrind)" + on, programInstructions, floorInstructions, "repeatable",
                   1.10);
    return 0;
}
