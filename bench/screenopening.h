#ifndef SCREENOPENING_H
#define SCREENOPENING_H

#include <QList>
#include <QString>

#include <functional>

class QDialog;

// A screen as the screen benchmarks open it: its name and how it is built.
struct ScreenMaker
{
    QString name;
    std::function<QDialog *()> make;
};

// The whole of a screen program's work once its application object stands:
// given SCREEN RUNS, it opens the named screen twice to warm it, then RUNS
// times, printing each opening's milliseconds to first paint, one a line.
// Under callgrind with --collect-atstart=no, only those RUNS openings are
// counted. Given SCREEN --picture FILE, it saves what the screen shows.
int openScreens(int argc, char *argv[], const QList<ScreenMaker> &aScreens);

#endif
