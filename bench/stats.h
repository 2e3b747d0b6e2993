#ifndef STATS_H
#define STATS_H

#include <QList>
#include <QString>

// Medians, spreads and growth exponents for the benchmark's one table.
namespace Stats {

double median(QList<double> aValues);
// The spread as the lowest and highest value, relative to the median.
QString spread(const QList<double> &aValues);
// The slope of log(value) over log(size): 1 is linear growth.
double exponent(const QList<double> &aSizes, const QList<double> &aValues);
// One row of the table: the program against its plain floor, their ratio
// held to the target (none when 0), and against its bare floor for context.
void row(const QString &aFigure, double aProgram, double aPlain, double aBare, const QString &aSpread, double aTarget);
void growthRow(const QString &aSeries, const QList<double> &aSizes, const QList<double> &aValues, double aTarget);

}

#endif
