/*
 * Turns benchmark measurements into figures, printed as one compact JSON object per line on
 * standard output. The reporting functions start from figure(), which lays down the shared keys,
 * overwrite the ones they have values for, and finish in print(). The rule for a verdict sits in
 * held() alone, and nothing is kept from one call to the next.
 */
#include "stats.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Stats {

namespace {

QJsonValue textOrNull(const QString &aText)
{
    return aText.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(aText);
}

// The keys every figure has, those it does not use null.
QJsonObject figure(const QString &aTable, const QString &aFigure, double aProgram, const QString &aSpread)
{
    // insert() replaces a key that is already there, so callers simply overwrite these nulls.
    // "detail" is not among them and appears only on lines that add it.
    return QJsonObject{{"table", aTable},
                       {"figure", aFigure},
                       {"program", aProgram},
                       {"floor", QJsonValue::Null},
                       {"floor_name", QJsonValue::Null},
                       {"ratio", QJsonValue::Null},
                       {"spread", textOrNull(aSpread)},
                       {"target", QJsonValue::Null},
                       {"verdict", QJsonValue::Null}};
}

void held(QJsonObject &aFigure, double aRatio, double aTarget)
{
    aFigure.insert("ratio", aRatio);
    // Without a target the ratio is still written, but target and verdict stay null. A ratio equal
    // to the target is met. The text rounds the target to two decimals, while the verdict compares
    // the unrounded number.
    if (aTarget > 0) {
        aFigure.insert("target", QStringLiteral("<= %1").arg(aTarget, 0, 'f', 2));
        aFigure.insert("verdict", aRatio <= aTarget ? "met" : "missed");
    }
}

void print(const QJsonObject &aFigure)
{
    std::printf("%s\n", QJsonDocument(aFigure).toJson(QJsonDocument::Compact).constData());
    // Flushed at once, so that a run cut short keeps the figures it made.
    std::fflush(stdout);
}

}

double median(QList<double> aValues)
{
    // The list is the function's own copy, so sorting leaves the caller's order alone.
    std::sort(aValues.begin(), aValues.end());
    const qsizetype n = aValues.size();
    // 1, 2, 4, 9 give (2 + 4) / 2 = 3. There must be at least one value.
    return n % 2 ? aValues.at(n / 2) : (aValues.at(n / 2 - 1) + aValues.at(n / 2)) / 2;
}

QString spread(const QList<double> &aValues)
{
    const double middle = median(aValues);
    const auto [low, high] = std::minmax_element(aValues.cbegin(), aValues.cend());
    // Values 90, 100, 120 have the median 100 and give "-10% +20%". The median is the divisor, so
    // it must not be zero.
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
    // The least-squares slope through the logarithms: sizes 10 and 100 with values 5 and 500 give
    // 2, quadratic growth. It needs positive sizes and values, a value for each size, and at least
    // two different sizes, or the divisor is zero.
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

void compared(const QString &aTable, const QString &aFigure, double aProgram, double aFloor, const QString &aFloorName,
              const QString &aSpread, double aTarget, const QString &aDetail)
{
    QJsonObject line = figure(aTable, aFigure, aProgram, aSpread);
    line.insert("floor", aFloor);
    line.insert("floor_name", aFloorName);
    held(line, aProgram / aFloor, aTarget);
    if (!aDetail.isEmpty())
        line.insert("detail", aDetail);
    print(line);
}

void againstFloors(const QString &aTable, const QString &aFigure, double aProgram, double aPlain, double aBare,
                   const QString &aSpread, double aTarget)
{
    // Only the plain floor decides the verdict; the ratio to the bare one is mere text in the
    // detail.
    compared(aTable, aFigure, aProgram, aPlain, QStringLiteral("plain Qt floor"), aSpread, aTarget,
             QStringLiteral("bare Qt floor %1, ratio %2").arg(aBare, 0, 'g', 4).arg(aProgram / aBare, 0, 'f', 3));
}

void growth(const QString &aTable, const QString &aSeries, const QList<double> &aSizes, const QList<double> &aValues,
            double aTarget)
{
    QStringList values;
    for (qsizetype i = 0; i < aSizes.size(); ++i)
        values << QStringLiteral("%1: %2").arg(aSizes.at(i), 0, 'g', 3).arg(aValues.at(i), 0, 'g', 3);
    // arg() fills every place of the lowest number left, so the last size lands in both %2. The
    // sizes must run from smallest to largest for first() and last() to name the range.
    QJsonObject line = figure(aTable,
                              QStringLiteral("%1, at %2 events (ratio: growth exponent, %3 to %2 events)")
                                  .arg(aSeries)
                                  .arg(aSizes.last(), 0, 'g', 3)
                                  .arg(aSizes.first(), 0, 'g', 3),
                              aValues.last(), QString());
    held(line, exponent(aSizes, aValues), aTarget);
    line.insert("detail", values.join(", "));
    print(line);
}

void reported(const QString &aTable, const QString &aFigure, double aProgram, const QString &aSpread,
              const QString &aDetail)
{
    QJsonObject line = figure(aTable, aFigure, aProgram, aSpread);
    if (!aDetail.isEmpty())
        line.insert("detail", aDetail);
    print(line);
}

}
