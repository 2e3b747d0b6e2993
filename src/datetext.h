#ifndef DATETEXT_H
#define DATETEXT_H

#include <QDate>
#include <QString>

// A day as the screens write it: day.month.year without leading zeros,
// 5 March 2010 as 5.3.2010.
QString dateText(QDate aDate);

#endif
