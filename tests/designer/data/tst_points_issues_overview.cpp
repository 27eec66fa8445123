// The issues overview at the top of the data points page: the count badges, the toggle, the flat
// issues list that keeps its items and its current issue across refreshes, the action buttons and
// what a click or an action asks of the workspace.
#include "designer/data/data_points_page.h"

#include "kit/notice/info_badge.h"
#include "tests/designer/data/points_page_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The message is built from the code and the id, so "point.test" and "P0" give "point.test of P0".
// A test that needs other wording overwrites the field afterwards. Location and target stay empty
// unless passed.
ProjectIssue makeIssue(ProjectOwnerKind kind, const QString &id, const QString &code, const QString &location = {},
                       const QString &target = {})
{
    ProjectIssue issue;
    issue.code = code;
    issue.ownerKind = kind;
    issue.ownerId = id;
    issue.location = location;
    issue.target = target;
    issue.message = QStringLiteral("%1 of %2").arg(code, id);
    return issue;
}

// The ids run from P0 to P(count - 1) while code, location and target stay equal, so the id alone
// tells these issues apart.
QList<ProjectIssue> pointIssues(int count)
{
    QList<ProjectIssue> issues;
    for (int index = 0; index < count; ++index)
        issues.append(makeIssue(ProjectOwnerKind::Point, QStringLiteral("P%1").arg(index), QStringLiteral("point.test")));
    return issues;
}

struct Overview {
    explicit Overview(const QByteArray &points = {}) : hosted(pointsProject(points)) {}

    QTreeWidget *tree() const { return hosted.page->findChild<QTreeWidget *>(QStringLiteral("projectIssues")); }
    QAbstractButton *button(const char *name) const
    {
        // Looks the button up by object name, so these tests depend on the names the page gives
        // its widgets.
        return hosted.page->findChild<QAbstractButton *>(QLatin1String(name));
    }
    // Hands the page the same project again with another issue list, so a difference seen after
    // show() comes from the issues alone.
    void show(const QList<ProjectIssue> &issues) { hosted.page->refresh(hosted.fixture.project, issues, {}); }
    // Gives -1 when the tree has no current item.
    int currentIndex() const { return tree()->indexOfTopLevelItem(tree()->currentItem()); }

    HostedPointsPage hosted;
};

} // namespace

// Qt Test calls a slot ending in _data first to fill the rows for its namesake. Each test builds
// its own Overview, so no state passes from one to the next.
class PointsIssuesOverviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void overviewIsSetUp();
    void toggleShowsThePanel();
    void noIssues();
    void fewerIssuesReuseTheFirstItems();
    void currentIssueIsFoundByItsKey();
    void buttonsFollowKindAndCode_data();
    void buttonsFollowKindAndCode();
    void clickFollowsAllButWidgetIssues_data();
    void clickFollowsAllButWidgetIssues();
    void actionsOnTheCurrentIssue();
    void createMissingPointFromAWidgetIssue();
};

void PointsIssuesOverviewTest::overviewIsSetUp()
{
    // D1 has a binding and F1 an expression, which makes two points in total, one device point,
    // one calculated point and no parameter.
    Overview overview(R"([{"name": "D1", "binding": {}}, {"name": "F1", "expression": "1"}])");
    QStringList names;
    QStringList counts;
    // Name and text are read in the same pass, so equal positions in the two lists belong to the
    // same badge.
    for (auto *badge : overview.hosted.page->findChildren<LumoraQt::InfoBadge *>()) {
        names.append(badge->accessibleName());
        counts.append(badge->text());
    }
    QCOMPARE(names, (QStringList{"总点数", "设备数据", "计算表达式", "工程参数"}));
    QCOMPARE(counts, (QStringList{"2", "1", "1", "0"}));
    QStringList titles;
    // Only direct children are searched, which keeps out labels nested deeper in the page. The
    // badges are labels too and have to be skipped by type.
    for (QLabel *label : overview.hosted.page->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<LumoraQt::InfoBadge *>(label))
            titles.append(label->text());
    QCOMPARE(titles, (QStringList{"总点数", "设备数据", "计算表达式", "工程参数"}));

    QAbstractButton *toggle = overview.button("projectIssuesToggle");
    QVERIFY(toggle->isCheckable());
    QVERIFY(!toggle->isChecked());
    QTreeWidget *tree = overview.tree();
    QCOMPARE(tree->columnCount(), 2);
    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("对象"));
    QCOMPARE(tree->headerItem()->text(1), QStringLiteral("待处理异常"));
    QCOMPARE(tree->columnWidth(0), 180);
    QVERIFY(tree->header()->stretchLastSection());
    QVERIFY(!tree->rootIsDecorated());
    QCOMPARE(tree->maximumHeight(), 148);
    QCOMPARE(overview.button("revealIssueWidget")->text(), QStringLiteral("定位到画布控件"));
    QCOMPARE(overview.button("createMissingPoint")->text(), QStringLiteral("以此名称补建数据点"));
}

