// The data points page over a live project behind the edit fixture, refreshed after every recorded
// edit as the workspace does: creating, copying and deleting points, the selection and the filters,
// with the real kit controls and the real deletion confirmation on the offscreen platform.
#include "designer/data/data_points_page.h"

#include "designer/data/point_details.h"
#include "kit/edit/line_edit.h"
#include "kit/notice/info_badge.h"
#include "kit/toggle/check_box.h"
#include "tests/designer/data/points_page_fixture.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A CAN card can1, an S7 card s7 and a TCP client card tcp1, nested one level in a group box.
const QByteArray kCards = R"([
    {"id": "box", "type": "GroupBox", "children": [
        {"id": "can1", "type": "CanConfigCard"},
        {"id": "s7", "type": "S7ConfigCard"}]},
    {"id": "tcp1", "type": "TcpConfigCard"}])";

// Point1; a CAN point on can1/CAN0 so that the topology lists that channel; a group Motors.
const QByteArray kBasePoints = R"([
    {"name": "Point1", "binding": {}},
    {"name": "C0", "binding": {"sourceCardId": "can1", "sourceEndpoint": "CAN0", "parseMode": "CAN 信号名称"}},
    {"name": "T1", "initialValue": 1, "group": "Motors"}])";

// Finds the summary by its leading word. Without such a label it returns an empty string, so the
// caller's comparison fails with a readable message.
QString shownSummary(DataPointsPage *page)
{
    for (QLabel *label : page->findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("显示 ")))
            return label->text();
    return {};
}

// Selects view rows by clicking them with Ctrl, in the given order.
void ctrlClickRows(QTableView *table, const QList<int> &rows)
{
    for (int row : rows) {
        const QModelIndex index = table->model()->index(row, 0);
        // A row outside the viewport has a rectangle outside it too, and the click would miss. The
        // rectangle is therefore read after scrolling.
        table->scrollTo(index);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, table->visualRect(index).center());
    }
}

} // namespace

// Each test builds its own HostedPointsPage, so no selection, filter or recorded step passes from
// one to the next. Where a slot ending in _data exists, Qt Test runs the test of the same name
// once for each of its rows.
class DataPointsPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addPointFollowsScopeNameAndLocation_data();
    void addPointFollowsScopeNameAndLocation();
    void addPointWithAnExistingNameOnlySelectsIt();
    void clonesCountOnFromTheCopiedNames_data();
    void clonesCountOnFromTheCopiedNames();
    void clonesSkipPointsThatVanished();
    void deletingPointsThatOnlyReferToEachOtherAsksNothing();
    void deletionListsAnAlarmAndReplacesItsReference();
    void deletionKeepingReferencesLeavesThemDangling();
    void cancelledDeletionChangesNothing();
    void deletionWithAVanishedReplacementChangesNothing();
    void selectionFollowsTheTableOrder();
    void noSelectionDisablesTheSelectionButtons();
    void selectPointResetsOnlyFiltersThatHideIt();
    void selectNamesWithoutRevealKeepsTheFilters();
    void refreshThatResetsTheModelKeepsTheSelection();
    void refreshThatOnlyUpdatesCellsKeepsTheViewSelection();
    void tableAndToolbarAreSetUp();
    void badgesCountPointsByMode();
    void migrationPresetsFollowSelectionOrChosenCard();
    void cancelledImportsSelectNothing_data();
    void cancelledImportsSelectNothing();
    void renamedPointIsSelected();
    void importedPointsAreSelectedAndRevealed();
};

