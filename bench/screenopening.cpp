/*
 * Finds the screen named on the command line and either saves its picture or times its openings;
 * the times are kept in a list and printed after the last opening.
 */
#include "screenopening.h"

#include "firstpaint.h"

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>

int openScreens(int argc, char *argv[], const QList<ScreenMaker> &aScreens)
{
    const bool picture = argc == 4 && qstrcmp(argv[2], "--picture") == 0;
    if (argc != 3 && !picture) {
        std::fprintf(stderr, "usage: %s SCREEN RUNS | SCREEN --picture FILE\n", argv[0]);
        return 2;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    for (const ScreenMaker &screen : aScreens) {
        if (screen.name != name)
            continue;
        if (picture)
            return savePicture(screen.make, QString::fromLocal8Bit(argv[3])) ? 0 : 1;
        // Text that is no number gives 0 runs: two warm-up openings, no figures, status 0.
        const int runs = std::atoi(argv[2]);
        msToFirstPaint(screen.make);
        msToFirstPaint(screen.make);
        QList<double> times;
        // Each toggle flips the counting state, so the pair must stay around the loop alone.
        CALLGRIND_TOGGLE_COLLECT;
        for (int i = 0; i < runs; ++i)
            times << msToFirstPaint(screen.make);
        CALLGRIND_TOGGLE_COLLECT;
        for (double ms : std::as_const(times))
            std::printf("%.6f\n", ms);
        return 0;
    }
    std::fprintf(stderr, "%s: no screen named %s\n", argv[0], argv[1]);
    return 2;
}
