// Each screen of the program, from the moment it is asked for to its first
// paint, against the same screen written plainly and against a bare dialog
// with the same kinds of widgets: times, with the three programs' runs in
// turn, and instructions under callgrind.
//   bench_screens PROGRAM PLAIN BARE   (the screens_* programs)

#include "callgrind.h"
#include "samepixels.h"
#include "stats.h"

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <cstdlib>

namespace {

const int Rounds = 3;
const int RunsEachRound = 21;
const int CountedRuns = 5;

QByteArray command(const char *aProgram, const char *aScreen, int aRuns)
{
    return QByteArray(aProgram) + " '" + aScreen + "' " + QByteArray::number(aRuns);
}

QList<double> times(const char *aProgram, const char *aScreen)
{
    QList<double> result;
    FILE *output = popen(command(aProgram, aScreen, RunsEachRound).constData(), "r");
    double ms = 0;
    while (output && std::fscanf(output, "%lf", &ms) == 1)
        result << ms;
    if (!output || pclose(output) != 0 || result.size() != RunsEachRound) {
        std::fprintf(stderr, "%s failed on the %s\n", aProgram, aScreen);
        std::exit(1);
    }
    return result;
}

}

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_screens PROGRAM PLAIN BARE\n");
        return 2;
    }
    const char *programs[] = {argv[1], argv[2], argv[3]};
    for (const char *screen : {"event-type picker", "date picker", "time editor", "calendar overview", "day details"}) {
        const QByteArray picture = QByteArray(" '") + screen + "' --picture";
        if (!paintSame(programs[0] + picture, programs[1] + picture)) {
            std::fprintf(stderr, "%s does not paint the %s as %s does\n", programs[1], screen, programs[0]);
            return 1;
        }
        QList<double> ms[3];
        for (int round = 0; round < Rounds; ++round) {
            for (int which = 0; which < 3; ++which)
                ms[which] << times(programs[which], screen);
        }
        Stats::againstFloors(QStringLiteral("Screens"), QStringLiteral("%1 to first paint, ms").arg(screen),
                             Stats::median(ms[0]), Stats::median(ms[1]), Stats::median(ms[2]), Stats::spread(ms[0]), 0);
        double counted[3];
        for (int which = 0; which < 3; ++which)
            counted[which]
                = callgrindInstructions("--collect-atstart=no", command(programs[which], screen, CountedRuns))
                / CountedRuns;
        Stats::againstFloors(QStringLiteral("Screens"), QStringLiteral("%1, instructions").arg(screen), counted[0],
                             counted[1], counted[2], "repeatable", 1.00);
    }
    return 0;
}
