// The date and time input: its fields and buttons, local times that do not exist or occur twice
// (under Europe/Berlin, which CTest sets for this test), setting and signalling values, and the
// calendar and time-picker popups.
#include "widgets/controls/date_time_input.h"

#include "kit/button/button.h"
#include "kit/calendar/calendar_view.h"
#include "kit/picker/cycle_list_widget.h"
#include "kit/picker/picker_base.h"
#include "kit/spin/spin_box.h"
#include "tests/support/test_main.h"

#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace tmsl;

namespace {

// Sets the two fields directly instead of calling setDateTime. That way a local time that does not
// exist can be entered, which no valid QDateTime could express.
void enter(DateTimeInput &input, QDate date, QTime time)
{
    input.dateEdit()->setDate(date);
    input.timeEdit()->setTime(time);
}

// Expected instants are written in UTC, where a time is never skipped or repeated, so they stay
// clear when the local clock changes.
QDateTime utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

} // namespace

// The tests share just one thing, the time zone of the process, which the first slot checks. Each
// of the others makes its own input.
class TstDateTimeInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this slot before the tests and skips them if it fails. Under another zone the
    // expected UTC values below would be wrong, so a clear message here saves a search through
    // many failures.
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin")),
                 "The time-zone data is missing: tools/setup installs it (package tzdata).");
        QVERIFY2(qgetenv("TZ") == "Europe/Berlin", "This test runs with TZ=Europe/Berlin, as its CTest entry sets it.");
        // The variable alone does not prove that the zone took effect; this asks Qt which zone it
        // really uses.
        QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin"));
    }

    void fieldsAndButtons()
    {
        DateTimeInput input;
        LumoraQt::DateEdit *date = input.dateEdit();
        LumoraQt::TimeEdit *time = input.timeEdit();
        QCOMPARE(date->objectName(), QStringLiteral("dateEdit"));
        QCOMPARE(time->objectName(), QStringLiteral("timeEdit"));
        QCOMPARE(date->accessibleName(), QStringLiteral("日期"));
        QCOMPARE(time->accessibleName(), QStringLiteral("时间"));
        QCOMPARE(date->displayFormat(), QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(time->displayFormat(), QStringLiteral("HH:mm:ss"));
        // The minimum width is measured on a text of eights with the field's own font, plus 28 px,
        // so it follows the font and not a fixed number.
        QCOMPARE(date->minimumWidth(), QFontMetrics(date->font()).horizontalAdvance(QStringLiteral("8888-88-88")) + 28);
        QCOMPARE(time->minimumWidth(), QFontMetrics(time->font()).horizontalAdvance(QStringLiteral("88:88:88")) + 28);
        // Both fields are checked through their common base class. With keyboard tracking off, a
        // half-typed value is not reported; the change comes when the entry is finished.
        for (QAbstractSpinBox *field : {static_cast<QAbstractSpinBox *>(date), static_cast<QAbstractSpinBox *>(time)}) {
            QVERIFY(!field->property("symbolVisible").toBool());
            QVERIFY(!field->keyboardTracking());
            QCOMPARE(field->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
            QCOMPARE(field->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        }
        QCOMPARE(input.calendarButton()->objectName(), QStringLiteral("calendarButton"));
        QCOMPARE(input.calendarButton()->toolTip(), QStringLiteral("选择日期"));
        QCOMPARE(input.timePickerButton()->objectName(), QStringLiteral("timePickerButton"));
        QCOMPARE(input.timePickerButton()->accessibleName(), QStringLiteral("选择时间"));
        // Giving focus to the input as a whole puts the cursor in the date field, the first one to
        // fill in.
        QCOMPARE(input.focusProxy(), date);

        // Date, button, 4 px more, time, button.
        auto *layout = qobject_cast<QHBoxLayout *>(input.layout());
        QVERIFY(layout);
        QCOMPARE(layout->spacing(), 4);
        QCOMPARE(layout->sizeConstraint(), QLayout::SetMinimumSize);
        // The extra gap counts as an item of its own: date at 0, its button at 1, the gap at 2,
        // time at 3, its button at 4.
        QCOMPARE(layout->count(), 5);
        QCOMPARE(layout->itemAt(1)->widget(), input.calendarButton());
        QVERIFY(layout->itemAt(2)->spacerItem());
        QCOMPARE(layout->itemAt(3)->widget(), time);

        // A meta-object of its own, with the property.
        QCOMPARE(input.metaObject()->className(), "tmsl::DateTimeInput");
        QVERIFY(input.metaObject()->indexOfProperty("dateTime") >= 0);
    }

    void aNewInputShowsTheCurrentTimeToTheSecond()
    {
        const QDateTime before = QDateTime::currentDateTime();
        DateTimeInput input;
        const QDateTime after = QDateTime::currentDateTime();
        const QDateTime shown = input.dateTime();
        QVERIFY(shown.isValid());
        QCOMPARE(shown.time().msec(), 0);
        // The input drops the milliseconds, so it may lie slightly before the first reading. That
        // reading is cut to the second too: created at 10:00:00.700, the input shows 10:00:00,
        // which is not earlier than 10:00:00.000.
        QVERIFY(shown >= before.addMSecs(-before.time().msec()));
        QVERIFY(shown <= after);
    }

    void localTimesAcrossTransitions_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QDateTime>("before");
        QTest::addColumn<QDateTime>("after");

        // On this day the clock jumps from 02:00 to 03:00, so 02:30 does not exist. The two empty
        // values stand for an invalid result under either choice.
        QTest::newRow("spring gap") << QDate(2024, 3, 31) << QTime(2, 30) << QDateTime() << QDateTime();
        // At 03:00 summer time the clock goes back to 02:00, so 02:30 comes twice: first at UTC+2,
        // which is 00:30 UTC, then at UTC+1, which is 01:30 UTC.
        QTest::newRow("autumn hour, twice") << QDate(2024, 10, 27) << QTime(2, 30) << utc(2024, 10, 27, 0, 30)
                                            << utc(2024, 10, 27, 1, 30);
        // This row and the next mark the edges of the gap. 01:59:59 at UTC+1 is 00:59:59 UTC, and
        // 03:00 at UTC+2 is 01:00 UTC, just one second later.
        QTest::newRow("just before the gap") << QDate(2024, 3, 31) << QTime(1, 59, 59) << utc(2024, 3, 31, 0, 59, 59)
                                             << utc(2024, 3, 31, 0, 59, 59);
        QTest::newRow("end of the gap") << QDate(2024, 3, 31) << QTime(3, 0) << utc(2024, 3, 31, 1, 0)
                                        << utc(2024, 3, 31, 1, 0);
        QTest::newRow("summer") << QDate(2024, 7, 1) << QTime(12, 0) << utc(2024, 7, 1, 10, 0) << utc(2024, 7, 1, 10, 0);
    }

    void localTimesAcrossTransitions()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QDateTime, before);
        QFETCH(QDateTime, after);

        DateTimeInput input;
        enter(input, date, time);
        const QDateTime preferBefore = input.dateTime();
        const QDateTime preferAfter = input.dateTime(TransitionResolution::PreferAfter);
        QCOMPARE(preferBefore.isValid(), before.isValid());
        QCOMPARE(preferAfter.isValid(), after.isValid());
        // For a time in the gap there is no instant to compare, so the checks stop at validity.
        if (before.isValid()) {
            QCOMPARE(preferBefore.toMSecsSinceEpoch(), before.toMSecsSinceEpoch());
            QCOMPARE(preferAfter.toMSecsSinceEpoch(), after.toMSecsSinceEpoch());
            QCOMPARE(preferBefore.timeSpec(), Qt::LocalTime);
            // Choosing the later of two instants must not shift the shown clock time: it still
            // reads 02:30 in the autumn row.
            QCOMPARE(preferAfter.date(), date);
            QCOMPARE(preferAfter.time(), time);
        }
        // Shows that the call without an argument resolves to the earlier instant.
        QCOMPARE(input.dateTime(TransitionResolution::PreferBefore), preferBefore);
    }

    void setDateTimeShowsLocalTimeAndSignalsOnce()
    {
        DateTimeInput input;
        QSignalSpy changed(&input, &DateTimeInput::dateTimeChanged);

        // 10:00:05.789 UTC in June is 12:00:05 in local summer time. The fields have no place for
        // the 789 ms, so the signalled value ends at the full second.
        input.setDateTime(QDateTime(QDate(2024, 6, 1), QTime(10, 0, 5, 789), Qt::UTC));
        QCOMPARE(input.dateEdit()->date(), QDate(2024, 6, 1));
        QCOMPARE(input.timeEdit()->time(), QTime(12, 0, 5));
        // Date and time are two fields and both change here, yet listeners must get one signal
        // with the finished value and not a mixed one in between.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toDateTime(), utc(2024, 6, 1, 10, 0, 5));

        // The same instant again, also in another form: nothing.
        input.setDateTime(utc(2024, 6, 1, 10, 0, 5));
        // 12:00:05 local time is the instant already shown. Going through the property also proves
        // that its setter treats an equal instant the same way.
        input.setProperty("dateTime", QDateTime(QDate(2024, 6, 1), QTime(12, 0, 5)));
        QCOMPARE(changed.size(), 1);

        // An invalid value is ignored: the old one stays and nothing is signalled.
        input.setDateTime(QDateTime());
        QCOMPARE(input.dateTime(), utc(2024, 6, 1, 10, 0, 5));
        QCOMPARE(changed.size(), 1);

        // An operator's edit of either field signals.
        input.timeEdit()->setTime(QTime(13, 0));
        QCOMPARE(changed.size(), 2);
        input.dateEdit()->setDate(QDate(2024, 6, 2));
        QCOMPARE(changed.size(), 3);
        // The time set a moment ago stays when the date changes: 13:00 local on 2 June is 11:00
        // UTC.
        QCOMPARE(changed.at(2).at(0).toDateTime(), utc(2024, 6, 2, 11, 0));
    }

    void timePickerSetsTheConfirmedTime()
    {
        DateTimeInput input;
        input.setDateTime(QDateTime(QDate(2024, 6, 1), QTime(21, 5, 30)));
        input.show();
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        QSignalSpy changed(&input, &DateTimeInput::dateTimeChanged);
        // The buttons stand square beside their fields.
        QTRY_COMPARE(input.calendarButton()->size(), QSize(input.dateEdit()->height(), input.dateEdit()->height()));
        QTRY_COMPARE(input.timePickerButton()->size(), QSize(input.timeEdit()->height(), input.timeEdit()->height()));

        input.showTimePicker();
        // The panel deletes itself on closing, so a guarded pointer is used instead of one that
        // could be left dangling.
        QPointer<LumoraQt::PickerPanel> picker = input.timePickerPopup();
        QVERIFY(picker);
        QCOMPARE(picker->objectName(), QStringLiteral("timePickerPanel"));
        QCOMPARE(picker->windowTitle(), QStringLiteral("选择时间"));
        QVERIFY(picker->testAttribute(Qt::WA_DeleteOnClose));
        // The columns hold two-digit texts, so the minute 5 has to be given as "05" to be found.
        QCOMPARE(picker->value(), (QStringList{"21", "05", "30"}));
        QCOMPARE(picker->columnItems(0).size(), 24);
        QCOMPARE(picker->columnItems(0).constFirst(), QStringLiteral("00"));
        QCOMPARE(picker->columnItems(0).constLast(), QStringLiteral("23"));
        QCOMPARE(picker->columnItems(2).size(), 60);
        QCOMPARE(picker->columnItems(2).constLast(), QStringLiteral("59"));
        QCOMPARE(picker->column(1)->accessibleName(), QStringLiteral("分"));
        QCOMPARE(picker->yesButton()->accessibleName(), QStringLiteral("确定"));

        // Cancelling changes nothing.
        QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
        QCOMPARE(input.timeEdit()->time(), QTime(21, 5, 30));
        QCOMPARE(changed.size(), 0);

        // A second panel is needed since the first was dismissed by its cancel button.
        input.showTimePicker();
        picker = input.timePickerPopup();
        QVERIFY(picker);
        // A text that is no number reads as 0.
        Q_EMIT picker->confirmed({QStringLiteral("07"), QStringLiteral("x"), QStringLiteral("09")});
        QCOMPARE(input.timeEdit()->time(), QTime(7, 0, 9));
        QCOMPARE(changed.size(), 1);
        // The date stays as it was, and hour, minute and second arrive together in a single
        // signal.
        QCOMPARE(changed.at(0).at(0).toDateTime(), QDateTime(QDate(2024, 6, 1), QTime(7, 0, 9)));
    }

    void openingAPopupAgainDeletesThePreviousOne()
    {
        DateTimeInput input;
        input.setDateTime(QDateTime(QDate(2024, 6, 1), QTime(8, 0)));
        input.show();
        QVERIFY(QTest::qWaitForWindowExposed(&input));

        input.showCalendar();
        const QPointer<LumoraQt::CalendarView> first = input.calendarPopup();
        QVERIFY(first);
        QCOMPARE(first->objectName(), QStringLiteral("dateCalendar"));
        QCOMPARE(first->windowTitle(), QStringLiteral("选择日期"));
        QCOMPARE(first->date(), QDate(2024, 6, 1));
        input.showCalendar();
        // The first calendar must be gone as soon as the second call returns, since no event loop
        // has run in between. Otherwise two popups could write to the same field.
        QVERIFY(!first);
        QVERIFY(input.calendarPopup());

        // A picked day reaches the date field and is signalled.
        QSignalSpy changed(&input, &DateTimeInput::dateTimeChanged);
        // Stands in for a click on a day. It comes from the second calendar, so it also proves
        // that the new popup is connected, and with one signal it is connected once.
        Q_EMIT input.calendarPopup()->dateChanged(QDate(2024, 6, 20));
        QCOMPARE(input.dateEdit()->date(), QDate(2024, 6, 20));
        QCOMPARE(changed.size(), 1);

        input.showTimePicker();
        const QPointer<LumoraQt::PickerPanel> picker = input.timePickerPopup();
        QVERIFY(picker);
        // The same rule for the time picker: the old panel is deleted at once and a new one takes
        // its place.
        input.showTimePicker();
        QVERIFY(!picker);
        QVERIFY(input.timePickerPopup());
    }
};

TMSL_TEST_MAIN(TstDateTimeInput)
#include "tst_date_time_input.moc"
