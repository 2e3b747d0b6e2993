/*
 * Joins the date's bare numbers with dots; an invalid date gives 0.0.0.
 */
#include "datetext.h"

QString dateText(QDate aDate)
{
    int year = 0;
    int month = 0;
    int day = 0;
    aDate.getDate(&year, &month, &day);
    return QString::number(day, 10) + "." + QString::number(month, 10) + "." + QString::number(year, 10);
}