// The rows cover two ways to create a point. With an empty name the chosen scope decides the kind
// and the binding. With a given name the location decides them, and of the scope only a group
// carries over.
void DataPointsPageTest::addPointFollowsScopeNameAndLocation_data()
{
    QTest::addColumn<QStringList>("scope");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QByteArray>("expected");

    // Point1 is taken in kBasePoints, so the first free name is Point2. The later rows with an
    // empty name expect the same.
    QTest::newRow("all: next free name, empty binding")
        << QStringList{"all"} << QString() << QString() << QByteArray(R"({"name": "Point2", "binding": {}})");
    QTest::newRow("parameter") << QStringList{"parameter"} << QString() << QString()
                               << QByteArray(R"({"name": "Point2", "initialValue": 0})");
    QTest::newRow("formula") << QStringList{"formula"} << QString() << QString()
                             << QByteArray(R"({"name": "Point2", "expression": "0"})");
    // The key goes one level below the card, so the binding takes the endpoint as well as the
    // card. The two card rows that follow have no channel in the key and expect no sourceEndpoint.
    QTest::newRow("CAN channel") << QStringList{"card", "can1", "CAN0"} << QString() << QString()
                                 << QByteArray(R"({"name": "Point2", "binding": {"sourceCardId": "can1",
                                        "sourceEndpoint": "CAN0", "parseMode": "CAN 信号名称"}})");
    QTest::newRow("S7 card") << QStringList{"card", "s7"} << QString() << QString()
                             << QByteArray(R"({"name": "Point2", "binding": {"sourceCardId": "s7", "parseMode": "S7"}})");
    QTest::newRow("TCP card") << QStringList{"card", "tcp1"} << QString() << QString()
                              << QByteArray(R"({"name": "Point2", "binding": {"sourceCardId": "tcp1"}})");
    QTest::newRow("group") << QStringList{"group", "Motors"} << QString() << QString()
                           << QByteArray(R"({"name": "Point2", "binding": {}, "group": "Motors"})");
    // The ungrouped entry has the key group with an empty string. The expected object has no group
    // key at all; storing an empty one would fail the comparison.
    QTest::newRow("ungrouped entry writes no group")
        << QStringList{"group", ""} << QString() << QString() << QByteArray(R"({"name": "Point2", "binding": {}})");
    // The parameter scope would give an initialValue, as in the second row. The expected binding
    // shows that the write location wins over it.
    QTest::newRow("named for a Modbus write") << QStringList{"parameter"} << "Speed" << "mbWritePoint"
                                              << QByteArray(R"({"name": "Speed", "binding": {"parseMode": "Modbus"}})");
    QTest::newRow("named for an S7 write") << QStringList{"formula"} << "Speed" << "s7WritePoint"
                                           << QByteArray(R"({"name": "Speed", "binding": {"parseMode": "S7"}})");
    // The scope names tcp1, yet the expected point is a parameter without a binding: a location
    // that is not one of the two write places gives an initialValue of 0.
    QTest::newRow("named from any other place") << QStringList{"card", "tcp1"} << "Speed" << "alarm.condition"
                                                << QByteArray(R"({"name": "Speed", "initialValue": 0})");
    // The location sets the value and the scope adds the group, so both show up in one object.
    QTest::newRow("named within a group keeps the group")
        << QStringList{"group", "Motors"} << "Speed" << "condition"
        << QByteArray(R"({"name": "Speed", "initialValue": 0, "group": "Motors"})");
}

void DataPointsPageTest::addPointFollowsScopeNameAndLocation()
{
    QFETCH(QStringList, scope);
    QFETCH(QString, name);
    QFETCH(QString, location);
    QFETCH(QByteArray, expected);

    HostedPointsPage hosted(pointsProject(kBasePoints, kCards));
    // Must come before addPoint, which takes the current navigation entry as its scope. A key that
    // neither grouping lists stops the test here.
    QVERIFY(hosted.chooseScope(scope));
    hosted.page->addPoint(name, location);

    // Creating the point has to be one recorded step, so that its value, binding and group do not
    // arrive as separate edits.
    QCOMPARE(hosted.fixture.steps.size(), 1);
    QCOMPARE(hosted.fixture.steps.constFirst().label, QString());
    const QJsonArray points = storedPoints(hosted.fixture.project);
    // Three base points plus the new one, which is expected at the end.
    QCOMPARE(points.size(), 4);
    // Whole objects are compared, so a superfluous key fails as surely as a missing one.
    QCOMPARE(points.last().toObject(), objectFromJson(expected));
    const QString created = objectFromJson(expected).value(QLatin1String("name")).toString();
    QCOMPARE(hosted.page->selection(), QList<QString>{created});
    // The focus is expected in the name field, ready for typing. The null check comes first
    // because no widget has the focus when the window is inactive.
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), QStringLiteral("pointName"));
}

void DataPointsPageTest::addPointWithAnExistingNameOnlySelectsIt()
{
    HostedPointsPage hosted(pointsProject(kBasePoints, kCards));
    // T1 has no binding to tcp1, so the test starts from a scope that T1 does not belong to and
    // still expects it to be selected.
    QVERIFY(hosted.chooseScope({"card", "tcp1"}));
    hosted.page->addPoint(QStringLiteral("T1"), QString());
    // No step means that the existing T1 was neither changed nor added a second time.
    QVERIFY(hosted.fixture.steps.isEmpty());
    QCOMPARE(hosted.page->selection(), QList<QString>{QStringLiteral("T1")});
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
             QStringLiteral("pointName"));
}

