// The navigation pane of the data points page over a live project behind the edit fixture: the
// tree by group and by connection topology, the group buttons with the real group dialog, drops
// built as drag events on the tree's viewport (QDrag::exec does not run offscreen), and the
// topology context menu that opens the real route migration dialog.
#include "designer/data/data_points_page.h"

#include "core/logic/project_logic.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/menu/round_menu.h"
#include "runtime/app_dialog.h"
#include "tests/designer/data/points_page_fixture.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Both formats carry a JSON array of texts. This one holds the key of a channel item, such as
// ["card","can1","CAN0"].
const QString kChannelMime = QStringLiteral("application/x-tamsel-topology-channel");
// Holds the names of the dragged points, such as ["a","b"].
const QString kNamesMime = QStringLiteral("application/x-tamsel-point-names");

// An item text without its issue count: most points of these projects are incomplete on purpose.
QString withoutIssues(const QString &text)
{
    // Searches for the closing bracket together with the dot, because a card title may contain a
    // dot too, as in "Bus · can1 (2)". For "G (1) · 3 异常" the match is at 4, and keeping 5
    // characters leaves "G (1)".
    const qsizetype suffix = text.lastIndexOf(QStringLiteral(") · "));
    return suffix < 0 ? text : text.left(suffix + 1);
}

// Dropped is the default of treeTexts, so a test has to ask for Kept when the issue counts are
// what it checks.
enum class IssueCounts { Dropped, Kept };

// Every item text in tree order; children indented by two blanks per level.
QStringList treeTexts(const QTreeWidget *tree, IssueCounts issues = IssueCounts::Dropped)
{
    QStringList texts;
    // The iterator also walks the children of collapsed items, so the result does not depend on
    // what is expanded. It takes a non-const tree, hence the cast; nothing is changed through it.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it) {
        int depth = 0;
        // A top-level item has no parent and gets depth 0, a channel below its card gets 1.
        for (QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
            ++depth;
        const QString text = (*it)->text(0);
        texts.append(QString(depth * 2, QLatin1Char(' '))
                     + (issues == IssueCounts::Kept ? text : withoutIssues(text)));
    }
    return texts;
}

// The whole key must be equal, so {"card", "can1"} finds the card and never its channel {"card",
// "can1", "CAN0"}. Gives null when no item has the key.
QTreeWidgetItem *itemOf(const QTreeWidget *tree, const QStringList &key)
{
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toStringList() == key)
            return *it;
    return nullptr;
}

// An empty list stands for no current item and equals none of the keys the tests expect.
QStringList currentKey(const QTreeWidget *tree)
{
    return tree->currentItem() ? tree->currentItem()->data(0, Qt::UserRole).toStringList() : QStringList();
}

Project groupProject(const QByteArray &points, const QByteArray &declared)
{
    Project project = pointsProject(points);
    // With nothing declared the field is left out altogether, which is not the same as storing an
    // empty array.
    if (!declared.isEmpty())
        project.logic.insert(QStringLiteral("dataPointGroups"), arrayFromJson(declared));
    return project;
}

QJsonValue storedGroups(const Project &project)
{
    // A missing field gives an undefined value, so comparing the result tells "no list stored"
    // from an empty list.
    return project.logic.value(QLatin1String("dataPointGroups"));
}

// The "group" of each stored point, "-" when it has none.
QStringList pointGroups(const Project &project)
{
    QStringList groups;
    for (const QJsonValue &point : storedPoints(project)) {
        // Only a missing field becomes "-". A stored empty text would come out as "", so a test
        // notices when ungrouping leaves an empty group behind.
        const QJsonValue group = point.toObject().value(QLatin1String("group"));
        groups.append(group.isUndefined() ? QStringLiteral("-") : group.toString());
    }
    return groups;
}

// The caller owns the result. The drag events only point to it, so it must outlive the whole drag.
QMimeData *dragData(const QString &format, const QByteArray &payload)
{
    auto *data = new QMimeData;
    data->setData(format, payload);
    return data;
}

QPoint itemCentre(const QTreeWidget *tree, const QTreeWidgetItem *item)
{
    // Without an item the point lies 5 pixels from the left and bottom edges. That is empty space
    // only as long as the items end above it.
    return item ? tree->visualItemRect(item).center() : QPoint(5, tree->viewport()->height() - 5);
}

// A drag of data onto the item (empty space without one), as the platform delivers it: enter,
// move, then the drop, which Qt hands only to a widget that accepted the enter.
struct DragOutcome {
    // Each flag is the accept state of one event after delivery, so a test can tell at which stage
    // a drag was refused.
    bool entered = false;
    bool moved = false;
    bool dropped = false;
};

DragOutcome dragOnto(QTreeWidget *tree, const QTreeWidgetItem *item, const QMimeData *data)
{
    const QPoint at = itemCentre(tree, item);
    // Both actions are offered, as a drag source may do, and the choice is left to the tree.
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    DragOutcome outcome;
    // Drag and drop events start out ignored, so an accepted one means that a handler took it.
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    outcome.entered = enter.isAccepted();
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    outcome.moved = move.isAccepted();
    // Sent even when the move was refused, so that a test can check the drop on its own. A dialog
    // that the drop opens is run and closed before sendEvent returns.
    QDropEvent drop(QPointF(at), actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drop);
    outcome.dropped = drop.isAccepted();
    return outcome;
}

// What the route migration dialog was opened with, as its controls show it.
struct MigrationSeen {
    // The defaults describe a dialog that never opened, so a test that expects none can check this
    // flag alone.
    bool opened = false;
    int matchMode = -1;
    QString matchText;
    QString sourceCard;
    QString sourceEndpoint;
    QString targetCard;
    QString targetEndpoint;
};

