#ifndef STATS_H
#define STATS_H

#include <QList>
#include <QString>

// Medians, spreads and growth exponents, and the figures they make: each
// figure one line of JSON on standard output, which scripts/bench.sh gathers
// and bench/results.py turns into bench/RESULTS.md.
namespace Stats {

double median(QList<double> aValues);
// The spread as the lowest and highest value, relative to the median.
QString spread(const QList<double> &aValues);
// The slope of log(value) over log(size): 1 is linear growth.
double exponent(const QList<double> &aSizes, const QList<double> &aValues);

// The program against a floor measured in the same run, their ratio held to
// the target (none when 0).
void compared(const QString &aTable, const QString &aFigure, double aProgram, double aFloor, const QString &aFloorName,
              const QString &aSpread, double aTarget, const QString &aDetail = QString());
// The program against its plain floor, with its bare floor in the detail
// for context.
void againstFloors(const QString &aTable, const QString &aFigure, double aProgram, double aPlain, double aBare,
                   const QString &aSpread, double aTarget);
// A growth series: its growth exponent held to the target, the value at its
// largest size as the program's figure, every size's value in the detail.
void growth(const QString &aTable, const QString &aSeries, const QList<double> &aSizes, const QList<double> &aValues,
            double aTarget);
// A figure with no floor and no target, only reported.
void reported(const QString &aTable, const QString &aFigure, double aProgram, const QString &aSpread,
              const QString &aDetail = QString());

}

#endif
