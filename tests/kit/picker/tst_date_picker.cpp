/*
 * Drives the date picker from outside: its three face buttons, the panel it opens and the
 * formatters that turn column values into texts and back. Tests that open a panel first put the
 * picker into a shown window through DateHost, then move columns with setColumnValue and confirm,
 * cancel or reset. What reached the picker is read from its date, its face texts and the number of
 * dateChanged signals. A panel goes away some time after its buttons are clicked, so tests that
 * wait for this hold it in a QPointer and poll for null. Positions count from the left, so their
 * meaning changes with the date format.
 */
#include "kit/button/button.h"
#include "kit/picker/cycle_list_widget.h"
#include "kit/picker/date_picker.h"
#include "kit/translator.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace LumoraQt;

namespace {

// A window to hold the picker, so its panel has a window to belong to.
struct DateHost {
    // Owns the picker once the constructor has made it a child, so tests hand in a heap object and
    // leave its deletion to the window. A picker deleted earlier takes itself off the window's
    // child list and is not deleted twice.
    QWidget window;
    DatePicker *picker = nullptr;

    explicit DateHost(DatePicker *created)
        : picker(created)
    {
        // Must come before window.show(): a child present by then is shown with the window, while
        // one reparented later would stay hidden until shown itself.
        picker->setParent(&window);
        picker->move(200, 300);
        window.resize(600, 700);
        window.show();
        // Only warns, because a failing QVERIFY in here would leave the constructor and not the
        // test that called it.
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("date host not exposed");
    }
};

// Reads the buttons from left to right, so the order follows the format: 15 March 2024 gives
// "March", "15", "2024" by default but "2024", "3月", "15日" from ZhDatePicker. All three buttons
// must exist, as none is checked for null.
QStringList dateFaceTexts(const DatePicker &picker)
{
    QStringList texts;
    for (int position = 0; position < 3; ++position)
        texts.append(picker.columnButton(position)->text());
    return texts;
}

} // namespace