// The returned function keeps a reference to seen, so seen has to be declared before the driver
// and outlive it.
std::function<void(QDialog *)> readMigration(MigrationSeen &seen)
{
    return [&seen](QDialog *dialog) {
        seen.opened = true;
        auto *mode = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("routeMatchMode"));
        // Stays at -1 when the dialog has no such control, which no real mode index equals.
        seen.matchMode = mode ? mode->currentIndex() : -1;
        seen.matchText = mode ? mode->currentText() : QString();
        const auto data = [dialog](const char *name) {
            auto *box = dialogControl<LumoraQt::ComboBox>(dialog, QLatin1String(name));
            // The question mark reports a missing control. An empty text is a valid answer,
            // meaning that no endpoint is chosen.
            return box ? box->currentData().toString() : QStringLiteral("?");
        };
        seen.sourceCard = data("routeSourceCard");
        seen.sourceEndpoint = data("routeSourceEndpoint");
        seen.targetCard = data("routeTargetCard");
        seen.targetEndpoint = data("routeTargetEndpoint");
        // Cancelling ends the modal dialog without applying the route, so the tests can also check
        // that the project recorded nothing.
        cancelDialog(dialog);
    };
}

// A CAN card with two configured channels, a TCP client card and a UDP card.
const QByteArray kTopologyCards = R"([
    {"id": "box", "type": "GroupBox", "children": [
        {"id": "can1", "type": "CanConfigCard", "properties": {"canChannels": [
            {"id": "CAN1", "name": "Body"}, {"id": "CAN0"}]}}]},
    {"id": "tcp1", "type": "TcpConfigCard"},
    {"id": "udp1", "type": "UdpConfigCard"}])";

// One point of each sort: C0 on a CAN channel, T1 on a card without an endpoint, F1 calculated and
// P1 a parameter. C0 and T1 share the group G, the others have none. No point uses the configured
// channel CAN1.
const QByteArray kTopologyPoints = R"([
    {"name": "C0", "group": "G", "binding": {"sourceCardId": "can1", "sourceEndpoint": "CAN0", "parseMode": "CAN 信号名称", "key": "s"}},
    {"name": "T1", "group": "G", "binding": {"sourceCardId": "tcp1", "key": "t"}},
    {"name": "F1", "expression": "1"},
    {"name": "P1", "initialValue": 0}])";

} // namespace

// The tests address tree items by key: {"all"}, {"group", name}, {"card", id}, {"card", id,
// endpoint}, and one-text keys such as {"automatic"}, {"unassigned"}, {"formula"} and
// {"parameter"}. The ungrouped entry is a group with an empty name.
class PointsNavigationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void paneIsSetUpForDrops();
    void groupModeListsDeclaredGroupsThenUngrouped_data();
    void groupModeListsDeclaredGroupsThenUngrouped();
    void topologyListsCardsChannelsAndFixedEntries_data();
    void topologyListsCardsChannelsAndFixedEntries();
    void unresolvedPointsCountAsUnassigned();
    void issueCountsFollowThePointCount();
    void rebuildKeepsItemsAndTheirExpansion();
    void vanishedGroupFallsBackToAll();
    void groupButtonsFollowTheMode();
    void newGroup_data();
    void newGroup();
    void renameOrMerge_data();
    void renameOrMerge();
    void blankGroupNameKeepsTheDialogOpen();
    void deleteUngroupsWithoutAsking();
    void batchAssignAllowsNoGroup();
    void dropsOnGroups_data();
    void dropsOnGroups();
    void refusedDrops_data();
    void refusedDrops();
    void dropsOnCardsStartMigrations_data();
    void dropsOnCardsStartMigrations();
    void onlyChannelItemsAreDragged();
    void contextMenuOnCardsAndChannels_data();
    void contextMenuOnCardsAndChannels();
};

