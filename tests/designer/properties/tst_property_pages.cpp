// The page rows of a page container: which buttons a page allows, renaming, the start page and the
// edited page, and automation rules that follow their page through removals and moves.
#include "designer/properties/property_editor.h"

#include "designer/canvas/canvas_item.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/theme.h"
#include "tests/designer/properties/property_form_fixture.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace tmsl;
using tmsl::test::PropertyFormFixture;

namespace {

// The rule tests compare these objects whole, so a key added here reaches the input and the
// expected value alike. Page numbers are zero-based, and an index past the last page is a legal
// argument: rulesFollowTheirPage passes 7 for a container of three pages.
QJsonObject pageRule(const QString &trigger, const QString &container, int tabIndex)
{
    return QJsonObject{{"trigger", trigger}, {"tabWidgetId", container}, {"tabIndex", tabIndex}};
}

// Stops at the end of the array or after count elements, whichever comes first, so a result that
// is too short gives a shorter slice and a failed comparison, not a read past the end. With eight
// rules, slice(after, 4, 4) holds elements 4 to 7.
QJsonArray slice(const QJsonArray &array, qsizetype from, qsizetype count)
{
    QJsonArray part;
    for (qsizetype index = from; index < array.size() && index < from + count; ++index)
        part.append(array.at(index));
    return part;
}

// A missing or non-numeric tabIndex reads as -99, and so does an element that is no object. The
// value must differ from -1, which the tests expect for a rule without a page; otherwise a lost
// field would pass as a cleared one.
QList<int> tabIndices(const QJsonArray &rules)
{
    QList<int> indices;
    for (const QJsonValue &rule : rules)
        indices.append(rule.toObject().value(QStringLiteral("tabIndex")).toInt(-99));
    return indices;
}

} // namespace