void PointsIssuesOverviewTest::toggleShowsThePanel()
{
    Overview overview;
    auto *panel = overview.hosted.page->findChild<QWidget *>(QStringLiteral("projectIssuesPanel"));
    // isHidden() reads the widget's own state, while isVisible() also needs all its parents to be
    // shown.
    QVERIFY(panel->isHidden());
    overview.button("projectIssuesToggle")->click();
    QVERIFY(panel->isVisible());
    // A refresh while the panel is open must not close it again.
    overview.show(pointIssues(2));
    QVERIFY(panel->isVisible());
    overview.button("projectIssuesToggle")->click();
    QVERIFY(panel->isHidden());
}

void PointsIssuesOverviewTest::noIssues()
{
    Overview overview;
    QCOMPARE(overview.button("projectIssuesToggle")->text(), QStringLiteral("待处理异常 (0)"));
    QCOMPARE(overview.tree()->topLevelItemCount(), 0);
    QVERIFY(!overview.tree()->currentItem());
    // The panel is still closed here, so isVisible() would be false for an offered button as well.
    // Only isHidden() tells whether the button itself was withdrawn.
    QVERIFY(overview.button("revealIssueWidget")->isHidden());
    QVERIFY(overview.button("createMissingPoint")->isHidden());
    QSignalSpy navigate(overview.hosted.page.data(), &DataPointsPage::navigate);
    // Calls the action directly, since both buttons are hidden. With no current issue, neither
    // form may emit navigate.
    overview.hosted.page->issueAction(false);
    overview.hosted.page->issueAction(true);
    QCOMPARE(navigate.size(), 0);
}

void PointsIssuesOverviewTest::fewerIssuesReuseTheFirstItems()
{
    Overview overview;
    overview.show(pointIssues(5));
    QCOMPARE(overview.button("projectIssuesToggle")->text(), QStringLiteral("待处理异常 (5)"));
    // The item pointers are kept across the next refresh. Finding the same pointers afterwards
    // proves that the rows were refilled and not rebuilt.
    QTreeWidgetItem *first = overview.tree()->topLevelItem(0);
    QTreeWidgetItem *second = overview.tree()->topLevelItem(1);
    QList<ProjectIssue> two{makeIssue(ProjectOwnerKind::Alarm, "A1", "alarm.test"),
                            makeIssue(ProjectOwnerKind::Rule, "R1", "rule.test")};
    // Differs from the generated "rule.test of R1", so the checks below show that column and
    // tooltip take the message itself.
    two[1].message = QStringLiteral("a long message");
    overview.show(two);
    QCOMPARE(overview.tree()->topLevelItemCount(), 2);
    QCOMPARE(overview.tree()->topLevelItem(0), first);
    QCOMPARE(overview.tree()->topLevelItem(1), second);
    QCOMPARE(second->text(0), QStringLiteral("R1"));
    QCOMPARE(second->text(1), QStringLiteral("a long message"));
    QCOMPARE(second->toolTip(1), QStringLiteral("a long message"));
    // The key holds the owner kind as a number (2 for a rule), the owner id, the code, the
    // location and the target. The message is not part of it.
    QCOMPARE(second->data(0, Qt::UserRole).toStringList(), (QStringList{"2", "R1", "rule.test", "", ""}));
    QCOMPARE(overview.button("projectIssuesToggle")->text(), QStringLiteral("待处理异常 (2)"));
}

