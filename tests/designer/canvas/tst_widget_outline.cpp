/*
 * Drives a widget outline against real canvas items loaded from JSON and checks that tree rows,
 * selection, filter and action buttons agree with the scene. Most cases build an OutlineRun, which
 * joins a scene and an outline through the scene's selectionChanged signal, then act on one side
 * and read the other. Rows are looked up by widget id, and whole trees are compared as text
 * through treeRows. Language, translators and theme belong to the whole process, so the cases that
 * change them also have to put them back before the next case runs.
 */
#include "designer/canvas/widget_outline.h"

#include "core/catalog/widget_meta.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "kit/button/button.h"
#include "kit/edit/line_edit.h"
#include "kit/theme.h"

#include <QCoreApplication>
#include <QSignalBlocker>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTreeWidget>

#include <functional>
#include <optional>

#include "tests/designer/canvas/design_scene_fixture.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/language_scope.h"

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A card holding a group box with two buttons, nested page containers and a top-level label.
const QByteArray outlineProject = R"([
    {"id": "card", "type": "CardContainer", "geometry": {"x": 20, "y": 20, "w": 400, "h": 300},
     "properties": {"title": "参数"},
     "children": [{"id": "group", "type": "GroupBox", "geometry": {"x": 13, "y": 47, "w": 300, "h": 200},
                   "properties": {"title": "电机"},
                   "children": [
                       {"id": "start", "type": "PushButton", "geometry": {"x": 21, "y": 33, "w": 100, "h": 30},
                        "properties": {"text": "启动"}},
                       {"id": "stop", "type": "PushButton", "geometry": {"x": 21, "y": 90, "w": 100, "h": 30},
                        "properties": {"text": "停止"}}]}]},
    {"id": "outer", "type": "TabWidget", "geometry": {"x": 450, "y": 20, "w": 420, "h": 400},
     "properties": {"tabNames": "概览\n设置"},
     "children": [
         {"id": "first", "type": "Label", "geometry": {"x": 10, "y": 60, "w": 100, "h": 30}},
         {"id": "inner", "type": "TabWidget", "tabIndex": 1, "geometry": {"x": 10, "y": 60, "w": 380, "h": 300},
          "properties": {"tabNames": "甲\n乙"},
          "children": [
              {"id": "a1", "type": "Label", "geometry": {"x": 10, "y": 60, "w": 100, "h": 30}},
              {"id": "b1", "type": "Label", "tabIndex": 1, "geometry": {"x": 10, "y": 60, "w": 100, "h": 30}},
              {"id": "b2", "type": "Label", "tabIndex": 1, "geometry": {"x": 10, "y": 120, "w": 100, "h": 30}}]}]},
    {"id": "plain", "type": "Label", "geometry": {"x": 40, "y": 400, "w": 100, "h": 30}}
])";

// A loaded scene with an outline attached, built anew by the tests that need one. The outline is
// declared after the scene and therefore destroyed first, so the scene still exists while the
// outline goes away.
struct OutlineRun {
    DesignScene scene;
    WidgetOutline outline;

    OutlineRun()
    {
        // A failed check inside a constructor would only leave the constructor, and the test would
        // carry on with an empty scene. Ending the program keeps a broken project text from
        // showing up as unrelated failures later.
        if (!scene.loadWidgets(arrayFromJson(outlineProject)))
            qFatal("outline project did not load");
        // What the design page does: the outline follows the scene's selection.
        QObject::connect(&scene, &QGraphicsScene::selectionChanged, &outline, &WidgetOutline::syncSelection);
        // Attaching the scene after loading also fills the tree: the tests read rows straight
        // after construction without calling rebuild.
        outline.setScene(&scene);
    }
    CanvasItem *item(const char *id) { return scene.findItem(QString::fromLatin1(id)); }
    // The row is looked up again at every call, so a test can ask for it after a rebuild or a move
    // without keeping a row pointer across the change. The id has to be the current one; after a
    // rename the old id finds no item.
    QTreeWidgetItem *node(const char *id) { return outline.nodeOf(item(id)); }
};

// Expected labels are read from the registry at the time of the call, so they follow the language
// in force. The type has to be a registered one, because the result of find is dereferenced at
// once.
QString displayNameOf(const char *type)
{
    return WidgetRegistry::instance().find(QString::fromLatin1(type))->displayName;
}