// Each test places a TabWidget, shows it in the editor and drives the page rows through their row
// keys or object names. The outcome is read in two places: the item or the project's logic for
// what was stored, and fixture.modified for what was announced. Widgets are looked up again after
// settle(), because the form may have been rebuilt by then.
class TestPropertyPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The theme belongs to a process-wide singleton, so it is set again before each test function
    // and data row instead of being inherited from the one before.
    void init() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    // Removing needs more than one page, moving earlier needs a page before this one, and moving
    // later needs one after it. Page 1 of A, B, C therefore allows the three, page 0 loses
    // "previous", page 2 loses "next", and a lone page loses them all.
    void pageButtonsFollowThePageAndCount_data()
    {
        QTest::addColumn<QString>("names");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::newRow("one page") << QStringLiteral("Only") << 0 << false << false << false;
        QTest::newRow("first of three") << QStringLiteral("A\nB\nC") << 0 << true << false << true;
        QTest::newRow("middle of three") << QStringLiteral("A\nB\nC") << 1 << true << true << true;
        QTest::newRow("last of three") << QStringLiteral("A\nB\nC") << 2 << true << true << false;
    }
    void pageButtonsFollowThePageAndCount()
    {
        QFETCH(QString, names);
        QFETCH(int, page);
        PropertyFormFixture fixture;
        CanvasItem *tabs = fixture.place(QStringLiteral("TabWidget"), {{"tabNames", names}});
        // Set before showItem, so the test sees the form as it is first built for this page, not
        // the result of a later page switch.
        tabs->setEditorPage(page);
        fixture.editor.showItem(tabs);
        auto *add = fixture.child<LumoraQt::ToolButton>(QStringLiteral("addTabPage"));
        QVERIFY(add);
        QVERIFY(add->isEnabled());
        // QTEST compares with the column of that name in the current data row, which is why the
        // three flags are not fetched above.
        QTEST(fixture.child<LumoraQt::ToolButton>(QStringLiteral("removeTabPage"))->isEnabled(), "remove");
        QTEST(fixture.child<LumoraQt::ToolButton>(QStringLiteral("moveTabPagePrevious"))->isEnabled(), "previous");
        QTEST(fixture.child<LumoraQt::ToolButton>(QStringLiteral("moveTabPageNext"))->isEnabled(), "next");
        // The property tabNames holds the names of the whole container, one per line, while the
        // edit under the same key holds just the edited page's name: "A\nB\nC" with page 1 shows
        // "B".
        QCOMPARE(fixture.field<LumoraQt::LineEdit>(QStringLiteral("tabNames"))->text(),
                 names.split(QLatin1Char('\n')).at(page));
        QCOMPARE(fixture.field<LumoraQt::ComboBox>(QStringLiteral("editorPage"))->currentIndex(), page);
        // Building the form fills edits and boxes with values; none of that may count as a change
        // of the project.
        QVERIFY(fixture.modified.isEmpty());
    }

    // The edited page is B in each row. Blanks leave no name at all, and "  B " trims to the name
    // the page already has, so none of the three is a rename.
    void refusedRenameRestoresTheName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("blanks only") << QStringLiteral("   ");
        QTest::newRow("unchanged name") << QStringLiteral("B");
        QTest::newRow("unchanged after trimming") << QStringLiteral("  B ");
    }
    void refusedRenameRestoresTheName()
    {
        QFETCH(QString, typed);
        PropertyFormFixture fixture;
        CanvasItem *tabs = fixture.place(QStringLiteral("TabWidget"), {{"tabNames", "A\nB"}});
        tabs->setEditorPage(1);
        fixture.editor.showItem(tabs);
        auto *name = fixture.field<LumoraQt::LineEdit>(QStringLiteral("tabNames"));
        name->setText(typed);
        // Emitted by hand in place of the Return key or the loss of focus that ends an edit.
        Q_EMIT name->editingFinished();
        // The edit is put back at once, without settle(): a refused rename changes nothing, so no
        // rebuild would come to correct the text.
        QCOMPARE(name->text(), QStringLiteral("B"));
        QCOMPARE(tabs->tabPageNames(), QStringList({"A", "B"}));
        QVERIFY(fixture.modified.isEmpty());
    }

    void renamingAPageIsOneStepAndRebuildsTheForm()
    {
        PropertyFormFixture fixture;
        CanvasItem *tabs = fixture.place(QStringLiteral("TabWidget"), {{"tabNames", "A\nB"}});
        fixture.editor.showItem(tabs);
        auto *name = fixture.field<LumoraQt::LineEdit>(QStringLiteral("tabNames"));
        name->setText(QStringLiteral("Motor"));
        Q_EMIT name->editingFinished();
        QCOMPARE(tabs->tabPageNames(), QStringList({"Motor", "B"}));
        // One entry with an empty label: the rename is announced once and, unlike the start page
        // commit further down, names no property.
        QCOMPARE(fixture.modifiedLabels(), QStringList{QString()});
        // The page selector still has to learn the new name. That happens in the deferred rebuild,
        // so the box is fetched only after settle().
        fixture.settle();
        QCOMPARE(fixture.field<LumoraQt::ComboBox>(QStringLiteral("editorPage"))->itemText(0), QStringLiteral("Motor"));
    }

    // The edited page starts at 0 and ends at 2, so the new page is both appended and selected.
    // Its name is left open here; only the count is checked.
    void addingAPageShowsItLast()
    {
        PropertyFormFixture fixture;
        CanvasItem *tabs = fixture.place(QStringLiteral("TabWidget"), {{"tabNames", "A\nB"}});
        fixture.editor.showItem(tabs);
        fixture.child<LumoraQt::ToolButton>(QStringLiteral("addTabPage"))->click();
        QCOMPARE(tabs->tabPageNames().size(), 3);
        QCOMPARE(fixture.modifiedLabels(), QStringList{QString()});
        fixture.settle();
        auto *selector = fixture.field<LumoraQt::ComboBox>(QStringLiteral("editorPage"));
        QCOMPARE(selector->count(), 3);
        QCOMPARE(selector->currentIndex(), 2);
        QVERIFY(fixture.child<LumoraQt::ToolButton>(QStringLiteral("removeTabPage"))->isEnabled());
    }

    // The expected list gives the tabIndex of the first three rules, which start at 0, 1 and 2.
    // Removing page 1 leaves 0 alone, turns 1 into -1 and pulls 2 down to 1.
    void rulesFollowTheirPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("remove page 1") << 1 << QStringLiteral("removeTabPage") << QList<int>{0, -1, 1}
                                       << QStringList{"A", "C"};
        // A, B, C becomes A, C, B. The rule on B goes from 1 to 2 and the rule on C from 2 to 1,
        // so the list reads 0, 2, 1: it is indexed by rule, not by new position.
        QTest::newRow("move page 2 earlier") << 2 << QStringLiteral("moveTabPagePrevious") << QList<int>{0, 2, 1}
                                             << QStringList{"A", "C", "B"};
        QTest::newRow("move page 0 later") << 0 << QStringLiteral("moveTabPageNext") << QList<int>{1, 0, 2}
                                           << QStringList{"B", "A", "C"};
        QTest::newRow("remove page 0") << 0 << QStringLiteral("removeTabPage") << QList<int>{-1, 0, 1}
                                       << QStringList{"B", "C"};
    }
    void rulesFollowTheirPage()
    {
        QFETCH(int, page);
        QFETCH(QString, button);
        QFETCH(QList<int>, expected);
        PropertyFormFixture fixture;
        // The ids are given explicitly because rules refer to their container by id; "others" has
        // as many pages as "tabs", so only the id tells their rules apart.
        CanvasItem *tabs = fixture.place(QStringLiteral("TabWidget"), {{"tabNames", "A\nB\nC"}}, QStringLiteral("tabs"));
        fixture.place(QStringLiteral("TabWidget"), {{"tabNames", "X\nY\nZ"}}, QStringLiteral("others"));
        // These entries must come back unchanged: a rule of another container, two rules whose
        // triggers do not follow pages although they name "tabs" and an index, and an element that
        // is no object. Rewriting by container id alone would alter the second and third.
        const QJsonArray untouched{
            pageRule(QStringLiteral("pageEnter"), QStringLiteral("others"), 1),
            pageRule(QStringLiteral("startup"), QStringLiteral("tabs"), 1),
            pageRule(QStringLiteral("conditionRising"), QStringLiteral("tabs"), 2),
            QStringLiteral("not a rule"),
        };
        // The last rule names a page that does not exist: it names none afterwards.
        QJsonArray rules{pageRule(QStringLiteral("pageEnter"), QStringLiteral("tabs"), 0),
                         pageRule(QStringLiteral("pageLeave"), QStringLiteral("tabs"), 1),
                         pageRule(QStringLiteral("periodic"), QStringLiteral("tabs"), 2),
                         pageRule(QStringLiteral("pageEnter"), QStringLiteral("tabs"), 7)};
        for (const QJsonValue &rule : untouched)
            rules.append(rule);
        fixture.project.logic.insert(QStringLiteral("rules"), rules);
        tabs->setEditorPage(page);
        fixture.editor.showItem(tabs);
        fixture.child<LumoraQt::ToolButton>(button)->click();
        QTEST(tabs->tabPageNames(), "names");
        const QJsonArray after = fixture.project.logic.value(QStringLiteral("rules")).toArray();
        // The rule of a removed page stays in the list with index -1; dropping it would shift the
        // slices compared below.
        QCOMPARE(after.size(), rules.size());
        // Index 7 lies outside the three pages in each row, so the fourth rule ends at -1 even
        // when pages are only moved.
        QCOMPARE(tabIndices(slice(after, 0, 4)), expected + QList<int>{-1});
        QCOMPARE(slice(after, 4, untouched.size()), untouched);
        // The page change and the rewritten rules share one announcement.
        QCOMPARE(fixture.modifiedLabels(), QStringList{QString()});
    }

    // The logic object exists but has no "rules" key. Removing a page must not leave an empty list
    // behind, which would change the stored project for nothing.
    void aProjectWithoutRulesKeepsNone()
    {
        PropertyFormFixture fixture;
        CanvasItem *tabs = fixture.place(QStringLiteral("TabWidget"), {{"tabNames", "A\nB"}});
        fixture.project.logic.insert(QStringLiteral("points"), QJsonArray());
        fixture.editor.showItem(tabs);
        fixture.child<LumoraQt::ToolButton>(QStringLiteral("removeTabPage"))->click();
        QCOMPARE(tabs->tabPageNames(), QStringList{"B"});
        QVERIFY(!fixture.project.logic.contains(QStringLiteral("rules")));
    }

    void theStartPageIsAPropertyCommit()
    {
        PropertyFormFixture fixture;
        CanvasItem *tabs = fixture.place(QStringLiteral("TabWidget"), {{"tabNames", "A\nB\nC"}, {"currentTab", 7}},
                                         QStringLiteral("tabs"));
        fixture.editor.showItem(tabs);
        auto *start = fixture.field<LumoraQt::ComboBox>(QStringLiteral("currentTab"));
        QCOMPARE(start->objectName(), QStringLiteral("tabStartupPage"));
        // A stored index beyond the pages shows the last page and writes nothing.
        QCOMPARE(start->currentIndex(), 2);
        QVERIFY(fixture.modified.isEmpty());
        // Moves the box from the clamped 2 to 1, a real change of index. Only now is the stored 7
        // replaced, and the label carries the item id and the property key.
        start->setCurrentIndex(1);
        QCOMPARE(tabs->properties.value(QStringLiteral("currentTab")).toInt(), 1);
        QCOMPARE(fixture.modifiedLabels(), QStringList{QStringLiteral("property:tabs:currentTab:")});
    }

    // The edited page lives in the item's editorPage member and is a matter of the design view, so
    // choosing it announces nothing, even after the deferred form work has run. The rows still
    // follow: page 2 shows the name C and cannot move later.
    void theEditedPageIsNoChangeOfTheProject()
    {
        PropertyFormFixture fixture;
        CanvasItem *tabs = fixture.place(QStringLiteral("TabWidget"), {{"tabNames", "A\nB\nC"}});
        fixture.editor.showItem(tabs);
        auto *selector = fixture.field<LumoraQt::ComboBox>(QStringLiteral("editorPage"));
        QCOMPARE(selector->objectName(), QStringLiteral("tabPageSelector"));
        selector->setCurrentIndex(2);
        QCOMPARE(tabs->editorPage, 2);
        fixture.settle();
        QVERIFY(fixture.modified.isEmpty());
        QCOMPARE(fixture.field<LumoraQt::LineEdit>(QStringLiteral("tabNames"))->text(), QStringLiteral("C"));
        QVERIFY(!fixture.child<LumoraQt::ToolButton>(QStringLiteral("moveTabPageNext"))->isEnabled());
    }
};

// The class with Q_OBJECT is declared in this source file, so the generated moc code has to be
// included at its end.
TMSL_TEST_MAIN(TestPropertyPages)
#include "tst_property_pages.moc"