// In each row the selected names must be the first stored points, in the same order, because the
// test pairs originals and copies by index. The expected names are the originals followed by the
// copies.
void DataPointsPageTest::clonesCountOnFromTheCopiedNames_data()
{
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("names");

    // Counting on from Temp9 gives Temp10, which is taken, so the copy becomes Temp11. The number
    // grows from one digit to two, so replacing just the last digit would not do.
    QTest::newRow("carry past a taken name")
        << QByteArray(R"([{"name": "Temp9", "unit": "°C", "group": "G"}, {"name": "Temp10"}])")
        << QStringList{"Temp9"} << QStringList{"Temp9", "Temp10", "Temp11"};
    // The copy of A1 skips the taken A2 and becomes A3. The copy of A2 must then skip that new A3
    // and becomes A4, so names given within the same edit count as taken.
    QTest::newRow("two copies appended in selection order")
        << QByteArray(R"([{"name": "A1", "initialValue": 1}, {"name": "A2", "expression": "1"}])")
        << QStringList{"A1", "A2"} << QStringList{"A1", "A2", "A3", "A4"};
}

void DataPointsPageTest::clonesCountOnFromTheCopiedNames()
{
    QFETCH(QByteArray, points);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, names);

    HostedPointsPage hosted(pointsProject(points));
    hosted.page->selectNames(selected, false);
    QTest::mouseClick(pageButton(hosted.page, "clonePoints"), Qt::LeftButton);

    // Copying several points is still a single step.
    QCOMPARE(hosted.fixture.steps.size(), 1);
    QCOMPARE(hosted.fixture.steps.constFirst().label, QString());
    const Project &project = hosted.fixture.project;
    QCOMPARE(storedPointNames(project), names);
    // The copies are the last names, as many as were selected. With four names and two selected,
    // mid(2) gives A3 and A4. The selection must have moved from the originals to these.
    const QList<QString> created = names.mid(names.size() - selected.size());
    QCOMPARE(hosted.page->selection(), created);
    // Every other key of a copy is the original's.
    const QJsonArray stored = storedPoints(project);
    for (qsizetype index = 0; index < selected.size(); ++index) {
        QJsonObject original = stored.at(index).toObject();
        // With four names, two selected and index 1 this reads position 4 - 2 + 1 = 3, the copy of
        // the point at position 1.
        QJsonObject copy = stored.at(names.size() - selected.size() + index).toObject();
        // The name is the one key that has to differ, so it is taken out of both objects before
        // they are compared.
        original.remove(QStringLiteral("name"));
        copy.remove(QStringLiteral("name"));
        QCOMPARE(copy, original);
    }
}

void DataPointsPageTest::clonesSkipPointsThatVanished()
{
    HostedPointsPage hosted(pointsProject(R"([{"name": "A1"}, {"name": "B1"}])"));
    hosted.page->selectNames({"A1", "B1"}, false);
    // Another editor removes A1 between the selection and the edit.
    hosted.fixture.beforeApply = [](Project &project) {
        // QJsonValue hands out the array by value, so the shortened array has to be inserted again
        // to take effect.
        QJsonArray points = storedPoints(project);
        points.removeAt(0);
        project.logic.insert(QStringLiteral("points"), points);
    };
    // Called directly instead of through the button; the selection still names A1 and B1 when the
    // edit meets a project that holds only B1.
    hosted.page->clonePoints();
    // B1 is copied as B2. The vanished A1 yields no copy, and it neither stops the copy of B1 nor
    // enters the new selection.
    QCOMPARE(storedPointNames(hosted.fixture.project), (QStringList{"B1", "B2"}));
    QCOMPARE(hosted.page->selection(), QList<QString>{QStringLiteral("B2")});
}

namespace {

// T1 and T2, an alarm A1 on T1, and a formula F that reads T2.
const QByteArray kAlarmPoints = R"([{"name": "T1", "initialValue": 0}, {"name": "T2", "initialValue": 0},
                                    {"name": "F", "expression": "T[\u0022T2\u0022] + 1"}])";
const QByteArray kAlarmOnT1 = R"([{"id": "A1", "condition": "T[\u0022T1\u0022] > 5", "level": 1}])";

// Reads the first alarm only, which is enough for projects with kAlarmOnT1. A missing alarm or
// condition gives an empty string.
QString alarmCondition(const Project &project)
{
    return project.logic.value(QLatin1String("alarms")).toArray().at(0).toObject().value(QLatin1String("condition")).toString();
}

} // namespace

