/*
 * Exercises the time picker, its column formatters and its popup panel through their public calls,
 * signals and simulated clicks. Tests that only need faces and values build a picker on the stack,
 * while those that open a panel put a heap-allocated one in a shown window. Time travels both
 * ways: setTime is checked through the column button texts, and values confirmed in the panel are
 * checked through time() and the timeChanged count. The kit is reset before each test, so none
 * relies on the order in which they run.
 */
#include "kit/button/button.h"
#include "kit/picker/time_picker.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace LumoraQt;

namespace {

// Shows a picker inside a real window so that its panel can open. The window becomes the parent
// and deletes the picker, so pass one made with new, never a stack object. A test may delete the
// picker earlier, since Qt then removes it from the window's children, but the picker pointer here
// dangles from that point on.
struct TimeHost {
    QWidget window;
    TimePicker *picker = nullptr;

    explicit TimeHost(TimePicker *created)
        : picker(created)
    {
        picker->setParent(&window);
        picker->move(200, 300);
        window.resize(600, 700);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("time host not exposed");
    }
};

// Collects what the user reads on the closed picker, one text per visible column in display order,
// so a hidden column shortens the list.
QStringList timeFaceTexts(const TimePicker &picker)
{
    QStringList texts;
    for (const PickerColumnButton *button : picker.columnButtons())
        texts.append(button->text());
    return texts;
}

// Takes the expected text from the formatter itself, so rows built with it follow its wording;
// formatterTable is where the literal "AM" and "PM" are pinned.
QString amText()
{
    return AMPMFormatter().amText();
}

QString pmText()
{
    return AMPMFormatter().pmText();
}

} // namespace

