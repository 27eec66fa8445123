// The point details pane over a live project with an undo history: each field writes one key of
// the selected point under the label that lets keystrokes merge, filling the controls never
// writes, fields being typed into survive refreshes, renames refuse empty and taken names, the
// reference list leads to both ends, and the batch panel writes only the fields the user touched.
#include "designer/data/point_details.h"

#include "core/logic/data_points.h"
#include "designer/properties/device_point_form.h"
#include "designer/properties/property_editor.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "kit/toggle/check_box.h"
#include "kit/view/item_views.h"
#include "tests/designer/support/wheel_checks.h"
#include "tests/designer/support/project_edits_fixture.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidgetItem>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The pane as the data points page hosts it: every applied edit is followed by display of the
// new project with the same selection, inside the edit, as the page's refresh does.
struct DetailsPane {
    // Members are set up in the order they are declared, so the fixture exists before hostEdits()
    // reads it and the pane is built last. The callback installed there refers to the pane before
    // it is constructed; that works because the callback first runs when an edit is applied.
    explicit DetailsPane(const char *points, const char *widgets = "[]")
        : fixture(projectOf(points, widgets)), pane(hostEdits())
    {
        pane.resize(520, 720);
        pane.show();
        // QWidget::setFocus() gives keyboard focus only inside the active window, and many tests
        // rest on focus moving between edits, so the constructor waits until the pane's window is
        // active.
        QApplication::setActiveWindow(&pane);
        QVERIFY(QTest::qWaitForWindowActive(&pane));
    }

    static Project projectOf(const char *points, const char *widgets)
    {
        // Static, so a test can build a project without a DetailsPane: one feeds it to a fixture
        // of its own, others take just the logic to stand for a change made elsewhere.
        Project project;
        project.logic.insert(QStringLiteral("points"), arrayFromJson(points));
        project.widgets = arrayFromJson(widgets);
        return project;
    }

    ProjectEdits hostEdits()
    {
        // The callback holds this and reads names and references when it runs, not when it is
        // installed. A test may therefore change either one later, and the next refresh uses the
        // new values.
        fixture.afterApply = [this](const Project &project) { pane.display(project, names, references); };
        return fixture.edits();
    }

    void select(const QStringList &selection)
    {
        // The selection is stored before display, so an edit applied from inside display would
        // refresh the pane with the new selection. Passing the selection already shown is how the
        // tests imitate a plain refresh; no edit is applied by this method itself.
        names = selection;
        pane.display(fixture.project, names, references);
    }

    // Reads the stored project rather than the controls. A name that is not there gives an empty
    // object, which the rename test relies on to show that the old name is gone.
    QJsonObject point(const QString &name) const { return findDataPoint(fixture.project.logic, name); }
    // The declared groups live in a list of their own in the logic, apart from the group key of
    // each point. Ungrouping a point therefore leaves its former group in this list.
    QJsonArray groups() const { return fixture.project.logic.value(QStringLiteral("dataPointGroups")).toArray(); }
    QStringList labels() const
    {
        // One entry per undo step. Edits that merged share one entry, so {"point/T1/unit"} after
        // several keystrokes proves merging, while an empty label marks a step that stands alone.
        QStringList all;
        for (const auto &step : fixture.steps)
            all << step.label;
        return all;
    }

    template <typename T> T *child(const char *name) const
    {
        // Passing nullptr gives a null QString, which findChild takes as any object name, so the
        // first child of type T is returned. The result is nullptr when nothing matches.
        return pane.findChild<T *>(QString::fromLatin1(name));
    }
    LumoraQt::LineEdit *edit(const char *name) const { return child<LumoraQt::LineEdit>(name); }
    LumoraQt::ComboBox *combo(const char *name) const { return child<LumoraQt::ComboBox>(name); }
    // This box is itself a QLineEdit, so type(), leave() and a findChild for QLineEdit work on it
    // just as on the plain edits.
    LumoraQt::EditableComboBox *groupBox(const char *name) const { return child<LumoraQt::EditableComboBox>(name); }
    LumoraQt::ListWidget *referenceList() const { return child<LumoraQt::ListWidget>("pointReferences"); }
    // Found by type and position, not by object name: another StrongBodyLabel placed ahead of the
    // title in the child tree would be read in its stead.
    QString title() const { return pane.findChildren<LumoraQt::StrongBodyLabel *>().constFirst()->text(); }
    // The first stack in the child tree is the one that switches between no selection (0), one
    // point (1) and the batch panel (2). The stack for the value source is nested deeper and has
    // its own accessor.
    QStackedWidget *pages() const { return pane.findChildren<QStackedWidget *>().constFirst(); }
    // The stack whose first page is the device point form.
    QStackedWidget *sourcePages() const { return qobject_cast<QStackedWidget *>(child<DevicePointForm>(nullptr)->parentWidget()); }
    // The status label of the single-point panel (the only caption label with word wrap).
    QString status() const
    {
        for (auto *label : pane.findChildren<LumoraQt::CaptionLabel *>())
            if (label->wordWrap())
                return label->text();
        // A marker rather than an empty string: several tests expect an empty status, and they
        // would pass without any label at all if this returned QString().
        return QStringLiteral("<no status label>");
    }
    QStringList referenceTexts() const
    {
        QStringList texts;
        for (int row = 0; row < referenceList()->count(); ++row)
            texts << referenceList()->item(row)->text();
        return texts;
    }
    LumoraQt::CheckBox *batchSwitch(const QString &text) const
    {
        // The search starts at the parent of the group box, which keeps it inside the batch panel.
        // Switches are told apart by their visible text, so a changed caption makes this return
        // nullptr.
        for (auto *box : groupBox("batchGroup")->parentWidget()->findChildren<LumoraQt::CheckBox *>())
            if (box->text() == text)
                return box;
        return nullptr;
    }

    // Leaves a picture of the pane beside the test program, for a look by eye.
    void picture(const QString &name)
    {
        // The results of mkpath and save are not checked, so a folder that cannot be written does
        // not fail a test.
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        QDir().mkpath(folder);
        // Layout requests travel up one level per pass of the event loop.
        for (int pass = 0; pass < 8; ++pass)
            QCoreApplication::processEvents();
        pane.grab().save(QDir(folder).filePath(name));
    }

    // Types into an edit as the user does, one key at a time.
    static void type(QLineEdit *edit, const QString &text)
    {
        // A QLineEdit focused by Tab selects its whole text, and the first key would replace it.
        // The mouse reason leaves the cursor and text alone, so typing "olt" after "V" gives
        // "Volt". An empty text just moves the focus.
        edit->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(edit, text);
    }
    // Leaves the focused edit for the name edit, which finishes its editing.
    void leave(QLineEdit *from) const
    {
        // The focus goes to the unit edit, or to the name edit when the unit edit is the one being
        // left, so it really moves. Losing the focus is what makes a QLineEdit emit
        // editingFinished.
        QLineEdit *other = from == edit("pointUnit") ? edit("pointName") : edit("pointUnit");
        other->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }

    // Keep this above pane. Members are destroyed in reverse order, so the pane goes first, while
    // the fixture behind its edits handle and the names and references used by the refresh still
    // exist.
    test::ProjectEditsFixture fixture;
    QStringList names;
    QList<ProjectReference> references;
    PointDetails pane;
};

// T1 is numeric and carries both a group and a unit; T2 is boolean and has neither, so moving from
// one to the other changes every field that depends on the point.
const char *const parameterPoints = R"([{"name": "T1", "initialValue": 5, "group": "Motors", "unit": "V"},
                                         {"name": "T2", "initialValue": true}])";

} // namespace

// Every test builds its own fixture and pane, so the order of the slots does not matter. Two
// counters are easily confused: applies grows with each edit handed to the project, even one that
// changes nothing, while steps holds only edits that changed it. "applies == 0" is thus the
// stronger claim, and "applies == 1 with no steps" means an edit ran without effect.
class PointDetailsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The page column is the index in the outer stack. The batch title carries the number of
    // selected names, here 3.
    void titleAndPageFollowTheSelectionCount_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title");
        QTest::newRow("none") << QStringList() << 0 << QStringLiteral("选择数据点以查看详情");
        QTest::newRow("one") << QStringList{"T1"} << 1 << QStringLiteral("数据点详情");
        QTest::newRow("three") << QStringList{"T1", "T2", "F"} << 2 << QStringLiteral("批量编辑（已选 3 项）");
    }
    void titleAndPageFollowTheSelectionCount()
    {
        QFETCH(QStringList, names);
        QFETCH(int, page);
        QFETCH(QString, title);
        DetailsPane details(R"([{"name": "T1", "binding": {}}, {"name": "T2", "binding": {}},
                                {"name": "F", "expression": "T1"}])");
        details.select(names);
        QCOMPARE(details.pages()->currentIndex(), page);
        QCOMPARE(details.title(), title);
    }

    // The device point's form scrolls under the wheel; its spin boxes change only once chosen.
    void theWheelChangesAFieldOnlyWithFocus()
    {
        DetailsPane details(R"([{"name": "D", "binding": {"parseMode": "Modbus", "sourceCardId": "mb1"},
                                 "staleAfterMs": 500}])");
        // The constructor made the pane 720 high; at 360 the device form has to scroll, which the
        // search below needs in order to find a spin box inside a scrolling area.
        details.pane.resize(520, 360);
        details.select({QStringLiteral("D")});
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::processEvents();
        // The batch panel has a spin box too, but it sits on a page that is not shown. Asking for
        // a visible box inside a scrolling area picks one from the device form.
        QAbstractSpinBox *box = nullptr;
        for (QAbstractSpinBox *candidate : details.pane.findChildren<QAbstractSpinBox *>()) {
            if (candidate->isVisible() && test::scrollingAreaAround(candidate)) {
                box = candidate;
                break;
            }
        }
        QVERIFY(box);
        // The helper returns an empty text when the box behaves, otherwise a description that
        // becomes the failure message.
        const QString problem = test::wheelNeedsFocusProblem(box);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Each row is the selection under test: one row per kind of value source, a numeric and a text
    // parameter, several points at once, and a name that no point has.
    void fillingTheControlsNeverWrites_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("device point") << QStringList{"D"};
        QTest::newRow("formula") << QStringList{"F"};
        QTest::newRow("numeric parameter") << QStringList{"P"};
        QTest::newRow("text parameter") << QStringList{"S"};
        QTest::newRow("batch") << QStringList{"D", "F", "P"};
        QTest::newRow("missing point") << QStringList{"ghost"};
    }
    void fillingTheControlsNeverWrites()
    {
        QFETCH(QStringList, names);
        // The values are picked so that a control writing back a tidied copy would show: the unit
        // " mV " has blanks around it, and D has every optional field filled.
        DetailsPane details(R"([{"name": "D", "binding": {"key": "t"}, "staleAfterMs": 500, "unit": "V", "group": "G"},
                                {"name": "F", "expression": "D * 2", "unit": " mV ", "group": "H"},
                                {"name": "P", "initialValue": 1.5},
                                {"name": "S", "initialValue": "on"}])");
        // Every way through display, from a different selection each time, in both directions.
        for (const QStringList &before : {QStringList{"D"}, QStringList{"F"}, QStringList{"P"}, QStringList{"S"},
                                          QStringList{"D", "P"}, QStringList()}) {
            details.select(before);
            // The first call switches to the selection and the second refreshes it unchanged.
            // These are different situations for the pane, since a refresh has to respect text
            // being typed, and both must stay silent.
            details.select(names);
            details.select(names);
        }
        // Checks applies, not steps: a control that wrote back the very value it was given would
        // change nothing and leave no step, yet it would still be counted here.
        QCOMPARE(details.fixture.applies, 0);
    }

    void missingPointShowsAnEmptyDevicePointAndWritesNothing()
    {
        DetailsPane details(R"([{"name": "T1", "initialValue": 5, "unit": "V", "group": "Motors"}])");
        details.select({"T1"});
        // T1 is shown first on purpose. Its unit "V" and group "Motors" are in the controls at
        // this moment, so the checks below fail if a missing point leaves them standing.
        details.select({"ghost"});
        QCOMPARE(details.edit("pointName")->text(), QStringLiteral("ghost"));
        QCOMPARE(details.edit("pointUnit")->text(), QString());
        QCOMPARE(details.groupBox("pointGroup")->currentText(), QString());
        // Index 0 is the device source, which is what a point without any source key is shown as.
        QCOMPARE(details.combo("pointMode")->currentIndex(), 0);
        DetailsPane::type(details.edit("pointUnit"), QStringLiteral("kg"));
        details.combo("pointMode")->setCurrentIndex(1);
        // The edits do reach the project, hence applies is above zero, but there is no point
        // called "ghost" to change and none is created, so the history stays empty.
        QVERIFY(details.fixture.applies > 0);
        QVERIFY(details.fixture.steps.isEmpty());
    }

    void unitIsWrittenAsTypedUnderOneMergingLabel_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("clearFirst");
        QTest::addColumn<QJsonValue>("unit");
        QTest::newRow("kg typed key by key") << QStringLiteral("kg") << true << QJsonValue(QStringLiteral("kg"));
        // QJsonObject::value() returns Undefined for a key that is absent, so this row expects an
        // emptied unit to remove the key rather than to store "".
        QTest::newRow("cleared") << QString() << true << QJsonValue(QJsonValue::Undefined);
        // The single-point field keeps the blanks as typed. The batch panel differs: there " kPa "
        // is stored as "kPa".
        QTest::newRow("blanks kept") << QStringLiteral(" kg ") << true << QJsonValue(QStringLiteral(" kg "));
        QTest::newRow("appended") << QStringLiteral("olt") << false << QJsonValue(QStringLiteral("Volt"));
    }
    void unitIsWrittenAsTypedUnderOneMergingLabel()
    {
        QFETCH(QString, typed);
        QFETCH(bool, clearFirst);
        QFETCH(QJsonValue, unit);
        DetailsPane details(parameterPoints);
        details.select({"T1"});
        LumoraQt::LineEdit *edit = details.edit("pointUnit");
        edit->setFocus();
        // Puts the cursor behind the existing "V" without selecting it, so the appended row adds
        // to the text.
        edit->end(false);
        if (clearFirst)
            edit->clear();
        DetailsPane::type(edit, typed);
        // Each key is one edit and clear() is one more: "kg" after clearing gives 2 + 1 = 3,
        // "cleared" gives 0 + 1 = 1, and "olt" without clearing gives 3.
        QCOMPARE(details.fixture.applies, typed.size() + (clearFirst ? 1 : 0));
        // However many edits were counted above, they share this label and merge into a single
        // undo step.
        QCOMPARE(details.labels(), QStringList{QStringLiteral("point/T1/unit")});
        QCOMPARE(details.point("T1").value("unit"), unit);
        // The pane was refreshed inside each of those edits, so this also shows that the refresh
        // did not rewrite the text under the cursor.
        QCOMPARE(edit->text(), clearFirst ? typed : QStringLiteral("V") + typed);
    }

    void groupIsWrittenTrimmedWhenTheBoxIsLeft()
    {
        DetailsPane details(parameterPoints);
        details.select({"T1"});
        LumoraQt::EditableComboBox *group = details.groupBox("pointGroup");
        QCOMPARE(group->placeholderText(), QStringLiteral("未分类"));
        QCOMPARE(group->currentText(), QStringLiteral("Motors"));
        group->setFocus();
        group->clear();
        DetailsPane::type(group, QStringLiteral(" Pumps "));
        // Unlike the unit, the group is not written per key. Otherwise each prefix, such as "P" or
        // "Pu", could end up as a declared group.
        QVERIFY(details.fixture.steps.isEmpty());
        details.leave(group);
        // The empty label keeps a group change as a step of its own, which the count of 2 further
        // down confirms.
        QCOMPARE(details.labels(), QStringList{QString()});
        QCOMPARE(details.point("T1").value("group").toString(), QStringLiteral("Pumps"));
        // The project began without declared groups. Writing a group declares that one, and
        // "Motors", which T1 merely carried as a key, is not added along the way.
        QCOMPARE(details.groups(), arrayFromJson(R"(["Pumps"])"));
        // The new group reaches both group boxes after the refresh.
        QVERIFY(group->findText(QStringLiteral("Pumps")) > 0);
        // Above 0 means the name was found and is not the first entry of the box.
        QVERIFY(details.groupBox("batchGroup")->findText(QStringLiteral("Pumps")) > 0);

        // Second half: emptying the box removes the key from the point, while the declared group
        // "Pumps" stays available for other points.
        group->setFocus();
        group->selectAll();
        QTest::keyClick(group, Qt::Key_Backspace);
        details.leave(group);
        QCOMPARE(details.fixture.steps.size(), 2);
        QVERIFY(!details.point("T1").contains("group"));
        QCOMPARE(details.groups(), arrayFromJson(R"(["Pumps"])"));
    }

    void destroyingThePaneWhileAFieldIsTypedWritesNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("name") << QStringLiteral("pointName");
        QTest::newRow("group") << QStringLiteral("pointGroup");
    }
    void destroyingThePaneWhileAFieldIsTypedWritesNothing()
    {
        QFETCH(QString, field);
        // DetailsPane is not used here because its callback would display into the pane. The
        // fixture is declared before the pane pointer, so the edits handle still has its target
        // while the pane is being destroyed.
        test::ProjectEditsFixture fixture(DetailsPane::projectOf(parameterPoints, "[]"));
        auto pane = std::make_unique<PointDetails>(fixture.edits());
        pane->show();
        QApplication::setActiveWindow(pane.get());
        QVERIFY(QTest::qWaitForWindowActive(pane.get()));
        pane->display(fixture.project, {"T1"}, {});
        // Looking up the base class QLineEdit lets one line serve both rows, as the group box
        // derives from it.
        auto *edit = pane->findChild<QLineEdit *>(field);
        edit->setFocus();
        edit->selectAll();
        // "T9" is both a free point name and a new group, so finishing the edit normally would
        // produce a write in either row. Nothing but the destruction can account for a count of
        // zero.
        QTest::keyClicks(edit, QStringLiteral("T9"));
        // The edit loses the focus while the pane is being destroyed.
        pane.reset();
        QCOMPARE(fixture.applies, 0);
    }

    void valueSourceChangeLeavesOnlyTheNewSourceKey_data()
    {
        // The mode column is the index of the source combo box: 0 for a device point, 1 for a
        // formula, 2 for a parameter.
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QJsonObject>("after");
        // The new source starts from a default, here the expression "0", while the unit stays
        // because it does not belong to any source. The validity time goes, since a formula does
        // not carry one.
        QTest::newRow("parameter to formula")
            << QByteArray(R"([{"name": "T1", "initialValue": 3, "staleAfterMs": 9, "unit": "V"}])") << 1
            << QJsonObject{{"name", "T1"}, {"expression", "0"}, {"unit", "V"}};
        // The validity time is dropped in this direction too: the point becomes a device point
        // with an empty binding and does not inherit the 9 that was stored beside the formula.
        QTest::newRow("formula to device")
            << QByteArray(R"([{"name": "T1", "expression": "A + 1", "staleAfterMs": 9}])") << 0
            << QJsonObject{{"name", "T1"}, {"binding", QJsonObject()}};
        QTest::newRow("device to parameter")
            << QByteArray(R"([{"name": "T1", "binding": {"key": "t"}, "staleAfterMs": 9}])") << 2
            << QJsonObject{{"name", "T1"}, {"initialValue", 0}};
    }
    void valueSourceChangeLeavesOnlyTheNewSourceKey()
    {
        QFETCH(QByteArray, point);
        QFETCH(int, mode);
        QFETCH(QJsonObject, after);
        DetailsPane details(point.constData());
        details.select({"T1"});
        details.combo("pointMode")->setCurrentIndex(mode);
        // One step for the whole change, so a single undo restores the old source key together
        // with whatever was dropped.
        QCOMPARE(details.labels(), QStringList{QString()});
        QCOMPARE(details.point("T1"), after);
        // These read the controls after the refresh inside the edit: the combo box and the stack
        // of source pages use the same index and must agree.
        QCOMPARE(details.combo("pointMode")->currentIndex(), mode);
        QCOMPARE(details.sourcePages()->currentIndex(), mode);
    }

    void parameterTypeWritesItsDefault_data()
    {
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<QString>("typed");
        // Index in the parameter type combo box: 0 for a number, 1 for a boolean, 2 for text.
        QTest::addColumn<int>("type");
        QTest::addColumn<QJsonValue>("stored");
        // The stored text "x" has no meaning as a boolean, so the default false replaces it; the
        // next row does the same with 0 for the numeric type.
        QTest::newRow("boolean") << QByteArray(R"([{"name": "T1", "initialValue": "x"}])") << QString() << 1
                                 << QJsonValue(false);
        QTest::newRow("value") << QByteArray(R"([{"name": "T1", "initialValue": "x"}])") << QString() << 0
                               << QJsonValue(0);
        // "x" does not fit the numeric type and is not written; the text type then takes it.
        QTest::newRow("text") << QByteArray(R"([{"name": "T1", "initialValue": 5}])") << QStringLiteral("x") << 2
                              << QJsonValue(QStringLiteral("x"));
    }
    void parameterTypeWritesItsDefault()
    {
        QFETCH(QByteArray, point);
        QFETCH(QString, typed);
        QFETCH(int, type);
        QFETCH(QJsonValue, stored);
        DetailsPane details(point.constData());
        details.select({"T1"});
        LumoraQt::LineEdit *initial = details.edit("parameterInitial");
        if (!typed.isEmpty()) {
            initial->setFocus();
            // The box now shows a text that the numeric type refuses, while the project still
            // holds 5. This is the state in which the type is then changed.
            initial->clear();
            DetailsPane::type(initial, typed);
            QCOMPARE(details.status(), QStringLiteral("初始值与所选类型不匹配"));
            QCOMPARE(details.point("T1").value("initialValue"), QJsonValue(5));
            // Either outcome of emptying and typing is accepted: no step at all, or one under the
            // merging label of the initial value. What counts is that the stored value is 5 again
            // or still.
            QVERIFY(details.fixture.steps.isEmpty() || details.labels() == QStringList{"point/T1/initialValue"});
            // Dropped so that the label check below sees just the step made by changing the type.
            details.fixture.steps.clear();
        }
        // With type 2 the refused "x" in the box becomes acceptable and is stored at once,
        // although the project held 5 until now.
        details.combo("parameterType")->setCurrentIndex(type);
        QCOMPARE(details.labels(), QStringList{QString()});
        QCOMPARE(details.point("T1").value("initialValue"), stored);
        QCOMPARE(details.combo("parameterType")->currentIndex(), type);
    }

    void initialValueMustFitTheType_data()
    {
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonValue>("stored");
        const QByteArray number = R"([{"name": "T1", "initialValue": 7}])";
        const QByteArray flag = R"([{"name": "T1", "initialValue": false}])";
        const QByteArray text = R"([{"name": "T1", "initialValue": "y"}])";
        // Null stands for "must be refused". None of the accepted rows expects a null, so the
        // marker cannot be mistaken for a value.
        const QJsonValue refused(QJsonValue::Null);
        // 1e999 lies beyond the range of a double, about 1.8e308. Like the nan and infinity rows,
        // it has no finite value that JSON could hold as a number.
        QTest::newRow("overflowing number") << number << QStringLiteral("1e999") << refused;
        QTest::newRow("nan") << number << QStringLiteral("nan") << refused;
        QTest::newRow("infinity") << number << QStringLiteral("inf") << refused;
        QTest::newRow("number with blanks") << number << QStringLiteral(" 2 ") << QJsonValue(2);
        QTest::newRow("fraction") << number << QStringLiteral("-0.25") << QJsonValue(-0.25);
        QTest::newRow("boolean word") << flag << QStringLiteral("on") << QJsonValue(true);
        // A number other than zero is accepted for a boolean and stored as true, not as 3.
        QTest::newRow("boolean number") << flag << QStringLiteral("3") << QJsonValue(true);
        QTest::newRow("not a boolean") << flag << QStringLiteral("abc") << refused;
        QTest::newRow("text") << text << QStringLiteral("x") << QJsonValue(QStringLiteral("x"));
        // An empty text is a proper value for a text parameter: the key stays and holds "", unlike
        // an emptied unit, which removes its key.
        QTest::newRow("empty text") << text << QString() << QJsonValue(QString());
    }
    void initialValueMustFitTheType()
    {
        QFETCH(QByteArray, point);
        QFETCH(QString, text);
        QFETCH(QJsonValue, stored);
        DetailsPane details(point.constData());
        details.select({"T1"});
        const QJsonValue before = details.point("T1").value("initialValue");
        // The text is set in one go, so the rows judge it as a whole and not the prefixes that
        // typing would pass through; "-" on the way to "-0.25" is no number, for instance.
        details.edit("parameterInitial")->setText(text);
        // A refusal has three sides: the message appears, the stored value is untouched, and no
        // undo step is left behind.
        if (stored.isNull()) {
            QCOMPARE(details.status(), QStringLiteral("初始值与所选类型不匹配"));
            QCOMPARE(details.point("T1").value("initialValue"), before);
            QVERIFY(details.fixture.steps.isEmpty());
            return;
        }
        QCOMPARE(details.status(), QString());
        QCOMPARE(details.point("T1").value("initialValue"), stored);
        QCOMPARE(details.labels(), QStringList{"point/T1/initialValue"});
    }

    void mismatchTextStaysUntilAValidValueOrAnotherPoint()
    {
        DetailsPane details(parameterPoints);
        details.select({"T1"});
        details.edit("parameterInitial")->setText(QStringLiteral("abc"));
        // A refresh of the same point keeps the message, because the box still holds the text that
        // it is about.
        details.select({"T1"});
        QCOMPARE(details.status(), QStringLiteral("初始值与所选类型不匹配"));
        details.edit("parameterInitial")->setText(QStringLiteral("6"));
        QCOMPARE(details.status(), QString());
        details.edit("parameterInitial")->setText(QStringLiteral("abc"));
        // The message belongs to T1. Carried over, it would claim that the value of T2 is wrong.
        details.select({"T2"});
        QCOMPARE(details.status(), QString());
    }

    void fieldsBeingTypedSurviveARefresh()
    {
        DetailsPane details(R"([{"name": "T1", "initialValue": 1.5}, {"name": "T2", "initialValue": 2}])");
        details.select({"T1"});
        LumoraQt::LineEdit *initial = details.edit("parameterInitial");
        QCOMPARE(initial->text(), QStringLiteral("1.5"));
        initial->setFocus();
        // "1.50" and the stored 1.5 are the same number, so nothing changes in the project and
        // there is no step. Rewriting the box from the project would take away the zero the user
        // just typed.
        initial->setText(QStringLiteral("1.50"));
        QVERIFY(details.fixture.steps.isEmpty());
        details.select({"T1"});
        QCOMPARE(initial->text(), QStringLiteral("1.50"));

        // A value the text no longer means is shown as stored.
        details.fixture.project.logic = DetailsPane::projectOf(R"([{"name": "T1", "initialValue": 4}])", "[]").logic;
        // "1.50" no longer matches the stored 4, so here the refresh wins even though the box has
        // the focus.
        details.select({"T1"});
        QCOMPARE(initial->text(), QStringLiteral("4"));

        LumoraQt::LineEdit *name = details.edit("pointName");
        name->setFocus();
        // setText() alone does not finish the editing, so the rename is still pending and the
        // refresh must leave the half-typed name in place.
        name->setText(QStringLiteral("T1_ne"));
        details.select({"T1"});
        QCOMPARE(name->text(), QStringLiteral("T1_ne"));
        // Another selection replaces what was typed.
        details.select({"T2"});
        // The project was replaced above by one that holds T1 alone, so T2 is a missing point by
        // now; its name is shown all the same.
        QCOMPARE(name->text(), QStringLiteral("T2"));
        // Also shows that the abandoned "T1_ne" was not turned into a rename when the selection
        // moved on.
        QVERIFY(details.fixture.steps.isEmpty());
    }

    void renameRefusesEmptyAndTakenNames_data()
    {
        QTest::addColumn<QString>("typed");
        // What the name edit shows after Return. A refused name falls back to the current one, an
        // accepted name appears trimmed.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("applied");
        const QString refused = QStringLiteral("数据点名称不能为空或重复");
        // Trimmed, this is the name the point already has, so it is neither a rename nor an error:
        // no message, no step, and the text stays as typed.
        QTest::newRow("same name with blanks") << QStringLiteral("T1 ") << QStringLiteral("T1 ") << QString() << false;
        QTest::newRow("taken") << QStringLiteral("T2") << QStringLiteral("T1") << refused << false;
        QTest::newRow("empty") << QStringLiteral("  ") << QStringLiteral("T1") << refused << false;
        // Names are compared with regard to case, so "t2" is free although "T2" exists.
        QTest::newRow("taken but for case") << QStringLiteral("t2") << QStringLiteral("t2") << QString() << true;
        QTest::newRow("free") << QStringLiteral(" T3 ") << QStringLiteral("T3") << QString() << true;
    }
    void renameRefusesEmptyAndTakenNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, status);
        QFETCH(bool, applied);
        // F refers to both points, which lets the last check tell a reference that must follow the
        // rename from one that must stay.
        DetailsPane details(R"([{"name": "T1", "initialValue": 1}, {"name": "T2", "initialValue": 2},
                                {"name": "F", "expression": "T['T1'] + T['T2']"}])");
        // The spy is connected ahead of the reselecting lambda, and slots run in the order of
        // connection, so the signal is recorded before the selection changes.
        QSignalSpy renamed(&details.pane, &PointDetails::renamed);
        // The host reselects the renamed point, as the data points page does.
        QObject::connect(&details.pane, &PointDetails::renamed, &details.pane,
                         [&details](const QString &name) { details.select({name}); });
        details.select({"T1"});
        LumoraQt::LineEdit *name = details.edit("pointName");
        name->setFocus();
        name->setText(typed);
        // Return finishes the editing without moving the focus, which is what commits the name.
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(name->text(), shown);
        QCOMPARE(details.status(), status);
        if (!applied) {
            QVERIFY(details.fixture.steps.isEmpty());
            QCOMPARE(renamed.count(), 0);
            return;
        }
        // Renaming the point and rewriting the formulas that mention it form one step, so an undo
        // cannot leave a formula pointing at a name that is gone.
        QCOMPARE(details.labels(), QStringList{QString()});
        QCOMPARE(renamed.count(), 1);
        QCOMPARE(renamed.at(0).at(0).toString(), shown);
        QVERIFY(details.point("T1").isEmpty());
        QCOMPARE(details.point(shown).value("initialValue"), QJsonValue(1));
        // For "T3" the expected text is "T['T3'] + T['T2']"; for "t2" it is "T['t2'] + T['T2']",
        // where the reference to the other point must not be touched.
        QCOMPARE(details.point("F").value("expression").toString(), QStringLiteral("T['%1'] + T['T2']").arg(shown));
    }

    void referenceListLeadsUpstreamAndDownstream()
    {
        DetailsPane details(R"([{"name": "D", "binding": {"key": "t"}},
                                {"name": "A", "initialValue": 1}, {"name": "B", "initialValue": 2},
                                {"name": "F", "expression": "T['A'] + T['B'] * 2"}])",
                            R"([{"id": "tcp1", "type": "TcpConfigCard", "properties": {"defaultMode": "客户端",
                                 "tcpTargets": [{"host": "127.0.0.1", "port": 5020}]}}])");
        // Set before select(), which hands the list to display. The pane picks the entries aimed
        // at the selected point: the alarm belongs to F and the rule to A, and D has none.
        details.references = {
            ProjectReference{ProjectOwnerKind::Alarm, QStringLiteral("hot"), QStringLiteral("condition"),
                             QStringLiteral("F"), QStringLiteral("告警 hot 的条件")},
            ProjectReference{ProjectOwnerKind::Rule, QStringLiteral("r1"), QStringLiteral("condition"),
                             QStringLiteral("A"), QStringLiteral("规则 r1")},
        };
        // A device point without a card of its own shows the card and endpoint it resolves to.
        details.select({"D"});
        QCOMPARE(details.referenceTexts(), QStringList{QStringLiteral("上游 · tcp1 / 127.0.0.1:5020")});
        QListWidgetItem *first = details.referenceList()->item(0);
        // Each item carries its target: the kind of owner as a number in UserRole and the
        // identifier in the role after it. In this test 3 is the card, 0 a data point and 1 the
        // alarm.
        QCOMPARE(first->data(Qt::UserRole).toInt(), 3);
        QCOMPARE(first->data(Qt::UserRole + 1).toString(), QStringLiteral("tcp1"));
        QCOMPARE(first->toolTip(), first->text());
        details.picture(QStringLiteral("point_details_device.png"));

        // Upstream entries come from the expression, in the order A then B, and are followed by
        // the downstream ones taken from the references.
        details.select({"F"});
        QCOMPARE(details.referenceTexts(), (QStringList{QStringLiteral("上游 · A"), QStringLiteral("上游 · B"),
                                                        QStringLiteral("下游 · 告警 hot 的条件")}));
        QCOMPARE(details.referenceList()->item(1)->data(Qt::UserRole).toInt(), 0);
        QCOMPARE(details.referenceList()->item(1)->data(Qt::UserRole + 1).toString(), QStringLiteral("B"));
        QCOMPARE(details.referenceList()->item(2)->data(Qt::UserRole).toInt(), 1);
        QCOMPARE(details.referenceList()->item(2)->data(Qt::UserRole + 1).toString(), QStringLiteral("hot"));
        details.picture(QStringLiteral("point_details_formula.png"));
        // The list keeps its items and drops the surplus from the end.
        QListWidgetItem *kept = details.referenceList()->item(0);
        LumoraQt::LineEdit *expression = details.edit("pointExpression");
        expression->setFocus();
        expression->selectAll();
        // Typed key by key, so the list is refreshed through a series of unfinished formulas; the
        // checks look at the state after the last key.
        QTest::keyClicks(expression, QStringLiteral("T['A']"));
        QCOMPARE(details.point("F").value("expression").toString(), QStringLiteral("T['A']"));
        QCOMPARE(details.referenceTexts(),
                 (QStringList{QStringLiteral("上游 · A"), QStringLiteral("下游 · 告警 hot 的条件")}));
        // The same item object, not just the same text: a list that was cleared and refilled would
        // fail here.
        QCOMPARE(details.referenceList()->item(0), kept);

        QSignalSpy navigate(&details.pane, &PointDetails::navigate);
        QListWidgetItem *alarm = details.referenceList()->item(1);
        // Item views receive mouse events on their viewport, and visualItemRect() is in viewport
        // coordinates, so the click has to go there and not to the list itself.
        QTest::mouseClick(details.referenceList()->viewport(), Qt::LeftButton, {},
                          details.referenceList()->visualItemRect(alarm).center());
        // One click may be reported more than once as far as this test cares; the arguments are
        // checked on the first report.
        QVERIFY(navigate.count() >= 1);
        QCOMPARE(navigate.at(0).at(0).value<ProjectOwnerKind>(), ProjectOwnerKind::Alarm);
        QCOMPARE(navigate.at(0).at(1).toString(), QStringLiteral("hot"));
        QCOMPARE(navigate.at(0).at(2).toString(), QString());

        details.select({"A"});
        // F's formula reads A as well, yet it is not listed: downstream entries come from the
        // references handed to display, and those name just the rule for A.
        QCOMPARE(details.referenceTexts(), QStringList{QStringLiteral("下游 · 规则 r1")});
    }

    void expressionIsWrittenOnEveryKeystrokeAndTried()
    {
        DetailsPane details(R"([{"name": "A", "initialValue": 4}, {"name": "F", "expression": "T['A']"}])");
        details.select({"F"});
        LumoraQt::LineEdit *expression = details.edit("pointExpression");
        expression->setFocus();
        expression->end(false);
        QTest::keyClicks(expression, QStringLiteral("*2"));
        // Two keys and still one entry, so the expression merges under its label as the unit does.
        QCOMPARE(details.labels(), QStringList{"point/F/expression"});
        QCOMPARE(details.point("F").value("expression").toString(), QStringLiteral("T['A']*2"));
        // An emptied expression stays a formula: it is stored as "".
        expression->clear();
        // Stored as "" and not removed. The source of a point follows from which source key it
        // has, so without the key F would stop being a formula.
        QCOMPARE(details.point("F").value("expression"), QJsonValue(QString()));
        QCOMPARE(details.fixture.steps.size(), 1);
    }

    void focusFieldPicksTheEditOfAKey_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("focused");
        QTest::newRow("expression") << QStringLiteral("F") << QStringLiteral("expression")
                                    << QStringLiteral("pointExpression");
        QTest::newRow("initial value") << QStringLiteral("P") << QStringLiteral("initialValue")
                                       << QStringLiteral("parameterInitial");
        // The unit has no target of its own in focusField; like the name key, it leads to the name
        // edit.
        QTest::newRow("unit") << QStringLiteral("P") << QStringLiteral("unit") << QStringLiteral("pointName");
        QTest::newRow("name") << QStringLiteral("F") << QStringLiteral("name") << QStringLiteral("pointName");
        // "form" is no object name. It tells the test to accept any widget inside the device point
        // form.
        QTest::newRow("validity") << QStringLiteral("D") << QStringLiteral("staleAfterMs") << QStringLiteral("form");
        QTest::newRow("binding field") << QStringLiteral("D") << QStringLiteral("binding.key") << QStringLiteral("form");
    }
    void focusFieldPicksTheEditOfAKey()
    {
        QFETCH(QString, point);
        QFETCH(QString, key);
        QFETCH(QString, focused);
        DetailsPane details(R"([{"name": "D", "binding": {"key": "t"}}, {"name": "F", "expression": "T['P'] + 1"},
                                {"name": "P", "initialValue": 2}])");
        details.select({point});
        QLineEdit *row = nullptr;
        // The test adds the row by hand, parented to the editor's widget, which then owns it. The
        // map is keyed by the part after the last dot, so "binding.key" is registered as "key".
        if (key.startsWith(QStringLiteral("binding."))) {
            // The binding form's rows as the property editor registers them.
            auto *editor = details.child<PropertyEditor>(nullptr);
            row = new QLineEdit(QStringLiteral("t"), editor->widget());
            editor->widget()->layout()->addWidget(row);
            // A child added to a parent that is already visible stays hidden until it is shown,
            // and a hidden widget cannot take the focus.
            row->show();
            editor->bindingFields.insert(key.mid(key.lastIndexOf(u'.') + 1), row);
        }
        details.pane.focusField(key);
        QWidget *widget = QApplication::focusWidget();
        QVERIFY(widget);
        if (focused == QStringLiteral("form")) {
            QVERIFY(details.child<DevicePointForm>(nullptr)->isAncestorOf(widget));
            if (row)
                QCOMPARE(widget, row);
            return;
        }
        QCOMPARE(widget->objectName(), focused);
        auto *edit = qobject_cast<QLineEdit *>(widget);
        // Without this, an empty edit would pass the next comparison, as its selected text and its
        // text are both empty.
        QVERIFY(!edit->text().isEmpty());
        QCOMPARE(edit->selectedText(), edit->text());
    }

    void deviceFormEditsLandThroughTheHandle()
    {
        DetailsPane details(R"([{"name": "D", "binding": {"key": "t"}}, {"name": "E", "binding": {"key": "u"}}])");
        details.select({"D"});
        QSignalSpy workspace(&details.pane, &PointDetails::workspaceRequested);
        auto *form = details.child<DevicePointForm>(nullptr);
        // Emits the form's own signal directly, to check that the pane passes it on with both
        // arguments in their order.
        Q_EMIT form->workspaceRequested(QStringLiteral("frames"), QStringLiteral("tpl1"));
        QCOMPARE(workspace.count(), 1);
        QCOMPARE(workspace.at(0).at(0).toString(), QStringLiteral("frames"));
        QCOMPARE(workspace.at(0).at(1).toString(), QStringLiteral("tpl1"));

        // Another editor changed E meanwhile; the form's change lands on the current project.
        details.fixture.project.logic = DetailsPane::projectOf(R"([{"name": "D", "binding": {"key": "t"}},
                                                                 {"name": "E", "binding": {"key": "v"}}])", "[]").logic;
        // The project was replaced without a call to display, so the form still works from the
        // older state. A write based on what the form was shown would bring back "u" for E.
        auto *validity = details.child<QSpinBox>("pointStaleAfterMs");
        validity->setValue(700);
        // Edits from the device form use the prefix "device/", which keeps them from merging with
        // the "point/" edits of the other fields.
        QCOMPARE(details.labels(), QStringList{"device/D/staleAfterMs"});
        QCOMPARE(details.point("D").value("staleAfterMs"), QJsonValue(700));
        QCOMPARE(details.point("E").value("binding").toObject().value("key").toString(), QStringLiteral("v"));
    }

    void batchShowsCommonValuesOrMixed()
    {
        DetailsPane details(R"([{"name": "A", "binding": {}, "unit": "V", "group": "Motors", "staleAfterMs": 500},
                                {"name": "B", "binding": {}, "unit": "mV", "group": "Motors", "staleAfterMs": 1000},
                                {"name": "C", "binding": {}, "unit": "V", "group": "Pumps"},
                                {"name": "F", "expression": "A", "unit": "V", "group": "Pumps"}])");
        auto *unit = details.edit("batchUnit");
        auto *group = details.groupBox("batchGroup");
        auto *validity = details.child<LumoraQt::SpinBox>("batchStaleAfterMs");

        details.select({"A", "B"});
        QCOMPARE(unit->text(), QString());
        QCOMPARE(unit->placeholderText(), QStringLiteral("混合值"));
        QCOMPARE(group->currentText(), QStringLiteral("Motors"));
        QCOMPARE(group->placeholderText(), QStringLiteral("未分类"));
        // -1 is the value that stands for differing times, 500 and 1000 here, and the box shows
        // the mixed text for it. It is a display state and must not reach the project.
        QCOMPARE(validity->value(), -1);
        QCOMPARE(validity->text(), QStringLiteral("混合值"));
        details.picture(QStringLiteral("point_details_batch.png"));

        details.select({"A", "F"});
        QCOMPARE(unit->text(), QStringLiteral("V"));
        QCOMPARE(unit->placeholderText(), QString());
        QCOMPARE(group->currentText(), QString());
        QCOMPARE(group->placeholderText(), QStringLiteral("混合值"));
        // F is a formula and has no validity time. It is left out of the comparison, so the 500 of
        // A counts as the common value and not as mixed with 0.
        QCOMPARE(validity->value(), 500);

        // A missing validity time reads as 0.
        details.select({"C", "F"});
        QCOMPARE(validity->value(), 0);

        // Filling the batch fields changes their contents three times above; a switch ticked by
        // that would make the next apply write values the user did not choose.
        for (const char *text : {"分类", "单位", "数据有效时间(ms)"})
            QVERIFY2(!details.batchSwitch(QString::fromUtf8(text))->isChecked(), text);
        QCOMPARE(details.fixture.applies, 0);
    }

    void untouchedBatchWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("points");
        QTest::addColumn<QString>("tick");
        QTest::newRow("mixed units, nothing ticked")
            << QByteArray(R"([{"name": "A", "binding": {}, "unit": "V"}, {"name": "B", "binding": {}, "unit": "mV"}])")
            << QString();
        // Ticked, but the box still stands at -1 for mixed. Applying has to leave out a field that
        // has no real value, or both points would lose their own times.
        QTest::newRow("mixed validity ticked by hand")
            << QByteArray(R"([{"name": "A", "binding": {}, "staleAfterMs": 500},
                              {"name": "B", "binding": {}, "staleAfterMs": 1000}])")
            << QStringLiteral("数据有效时间(ms)");
    }
    void untouchedBatchWritesNothing()
    {
        QFETCH(QByteArray, points);
        QFETCH(QString, tick);
        DetailsPane details(points.constData());
        details.select({"A", "B"});
        if (!tick.isEmpty())
            details.batchSwitch(tick)->setChecked(true);
        const Project before = details.fixture.project;
        details.child<QPushButton>("applyPointBatch")->click();
        // The click hands one edit to the project, and that edit changes nothing, hence one apply
        // and no step.
        QCOMPARE(details.fixture.applies, 1);
        QVERIFY(details.fixture.steps.isEmpty());
        QCOMPARE(details.fixture.project.toJson(), before.toJson());
    }

    void typingTicksTheSwitchAndApplyWritesTrimmedUnitToAll()
    {
        // X is not selected. It shares the unit "V" with A, so the checks on it show that the
        // batch goes by selection and not by value.
        DetailsPane details(R"([{"name": "A", "binding": {}, "unit": "V", "group": "G"},
                                {"name": "X", "binding": {}, "unit": "V"},
                                {"name": "F", "expression": "A", "unit": "mV", "group": "H"}])");
        details.select({"A", "F"});
        auto *unit = details.edit("batchUnit");
        // A has "V" and F has "mV", so the box starts out empty and the result is exactly what is
        // typed.
        DetailsPane::type(unit, QStringLiteral(" kPa "));
        QVERIFY(details.batchSwitch(QStringLiteral("单位"))->isChecked());
        QVERIFY(!details.batchSwitch(QStringLiteral("分类"))->isChecked());
        QVERIFY(details.fixture.steps.isEmpty());
        details.child<QPushButton>("applyPointBatch")->click();
        QCOMPARE(details.labels(), QStringList{QString()});
        QCOMPARE(details.point("A").value("unit").toString(), QStringLiteral("kPa"));
        QCOMPARE(details.point("F").value("unit").toString(), QStringLiteral("kPa"));
        QCOMPARE(details.point("X").value("unit").toString(), QStringLiteral("V"));
        QCOMPARE(details.point("A").value("group").toString(), QStringLiteral("G"));
        QCOMPARE(details.point("F").value("group").toString(), QStringLiteral("H"));
        // Applying takes the tick off even though the selection is the same, so a second click
        // does not write the unit again by itself.
        QVERIFY(!details.batchSwitch(QStringLiteral("单位"))->isChecked());

        // An emptied unit removes the key from every selected point.
        unit->clear();
        details.child<QPushButton>("applyPointBatch")->click();
        QVERIFY(!details.point("A").contains("unit"));
        QVERIFY(!details.point("F").contains("unit"));
        QCOMPARE(details.point("X").value("unit").toString(), QStringLiteral("V"));
    }

    void batchGroupIsDeclaredOnceAndSetOnAll()
    {
        DetailsPane details(R"([{"name": "A", "binding": {}, "group": "G"}, {"name": "B", "expression": "1"},
                                {"name": "C", "initialValue": 1, "group": "H"}])");
        // One point of each source, with the groups "G", none and "H": unlike the validity time,
        // the group applies to all of them.
        details.select({"A", "B", "C"});
        auto *group = details.groupBox("batchGroup");
        group->setFocus();
        group->clear();
        DetailsPane::type(group, QStringLiteral(" Motors "));
        QVERIFY(details.batchSwitch(QStringLiteral("分类"))->isChecked());
        details.child<QPushButton>("applyPointBatch")->click();
        // Three points and the declaration of the group are written as one step, so they are
        // undone together.
        QCOMPARE(details.fixture.steps.size(), 1);
        for (const char *name : {"A", "B", "C"})
            QCOMPARE(details.point(QString::fromLatin1(name)).value("group").toString(), QStringLiteral("Motors"));
        QCOMPARE(details.groups(), arrayFromJson(R"(["Motors"])"));
        // The box keeps the blanks as typed, although the project holds the trimmed name: the
        // refresh inside the edit does not rewrite it.
        QCOMPARE(group->currentText(), QStringLiteral(" Motors "));

        // Ticking the switch by hand over an empty box ungroups every selected point.
        details.select({"A", "C"});
        group->clear();
        // Set by hand so that the tick is there whether or not clear() produced one; an empty box
        // with the tick is a request to ungroup.
        details.batchSwitch(QStringLiteral("分类"))->setChecked(true);
        details.child<QPushButton>("applyPointBatch")->click();
        QVERIFY(!details.point("A").contains("group"));
        QVERIFY(!details.point("C").contains("group"));
        QCOMPARE(details.point("B").value("group").toString(), QStringLiteral("Motors"));
        // Two points left the group, but its declaration stays.
        QCOMPARE(details.groups(), arrayFromJson(R"(["Motors"])"));
    }

    void batchValidityReachesDevicePointsOnly()
    {
        DetailsPane details(R"([{"name": "D", "binding": {}, "staleAfterMs": 500}, {"name": "F", "expression": "D"}])");
        details.select({"D", "F"});
        auto *validity = details.child<LumoraQt::SpinBox>("batchStaleAfterMs");
        QCOMPARE(validity->value(), 500);
        // 0 is a real choice here, and it removes the key instead of storing 0, which matches a
        // missing time being shown as 0.
        validity->setValue(0);
        QVERIFY(details.batchSwitch(QStringLiteral("数据有效时间(ms)"))->isChecked());
        details.child<QPushButton>("applyPointBatch")->click();
        QCOMPARE(details.point("D"), (QJsonObject{{"name", "D"}, {"binding", QJsonObject()}}));
        // The whole object is compared: F must come out without a validity time and without any
        // other change, although it was part of the selection.
        QCOMPARE(details.point("F"), (QJsonObject{{"name", "F"}, {"expression", "D"}}));

        validity->setValue(1500);
        details.child<QPushButton>("applyPointBatch")->click();
        // Writing a time again after the key was removed puts it back on D, as a second step.
        QCOMPARE(details.point("D").value("staleAfterMs"), QJsonValue(1500));
        QVERIFY(!details.point("F").contains("staleAfterMs"));
        QCOMPARE(details.fixture.steps.size(), 2);
    }

    void routeButtonAndValidityNeedADevicePoint()
    {
        DetailsPane details(R"([{"name": "D", "binding": {}}, {"name": "F", "expression": "1"},
                                {"name": "P", "initialValue": 1}])");
        auto *routes = details.child<QPushButton>("batchPointRoutes");
        auto *validity = details.child<LumoraQt::SpinBox>("batchStaleAfterMs");
        auto *validitySwitch = details.batchSwitch(QStringLiteral("数据有效时间(ms)"));
        details.select({"F", "P"});
        // isHidden() asks about the button itself and does not depend on its parents being on
        // screen, as isVisible() would.
        QVERIFY(routes->isHidden());
        QVERIFY(!validity->isEnabled());
        QVERIFY(!validitySwitch->isEnabled());
        // One device point among the three is enough to offer the route button and the validity
        // time.
        details.select({"D", "F", "P"});
        QVERIFY(!routes->isHidden());
        QVERIFY(validity->isEnabled());
        QVERIFY(validitySwitch->isEnabled());
        QSignalSpy migrate(&details.pane, &PointDetails::migrateRequested);
        routes->click();
        QCOMPARE(migrate.count(), 1);
    }

    void switchesHoldUntilTheSelectionChanges()
    {
        DetailsPane details(R"([{"name": "A", "binding": {}, "unit": "V"}, {"name": "B", "binding": {}, "unit": "V"},
                                {"name": "C", "binding": {}, "unit": "mA"}])");
        details.select({"A", "B"});
        auto *unit = details.edit("batchUnit");
        // setText() counts as a change by the user and ticks the switch, just like typing; text
        // set while display fills the panel does not.
        unit->setText(QStringLiteral("W"));
        auto *unitSwitch = details.batchSwitch(QStringLiteral("单位"));
        QVERIFY(unitSwitch->isChecked());
        // A refresh of the same selection keeps what was typed.
        details.select({"A", "B"});
        QVERIFY(unitSwitch->isChecked());
        QCOMPARE(unit->text(), QStringLiteral("W"));
        details.select({"A", "C"});
        QVERIFY(!unitSwitch->isChecked());
        // "W" was never applied. With A at "V" and C at "mA" the new selection is mixed, so the
        // box is empty again.
        QCOMPARE(unit->text(), QString());
        QVERIFY(details.fixture.steps.isEmpty());
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the generated .moc has to be included
// after it.
TMSL_TEST_MAIN(PointDetailsTest)
#include "tst_point_details.moc"
