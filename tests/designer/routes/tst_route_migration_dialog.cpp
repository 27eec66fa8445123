// The route migration dialog in point and card mode, driven as a user would on the offscreen
// platform with the real kit widgets, against a live project behind ProjectEdits.
#include "designer/routes/route_migration_dialog.h"

#include "core/document/project.h"
#include "core/protocol/data_route.h"
#include "kit/combo/combo_box.h"
#include "kit/theme.h"
#include "kit/toggle/check_box.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/designer/support/project_edits_fixture.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/language_scope.h"
#include "widgets/ui_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Each call reads the file again, so a test can change its project without touching the others.
// The path is taken relative to the folder in TMSL_TEST_DATA. A failed load is logged as a warning
// and does not fail the test here, so look for that warning first when many comparisons go wrong
// together.
Project routesProject()
{
    Project project;
    QString error;
    if (!Project::loadForEditing(QDir(qEnvironmentVariable("TMSL_TEST_DATA")).absoluteFilePath(QStringLiteral("../data/projects/routes.qdsn")), &project, &error))
        qWarning("routes.qdsn: %s", qPrintable(error));
    return project;
}

// A small project of cards and device points made from JSON texts.
Project migrationProject(const QByteArray &widgets, const QByteArray &points)
{
    // Only the widgets and the points are filled in; everything else keeps the defaults of a new
    // Project.
    Project project;
    project.widgets = arrayFromJson(widgets);
    project.logic = QJsonObject{{QStringLiteral("points"), arrayFromJson(points)}};
    return project;
}

// The lookup goes by object name, so the names used in these tests have to change together with
// those set in the dialog.
LumoraQt::ComboBox *migrationCombo(QDialog *dialog, const char *name)
{
    return dialogControl<LumoraQt::ComboBox>(dialog, QString::fromLatin1(name));
}

LumoraQt::TableWidget *previewTable(QDialog *dialog)
{
    return dialogControl<LumoraQt::TableWidget>(dialog, QStringLiteral("routeMigrationPreview"));
}

QString migrationSummary(QDialog *dialog)
{
    auto *label = dialogControl<QLabel>(dialog, QStringLiteral("routeMigrationSummary"));
    return label ? label->text() : QStringLiteral("<no summary>");
}

// A dialog without the button counts as one that cannot be accepted.
bool acceptEnabled(QDialog *dialog)
{
    auto *button = dialogControl<QPushButton>(dialog, QStringLiteral("appDialogAccept"));
    return button && button->isEnabled();
}

// The visible rows: "[x] " or "[ ] " before a change row, then the five cells joined by " | ".
QStringList visibleRows(QDialog *dialog)
{
    QStringList rows;
    LumoraQt::TableWidget *table = previewTable(dialog);
    if (!table)
        return {QStringLiteral("<no table>")};
    for (int row = 0; row < table->rowCount(); ++row) {
        // Hidden rows are left out because the dialog may hide a row instead of removing it. The
        // position in this list can therefore be smaller than the table row that setRowChecked
        // takes.
        if (table->isRowHidden(row))
            continue;
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem *item = table->item(row, column);
            cells.append(item ? item->text() : QStringLiteral("<none>"));
        }
        const QTableWidgetItem *first = table->item(row, 0);
        QString check;
        // The flag decides here and not the check state, because an item without a check box also
        // reports Unchecked. Follower rows have no box and so get no prefix: "[x] speed | …" is a
        // change, "计算点 total | …" a follower.
        if (first && (first->flags() & Qt::ItemIsUserCheckable))
            check = first->checkState() == Qt::Checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] ");
        rows.append(check + cells.join(QStringLiteral(" | ")));
    }
    return rows;
}

// The row is the index in the table, hidden rows included. A changed state makes the table emit
// itemChanged, as a click would. The tests read the rows and the summary right afterwards, so the
// dialog has to update them before this call returns.
void setRowChecked(QDialog *dialog, int row, bool checked)
{
    previewTable(dialog)->item(row, 0)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Runs the point-mode dialog over a window; the step sees the dialog and answers it.
bool runPointDialog(ProjectEditsFixture &fixture, const QList<QString> &points, const QList<QString> &sourceNode,
                    const QList<QString> &targetNode, const std::function<void(QDialog *)> &step)
{
    // The driver has to exist before migratePointRoutes is called, since that call returns only
    // after the dialog has closed. This also makes it fine for the steps to capture local
    // variables by reference.
    const std::unique_ptr<QWidget> window = dialogParent(1200, 900);
    ModalDialogDriver driver(step);
    migratePointRoutes(fixture.edits(), points, sourceNode, targetNode, window.get());
    // A QVERIFY that fails inside a step leaves only the lambda and not the test. The result
    // therefore tells whether the step answered the dialog or the driver had to close it, and the
    // callers check it with a QVERIFY of their own.
    return driver.answered() && !driver.forcedClosed();
}

// QJsonObject keeps its keys sorted, so equal documents give equal bytes. Comparing two of these
// texts covers everything the project saves, not just the routes.
QByteArray documentBytes(const Project &project)
{
    return QJsonDocument(project.toJson()).toJson(QJsonDocument::Compact);
}

} // namespace