void PointsNavigationTest::paneIsSetUpForDrops()
{
    HostedPointsPage hosted(pointsProject(kTopologyPoints, kTopologyCards));
    QTreeWidget *tree = hosted.tree();
    QVERIFY(tree->isHeaderHidden());
    // Together with sizing to contents and no eliding, this lets a long name widen the column and
    // scroll sideways instead of being cut off.
    QVERIFY(!tree->header()->stretchLastSection());
    QCOMPARE(tree->header()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    QCOMPARE(tree->textElideMode(), Qt::ElideNone);
    QCOMPARE(tree->horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
    QVERIFY(tree->acceptDrops());
    QCOMPARE(tree->dragDropMode(), QAbstractItemView::DragDrop);
    // After a move, Qt's item view removes the dragged rows from the source. With copy the tree's
    // own items stay in place, and a drop changes only the project.
    QCOMPARE(tree->defaultDropAction(), Qt::CopyAction);
    QCOMPARE(tree->contextMenuPolicy(), Qt::CustomContextMenu);
    // The order counts in this comparison: channels first, then point names.
    QCOMPARE(tree->model()->mimeTypes(), (QStringList{kChannelMime, kNamesMime}));
    QCOMPARE(tree->model()->supportedDropActions(), Qt::DropActions(Qt::CopyAction));
    auto *mode = hosted.page->findChild<LumoraQt::ComboBox *>(QStringLiteral("pointNavigationMode"));
    QCOMPARE(mode->currentIndex(), 0);
    QCOMPARE(mode->itemText(0), QStringLiteral("按业务分类"));
    QCOMPARE(mode->itemText(1), QStringLiteral("按通信拓扑"));
    QCOMPARE(currentKey(tree), QStringList{"all"});
}

void PointsNavigationTest::groupModeListsDeclaredGroupsThenUngrouped_data()
{
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<QByteArray>("declared");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("declared group without points")
        << QByteArray(R"([{"name": "A", "initialValue": 0}])") << QByteArray(R"(["G"])")
        << QStringList{"全部 (1)", "G (0)", "未分类 (1)"};
    // B and Y come first in declared order, Y even with no points. X is used by two points but not
    // declared, so it follows once with a count of 2.
    QTest::newRow("declared first, then groups only points use")
        << QByteArray(R"([{"name": "A", "group": "X"}, {"name": "B", "group": "B"}, {"name": "C", "group": "X"}])")
        << QByteArray(R"(["B", "Y"])") << QStringList{"全部 (3)", "B (1)", "Y (0)", "X (2)", "未分类 (0)"};
    // The first and last entries do not depend on any point or group.
    QTest::newRow("no points") << QByteArray() << QByteArray() << QStringList{"全部 (0)", "未分类 (0)"};
}

void PointsNavigationTest::groupModeListsDeclaredGroupsThenUngrouped()
{
    QFETCH(QByteArray, points);
    QFETCH(QByteArray, declared);
    QFETCH(QStringList, texts);
    HostedPointsPage hosted(groupProject(points, declared));
    QCOMPARE(treeTexts(hosted.tree()), texts);
    QTreeWidgetItem *last = hosted.tree()->topLevelItem(hosted.tree()->topLevelItemCount() - 1);
    // Ungrouped has an ordinary group key with an empty name, so it can be chosen and dropped on
    // like a group.
    QCOMPARE(last->data(0, Qt::UserRole).toStringList(), (QStringList{"group", ""}));
    QCOMPARE(last->toolTip(0), last->text(0));
}

void PointsNavigationTest::topologyListsCardsChannelsAndFixedEntries_data()
{
    QTest::addColumn<QByteArray>("cards");
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<QStringList>("cardTexts");

    // The empty endpoint sorts first among the channels the card does not list itself.
    QTest::newRow("card without channels shows the used ones sorted")
        << QByteArray(R"([{"id": "udp1", "type": "UdpConfigCard"}])")
        << QByteArray(R"([
            {"name": "A", "binding": {"sourceCardId": "udp1", "sourceEndpoint": "CAN1", "key": "a"}},
            {"name": "B", "binding": {"sourceCardId": "udp1", "sourceEndpoint": "CAN0", "key": "b"}},
            {"name": "C", "binding": {"sourceCardId": "udp1", "key": "c"}}])")
        << QStringList{"udp1 (3)", "  未指定子通道 (1)", "  CAN0 (1)", "  CAN1 (1)"};
    // The configured channels keep the card's own order, so CAN1 precedes CAN0 although it has no
    // points. CAN3 is known only from point A and comes after them. A channel name and a card
    // title are added to the id where they exist.
    QTest::newRow("configured channels first with their labels, then the unlisted")
        << QByteArray(R"([{"id": "can1", "type": "CanConfigCard", "properties": {"title": "Bus", "canChannels": [
                {"id": "CAN1", "name": "Body"}, {"id": "CAN0"}]}}])")
        << QByteArray(R"([
            {"name": "A", "binding": {"sourceCardId": "can1", "sourceEndpoint": "CAN3", "parseMode": "CAN 信号名称", "key": "a"}},
            {"name": "B", "binding": {"sourceCardId": "can1", "sourceEndpoint": "CAN0", "parseMode": "CAN 信号名称", "key": "b"}}])")
        << QStringList{"Bus · can1 (2)", "  CAN1 · Body (0)", "  CAN0 (1)", "  CAN3 (1)"};
}

void PointsNavigationTest::topologyListsCardsChannelsAndFixedEntries()
{
    QFETCH(QByteArray, cards);
    QFETCH(QByteArray, points);
    QFETCH(QStringList, cardTexts);
    HostedPointsPage hosted(pointsProject(points, cards));
    // The page opens in group mode, so the topology has to be switched on first.
    hosted.switchTopology(true);
    const QStringList texts = treeTexts(hosted.tree());
    // Index 0 is the entry for all points, so the card and its channels begin at 1.
    QCOMPARE(texts.mid(1, cardTexts.size()), cardTexts);
    QCOMPARE(texts.first().section(QLatin1Char(' '), 0, 0), QStringLiteral("全部"));
    QStringList fixed;
    // What follows the card must be the four fixed entries. Their texts are cut before the
    // bracket, as the counts differ between the rows.
    for (const QString &text : texts.mid(1 + cardTexts.size()))
        fixed.append(text.section(QStringLiteral(" ("), 0, 0));
    QCOMPARE(fixed, (QStringList{"自动匹配连接", "待分配/异常连接", "计算表达式", "工程参数"}));
    QCOMPARE(currentKey(hosted.tree()), QStringList{"all"});
}

void PointsNavigationTest::unresolvedPointsCountAsUnassigned()
{
    // Lost names a card that is not in the project. It is counted as unassigned, not as automatic,
    // although tcp1 would be there to take it.
    HostedPointsPage hosted(pointsProject(R"([
        {"name": "Lost", "binding": {"sourceCardId": "gone", "key": "x"}},
        {"name": "F1", "expression": "1"}])", R"([{"id": "tcp1", "type": "TcpConfigCard"}])"));
    hosted.switchTopology(true);
    QCOMPARE(withoutIssues(itemOf(hosted.tree(), {"unassigned"})->text(0)), QStringLiteral("待分配/异常连接 (1)"));
    QCOMPARE(itemOf(hosted.tree(), {"automatic"})->text(0), QStringLiteral("自动匹配连接 (0)"));
    QCOMPARE(withoutIssues(itemOf(hosted.tree(), {"formula"})->text(0)), QStringLiteral("计算表达式 (1)"));
    // A card the project no longer has gets no item of its own.
    QVERIFY(!itemOf(hosted.tree(), {"card", "gone"}));
}

