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
    // Valgrind's first line names the process it started. A child that the
    // program forks (the D-Bus library does, to start dbus-launch under X11)
    // reports a count of its own, which is not the program's.
    const QString log = QString::fromLocal8Bit(text);
    const QRegularExpressionMatch started = QRegularExpression("==(\\d+)==").match(log);
    if (!started.hasMatch())
        return 0;
    const QRegularExpressionMatch found
        = QRegularExpression("==" + started.captured(1) + "== Collected : (\\d+)").match(log);
    return found.hasMatch() ? found.captured(1).toDouble() : 0;
}
