/*
 * Builds real WidgetPalette objects and compares their tree with the lists of WidgetRegistry, then
 * drives search, drag payload and double click through them. The two tree-walking helpers read the
 * type string stored under WidgetPalette::typeRole, so most tests name a widget by type and not by
 * its row. Drag tests ask the tree's model for the mime data directly, so no real drag has to be
 * started. Each test makes its own palette; the theme manager is shared by the whole program, so
 * the test that changes it sets it to light again after the grab.
 */
#include "designer/canvas/widget_palette.h"

#include "core/catalog/widget_meta.h"
#include "designer/canvas/canvas_item.h"
#include "kit/edit/line_edit.h"
#include "kit/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QSignalSpy>
#include <QTreeWidget>

#include "tests/designer/canvas/design_scene_fixture.h"
#include "tests/support/mouse_events.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Goes through the two levels of the tree and returns the first leaf whose stored type is an
// exact, case-sensitive match. Hidden leaves are found as well, and a type that no leaf holds
// gives null. The tree keeps ownership of the item.
QTreeWidgetItem *paletteLeaf(const WidgetPalette &palette, const QString &type)
{
    QTreeWidget *tree = palette.tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = tree->topLevelItem(i);
        for (int j = 0; j < node->childCount(); ++j) {
            if (node->child(j)->data(0, WidgetPalette::typeRole).toString() == type)
                return node->child(j);
        }
    }
    return nullptr;
}

// Lists the types of the leaves left visible by the filter, in tree order. A collapsed category
// still counts as shown, because its leaves are not hidden by that.
QStringList shownTypes(const WidgetPalette &palette)
{
    QStringList types;
    QTreeWidget *tree = palette.tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = tree->topLevelItem(i);
        // isHidden() tells an item's own flag, so a leaf under a hidden category can still report
        // false. Skipping the whole category keeps such leaves out of the list.
        if (node->isHidden())
            continue;
        for (int j = 0; j < node->childCount(); ++j) {
            if (!node->child(j)->isHidden())
                types << node->child(j)->data(0, WidgetPalette::typeRole).toString();
        }
    }
    return types;
}

// The model makes a new object that the caller must delete, hence the unique_ptr. It can be null,
// which is what a category row gives.
std::unique_ptr<QMimeData> paletteMime(const WidgetPalette &palette, QTreeWidgetItem *item)
{
    QTreeWidget *tree = palette.tree();
    return std::unique_ptr<QMimeData>(tree->model()->mimeData({tree->indexFromItem(item)}));
}

} // namespace