void PointsIssuesOverviewTest::currentIssueIsFoundByItsKey()
{
    Overview overview;
    QList<ProjectIssue> issues = pointIssues(4);
    overview.show(issues);
    // The first issue becomes current when a list arrives and nothing was current before.
    QCOMPARE(overview.currentIndex(), 0);
    overview.tree()->setCurrentItem(overview.tree()->topLevelItem(2));

    // Moved to the front, with another message: still the same issue.
    ProjectIssue moved = issues.takeAt(2);
    // The message is outside the key, so rewording it must not lose the current issue.
    moved.message = QStringLiteral("reworded");
    issues.prepend(moved);
    // The order is now P2, P0, P1, P3, and the current P2 has gone from index 2 to index 0.
    overview.show(issues);
    QCOMPARE(overview.currentIndex(), 0);
    overview.tree()->setCurrentItem(overview.tree()->topLevelItem(3));

    // Another target makes it another issue.
    issues[3].target = QStringLiteral("other");
    // The key of the current P3 now ends in "other", so its old key matches nothing and the first
    // issue becomes current.
    overview.show(issues);
    QCOMPARE(overview.currentIndex(), 0);

    overview.tree()->setCurrentItem(overview.tree()->topLevelItem(1));
    // Index 1 holds P0 after the reordering. Removing the current issue falls back to the first
    // one in the same way.
    issues.removeAt(1);
    overview.show(issues);
    QCOMPARE(overview.currentIndex(), 0);
}

void PointsIssuesOverviewTest::buttonsFollowKindAndCode_data()
{
    // The kind travels as a plain number and is cast back in the test: 0 is a point, 1 an alarm, 2
    // a rule and 3 a widget.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("reveal");
    QTest::addColumn<bool>("create");
    // Revealing needs a widget issue, and creating needs the code "point.missing" as well. The
    // point and rule rows carry that code too and still get neither button.
    QTest::newRow("widget, missing point") << 3 << "point.missing" << true << true;
    QTest::newRow("widget, other code") << 3 << "widget.binding" << true << false;
    QTest::newRow("point") << 0 << "point.missing" << false << false;
    QTest::newRow("alarm") << 1 << "alarm.point" << false << false;
    QTest::newRow("rule") << 2 << "point.missing" << false << false;
}

void PointsIssuesOverviewTest::buttonsFollowKindAndCode()
{
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(bool, reveal);
    QFETCH(bool, create);
    Overview overview;
    // The leading point issue becomes current first, so both buttons start hidden and the later
    // change comes from selecting the second row.
    overview.show({makeIssue(ProjectOwnerKind::Point, "P", "point.test"),
                   makeIssue(ProjectOwnerKind(kind), "X", code, "mbWritePoint", "Speed")});
    QVERIFY(overview.button("revealIssueWidget")->isHidden());
    overview.tree()->setCurrentItem(overview.tree()->topLevelItem(1));
    QCOMPARE(!overview.button("revealIssueWidget")->isHidden(), reveal);
    QCOMPARE(!overview.button("createMissingPoint")->isHidden(), create);
    // A refresh that keeps the issue keeps the buttons.
    overview.show({makeIssue(ProjectOwnerKind(kind), "X", code, "mbWritePoint", "Speed")});
    // The issue went from index 1 to index 0 but kept its key, so it is still current.
    QCOMPARE(!overview.button("revealIssueWidget")->isHidden(), reveal);
    QCOMPARE(!overview.button("createMissingPoint")->isHidden(), create);
}

void PointsIssuesOverviewTest::clickFollowsAllButWidgetIssues_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("follows");
    QTest::newRow("point") << 0 << true;
    QTest::newRow("alarm") << 1 << true;
    QTest::newRow("rule") << 2 << true;
    QTest::newRow("widget") << 3 << false;
}