// A reads B, but both are deleted together and C refers to neither, so no reference would be left
// without its point and there is nothing to ask.
void DataPointsPageTest::deletingPointsThatOnlyReferToEachOtherAsksNothing()
{
    HostedPointsPage hosted(pointsProject(R"([{"name": "A", "expression": "T[\u0022B\u0022] * 2"},
                                             {"name": "B", "initialValue": 1}, {"name": "C", "initialValue": 0}])"));
    hosted.page->selectNames({"A", "B"}, false);
    // The driver is here for the failing case: it would cancel an unexpected dialog, so that the
    // test fails at the next check and does not hang in a modal loop.
    ModalDialogDriver driver([](QDialog *dialog) { cancelDialog(dialog); });
    QTest::mouseClick(pageButton(hosted.page, "deletePoints"), Qt::LeftButton);
    QVERIFY(!driver.answered());
    QCOMPARE(storedPointNames(hosted.fixture.project), QStringList{"C"});
    QCOMPARE(hosted.fixture.steps.size(), 1);
    QCOMPARE(hosted.fixture.steps.constFirst().label, QString());
}

void DataPointsPageTest::deletionListsAnAlarmAndReplacesItsReference()
{
    Project start = pointsProject(kAlarmPoints, {}, kAlarmOnT1);
    // No point belongs to this group, so a deletion that rebuilt the groups from the remaining
    // points would lose it.
    start.logic.insert(QStringLiteral("dataPointGroups"), QJsonArray{QStringLiteral("Empty")});
    HostedPointsPage hosted(start);
    hosted.page->selectNames({"T1"}, false);
    QList<QStringList> shown;
    QStringList candidates;
    // The handler only collects what the dialog shows, and the comparisons follow after
    // deletePoints has returned.
    ModalDialogDriver driver([&](QDialog *dialog) {
        auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("pointDeletionImpactReferences"));
        for (int row = 0; table && row < table->rowCount(); ++row)
            shown.append({table->item(row, 0)->text(), table->item(row, 1)->text(), table->item(row, 2)->text()});
        auto *replacement = dialog->findChild<LumoraQt::ComboBox *>(QStringLiteral("replacementPoint"));
        for (int index = 0; replacement && index < replacement->count(); ++index)
            candidates.append(replacement->itemText(index));
        // Entry 0 is T2, the first point that remains, so the alarm is expected to read T2
        // afterwards.
        replacement->setCurrentIndex(0);
        acceptDialog(dialog);
    });
    // Runs the modal dialog inside the call, so the driver must already exist at this point.
    hosted.page->deletePoints();
    QVERIFY(driver.answered());
    // A single row, because F reads T2 and not T1. The columns give the kind of user, the deleted
    // point and the place of the reference.
    QCOMPARE(shown, (QList<QStringList>{{"报警", "T1", "报警 A1 · condition"}}));
    // T1 itself is not offered, since it is about to go. The others keep their project order.
    QCOMPARE(candidates, (QStringList{"T2", "F"}));
    // Removing the point and rewriting the alarm belong to one step, so no state is recorded in
    // which only one of them has happened.
    QCOMPARE(hosted.fixture.steps.size(), 1);
    QCOMPARE(storedPointNames(hosted.fixture.project), (QStringList{"T2", "F"}));
    QCOMPARE(alarmCondition(hosted.fixture.project), QStringLiteral("T[\"T2\"] > 5"));
    // Declared groups stay, also when nothing uses them.
    QCOMPARE(hosted.fixture.project.logic.value(QLatin1String("dataPointGroups")).toArray(),
             QJsonArray{QStringLiteral("Empty")});
}

void DataPointsPageTest::deletionKeepingReferencesLeavesThemDangling()
{
    HostedPointsPage hosted(pointsProject(kAlarmPoints, {}, kAlarmOnT1));
    hosted.page->selectNames({"T1"}, false);
    // This button deletes without a replacement, unlike accepting the dialog in the test before.
    ModalDialogDriver driver([](QDialog *dialog) { pressDialogButton(dialog, QStringLiteral("deleteKeepReferences")); });
    hosted.page->deletePoints();
    QVERIFY(driver.answered());
    QCOMPARE(storedPointNames(hosted.fixture.project), (QStringList{"T2", "F"}));
    // T1 is gone from the points, yet the condition still names it and has not been emptied or
    // rewritten.
    QCOMPARE(alarmCondition(hosted.fixture.project), QStringLiteral("T[\"T1\"] > 5"));
}

void DataPointsPageTest::cancelledDeletionChangesNothing()
{
    HostedPointsPage hosted(pointsProject(kAlarmPoints, {}, kAlarmOnT1));
    // Both points have users outside the selection, the alarm for T1 and the formula F for T2, so
    // the dialog is certain to be needed.
    hosted.page->selectNames({"T1", "T2"}, false);
    ModalDialogDriver driver([](QDialog *dialog) { cancelDialog(dialog); });
    hosted.page->deletePoints();
    QVERIFY(driver.answered());
    QVERIFY(hosted.fixture.steps.isEmpty());
    // Checked beside the steps, because an edit can be applied without recording a step.
    // Cancelling must not even get that far.
    QCOMPARE(hosted.fixture.applies, 0);
}

