// The item form's dialog buttons on a real design scene: what each hands its dialog, what it writes
// back and what it reports, and that an answer for an item no longer shown writes nothing. The
// other parts' dialogs are answered through the editor's dialog table; the dialogs built here, the
// enum editor and the CAN signal editor are driven as a user would.
#include "designer/properties/property_editor.h"

#include "comm/modbus/modbus_slave_store.h"
#include "core/document/project.h"
#include "core/protocol/data_route.h"
#include "core/protocol/modbus_area.h"
#include "designer/can/can_signal_editor.h"
#include "designer/can/project_can_signals.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/enum_mapping_editor.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "tests/designer/can/can_dialog_fixture.h"
#include "tests/designer/properties/property_form_fixture.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_main.h"
#include "widgets/tables/modbus_slave_table.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Both texts describe the same frame and the same bit layout and differ only in the signal name.
// Replacing one by the other is therefore a pure rename, which turns the key 0x100.speed into
// 0x100.velocity.
const QString kSpeedSignal = QStringLiteral("100 speed : 0|8@1+ (1,0) [0|255] \"\"");
const QString kVelocitySignal = QStringLiteral("100 velocity : 0|8@1+ (1,0) [0|255] \"\"");

// Looks the row up by property key and reads the caption from the widget in the second half of the
// pair. A key without a row, or a row whose widget is no button, gives the marker text, so a
// failed comparison shows "<no button>" instead of dereferencing null.
QString rowButtonText(const PropertyFormFixture &panel, const QString &key)
{
    auto *button = qobject_cast<QAbstractButton *>(panel.editor.rows.value(key).second);
    return button ? button->text() : QStringLiteral("<no button>");
}

// The card and the endpoint are fixed to can1 and CAN1. The send tests start their buttons on
// can0, or on no card at all, so finding can1 afterwards proves that the route came from the
// answer.
CanSignalSelection selection(const QString &key, const QString &name)
{
    return CanSignalSelection{QStringLiteral("can1"), key, name, QStringLiteral("CAN1")};
}

// A dialog table entry whose dialog, while open, shows another item first.
template <typename Result>
auto switchingTo(PropertyEditor &editor, CanvasItem *other, Result result)
{
    // The generic parameter pack lets one helper fill dialog entries with different argument
    // lists. The result is passed in as the finished std::optional, because the lambda returns
    // exactly that type. The editor is captured by reference and has to outlive the entry. The
    // switch happens before the return, so the handler receives an accepted answer while the form
    // already shows the other item.
    return [&editor, other, result](auto &&...) {
        editor.showItem(other);
        return result;
    };
}

} // namespace