class TstTimePicker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before each test function and again before each data row.
    void init() { LumoraQt::test::resetKit(); }

    // Hours go in as 0 to 23 and come out on a 12-hour face: 0 and 12 both give "12", and 13 gives
    // "1". The half of the day is lost in that step, which is why the AM/PM column has to carry
    // it.
    void formatterTable()
    {
        AMHourFormatter hours;
        QCOMPARE(hours.encode(0), QStringLiteral("12"));
        QCOMPARE(hours.encode(12), QStringLiteral("12"));
        QCOMPARE(hours.encode(13), QStringLiteral("1"));
        QCOMPARE(hours.encode(23), QStringLiteral("11"));
        QCOMPARE(hours.decode(QStringLiteral("11")).toInt(), 11);
        MiniuteFormatter minutes;
        QCOMPARE(minutes.encode(5), QStringLiteral("05"));
        QCOMPARE(minutes.encode(59), QStringLiteral("59"));
        QCOMPARE(minutes.decode(QStringLiteral("05")).toInt(), 5);
        AMPMFormatter halves;
        QCOMPARE(halves.amText(), QStringLiteral("AM"));
        QCOMPARE(halves.pmText(), QStringLiteral("PM"));
        QCOMPARE(halves.encode(0), QStringLiteral("AM"));
        QCOMPARE(halves.encode(11), QStringLiteral("AM"));
        QCOMPARE(halves.encode(12), QStringLiteral("PM"));
        QCOMPARE(halves.encode(23), QStringLiteral("PM"));
        // Text that is not an hour number passes through unchanged.
        QCOMPARE(halves.encode(QStringLiteral("noon")), QStringLiteral("noon"));
        // Decoding gives back the text, not an hour, so the half can only be applied together with
        // the hour column.
        QCOMPARE(halves.decode(QStringLiteral("PM")), QVariant(QStringLiteral("PM")));
    }

    void newPickerShowsNamesAtItsWidths_data()
    {
        QTest::addColumn<bool>("seconds");
        QTest::addColumn<bool>("amPm");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("minimum");
        // The last value is the least width of a column: 120 when there are two columns, 80 when
        // there are three or four.
        QTest::newRow("24 hours") << false << false << QStringList{"hour", "minute"} << 120;
        QTest::newRow("with seconds") << true << false << QStringList{"hour", "minute", "second"} << 80;
        QTest::newRow("12 hours") << false << true << QStringList{"hour", "minute", "AM"} << 80;
        QTest::newRow("12 hours with seconds") << true << true << QStringList{"hour", "minute", "second", "AM"} << 80;
    }
    void newPickerShowsNamesAtItsWidths()
    {
        QFETCH(bool, seconds);
        QFETCH(bool, amPm);
        QFETCH(QStringList, names);
        QFETCH(int, minimum);
        TimePicker picker(nullptr, seconds, amPm);
        QCOMPARE(picker.property("lqw").toString(), QStringLiteral("TimePicker"));
        QCOMPARE(timeFaceTexts(picker), names);
        QCOMPARE(picker.height(), 30);
        const QList<PickerColumnButton *> buttons = picker.columnButtons();
        int total = 0;
        for (int i = 0; i < buttons.size(); ++i) {
            // Position and column type are different things: AM/PM sits at position 2 without
            // seconds and at position 3 with them, so the type is looked up for each position.
            const int type = picker.columnTypes().at(i);
            const int expected = columnWidthFor(picker.font(), names.at(i), buttons.at(i)->rawItems(),
                                                picker.effectiveColumnFormatter(type), type == TimePicker::AmPm ? 80 : minimum);
            QCOMPARE(buttons.at(i)->width(), expected);
            QVERIFY(buttons.at(i)->width() >= minimum);
            // The border acts as a separator, so each column but the last has one.
            QCOMPARE(buttons.at(i)->property("hasBorder").toBool(), i + 1 < buttons.size());
            total += expected;
        }
        // The columns fill the picker exactly, with no gap or margin added to their summed widths.
        QCOMPARE(picker.width(), total);
        QCOMPARE(picker.logicalColumnButton(TimePicker::Second) != nullptr, seconds);
        QCOMPARE(picker.logicalColumnButton(TimePicker::AmPm) != nullptr, amPm);
        QCOMPARE(picker.logicalColumnButton(4), nullptr);
        if (amPm)
            QCOMPARE(picker.encodedItems(picker.logicalColumnButton(TimePicker::AmPm)), (QStringList{"AM", "PM"}));
    }

    void facesShowTheTime_data()
    {
        QTest::addColumn<bool>("amPm");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("midnight past") << true << QTime(0, 15) << QStringList{"12", "15", amText()};
        QTest::newRow("noon past") << true << QTime(12, 15) << QStringList{"12", "15", pmText()};
        QTest::newRow("afternoon") << true << QTime(13, 5) << QStringList{"1", "05", pmText()};
        // In 24-hour mode the hour stays unpadded while the minute keeps two digits, so 7:05 reads
        // "7" and "05".
        QTest::newRow("24 hours unpadded") << false << QTime(7, 5) << QStringList{"7", "05"};
        QTest::newRow("24 hours midnight") << false << QTime(0, 0) << QStringList{"0", "00"};
    }
    void facesShowTheTime()
    {
        QFETCH(bool, amPm);
        QFETCH(QTime, time);
        QFETCH(QStringList, texts);
        TimePicker picker(nullptr, false, amPm);
        picker.setTime(time);
        QCOMPARE(timeFaceTexts(picker), texts);
    }

    void amPmConfirmationTable_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QTime>("time");
        QTest::newRow("12 AM") << QStringList{"12", "15", amText()} << QTime(0, 15);
        QTest::newRow("12 PM") << QStringList{"12", "15", pmText()} << QTime(12, 15);
        QTest::newRow("1 PM") << QStringList{"1", "05", pmText()} << QTime(13, 5);
        QTest::newRow("11 AM") << QStringList{"11", "59", amText()} << QTime(11, 59);
    }
    void amPmConfirmationTable()
    {
        QFETCH(QStringList, values);
        QFETCH(QTime, time);
        TimeHost host(new AMTimePicker);
        // Half past six matches none of the rows, so the final time can only come from the
        // confirmation.
        host.picker->setTime(QTime(6, 30));
        host.picker->showPickerPanel();
        PickerPanel *panel = host.picker->panel();
        QCOMPARE(panel->property("lqw").toString(), QStringLiteral("TimePickerPanel"));
        QCOMPARE(panel->value(), (QStringList{"6", "30", amText()}));
        // Emitting the signal directly feeds the picker exact values without moving the panel's
        // columns. "12" with AM must become hour 0, "12" with PM stays 12, and "1" with PM becomes
        // 13.
        Q_EMIT panel->confirmed(values);
        QCOMPARE(host.picker->time(), time);
    }

    void hiddenSecondsConfirmAsZero()
    {
        TimeHost host(new TimePicker(nullptr, true));
        host.picker->setTime(QTime(10, 20, 30));
        host.picker->setSecondVisible(false);
        QCOMPARE(timeFaceTexts(*host.picker), (QStringList{"10", "20"}));
        host.picker->showPickerPanel();
        // The panel deletes itself some time after the click, so a QPointer is needed to watch it
        // go without touching freed memory.
        QPointer<PickerPanel> panel = host.picker->panel();
        panel->setColumnValue(1, QStringLiteral("21"));
        // Created after the setup calls so that only the confirmation is counted.
        QSignalSpy changed(host.picker, &TimePicker::timeChanged);
        panel->yesButton()->click();
        QCOMPARE(changed.count(), 1);
        // The hidden column supplies no value, so the earlier 30 seconds are dropped rather than
        // kept: 10:20:30 becomes 10:21:00.
        QCOMPARE(host.picker->time(), QTime(10, 21, 0));
        QTRY_VERIFY_WITH_TIMEOUT(panel.isNull(), 600);
    }

    void badConfirmationsChangeNothing()
    {
        TimeHost host(new TimePicker);
        host.picker->setTime(QTime(8, 0));
        host.picker->showPickerPanel();
        PickerPanel *panel = host.picker->panel();
        QSignalSpy changed(host.picker, &TimePicker::timeChanged);
        // Three kinds of bad input follow: an hour out of range, a list with too few values, and
        // text that is no number beside a negative minute. Each must leave 8:00 in place and stay
        // silent.
        Q_EMIT panel->confirmed({QStringLiteral("25"), QStringLiteral("00")});
        Q_EMIT panel->confirmed({QStringLiteral("9")});
        Q_EMIT panel->confirmed({QStringLiteral("x"), QStringLiteral("-1")});
        QCOMPARE(changed.count(), 0);
        QCOMPARE(host.picker->time(), QTime(8, 0));
        // A reset clears the time to an invalid one without emitting timeChanged, so listeners to
        // that signal alone do not learn of it.
        Q_EMIT panel->resetted();
        QVERIFY(!host.picker->time().isValid());
        QCOMPARE(changed.count(), 0);
    }

    void onlyANewValidTimeSignals()
    {
        TimePicker picker;
        QSignalSpy changed(&picker, &TimePicker::timeChanged);
        picker.setTime(QTime());
        // Hour 25 makes an invalid QTime, which is treated like the empty one above.
        picker.setTime(QTime(25, 0));
        picker.reset();
        QCOMPARE(changed.count(), 0);
        picker.setTime(QTime(9, 45));
        picker.setTime(QTime(9, 45));
        QCOMPARE(changed.count(), 1);
        picker.reset();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(timeFaceTexts(picker), (QStringList{"hour", "minute"}));
    }

    void columnFormattersAreGuarded()
    {
        TimePicker picker;
        picker.setTime(QTime(9, 5));
        // The picker does not own its formatters. This one lives on the stack and is destroyed
        // before the picker while still set for column 6, so the picker has to tolerate a
        // formatter that dies first.
        DigitFormatter plain;
        picker.setColumnFormatter(-1, &plain);
        QCOMPARE(picker.columnFormatter(-1), nullptr);
        QCOMPARE(picker.effectiveColumnFormatter(-1), nullptr);
        picker.setColumnFormatter(1, &plain);
        QCOMPARE(picker.columnFormatter(1), &plain);
        QCOMPARE(timeFaceTexts(picker), (QStringList{"9", "5"}));
        // Null removes the override and the built-in minute formatter takes over again, turning
        // "5" back into "05".
        picker.setColumnFormatter(1, nullptr);
        QCOMPARE(timeFaceTexts(picker), (QStringList{"9", "05"}));
        QVERIFY(qobject_cast<MiniuteFormatter *>(picker.effectiveColumnFormatter(1)));
        // A column that is not shown still stores its override, whereas an unset one such as 5 has
        // neither an override nor a default.
        picker.setColumnFormatter(6, &plain);
        QCOMPARE(picker.columnFormatter(6), &plain);
        QCOMPARE(picker.columnFormatter(5), nullptr);
        QCOMPARE(picker.effectiveColumnFormatter(5), nullptr);
        {
            auto *temporary = new AMHourFormatter;
            picker.setColumnFormatter(0, temporary);
            // Deleting a formatter in use must act like clearing it: the lookup gives null and the
            // hour column falls back to its default.
            delete temporary;
        }
        QCOMPARE(picker.columnFormatter(0), nullptr);
        QVERIFY(qobject_cast<DigitFormatter *>(picker.effectiveColumnFormatter(0)));
    }

    void amPmSwitchReplacesTheHourFormatter()
    {
        TimePicker picker;
        picker.setTime(QTime(15, 30));
        QCOMPARE(timeFaceTexts(picker), (QStringList{"15", "30"}));
        picker.setAmPmFormat(true);
        QVERIFY(qobject_cast<AMHourFormatter *>(picker.effectiveColumnFormatter(0)));
        QCOMPARE(timeFaceTexts(picker), (QStringList{"3", "30", "PM"}));
        // The hour list itself changes with the mode, starting at 1 instead of 0, while the stored
        // 15:30 is kept and returns intact when the mode is switched back.
        QCOMPARE(picker.logicalColumnButton(0)->rawItems().first().toInt(), 1);
        picker.setAmPmFormat(false);
        QVERIFY(!qobject_cast<AMHourFormatter *>(picker.effectiveColumnFormatter(0)));
        QCOMPARE(timeFaceTexts(picker), (QStringList{"15", "30"}));
        // Widgets released with deleteLater remain children until their deferred delete is
        // handled, and no event loop runs here, so the queue is flushed before counting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(picker.findChildren<PickerColumnButton *>().size(), 2);
    }

    void clickOpensAPanelAndAPanelOutlivingThePickerReachesNothing()
    {
        auto *picker = new TimePicker;
        TimeHost host(picker);
        picker->setResetEnabled(true);
        QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(5, 5));
        QPointer<PickerPanel> panel = picker->panel();
        QVERIFY(panel);
        QVERIFY(panel->isResetEnabled());
        QCOMPARE(panel->listWidgets().size(), 2);
        QCOMPARE(panel->columnItems(0).first(), QStringLiteral("0"));
        QCOMPARE(panel->columnItems(1).at(5), QStringLiteral("05"));
        // The open panel is not destroyed along with the picker. Its reset button is then clicked
        // to prove that the signal no longer reaches the deleted object and that the panel still
        // closes by itself.
        delete picker;
        panel->resetButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(panel.isNull(), 600);
    }

    void registeredAndDefaultConstructible()
    {
        QVERIFY(QMetaType::fromType<TimePicker *>().isValid());
        QVERIFY(QMetaType::fromType<AMTimePicker *>().isValid());
        AMTimePicker picker;
        QVERIFY(picker.isAmPmFormat());
        QVERIFY(!picker.isSecondVisible());
    }
};

TMSL_TEST_MAIN(TstTimePicker)
#include "tst_time_picker.moc"