void DataPointsPageTest::deletionWithAVanishedReplacementChangesNothing()
{
    HostedPointsPage hosted(pointsProject(kAlarmPoints, {}, kAlarmOnT1));
    hosted.page->selectNames({"T1"}, false);
    ModalDialogDriver driver([](QDialog *dialog) {
        // Picks T2, the first candidate. It still exists while the dialog is open.
        dialog->findChild<LumoraQt::ComboBox *>(QStringLiteral("replacementPoint"))->setCurrentIndex(0);
        acceptDialog(dialog);
    });
    // Another editor removes the chosen replacement T2 before the deletion runs.
    hosted.fixture.beforeApply = [](Project &project) {
        QJsonArray points = storedPoints(project);
        // Index 1 is T2 in kAlarmPoints, which leaves T1 and F when the deletion starts.
        points.removeAt(1);
        project.logic.insert(QStringLiteral("points"), points);
    };
    hosted.page->deletePoints();
    QVERIFY(driver.answered());
    // Deleting T1 anyway would leave the alarm pointing at either of two missing points, so the
    // whole edit is dropped. The removal of T2 by the hook is not a recorded step.
    QVERIFY(hosted.fixture.steps.isEmpty());
    QVERIFY(storedPointNames(hosted.fixture.project).contains(QStringLiteral("T1")));
    QCOMPARE(alarmCondition(hosted.fixture.project), QStringLiteral("T[\"T1\"] > 5"));
}

void DataPointsPageTest::selectionFollowsTheTableOrder()
{
    QByteArray points = "[";
    for (int index = 0; index < 12; ++index)
        points += (index ? "," : "") + QStringLiteral(R"({"name": "P%1", "initialValue": 0})").arg(index).toUtf8();
    points += "]";
    HostedPointsPage hosted(pointsProject(points));
    // The rows are clicked out of order on purpose, so a selection kept in click order would give
    // P5, P2, P9 and fail.
    ctrlClickRows(hosted.table(), {5, 2, 9});
    QCOMPARE(hosted.page->selection(), (QList<QString>{"P2", "P5", "P9"}));
    // The summary counts the shown rows, all points and the selected ones, so a selection made by
    // mouse has to reach the label too.
    QCOMPARE(shownSummary(hosted.page), QStringLiteral("显示 12 / 共 12 项（已选 3 项）"));
}

void DataPointsPageTest::noSelectionDisablesTheSelectionButtons()
{
    HostedPointsPage hosted(pointsProject(kBasePoints, kCards));
    // Three shown of three, with nothing selected: a freshly opened page starts without a
    // selection.
    QCOMPARE(shownSummary(hosted.page), QStringLiteral("显示 3 / 共 3 项（已选 0 项）"));
    for (const char *name : {"clonePoints", "deletePoints", "assignPointGroup"})
        QVERIFY2(!pageButton(hosted.page, name)->isEnabled(), name);
    // Adding needs no selection, so this button stays usable while the other three are off.
    QVERIFY(pageButton(hosted.page, "addPoint")->isEnabled());
    hosted.page->selectNames({"T1"}, false);
    for (const char *name : {"clonePoints", "deletePoints", "assignPointGroup"})
        QVERIFY2(pageButton(hosted.page, name)->isEnabled(), name);
    // The group buttons need a named group.
    QVERIFY(!pageButton(hosted.page, "renamePointGroup")->isEnabled());
    // The ungrouped entry is a group scope with an empty name, so there is nothing to rename or
    // delete.
    QVERIFY(hosted.chooseScope({"group", ""}));
    QVERIFY(!pageButton(hosted.page, "deletePointGroup")->isEnabled());
    QVERIFY(hosted.chooseScope({"group", "Motors"}));
    QVERIFY(pageButton(hosted.page, "deletePointGroup")->isEnabled());
}