void PointsNavigationTest::issueCountsFollowThePointCount()
{
    HostedPointsPage hosted(groupProject(R"([{"name": "A", "group": "G", "initialValue": 0},
                                             {"name": "B", "initialValue": 0}])", {}));
    // The owner kind is left at its default; the owner id A is what ties the issues to the point.
    const auto pointIssue = [](const QString &message) {
        ProjectIssue issue;
        issue.code = QStringLiteral("point.test");
        issue.ownerId = QStringLiteral("A");
        issue.message = message;
        return issue;
    };
    // All three issues belong to A, so they show on the total and on G. Ungrouped holds only B and
    // gets no suffix, not even a zero.
    hosted.page->refresh(hosted.fixture.project, {pointIssue("1"), pointIssue("2"), pointIssue("3")}, {});
    QCOMPARE(treeTexts(hosted.tree(), IssueCounts::Kept),
             (QStringList{"全部 (2) · 3 异常", "G (1) · 3 异常", "未分类 (1)"}));
    // With no issues left the suffix must go from the items, which are reused.
    hosted.page->refresh(hosted.fixture.project, {}, {});
    QCOMPARE(treeTexts(hosted.tree(), IssueCounts::Kept), (QStringList{"全部 (2)", "G (1)", "未分类 (1)"}));
}

void PointsNavigationTest::rebuildKeepsItemsAndTheirExpansion()
{
    HostedPointsPage hosted(pointsProject(kTopologyPoints, kTopologyCards));
    QVERIFY(hosted.chooseScope({"card", "can1", "CAN0"}));
    QTreeWidgetItem *card = itemOf(hosted.tree(), {"card", "can1"});
    QTreeWidgetItem *channel = itemOf(hosted.tree(), {"card", "can1", "CAN0"});
    // Choosing a channel opens its card, so the collapse below is a real change of state.
    QVERIFY(card->isExpanded());
    card->setExpanded(false);
    // Replaces every point: C0 and T1 disappear, and N uses CAN5, which the card does not
    // configure.
    hosted.fixture.project.logic.insert(
        QStringLiteral("points"),
        arrayFromJson(R"([{"name": "N", "binding": {"sourceCardId": "can1", "sourceEndpoint": "CAN5", "parseMode": "CAN 信号名称", "key": "n"}}])"));
    hosted.refresh();
    // The same pointers mean that the items were updated in place. That is what preserves the
    // expansion and the current item.
    QCOMPARE(itemOf(hosted.tree(), {"card", "can1"}), card);
    QCOMPARE(itemOf(hosted.tree(), {"card", "can1", "CAN0"}), channel);
    // The current channel lies inside the collapsed card, and the refresh must still not open it
    // again.
    QVERIFY(!card->isExpanded());
    // CAN0 has lost its only point but is listed in the card's configuration, so its item stays
    // with a count of 0.
    QCOMPARE(withoutIssues(channel->text(0)), QStringLiteral("CAN0 (0)"));
    QTreeWidgetItem *fresh = itemOf(hosted.tree(), {"card", "can1", "CAN5"});
    QVERIFY(fresh);
    // A channel that only a point mentions is added below the card that already exists.
    QCOMPARE(fresh->parent(), card);
    QCOMPARE(currentKey(hosted.tree()), (QStringList{"card", "can1", "CAN0"}));
}

void PointsNavigationTest::vanishedGroupFallsBackToAll()
{
    HostedPointsPage hosted(groupProject(R"([{"name": "A", "group": "G"}, {"name": "B"}])", R"(["G"])"));
    QVERIFY(hosted.chooseScope({"group", "G"}));
    // Choosing G narrows the table to A; B has no group.
    QCOMPARE(hosted.table()->model()->rowCount(), 1);
    QVERIFY(pageButton(hosted.page, "deletePointGroup")->isEnabled());
    // The empty new name dissolves the group. This edits the project behind the page's back, so
    // the tree still shows G until the refresh.
    renameDataPointGroup(&hosted.fixture.project, QStringLiteral("G"), QString());
    hosted.refresh();
    QCOMPARE(currentKey(hosted.tree()), QStringList{"all"});
    // The table follows the fallback and lists both points again, instead of keeping the filter of
    // a group that is gone.
    QCOMPARE(hosted.table()->model()->rowCount(), 2);
    // Deleting and renaming act on the current group, so neither is offered while all points are
    // shown.
    QVERIFY(!pageButton(hosted.page, "deletePointGroup")->isEnabled());
    QVERIFY(!pageButton(hosted.page, "renamePointGroup")->isEnabled());
}

void PointsNavigationTest::groupButtonsFollowTheMode()
{
    HostedPointsPage hosted(pointsProject(kTopologyPoints, kTopologyCards));
    // The buttons share a parent, and the mode hides that whole row rather than each button.
    QWidget *row = pageButton(hosted.page, "newPointGroup")->parentWidget();
    QVERIFY(row->isVisible());
    QVERIFY(pageButton(hosted.page, "newPointGroup")->isEnabled());
    // A group is chosen first because its key has no match in the topology. The switch then has to
    // fall back to all points.
    QVERIFY(hosted.chooseScope({"group", "G"}));
    hosted.switchTopology(true);
    QVERIFY(row->isHidden());
    QCOMPARE(currentKey(hosted.tree()), QStringList{"all"});
    QVERIFY(itemOf(hosted.tree(), {"card", "tcp1"}));
    hosted.switchTopology(false);
    QVERIFY(row->isVisible());
    QVERIFY(!itemOf(hosted.tree(), {"card", "tcp1"}));
    // G exists again in this mode, yet the earlier choice is not restored.
    QCOMPARE(currentKey(hosted.tree()), QStringList{"all"});
}

void PointsNavigationTest::newGroup_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QJsonValue>("declared");
    QTest::addColumn<QString>("currentText");
    QTest::addColumn<int>("steps");
    // The blanks around the typed name are removed before it is stored. The group is appended to
    // the declared list and becomes current, although it has no points yet.
    QTest::newRow("new name, trimmed") << " New " << QJsonValue(QJsonArray{"Motors", "New"}) << "New (0)" << 1;
    // A known name stores nothing and records no step; the tree only moves to that group.
    QTest::newRow("existing name") << "Motors" << QJsonValue(QJsonArray{"Motors"}) << "Motors (1)" << 0;
}

