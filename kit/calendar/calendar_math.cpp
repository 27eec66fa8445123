/*
 * Integer arithmetic that finds the first cell of a calendar page. C++ division truncates toward
 * zero, so two helpers floor instead and keep blocks aligned on both sides of it.
 */
#include "kit/calendar/calendar_math.h"

namespace LumoraQt::Private {

namespace {

int calendarFloorDiv(int numerator, int denominator)
{
    int quotient = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0)))
        --quotient;
    return quotient;
}

int calendarPositiveMod(int value, int modulus)
{
    const int remainder = value % modulus;
    return remainder < 0 ? remainder + modulus : remainder;
}

} // namespace

QDate calendarFirstCellDate(const QDate &pageMonth)
{
    if (!pageMonth.isValid())
        return {};
    const QDate first(pageMonth.year(), pageMonth.month(), 1);
    return first.addDays(1 - first.dayOfWeek());
}

int calendarYearPageStart(int year, int currentYear)
{
    // With currentYear 2024, year 2030 gives 1924 + 12 * 8 = 2020.
    return currentYear - 100 + 12 * calendarFloorDiv(year - currentYear + 100, 12);
}

int calendarHighlightedDecade(int pageStart)
{
    const int base = (pageStart / 10) * 10;
    const int rest = pageStart - base;
    // Start 2032 keeps 2030 (8 >= 8), while 2033 moves on to 2040 (7 < 9).
    return (10 - rest >= rest + 6) ? base : base + 10;
}

int fastCalendarDecadeStart(int year)
{
    return year - calendarPositiveMod(year, 10);
}

int fastCalendarFirstYearCell(int decadeStart, int currentYear)
{
    // Decade 2020 in 2025: -5 leaves 3, so the page starts at 2017.
    return decadeStart - calendarPositiveMod(decadeStart - currentYear, 4);
}

} // namespace LumoraQt::Private