void DataPointsPageTest::selectPointResetsOnlyFiltersThatHideIt()
{
    QByteArray points = "[";
    // Sixty points put P58 far down the list, so the scroll check at the end has something to
    // prove.
    for (int index = 0; index < 60; ++index)
        points += (index ? "," : "") + QStringLiteral(R"({"name": "P%1", "initialValue": 0})").arg(index).toUtf8();
    points += "]";
    HostedPointsPage hosted(pointsProject(points));
    auto *onlyIssues = hosted.page->findChild<QCheckBox *>(QStringLiteral("pointsOnlyIssues"));

    // Visible under the search: nothing of the filter changes.
    hosted.search()->setText(QStringLiteral("P5"));
    // P55 contains the search text P5, so the row is already shown and the filter has no reason to
    // change.
    hosted.page->selectPoint(QStringLiteral("P55"), QString());
    QCOMPARE(hosted.search()->text(), QStringLiteral("P5"));
    QCOMPARE(hosted.page->selection(), QList<QString>{QStringLiteral("P55")});

    // Hidden by the search, the switch and the scope: all three reset, the row scrolled to.
    hosted.search()->setText(QStringLiteral("P1"));
    // P58 has an initialValue and so belongs to this scope; it is the search text P1 that it does
    // not match. The scope still has to return to all together with the other filters.
    QVERIFY(hosted.chooseScope({"parameter"}));
    onlyIssues->setChecked(true);
    hosted.page->selectPoint(QStringLiteral("P58"), QString());
    QCOMPARE(hosted.search()->text(), QString());
    QVERIFY(!onlyIssues->isChecked());
    QCOMPARE(hosted.tree()->currentItem()->data(0, Qt::UserRole).toStringList(), QStringList{"all"});
    QCOMPARE(hosted.page->selection(), QList<QString>{QStringLiteral("P58")});
    QTableView *table = hosted.table();
    // With the filters reset the table lists all points in project order, so P58 is at row 58.
    const QRect row = table->visualRect(table->model()->index(58, 0));
    // The centre of the row is tested, so a row cut off at the edge still passes if at least half
    // of it can be seen.
    QVERIFY(table->viewport()->rect().contains(row.center()));
}

void DataPointsPageTest::selectNamesWithoutRevealKeepsTheFilters()
{
    HostedPointsPage hosted(pointsProject(kBasePoints, kCards));
    // The lower-case text finds Point1, so the search ignores case, and it hides T1.
    hosted.search()->setText(QStringLiteral("point"));
    hosted.page->selectNames({"Point1", "T1"}, false);
    QCOMPARE(hosted.search()->text(), QStringLiteral("point"));
    // Without reveal the hidden T1 is dropped from the request, while the visible Point1 is
    // selected.
    QCOMPARE(hosted.page->selection(), QList<QString>{QStringLiteral("Point1")});
    // An empty list clears the selection; it does not mean that the selection stays as it is.
    hosted.page->selectNames({}, false);
    QVERIFY(hosted.page->selection().isEmpty());
}

void DataPointsPageTest::refreshThatResetsTheModelKeepsTheSelection()
{
    HostedPointsPage hosted(pointsProject(R"([{"name": "A"}, {"name": "B"}, {"name": "C"}])"));
    hosted.page->selectNames({"B", "C"}, false);
    // Reordering the points resets the model.
    hosted.fixture.project.logic.insert(QStringLiteral("points"),
                                        arrayFromJson(R"([{"name": "C"}, {"name": "B"}, {"name": "A"}])"));
    // The project was changed without going through apply, so the page learns of it only from this
    // call.
    hosted.refresh();
    // The selected points are found again by name, not by row: rows 1 and 2 now hold B and A. The
    // result is C, B because the selection follows the new table order.
    QCOMPARE(hosted.page->selection(), (QList<QString>{"C", "B"}));
    QCOMPARE(shownSummary(hosted.page), QStringLiteral("显示 3 / 共 3 项（已选 2 项）"));
}

void DataPointsPageTest::refreshThatOnlyUpdatesCellsKeepsTheViewSelection()
{
    HostedPointsPage hosted(pointsProject(R"([{"name": "A"}, {"name": "B"}, {"name": "C"}])"));
    hosted.page->selectNames({"B"}, false);
    // Names and order stay the same and only B gains a unit, so the rows can be updated in place.
    hosted.fixture.project.logic.insert(QStringLiteral("points"),
                                        arrayFromJson(R"([{"name": "A"}, {"name": "B", "unit": "V"}, {"name": "C"}])"));
    hosted.refresh();
    QCOMPARE(hosted.page->selection(), QList<QString>{QStringLiteral("B")});
    // Column 6 shows the unit. This proves that the refresh reached the table, since a kept
    // selection alone would also be seen if nothing had been updated.
    QCOMPARE(hosted.table()->model()->index(1, 6).data().toString(), QStringLiteral("V"));
}