void PointsNavigationTest::newGroup()
{
    QFETCH(QString, typed);
    QFETCH(QJsonValue, declared);
    QFETCH(QString, currentText);
    QFETCH(int, steps);
    HostedPointsPage hosted(groupProject(R"([{"name": "A", "group": "Motors"}, {"name": "B"}])", R"(["Motors"])"));
    QString title;
    QString placeholder;
    QStringList items;
    // The driver must exist before the click, since the click returns only after the modal dialog
    // has been closed.
    ModalDialogDriver driver([&](QDialog *dialog) {
        title = static_cast<AppDialog *>(dialog)->titleLabel()->text();
        auto *value = dialogControl<LumoraQt::EditableComboBox>(dialog, QStringLiteral("groupDialogValue"));
        placeholder = value->placeholderText();
        for (int index = 0; index < value->count(); ++index)
            items.append(value->itemText(index));
        value->setText(typed);
        acceptDialog(dialog);
    });
    QTest::mouseClick(pageButton(hosted.page, "newPointGroup"), Qt::LeftButton);
    QVERIFY(driver.answered());
    QCOMPARE(title, QStringLiteral("新建分类"));
    QCOMPARE(placeholder, QStringLiteral("分类名称"));
    // The choices begin with an empty entry, followed by the group that is already there.
    QCOMPARE(items, (QStringList{"", "Motors"}));
    QCOMPARE(storedGroups(hosted.fixture.project), declared);
    QCOMPARE(hosted.fixture.steps.size(), steps);
    // A loop rather than first(), because the row with the existing name leaves the list of steps
    // empty.
    for (const auto &step : std::as_const(hosted.fixture.steps))
        QCOMPARE(step.label, QString());
    QCOMPARE(withoutIssues(hosted.tree()->currentItem()->text(0)), currentText);
}

void PointsNavigationTest::renameOrMerge_data()
{
    QTest::addColumn<QByteArray>("declared");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QJsonValue>("afterDeclared");
    QTest::addColumn<QStringList>("afterGroups");
    QTest::addColumn<QString>("currentText");
    // Points: A in A, B1 and B2 in B, U in U (not declared), N without group.
    QTest::newRow("rename keeps the declared place")
        << QByteArray(R"(["A", "B", "C"])") << "B" << "Z" << QJsonValue(QJsonArray{"A", "Z", "C"})
        << QStringList{"A", "Z", "Z", "U", "-"} << "Z (2)";
    // Both points of B join the one in A, which gives 3. B disappears from the declared list, and
    // A keeps its place without being listed twice.
    QTest::newRow("merge into an existing group")
        << QByteArray(R"(["A", "B", "C"])") << "B" << "A" << QJsonValue(QJsonArray{"A", "C"})
        << QStringList{"A", "A", "A", "U", "-"} << "A (3)";
    // U is used by a point but not declared. Its new name V is added at the end of the declared
    // list.
    QTest::newRow("rename of a group only points use declares it")
        << QByteArray(R"(["A"])") << "U" << "V" << QJsonValue(QJsonArray{"A", "V"})
        << QStringList{"A", "B", "B", "V", "-"} << "V (1)";
}

void PointsNavigationTest::renameOrMerge()
{
    QFETCH(QByteArray, declared);
    QFETCH(QString, group);
    QFETCH(QString, typed);
    QFETCH(QJsonValue, afterDeclared);
    QFETCH(QStringList, afterGroups);
    QFETCH(QString, currentText);
    HostedPointsPage hosted(groupProject(R"([{"name": "A", "group": "A"}, {"name": "B1", "group": "B"},
        {"name": "B2", "group": "B"}, {"name": "U", "group": "U"}, {"name": "N"}])", declared));
    // The button takes the group from the current tree item, so the scope has to be chosen before
    // the click.
    QVERIFY(hosted.chooseScope({"group", group}));
    QString shown;
    QString title;
    ModalDialogDriver driver([&](QDialog *dialog) {
        title = static_cast<AppDialog *>(dialog)->titleLabel()->text();
        auto *value = dialogControl<LumoraQt::EditableComboBox>(dialog, QStringLiteral("groupDialogValue"));
        // Read before typing, to check that the dialog opens with the present group name filled
        // in.
        shown = value->text();
        value->setText(typed);
        acceptDialog(dialog);
    });
    QTest::mouseClick(pageButton(hosted.page, "renamePointGroup"), Qt::LeftButton);
    QVERIFY(driver.answered());
    QCOMPARE(title, QStringLiteral("重命名或合并分类"));
    QCOMPARE(shown, group);
    QCOMPARE(storedGroups(hosted.fixture.project), afterDeclared);
    QCOMPARE(pointGroups(hosted.fixture.project), afterGroups);
    // The declared list and several points change together, but they form a single step that is
    // undone as one.
    QCOMPARE(hosted.fixture.steps.size(), 1);
    QCOMPARE(hosted.fixture.steps.first().label, QString());
    QCOMPARE(withoutIssues(hosted.tree()->currentItem()->text(0)), currentText);
    // The old name must be gone from the points and from the declared list, as either would bring
    // its item back.
    QVERIFY(!itemOf(hosted.tree(), {"group", group}));
}