void PointsIssuesOverviewTest::clickFollowsAllButWidgetIssues()
{
    QFETCH(int, kind);
    QFETCH(bool, follows);
    Overview overview;
    // The tree must be on screen before it can be clicked, so the panel is opened first.
    overview.button("projectIssuesToggle")->click();
    overview.show({makeIssue(ProjectOwnerKind::Point, "P", "point.test"),
                   makeIssue(ProjectOwnerKind(kind), "Owner", "some.code", "binding.expression", "T")});
    QSignalSpy navigate(overview.hosted.page.data(), &DataPointsPage::navigate);
    QTreeWidget *tree = overview.tree();
    // The rectangle is in viewport coordinates, which is why the click goes to the viewport and
    // not to the tree.
    const QRect rect = tree->visualItemRect(tree->topLevelItem(1));
    QVERIFY(rect.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    // A widget issue still becomes current on a click. Only the navigation is left out, as its
    // buttons offer the actions.
    QCOMPARE(overview.currentIndex(), 1);
    QCOMPARE(navigate.size(), follows ? 1 : 0);
    if (follows) {
        QCOMPARE(navigate.first().at(0).value<ProjectOwnerKind>(), ProjectOwnerKind(kind));
        QCOMPARE(navigate.first().at(1).toString(), QStringLiteral("Owner"));
        QCOMPARE(navigate.first().at(2).toString(), QStringLiteral("binding.expression"));
    }
    navigate.clear();
    // Which gesture activates an item depends on the platform style, so the signal is emitted
    // directly. The spy was cleared before, so the count covers the activation alone.
    Q_EMIT tree->itemActivated(tree->topLevelItem(1), 0);
    QCOMPARE(navigate.size(), follows ? 1 : 0);
}

void PointsIssuesOverviewTest::actionsOnTheCurrentIssue()
{
    Overview overview;
    // The first issue, w1, becomes current, so the expected values below are w1's and not those of
    // the missing point w2.
    overview.show({makeIssue(ProjectOwnerKind::Widget, "w1", "widget.binding", "binding.key"),
                   makeIssue(ProjectOwnerKind::Widget, "w2", "point.missing", "binding.expression", "Temp")});
    QSignalSpy navigate(overview.hosted.page.data(), &DataPointsPage::navigate);
    overview.button("projectIssuesToggle")->click();
    overview.button("revealIssueWidget")->click();
    QCOMPARE(navigate.size(), 1);
    QCOMPARE(navigate.first().at(0).value<ProjectOwnerKind>(), ProjectOwnerKind::Widget);
    QCOMPARE(navigate.first().at(1).toString(), QStringLiteral("w1"));
    QCOMPARE(navigate.first().at(2).toString(), QStringLiteral("binding.key"));
    // Creating is only for a missing point; otherwise the action only navigates.
    overview.hosted.page->issueAction(true);
    // The current issue has the code "widget.binding", so asking to create navigates a second time
    // and records no step.
    QCOMPARE(navigate.size(), 2);
    QVERIFY(overview.hosted.fixture.steps.isEmpty());
}

void PointsIssuesOverviewTest::createMissingPointFromAWidgetIssue()
{
    Overview overview(R"([{"name": "A", "initialValue": 0}])");
    overview.show({makeIssue(ProjectOwnerKind::Widget, "w1", "point.missing", "mbWritePoint", "Speed")});
    overview.button("projectIssuesToggle")->click();
    QSignalSpy navigate(overview.hosted.page.data(), &DataPointsPage::navigate);
    overview.button("createMissingPoint")->click();
    // Creating replaces the navigation; the page stays where it is and selects the new point
    // instead.
    QCOMPARE(navigate.size(), 0);
    QCOMPARE(overview.hosted.fixture.steps.size(), 1);
    QCOMPARE(overview.hosted.fixture.steps.first().label, QString());
    const QJsonArray points = storedPoints(overview.hosted.fixture.project);
    QCOMPARE(points.size(), 2);
    // The new point is appended after A. Its name is the issue's target, not the owner id w1, and
    // for the location "mbWritePoint" its binding starts with the Modbus parse mode.
    QCOMPARE(points.at(1).toObject(), objectFromJson(R"({"name": "Speed", "binding": {"parseMode": "Modbus"}})"));
    QCOMPARE(overview.hosted.page->selection(), QList<QString>{QStringLiteral("Speed")});
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included here.
TMSL_TEST_MAIN(PointsIssuesOverviewTest)
#include "tst_points_issues_overview.moc"