void DataPointsPageTest::tableAndToolbarAreSetUp()
{
    HostedPointsPage hosted(pointsProject(kBasePoints, kCards));
    QTableView *table = hosted.table();
    QCOMPARE(hosted.search()->placeholderText(), QStringLiteral("搜索名称、连接、来源或单位"));
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Rows can be dragged out of the table but not dropped into it, and as a copy, so a drag does
    // not take the point away.
    QCOMPARE(table->dragDropMode(), QAbstractItemView::DragOnly);
    QCOMPARE(table->defaultDropAction(), Qt::CopyAction);
    QVERIFY(!table->showGrid());
    QVERIFY(table->verticalHeader()->isHidden());
    QCOMPARE(table->horizontalHeader()->minimumSectionSize(), 56);
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(5), QHeaderView::Stretch);
    // Pairs of column and start width. Column 5 is missing because it stretches and its width
    // depends on the window.
    const QList<QPair<int, int>> widths{{0, 68}, {1, 114}, {2, 74}, {3, 112}, {4, 132}, {6, 58}, {7, 64}};
    // The start widths, widened where a title needs more room ("单位" in 58 px loses its end).
    for (const auto &[column, width] : widths)
        QVERIFY2(table->columnWidth(column) >= width && table->columnWidth(column) <= width + 40,
                 qPrintable(QString::number(table->columnWidth(column))));

    QStringList buttons;
    for (QAbstractButton *button : hosted.page->findChildren<QAbstractButton *>()) {
        // Only buttons that share the table's parent belong to the toolbar. Buttons elsewhere on
        // the page, and the check box beside the table, are left out.
        if (button->parentWidget() == table->parentWidget() && !qobject_cast<QCheckBox *>(button))
            buttons.append(button->objectName() + QLatin1Char('=') + button->text());
    }
    // The list comparison fixes the names, the titles and the order of the buttons together.
    QCOMPARE(buttons, (QStringList{"addPoint=添加", "clonePoints=复制所选", "deletePoints=删除所选",
                                   "assignPointGroup=批量改分类…", "migratePointRoutes=批量迁移通道…",
                                   "importDbcPoints=从 DBC 批量导入…", "importModbusPoints=导入 Modbus 点表…",
                                   "exportModbusPoints=导出 Modbus 点表…"}));
}

void DataPointsPageTest::badgesCountPointsByMode()
{
    HostedPointsPage hosted(pointsProject(R"([{"name": "D1", "binding": {}}, {"name": "D2"},
        {"name": "F1", "expression": "1"}, {"name": "P1", "initialValue": 0}, {"name": "P2", "initialValue": 1}])"));
    QStringList counts;
    for (auto *badge : hosted.page->findChildren<LumoraQt::InfoBadge *>())
        counts.append(badge->text());
    // The total comes first, then D1 and D2, then the formula F1, then the parameters P1 and P2: 2
    // + 1 + 2 = 5. D2 has no binding, expression or initial value and is counted with D1.
    QCOMPARE(counts, (QStringList{"5", "2", "1", "2"}));
}

void DataPointsPageTest::migrationPresetsFollowSelectionOrChosenCard()
{
    const QByteArray cards = R"([{"id": "tcp1", "type": "TcpConfigCard"}, {"id": "tcp2", "type": "TcpConfigCard"}])";
    const QByteArray points = R"([{"name": "A", "binding": {"sourceCardId": "tcp1", "key": "a"}},
                                 {"name": "B", "binding": {"sourceCardId": "tcp2", "key": "b"}}])";
    HostedPointsPage hosted(pointsProject(points, cards));
    // The second card is chosen on purpose, because a dialog that simply preselected its first
    // card would show tcp1.
    QVERIFY(hosted.chooseScope({"card", "tcp2"}));

    QString sourceCard;
    // Starts as true, the opposite of what the first check expects, so a handler that never ran
    // cannot pass for a correct preset.
    bool byPoints = true;
    // Used for both openings. It reads the presets while the dialog is open and then cancels, so
    // the project stays unchanged.
    const auto read = [&](QDialog *dialog) {
        auto *mode = dialog->findChild<LumoraQt::ComboBox *>(QStringLiteral("routeMatchMode"));
        auto *card = dialog->findChild<LumoraQt::ComboBox *>(QStringLiteral("routeSourceCard"));
        // Index 0 of the mode matches the selected points; the other choice matches by source
        // card.
        byPoints = mode && mode->currentIndex() == 0;
        sourceCard = card ? card->currentData().toString() : QString();
        cancelDialog(dialog);
    };
    {
        ModalDialogDriver driver(read);
        QTest::mouseClick(pageButton(hosted.page, "migratePointRoutes"), Qt::LeftButton);
        QVERIFY(driver.answered());
    }
    // Nothing is selected yet, so the chosen card decides the preset.
    QVERIFY(!byPoints);
    QCOMPARE(sourceCard, QStringLiteral("tcp2"));

    hosted.page->selectNames({"B"}, false);
    {
        ModalDialogDriver driver(read);
        QTest::mouseClick(pageButton(hosted.page, "migratePointRoutes"), Qt::LeftButton);
        QVERIFY(driver.answered());
    }
    // The card tcp2 is still the chosen scope, so the selection takes precedence as soon as there
    // is one.
    QVERIFY(byPoints);
    QVERIFY(hosted.fixture.steps.isEmpty());
}