void PointsNavigationTest::blankGroupNameKeepsTheDialogOpen()
{
    HostedPointsPage hosted(groupProject(R"([{"name": "A"}])", {}));
    bool stayedOpen = false;
    int labels = -1;
    ModalDialogDriver driver([&](QDialog *dialog) {
        // Two blanks are nothing once trimmed, so the name counts as empty.
        dialogControl<LumoraQt::EditableComboBox>(dialog, QStringLiteral("groupDialogValue"))->setText(QStringLiteral("  "));
        // Records the label texts before accepting, so that a message added by the refusal would
        // show up in the comparison.
        const QStringList before = [dialog] {
            QStringList texts;
            for (QLabel *label : dialog->findChildren<QLabel *>())
                texts.append(label->text());
            return texts;
        }();
        // Returns while the dialog is still open, as the blank name is refused.
        acceptDialog(dialog);
        stayedOpen = dialog->isVisible();
        QStringList after;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            after.append(label->text());
        // 0 means that the labels did not change. The initial -1 would remain if the driver never
        // ran.
        labels = after == before ? 0 : 1;
        // The dialog is still modal, so it has to be closed here before the click below can
        // return.
        cancelDialog(dialog);
    });
    QTest::mouseClick(pageButton(hosted.page, "newPointGroup"), Qt::LeftButton);
    QVERIFY(driver.answered());
    QVERIFY(stayedOpen);
    QCOMPARE(labels, 0);
    QVERIFY(hosted.fixture.steps.isEmpty());
    // Stronger than the check for steps: no change was even handed over for applying.
    QCOMPARE(hosted.fixture.applies, 0);
}

void PointsNavigationTest::deleteUngroupsWithoutAsking()
{
    // H is used by B but not declared, so it does not keep the declared list alive when G goes.
    HostedPointsPage hosted(groupProject(R"([{"name": "A", "group": "G"}, {"name": "B", "group": "H"}])", R"(["G"])"));
    QVERIFY(hosted.chooseScope({"group", "G"}));
    // No dialog driver is set up, so the deletion has to finish without asking.
    QTest::mouseClick(pageButton(hosted.page, "deletePointGroup"), Qt::LeftButton);
    // The last declared group takes the declared list with it.
    QVERIFY(!hosted.fixture.project.logic.contains(QLatin1String("dataPointGroups")));
    QCOMPARE(pointGroups(hosted.fixture.project), (QStringList{"-", "H"}));
    // Deleting a group only takes the group off its points; the points themselves stay.
    QCOMPARE(storedPointNames(hosted.fixture.project), (QStringList{"A", "B"}));
    QCOMPARE(hosted.fixture.steps.size(), 1);
    QCOMPARE(hosted.fixture.steps.first().label, QString());
    // A has moved to ungrouped, and H is still listed because B uses it.
    QCOMPARE(treeTexts(hosted.tree()), (QStringList{"全部 (2)", "H (1)", "未分类 (1)"}));
    QCOMPARE(currentKey(hosted.tree()), QStringList{"all"});
}

void PointsNavigationTest::batchAssignAllowsNoGroup()
{
    HostedPointsPage hosted(groupProject(R"([{"name": "A", "group": "G"}, {"name": "B", "group": "G"},
                                             {"name": "C", "group": "G"}])", R"(["G"])"));
    // B is left out on purpose, to show that only the selected points change and not the whole
    // group.
    hosted.page->selectNames({"A", "C"}, false);
    QString placeholder;
    ModalDialogDriver driver([&](QDialog *dialog) {
        auto *value = dialogControl<LumoraQt::EditableComboBox>(dialog, QStringLiteral("groupDialogValue"));
        placeholder = value->placeholderText();
        // Accepted with the value untouched. An empty value is valid here and means no group, as
        // the placeholder says, while a new group refuses it.
        acceptDialog(dialog);
    });
    QTest::mouseClick(pageButton(hosted.page, "assignPointGroup"), Qt::LeftButton);
    QVERIFY(driver.answered());
    QCOMPARE(placeholder, QStringLiteral("未分类"));
    QCOMPARE(pointGroups(hosted.fixture.project), (QStringList{"-", "G", "-"}));
    // G stays declared, since assigning points does not edit the declared list.
    QCOMPARE(storedGroups(hosted.fixture.project), QJsonValue(QJsonArray{"G"}));
    QCOMPARE(hosted.fixture.steps.size(), 1);
    QCOMPARE(hosted.fixture.steps.first().label, QString());
}

void PointsNavigationTest::dropsOnGroups_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("target");
    QTest::addColumn<QStringList>("groups");
    // Points: a and b in H, c without group; G declared.
    QTest::newRow("names on a group") << QByteArray(R"(["a","b"])") << QStringList{"group", "G"}
                                      << QStringList{"G", "G", "-"};
    // The group field is removed from the points, which shows as "-", and not set to an empty
    // text.
    QTest::newRow("names on ungrouped") << QByteArray(R"(["a","b"])") << QStringList{"group", ""}
                                        << QStringList{"-", "-", "-"};
    // The number 1 turns into an empty name that fits no point, so a stays in H. The valid name b
    // still moves to G, so one bad entry does not spoil the drop.
    QTest::newRow("non-texts become empty names") << QByteArray(R"([1,"b"])") << QStringList{"group", "G"}
                                                  << QStringList{"H", "G", "-"};
}

void PointsNavigationTest::dropsOnGroups()
{
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, target);
    QFETCH(QStringList, groups);
    HostedPointsPage hosted(groupProject(R"([{"name": "a", "group": "H"}, {"name": "b", "group": "H"},
                                             {"name": "c"}])", R"(["G"])"));
    QTreeWidgetItem *item = itemOf(hosted.tree(), target);
    QVERIFY(item);
    // Owned here because the data must stay alive for all three events of the drag.
    const std::unique_ptr<QMimeData> data(dragData(kNamesMime, payload));
    const DragOutcome outcome = dragOnto(hosted.tree(), item, data.get());
    QVERIFY(outcome.entered);
    QVERIFY(outcome.moved);
    QVERIFY(outcome.dropped);
    QCOMPARE(pointGroups(hosted.fixture.project), groups);
    // Two points moved by one drop still make one step.
    QCOMPARE(hosted.fixture.steps.size(), 1);
    QCOMPARE(hosted.fixture.steps.first().label, QString());
    // The tree moved none of its own items.
    QCOMPARE(itemOf(hosted.tree(), target)->parent(), nullptr);
}