// The steps copy what they read into local variables, and the main comparisons follow once the
// dialog has closed. A comparison that fails inside a step would return before the dialog is
// answered. Flags start with the value opposite to the expected one where a step that did not run
// could otherwise pass unnoticed.
class RouteMigrationDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void routeTextNamesEmptyParts_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("text");
        // The two parts are replaced independently of each other: an empty card becomes "自动匹配连接"
        // and an empty endpoint "未指定子通道", whatever the other part holds.
        QTest::newRow("both empty") << QString() << QString() << QStringLiteral("自动匹配连接 / 未指定子通道");
        QTest::newRow("both given") << QStringLiteral("can1") << QStringLiteral("CAN0") << QStringLiteral("can1 / CAN0");
        QTest::newRow("card only") << QStringLiteral("tcp1") << QString() << QStringLiteral("tcp1 / 未指定子通道");
        QTest::newRow("endpoint only") << QString() << QStringLiteral("CAN1") << QStringLiteral("自动匹配连接 / CAN1");
    }
    void routeTextNamesEmptyParts()
    {
        QFETCH(QString, card);
        QFETCH(QString, endpoint);
        QFETCH(QString, text);
        QCOMPARE(routeText(DataRoute{card, endpoint}), text);
    }

    // What the dialog starts with: "mode index|item 0 enabled|canvas checked|source card|source
    // sub-channel index:data|target card|target sub-channel data".
    void initialChoicesFollowPointsAndNodes_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QByteArray>("points");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("sourceNode");
        QTest::addColumn<QStringList>("targetNode");
        QTest::addColumn<QString>("state");

        // This is a marker and not JSON. The test compares the column with it, loads the project
        // file on a match and then ignores the points column.
        const QByteArray routes = "routes.qdsn";
        // None of the three names counts as a device point, so choosing by points is disabled.
        // Read from the left: mode 1, item 0 disabled, canvas checked, source card can1, source
        // row 0 with empty data, target can1 / CAN0.
        QTest::newRow("no device points") << routes << QByteArray() << QStringList{"total", "limit", "missing"}
                                          << QStringList() << QStringList() << QStringLiteral("1|0|1|can1|0:|can1|CAN0");
        // Choosing by points is possible and preselected, and the canvas starts unchecked. CAN0 is
        // at index 2 because two fixed entries come before the channels: "全部子通道" at 0 and "未指定子通道"
        // at 1.
        QTest::newRow("two device points without nodes")
            << routes << QByteArray() << QStringList{"temp", "speed"} << QStringList() << QStringList()
            << QStringLiteral("0|1|0|can1|2:CAN0|can1|CAN0");
        // power is named first but uses can1 / CAN1. The source shown is that of speed, can1 /
        // CAN0, because the order of the points in the project decides and not the order of the
        // names passed in.
        QTest::newRow("points on two routes start at the first in point order")
            << routes << QByteArray() << QStringList{"power", "speed"} << QStringList() << QStringList()
            << QStringLiteral("0|1|0|can1|2:CAN0|can1|CAN0");
        // The first element of a node is the heading, the second the card and the third the
        // sub-channel. A source node wins over the chosen point: the mode starts at 1, while the
        // choice by points stays enabled for speed.
        QTest::newRow("three-element source node")
            << routes << QByteArray() << QStringList{"speed"} << QStringList{"连接", "can1", "CAN1"} << QStringList()
            << QStringLiteral("1|1|1|can1|3:CAN1|can1|CAN0");
        QTest::newRow("source and target nodes")
            << routes << QByteArray() << QStringList() << QStringList{"连接", "can1", "CAN1"}
            << QStringList{"连接", "tcp1", "192.168.0.11:502"} << QStringLiteral("1|0|1|can1|3:CAN1|tcp1|192.168.0.11:502");
        // Without a third element the source starts at row 0, the whole card, and the target
        // sub-channel has empty data.
        QTest::newRow("two-element nodes name only cards")
            << routes << QByteArray() << QStringList() << QStringList{"连接", "tcp1"} << QStringList{"连接", "udp1"}
            << QStringLiteral("1|0|1|tcp1|0:|udp1|");
        // The heading alone gives an empty source card, seen as the two bars next to each other.
        // This differs from having no source node, where can1 is preselected.
        QTest::newRow("one-element source node means automatic matching")
            << routes << QByteArray() << QStringList() << QStringList{"连接"} << QStringList()
            << QStringLiteral("1|0|1||0:|can1|CAN0");
        // The result equals that of a dialog opened without nodes. The unknown card ghost is
        // passed over, and for the target the known card can1 is kept with its first channel in
        // place of CAN7.
        QTest::newRow("nodes naming nothing leave the choices")
            << routes << QByteArray() << QStringList() << QStringList{"连接", "ghost", "CAN9"}
            << QStringList{"连接", "can1", "CAN7"} << QStringLiteral("1|0|1|can1|0:|can1|CAN0");

        const QByteArray cards = R"([{"id": "can1", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN0"}, {"id": "CAN1"}]}},
                                     {"id": "ser", "type": "SerialConfigCard", "properties": {}}])";
        const QByteArray twoCanCards = R"([{"id": "canA", "type": "CanConfigCard", "properties": {}},
                                           {"id": "canB", "type": "CanConfigCard", "properties": {}}])";
        // The point names a sub-channel but no card, so its card has to be found by its parse
        // mode.
        const QByteArray unnamedCard = R"([{"name": "p", "binding": {"parseMode": "CAN信号", "key": "x", "sourceEndpoint": "CAN1"}}])";
        // Only can1 suits a CAN point, as the other card is a serial one. It is therefore shown as
        // the source, with CAN1 at index 3 after the two fixed entries and CAN0.
        QTest::newRow("no card id with one matching card")
            << cards << unnamedCard << QStringList{"p"} << QStringList() << QStringList()
            << QStringLiteral("0|1|0|can1|3:CAN1|can1|CAN0");
        // With two suitable cards neither is picked and the source card stays empty. The
        // sub-channel of the point is still offered, at index 2 right after the fixed entries,
        // although neither card lists it. The target starts at the first card, which has no
        // channels and so gives empty data.
        QTest::newRow("no card id with two matching cards")
            << twoCanCards << unnamedCard << QStringList{"p"} << QStringList() << QStringList()
            << QStringLiteral("0|1|0||2:CAN1|canA|");
        // The deleted card and its sub-channel stay visible as the source, because the route
        // stored in the point is what has to be moved away. The target falls back to a card that
        // exists.
        QTest::newRow("route naming a deleted card")
            << cards << QByteArray(R"([{"name": "p", "binding": {"parseMode": "CAN信号", "key": "x", "sourceCardId": "gone", "sourceEndpoint": "CAN5"}}])")
            << QStringList{"p"} << QStringList() << QStringList() << QStringLiteral("0|1|0|gone|2:CAN5|can1|CAN0");
    }
    void initialChoicesFollowPointsAndNodes()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QByteArray, points);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, sourceNode);
        QFETCH(QStringList, targetNode);
        QFETCH(QString, state);
        // Only rows that do not carry the marker use their points column.
        ProjectEditsFixture fixture(widgets == "routes.qdsn" ? routesProject() : migrationProject(widgets, points));
        QString seen;
        bool sourceEnabled = false;
        QString objectName;
        QVERIFY(runPointDialog(fixture, chosen, sourceNode, targetNode, [&](QDialog *dialog) {
            objectName = dialog->objectName();
            LumoraQt::ComboBox *mode = migrationCombo(dialog, "routeMatchMode");
            LumoraQt::ComboBox *sourceEndpoint = migrationCombo(dialog, "routeSourceEndpoint");
            seen = QStringLiteral("%1|%2|%3|%4|%5:%6|%7|%8")
                       .arg(mode->currentIndex())
                       .arg(int(mode->items().value(0).isEnabled))
                       .arg(int(dialogControl<LumoraQt::CheckBox>(dialog, QStringLiteral("routeIncludeCanvas"))->isChecked()))
                       .arg(selectedValue(migrationCombo(dialog, "routeSourceCard")))
                       .arg(sourceEndpoint->currentIndex())
                       .arg(selectedValue(sourceEndpoint), selectedValue(migrationCombo(dialog, "routeTargetCard")),
                            selectedValue(migrationCombo(dialog, "routeTargetEndpoint")));
            sourceEnabled = migrationCombo(dialog, "routeSourceCard")->isEnabled();
            QVERIFY(cancelDialog(dialog));
        }));
        QCOMPARE(objectName, QStringLiteral("routeMigrationDialog"));
        QCOMPARE(seen, state);
        // Choosing by points fixes the source to the points' routes.
        QCOMPARE(sourceEnabled, !state.startsWith(QLatin1Char('0')));
        // Opening the dialog and cancelling it must not record an edit.
        QVERIFY(fixture.steps.isEmpty());
    }

    // can1/CAN0 to can1/CAN1 on the whole project: rows in plan order (points, then the widget
    // tree), one follower that depends on both moved points.
    void movingAChannelPreviewsEveryUse()
    {
        // The project file is expected to hold five uses of can1 / CAN0 and the computed point
        // total, which reads speed and temp. Changes to that file show up in the row numbers and
        // counts below.
        ProjectEditsFixture fixture(routesProject());
        QStringList all, withoutSpeed, withoutBoth, speedAgain, pointsOnly;
        QString allSummary, withoutSpeedSummary, withoutBothSummary, pointsOnlySummary, followerTip;
        bool allAccept = false;
        // No points are passed in, so the source node alone decides what is listed.
        QVERIFY(runPointDialog(fixture, {}, {"连接", "can1", "CAN0"}, {"连接", "can1", "CAN1"}, [&](QDialog *dialog) {
            all = visibleRows(dialog);
            allSummary = migrationSummary(dialog);
            allAccept = acceptEnabled(dialog);
            // Row 5 is the follower after the five changes, and column 4 is the compatibility
            // cell. Its text only counts the points when there are two, so the tooltip names them,
            // one to a line.
            followerTip = previewTable(dialog)->item(5, 4)->toolTip();
            // Unchecking keeps the row of speed in place but takes speed out of what total
            // follows. The follower text changes from a count of 2 to the single name temp.
            setRowChecked(dialog, 0, false);
            withoutSpeed = visibleRows(dialog);
            withoutSpeedSummary = migrationSummary(dialog);
            // With both of its points unchecked total has nothing left to follow, and its row
            // disappears from the visible ones.
            setRowChecked(dialog, 1, false);
            withoutBoth = visibleRows(dialog);
            withoutBothSummary = migrationSummary(dialog);
            // Checking speed alone must bring the follower back, this time naming speed.
            setRowChecked(dialog, 0, true);
            speedAgain = visibleRows(dialog);
            // Any new choice plans again and checks every row again.
            dialogControl<LumoraQt::CheckBox>(dialog, QStringLiteral("routeIncludeCanvas"))->setChecked(false);
            pointsOnly = visibleRows(dialog);
            pointsOnlySummary = migrationSummary(dialog);
            QVERIFY(cancelDialog(dialog));
        }));
        const QString moved = QStringLiteral(" | can1 / CAN0 | can1 / CAN1 | 兼容");
        QCOMPARE(all, (QStringList{"[x] speed | 设备数据点" + moved, "[x] temp | 设备数据点" + moved,
                                   "[x] speedView | 控件绑定" + moved, "[x] chart | 曲线 1" + moved,
                                   "[x] canSend | 直接发送" + moved,
                                   "计算点 total | 间接跟随 | can1 / CAN0 | can1 / CAN1 | 随 2 个数据点自动更新"}));
        QCOMPARE(allSummary, QStringLiteral("已选 5 条路由，1 项间接跟随"));
        QVERIFY(allAccept);
        QCOMPARE(followerTip, QStringLiteral("speed\ntemp"));
        QCOMPARE(withoutSpeed.first(), "[ ] speed | 设备数据点" + moved);
        QCOMPARE(withoutSpeed.last(), QStringLiteral("计算点 total | 间接跟随 | can1 / CAN0 | can1 / CAN1 | 随数据点 temp 自动更新"));
        QCOMPARE(withoutSpeedSummary, QStringLiteral("已选 4 条路由，1 项间接跟随"));
        // Five change rows are left and the follower is gone. Two of the five are unchecked, which
        // gives the 3 in the summary.
        QCOMPARE(withoutBoth.size(), 5);
        QCOMPARE(withoutBothSummary, QStringLiteral("已选 3 条路由，0 项间接跟随"));
        QCOMPARE(speedAgain.last(), QStringLiteral("计算点 total | 间接跟随 | can1 / CAN0 | can1 / CAN1 | 随数据点 speed 自动更新"));
        // Without the canvas the binding, the curve and the send drop out and only the points
        // remain. temp was still unchecked before this change, so its "[x]" shows that the new
        // plan started with all rows checked.
        QCOMPARE(pointsOnly, (QStringList{"[x] speed | 设备数据点" + moved, "[x] temp | 设备数据点" + moved,
                                          "计算点 total | 间接跟随 | can1 / CAN0 | can1 / CAN1 | 随 2 个数据点自动更新"}));
        QCOMPARE(pointsOnlySummary, QStringLiteral("已选 2 条路由，1 项间接跟随"));
        QVERIFY(fixture.steps.isEmpty());
    }

    void followersOfTwoRoutesListEachRouteOnItsOwnLine()
    {
        ProjectEditsFixture fixture(routesProject());
        QJsonObject logic = fixture.project.logic;
        QJsonArray points = logic.value(QStringLiteral("points")).toArray();
        // Index 3 is the place of total in the project file. The new expression reads speed on
        // can1 / CAN0 and power on can1 / CAN1, so its sources lie on two routes.
        points.replace(3, objectFromJson(R"({"name": "total", "expression": "T['speed'] + T['power']"})"));
        logic.insert(QStringLiteral("points"), points);
        fixture.project.logic = logic;
        QStringList rows;
        QVERIFY(runPointDialog(fixture, {"speed", "power"}, {}, {"连接", "tcp1"}, [&](QDialog *dialog) {
            // The target node names only the card. Choosing the sub-channel makes the dialog plan
            // again, and the rows are read after that.
            selectValue(migrationCombo(dialog, "routeTargetEndpoint"), QStringLiteral("192.168.0.11:502"));
            rows = visibleRows(dialog);
            QVERIFY(cancelDialog(dialog));
        }));
        QCOMPARE(rows.size(), 3);
        // The old routes differ and are joined by a line break. The new route is the same for both
        // points and so appears once.
        QCOMPARE(rows.last(), QStringLiteral("计算点 total | 间接跟随 | can1 / CAN0\ncan1 / CAN1 | tcp1 / 192.168.0.11:502 | 随 2 个数据点自动更新"));
    }

    void incompatibleRowsBlockAcceptUntilUnchecked()
    {
        // Both points leave the same route for a UDP card. speed is parsed as a CAN signal, which
        // that card cannot supply, while the key matching of msg can go along.
        ProjectEditsFixture fixture(migrationProject(
            R"([{"id": "can1", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN0"}]}},
                {"id": "udp1", "type": "UdpConfigCard", "properties": {}}])",
            R"([{"name": "speed", "binding": {"parseMode": "CAN信号", "key": "s", "sourceCardId": "can1", "sourceEndpoint": "CAN0"}},
                {"name": "msg", "binding": {"parseMode": "键值匹配", "key": "m", "sourceCardId": "can1", "sourceEndpoint": "CAN0"}}])"));
        QStringList rows;
        QString blocked, unblocked;
        bool acceptWhileBlocked = true, acceptAfterUncheck = false;
        QVERIFY(runPointDialog(fixture, {}, {"连接", "can1", "CAN0"}, {"连接", "udp1"}, [&](QDialog *dialog) {
            rows = visibleRows(dialog);
            blocked = migrationSummary(dialog);
            acceptWhileBlocked = acceptEnabled(dialog);
            // The incompatible row stays in the table. It only has to stop counting as selected
            // for the dialog to be acceptable again.
            setRowChecked(dialog, 0, false);
            unblocked = migrationSummary(dialog);
            acceptAfterUncheck = acceptEnabled(dialog);
            QVERIFY(cancelDialog(dialog));
        }));
        QCOMPARE(rows.size(), 2);
        QVERIFY2(rows.first().startsWith(QStringLiteral("[x] speed | 设备数据点 | can1 / CAN0 | udp1 / 未指定子通道 | 不兼容 · ")),
                 qPrintable(rows.first()));
        // The wording of the reason is left open, but there has to be one: the row must be longer
        // than the fixed text that ends in "不兼容 · ".
        QVERIFY(rows.first().size() > QStringLiteral("[x] speed | 设备数据点 | can1 / CAN0 | udp1 / 未指定子通道 | 不兼容 · ").size());
        QCOMPARE(rows.last(), QStringLiteral("[x] msg | 设备数据点 | can1 / CAN0 | udp1 / 未指定子通道 | 兼容"));
        QCOMPARE(blocked, QStringLiteral("已选路由中有 1 项不兼容。请更改目标或取消勾选这些项。"));
        QVERIFY(!acceptWhileBlocked);
        // One of the two rows is left, and the normal summary replaces the message about
        // incompatible rows.
        QCOMPARE(unblocked, QStringLiteral("已选 1 条路由，0 项间接跟随"));
        QVERIFY(acceptAfterUncheck);
    }

    void targetEqualToSourcePlansNothing()
    {
        ProjectEditsFixture fixture(routesProject());
        // An empty list is the expected result, so the variable starts with a text that only a
        // step that has run can clear.
        QStringList rows{QStringLiteral("<not read>")};
        QString summary;
        bool accept = true;
        QVERIFY(runPointDialog(fixture, {}, {"连接", "can1", "CAN0"}, {"连接", "can1", "CAN0"}, [&](QDialog *dialog) {
            rows = visibleRows(dialog);
            summary = migrationSummary(dialog);
            accept = acceptEnabled(dialog);
            QVERIFY(cancelDialog(dialog));
        }));
        QVERIFY(rows.isEmpty());
        QCOMPARE(summary, QStringLiteral("已选 0 条路由，0 项间接跟随"));
        // With no route selected there is nothing to apply, so the accept button is off even
        // though no row is incompatible.
        QVERIFY(!accept);
    }

    void projectWithoutCardsAsksForATargetOnEveryRow()
    {
        // No card exists, so there is no target to preselect and both parts of the target route
        // are empty. Both points name the deleted card gone, and q has no sub-channel either.
        ProjectEditsFixture fixture(migrationProject("[]", R"([{"name": "p", "binding": {"parseMode": "CAN信号", "key": "x", "sourceCardId": "gone", "sourceEndpoint": "CAN0"}},
            {"name": "q", "binding": {"parseMode": "键值匹配", "key": "y", "sourceCardId": "gone"}}])"));
        QStringList rows;
        int targetCards = -1;
        QVERIFY(runPointDialog(fixture, {"p", "q"}, {}, {}, [&](QDialog *dialog) {
            rows = visibleRows(dialog);
            targetCards = migrationCombo(dialog, "routeTargetCard")->count();
            QVERIFY(cancelDialog(dialog));
        }));
        QCOMPARE(targetCards, 0);
        // An empty target card is not taken as automatic matching, although the route text reads
        // like that. Both rows are incompatible and ask for a target, whatever their parse modes.
        QCOMPARE(rows, (QStringList{"[x] p | 设备数据点 | gone / CAN0 | 自动匹配连接 / 未指定子通道 | 不兼容 · 请选择目标连接",
                                    "[x] q | 设备数据点 | gone / 未指定子通道 | 自动匹配连接 / 未指定子通道 | 不兼容 · 请选择目标连接"}));
    }

    // "全部子通道" and "未指定子通道" both carry an empty endpoint; only the first takes the whole card.
    void wholeCardAndNoSubChannelDiffer_data()
    {
        QTest::addColumn<int>("sourceIndex");
        QTest::addColumn<QStringList>("moved");
        // The source rows are the whole card at 0, no sub-channel at 1, CAN0 at 2 and CAN1 at 3.
        // Row 0 takes a, b and c. Row 1 takes only b, the point without a sourceEndpoint.
        QTest::newRow("全部子通道") << 0 << QStringList{"a", "b", "c"};
        QTest::newRow("未指定子通道") << 1 << QStringList{"b"};
        QTest::newRow("CAN1") << 3 << QStringList{"c"};
    }
    void wholeCardAndNoSubChannelDiffer()
    {
        QFETCH(int, sourceIndex);
        QFETCH(QStringList, moved);
        ProjectEditsFixture fixture(migrationProject(
            R"([{"id": "can1", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN0"}, {"id": "CAN1"}]}},
                {"id": "can2", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN0"}]}}])",
            R"([{"name": "a", "binding": {"parseMode": "CAN信号", "key": "a", "sourceCardId": "can1", "sourceEndpoint": "CAN0"}},
                {"name": "b", "binding": {"parseMode": "CAN信号", "key": "b", "sourceCardId": "can1"}},
                {"name": "c", "binding": {"parseMode": "CAN信号", "key": "c", "sourceCardId": "can1", "sourceEndpoint": "CAN1"}}])"));
        QStringList objects;
        QString endpointData = QStringLiteral("<not read>");
        QVERIFY(runPointDialog(fixture, {}, {"连接", "can1"}, {"连接", "can2"}, [&](QDialog *dialog) {
            LumoraQt::ComboBox *source = migrationCombo(dialog, "routeSourceEndpoint");
            QCOMPARE(source->itemText(0), QStringLiteral("全部子通道"));
            QCOMPARE(source->itemText(1), QStringLiteral("未指定子通道"));
            // A node with two elements already starts at row 0, so for the first data row this
            // changes nothing and the preview read below is the one the dialog opened with.
            source->setCurrentIndex(sourceIndex);
            endpointData = selectedValue(source);
            LumoraQt::TableWidget *table = previewTable(dialog);
            // The project has no computed points, so the table holds changes only and its first
            // column gives the names of the moved points.
            for (int row = 0; row < table->rowCount(); ++row)
                objects.append(table->item(row, 0)->text());
            QVERIFY(cancelDialog(dialog));
        }));
        QCOMPARE(objects, moved);
        // Both fixed entries carry the same empty data. The dialog cannot tell them apart by
        // value, and the different results above show that it goes by the entry chosen.
        if (sourceIndex < 2)
            QCOMPARE(endpointData, QString());
    }

    void acceptedMigrationIsOneUnlabelledStep()
    {
        ProjectEditsFixture fixture(routesProject());
        bool closed = false;
        QString summary;
        QVERIFY(runPointDialog(fixture, {}, {"连接", "can1", "CAN0"}, {"连接", "can1", "CAN1"}, [&](QDialog *dialog) {
            setRowChecked(dialog, 1, false); // temp stays where it is
            QVERIFY(acceptDialog(dialog));
            // The state has to be read inside the step, while the dialog object still exists.
            closed = qobject_cast<AppDialog *>(dialog)->isFinishing();
            summary = migrationSummary(dialog);
        }));
        // If the dialog refused, the summary holds the reason, so it is given as the message of
        // the failure.
        QVERIFY2(closed, qPrintable(summary));
        // The changes to points and widgets arrive together as one step, not as one for each row.
        QCOMPARE(fixture.steps.size(), 1);
        QCOMPARE(fixture.steps.first().label, QString());
        const QJsonArray points = fixture.project.logic.value(QStringLiteral("points")).toArray();
        QCOMPARE(points.at(0).toObject().value(QStringLiteral("binding")).toObject().value(QStringLiteral("sourceEndpoint")),
                 QJsonValue(QStringLiteral("CAN1")));
        // temp was unchecked in the preview, so it keeps CAN0 while speed before it has moved to
        // CAN1.
        QCOMPARE(points.at(1).toObject().value(QStringLiteral("binding")).toObject().value(QStringLiteral("sourceEndpoint")),
                 QJsonValue(QStringLiteral("CAN0")));
        // The send widget is found by its position, so its id is checked first. A changed project
        // file then fails on the id and not on a confusing endpoint.
        const QJsonObject send = fixture.project.widgets.at(6).toObject();
        QCOMPARE(send.value(QStringLiteral("id")), QJsonValue(QStringLiteral("canSend")));
        QCOMPARE(send.value(QStringLiteral("properties")).toObject().value(QStringLiteral("commandEndpoint")),
                 QJsonValue(QStringLiteral("CAN1")));
    }

    // Another editor changes the project while the preview is open: nothing is written, the
    // reason stays on screen and the user can still cancel.
    void applyRefusedWhenTheProjectChanged_data()
    {
        QTest::addColumn<QByteArray>("replacement");
        QTest::addColumn<QString>("summary");
        // speed still exists but has moved to CAN1 in the meantime, so the old route in the
        // preview is no longer true.
        QTest::newRow("route changed") << QByteArray(R"({"name": "speed", "binding": {"parseMode": "CAN信号", "key": "speed", "sourceCardId": "can1", "sourceEndpoint": "CAN1"}})")
                                       << QStringLiteral("原路由已变化，请重新预览");
        // The binding is the same as before, but the point is now called speed2. The lookup by
        // name finds nothing, which gives a message of its own.
        QTest::newRow("point gone") << QByteArray(R"({"name": "speed2", "binding": {"parseMode": "CAN信号", "key": "speed", "sourceCardId": "can1", "sourceEndpoint": "CAN0"}})")
                                    << QStringLiteral("迁移对象已变化，请重新预览");
    }
    void applyRefusedWhenTheProjectChanged()
    {
        QFETCH(QByteArray, replacement);
        QFETCH(QString, summary);
        ProjectEditsFixture fixture(routesProject());
        QByteArray changed;
        QString shown;
        bool stayedOpen = false;
        QVERIFY(runPointDialog(fixture, {"speed", "temp"}, {}, {"连接", "can1", "CAN1"}, [&](QDialog *dialog) {
            // The project is changed directly and not through the edits object, so no step is
            // recorded for it. The empty list of steps at the end then speaks for the dialog
            // alone.
            QJsonObject logic = fixture.project.logic;
            QJsonArray points = logic.value(QStringLiteral("points")).toArray();
            points.replace(0, objectFromJson(replacement));
            logic.insert(QStringLiteral("points"), points);
            fixture.project.logic = logic;
            // The copy is taken after the foreign change and before the accept. Equality at the
            // end proves both that the dialog wrote nothing and that the foreign change survived.
            changed = documentBytes(fixture.project);
            QVERIFY(acceptDialog(dialog));
            // A refused accept leaves the dialog open, so it still has to be cancelled below, or
            // the driver would have to close it.
            stayedOpen = !qobject_cast<AppDialog *>(dialog)->isFinishing();
            shown = migrationSummary(dialog);
            QVERIFY(cancelDialog(dialog));
        }));
        QVERIFY(stayedOpen);
        QCOMPARE(shown, summary);
        QCOMPARE(documentBytes(fixture.project), changed);
        QVERIFY(fixture.steps.isEmpty());
    }

    // The card change alone when no use is affected; otherwise the card-mode dialog, answered in
    // each of its ways.
    void cardRouteEdits_data()
    {
        // The before value is written into the stored card and the after value is passed in as the
        // edit. The answer column is the object name of the button to press, and recvEndpoint is
        // the sub-channel that the widget recv has at the end.
        QTest::addColumn<QString>("cardId");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("dialogShown");
        QTest::addColumn<bool>("committed");
        QTest::addColumn<QString>("recvEndpoint");

        const QByteArray threeChannels = R"([{"id": "CAN0"}, {"id": "CAN1", "name": "Motor"}, {"id": "CAN2"}])";
        const QByteArray oneTarget = R"([{"name": "A", "host": "192.168.0.10", "port": 502}])";
        const QByteArray twoNew = R"([{"name": "C", "host": "192.168.0.20", "port": 502}, {"name": "D", "host": "192.168.0.21", "port": 502}])";
        // Nothing uses CAN2, so dropping it commits the card at once without a question. The route
        // of recv lies on tcp1 and must stay as it was.
        QTest::newRow("unused CAN channel removed")
            << QStringLiteral("can1") << threeChannels << QByteArray(R"([{"id": "CAN0"}, {"id": "CAN1", "name": "Motor"}])") << QString() << false
            << true << QStringLiteral("192.168.0.10:502");
        QTest::newRow("used target replaced, accept") << QStringLiteral("tcp1") << oneTarget << twoNew << QStringLiteral("appDialogAccept") << true
                                                      << true << QStringLiteral("192.168.0.20:502");
        QTest::newRow("used target replaced, card only") << QStringLiteral("tcp1") << oneTarget << twoNew << QStringLiteral("applyCardOnly") << true
                                                         << true << QStringLiteral("192.168.0.10:502");
        QTest::newRow("used target replaced, cancel") << QStringLiteral("tcp1") << oneTarget << twoNew << QStringLiteral("appDialogCancel") << true
                                                      << false << QStringLiteral("192.168.0.10:502");
    }
    void cardRouteEdits()
    {
        QFETCH(QString, cardId);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, answer);
        QFETCH(bool, dialogShown);
        QFETCH(bool, committed);
        QFETCH(QString, recvEndpoint);
        const QString key = cardId == QStringLiteral("tcp1") ? QStringLiteral("tcpTargets") : QStringLiteral("canChannels");
        Project project = routesProject();
        QJsonObject card;
        // The loop stores the before value in the card and keeps the same object as the one to
        // pass in. The two have to agree, since editCardRoutes refuses a card that differs from
        // the stored one.
        for (int i = 0; i < project.widgets.size(); ++i) {
            QJsonObject node = project.widgets.at(i).toObject();
            if (node.value(QStringLiteral("id")).toString() != cardId)
                continue;
            QJsonObject properties = node.value(QStringLiteral("properties")).toObject();
            properties.insert(key, arrayFromJson(before));
            node.insert(QStringLiteral("properties"), properties);
            project.widgets.replace(i, node);
            card = node;
        }
        ProjectEditsFixture fixture(project);
        const QByteArray start = documentBytes(fixture.project);

        QString objectName, preset, title;
        QStringList rows;
        bool targetCardEnabled = true, sourceShown = true, canvasShown = true, cardOnlyShown = false;
        bool acceptWithNothingChecked = false;
        const std::unique_ptr<QWidget> window = dialogParent(1200, 900);
        // The driver is set up for the row without a dialog too. There it must not have been used,
        // which the comparison of answered with dialogShown checks.
        ModalDialogDriver driver([&](QDialog *dialog) {
            objectName = dialog->objectName();
            title = qobject_cast<AppDialog *>(dialog)->titleLabel()->text();
            preset = selectedValue(migrationCombo(dialog, "routeTargetEndpoint"));
            targetCardEnabled = migrationCombo(dialog, "routeTargetCard")->isEnabled();
            // Either of the two controls being visible counts as shown, so the check below
            // requires both to be hidden. The card being edited already fixes the source.
            sourceShown = migrationCombo(dialog, "routeSourceCard")->isVisible() || migrationCombo(dialog, "routeMatchMode")->isVisible();
            canvasShown = dialogControl<LumoraQt::CheckBox>(dialog, QStringLiteral("routeIncludeCanvas"))->isVisible();
            cardOnlyShown = dialogControl<QPushButton>(dialog, QStringLiteral("applyCardOnly"))->isVisible();
            rows = visibleRows(dialog);
            if (answer == QStringLiteral("applyCardOnly")) {
                // Nothing checked leaves nothing to migrate, yet the card alone can still change.
                for (int row = 0; row < previewTable(dialog)->rowCount(); ++row)
                    setRowChecked(dialog, row, false);
                // With no row checked the accept button has to be off, while the button for the
                // card alone must still work when it is pressed next.
                acceptWithNothingChecked = acceptEnabled(dialog);
            }
            QVERIFY(pressDialogButton(dialog, answer));
        });
        const bool result = editCardRoutes(fixture.edits(), card, key, arrayFromJson(after), window.get());
        QCOMPARE(result, committed);
        QCOMPARE(driver.answered(), dialogShown);
        QVERIFY(!driver.forcedClosed());
        if (dialogShown) {
            QCOMPARE(objectName, QStringLiteral("cardRouteMigrationDialog"));
            QCOMPARE(title, QStringLiteral("批量迁移连接与子通道"));
            QCOMPARE(preset, QStringLiteral("192.168.0.20:502"));
            // The routes have to stay on the card being edited, so only the sub-channel is open to
            // choice.
            QVERIFY(!targetCardEnabled);
            QVERIFY(!sourceShown);
            QVERIFY(!canvasShown);
            QVERIFY(cardOnlyShown);
            const QString moved = QStringLiteral(" | tcp1 / 192.168.0.10:502 | tcp1 / 192.168.0.20:502 | 兼容");
            // Listening and sending are separate categories, and both uses of the old target are
            // listed and checked at the start.
            QCOMPARE(rows, (QStringList{"[x] recv | 监听路由" + moved, "[x] tcpSend | 直接发送" + moved}));
            QVERIFY(!acceptWithNothingChecked);
        }
        // After a cancel the project must equal its state before the call, the card included.
        if (!committed) {
            QCOMPARE(documentBytes(fixture.project), start);
            QVERIFY(fixture.steps.isEmpty());
            return;
        }
        // The new card value and the moved routes make up a single step, so no step holds one
        // without the other.
        QCOMPARE(fixture.steps.size(), 1);
        QCOMPARE(fixture.steps.first().label, QString());
        QJsonObject liveCard, recv;
        for (const QJsonValue &value : std::as_const(fixture.project.widgets)) {
            const QJsonObject node = value.toObject();
            if (node.value(QStringLiteral("id")).toString() == cardId)
                liveCard = node;
            if (node.value(QStringLiteral("id")).toString() == QStringLiteral("recv"))
                recv = node;
        }
        // The card receives the whole new value in both committed cases with a dialog, as well as
        // in the one without.
        QCOMPARE(liveCard.value(QStringLiteral("properties")).toObject().value(key), QJsonValue(arrayFromJson(after)));
        QCOMPARE(recv.value(QStringLiteral("properties")).toObject().value(QStringLiteral("sourceEndpoint")),
                 QJsonValue(recvEndpoint));
    }

    void staleCardIsRefusedWithoutADialog_data()
    {
        QTest::addColumn<QByteArray>("card");
        // The stored card has CAN0 and CAN1, the one passed in only CAN0. An edit based on that
        // outdated state would undo the change made since.
        QTest::newRow("stored value differs") << QByteArray(R"({"id": "can1", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN0"}]}})");
        // The channels agree with the stored ones here, so the type alone has to lead to the
        // refusal.
        QTest::newRow("other type") << QByteArray(R"({"id": "can1", "type": "TcpConfigCard", "properties": {"canChannels": [{"id": "CAN0"}, {"id": "CAN1", "name": "Motor"}]}})");
        QTest::newRow("no such card") << QByteArray(R"({"id": "can9", "type": "CanConfigCard", "properties": {}})");
    }
    void staleCardIsRefusedWithoutADialog()
    {
        QFETCH(QByteArray, card);
        ProjectEditsFixture fixture(routesProject());
        const QByteArray start = documentBytes(fixture.project);
        const std::unique_ptr<QWidget> window = dialogParent(1200, 900);
        // The driver only serves to cancel a dialog that should not appear; the test then fails on
        // answered and does not hang.
        ModalDialogDriver driver([](QDialog *dialog) { cancelDialog(dialog); });
        QVERIFY(!editCardRoutes(fixture.edits(), objectFromJson(card), QStringLiteral("canChannels"),
                                arrayFromJson(R"([{"id": "CAN1"}])"), window.get()));
        QVERIFY(!driver.answered());
        // The refusal comes before anything is handed to the edits object. The next test covers
        // the later check, where the count is 1.
        QCOMPARE(fixture.applies, 0);
        QCOMPARE(documentBytes(fixture.project), start);
    }

    void directCommitRefusedWhenTheCardChangedMeanwhile()
    {
        ProjectEditsFixture fixture(routesProject());
        // The card has no canChannels value yet and nothing is moved away from it, so the edit
        // takes the path without a dialog. This is why no parent window is needed below.
        const QJsonObject card = fixture.project.widgets.at(2).toObject(); // udp1: no sub-channels
        // The hook changes the live project between the first check of the card and the edit
        // itself. It stores an empty array where there was no value, so an absent value and an
        // empty one have to count as different.
        fixture.beforeApply = [](Project &live) {
            QJsonObject node = live.widgets.at(2).toObject();
            node.insert(QStringLiteral("properties"), QJsonObject{{QStringLiteral("canChannels"), QJsonArray()}});
            live.widgets.replace(2, node);
        };
        QVERIFY(!editCardRoutes(fixture.edits(), card, QStringLiteral("canChannels"), arrayFromJson(R"([{"id": "CAN0"}])"),
                                nullptr));
        // The edit was handed over once and gave up on its own, so the card must be compared again
        // at the moment of writing.
        QCOMPARE(fixture.applies, 1);
        QVERIFY(fixture.steps.isEmpty());
        // What the hook wrote is still there, and CAN0 was not added.
        QCOMPARE(fixture.project.widgets.at(2).toObject().value(QStringLiteral("properties")).toObject(),
                 (QJsonObject{{QStringLiteral("canChannels"), QJsonArray()}}));
    }

    void cardChangedWhileTheDialogIsOpen()
    {
        ProjectEditsFixture fixture(routesProject());
        // This is a copy of the card as it was when the edit began. The step below changes the
        // stored card, and the dialog has to notice the difference.
        const QJsonObject card = fixture.project.widgets.at(0).toObject();
        QByteArray changed;
        QString shown;
        bool stayedOpen = false;
        const std::unique_ptr<QWidget> window = dialogParent(1200, 900);
        ModalDialogDriver driver([&](QDialog *dialog) {
            QJsonArray widgets = fixture.project.widgets;
            QJsonObject live = widgets.at(0).toObject();
            QJsonObject properties = live.value(QStringLiteral("properties")).toObject();
            // The stored channels become CAN3, which matches neither the card passed in nor the
            // new value of the edit.
            properties.insert(QStringLiteral("canChannels"), arrayFromJson(R"([{"id": "CAN3"}])"));
            live.insert(QStringLiteral("properties"), properties);
            widgets.replace(0, live);
            fixture.project.widgets = widgets;
            changed = documentBytes(fixture.project);
            QVERIFY(acceptDialog(dialog));
            stayedOpen = !qobject_cast<AppDialog *>(dialog)->isFinishing();
            shown = migrationSummary(dialog);
            // Changing only the card is refused for the same reason as the full migration. The
            // flag is joined with the earlier one, so both attempts must have left the dialog
            // open.
            QVERIFY(pressDialogButton(dialog, QStringLiteral("applyCardOnly")));
            stayedOpen = stayedOpen && !qobject_cast<AppDialog *>(dialog)->isFinishing();
            QVERIFY(cancelDialog(dialog));
        });
        // CAN0 goes away: the points, the binding, the curve and the send on it must move.
        QVERIFY(!editCardRoutes(fixture.edits(), card, QStringLiteral("canChannels"),
                                arrayFromJson(R"([{"id": "CAN1", "name": "Motor"}])"), window.get()));
        QVERIFY(driver.answered());
        QVERIFY(stayedOpen);
        QCOMPARE(shown, QStringLiteral("连接配置已变化，请重新预览"));
        QCOMPARE(documentBytes(fixture.project), changed);
        QVERIFY(fixture.steps.isEmpty());
    }

    void dialogLayout()
    {
        ProjectEditsFixture fixture(routesProject());
        QSize preferred;
        QList<int> widths;
        QList<int> modes;
        // The value is the opposite of the expected one, so it can only pass after it has been
        // read from the table.
        QAbstractItemView::EditTriggers triggers = QAbstractItemView::AllEditTriggers;
        bool childrenOfPanel = false;
        QVERIFY(runPointDialog(fixture, {"speed"}, {}, {}, [&](QDialog *dialog) {
            auto *app = qobject_cast<AppDialog *>(dialog);
            preferred = app->preferredSize();
            LumoraQt::TableWidget *table = previewTable(dialog);
            // Column 0 stretches and its width depends on the size of the dialog, so only the four
            // others are compared.
            for (int column = 1; column < 5; ++column)
                widths.append(table->columnWidth(column));
            for (int column = 0; column < 5; ++column)
                modes.append(int(table->horizontalHeader()->sectionResizeMode(column)));
            triggers = table->editTriggers();
            // The direct parent is checked: controls placed straight on the dialog or inside a
            // further container would fail.
            childrenOfPanel = table->parentWidget() == app->widget() && migrationCombo(dialog, "routeMatchMode")->parentWidget() == app->widget();
            QVERIFY(cancelDialog(dialog));
        }));
        QCOMPARE(preferred, QSize(1090, 800));
        // The four widths add up to 714, and the object column takes what is left of the table.
        QCOMPARE(widths, (QList<int>{112, 185, 185, 232}));
        QCOMPARE(modes, (QList<int>{int(QHeaderView::Stretch), int(QHeaderView::Interactive), int(QHeaderView::Interactive),
                                    int(QHeaderView::Interactive), int(QHeaderView::Interactive)}));
        QCOMPARE(triggers, QAbstractItemView::NoEditTriggers);
        QVERIFY(childrenOfPanel);
    }

    void cardOnlyButtonSitsSecondInTheButtonBar()
    {
        Project project = routesProject();
        const QJsonObject card = project.widgets.at(0).toObject();
        ProjectEditsFixture fixture(project);
        int index = -1;
        const std::unique_ptr<QWidget> window = dialogParent(1200, 900);
        ModalDialogDriver driver([&](QDialog *dialog) {
            auto *app = qobject_cast<AppDialog *>(dialog);
            // The position counts from 0, so the second place is 1. indexOf gives -1 for a widget
            // outside this layout, which is also the starting value, and neither can pass.
            index = app->buttonLayout()->indexOf(dialogControl<QPushButton>(dialog, QStringLiteral("applyCardOnly")));
            QVERIFY(cancelDialog(dialog));
        });
        // CAN0 is dropped while it is in use, which is what brings up the dialog with this button.
        QVERIFY(!editCardRoutes(fixture.edits(), card, QStringLiteral("canChannels"), arrayFromJson(R"([{"id": "CAN1"}])"),
                                window.get()));
        QVERIFY(driver.answered());
        QCOMPARE(index, 1);
    }

    void englishTexts()
    {
        // The scope lasts to the end of the test, so the dialog is both built and read in English.
        const LanguageScope english(QStringLiteral("en_US"));
        QCOMPARE(routeText(DataRoute()), QStringLiteral("Automatic connection / No sub-channel"));
        Project project = routesProject();
        QJsonObject card = project.widgets.at(1).toObject();
        QJsonObject properties = card.value(QStringLiteral("properties")).toObject();
        // The card gets a single stored target that recv and tcpSend use. The edit below replaces
        // its address, so the dialog has two routes to list.
        properties.insert(QStringLiteral("tcpTargets"), arrayFromJson(R"([{"name": "A", "host": "192.168.0.10", "port": 502}])"));
        card.insert(QStringLiteral("properties"), properties);
        project.widgets.replace(1, card);
        ProjectEditsFixture fixture(project);
        QString title, cardOnly, accept, summary, category;
        QStringList headers;
        const std::unique_ptr<QWidget> window = dialogParent(1200, 900);
        ModalDialogDriver driver([&](QDialog *dialog) {
            title = qobject_cast<AppDialog *>(dialog)->titleLabel()->text();
            cardOnly = dialogControl<QPushButton>(dialog, QStringLiteral("applyCardOnly"))->text();
            accept = dialogControl<QPushButton>(dialog, QStringLiteral("appDialogAccept"))->text();
            summary = migrationSummary(dialog);
            LumoraQt::TableWidget *table = previewTable(dialog);
            for (int column = 0; column < table->columnCount(); ++column)
                headers.append(table->horizontalHeaderItem(column)->text());
            // Row 0 is recv, as in the Chinese rows of the card test, so its category is the
            // listening route.
            category = table->item(0, 1)->text();
            QVERIFY(cancelDialog(dialog));
        });
        QVERIFY(!editCardRoutes(fixture.edits(), card, QStringLiteral("tcpTargets"),
                                arrayFromJson(R"([{"host": "192.168.0.20", "port": 502}])"), window.get()));
        QVERIFY(driver.answered());
        QCOMPARE(title, QStringLiteral("Migrate connections and sub-channels"));
        QCOMPARE(cardOnly, QStringLiteral("Change the card only, fix later"));
        QCOMPARE(accept, QStringLiteral("Migrate and apply"));
        QCOMPARE(summary, QStringLiteral("2 routes selected, 0 follow indirectly"));
        QCOMPARE(headers, (QStringList{"Object", "Category", "Old route", "New route", "Compatibility"}));
        QCOMPARE(category, QStringLiteral("Listening route"));
    }

    void picturesInBothThemes()
    {
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        QVERIFY(QDir().mkpath(folder));
        QStringList written;
        // The dialog stays open while the theme changes, so the pictures also show whether its
        // controls follow a change at run time.
        const auto picture = [&](QDialog *dialog, const QString &family) {
            // The dialog fades in: let it arrive before the first picture.
            QTest::qWait(400);
            for (const auto theme : {LumoraQt::Theme::Light, LumoraQt::Theme::Dark}) {
                LumoraQt::ThemeManager::instance()->setTheme(theme);
                // Repaints caused by the theme change are still waiting in the event queue and
                // have to run before the picture is taken.
                QCoreApplication::processEvents();
                const QString name = QStringLiteral("%1-%2.png").arg(
                    family, theme == LumoraQt::Theme::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
                // A name is noted only when the picture was saved, so the comparison of the list
                // at the end also checks the writing.
                if (dialog->window()->grab().save(QDir(folder).filePath(name)))
                    written.append(name);
            }
            // The theme applies to the whole process, so it returns to light before the next
            // dialog and the next tests.
            LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        };

        ProjectEditsFixture fixture(routesProject());
        QVERIFY(runPointDialog(fixture, {}, {"连接", "can1", "CAN0"}, {"连接", "can1", "CAN1"}, [&](QDialog *dialog) {
            // One unchecked row puts both states of the check box into the picture, along with the
            // follower text for a single point.
            setRowChecked(dialog, 0, false);
            picture(dialog, QStringLiteral("route_migration_dialog"));
            QVERIFY(cancelDialog(dialog));
        }));

        // The first dialog was cancelled and left the project unchanged, so the same fixture can
        // serve the card dialog.
        const QJsonObject card = fixture.project.widgets.at(0).toObject();
        const std::unique_ptr<QWidget> window = dialogParent(1200, 900);
        ModalDialogDriver driver([&](QDialog *dialog) {
            picture(dialog, QStringLiteral("route_migration_card"));
            QVERIFY(cancelDialog(dialog));
        });
        QVERIFY(!editCardRoutes(fixture.edits(), card, QStringLiteral("canChannels"),
                                arrayFromJson(R"([{"id": "CAN1", "name": "Motor"}, {"id": "CAN2"}])"), window.get()));
        QVERIFY(driver.answered());
        // The order follows the run: the point dialog before the card dialog, and light before
        // dark for each.
        QCOMPARE(written, (QStringList{"route_migration_dialog-light.png", "route_migration_dialog-dark.png",
                                       "route_migration_card-light.png", "route_migration_card-dark.png"}));
    }
};

TMSL_TEST_MAIN(RouteMigrationDialogTest)

#include "tst_route_migration_dialog.moc"