class TstDatePicker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and again before each data row, so no row starts without a
    // reset kit.
    void init() { LumoraQt::test::resetKit(); }

    void newPickerShowsItsPartNames()
    {
        DatePicker picker;
        QCOMPARE(picker.property("lqw").toString(), QStringLiteral("DatePicker"));
        QCOMPARE(dateFaceTexts(picker), (QStringList{"month", "day", "year"}));
        QVERIFY(!picker.date().isValid());
        QCOMPARE(picker.height(), 30);
        // The first two columns carry a border and the last does not, so borders stand only
        // between columns.
        QCOMPARE(picker.columnButton(0)->property("hasBorder").toBool(), true);
        QCOMPARE(picker.columnButton(1)->property("hasBorder").toBool(), true);
        QCOMPARE(picker.columnButton(2)->property("hasBorder").toBool(), false);
        // Positions past either end give null, which lets callers probe a position without knowing
        // the column count.
        QCOMPARE(picker.columnButton(3), nullptr);
        QCOMPARE(picker.columnButton(-1), nullptr);
        QCOMPARE(picker.columnButton(0)->property("align").toString(), QStringLiteral("left"));
        const int year = QDate::currentDate().year();
        const QVariantList years = picker.columnButton(2)->rawItems();
        // One hundred years on each side plus the current one make 201 rows; in 2024 they would
        // run from 1924 to 2124.
        QCOMPARE(years.size(), 201);
        QCOMPARE(years.first().toInt(), year - 100);
        QCOMPARE(years.last().toInt(), year + 100);
        // With no month chosen the day column offers all 31 days; it is cut to a month's length
        // only once a month and year are known.
        QCOMPARE(picker.columnButton(1)->rawItems().size(), 31);
        QCOMPARE(picker.columnButton(1)->width(), 80);
        // With the English name "month" the tight rule does not narrow the column.
        const QFontMetrics metrics(picker.font());
        int widest = 0;
        for (const QString &name : translatedMonthNames())
            widest = std::max(widest, metrics.horizontalAdvance(name));
        // The width depends on the font, so it is worked out from the names: if the widest took 60
        // pixels, the column would be 129 and the whole picker 129 + 80 + 80 = 289.
        QCOMPARE(picker.monthColumnWidth(), widest + 69);
        QCOMPARE(picker.width(), widest + 69 + 80 + 80);
    }

    void onlyANewValidDateSignals()
    {
        DatePicker picker;
        QSignalSpy changed(&picker, &DatePicker::dateChanged);
        // Neither an invalid date nor a reset signals while the picker is still empty.
        picker.setDate(QDate());
        picker.reset();
        QCOMPARE(changed.count(), 0);
        picker.setDate(QDate(2024, 3, 15));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(dateFaceTexts(picker), (QStringList{"March", "15", "2024"}));
        QCOMPARE(picker.columnButton(0)->property("hasValue").toBool(), true);
        picker.setDate(QDate(2024, 3, 15));
        // February 2024 ends on the 29th, so this QDate is invalid; the line above repeats the
        // date already set. The count stays at the 1 from the first setDate.
        picker.setDate(QDate(2024, 2, 30));
        QCOMPARE(changed.count(), 1);
        // Clearing a set date is silent too, so a listener to dateChanged alone does not learn of
        // a reset.
        picker.reset();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(dateFaceTexts(picker), (QStringList{"month", "day", "year"}));
        QVERIFY(!picker.date().isValid());
    }

    void dayColumnFollowsMonthAndYear_data()
    {
        QTest::addColumn<QDate>("opened");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("moveTo");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("day");
        // Column 0 is the month and column 2 the year. The day is expected to drop to the new
        // month's last one: 31 January moved to February 2024 becomes 29.
        QTest::newRow("to February of a leap year") << QDate(2024, 1, 31) << 0 << "February" << 29 << "29";
        QTest::newRow("to February of a common year") << QDate(2023, 1, 31) << 0 << "February" << 28 << "28";
        QTest::newRow("leap day to a common year") << QDate(2024, 2, 29) << 2 << "2023" << 28 << "28";
        // The column grows from 28 to 29 rows here, yet a day that is still valid stays put and
        // does not jump to the month's end.
        QTest::newRow("common to leap keeps the day") << QDate(2023, 2, 28) << 2 << "2024" << 29 << "28";
        QTest::newRow("to April") << QDate(2024, 3, 31) << 0 << "April" << 30 << "30";
    }
    void dayColumnFollowsMonthAndYear()
    {
        QFETCH(QDate, opened);
        QFETCH(int, column);
        QFETCH(QString, moveTo);
        QFETCH(int, days);
        QFETCH(QString, day);
        DateHost host(new DatePicker);
        host.picker->setDate(opened);
        host.picker->showPickerPanel();
        QPointer<PickerPanel> panel = host.picker->panel();
        QVERIFY(panel);
        QCOMPARE(panel->property("lqw").toString(), QStringLiteral("DatePickerPanel"));
        QCOMPARE(panel->view()->property("lqw").toString(), QStringLiteral("DatePickerPanel"));
        QCOMPARE(panel->value(), (QStringList{QLocale::c().monthName(opened.month()), QString::number(opened.day()),
                                              QString::number(opened.year())}));
        QCOMPARE(panel->columnItems(1).size(), opened.daysInMonth());
        // Moving the month or year is enough to rebuild the day column at once; nothing is
        // confirmed and no event loop runs before the checks.
        panel->setColumnValue(column, moveTo);
        QCOMPARE(panel->columnItems(1).size(), days);
        QCOMPARE(panel->columnValue(1), day);
        delete panel;
    }

    void openingWithoutADateShowsToday()
    {
        DateHost host(new DatePicker);
        QSignalSpy changed(host.picker, &DatePicker::dateChanged);
        // Press and release both fall inside the 30 pixel high face, which counts as a click and
        // opens the panel.
        QTest::mouseClick(host.picker, Qt::LeftButton, {}, QPoint(10, 10));
        QPointer<PickerPanel> panel = host.picker->panel();
        QVERIFY(panel);
        const QDate today = QDate::currentDate();
        QCOMPARE(panel->value(), (QStringList{QLocale::c().monthName(today.month()), QString::number(today.day()),
                                              QString::number(today.year())}));
        QCOMPARE(panel->isResetEnabled(), false);
        panel->cancelButton()->click();
        // The click only starts the closing, so the test polls for up to 600 ms until the panel is
        // destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(panel.isNull(), 600);
        // Today's date was just the panel's starting row; cancelling must not leave it in the
        // picker.
        QVERIFY(!host.picker->date().isValid());
        QCOMPARE(changed.count(), 0);
    }

    void confirmingSetsTheChosenDate()
    {
        DateHost host(new DatePicker);
        host.picker->setDate(QDate(2024, 1, 31));
        host.picker->setResetEnabled(true);
        QSignalSpy changed(host.picker, &DatePicker::dateChanged);
        host.picker->showPickerPanel();
        QPointer<PickerPanel> panel = host.picker->panel();
        QVERIFY(panel->isResetEnabled());
        // The switch also reaches a panel that is already open, not just the next one.
        host.picker->setResetEnabled(false);
        QVERIFY(!panel->isResetEnabled());
        // Takes the day from 31 down to 29, so the three texts confirmed below form a real date.
        panel->setColumnValue(0, QStringLiteral("February"));
        panel->yesButton()->click();
        // Checked straight after the click: the date is handed over at once and does not wait for
        // the panel to close.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(host.picker->date(), QDate(2024, 2, 29));
        QTRY_VERIFY_WITH_TIMEOUT(panel.isNull(), 600);
    }

    void badConfirmationsChangeNothing()
    {
        DateHost host(new DatePicker);
        host.picker->setDate(QDate(2024, 5, 1));
        host.picker->showPickerPanel();
        PickerPanel *panel = host.picker->panel();
        QSignalSpy changed(host.picker, &DatePicker::dateChanged);
        // Emits the signal by hand, since the columns themselves would never offer 31 February.
        // The three calls cover an impossible date, a missing text and a year that is no number.
        Q_EMIT panel->confirmed({QStringLiteral("February"), QStringLiteral("31"), QStringLiteral("2024")});
        Q_EMIT panel->confirmed({QStringLiteral("February"), QStringLiteral("3")});
        Q_EMIT panel->confirmed({QStringLiteral("February"), QStringLiteral("3"), QStringLiteral("abc")});
        QCOMPARE(changed.count(), 0);
        QCOMPARE(host.picker->date(), QDate(2024, 5, 1));
        // Resetting from the panel empties the picker but, like reset(), sends no dateChanged.
        Q_EMIT panel->resetted();
        QVERIFY(!host.picker->date().isValid());
        QCOMPARE(changed.count(), 0);
    }

    void aYearOutsideTheRangeHasNoRow()
    {
        DateHost host(new DatePicker);
        // Lies 50 years before the first row: in 2024 it would be 1874 while the list starts at
        // 1924. setDate accepts it all the same.
        const QDate distant(QDate::currentDate().year() - 150, 6, 10);
        host.picker->setDate(distant);
        host.picker->showPickerPanel();
        PickerPanel *panel = host.picker->panel();
        QCOMPARE(panel->columnValue(2), QString());
        QSignalSpy changed(host.picker, &DatePicker::dateChanged);
        // The year text is empty, so the confirmation forms no date and the picker keeps the one
        // it had.
        panel->yesButton()->click();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(host.picker->date(), distant);
    }

    void aPanelOutlivingItsPickerReachesNothing()
    {
        auto *picker = new DatePicker;
        DateHost host(picker);
        picker->showPickerPanel();
        QPointer<PickerPanel> panel = picker->panel();
        // The panel belongs to the window and not to the picker, which is why it survives the
        // delete below.
        QCOMPARE(panel->parentWidget(), &host.window);
        delete picker;
        QVERIFY(panel);
        // Moving a column and confirming would call into the deleted picker if a connection still
        // led there.
        panel->setColumnValue(0, QStringLiteral("February"));
        panel->yesButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(panel.isNull(), 600);
    }

    void openingAgainDropsTheOldPanel()
    {
        DateHost host(new DatePicker);
        host.picker->showPickerPanel();
        QPointer<PickerPanel> first = host.picker->panel();
        // Hidden but not closed, so nothing but the second opening gets rid of this panel.
        first->hide();
        host.picker->showPickerPanel();
        QVERIFY(host.picker->panel() != first.data());
        QTRY_VERIFY(first.isNull());
    }

    void zhPickerUsesUnits()
    {
        ZhDatePicker picker;
        // The Chinese picker puts the year first, so position 0 is the year and position 2 the
        // day.
        QCOMPARE(dateFaceTexts(picker), (QStringList{"年", "月", "日"}));
        picker.setDate(QDate(2024, 3, 15));
        QCOMPARE(dateFaceTexts(picker), (QStringList{"2024年", "3月", "15日"}));
        QCOMPARE(picker.decodeColumnValue(2, QStringLiteral("15日")).toInt(), 15);
        const QFontMetrics metrics(picker.font());
        int widest = 0;
        for (int month = 1; month <= 12; ++month)
            widest = std::max(widest, metrics.horizontalAdvance(QStringLiteral("%1月").arg(month)));
        // The column never gets narrower than 80: a widest text of 40 gives 80, one of 70 gives
        // 90.
        QCOMPARE(picker.monthColumnWidth(), std::max(widest + 20, 80));
        QCOMPARE(picker.columnButton(1)->width(), std::max(widest + 20, 80));
        QVERIFY(qobject_cast<ZhMonthFormatter *>(picker.monthFormatter()));
    }

    void formatterSettersFallBackToTheDefaults()
    {
        DatePicker picker;
        picker.setDate(QDate(2024, 3, 5));
        PickerColumnFormatter *defaultDigits = picker.dayFormatter();
        auto *days = new ZhDayFormatter;
        picker.setDayFormatter(days);
        QCOMPARE(picker.columnButton(1)->text(), QStringLiteral("5日"));
        // The test still owns the formatter and deletes it while in use; the picker must then
        // answer with its default and not with a dangling pointer.
        delete days;
        QCOMPARE(picker.dayFormatter(), defaultDigits);
        picker.setDayFormatter(nullptr);
        QCOMPARE(picker.columnButton(1)->text(), QStringLiteral("5"));
        picker.setMonthTight(false);
        QVERIFY(!picker.isMonthTight());
        // Names are given as year, month, day whatever the column order, so the default face shows
        // "Monat", "D", "Y".
        picker.setColumnNames(QStringLiteral("Y"), QStringLiteral("Monat"), QStringLiteral("D"));
        // A set value hides the column's name, so the date has to go before the new names can be
        // read.
        picker.reset();
        QCOMPARE(dateFaceTexts(picker), (QStringList{"Monat", "D", "Y"}));
        // No column has position 9, so there is no formatter to ask: a value becomes its plain
        // text and a text comes back unchanged.
        QCOMPARE(picker.encodeColumnValue(9, 7), QStringLiteral("7"));
        QCOMPARE(picker.decodeColumnValue(9, QStringLiteral("x")), QVariant(QStringLiteral("x")));
        QCOMPARE(picker.encodedItems(nullptr), QStringList());
        // Both ends belong to the range, and a start beyond the end gives an empty list.
        QCOMPARE(DatePicker::rangeValues(3, 1), QVariantList());
        QCOMPARE(DatePicker::rangeValues(1, 3), (QVariantList{1, 2, 3}));
    }

    void formatChangeRebuildsAndKeepsTheDate()
    {
        DatePicker picker;
        picker.setDate(QDate(2024, 7, 4));
        QSignalSpy changed(&picker, &DatePicker::dateChanged);
        picker.setDateFormat(DatePicker::YyyyMmDd);
        // Runs deletions queued by deleteLater now, as no event loop turns here; old buttons still
        // waiting would be counted by findChildren below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(dateFaceTexts(picker), (QStringList{"2024", "July", "4"}));
        QCOMPARE(picker.date(), QDate(2024, 7, 4));
        QCOMPARE(picker.yearPosition(), 0);
        QCOMPARE(picker.columnButton(1)->property("align").toString(), QStringLiteral("center"));
        QCOMPARE(picker.findChildren<PickerColumnButton *>().size(), 3);
        QCOMPARE(changed.count(), 0);
    }

    void faceReactsToHoverAndPress()
    {
        DatePicker picker;
        picker.setContentsMargins(3, 3, 3, 3);
        QEvent polish(QEvent::StyleChange);
        // sendEvent delivers at once, so the margins of 3 must be back to zero when it returns.
        QCoreApplication::sendEvent(&picker, &polish);
        QCOMPARE(picker.contentsMargins(), QMargins());
        QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(picker.property("pressed").toBool(), true);
        QCOMPARE(picker.columnButton(0)->property("pressed").toBool(), true);
        // Released outside: no panel.
        QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(-5, 5));
        QCOMPARE(picker.property("pressed").toBool(), false);
        QCOMPARE(picker.panel(), nullptr);
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(&picker, &enter);
        // Hovering is marked on the buttons only; the picker itself never gets the property, so
        // reading it there gives an invalid variant.
        QCOMPARE(picker.columnButton(2)->property("enter").toBool(), true);
        QVERIFY(!picker.property("enter").isValid());
    }

    void monthFormatterTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("month");
        QTest::newRow("lower case") << "january" << 1;
        QTest::newRow("upper case") << "JANUARY" << 1;
        QTest::newRow("exact") << "December" << 12;
        QTest::newRow("locale short name") << QLocale().monthName(9, QLocale::ShortFormat) << 9;
        QTest::newRow("padded locale name") << " " + QLocale().monthName(4, QLocale::LongFormat) + " " << 4;
        // A number passes through even when no month has it. The comparison uses toInt, so for
        // "foo" an undecoded text and a plain 0 look alike.
        QTest::newRow("number") << "13" << 13;
        QTest::newRow("nothing") << "foo" << 0;
    }
    void monthFormatterTable()
    {
        QFETCH(QString, text);
        QFETCH(int, month);
        MonthFormatter formatter;
        QCOMPARE(formatter.decode(text).toInt(), month);
        QCOMPARE(formatter.encode(0), QStringLiteral("0"));
        QCOMPARE(formatter.encode(13), QStringLiteral("13"));
        QCOMPARE(formatter.encode(1), QStringLiteral("January"));
    }

    void chineseNamesWithTheTranslator()
    {
        LumoraTranslator *translator = installLumoraTranslator(QCoreApplication::instance(), QLocale(QStringLiteral("zh_CN")));
        QVERIFY(translator);
        MonthFormatter formatter;
        QCOMPARE(formatter.encode(1), QStringLiteral("一月"));
        QCOMPARE(formatter.decode(QStringLiteral("一月")).toInt(), 1);
        // This name ends in 二月, the name for February, so a decoder that matched part of a text
        // could answer 2.
        QCOMPARE(formatter.decode(QStringLiteral("十二月")).toInt(), 12);
        DatePicker picker;
        QCOMPARE(dateFaceTexts(picker), (QStringList{"月", "日", "年"}));
        // The translator is installed on the application, so it has to come off before later tests
        // expect English names again.
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }

    void zhFormatterTable()
    {
        ZhYearFormatter years;
        QCOMPARE(years.encode(2024), QStringLiteral("2024年"));
        QCOMPARE(years.decode(QStringLiteral("2024年")).toInt(), 2024);
        ZhDayFormatter days;
        QCOMPARE(days.decode(QStringLiteral("15日")).toInt(), 15);
        QCOMPARE(days.decode(QStringLiteral("15")).toInt(), 15);
        QCOMPARE(days.decode(QStringLiteral("日")).toInt(), 0);
        // Only the formatter's own unit is taken off: 年 is not the day unit, so "15年" holds no
        // number for it.
        QCOMPARE(days.decode(QStringLiteral("15年")).toInt(), 0);
        ZhFormatter bare;
        QCOMPARE(bare.encode(3), QStringLiteral("3"));
    }

    void registeredAndDefaultConstructible()
    {
        QVERIFY(QMetaType::fromType<DatePicker *>().isValid());
        QVERIFY(QMetaType::fromType<ZhDatePicker *>().isValid());
        // Pins the number 1 to this format, so reordering the enum would be noticed.
        QCOMPARE(QMetaEnum::fromType<DatePicker::DateFormat>().valueToKey(1), "YyyyMmDd");
        ZhDatePicker zh;
        QCOMPARE(zh.dateFormat(), DatePicker::YyyyMmDd);
    }
};

// The moc include after this line is needed because a class with Q_OBJECT in a .cpp file has its
// meta-object code compiled in that same file.
TMSL_TEST_MAIN(TstDatePicker)
#include "tst_date_picker.moc"