// In these rows nothing may change. "movable" is the answer to the move event, which depends on
// format, mode and target but not on the payload. "accepted" is the answer to the drop, which
// reads the payload. An accepted drop can still have nothing to do.
void PointsNavigationTest::refusedDrops_data()
{
    QTest::addColumn<bool>("topology");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("target");
    QTest::addColumn<bool>("movable");
    QTest::addColumn<bool>("accepted");
    const QByteArray channel = R"(["card","can1","CAN0"])";
    // Neither the entry for all points nor empty space names a group to assign, so the move is
    // already refused.
    QTest::newRow("names on all") << false << kNamesMime << QByteArray(R"(["C0"])") << QStringList{"all"} << false
                                  << false;
    QTest::newRow("names on empty space") << false << kNamesMime << QByteArray(R"(["C0"])") << QStringList() << false
                                          << false;
    // A channel means something only in the topology; a group cannot take it.
    QTest::newRow("channel on a group") << false << kChannelMime << channel << QStringList{"group", "G"} << false
                                        << false;
    // The automatic entry stands for no particular card, so it cannot be the target of a
    // migration.
    QTest::newRow("names on automatic") << true << kNamesMime << QByteArray(R"(["C0"])") << QStringList{"automatic"}
                                        << false << false;
    // Source and target are the same channel, so the drop is taken but no dialog follows.
    QTest::newRow("channel on itself") << true << kChannelMime << channel << QStringList{"card", "can1", "CAN0"}
                                       << true << true;
    // F1 is calculated and P1 is a parameter. Neither has a connection to migrate, which leaves no
    // point to ask about.
    QTest::newRow("only calculated points and parameters")
        << true << kNamesMime << QByteArray(R"(["F1","P1"])") << QStringList{"card", "tcp1"} << true << true;
    QTest::newRow("empty array") << true << kNamesMime << QByteArray("[]") << QStringList{"card", "tcp1"} << true
                                 << false;
    QTest::newRow("object") << true << kNamesMime << QByteArray("{}") << QStringList{"card", "tcp1"} << true << false;
    // The move is accepted because only the format is known to fit. The text is parsed at the drop
    // and refused there.
    QTest::newRow("not JSON") << true << kChannelMime << QByteArray("x") << QStringList{"card", "tcp1"} << true
                              << false;
    // The one format here that the tree does not know, so even the enter event is refused.
    QTest::newRow("unknown format") << false << QStringLiteral("text/plain") << QByteArray(R"(["C0"])")
                                    << QStringList{"group", "G"} << false << false;
    // A whole card's key has two texts and names no channel. The drop is accepted but starts no
    // migration.
    QTest::newRow("channel key of two texts") << true << kChannelMime << QByteArray(R"(["card","can1"])")
                                              << QStringList{"card", "tcp1"} << true << true;
}

void PointsNavigationTest::refusedDrops()
{
    QFETCH(bool, topology);
    QFETCH(QString, format);
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, target);
    QFETCH(bool, movable);
    QFETCH(bool, accepted);
    HostedPointsPage hosted(pointsProject(kTopologyPoints, kTopologyCards));
    hosted.switchTopology(topology);
    // An empty target stands for empty space and gives a null item on purpose. The check below
    // catches a key that should have been found.
    QTreeWidgetItem *item = target.isEmpty() ? nullptr : itemOf(hosted.tree(), target);
    QVERIFY(target.isEmpty() || item);
    const QStringList before = treeTexts(hosted.tree());
    const std::unique_ptr<QMimeData> data(dragData(format, payload));
    MigrationSeen seen;
    {
        // Present only to notice and close a dialog that should not open; otherwise such a dialog
        // would block the test.
        ModalDialogDriver driver(readMigration(seen));
        const DragOutcome outcome = dragOnto(hosted.tree(), item, data.get());
        // Entering depends on the format alone, as the target is judged only when the drag moves.
        QCOMPARE(outcome.entered, format != QLatin1String("text/plain"));
        QCOMPARE(outcome.moved, movable);
        QCOMPARE(outcome.dropped, accepted);
        QVERIFY(!driver.answered());
    }
    QVERIFY(!seen.opened);
    QCOMPARE(hosted.fixture.applies, 0);
    // The texts contain the point counts, so a point that changed its place would show here.
    QCOMPARE(treeTexts(hosted.tree()), before);
}

void PointsNavigationTest::dropsOnCardsStartMigrations_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("target");
    QTest::addColumn<int>("matchMode");
    QTest::addColumn<QString>("matchText");
    QTest::addColumn<QStringList>("seenRoute");
    // The dialog opens in match mode 1 with the dragged channel as source and the card under the
    // pointer as target. A card names no endpoint, so none is checked.
    QTest::newRow("channel on another card")
        << kChannelMime << QByteArray(R"(["card","can1","CAN0"])") << QStringList{"card", "tcp1"} << 1 << ""
        << QStringList{"can1", "CAN0", "tcp1"};
    // A drop within the same card is a real migration as long as the channel differs.
    QTest::newRow("channel on a sibling channel")
        << kChannelMime << QByteArray(R"(["card","can1","CAN0"])") << QStringList{"card", "can1", "CAN1"} << 1 << ""
        << QStringList{"can1", "CAN0", "can1"};
    // Only the device points among the names count.
    QTest::newRow("names on a channel")
        << kNamesMime << QByteArray(R"(["T1","F1"])") << QStringList{"card", "can1", "CAN1"} << 0
        << "按选中设备点（1 项）" << QStringList{"tcp1", "", "can1"};
}