class TstWidgetPalette : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Walks the registry and the tree side by side by index, so a wrong order fails as well as a
    // missing or extra row.
    void treeHoldsEveryCategoryAndTypeInCatalogueOrder()
    {
        WidgetPalette palette;
        const auto margins = palette.layout()->contentsMargins();
        QCOMPARE(margins, QMargins(8, 4, 4, 8));
        QCOMPARE(palette.layout()->spacing(), 6);
        QCOMPARE(palette.searchBox()->placeholderText(), QStringLiteral("搜索控件"));
        QTreeWidget *tree = palette.tree();
        QVERIFY(tree->isHeaderHidden());
        QCOMPARE(tree->dragDropMode(), QAbstractItemView::DragOnly);
        QCOMPARE(tree->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(tree->indentation(), 12);
        QCOMPARE(tree->iconSize(), QSize(16, 16));

        const WidgetRegistry &registry = WidgetRegistry::instance();
        const QList<WidgetCategory> categories = registry.categories();
        // The counts are compared before the loop because a failed QCOMPARE leaves the function,
        // so the loop does not index past the last row.
        QCOMPARE(tree->topLevelItemCount(), categories.size());
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("基础控件"));
        QCOMPARE(tree->topLevelItem(categories.size() - 1)->text(0), QStringLiteral("嵌入式"));
        for (int i = 0; i < categories.size(); ++i) {
            QTreeWidgetItem *node = tree->topLevelItem(i);
            QCOMPARE(node->text(0), categoryTitle(categories[i]));
            // Enabled alone means a category can be neither selected nor dragged; the leaves below
            // carry both flags in addition.
            QCOMPARE(node->flags(), Qt::ItemIsEnabled);
            QVERIFY(node->isExpanded());
            QVERIFY(node->data(0, WidgetPalette::typeRole).toString().isEmpty());
            const QList<const WidgetMeta *> metas = registry.byCategory(categories[i]);
            QCOMPARE(node->childCount(), metas.size());
            for (int j = 0; j < metas.size(); ++j) {
                QTreeWidgetItem *leaf = node->child(j);
                // The role is written out as a number here and not as typeRole, so changing the
                // value of that constant makes this line fail.
                QCOMPARE(leaf->data(0, Qt::UserRole + 1).toString(), metas[j]->type);
                QCOMPARE(leaf->text(0), metas[j]->displayName);
                QVERIFY(!leaf->icon(0).isNull());
                QCOMPARE(leaf->flags(), Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
            }
        }
    }

    void filterMatchesShownTextTypeNameAndTheLatchAliases_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("toggleShown");
        QTest::addColumn<bool>("everything");
        // Two blanks must act like an empty search: the text is trimmed before matching, and every
        // type stays shown.
        QTest::newRow("blanks") << QStringLiteral("  ") << true << true;
        QTest::newRow("type name") << QStringLiteral(" switch ") << true << false;
        QTest::newRow("alias part 自锁") << QStringLiteral("自锁") << true << false;
        QTest::newRow("alias part 按钮") << QStringLiteral("按钮") << true << false;
        QTest::newRow("lat") << QStringLiteral("lat") << true << false;
        QTest::newRow("LATCH") << QStringLiteral("LATCH") << true << false;
        // One letter group more than LATCH and the switch is gone: the search has to be a part of
        // the alias, while an alias that is a part of the search does not count.
        QTest::newRow("latching") << QStringLiteral("latching") << false << false;
        QTest::newRow("shown text") << QStringLiteral("开关") << true << false;
    }
    // The text goes in through the search box and the tree is read right after, with no event loop
    // in between, so the filter has to run within setText().
    void filterMatchesShownTextTypeNameAndTheLatchAliases()
    {
        QFETCH(QString, search);
        QFETCH(bool, toggleShown);
        QFETCH(bool, everything);
        WidgetPalette palette;
        palette.searchBox()->setText(search);
        QCOMPARE(shownTypes(palette).contains(QStringLiteral("ToggleSwitch")), toggleShown);
        // The two sizes are compared first and the outcome with the flag. A row with everything
        // set to false therefore also fails if its search hides nothing.
        QCOMPARE(shownTypes(palette).size() == WidgetRegistry::instance().all().size(), everything);
        // Whatever is shown matches in text or type, or is the toggle switch.
        for (const QString &type : shownTypes(palette)) {
            QTreeWidgetItem *leaf = paletteLeaf(palette, type);
            QVERIFY2(everything || type == QLatin1String("ToggleSwitch") || type.contains(search.trimmed(), Qt::CaseInsensitive)
                         || leaf->text(0).contains(search.trimmed(), Qt::CaseInsensitive),
                     qPrintable(type));
        }
    }

    // Hiding a category must lose neither its expansion nor the selection of a leaf, so both are
    // set first and read again after filtering and clearing.
    void categoryWithoutMatchHidesAndComesBackWithItsExpansion()
    {
        WidgetPalette palette;
        QTreeWidget *tree = palette.tree();
        QTreeWidgetItem *basic = tree->topLevelItem(0);
        QTreeWidgetItem *layout = tree->topLevelItem(1);
        // Categories start expanded, so this one is collapsed to tell a restored state from one
        // that was simply expanded anew.
        layout->setExpanded(false);
        QTreeWidgetItem *push = paletteLeaf(palette, QStringLiteral("PushButton"));
        tree->setCurrentItem(push);
        palette.filter(QStringLiteral("PushButton"));
        QVERIFY(!basic->isHidden());
        QVERIFY(layout->isHidden());
        QVERIFY(push->isSelected());
        palette.filter(QString());
        QVERIFY(!layout->isHidden());
        QVERIFY(!layout->isExpanded());
        QVERIFY(basic->isExpanded());
        QVERIFY(push->isSelected());
        // With no match anywhere even the category of the selected leaf has to hide.
        palette.filter(QStringLiteral("no such widget"));
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            QVERIFY(tree->topLevelItem(i)->isHidden());
    }

    void onlyLeavesGiveTheDragPayload()
    {
        WidgetPalette palette;
        QCOMPARE(palette.tree()->model()->mimeTypes(), QStringList{QStringLiteral("application/x-tamsel-widget")});
        // A category has no type to carry, and the model answers with null instead of an empty
        // payload.
        QVERIFY(!paletteMime(palette, palette.tree()->topLevelItem(0)));
        const std::unique_ptr<QMimeData> mime = paletteMime(palette, paletteLeaf(palette, QStringLiteral("ToggleSwitch")));
        QVERIFY(mime);
        // The complete format list is compared, so an extra format next to the widget one would
        // fail too.
        QCOMPARE(mime->formats(), QStringList{QStringLiteral("application/x-tamsel-widget")});
        QCOMPARE(mime->data(QStringLiteral("application/x-tamsel-widget")), QByteArray("ToggleSwitch"));
    }

    void leafPayloadDroppedOnTheSceneCreatesTheWidget()
    {
        WidgetPalette palette;
        // The drag events below hold a bare pointer to this data, so it has to live until the drop
        // has been handled.
        const std::unique_ptr<QMimeData> mime = paletteMime(palette, paletteLeaf(palette, QStringLiteral("PushButton")));
        ShownDesignScene shown;
        const QPoint at = shown.at(QPointF(100, 80));
        // Enter, move and drop are sent in the order a real drag produces them. sendEvent()
        // returns after delivery, so the scene can be checked at once.
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(shown.viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(shown.viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(shown.viewport(), &drop);
        QVERIFY(drop.isAccepted());
        // The new widget's id is its type with a small first letter plus the first free number,
        // here 1.
        CanvasItem *created = shown.scene.findItem(QStringLiteral("pushButton1"));
        QVERIFY(created);
        QCOMPARE(created->meta->type, QStringLiteral("PushButton"));
    }

    void doubleClickOnALeafAnnouncesItsTypeOnce()
    {
        WidgetPalette palette;
        palette.resize(260, 700);
        palette.show();
        // The row rectangles used for the clicks need a laid-out tree, so the window has to be on
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&palette));
        QSignalSpy activated(&palette, &WidgetPalette::widgetActivated);
        QTreeWidget *tree = palette.tree();
        QTreeWidgetItem *leaf = tree->topLevelItem(0)->child(0);
        const QRect rect = tree->visualItemRect(leaf);
        QVERIFY(rect.isValid());
        doubleClickLeft(tree->viewport(), rect.center());
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first().first().toString(), leaf->data(0, WidgetPalette::typeRole).toString());
        // A double click on a category must leave the count at the 1 reached by the leaf.
        const QRect category = tree->visualItemRect(tree->topLevelItem(1));
        doubleClickLeft(tree->viewport(), category.center());
        QCOMPARE(activated.count(), 1);
    }

    // Leaves widget-palette-<theme>.png beside the test program for a person to look at.
    void paletteInBothThemes_data()
    {
        // The theme travels as int, a type QFETCH knows without any declaration, and is cast back
        // in the test.
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << int(LumoraQt::Theme::Light);
        QTest::newRow("dark") << int(LumoraQt::Theme::Dark);
    }
    void paletteInBothThemes()
    {
        QFETCH(int, theme);
        // Set before the palette is built, so that it is constructed under the wanted theme.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme(theme));
        WidgetPalette palette;
        palette.resize(240, 640);
        palette.show();
        QVERIFY(QTest::qWaitForWindowExposed(&palette));
        // Delivers the events still waiting after the window was exposed, so the picture is taken
        // with them handled.
        QCoreApplication::processEvents();
        const QImage picture = palette.grab().toImage();
        // Goes back to light before the picture is saved, because a failed save leaves the
        // function at that check.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        const QString name = theme == int(LumoraQt::Theme::Dark) ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(picture.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("widget-palette-%1.png").arg(name))));
    }
};

TMSL_TEST_MAIN(TstWidgetPalette)
#include "tst_widget_palette.moc"