// Every row as the tree shows it, nested by indentation, with its flags.
QStringList treeRows(const QTreeWidget *tree)
{
    QStringList rows;
    // The visitor is a std::function because it calls itself through the captured name, which a
    // lambda held in an auto variable cannot do.
    const std::function<void(const QTreeWidgetItem *, int)> visit = [&](const QTreeWidgetItem *node, int depth) {
        // The start button sits two levels deep, so its line is two spaces, "start · 启动", a bar,
        // the tool tip, a bar and then the flags, such as "s" when it is selected. All six values
        // go into one arg call, so a percent sign in a caption is not taken for a placeholder.
        rows << QStringLiteral("%1%2|%3|%4%5%6")
                    .arg(QString(depth, QLatin1Char(' ')), node->text(0), node->toolTip(0),
                         node->isHidden() ? QStringLiteral("h") : QString(),
                         node->isExpanded() ? QStringLiteral("e") : QString(),
                         node->isSelected() ? QStringLiteral("s") : QString());
        for (int i = 0; i < node->childCount(); ++i)
            visit(node->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        visit(tree->topLevelItem(i), 0);
    return rows;
}

} // namespace

// Slots ending in _data fill the table for the slot of the same name, which then runs once per
// row. The class has no members, so nothing passes from one test to the next except what is
// changed process-wide.
class TstWidgetOutline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outlineIsBuiltAsLaidOut()
    {
        WidgetOutline outline;
        QCOMPARE(outline.objectName(), QStringLiteral("widgetOutline"));
        QCOMPARE(outline.layout()->contentsMargins(), QMargins(8, 4, 4, 8));
        QCOMPARE(outline.layout()->spacing(), 6);
        QCOMPARE(outline.searchBox()->objectName(), QStringLiteral("outlineSearch"));
        QCOMPARE(outline.searchBox()->placeholderText(), QStringLiteral("搜索控件 ID / 名称"));
        const QList<QPair<LumoraQt::TransparentToolButton *, QString>> buttons{
            {outline.moveUpButton(), QStringLiteral("outlineMoveUp")},
            {outline.moveDownButton(), QStringLiteral("outlineMoveDown")},
            {outline.pullOutButton(), QStringLiteral("outlinePullOut")}};
        for (const auto &[button, name] : buttons) {
            QCOMPARE(button->objectName(), name);
            QCOMPARE(button->size(), QSize(28, 28));
            // With no scene there is no selection to move, so the buttons have to start out
            // disabled rather than wait for a first update.
            QVERIFY(!button->isEnabled());
        }
        QTreeWidget *tree = outline.tree();
        QCOMPARE(tree->objectName(), QStringLiteral("outlineTree"));
        QVERIFY(tree->isHeaderHidden());
        QCOMPARE(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(tree->indentation(), 14);
        QCOMPARE(tree->iconSize(), QSize(16, 16));
        QCOMPARE(tree->contextMenuPolicy(), Qt::CustomContextMenu);
        // No scene: nothing to do, nothing breaks.
        outline.rebuild();
        outline.syncSelection();
        outline.moveSelectedBy(1);
        outline.moveSelectedOut();
        QCOMPARE(tree->topLevelItemCount(), 0);
    }

    void treeNestsLikeTheContainers()
    {
        OutlineRun run;
        QTreeWidget *tree = run.outline.tree();
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(tree->topLevelItem(0), run.node("card"));
        QCOMPARE(run.node("group")->parent(), run.node("card"));
        QCOMPARE(run.node("stop")->parent(), run.node("group"));
        QCOMPARE(run.node("b2")->parent(), run.node("inner"));
        QCOMPARE(run.node("start")->toolTip(0), QStringLiteral("%1 (start)").arg(displayNameOf("PushButton")));
        // The row carries its canvas item as a plain void pointer under itemRole, so reading it
        // back needs the same type; asking for a CanvasItem pointer would be a different type to
        // QVariant.
        QCOMPARE(run.node("start")->data(0, WidgetOutline::itemRole).value<void *>(), static_cast<void *>(run.item("start")));
        QVERIFY(!run.node("start")->icon(0).isNull());
        QVERIFY(run.node("group")->isExpanded());
        // The prefix is the page name taken from the container's tabNames, which is split at line
        // breaks. The label "first" has no tabIndex and so counts as page 0, which is 概览.
        QCOMPARE(run.node("first")->text(0), QStringLiteral("[概览] first · %1").arg(displayNameOf("Label")));
        // The names come from the nearest container: b1 has tabIndex 1 inside "inner", whose pages
        // are 甲 and 乙, so the prefix is 乙 although the outer tab widget has a page 1 of its own.
        QCOMPARE(run.node("b1")->text(0), QStringLiteral("[乙] b1 · %1").arg(displayNameOf("Label")));
        QCOMPARE(run.node("card")->text(0), QStringLiteral("card · 参数"));
    }

    // What a row shows reaches the view through the model as it is read from the row, and a value
    // set on the row later takes the place of the one it was built with.
    void rowsShowThroughTheModelAndTakeLaterValues_data()
    {
        QTest::addColumn<int>("role");
        QTest::newRow("line") << int(Qt::DisplayRole);
        QTest::newRow("edit") << int(Qt::EditRole);
        QTest::newRow("tooltip") << int(Qt::ToolTipRole);
        QTest::newRow("icon") << int(Qt::DecorationRole);
        QTest::newRow("item") << int(WidgetOutline::itemRole);
    }
    void rowsShowThroughTheModelAndTakeLaterValues()
    {
        QFETCH(int, role);
        const bool icon = role == int(Qt::DecorationRole);
        // Icons have no equality of their own: their cache keys tell them apart.
        const auto shown = [icon](const QVariant &value) {
            return icon ? QVariant(qvariant_cast<QIcon>(value).cacheKey()) : value;
        };
        OutlineRun run;
        QTreeWidget *tree = run.outline.tree();
        QTreeWidgetItem *node = run.node("stop");
        const QModelIndex index = tree->indexFromItem(node);
        QVERIFY(index.isValid());
        QVERIFY(node->data(0, role).isValid());
        // The same value is read by two routes, through the model index as a view does and from
        // the row directly. A row that works out its values on demand must answer both alike.
        QCOMPARE(shown(tree->model()->data(index, role)), shown(node->data(0, role)));
        QCOMPARE(node->data(0, Qt::DisplayRole).toString(), QStringLiteral("stop · 停止"));
        // QTreeWidgetItem treats the display and edit roles as one value. That is why the table
        // may set either of them and expect the same outcome.
        QCOMPARE(node->text(0), node->data(0, Qt::EditRole).toString());

        QSignalSpy changed(tree->model(), &QAbstractItemModel::dataChanged);
        // Writing back the value a row already has must not announce a change. Icons are left out
        // because two icon variants cannot be relied on to compare equal, so the write could count
        // as a change.
        if (!icon) {
            node->setData(0, role, node->data(0, role));
            QCOMPARE(changed.size(), 0);
        }
        // A null icon has cache key 0, which sets it apart from any icon that was really loaded.
        // The other roles take a string, even the item role, whose pointer is thereby replaced.
        const QVariant later = icon ? QVariant(QIcon()) : QVariant(QStringLiteral("later"));
        node->setData(0, role, later);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(shown(node->data(0, role)), shown(later));
        QCOMPARE(shown(tree->model()->data(index, role)), shown(later));
        // The other values stay as built.
        QCOMPARE(node->data(0, WidgetOutline::itemRole).value<void *>() == static_cast<void *>(run.item("stop")),
                 role != WidgetOutline::itemRole);
        // Both sides are booleans: the tool tip must equal the built one exactly when the role
        // just written was a different one. A single statement thus covers the untouched case and
        // the overwritten case.
        QCOMPARE(node->toolTip(0) == QStringLiteral("%1 (stop)").arg(displayNameOf("PushButton")),
                 role != int(Qt::ToolTipRole));
    }

    void labelShortensCaptionsAndFallsBackToTheDisplayName_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("third");
        const QString label = displayNameOf("Label");
        // The limit is 14 characters, counting the ellipsis. Ten numerals and "abcd" make 14 and
        // stay whole; with "abcde" there are 15, so the first 13 are kept and "…" fills the
        // fourteenth place.
        QTest::newRow("14 characters whole") << QStringLiteral("Label") << QStringLiteral("text")
                                             << QJsonValue(QStringLiteral("一二三四五六七八九十abcd")) << QStringLiteral("一二三四五六七八九十abcd");
        QTest::newRow("15 characters cut") << QStringLiteral("Label") << QStringLiteral("text")
                                           << QJsonValue(QStringLiteral("一二三四五六七八九十abcde")) << QStringLiteral("一二三四五六七八九十abc…");
        QTest::newRow("trimmed") << QStringLiteral("Label") << QStringLiteral("text") << QJsonValue(QStringLiteral("  温度  "))
                                 << QStringLiteral("温度");
        // The item under test has the id "w", so a text of "w" would give "w · w". The display
        // name is used instead, as it is for blank text.
        QTest::newRow("text equal to the id") << QStringLiteral("Label") << QStringLiteral("text") << QJsonValue(QStringLiteral("w"))
                                              << label;
        QTest::newRow("blank text") << QStringLiteral("Label") << QStringLiteral("text") << QJsonValue(QStringLiteral("   ")) << label;
        QTest::newRow("non-string title") << QStringLiteral("GroupBox") << QStringLiteral("title") << QJsonValue(42)
                                          << displayNameOf("GroupBox");
    }
    void labelShortensCaptionsAndFallsBackToTheDisplayName()
    {
        QFETCH(QString, type);
        QFETCH(QString, property);
        QFETCH(QJsonValue, value);
        QFETCH(QString, third);
        // nodeLabel is static and works from the item alone, so neither a scene nor an outline is
        // needed. The item has no container, and therefore the expected label has no page prefix.
        CanvasItem item(type, {}, QStringLiteral("w"), QString());
        item.properties.insert(property, value);
        // An empty text keeps that property from supplying a caption, which leaves the title as
        // the only candidate. The number 42 is no string, so the display name has to appear.
        if (property == QLatin1String("title"))
            item.properties.insert(QStringLiteral("text"), QString());
        QCOMPARE(WidgetOutline::nodeLabel(&item), QStringLiteral("w · %1").arg(third));
    }

    void pageOutsideTheListIsNumbered()
    {
        OutlineRun run;
        // The inner container names two pages, index 0 and 1. Index 5 has no name, so the label
        // falls back to the number counted from one, 5 + 1 = 6. The field is written directly and
        // nodeLabel reads it at once, without a rebuild.
        run.item("b2")->tabIndex = 5;
        QVERIFY(WidgetOutline::nodeLabel(run.item("b2")).startsWith(QStringLiteral("[6] b2 · ")));
    }

    // Lines written once are given again until something they show changes; every row must then
    // read as an outline built afresh on the same canvas reads.
    void keptLinesFollowEveryChangeTheyShow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("plainLine");
        QTest::newRow("language applied") << QStringLiteral("english") << QStringLiteral("plain · Label");
        QTest::newRow("translator installed alone") << QStringLiteral("translator") << QStringLiteral("plain · Label");
        QTest::newRow("table loaded into an installed translator") << QStringLiteral("table")
                                                                   << QStringLiteral("plain · Label");
        QTest::newRow("id renamed") << QStringLiteral("rename") << QStringLiteral("renamed · 标签");
        QTest::newRow("text set") << QStringLiteral("text") << QStringLiteral("plain · 温度");
        QTest::newRow("text set by reference") << QStringLiteral("reference") << QStringLiteral("plain · 压力");
        QTest::newRow("title removed") << QStringLiteral("untitled") << QStringLiteral("plain · 标签");
    }
    // The kept outline writes its lines twice, one thing is changed, and a further rebuild must
    // show it. The result is checked against the expected line and then against a second outline
    // given the same data, which also catches other rows left stale.
    void keptLinesFollowEveryChangeTheyShow()
    {
        QFETCH(QString, change);
        QFETCH(QString, plainLine);
        OutlineRun kept;
        CanvasItem *plain = kept.item("plain");
        // A blank text: the line shows the type's name, which follows the language.
        plain->setPropertyValue(QStringLiteral("text"), QStringLiteral("  "));
        kept.outline.rebuild();
        QCOMPARE(kept.node("plain")->text(0), QStringLiteral("plain · 标签"));
        QCOMPARE(kept.node("start")->text(0), QStringLiteral("start · 启动"));
        // Written a second time from what was kept.
        kept.outline.rebuild();
        QCOMPARE(kept.node("plain")->text(0), QStringLiteral("plain · 标签"));

        // The optional lets one table row switch the language while the others leave it alone. It
        // lives until the end of the test, so the comparison outline is built under the same
        // language as the kept one.
        std::optional<LanguageScope> english;
        TableTranslator translator;
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        if (change == QLatin1String("english")) {
            english.emplace(QStringLiteral("en_US"));
        } else if (change == QLatin1String("translator")) {
            QVERIFY(translator.loadTable(QString::fromLatin1(kEnglishTable)));
            // Neither the language nor a table changes after the lines were written.
            kept.outline.rebuild();
            QCOMPARE(kept.node("plain")->text(0), QStringLiteral("plain · 标签"));
            // The table was loaded before the previous rebuild, and that rebuild still gave 标签.
            // Installing the translator is thus the single difference the next rebuild can react
            // to.
            QCoreApplication::installTranslator(&translator);
        } else if (change == QLatin1String("table")) {
            // This table holds one entry that no row shows, so the translator can be installed
            // first and still leave 标签 as it is.
            const QString path = folder.filePath(QStringLiteral("empty.json"));
            QFile empty(path);
            QVERIFY(empty.open(QIODevice::WriteOnly));
            empty.write("{\"未用\": \"unused\"}");
            // Closing writes the buffered text to disk; loadTable opens the file by its path and
            // could otherwise find it empty.
            empty.close();
            QVERIFY(translator.loadTable(path));
            QCoreApplication::installTranslator(&translator);
            kept.outline.rebuild();
            QCOMPARE(kept.node("plain")->text(0), QStringLiteral("plain · 标签"));
            // The translator is already installed here, so just its contents change. An outline
            // that watched for installations alone would keep the old line.
            QVERIFY(translator.loadTable(QString::fromLatin1(kEnglishTable)));
        } else if (change == QLatin1String("rename")) {
            QVERIFY(kept.scene.renameItem(plain, QStringLiteral("renamed")));
        } else if (change == QLatin1String("text")) {
            plain->setPropertyValue(QStringLiteral("text"), QStringLiteral("温度"));
        } else if (change == QLatin1String("reference")) {
            // This writes into the property map itself and goes round setPropertyValue, so the
            // setter has no part in the change. The rebuild has to notice the new value by looking
            // at the item.
            plain->properties[QStringLiteral("text")] = QStringLiteral("压力");
        } else if (change == QLatin1String("untitled")) {
            plain->setPropertyValue(QStringLiteral("title"), QStringLiteral("标题"));
            kept.outline.rebuild();
            QCOMPARE(kept.node("plain")->text(0), QStringLiteral("plain · 标题"));
            // Removing the title also bypasses the setter. The text is still blank from the start
            // of the test, so the line must drop back from 标题 to the type name.
            plain->properties.remove(QStringLiteral("title"));
        }
        kept.outline.rebuild();
        const char *plainId = change == QLatin1String("rename") ? "renamed" : "plain";
        QCOMPARE(kept.node(plainId)->text(0), plainLine);

        // A fresh canvas of the same widgets, its lines never written before.
        OutlineRun fresh;
        // The second scene starts with the original ids, so the rename has to come first;
        // otherwise the lookup by plainId below finds no item.
        if (change == QLatin1String("rename"))
            QVERIFY(fresh.scene.renameItem(fresh.item("plain"), QStringLiteral("renamed")));
        const QJsonObject properties = plain->properties;
        fresh.item(plainId)->properties = properties;
        // The rows were already filled when the scene was attached, before the properties were
        // copied over, so they are written again here.
        fresh.outline.rebuild();
        QCOMPARE(treeRows(kept.outline.tree()), treeRows(fresh.outline.tree()));
        QCOMPARE(WidgetOutline::nodeLabel(fresh.item(plainId)), plainLine);
        // The translator is installed for the whole application and must be taken out so that
        // later tests see the source texts again. It has to stay until both trees are compared,
        // because the fresh rows are translated through it too.
        if (change == QLatin1String("translator") || change == QLatin1String("table"))
            QCoreApplication::removeTranslator(&translator);
    }

    void filterShowsMatchesWithTheirParentsAndKeepsMatchingContainers()
    {
        OutlineRun run;
        // Collapsing the group first proves that the filter opens the branch leading to a match; a
        // row left inside a closed parent would count as shown but could not be seen.
        run.node("group")->setExpanded(false);
        // Blanks around the search text are ignored: "  stop " still finds the id "stop".
        run.outline.searchBox()->setText(QStringLiteral("  stop "));
        QVERIFY(!run.node("stop")->isHidden());
        QVERIFY(run.node("start")->isHidden());
        QVERIFY(!run.node("group")->isHidden());
        QVERIFY(run.node("group")->isExpanded());
        QVERIFY(!run.node("card")->isHidden());
        QVERIFY(run.node("outer")->isHidden());
        QVERIFY(run.node("plain")->isHidden());

        // Through the tool tip's display name; a matching container keeps its place.
        run.outline.filter(displayNameOf("GroupBox"));
        QVERIFY(!run.node("group")->isHidden());
        // A match on a container does not extend to its children. The group stays because its own
        // tool tip matches, and the card stays as its parent, but the button inside is hidden.
        QVERIFY(run.node("stop")->isHidden());
        QVERIFY(!run.node("card")->isHidden());

        // A rebuild keeps the search.
        run.outline.searchBox()->setText(QStringLiteral("stop"));
        run.outline.rebuild();
        QVERIFY(run.node("start")->isHidden());
        QVERIFY(!run.node("stop")->isHidden());
        run.outline.searchBox()->clear();
        QVERIFY(!run.node("stop")->isHidden());
        // The group was collapsed by hand and opened by the filter. Clearing the search shows all
        // rows again but leaves that branch open.
        QVERIFY(run.node("group")->isExpanded());
    }

    void appendedBranchesMatchAFullRebuild_data()
    {
        QTest::addColumn<QString>("search");
        QTest::newRow("no search") << QString();
        // The search splits the pasted branch: "box" and "b9" contain the letter while "inside"
        // does not. Appended rows must therefore be filtered just as rebuilt ones are.
        QTest::newRow("search") << QStringLiteral("b");
    }

    void appendedBranchesMatchAFullRebuild()
    {
        QFETCH(QString, search);
        const QJsonArray pasted = arrayFromJson(R"([
            {"id": "box", "type": "GroupBox", "geometry": {"x": 600, "y": 500, "w": 300, "h": 200},
             "children": [{"id": "inside", "type": "Label", "geometry": {"x": 20, "y": 40, "w": 100, "h": 30}}]},
            {"id": "b9", "type": "Label", "geometry": {"x": 40, "y": 600, "w": 100, "h": 30}}])");
        OutlineRun appended;
        OutlineRun rebuilt;
        // Both runs get the same search, current row and collapsed group before the paste, so a
        // difference afterwards can come only from appending versus rebuilding.
        for (OutlineRun *run : {&appended, &rebuilt}) {
            run->outline.searchBox()->setText(search);
            run->outline.tree()->setCurrentItem(run->node("plain"));
            run->node("group")->setExpanded(false);
        }
        // The count taken before the paste marks where the new items begin. With 3 roots before
        // and 5 after, mid(3) yields just the two pasted branches; the nested label is not a root
        // and arrives with its box.
        const qsizetype roots = appended.scene.topLevelItems().size();
        QCOMPARE(appended.scene.paste(pasted, nullptr, 1).size(), 2);
        QCOMPARE(rebuilt.scene.paste(pasted, nullptr, 1).size(), 2);
        appended.outline.appendTopLevel(appended.scene.topLevelItems().mid(roots));
        rebuilt.outline.rebuild();

        QCOMPARE(treeRows(appended.outline.tree()), treeRows(rebuilt.outline.tree()));
        QCOMPARE(appended.outline.tree()->topLevelItemCount(), int(roots) + 2);
        QVERIFY(appended.node("inside"));
        QVERIFY(appended.node("inside")->isSelected() || appended.node("box")->isSelected());
        // The row for "plain" was made current earlier, yet neither path may leave a current row
        // behind. The text lines do not show this, so it is checked separately.
        QCOMPARE(appended.outline.tree()->currentItem(), nullptr);
        QCOMPARE(rebuilt.outline.tree()->currentItem(), nullptr);
    }

    void selectionFollowsBothWaysWithoutPingPong()
    {
        OutlineRun run;
        QSignalSpy sceneSelection(&run.scene, &QGraphicsScene::selectionChanged);
        run.scene.selectIds({QStringLiteral("start"), QStringLiteral("plain")});
        QVERIFY(run.node("start")->isSelected());
        QVERIFY(run.node("plain")->isSelected());
        QCOMPARE(run.outline.tree()->selectedItems().size(), 2);
        // The first half went from scene to tree. Resetting the spy here limits the count below to
        // changes that start in the tree.
        sceneSelection.clear();

        run.outline.tree()->clearSelection();
        QVERIFY(run.scene.selectedCanvasItems().isEmpty());
        run.node("stop")->setSelected(true);
        QCOMPARE(run.scene.selectedCanvasItems(), QList<CanvasItem *>{run.item("stop")});
        QCOMPARE(run.outline.tree()->selectedItems(), QList<QTreeWidgetItem *>{run.node("stop")});
        // Each tree change clears and selects once; the outline never answers its own change.
        QVERIFY(sceneSelection.count() <= 4);
    }

    void selectingOnAHiddenPageSwitchesEveryEnclosingPage()
    {
        OutlineRun run;
        QCOMPARE(run.item("outer")->editorPage, 0);
        QCOMPARE(run.item("inner")->editorPage, 0);
        QVERIFY(!run.item("b2")->isVisible());
        // Records which container switches first. The outer page has to open before the inner one,
        // since the inner container itself lies on a hidden page of the outer.
        QList<QString> order;
        QObject::connect(run.item("outer"), &CanvasItem::editorPageChanged, [&] { order << QStringLiteral("outer"); });
        QObject::connect(run.item("inner"), &CanvasItem::editorPageChanged, [&] { order << QStringLiteral("inner"); });
        // A graphics item that is not visible cannot be selected, so the outline must switch both
        // pages before it passes the selection on; in the opposite order the scene's selection
        // would stay empty.
        run.node("b2")->setSelected(true);
        QCOMPARE(run.item("outer")->editorPage, 1);
        QCOMPARE(run.item("inner")->editorPage, 1);
        QCOMPARE(order, (QList<QString>{QStringLiteral("outer"), QStringLiteral("inner")}));
        QVERIFY(run.item("b2")->isVisible());
        QCOMPARE(run.scene.selectedCanvasItems(), QList<CanvasItem *>{run.item("b2")});
    }

    void buttonsFollowTheSiblingsOnTheSamePage_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("out");
        QTest::newRow("two selected") << QStringList{"start", "stop"} << false << false << false;
        // The label has the card and the tab widget as siblings, but on the top level neither
        // reordering nor pulling out is offered.
        QTest::newRow("top level") << QStringList{"plain"} << false << false << false;
        QTest::newRow("first in group") << QStringList{"start"} << false << true << true;
        QTest::newRow("last in group") << QStringList{"stop"} << true << false << true;
        QTest::newRow("first of page 2") << QStringList{"b1"} << false << true << true;
        // Siblings are counted per page. The label a1 is alone on page 0 of "inner", so b1 and b2
        // on page 1 give it nowhere to move, while pulling it out remains possible.
        QTest::newRow("last on its page") << QStringList{"a1"} << false << false << true;
    }
    void buttonsFollowTheSiblingsOnTheSamePage()
    {
        QFETCH(QStringList, selected);
        QFETCH(bool, up);
        QFETCH(bool, down);
        QFETCH(bool, out);
        OutlineRun run;
        // Items on hidden pages cannot be selected.
        for (const QString &id : selected)
            WidgetOutline::revealItem(run.scene.findItem(id));
        run.scene.selectIds(selected);
        QCOMPARE(run.outline.moveUpButton()->isEnabled(), up);
        QCOMPARE(run.outline.moveDownButton()->isEnabled(), down);
        QCOMPARE(run.outline.pullOutButton()->isEnabled(), out);
    }

    // A rebuild and a sync the scene does not announce leave the buttons as a fresh look at the
    // selection sets them.
    void buttonsFollowTheSelectionThroughARebuild_data() { buttonsFollowTheSiblingsOnTheSamePage_data(); }
    void buttonsFollowTheSelectionThroughARebuild()
    {
        QFETCH(QStringList, selected);
        QFETCH(bool, up);
        QFETCH(bool, down);
        QFETCH(bool, out);
        OutlineRun run;
        for (const QString &id : selected)
            WidgetOutline::revealItem(run.scene.findItem(id));
        {
            // Blocking the scene's signals keeps the selection from reaching the outline through
            // the connection. The rebuild that follows must read the selection for itself and set
            // the buttons accordingly.
            const QSignalBlocker blocker(&run.scene);
            run.scene.selectIds(selected);
        }
        run.outline.rebuild();
        QCOMPARE(run.outline.moveUpButton()->isEnabled(), up);
        QCOMPARE(run.outline.moveDownButton()->isEnabled(), down);
        QCOMPARE(run.outline.pullOutButton()->isEnabled(), out);
        run.scene.clearSelection();
        run.outline.updateActionButtons();
        QVERIFY(!run.outline.moveUpButton()->isEnabled() && !run.outline.moveDownButton()->isEnabled()
                && !run.outline.pullOutButton()->isEnabled());
        {
            const QSignalBlocker blocker(&run.scene);
            run.scene.selectIds(selected);
        }
        // The selection was again made in silence, after the buttons had been switched off.
        // Calling the slot by hand must bring them back even though no rebuild takes place.
        run.outline.syncSelection();
        QCOMPARE(run.outline.moveUpButton()->isEnabled(), up);
        QCOMPARE(run.outline.moveDownButton()->isEnabled(), down);
        QCOMPARE(run.outline.pullOutButton()->isEnabled(), out);
    }

    void moveDownReordersAndRecordsOnlyRealMoves()
    {
        OutlineRun run;
        QSignalSpy modified(&run.scene, &DesignScene::modified);
        run.scene.selectIds({QStringLiteral("start")});
        run.outline.moveDownButton()->click();
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.first().first().toString(), QString());
        QCOMPARE(run.item("group")->canvasChildren.first(), run.item("stop"));
        QCOMPARE(run.node("group")->child(1), run.node("start"));
        QVERIFY(run.node("start")->isSelected());
        // The button is now disabled and a click on it would do nothing, so the move is called
        // directly. The widget is already last in its group, hence no further modified signal may
        // follow.
        run.outline.moveSelectedBy(1);
        QCOMPARE(modified.count(), 1);
    }

    void pullOutPutsTheWidgetOnTheTopLevelSnapped()
    {
        OutlineRun run;
        CanvasItem *start = run.item("start");
        // The position on the canvas is read before the move, because pos() is relative to the
        // parent and changes its meaning once the widget leaves the group.
        const QPointF scenePos = start->scenePos();
        run.scene.selectIds({QStringLiteral("start")});
        QStringList order;
        QObject::connect(&run.scene, &DesignScene::itemPropertiesChanged, [&](CanvasItem *item) {
            QCOMPARE(item, start);
            order << QStringLiteral("properties");
        });
        QObject::connect(&run.scene, &DesignScene::modified, [&](const QString &key) {
            QCOMPARE(key, QString());
            order << QStringLiteral("modified");
        });
        run.outline.pullOutButton()->click();
        // Each signal must come once, and the property change must come before the modified
        // signal. A listener to modified can then rely on the properties having been announced.
        QCOMPARE(order, (QStringList{QStringLiteral("properties"), QStringLiteral("modified")}));
        QVERIFY(!start->parentContainer);
        QVERIFY(run.scene.topLevelItems().contains(start));
        // The widget stays where it was seen, moved to the nearest multiple of 10: an x of 54
        // gives 5.4, rounded to 5, and so 50.
        QCOMPARE(start->pos(), QPointF(roundHalfAway(scenePos.x() / 10) * 10, roundHalfAway(scenePos.y() / 10) * 10));
        QVERIFY(!run.node("start")->parent());
        QCOMPARE(run.item("group")->canvasChildren, QList<CanvasItem *>{run.item("stop")});
    }

    void contextMenuSelectsTheNodeAloneAndAsksOnce()
    {
        OutlineRun run;
        run.outline.resize(300, 600);
        run.outline.show();
        QVERIFY(QTest::qWaitForWindowExposed(&run.outline));
        run.scene.selectIds({QStringLiteral("plain")});
        QSignalSpy asked(&run.outline, &WidgetOutline::itemContextMenuRequested);
        QTreeWidget *tree = run.outline.tree();
        // Row rectangles are in viewport coordinates and need a laid-out tree, which is why the
        // outline is shown first. The signal takes the same coordinates, so the point can be
        // passed on unchanged.
        const QPoint at = tree->visualItemRect(run.node("stop")).center();
        Q_EMIT tree->customContextMenuRequested(at);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().at(0).value<CanvasItem *>(), run.item("stop"));
        QCOMPARE(asked.first().at(1).toPoint(), tree->viewport()->mapToGlobal(at));
        // The label "plain" was selected before the request. The menu must act on the row under
        // the pointer, so that selection is replaced and not extended.
        QCOMPARE(run.scene.selectedCanvasItems(), QList<CanvasItem *>{run.item("stop")});
        // Empty space: nothing.
        Q_EMIT tree->customContextMenuRequested(QPoint(5, tree->viewport()->height() - 2));
        QCOMPARE(asked.count(), 1);
    }

    void nodesOfDeletedItemsAreIgnored()
    {
        OutlineRun run;
        run.outline.resize(300, 600);
        run.outline.show();
        QVERIFY(QTest::qWaitForWindowExposed(&run.outline));
        // The row and its centre are fetched while the item exists, because nodeOf goes through
        // the item. No rebuild follows the deletion, so the row stays in the tree with a pointer
        // to an item that has left the scene.
        QTreeWidgetItem *node = run.node("plain");
        const QPoint at = run.outline.tree()->visualItemRect(node).center();
        run.scene.selectIds({QStringLiteral("plain")});
        run.scene.deleteSelected();
        QVERIFY(!run.scene.findItem(QStringLiteral("plain")));
        QSignalSpy asked(&run.outline, &WidgetOutline::itemContextMenuRequested);
        Q_EMIT run.outline.tree()->customContextMenuRequested(at);
        QCOMPARE(asked.count(), 0);
        // Selecting the leftover row makes the outline look at its stored item. It has to
        // recognise that the item is gone and leave the scene's selection empty.
        node->setSelected(true);
        QVERIFY(run.scene.selectedCanvasItems().isEmpty());
    }

    void aHiddenOutlineScrollsToTheSelectionWhenShown()
    {
        // A column of labels far longer than the tree is high.
        QJsonArray widgets;
        for (int index = 0; index < 200; ++index)
            widgets.append(QJsonObject{{"id", QStringLiteral("label%1").arg(index)},
                                       {"type", "Label"},
                                       {"geometry", QJsonObject{{"x", 10}, {"y", 10 + 40 * index}, {"w", 100}, {"h", 30}}}});
        DesignScene scene;
        QVERIFY(scene.loadWidgets(widgets));
        WidgetOutline outline;
        QObject::connect(&scene, &QGraphicsScene::selectionChanged, &outline, &WidgetOutline::syncSelection);
        outline.setScene(&scene);
        outline.resize(300, 300);
        // Tells whether a row's centre lies inside the visible part of the tree. A row that is
        // scrolled away still has a rectangle, but one outside the viewport, so a valid rectangle
        // alone would not be enough.
        const auto shownInTheTree = [&outline, &scene](const char *id) {
            const QRect rect = outline.tree()->visualItemRect(outline.nodeOf(scene.findItem(QString::fromLatin1(id))));
            return rect.isValid() && outline.tree()->viewport()->rect().contains(rect.center());
        };

        scene.selectIds({QStringLiteral("label199")});
        outline.show();
        QVERIFY(QTest::qWaitForWindowExposed(&outline));
        QVERIFY(shownInTheTree("label199"));
        // The first row must be out of sight when the last is in view. Without this check a tree
        // tall enough for all rows would pass without scrolling.
        QVERIFY(!shownInTheTree("label0"));

        outline.hide();
        // The selection changes while the outline is hidden, so the scrolling has to be made up
        // for on the next show; otherwise the tree would still stand at the end of the list.
        scene.selectIds({QStringLiteral("label0")});
        outline.show();
        QVERIFY(QTest::qWaitForWindowExposed(&outline));
        QVERIFY(shownInTheTree("label0"));

        // A visible tree follows at once; a rebuild while hidden still ends on the selection.
        scene.selectIds({QStringLiteral("label150")});
        QVERIFY(shownInTheTree("label150"));
        outline.hide();
        scene.selectIds({QStringLiteral("label60")});
        outline.rebuild();
        outline.show();
        QVERIFY(QTest::qWaitForWindowExposed(&outline));
        QVERIFY(shownInTheTree("label60"));
        QCOMPARE(outline.tree()->selectedItems(), QList<QTreeWidgetItem *>{outline.nodeOf(scene.findItem("label60"))});
    }

    // Leaves widget-outline-<theme>.png beside the test program for a person to look at.
    void outlineInBothThemes_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << int(LumoraQt::Theme::Light);
        QTest::newRow("dark") << int(LumoraQt::Theme::Dark);
    }
    void outlineInBothThemes()
    {
        QFETCH(int, theme);
        // The theme is shared by the whole process and is set before the widgets are built, so
        // they start out in the right colours. The inner block destroys them again before the
        // light theme is restored.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme(theme));
        {
            OutlineRun run;
            run.outline.resize(280, 420);
            run.outline.show();
            QVERIFY(QTest::qWaitForWindowExposed(&run.outline));
            run.scene.selectIds({QStringLiteral("stop")});
            // Pending events are handled before the grab, so that updates queued by the selection
            // are in the picture.
            QCoreApplication::processEvents();
            const QImage picture = run.outline.grab().toImage();
            const QString name = theme == int(LumoraQt::Theme::Dark) ? QStringLiteral("dark") : QStringLiteral("light");
            QVERIFY(picture.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("widget-outline-%1.png").arg(name))));
        }
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
    }
};

// The moc output is included after the class because a class with Q_OBJECT defined in a source
// file needs its meta-object code compiled in the same unit.
TMSL_TEST_MAIN(TstWidgetOutline)
#include "tst_widget_outline.moc"