void PointsNavigationTest::dropsOnCardsStartMigrations()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, target);
    QFETCH(int, matchMode);
    QFETCH(QString, matchText);
    QFETCH(QStringList, seenRoute);
    HostedPointsPage hosted(pointsProject(kTopologyPoints, kTopologyCards));
    hosted.switchTopology(true);
    // The item is looked up after the switch, as cards and channels exist only in topology mode.
    QTreeWidgetItem *item = itemOf(hosted.tree(), target);
    QVERIFY(item);
    const std::unique_ptr<QMimeData> data(dragData(format, payload));
    MigrationSeen seen;
    {
        ModalDialogDriver driver(readMigration(seen));
        const DragOutcome outcome = dragOnto(hosted.tree(), item, data.get());
        QVERIFY(outcome.moved);
        QVERIFY(outcome.dropped);
        // Already true when dragOnto returns, so the dialog ran as part of the drop and not later.
        QVERIFY(driver.answered());
    }
    QCOMPARE(seen.matchMode, matchMode);
    // An empty expectation means that the row makes no statement about the text.
    if (!matchText.isEmpty())
        QCOMPARE(seen.matchText, matchText);
    // For dropped names the source is the card those points use: T1 lies on tcp1.
    QCOMPARE(seen.sourceCard, seenRoute.at(0));
    if (matchMode == 1)
        QCOMPARE(seen.sourceEndpoint, seenRoute.at(1));
    QCOMPARE(seen.targetCard, seenRoute.at(2));
    // Only a key of three texts names a channel that the dialog can fill in as target endpoint.
    if (target.size() == 3)
        QCOMPARE(seen.targetEndpoint, target.at(2));
    QVERIFY(hosted.fixture.steps.isEmpty());
}

void PointsNavigationTest::onlyChannelItemsAreDragged()
{
    HostedPointsPage hosted(pointsProject(kTopologyPoints, kTopologyCards));
    hosted.switchTopology(true);
    QAbstractItemModel *model = hosted.tree()->model();
    // A key without an item gives an invalid index.
    const auto indexOf = [&hosted](const QStringList &key) {
        QTreeWidgetItem *item = itemOf(hosted.tree(), key);
        return item ? hosted.tree()->indexFromItem(item) : QModelIndex();
    };
    // The model hands over ownership of the data, so the test has to delete it.
    const std::unique_ptr<QMimeData> channel(model->mimeData({indexOf({"card", "can1", "CAN0"})}));
    QVERIFY(channel);
    QCOMPARE(channel->formats(), QStringList{kChannelMime});
    // The very payload that the drop tests feed in by hand, so what the tree gives out is also
    // what it takes.
    QCOMPARE(channel->data(kChannelMime), QByteArray(R"(["card","can1","CAN0"])"));
    for (const QStringList &key : {QStringList{"card", "can1"}, QStringList{"all"}, QStringList{"automatic"}}) {
        // Null data keeps Qt's item view from starting a drag, which is how cards and fixed
        // entries stay put.
        const std::unique_ptr<QMimeData> none(model->mimeData({indexOf(key)}));
        QVERIFY2(!none, qPrintable(key.join(QLatin1Char('/'))));
    }
}

void PointsNavigationTest::contextMenuOnCardsAndChannels_data()
{
    QTest::addColumn<bool>("topology");
    QTest::addColumn<QStringList>("key");
    QTest::addColumn<bool>("menu");
    QTest::newRow("card") << true << QStringList{"card", "tcp1"} << true;
    QTest::newRow("channel") << true << QStringList{"card", "can1", "CAN0"} << true;
    QTest::newRow("all") << true << QStringList{"all"} << false;
    QTest::newRow("parameters") << true << QStringList{"parameter"} << false;
    // Group mode has no routes, so even an item with a real key gets no menu.
    QTest::newRow("group") << false << QStringList{"group", "G"} << false;
    QTest::newRow("empty space") << true << QStringList() << false;
}

void PointsNavigationTest::contextMenuOnCardsAndChannels()
{
    QFETCH(bool, topology);
    QFETCH(QStringList, key);
    QFETCH(bool, menu);
    HostedPointsPage hosted(pointsProject(kTopologyPoints, kTopologyCards));
    hosted.switchTopology(topology);
    QTreeWidget *tree = hosted.tree();
    QTreeWidgetItem *item = key.isEmpty() ? nullptr : itemOf(tree, key);
    QVERIFY(key.isEmpty() || item);
    const QPoint position = itemCentre(tree, item);
    // Goes to the viewport, as a real right click would, with the same spot in local and in global
    // coordinates.
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, tree->viewport()->mapToGlobal(position));
    QApplication::sendEvent(tree->viewport(), &event);

    // The menu is open but does not block, so it can be looked up after the event returns. The
    // guarded pointer becomes null by itself once the menu is deleted.
    QPointer<LumoraQt::RoundMenu> opened = hosted.page->findChild<LumoraQt::RoundMenu *>(QStringLiteral("topologyRouteMenu"));
    QCOMPARE(bool(opened), menu);
    if (!menu) {
        // A right click that offers no menu must not change the scope either.
        QCOMPARE(currentKey(tree), QStringList{"all"});
        return;
    }
    // With a menu, the right click first makes the item current, so the scope shown is the one the
    // action works on.
    QCOMPARE(currentKey(tree), key);
    QCOMPARE(hosted.page->selection(), QList<QString>());
    QCOMPARE(opened->menuActions().size(), 1);
    QAction *migrate = opened->menuActions().first();
    QCOMPARE(migrate->text(), QStringLiteral("整组迁移连接/子通道…"));
    MigrationSeen seen;
    {
        ModalDialogDriver driver(readMigration(seen));
        // Runs the dialog to its end before returning, so the driver must already be in place.
        migrate->trigger();
        QVERIFY(driver.answered());
    }
    // The menu migrates by route even for a whole card, never by selected points.
    QCOMPARE(seen.matchMode, 1);
    QCOMPARE(seen.sourceCard, key.at(1));
    if (key.size() == 3)
        QCOMPARE(seen.sourceEndpoint, key.at(2));
    // The menu may already be gone after its action was triggered.
    if (opened)
        opened->close();
    // The deletion may wait for the event loop, so this keeps processing events until the pointer
    // is null.
    QTRY_VERIFY(!opened);
}

TMSL_TEST_MAIN(PointsNavigationTest)
#include "tst_points_navigation.moc"
