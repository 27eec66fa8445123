// The page arithmetic of the calendar views, kept free of the system date so that fixed years
// can be checked exactly: callers pass "today" in.
#pragma once

#include <QDate>

namespace LumoraQt::Private {

// The Monday on or before the 1st of the date's month; the 1st itself when it is a Monday.
QDate calendarFirstCellDate(const QDate &pageMonth);

// First year of the 16-cell year page that holds the year: pages are 12-year blocks aligned on
// the current year, so the current year's page starts 4 years before it. The division floors
// also for negative numerators, so years far before the current one stay on their own page.
int calendarYearPageStart(int year, int currentYear);

// The decade a year page starting at the year highlights: the decade starting at the start
// truncated to a multiple of ten when it owns at least half of the cells, else the next one.
int calendarHighlightedDecade(int pageStart);

// The decade the fast view shows for a year: the year less its remainder by ten, taken 0 to 9
// also for years before the common era, so the start is always a multiple of ten at or below it.
int fastCalendarDecadeStart(int year);

// First year cell of the fast view's decade page: the current year, when visible, then sits in
// the first column. The remainder by 4 is taken 0 to 3 also when the start lies before it.
int fastCalendarFirstYearCell(int decadeStart, int currentYear);

} // namespace LumoraQt::Private
