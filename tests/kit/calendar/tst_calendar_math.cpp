/*
 * Checks the date arithmetic behind the calendar pages with plain values, without building a
 * widget. Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table
 * first, and its partner then runs once per row, reading the columns by name with QFETCH.
 */
#include "kit/calendar/calendar_math.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace LumoraQt;

class TstCalendarMath : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstCellIsTheMondayOnOrBeforeTheFirst_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QDate>("first");
        QTest::newRow("first is a Monday") << QDate(2024, 1, 17) << QDate(2024, 1, 1);
        // The longest step back: from Sunday 1 October six days to Monday 25 September. The day
        // inside the month argument, here the 5th, does not matter.
        QTest::newRow("first is a Sunday") << QDate(2023, 10, 5) << QDate(2023, 9, 25);
        QTest::newRow("first is a Thursday") << QDate(2026, 1, 1) << QDate(2025, 12, 29);
    }
    void firstCellIsTheMondayOnOrBeforeTheFirst()
    {
        QFETCH(QDate, month);
        QFETCH(QDate, first);
        QCOMPARE(Private::calendarFirstCellDate(month), first);
    }

    void yearPagesAreTwelveYearBlocksAlignedOnTheCurrentYear_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("currentYear");
        QTest::addColumn<int>("start");
        QTest::newRow("current year") << 2025 << 2025 << 2021;
        QTest::newRow("last year of the page") << 2032 << 2025 << 2021;
        QTest::newRow("next page") << 2033 << 2025 << 2033;
        // 2009 + 12 = 2021, so 2020 is the last year of the block before the current one.
        QTest::newRow("previous page") << 2020 << 2025 << 2009;
        // -25 / 12 floors to -3; truncating to -2 would start at 1901 and lose 1900.
        QTest::newRow("negative numerator floors") << 1900 << 2025 << 1889;
    }
    void yearPagesAreTwelveYearBlocksAlignedOnTheCurrentYear()
    {
        QFETCH(int, year);
        QFETCH(int, currentYear);
        QFETCH(int, start);
        QCOMPARE(Private::calendarYearPageStart(year, currentYear), start);
        QVERIFY(year >= start && year < start + 12);
    }

    void highlightedDecade_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("decade");
        QTest::newRow("2021") << 2021 << 2020;
        QTest::newRow("2022") << 2022 << 2020;
        // Sixteen years from 2022 hold nine of 2020-2030 and eight from 2030 on; from 2023 it is
        // eight against nine, so the answer flips between these two rows.
        QTest::newRow("2023") << 2023 << 2030;
        QTest::newRow("2029") << 2029 << 2030;
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("-5") << -5 << 0;
    }
    void highlightedDecade()
    {
        QFETCH(int, start);
        QFETCH(int, decade);
        QCOMPARE(Private::calendarHighlightedDecade(start), decade);
    }

    void fastDecadePage()
    {
        QCOMPARE(Private::fastCalendarDecadeStart(2025), 2020);
        QCOMPARE(Private::fastCalendarDecadeStart(2020), 2020);
        QCOMPARE(Private::fastCalendarDecadeStart(-3), -10);
        // With today in 2025 the decade 2020 starts its cells at 2017; 2025 is 8 cells later,
        // the first column of the third row.
        QCOMPARE(Private::fastCalendarFirstYearCell(2020, 2025), 2017);
        QCOMPARE((2025 - 2017) % 4, 0);
        // The first cell keeps the current year's column: 2029 is 2025 + 4, the last such year not
        // after 2030.
        QCOMPARE(Private::fastCalendarFirstYearCell(2030, 2025), 2029);
        QCOMPARE(Private::fastCalendarFirstYearCell(2020, 2020), 2020);
    }
};

TMSL_TEST_APPLESS_MAIN(TstCalendarMath)

#include "tst_calendar_math.moc"