// Both imports must behave alike when cancelled, so one test runs for each button, given by object
// name.
void DataPointsPageTest::cancelledImportsSelectNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("DBC") << "importDbcPoints";
    QTest::newRow("Modbus point table") << "importModbusPoints";
}

void DataPointsPageTest::cancelledImportsSelectNothing()
{
    QFETCH(QString, button);
    HostedPointsPage hosted(pointsProject(kBasePoints, kCards));
    // A selection made beforehand shows whether a cancelled import touches it; an empty one could
    // not.
    hosted.page->selectNames({"T1"}, false);
    ModalDialogDriver driver([](QDialog *dialog) { dialog->reject(); });
    QTest::mouseClick(hosted.page->findChild<QAbstractButton *>(button), Qt::LeftButton);
    QVERIFY(driver.answered());
    QVERIFY(hosted.fixture.steps.isEmpty());
    // The name of the test means that nothing new is selected: the earlier selection of T1 stays.
    QCOMPARE(hosted.page->selection(), QList<QString>{QStringLiteral("T1")});
}

void DataPointsPageTest::renamedPointIsSelected()
{
    HostedPointsPage hosted(pointsProject(kBasePoints, kCards));
    // T1 does not contain this text, so the page has to clear the search before it can select the
    // point.
    hosted.search()->setText(QStringLiteral("Point"));
    // Emits the signal of the details directly, without a rename in the project. T1 already exists
    // under that name, so just the page's answer to the signal is tested.
    QMetaObject::invokeMethod(hosted.page->findChild<PointDetails *>(), "renamed", Q_ARG(QString, QStringLiteral("T1")));
    QCOMPARE(hosted.page->selection(), QList<QString>{QStringLiteral("T1")});
    QCOMPARE(hosted.search()->text(), QString());
}

void DataPointsPageTest::importedPointsAreSelectedAndRevealed()
{
    QTemporaryDir folder;
    // The project names its DBC file by a relative path, so a copy is placed in the temporary
    // folder. If the copy fails, the test stops before any dialog opens.
    QVERIFY(QFile::copy(QDir(qEnvironmentVariable("TMSL_TEST_DATA")).absoluteFilePath(QStringLiteral("../data/dbc/import.dbc")),
                        QDir(folder.path()).filePath(QStringLiteral("import.dbc"))));
    Project start = pointsProject(R"([{"name": "Temp", "initialValue": 20}])",
                                  R"([{"type": "CanConfigCard", "id": "can1", "properties": {"dbcFile": "import.dbc",
                                        "canChannels": [{"id": "CAN0"}]}}])");
    // Puts the project in the same folder as the copied file, so that the relative name import.dbc
    // leads to it. The project file itself is not written.
    start.filePath = QDir(folder.path()).filePath(QStringLiteral("project.qdsn"));
    HostedPointsPage hosted(start);
    QVERIFY(hosted.chooseScope({"card", "can1", "CAN0"}));
    // Only Temp matches this text, so the point to be imported is hidden unless the page resets
    // the search.
    hosted.search()->setText(QStringLiteral("Temp"));

    QString preselected;
    ModalDialogDriver driver([&preselected](QDialog *dialog) {
        preselected = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("dbcImportCard"))->currentData().toString();
        // The order matters: first everything is deselected, then the search narrows the list, and
        // then only the rows still visible are selected. This leaves the one signal MsgA.Speed for
        // the import.
        pressDialogButton(dialog, QStringLiteral("dbcClearSelection"));
        dialogControl<LumoraQt::LineEdit>(dialog, QStringLiteral("dbcImportSearch"))->setText(QStringLiteral("MsgA.Speed"));
        pressDialogButton(dialog, QStringLiteral("dbcSelectVisible"));
        acceptDialog(dialog);
    });
    QTest::mouseClick(pageButton(hosted.page, "importDbcPoints"), Qt::LeftButton);
    QVERIFY(driver.answered());
    // The card comes from the scope chosen above, not from a choice made in the dialog.
    QCOMPARE(preselected, QStringLiteral("can1"));
    const QStringList names = storedPointNames(hosted.fixture.project);
    // Temp plus one imported point. A larger number would mean that signals outside the search
    // were imported too.
    QCOMPARE(names.size(), 2);
    // The new point is the second one. Its name is read from the project, so the test does not
    // depend on how the import names points.
    QCOMPARE(hosted.page->selection(), QList<QString>{names.at(1)});
    QCOMPARE(hosted.search()->text(), QString());
}

// The moc output is included below because the Q_OBJECT class is defined in this source file;
// without it the meta-object code would be missing when linking.
TMSL_TEST_MAIN(DataPointsPageTest)
#include "tst_data_points_page.moc"
