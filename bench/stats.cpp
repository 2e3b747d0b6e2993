#include "stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Stats {

double median(QList<double> aValues)
{
    std::sort(aValues.begin(), aValues.end());
    const qsizetype n = aValues.size();
    return n % 2 ? aValues.at(n / 2) : (aValues.at(n / 2 - 1) + aValues.at(n / 2)) / 2;
}

QString spread(const QList<double> &aValues)
{
    const double middle = median(aValues);
    const auto [low, high] = std::minmax_element(aValues.cbegin(), aValues.cend());
    return QStringLiteral("-%1% +%2%")
        .arg(100 * (middle - *low) / middle, 0, 'f', 0)
        .arg(100 * (*high - middle) / middle, 0, 'f', 0);
}

double exponent(const QList<double> &aSizes, const QList<double> &aValues)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = double(aSizes.size());
    for (qsizetype i = 0; i < aSizes.size(); ++i) {
        const double x = std::log(aSizes.at(i));
        const double y = std::log(aValues.at(i));
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

void row(const QString &aFigure, double aProgram, double aPlain, double aBare, const QString &aSpread, double aTarget)
{
    const double ratio = aProgram / aPlain;
    const QString target = aTarget > 0 ? QStringLiteral("<= %1").arg(aTarget, 0, 'f', 2) : QStringLiteral("none");
    const char *verdict = aTarget <= 0 ? "" : ratio <= aTarget ? "met" : "MISSED";
    std::printf("| %-44s | %12.4g | %12.4g | %6.3f | %-12s | %-7s | %-6s | %12.4g | %6.3f |\n", qPrintable(aFigure),
                aProgram, aPlain, ratio, qPrintable(aSpread), qPrintable(target), verdict, aBare, aProgram / aBare);
    std::fflush(stdout);
}

void growthRow(const QString &aSeries, const QList<double> &aSizes, const QList<double> &aValues, double aTarget)
{
    QStringList values;
    for (qsizetype i = 0; i < aSizes.size(); ++i)
        values << QStringLiteral("%1: %2").arg(aSizes.at(i), 0, 'g', 3).arg(aValues.at(i), 0, 'g', 3);
    const double e = exponent(aSizes, aValues);
    std::printf("| %-44s | %-56s | exp %5.2f | <= %4.2f | %-6s |\n", qPrintable(aSeries), qPrintable(values.join(", ")),
                e, aTarget, e <= aTarget ? "met" : "MISSED");
    std::fflush(stdout);
}

}
