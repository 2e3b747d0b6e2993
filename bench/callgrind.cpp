#include "callgrind.h"

#include <QRegularExpression>
#include <QString>

#include <cstdio>

double callgrindInstructions(const QByteArray &aOptions, const QByteArray &aCommand)
{
    const QByteArray command
        = "valgrind --tool=callgrind --callgrind-out-file=/dev/null " + aOptions + " " + aCommand + " 2>&1";
    FILE *output = popen(command.constData(), "r");
    if (!output)
        return 0;
    QByteArray text;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, output))
        text.append(buffer, qsizetype(n));
    pclose(output);
    const QRegularExpressionMatch found = QRegularExpression("Collected : (\\d+)").match(QString::fromLocal8Bit(text));
    return found.hasMatch() ? found.captured(1).toDouble() : 0;
}