// Each test builds its own PropertyFormFixture, so nothing carries over from one to the next. The
// usual course is to place items, show one, replace a dialog entry or prepare a driver, run the
// action by name, and then check three things: the stored properties, the labels in modifiedLabels
// and the keys in settingKeys. A slot ending in _data supplies the rows for the slot of the same
// name.
class TestPropertyItemActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- Enumerations ----

    void enumTableButtonReplacesTablesAndCommitsTheChoice_data()
    {
        QTest::addColumn<QJsonObject>("before");
        QTest::addColumn<QJsonObject>("after");
        // Holds the expected settings reports. A list with one empty string means exactly one
        // report with an empty key; an empty list means no report at all. The two are easily
        // confused when a row is added.
        QTest::addColumn<QStringList>("settings");

        const QJsonObject tables{{QStringLiteral("Pump"), QStringLiteral("0=停\n1=转")}};
        QTest::newRow("tables changed") << QJsonObject() << tables << QStringList{QString()};
        // The dialog hands back the tables it was given, so only the choice of Pump is new. The
        // item still reports its property, but the project settings must stay quiet.
        QTest::newRow("only the table chosen") << tables << tables << QStringList();
    }

    void enumTableButtonReplacesTablesAndCommitsTheChoice()
    {
        QFETCH(QJsonObject, before);
        QFETCH(QJsonObject, after);
        QFETCH(QStringList, settings);

        PropertyFormFixture panel;
        panel.project.enumTables = before;
        CanvasItem *box = panel.place(QStringLiteral("ComboBox"));
        panel.editor.showItem(box);
        QJsonObject offered;
        QString offeredType;
        bool projectTables = false;
        // The entry records its arguments before it answers. This checks both directions in one
        // run: what the handler offers the dialog and what it does with the answer.
        panel.editor.actionDialogs.enumMapping = [&](const QString &type, const QJsonObject &, const QJsonObject &tables,
                                                     bool allowed, QWidget *) {
            offered = tables;
            offeredType = type;
            projectTables = allowed;
            // The mapping text and the effects are left empty, so the answer carries nothing but
            // the chosen table and the table set.
            return std::optional<EnumMappingEdit>(EnumMappingEdit{QString(), QStringLiteral("Pump"), after, {}});
        };
        panel.editor.runItemFormAction(QStringLiteral("editEnumTables"));

        QCOMPARE(offered, before);
        QCOMPARE(offeredType, QStringLiteral("ComboBox"));
        QVERIFY(projectTables);
        QCOMPARE(panel.project.enumTables, after);
        QCOMPARE(box->properties.value(QStringLiteral("enumTable")).toString(), QStringLiteral("Pump"));
        // A single property change is labelled with the item id and the property key. The id
        // combobox1 is the one the fixture gives here, as the item was placed without an explicit
        // id.
        QCOMPARE(panel.modifiedLabels(), QStringList{QStringLiteral("property:combobox1:enumTable:")});
        QCOMPARE(panel.settingKeys(), settings);
    }

    void enumDialogsWriteNothingIntoAnItemNoLongerShown_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("enum tables") << QStringLiteral("editEnumTables");
        // Both actions open their dialog through the same enumMapping entry, so one replaced entry
        // serves both rows.
        QTest::newRow("enum mapping") << QStringLiteral("editEnumMapping");
    }

    void enumDialogsWriteNothingIntoAnItemNoLongerShown()
    {
        QFETCH(QString, action);

        PropertyFormFixture panel;
        CanvasItem *box = panel.place(QStringLiteral("ComboBox"));
        CanvasItem *other = panel.place(QStringLiteral("ComboBox"), {}, QStringLiteral("other"));
        panel.editor.showItem(box);
        // QJsonObject is a value type, so this copy keeps the old state even if the handler writes
        // to the item later.
        const QJsonObject before = box->properties;
        const QJsonObject tables{{QStringLiteral("Pump"), QStringLiteral("0=停")}};
        // The answer differs from the current state in its text, its table choice and its table
        // set. A write that slipped through would thus show up in the first item, in the second
        // item or in the project.
        panel.editor.actionDialogs.enumMapping = switchingTo(
            panel.editor, other,
            std::optional<EnumMappingEdit>(EnumMappingEdit{QStringLiteral("0=关"), QStringLiteral("Pump"), tables, {}}));
        panel.editor.runItemFormAction(action);

        QCOMPARE(box->properties, before);
        QCOMPARE(other->properties.value(QStringLiteral("enumTable")).toString(), QString());
        QCOMPARE(panel.project.enumTables, QJsonObject());
        QCOMPARE(panel.modifiedLabels(), QStringList());
        QCOMPARE(panel.settingKeys(), QStringList());
    }

    void textListDialogStoresWhatChangedAndReportsOnce_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("withProject");
        QTest::addColumn<bool>("newTables");
        // The dialog answers with effects in every row, and this column says whether they may
        // reach the item. Only the LEDIndicator row expects a ledEffects property; a
        // NumericDisplay must drop them.
        QTest::addColumn<bool>("lampEffects");

        QTest::newRow("LEDIndicator") << QStringLiteral("LEDIndicator") << true << false << true;
        QTest::newRow("NumericDisplay") << QStringLiteral("NumericDisplay") << true << false << false;
        QTest::newRow("new project tables") << QStringLiteral("NumericDisplay") << true << true << false;
        // Without a project the dialog is offered an empty table set and is told that project
        // tables are not allowed, yet the text and the table name are still stored on the item.
        QTest::newRow("no project") << QStringLiteral("NumericDisplay") << false << false << false;
    }

    void textListDialogStoresWhatChangedAndReportsOnce()
    {
        QFETCH(QString, type);
        QFETCH(bool, withProject);
        QFETCH(bool, newTables);
        QFETCH(bool, lampEffects);

        PropertyFormFixture panel;
        const QJsonObject tables{{QStringLiteral("Pump"), QStringLiteral("0=停")}};
        panel.project.enumTables = tables;
        // Only the editor loses its project; the fixture's own object remains and still holds the
        // Pump table. That is why the later check can demand that the tables there are unchanged.
        if (!withProject)
            panel.editor.setProject(nullptr);
        CanvasItem *item = panel.place(type);
        panel.editor.showItem(item);
        const QJsonObject effects{{QStringLiteral("1"), QStringLiteral("fast")}};
        QJsonObject resultTables = tables;
        if (newTables)
            resultTables.insert(QStringLiteral("Valve"), QStringLiteral("0=关"));
        // Both start values are deliberately wrong for the row: an object no row expects, and the
        // opposite of the expected flag. If the dialog entry were not called, the comparisons
        // below would fail instead of passing by accident.
        QJsonObject offered{{QStringLiteral("untouched"), true}};
        bool allowed = !withProject;
        panel.editor.actionDialogs.enumMapping = [&](const QString &, const QJsonObject &, const QJsonObject &given,
                                                     bool projectTables, QWidget *) {
            offered = given;
            allowed = projectTables;
            return std::optional<EnumMappingEdit>(
                EnumMappingEdit{QStringLiteral("0=关\n1=开"), QStringLiteral("Pump"), resultTables, effects});
        };
        panel.editor.runItemFormAction(QStringLiteral("editEnumMapping"));

        QCOMPARE(offered, withProject ? tables : QJsonObject());
        QCOMPARE(allowed, withProject);
        QCOMPARE(item->properties.value(QStringLiteral("textList")).toString(), QStringLiteral("0=关\n1=开"));
        QCOMPARE(item->properties.value(QStringLiteral("enumTable")).toString(), QStringLiteral("Pump"));
        QCOMPARE(item->properties.contains(QStringLiteral("ledEffects")), lampEffects);
        if (lampEffects)
            QCOMPARE(item->properties.value(QStringLiteral("ledEffects")).toObject(), effects);
        // With a project the answer replaces the whole table set, so Valve joins Pump in the row
        // with new tables. Without one, the project object keeps what it had.
        QCOMPARE(panel.project.enumTables, withProject ? resultTables : tables);
        // Text, table choice and perhaps effects change together but count as one edit with an
        // empty label. If the project tables change as well, the single report moves to the
        // settings channel and the item channel stays empty, so the same edit is not reported
        // twice.
        QCOMPARE(panel.modifiedLabels(), newTables ? QStringList() : QStringList{QString()});
        QCOMPARE(panel.settingKeys(), newTables ? QStringList{QString()} : QStringList());
        // The caption is read straight after the action, with no settling in between, so the
        // button must already name the chosen table when the handler returns.
        QCOMPARE(rowButtonText(panel, QStringLiteral("textList")), QStringLiteral("编辑枚举 · Pump"));
    }

    // Uses the real editor dialog and accepts it untouched. The item must come back identical, so
    // the two mapping lines have to survive the trip through the dialog unchanged, yet accepting
    // still counts as one edit with an empty label.
    void enumEditorAcceptedUnchangedOnlyRecordsTheEdit()
    {
        PropertyFormFixture panel;
        panel.project.enumTables = QJsonObject{{QStringLiteral("Pump"), QStringLiteral("0=停")}};
        CanvasItem *box = panel.place(QStringLiteral("NumericDisplay"), {{QStringLiteral("textList"), QStringLiteral("0=A\n1=B")}});
        panel.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.editor));
        panel.editor.showItem(box);
        const QJsonObject before = box->properties;
        // The driver has to exist before the action runs, because the dialog is answered while
        // runItemFormAction is still on the stack. The second function restricts it to the dialog
        // with this object name.
        ModalDialogDriver driver([](QDialog *dialog) { acceptDialog(dialog); },
                                 [](QDialog *dialog) { return dialog->objectName() == QLatin1String("enumMappingEditor"); });
        panel.editor.runItemFormAction(QStringLiteral("editEnumMapping"));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());

        QCOMPARE(box->properties, before);
        QCOMPARE(panel.modifiedLabels(), QStringList{QString()});
        QCOMPARE(panel.settingKeys(), QStringList());
    }

    // ---- CAN cards ----

    void canSignalReviewRefusesOnceAnotherItemIsShown()
    {
        PropertyFormFixture panel;
        CanvasItem *card = panel.place(QStringLiteral("CanConfigCard"), {{QStringLiteral("canSignals"), kSpeedSignal}},
                                       QStringLiteral("can1"));
        CanvasItem *other = panel.place(QStringLiteral("CanConfigCard"), {}, QStringLiteral("can2"));
        panel.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.editor));
        panel.editor.showItem(card);
        const QJsonObject before = card->properties;
        bool stayedOpen = false;
        // The order matters here. The other card is shown while the dialog is open, then the
        // dialog is accepted, and only then is its visibility read. A refused accept leaves it
        // open, so it has to be cancelled at the end or the action would not return.
        ModalDialogDriver driver([&](QDialog *dialog) {
            panel.editor.showItem(other);
            acceptDialog(dialog);
            stayedOpen = dialog->isVisible();
            cancelDialog(dialog);
        });
        panel.editor.runItemFormAction(QStringLiteral("editCanSignals"));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());

        QVERIFY(stayedOpen);
        QCOMPARE(card->properties, before);
        // The second card is checked too, since a handler that wrote to whatever is shown at the
        // time of the answer would put the signals there.
        QCOMPARE(other->properties.value(QStringLiteral("canSignals")).toString(), QString());
        QCOMPARE(panel.modifiedLabels(), QStringList());
        QCOMPARE(panel.settingKeys(), QStringList());
    }

    void canSignalReviewRefusesAnEditThatCannotBeStaged()
    {
        // Declared before the fixture and therefore destroyed after it, so the DBC file the card
        // points to outlives the editor and the scene.
        CanDialogFiles files;
        PropertyFormFixture panel;
        CanvasItem *card = panel.place(
            QStringLiteral("CanConfigCard"),
            {{QStringLiteral("canSignals"), kSpeedSignal}, {QStringLiteral("dbcFile"), files.dbc}}, QStringLiteral("can1"));
        panel.editor.showItem(card);
        const QJsonObject before = card->properties;
        // "Mode" is a signal of the DBC file already.
        const CanSignalEdit clash{QStringLiteral("201 Mode : 40|8@1+ (1,0) [0|255] \"\""), {}};
        // The optional separates three outcomes: empty if the handler never offered a usable
        // review, false for a refusal and true for consent. A plain bool starting at false could
        // not tell the first two apart.
        std::optional<bool> reviewed;
        panel.editor.actionDialogs.canSignals = [&](const Project *, const QJsonObject &, QWidget *,
                                                    const std::function<bool(const CanSignalEdit &, QWidget *)> &review) {
            // Calls the review as a dialog would on accept. The refusal has to arrive as the
            // return value, because it is what tells the dialog to stay open.
            reviewed = review(clash, nullptr);
            // The user cancels the dialog that stayed open.
            return std::optional<CanSignalEdit>();
        };
        QStringList shown;
        // The accessor returns a reference to a shared hook, so the old function is saved and put
        // back. No QCOMPARE or QVERIFY may stand between the replacement and the restore: a
        // failing one returns from the test at once and would leave a hook holding a reference to
        // the dead local list.
        const CanStagingFailureNotice saved = canStagingFailureNotice();
        canStagingFailureNotice() = [&shown](QWidget *, const QString &message) { shown << message; };
        panel.editor.runItemFormAction(QStringLiteral("editCanSignals"));
        canStagingFailureNotice() = saved;

        QCOMPARE(reviewed, std::optional<bool>(false));
        // Exactly one non-empty message is required. The wording is left open, so the text can
        // change without touching this test.
        QCOMPARE(shown.size(), 1);
        QVERIFY(!shown.first().isEmpty());
        QCOMPARE(card->properties, before);
        QCOMPARE(panel.modifiedLabels(), QStringList());
        QCOMPARE(panel.settingKeys(), QStringList());
    }

    void canSignalEditTakesOverTheStagedProject()
    {
        PropertyFormFixture panel;
        CanvasItem *card = panel.place(QStringLiteral("CanConfigCard"), {{QStringLiteral("canSignals"), kSpeedSignal}},
                                       QStringLiteral("can1"));
        CanvasItem *display = panel.place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("d0"));
        // This binding refers to the signal by its key on card can1. It is the second place a
        // rename has to reach, and it belongs to an item that is not the one shown.
        display->binding = QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("键值匹配")},
                                       {QStringLiteral("key"), QStringLiteral("0x100.speed")},
                                       {QStringLiteral("sourceCardId"), QStringLiteral("can1")}};
        panel.editor.showItem(card);
        // The edit carries the new signal text and a map from old key to new key. The text alone
        // would change the card; the map is what lets the binding on the display follow.
        const CanSignalEdit renamed{kVelocitySignal, {{QStringLiteral("0x100.speed"), QStringLiteral("0x100.velocity")}}};
        std::optional<bool> reviewed;
        panel.editor.actionDialogs.canSignals = [&](const Project *, const QJsonObject &, QWidget *,
                                                    const std::function<bool(const CanSignalEdit &, QWidget *)> &review) {
            reviewed = review(renamed, nullptr);
            // Comparing the optional with true holds only if it has a value and that value is
            // true, so a missing review and a refusal both end as a cancelled dialog.
            return reviewed == true ? std::optional<CanSignalEdit>(renamed) : std::nullopt;
        };
        // Only the signal dialog is replaced here. The staging review runs for real and opens its
        // own dialog, canSignalImpact, from inside the review call, and the driver accepts that
        // one.
        ModalDialogDriver driver([](QDialog *dialog) { acceptDialog(dialog); },
                                 [](QDialog *dialog) { return dialog->objectName() == QLatin1String("canSignalImpact"); });
        panel.editor.runItemFormAction(QStringLiteral("editCanSignals"));
        QVERIFY(driver.answered());

        QCOMPARE(reviewed, std::optional<bool>(true));
        QCOMPARE(card->properties.value(QStringLiteral("canSignals")).toString(), kVelocitySignal);
        QCOMPARE(display->binding.value(QStringLiteral("key")).toString(), QStringLiteral("0x100.velocity"));
        // Card and display change in one step, since the result is taken over as a whole project.
        // It is reported once as a settings change with an empty key, without a property label for
        // either item.
        QCOMPARE(panel.settingKeys(), QStringList{QString()});
        QCOMPARE(panel.modifiedLabels(), QStringList());
        // The form is rebuilt after the handler, still on the card.
        QWidget *formBefore = panel.editor.content;
        // The rebuild is deferred, so pending work has to run before the new form exists. The old
        // pointer is only compared afterwards and not dereferenced, because the widget behind it
        // may be gone by then.
        PropertyFormFixture::settle();
        QVERIFY(panel.editor.content != formBefore);
        QCOMPARE(panel.editor.item.data(), card);
    }

    // Two cases need no staged project copy: there is no project to stage, or the text is the same
    // as before. Both must go through the ordinary property commit.
    void canSignalEditWithoutStagingIsAPlainCommit_data()
    {
        QTest::addColumn<bool>("withProject");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QStringList>("modified");

        // Without a project the new text is an ordinary property change and carries the usual
        // label. In the second row nothing differs, so no report is expected.
        QTest::newRow("no project") << false << kVelocitySignal << QStringList{QStringLiteral("property:can1:canSignals:")};
        QTest::newRow("same text") << true << kSpeedSignal << QStringList();
    }

    void canSignalEditWithoutStagingIsAPlainCommit()
    {
        QFETCH(bool, withProject);
        QFETCH(QString, newText);
        QFETCH(QStringList, modified);

        PropertyFormFixture panel;
        if (!withProject)
            panel.editor.setProject(nullptr);
        CanvasItem *card = panel.place(QStringLiteral("CanConfigCard"), {{QStringLiteral("canSignals"), kSpeedSignal}},
                                       QStringLiteral("can1"));
        panel.editor.showItem(card);
        int stagings = 0;
        // Counts the calls and consents to each one, so an unwanted staging would not stop the
        // edit. The count of zero is what shows that the review was bypassed.
        panel.editor.actionDialogs.reviewCanSignals = [&](Project copy, const QString &, const CanSignalEdit &, QWidget *) {
            ++stagings;
            return std::optional<Project>(std::move(copy));
        };
        panel.editor.actionDialogs.canSignals = [&](const Project *, const QJsonObject &, QWidget *,
                                                    const std::function<bool(const CanSignalEdit &, QWidget *)> &review) {
            const CanSignalEdit edit{newText, {}};
            // The answer follows the review, so in the row without a project the new text can be
            // stored only if the review consents without staging anything.
            return review(edit, nullptr) ? std::optional<CanSignalEdit>(edit) : std::nullopt;
        };
        panel.editor.runItemFormAction(QStringLiteral("editCanSignals"));

        QCOMPARE(stagings, 0);
        QCOMPARE(card->properties.value(QStringLiteral("canSignals")).toString(), newText);
        QCOMPARE(panel.modifiedLabels(), modified);
        QCOMPARE(panel.settingKeys(), QStringList());
    }

    void canCardTextDialogsCommitAndRecaption_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");

        // The two captions are formed differently. The mapping shows a count, where the two lines
        // a=b and c=d give 2, while the filter shows its own text after the dot.
        QTest::newRow("initial mapping") << QStringLiteral("editCanInitialMapping") << QStringLiteral("canTxInitialState")
                                         << QStringLiteral("a=b\nc=d") << QStringLiteral("编辑初值映射（2 条）…");
        QTest::newRow("receive filter") << QStringLiteral("editCanReceiveFilter") << QStringLiteral("canFilter")
                                        << QStringLiteral("100-1FF") << QStringLiteral("编辑接收过滤 · 100-1FF");
    }

    void canCardTextDialogsCommitAndRecaption()
    {
        QFETCH(QString, action);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, caption);

        PropertyFormFixture panel;
        CanvasItem *card = panel.place(QStringLiteral("CanConfigCard"), {}, QStringLiteral("can1"));
        panel.editor.showItem(card);
        QJsonObject handed;
        // Both entries take the same arguments, so one lambda fills them and the action decides
        // which one is called. The node handed over has to carry the card's id and type beside its
        // properties, which is checked below.
        const auto answer = [&](const Project *, const QJsonObject &node, QWidget *) {
            handed = node;
            return std::optional<QString>(text);
        };
        panel.editor.actionDialogs.canInitialMapping = answer;
        panel.editor.actionDialogs.canReceiveFilter = answer;
        panel.editor.runItemFormAction(action);

        QCOMPARE(handed.value(QStringLiteral("id")).toString(), QStringLiteral("can1"));
        QCOMPARE(handed.value(QStringLiteral("type")).toString(), QStringLiteral("CanConfigCard"));
        QCOMPARE(card->properties.value(key).toString(), text);
        QCOMPARE(panel.modifiedLabels(), QStringList{QStringLiteral("property:can1:%1:").arg(key)});
        // Read without settling, so the handler itself has to renew the caption; a rebuild that
        // comes later would be too late for this check.
        QCOMPARE(rowButtonText(panel, key), caption);
    }

    void receiveFilterDialogRewritesTheFilter()
    {
        PropertyFormFixture panel;
        // The filter mixes a full-width comma and a semicolon as separators. Accepting the dialog
        // untouched must therefore still change the property, because the entries are written back
        // joined by a comma and a space.
        CanvasItem *card = panel.place(QStringLiteral("CanConfigCard"),
                                       {{QStringLiteral("canFilter"), QStringLiteral("100-1FF，18FF50E5;7DF")}},
                                       QStringLiteral("can1"));
        panel.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.editor));
        panel.editor.showItem(card);
        ModalDialogDriver driver([](QDialog *dialog) { acceptDialog(dialog); });
        panel.editor.runItemFormAction(QStringLiteral("editCanReceiveFilter"));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());

        QCOMPARE(card->properties.value(QStringLiteral("canFilter")).toString(), QStringLiteral("100-1FF, 18FF50E5, 7DF"));
        QCOMPARE(panel.modifiedLabels(), QStringList{QStringLiteral("property:can1:canFilter:")});
        // The caption shortens a long filter. The stored text has 22 characters, of which the
        // first 13, "100-1FF, 18FF", are shown and followed by an ellipsis. The seven characters
        // of 100-1FF in the test above fit uncut.
        QCOMPARE(rowButtonText(panel, QStringLiteral("canFilter")), QStringLiteral("编辑接收过滤 · 100-1FF, 18FF…"));
    }

    void canFilterAnswerForAnotherCardIsDropped()
    {
        PropertyFormFixture panel;
        CanvasItem *card = panel.place(QStringLiteral("CanConfigCard"), {}, QStringLiteral("can1"));
        CanvasItem *other = panel.place(QStringLiteral("CanConfigCard"), {}, QStringLiteral("can2"));
        panel.editor.showItem(card);
        panel.editor.actionDialogs.canReceiveFilter =
            switchingTo(panel.editor, other, std::optional<QString>(QStringLiteral("100-1FF")));
        panel.editor.runItemFormAction(QStringLiteral("editCanReceiveFilter"));

        // An absent key and an empty text both count as unwritten, so the check does not depend on
        // whether a freshly placed card already carries the property.
        QVERIFY(!card->properties.contains(QStringLiteral("canFilter"))
                || card->properties.value(QStringLiteral("canFilter")).toString().isEmpty());
        QVERIFY(other->properties.value(QStringLiteral("canFilter")).toString().isEmpty());
        QCOMPARE(panel.modifiedLabels(), QStringList());
    }

    // ---- Modbus slave cards ----

    void slaveInitialValuesDialogEditsTheRegisters_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("modified");

        // Initial values are stored one per line as area, address and value. The card starts with
        // hr2=7, and typing 42 for holding register 3 adds hr3=42 after it.
        QTest::newRow("accepted") << QStringLiteral("accept") << QStringLiteral("hr2=7\nhr3=42")
                                  << QStringList{QStringLiteral("property:slave1:slaveInit:")};
        QTest::newRow("cancelled") << QStringLiteral("cancel") << QStringLiteral("hr2=7") << QStringList();
        // In this row the dialog is accepted as well, but only after the second card has been
        // shown. The edit must be lost for both cards, just as if it had been cancelled.
        QTest::newRow("another item shown") << QStringLiteral("switch") << QStringLiteral("hr2=7") << QStringList();
    }

    void slaveInitialValuesDialogEditsTheRegisters()
    {
        QFETCH(QString, answer);
        QFETCH(QString, stored);
        QFETCH(QStringList, modified);

        PropertyFormFixture panel;
        // Both cards get the same settings, so an edit that landed on the wrong card would show as
        // a change from hr2=7. The count of 10 holding registers makes sure that the table has a
        // row for register 3.
        const QJsonObject slave{{QStringLiteral("defaultParser"), QStringLiteral("modbus")},
                                {QStringLiteral("modbusRole"), QStringLiteral("从站")},
                                {QStringLiteral("slaveHrCount"), 10},
                                {QStringLiteral("slaveInit"), QStringLiteral("hr2=7")}};
        CanvasItem *card = panel.place(QStringLiteral("SerialConfigCard"), slave, QStringLiteral("slave1"));
        CanvasItem *other = panel.place(QStringLiteral("SerialConfigCard"), slave, QStringLiteral("slave2"));
        panel.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.editor));
        panel.editor.showItem(card);

        QString title;
        QSize size;
        QStringList areas;
        QString areaAfterSwitch;
        ModalDialogDriver driver([&](QDialog *dialog) {
            // The cast is unchecked and relies on the object name filter given to the driver
            // below. If the filter were removed, any other dialog would be treated as an
            // AppDialog.
            auto *appDialog = static_cast<AppDialog *>(dialog);
            title = appDialog->titleLabel()->text();
            size = appDialog->preferredSize();
            auto *area = dialog->findChild<LumoraQt::ComboBox *>();
            auto *table = dialog->findChild<ModbusSlaveTableWidget *>();
            // If a control is missing, the dialog is cancelled so that the action can return. The
            // list of areas then stays empty and the comparison after the action reports the
            // failure.
            if (!area || !table) {
                cancelDialog(dialog);
                return;
            }
            for (int index = 0; index < area->count(); ++index)
                areas << area->itemText(index);
            // Register 3 of the holding registers, then a look at the coils and back.
            table->tableView()->item(3, 1)->setText(QStringLiteral("42"));
            // Leaving the area and coming back must not lose the value just typed; the accepted
            // row proves it, because hr3=42 has to be in the stored text. The index 2 has to
            // select the area the table calls co.
            area->setCurrentIndex(2);
            areaAfterSwitch = table->table();
            area->setCurrentIndex(0);
            if (answer == QLatin1String("switch"))
                panel.editor.showItem(other);
            if (answer == QLatin1String("cancel"))
                cancelDialog(dialog);
            else
                acceptDialog(dialog);
        }, [](QDialog *dialog) { return dialog->objectName() == QLatin1String("modbusInitialValuesDialog"); });
        panel.editor.runItemFormAction(QStringLiteral("editSlaveInitialValues"));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());

        QCOMPARE(title, QStringLiteral("Modbus 从站初始值"));
        QCOMPARE(size, QSize(640, 535));
        QCOMPARE(areas, ModbusArea::options());
        QCOMPARE(areaAfterSwitch, QStringLiteral("co"));
        QCOMPARE(card->properties.value(QStringLiteral("slaveInit")).toString(), stored);
        QCOMPARE(other->properties.value(QStringLiteral("slaveInit")).toString(), QStringLiteral("hr2=7"));
        QCOMPARE(panel.modifiedLabels(), modified);
        // Checked only for the accepted row: after a switch the rows belong to the other card, and
        // after a cancel nothing was recaptioned. The count 2 comes from the two stored lines.
        if (answer == QLatin1String("accept"))
            QCOMPARE(rowButtonText(panel, QStringLiteral("slaveInit")), QStringLiteral("编辑寄存器初始值（2 项）…"));
    }

    void slaveFromPointTableStoresWhatTheMapGives_data()
    {
        QTest::addColumn<QByteArray>("points");
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<QStringList>("modified");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("error");

        // Addresses 2 and 20001 span 20000 registers, so the count is capped at 10000 while the
        // start stays at the lowest address, 2. Only the first point has a default, which gives
        // hr2=7. The cap is a warning, so the values are stored and the error flag stays false.
        QTest::newRow("properties with a warning")
            << QByteArray(R"([{"key":"a","name":"A","area":"hr","address":2,"defaultValue":7},
                              {"key":"b","name":"B","area":"hr","address":20001}])")
            << QJsonObject{{QStringLiteral("modbusSlave"), 5}, {QStringLiteral("slaveHrStart"), 2},
                           {QStringLiteral("slaveHrCount"), 10000}, {QStringLiteral("slaveInit"), QStringLiteral("hr2=7")}}
            << QStringList{QString()} << QStringLiteral("HR 的地址跨度超过 10000，仅前 10000 个地址可用") << false;
        // A uint16 ends at 65535, so the default 70000 is an error and nothing may be written. The
        // file still names slave 5, yet the expected value is 1, which the card shows without the
        // map: a partly applied map would be caught here.
        QTest::newRow("default out of range")
            << QByteArray(R"([{"key":"c","name":"C","area":"hr","address":0,"dataType":"uint16","defaultValue":70000}])")
            << QJsonObject{{QStringLiteral("modbusSlave"), 1}} << QStringList()
            << QStringLiteral("C 的默认值超出原始数据类型范围") << true;
    }

    void slaveFromPointTableStoresWhatTheMapGives()
    {
        QFETCH(QByteArray, points);
        QFETCH(QJsonObject, stored);
        QFETCH(QStringList, modified);
        QFETCH(QString, message);
        QFETCH(bool, error);

        QTemporaryDir folder;
        // The row supplies only the array of points; the schema and the device with default slave
        // 5 are wrapped around it here. Writing is verified first, so a file problem is not
        // mistaken for a wrong result.
        QVERIFY(writeBytes(folder.filePath(QStringLiteral("slave.mbmap.json")),
                          R"({"schema":"tamsel.modbus-map/v1","device":{"defaultSlave":5},"points":)" + points + "}"));
        PropertyFormFixture panel;
        // The project path lies in the same temporary folder, which lets the relative file name on
        // the card resolve to the file just written. The project file itself is not created.
        panel.project.filePath = folder.filePath(QStringLiteral("demo.tamsel"));
        CanvasItem *card = panel.place(QStringLiteral("SerialConfigCard"),
                                       {{QStringLiteral("defaultParser"), QStringLiteral("modbus")},
                                        {QStringLiteral("modbusRole"), QStringLiteral("从站")},
                                        {QStringLiteral("modbusMapFile"), QStringLiteral("slave.mbmap.json")}},
                                       QStringLiteral("slave1"));
        panel.editor.showItem(card);
        // The spy must be connected before the action runs, as it records only signals emitted
        // after its creation. Each message carries a title, a text and an error flag, checked in
        // that order below.
        QSignalSpy messages(&panel.editor, &PropertyEditor::message);
        panel.editor.runItemFormAction(QStringLiteral("applyModbusMapToSlave"));

        // Compares only the properties the row lists and reads them through propertyValue, so a
        // value the test did not place on the card, such as slave 1 in the error row, can be
        // compared as well.
        for (auto it = stored.begin(); it != stored.end(); ++it)
            QCOMPARE(card->propertyValue(it.key()), it.value());
        QCOMPARE(panel.modifiedLabels(), modified);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().value(0).toString(), QStringLiteral("按点表初始化从站"));
        QCOMPARE(messages.first().value(1).toString(), message);
        QCOMPARE(messages.first().value(2).toBool(), error);
    }

    // The named file is not created, and the project gets no path. The action must then leave the
    // card alone and stay silent: no message, no report, and the same form widget still in place
    // when it returns.
    void slaveFromAMissingPointTableOnlyRefreshesTheRows()
    {
        PropertyFormFixture panel;
        CanvasItem *card = panel.place(QStringLiteral("SerialConfigCard"),
                                       {{QStringLiteral("defaultParser"), QStringLiteral("modbus")},
                                        {QStringLiteral("modbusRole"), QStringLiteral("从站")},
                                        {QStringLiteral("modbusMapFile"), QStringLiteral("gone.mbmap.json")}},
                                       QStringLiteral("slave1"));
        panel.editor.showItem(card);
        const QJsonObject before = card->properties;
        QWidget *form = panel.editor.content;
        QSignalSpy messages(&panel.editor, &PropertyEditor::message);
        panel.editor.runItemFormAction(QStringLiteral("applyModbusMapToSlave"));

        QCOMPARE(card->properties, before);
        QCOMPARE(panel.editor.content, form);
        QCOMPARE(panel.modifiedLabels(), QStringList());
        QCOMPARE(messages.size(), 0);
    }

    void pointTableImportRunsForTheCardInAnInteraction()
    {
        PropertyFormFixture panel;
        // Gives the editor a callable apply function that discards the edit, so the import can be
        // offered while the project stays as it is.
        panel.editor.edits.apply = [](const std::function<void(Project &)> &, const QString &) {};
        CanvasItem *card = panel.place(QStringLiteral("SerialConfigCard"),
                                       {{QStringLiteral("defaultParser"), QStringLiteral("modbus")}},
                                       QStringLiteral("serial1"));
        panel.editor.showItem(card);
        std::optional<DataRoute> route;
        int depth = 0;
        panel.editor.actionDialogs.modbusPoints = [&](const ProjectEdits &, const DataRoute &given, QWidget *) {
            route = given;
            // The depth is read while the dialog entry runs, since that is the only moment it
            // should be above zero. Together with the check for zero afterwards, this shows that
            // the counter is raised around the dialog and lowered again.
            depth = panel.editor.interactionDepth;
            return QStringList();
        };
        panel.editor.runItemFormAction(QStringLiteral("importModbusMap"));

        QCOMPARE(route, std::optional<DataRoute>(DataRoute{QStringLiteral("serial1"), QString()}));
        QVERIFY(depth > 0);
        QCOMPARE(panel.editor.interactionDepth, 0);
    }

    void cancelledPointTableImportChangesNothing()
    {
        PropertyFormFixture panel;
        int applied = 0;
        // The lambda returns the project by value, so the import dialog works on a copy and could
        // change the fixture's project only through apply, which here just counts its calls.
        panel.editor.edits.snapshot = [&panel] { return panel.project; };
        panel.editor.edits.apply = [&applied](const std::function<void(Project &)> &, const QString &) { ++applied; };
        CanvasItem *card = panel.place(QStringLiteral("SerialConfigCard"),
                                       {{QStringLiteral("defaultParser"), QStringLiteral("modbus")}},
                                       QStringLiteral("serial1"));
        panel.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.editor));
        panel.editor.showItem(card);
        const QJsonObject before = card->properties;
        ModalDialogDriver driver([](QDialog *dialog) { cancelDialog(dialog); },
                                 [](QDialog *dialog) { return dialog->objectName() == QLatin1String("modbusPointImportDialog"); });
        panel.editor.runItemFormAction(QStringLiteral("importModbusMap"));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());

        QCOMPARE(applied, 0);
        QCOMPARE(card->properties, before);
        QCOMPARE(panel.modifiedLabels(), QStringList());
    }

    // ---- CAN sends ----

    void writeSignalFillsTheCanCommand_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("canId");

        // The message part is the key up to its last dot. Engine.Speed gives Engine,
        // 0x201.speed.low gives 0x201.speed because only the final part is cut off, and a key
        // without a dot gives an empty canId.
        QTest::newRow("message and signal") << QStringLiteral("Engine.Speed") << QStringLiteral("Engine");
        QTest::newRow("inline key") << QStringLiteral("0x201.speed.low") << QStringLiteral("0x201.speed");
        QTest::newRow("no dot") << QStringLiteral("Speed") << QString();
    }

    void writeSignalFillsTheCanCommand()
    {
        QFETCH(QString, key);
        QFETCH(QString, canId);

        PropertyFormFixture panel;
        // The button starts with a different route and a leftover sendFrameField. The answer has
        // to replace the route and clear the field, which an empty start could not show.
        CanvasItem *button = panel.place(QStringLiteral("PushButton"),
                                         {{QStringLiteral("commandMode"), QStringLiteral("CAN")},
                                          {QStringLiteral("commandTargetId"), QStringLiteral("can0")},
                                          {QStringLiteral("commandEndpoint"), QStringLiteral("CAN0")},
                                          {QStringLiteral("sendFrameField"), QStringLiteral("value")}});
        panel.editor.showItem(button);
        std::optional<DataRoute> route;
        std::optional<bool> routeOnly;
        // The expected preset is an empty string, so the variable starts with a marker; otherwise
        // a dialog that was never opened would look the same as one opened without a preset.
        QString current = QStringLiteral("<untouched>");
        panel.editor.actionDialogs.canSignal = [&](const Project *, const QJsonArray &, const DataRoute &given,
                                                   const QString &preset, QWidget *, bool only) {
            route = given;
            routeOnly = only;
            current = preset;
            return std::optional<CanSignalSelection>(selection(key, QStringLiteral("Speed")));
        };
        panel.editor.runItemFormAction(QStringLiteral("pickCanWriteSignal"));

        // The dialog is opened with the button's old route as a starting point. The last argument
        // is false, so the choice is not limited to that route, and the answer can move the button
        // from can0 to can1.
        QCOMPARE(route, std::optional<DataRoute>(DataRoute{QStringLiteral("can0"), QStringLiteral("CAN0")}));
        QCOMPARE(routeOnly, std::optional<bool>(false));
        QCOMPARE(current, QString());
        QCOMPARE(button->properties.value(QStringLiteral("canId")).toString(), canId);
        // The template is built from the signal's name rather than from its key, with a
        // placeholder for the value: Speed becomes Speed={value}.
        QCOMPARE(button->properties.value(QStringLiteral("commandTemplate")).toString(), QStringLiteral("Speed={value}"));
        QCOMPARE(button->properties.value(QStringLiteral("commandTargetId")).toString(), QStringLiteral("can1"));
        QCOMPARE(button->properties.value(QStringLiteral("commandEndpoint")).toString(), QStringLiteral("CAN1"));
        QCOMPARE(button->properties.value(QStringLiteral("sendFrameField")).toString(), QString());
        // Separate on and off commands belong to switches, so a plain button must not gain them.
        // All the other changes together are reported as one edit with an empty label.
        QVERIFY(!button->properties.contains(QStringLiteral("onCommand")));
        QCOMPARE(panel.modifiedLabels(), QStringList{QString()});
    }

    void writeSignalPickedInTheSignalDialog()
    {
        CanDialogFiles files;
        PropertyFormFixture panel;
        panel.place(QStringLiteral("CanConfigCard"), {{QStringLiteral("dbcFile"), files.dbc}}, QStringLiteral("can1"));
        CanvasItem *button = panel.place(QStringLiteral("PushButton"),
                                         {{QStringLiteral("commandMode"), QStringLiteral("CAN")},
                                          {QStringLiteral("commandTargetId"), QStringLiteral("can1")}});
        panel.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.editor));
        panel.editor.showItem(button);
        ModalDialogDriver driver([](QDialog *dialog) {
            LumoraQt::ComboBox *messages = messageBox(dialog);
            // The null check sits in the loop condition, so a dialog without a message box skips
            // the selection instead of crashing, and the property checks fail afterwards. The
            // entry is matched by a part of its text, so it may hold more than the message name.
            for (int index = 0; messages && index < messages->count(); ++index) {
                if (messages->itemText(index).contains(QStringLiteral("EngineData")))
                    messages->setCurrentIndex(index);
            }
            // The signal is made current after its message has been selected. The expected
            // properties need both: EngineData becomes the canId and Speed goes into the template.
            makeCurrent(dialog, QStringLiteral("Speed"));
            acceptDialog(dialog);
        });
        panel.editor.runItemFormAction(QStringLiteral("pickCanWriteSignal"));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());

        QCOMPARE(button->properties.value(QStringLiteral("canId")).toString(), QStringLiteral("EngineData"));
        QCOMPARE(button->properties.value(QStringLiteral("commandTemplate")).toString(), QStringLiteral("Speed={value}"));
        QCOMPARE(button->properties.value(QStringLiteral("commandTargetId")).toString(), QStringLiteral("can1"));
        QCOMPARE(panel.modifiedLabels(), QStringList{QString()});
    }

    void switchWriteValuesNeedBothValues_data()
    {
        QTest::addColumn<QString>("onValue");
        QTest::addColumn<QString>("offValue");
        QTest::addColumn<bool>("accepted");

        // The blanks around 5 are there to show that values are trimmed before they are stored. In
        // the second row the off value consists only of blanks, so it counts as missing and the
        // dialog must refuse.
        QTest::newRow("both given") << QStringLiteral(" 5 ") << QStringLiteral("6") << true;
        QTest::newRow("blank off value") << QStringLiteral("1") << QStringLiteral("  ") << false;
    }

    void switchWriteValuesNeedBothValues()
    {
        QFETCH(QString, onValue);
        QFETCH(QString, offValue);
        QFETCH(bool, accepted);

        PropertyFormFixture panel;
        CanvasItem *toggle = panel.place(QStringLiteral("ToggleSwitch"), {{QStringLiteral("commandMode"), QStringLiteral("CAN")}});
        panel.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.editor));
        panel.editor.showItem(toggle);
        const QJsonObject before = toggle->properties;
        // The signal choice is answered at once without a window, so the dialog for the two values
        // is the only real one in this test. The driver below has no name filter and its unchecked
        // cast to AppDialog depends on that.
        panel.editor.actionDialogs.canSignal = [](auto &&...) {
            return std::optional<CanSignalSelection>(selection(QStringLiteral("Engine.Run"), QStringLiteral("Run")));
        };
        QString title;
        QSize size;
        QStringList presets;
        bool stayedOpen = false;
        ModalDialogDriver driver([&](QDialog *dialog) {
            auto *appDialog = static_cast<AppDialog *>(dialog);
            title = appDialog->titleLabel()->text();
            size = appDialog->preferredSize();
            auto *on = dialog->findChild<LumoraQt::LineEdit *>(QStringLiteral("switchOnValue"));
            auto *off = dialog->findChild<LumoraQt::LineEdit *>(QStringLiteral("switchOffValue"));
            if (!on || !off) {
                cancelDialog(dialog);
                return;
            }
            // The prefilled texts are read before they are overwritten. They must be 1 for on and
            // 0 for off.
            presets << on->text() << off->text();
            on->setText(onValue);
            off->setText(offValue);
            acceptDialog(dialog);
            // Refused: the dialog is still there for the user to mend or cancel.
            if (!accepted) {
                // Visibility has to be read before the cancel, which closes the dialog in any
                // case. Without the cancel the refused dialog would keep the action from
                // returning.
                stayedOpen = dialog->isVisible();
                cancelDialog(dialog);
            }
        });
        panel.editor.runItemFormAction(QStringLiteral("pickCanWriteSignal"));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());

        QCOMPARE(title, QStringLiteral("开关写入值 · Engine.Run"));
        QCOMPARE(size, QSize(510, 280));
        // The extra parentheses are needed because QCOMPARE is a macro: the comma inside the
        // braces would otherwise split the list into two arguments.
        QCOMPARE(presets, (QStringList{QStringLiteral("1"), QStringLiteral("0")}));
        if (!accepted) {
            QVERIFY(stayedOpen);
            // The signal was already chosen when the values were refused, yet not even its canId
            // may be stored. Signal and values are written together or not at all.
            QCOMPARE(toggle->properties, before);
            QCOMPARE(panel.modifiedLabels(), QStringList());
            return;
        }
        QCOMPARE(toggle->properties.value(QStringLiteral("onCommand")).toString(), QStringLiteral("5"));
        QCOMPARE(toggle->properties.value(QStringLiteral("offCommand")).toString(), QStringLiteral("6"));
        QCOMPARE(toggle->properties.value(QStringLiteral("canId")).toString(), QStringLiteral("Engine"));
        QCOMPARE(toggle->properties.value(QStringLiteral("commandTemplate")).toString(), QStringLiteral("Run={value}"));
        QCOMPARE(panel.modifiedLabels(), QStringList{QString()});
    }

    void canFrameChoiceSetsTheRouteAndIdentifier()
    {
        PropertyFormFixture panel;
        // The button has a target card and an identifier but no endpoint, so the dialog is
        // expected to receive can0 with an empty endpoint and 0x123 as the preset.
        CanvasItem *button = panel.place(QStringLiteral("PushButton"),
                                         {{QStringLiteral("commandMode"), QStringLiteral("CAN")},
                                          {QStringLiteral("commandTargetId"), QStringLiteral("can0")},
                                          {QStringLiteral("canId"), QStringLiteral("0x123")}});
        panel.editor.showItem(button);
        std::optional<DataRoute> route;
        QString current;
        std::optional<bool> routeOnly;
        panel.editor.actionDialogs.canMessage = [&](const Project *, const QJsonArray &, const DataRoute &given,
                                                    const QString &preset, QWidget *, bool only) {
            route = given;
            current = preset;
            routeOnly = only;
            return std::optional<CanSignalSelection>(selection(QStringLiteral("0x201"), QStringLiteral("0x201 Status")));
        };
        panel.editor.runItemFormAction(QStringLiteral("chooseCanFrame"));

        QCOMPARE(route, std::optional<DataRoute>(DataRoute{QStringLiteral("can0"), QString()}));
        QCOMPARE(current, QStringLiteral("0x123"));
        QCOMPARE(routeOnly, std::optional<bool>(false));
        // Unlike a picked signal, a chosen frame stores its key whole. The display name "0x201
        // Status" must not end up in the property.
        QCOMPARE(button->properties.value(QStringLiteral("canId")).toString(), QStringLiteral("0x201"));
        QCOMPARE(button->properties.value(QStringLiteral("commandTargetId")).toString(), QStringLiteral("can1"));
        QCOMPARE(button->properties.value(QStringLiteral("commandEndpoint")).toString(), QStringLiteral("CAN1"));
        // Only the presence of the canId label is required, because the route properties change in
        // the same action and their labels are left open here.
        QVERIFY(panel.modifiedLabels().contains(QStringLiteral("property:pushbutton1:canId:")));
        // Rows are looked up only after pending work has run, since a rebuild replaces the
        // widgets. The line edit found then must show the new identifier.
        PropertyFormFixture::settle();
        auto *line = qobject_cast<QLineEdit *>(panel.editor.rows.value(QStringLiteral("canId")).second);
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("0x201"));
    }

    void canSendAnswersForAnotherItemAreDropped_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("frame") << QStringLiteral("chooseCanFrame");
        QTest::newRow("write signal") << QStringLiteral("pickCanWriteSignal");
    }

    void canSendAnswersForAnotherItemAreDropped()
    {
        QFETCH(QString, action);

        PropertyFormFixture panel;
        CanvasItem *button = panel.place(QStringLiteral("PushButton"), {{QStringLiteral("commandMode"), QStringLiteral("CAN")}});
        CanvasItem *other = panel.place(QStringLiteral("PushButton"), {}, QStringLiteral("other"));
        panel.editor.showItem(button);
        const QJsonObject before = button->properties;
        const QJsonObject otherBefore = other->properties;
        // One answer fills both entries, as they take the same arguments and return the same type.
        // The key A.b contains a dot, so the write signal action would have a message part to
        // store if it failed to notice the switch.
        const auto answer = switchingTo(panel.editor, other,
                                        std::optional<CanSignalSelection>(selection(QStringLiteral("A.b"), QStringLiteral("b"))));
        panel.editor.actionDialogs.canMessage = answer;
        panel.editor.actionDialogs.canSignal = answer;
        panel.editor.runItemFormAction(action);

        QCOMPARE(button->properties, before);
        // The second button is compared as a whole object, so a changed route, identifier or
        // template on the wrong item is caught without naming each property.
        QCOMPARE(other->properties, otherBefore);
        QCOMPARE(panel.modifiedLabels(), QStringList());
    }

    void dataPointFromACanSignalOffersOnlyTheCardsSignals()
    {
        PropertyFormFixture panel;
        CanvasItem *card = panel.place(QStringLiteral("CanConfigCard"), {}, QStringLiteral("can1"));
        panel.editor.showItem(card);
        const QJsonObject before = card->properties;
        std::optional<DataRoute> route;
        std::optional<bool> routeOnly;
        panel.editor.actionDialogs.canSignal = [&](const Project *, const QJsonArray &, const DataRoute &given,
                                                   const QString &, QWidget *, bool only) {
            route = given;
            routeOnly = only;
            return std::optional<CanSignalSelection>(selection(QStringLiteral("Engine.Speed"), QStringLiteral("Speed")));
        };
        QJsonObject binding;
        QString name;
        // This entry returns nothing. The handler's work ends with handing over a prepared binding
        // and a suggested name, so creating the point itself is not part of this test.
        panel.editor.actionDialogs.dataPoint = [&](PropertyEditor &, const QJsonObject &given, const QString &suggested) {
            binding = given;
            name = suggested;
        };
        panel.editor.runItemFormAction(QStringLiteral("createCanDataPoint"));

        QCOMPARE(route, std::optional<DataRoute>(DataRoute{QStringLiteral("can1"), QString()}));
        // Here the choice is limited to the given route, in contrast to the send actions, which
        // pass false. The point is meant to read from this very card.
        QCOMPARE(routeOnly, std::optional<bool>(true));
        // The binding takes its card, endpoint and key from the selection, so the endpoint is CAN1
        // although the route offered to the dialog had none. The signal's name is passed
        // separately as the suggestion.
        QCOMPARE(binding, (QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("CAN 信号名称")},
                                       {QStringLiteral("sourceCardId"), QStringLiteral("can1")},
                                       {QStringLiteral("sourceEndpoint"), QStringLiteral("CAN1")},
                                       {QStringLiteral("key"), QStringLiteral("Engine.Speed")}}));
        QCOMPARE(name, QStringLiteral("Speed"));
        // The card only served as the starting point, so its properties stay as they were and
        // nothing is reported for it.
        QCOMPARE(card->properties, before);
        QCOMPARE(panel.modifiedLabels(), QStringList());
    }

    // ---- Shared send templates and parser settings ----

    void sendTemplatesOpenWithTheWidgetsFormat_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("templateParser");
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QString>("selected");

        const QJsonObject txFrame{{QStringLiteral("length"), 8}};
        // The widget's frameHeader and frameTail appear in the format as header and footer. Stored
        // template t1 uses the same hex parser, so it is opened preselected.
        QTest::newRow("HEX with header and tail")
            << QJsonObject{{QStringLiteral("commandMode"), QStringLiteral("HEX")}, {QStringLiteral("frameHeader"), QStringLiteral("AA 55")},
                           {QStringLiteral("frameTail"), QStringLiteral("0D")}}
            << QStringLiteral("hex") << QStringLiteral("hex")
            << QJsonObject{{QStringLiteral("header"), QStringLiteral("AA 55")}, {QStringLiteral("footer"), QStringLiteral("0D")}}
            << QStringLiteral("t1");
        // With a txFrame its fields are passed on and header and footer are added as empty
        // strings. Plain HEX in the next row has neither frame nor header, so its config must be
        // an empty object without those keys.
        QTest::newRow("HEX frame without header")
            << QJsonObject{{QStringLiteral("commandMode"), QStringLiteral("HEX")}, {QStringLiteral("txFrame"), txFrame}}
            << QStringLiteral("hex") << QStringLiteral("hex")
            << QJsonObject{{QStringLiteral("length"), 8}, {QStringLiteral("header"), QString()}, {QStringLiteral("footer"), QString()}}
            << QStringLiteral("t1");
        QTest::newRow("plain HEX") << QJsonObject{{QStringLiteral("commandMode"), QStringLiteral("HEX")}} << QStringLiteral("hex")
                                   << QStringLiteral("hex") << QJsonObject() << QStringLiteral("t1");
        // Text mode maps to the line parser and ignores the header, so the config stays empty.
        // Template t1 belongs to the hex parser and does not fit, so no template may be
        // preselected even though the button names it.
        QTest::newRow("text, template of another parser")
            << QJsonObject{{QStringLiteral("commandMode"), QStringLiteral("文本")}, {QStringLiteral("frameHeader"), QStringLiteral("AA")}}
            << QStringLiteral("hex") << QStringLiteral("line") << QJsonObject() << QString();
    }

    void sendTemplatesOpenWithTheWidgetsFormat()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, templateParser);
        QFETCH(QString, parser);
        QFETCH(QJsonObject, config);
        QFETCH(QString, selected);

        PropertyFormFixture panel;
        panel.project.frameTemplates = QJsonObject{
            {QStringLiteral("t1"), QJsonObject{{QStringLiteral("name"), QStringLiteral("T1")}, {QStringLiteral("parser"), templateParser}}}};
        QJsonObject overrides = properties;
        // Every row puts t1 on the button, so whether it is preselected depends only on the
        // template's parser matching the format derived from the button.
        overrides.insert(QStringLiteral("sendFrameTemplateId"), QStringLiteral("t1"));
        CanvasItem *button = panel.place(QStringLiteral("PushButton"), overrides);
        panel.editor.showItem(button);
        std::optional<LinkParser::Format> format;
        // Starts with a marker because one row expects an empty id, which must be told apart from
        // a dialog that was not opened.
        QString chosen = QStringLiteral("<untouched>");
        panel.editor.actionDialogs.frameTemplates = [&](PropertyEditor &, const LinkParser::Format &given, const QString &id) {
            format = given;
            chosen = id;
        };
        panel.editor.runItemFormAction(QStringLiteral("manageSendTemplates"));

        // A failing QVERIFY returns from the test, which keeps the two dereferences below from
        // touching an empty optional.
        QVERIFY(format);
        QCOMPARE(format->parser, parser);
        QCOMPARE(format->config, config);
        QCOMPARE(chosen, selected);
    }

    void parserSettingsButtonShowsTheProjectsParserRow()
    {
        PropertyFormFixture panel;
        // The window is kept small so that the parser row does not fit into view without
        // scrolling. In a tall window the scroll position could remain at zero and the checks at
        // the end would mean nothing.
        panel.editor.resize(380, 260);
        panel.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.editor));
        CanvasItem *card = panel.place(QStringLiteral("SerialConfigCard"), {}, QStringLiteral("serial1"));
        // The card is selected in the scene as well as shown in the editor, because the action has
        // to undo both: clear the selection and drop the item, so that the project's own form
        // appears.
        card->setSelected(true);
        panel.editor.showItem(card);
        QVERIFY(panel.child<QAbstractButton>(QStringLiteral("projectParserSettings")));
        panel.editor.runItemFormAction(QStringLiteral("projectParserSettings"));

        QVERIFY(panel.scene.selectedItems().isEmpty());
        QVERIFY(!panel.editor.item);
        QWidget *parser = panel.editor.rows.value(QStringLiteral("parser")).second;
        QVERIFY(parser);
        // A position above zero shows that the editor really scrolled. The check below is stricter
        // and demands that the row is visible in full, not just touched by the view.
        QVERIFY(panel.editor.verticalScrollBar()->value() > 0);
        // The row's corner is mapped into viewport coordinates, where the current scroll offset is
        // already included, so the rectangle can be compared directly with the visible area.
        const QRect shown(parser->mapTo(panel.editor.viewport(), QPoint(0, 0)), parser->size());
        QVERIFY2(panel.editor.viewport()->rect().contains(shown),
                 qPrintable(QStringLiteral("parser row at %1,%2").arg(shown.top()).arg(shown.bottom())));
    }
};

// The moc output is included after this line because the Q_OBJECT class is declared in a source
// file and not in a header; without it the class's meta-object code would be missing at link time.
TMSL_TEST_MAIN(TestPropertyItemActions)
#include "tst_property_item_actions.moc"
