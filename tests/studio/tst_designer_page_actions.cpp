// The design page's command bar on the real page: the entries in bar order with their icons, keys
// and tooltips, where their shortcuts reach, which edit commands are enabled, the panel toggles
// and tabs, the alignment menu and the grid.

#include "studio/designer_page.h"

#include "designer/ai/ai_assistant_panel.h"
#include "designer/canvas/widget_outline.h"
#include "designer/canvas/widget_palette.h"
#include "designer/properties/property_editor.h"
#include "kit/command/command_bar.h"
#include "kit/icon.h"
#include "kit/menu/round_menu.h"
#include "kit/pivot/segmented_widget.h"
#include "studio/design_view.h"
#include "tests/studio/designer_page_fixture.h"
#include "tests/support/test_main.h"
#include "widgets/controls/widget_icon.h"

#include <QAction>
#include <QDialog>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The bar as the user reads it: action texts, "-" for separators, a plain button's text in [].
QStringList barRows(const DesignerPage &page)
{
    // Example: a separator, the action for undo and the plain data button give "-", "撤销",
    // "[数据与报警]". A widget of another class adds no row, so it would not show in the comparison.
    QStringList rows;
    const QList<QWidget *> widgets = page.canvasCommandBar()->rowWidgets();
    for (QWidget *widget : widgets) {
        if (qobject_cast<LumoraQt::CommandSeparator *>(widget))
            rows.append(QStringLiteral("-"));
        else if (auto *button = qobject_cast<LumoraQt::CommandButton *>(widget))
            rows.append(button->action()->text());
        else if (auto *push = qobject_cast<QPushButton *>(widget))
            rows.append(QStringLiteral("[%1]").arg(push->text()));
    }
    return rows;
}

// Finds the first action with exactly this text, or null. The panel toggles change their text when
// triggered, so "隐藏控件库" finds the left toggle only while it offers to hide. A caller that triggers
// one must keep the pointer.
QAction *barAction(const DesignerPage &page, const QString &text)
{
    const QList<QAction *> actions = page.canvasCommandBar()->commandActions();
    for (QAction *action : actions)
        if (action->text() == text)
            return action;
    return nullptr;
}

// QIcon has no comparison of its own, so icons are drawn at 16 by 16 and compared as images.
// Converting both to one pixel format keeps a difference in storage from counting as a difference
// in the picture.
QImage picture(const QIcon &icon)
{
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Uses the platform's own spelling of the keys, so the expected text follows the system the test
// runs on. An empty sequence gives the bare text without brackets.
QString tooltipWith(const QString &text, const QKeySequence &keys)
{
    return keys.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, keys.toString(QKeySequence::NativeText));
}

// Two labels side by side, the page active with the focus on the canvas.
struct ActivePage : ShownDesignerPage {
    ActivePage()
        : ShownDesignerPage({widgetNode("Label", "label1", {{"text", "start"}}),
                             widgetNode("Label", "label2", {}, {{"x", 300}, {"y", 120}, {"w", 120}, {"h", 40}})})
    {
        // The order matters: a widget gets the keyboard focus only in the active window, so the
        // page is activated first. If that does not succeed in time the focus is not set, and a
        // test that sends keys has to check for it, as the first key test does.
        QApplication::setActiveWindow(&page);
        if (QTest::qWaitForWindowActive(&page))
            page.designView()->setFocus();
    }
};

} // namespace

// Tests that just read the bar share one page through sharedPage. Tests that trigger, select or
// change something build their own, so the shared one keeps its start state whatever the order of
// the tests.
class TestDesignerPageActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Destroys the shared page while the application is still running, as widgets need, and does
    // not leave it to the end of the test object.
    void cleanupTestCase() { m_shared.reset(); }

    void theBarHoldsItsEntriesInOrder()
    {
        ShownDesignerPage &shown = sharedPage();
        // The two outer entries read "hide", so this is also the state at the start: both panels
        // are shown. The entry in brackets is the plain button, which is not a command action.
        const QStringList expected{
            "隐藏控件库", "-", "新建", "打开", "保存", "另存为", "[数据与报警]", "-", "撤销", "重做", "-", "复制",
            "粘贴", "删除", "-", "对齐", "-", "网格", "放大", "缩小", "适应窗口", "实际大小", "-", "隐藏属性"};
        QCOMPARE(barRows(shown.page), expected);
        auto *logic = shown.page.canvasCommandBar()->findChild<QPushButton *>(QStringLiteral("projectLogicButton"));
        QVERIFY(logic);
        QCOMPARE(logic->text(), QStringLiteral("数据与报警"));
    }

    void everyEntryHasItsIconKeysAndTooltip_data()
    {
        using LumoraQt::LumoraIcon;
        QTest::addColumn<QString>("text");
        QTest::addColumn<QIcon>("icon");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("objectName");
        const auto kit = [](LumoraIcon value) { return LumoraQt::icon(value); };
        // An empty sequence marks an entry without a key. For such a row the test expects a
        // tooltip without brackets and an action that is not added to the page.
        const QKeySequence none;
        // The "_on" picture goes with a panel that is shown, which matches the "hide" text in the
        // same row.
        QTest::newRow("left panel") << "隐藏控件库" << widgetIcon("panel_left_on") << none << "";
        QTest::newRow("new") << "新建" << kit(LumoraIcon::Add) << QKeySequence(QKeySequence::New) << "";
        QTest::newRow("open") << "打开" << kit(LumoraIcon::Folder) << QKeySequence(QKeySequence::Open) << "";
        QTest::newRow("save") << "保存" << kit(LumoraIcon::Save) << QKeySequence(QKeySequence::Save) << "projectSave";
        QTest::newRow("save as") << "另存为" << kit(LumoraIcon::SaveAs) << QKeySequence(QKeySequence::SaveAs) << "";
        QTest::newRow("undo") << "撤销" << kit(LumoraIcon::Return) << QKeySequence(QKeySequence::Undo) << "projectUndo";
        // Redo has no picture of its own: it is the undo icon mirrored. The QIcon takes ownership
        // of the engine created here.
        QTest::newRow("redo") << "重做" << QIcon(new MirroredIconEngine(kit(LumoraIcon::Return)))
                              << QKeySequence(QKeySequence::Redo) << "projectRedo";
        QTest::newRow("copy") << "复制" << kit(LumoraIcon::Copy) << QKeySequence(QKeySequence::Copy) << "";
        QTest::newRow("paste") << "粘贴" << kit(LumoraIcon::Paste) << QKeySequence(QKeySequence::Paste) << "";
        QTest::newRow("delete") << "删除" << kit(LumoraIcon::Delete) << none << "";
        QTest::newRow("align") << "对齐" << kit(LumoraIcon::Alignment) << none << "";
        QTest::newRow("grid") << "网格" << kit(LumoraIcon::Tiles) << none << "";
        QTest::newRow("zoom in") << "放大" << kit(LumoraIcon::ZoomIn) << QKeySequence(QKeySequence::ZoomIn) << "";
        QTest::newRow("zoom out") << "缩小" << kit(LumoraIcon::ZoomOut) << QKeySequence(QKeySequence::ZoomOut) << "";
        // Qt has no standard key for fitting, so this sequence is written out, while the zoom keys
        // come from the platform's bindings.
        QTest::newRow("fit") << "适应窗口" << kit(LumoraIcon::FitPage) << QKeySequence(Qt::CTRL | Qt::Key_0) << "";
        QTest::newRow("actual size") << "实际大小" << kit(LumoraIcon::Zoom) << none << "";
        QTest::newRow("right panel") << "隐藏属性" << widgetIcon("panel_right_on") << none << "";
    }

    void everyEntryHasItsIconKeysAndTooltip()
    {
        QFETCH(QString, text);
        QFETCH(QIcon, icon);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, objectName);
        ShownDesignerPage &shown = sharedPage();
        QAction *action = barAction(shown.page, text);
        QVERIFY(action);
        QCOMPARE(picture(action->icon()), picture(icon));
        QCOMPARE(action->toolTip(), tooltipWith(text, keys));
        // shortcut() gives the first key of the action. Redo may have more, which
        // redoTakesEachExtraKeyOnce looks at.
        QCOMPARE(action->shortcut(), keys);
        // A shortcut works through the widgets its action was added to, so entries with a key must
        // be among the page's actions and those without must not. A standard key that has no
        // binding on the platform counts as no key here.
        QCOMPARE(shown.page.actions().contains(action), !keys.isEmpty());
        if (!keys.isEmpty())
            QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
        // An empty name in the row means that the name is not checked, not that it has to be
        // empty.
        if (!objectName.isEmpty())
            QCOMPARE(action->objectName(), objectName);
    }

    void theFitKeyReadsCtrlZero()
    {
        ShownDesignerPage &shown = sharedPage();
        // The text is written out here. The table test builds its expectation with tooltipWith, so
        // a mistake shared by that helper and the page would go unnoticed there.
        QCOMPARE(barAction(shown.page, "适应窗口")->toolTip(), QStringLiteral("适应窗口 (Ctrl+0)"));
    }

    void redoTakesEachExtraKeyOnce()
    {
        ShownDesignerPage &shown = sharedPage();
        const QList<QKeySequence> keys = shown.page.redoProjectAction()->shortcuts();
        const QList<QKeySequence> platform = QKeySequence::keyBindings(QKeySequence::Redo);
        // The platform's keys come first and in their own order, so the key shown in the tooltip
        // is the one users of that system expect.
        QCOMPARE(keys.mid(0, platform.size()), platform);
        // Which redo keys the platform already binds differs between systems. A key that is added
        // although it is already listed would give a count of 2, and one that is neither bound nor
        // added a count of 0.
        QCOMPARE(keys.count(QKeySequence(Qt::CTRL | Qt::Key_Y)), qsizetype(1));
        QCOMPARE(keys.count(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)), qsizetype(1));
    }

    void keysWorkWhileTheFocusIsInsideThePage()
    {
        ActivePage shown;
        QVERIFY(QApplication::activeWindow() == &shown.page);
        QGraphicsView *view = shown.page.designView();
        // The focus is set in the fixture's constructor but may arrive later, so it is polled
        // before the first key is sent.
        QTRY_VERIFY(view->hasFocus());
        shown.change("a");
        shown.change("b");
        // Index 0 is the start and the two changes are 1 and 2. The keys below walk 2, 1, 0 with
        // Ctrl+Z, then 1 with Ctrl+Y and 2 with Ctrl+Shift+Z, so both redo keys are used.
        QCOMPARE(shown.page.currentHistoryIndex(), 2);

        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shown.page.currentHistoryIndex(), 1);
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shown.page.currentHistoryIndex(), 0);
        QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(shown.page.currentHistoryIndex(), 1);
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shown.page.currentHistoryIndex(), 2);

        // A scale of 3 is set by hand so that the effect of the fit key is unmistakable: m11, the
        // horizontal scale, has to come down from 3 to below 1.
        view->setTransform(QTransform::fromScale(3, 3));
        QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
        QVERIFY(view->transform().m11() < 1.0);
    }

    void keysElsewhereInTheWindowOrInADialogStayThere()
    {
        // The page as one page of a larger window, which shows another page with a text field.
        QWidget window;
        // The window is declared before the page on purpose. Locals go in reverse order, so the
        // page is destroyed first and leaves the stack. The other way round the window would
        // delete the page as its child, although the page is not on the heap.
        window.resize(1600, 900);
        ShownDesignerPage shown;
        auto *pages = new QStackedWidget(&window);
        pages->resize(window.size());
        pages->addWidget(&shown.page);
        auto *otherPage = new QLineEdit;
        pages->addWidget(otherPage);
        pages->setCurrentWidget(otherPage);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // One change and one selected label give every stray key something to act on: undo would
        // move the index to 0, delete would remove label1 and copy would be counted by the spy.
        shown.change("a");
        shown.scene()->selectIds({"label1"});
        QSignalSpy copied(shown.page.copyWidgetsAction(), &QAction::triggered);
        QSignalSpy fitted(barAction(shown.page, "适应窗口"), &QAction::triggered);

        otherPage->setFocus();
        QTRY_VERIFY(otherPage->hasFocus());
        QTest::keyClick(otherPage, Qt::Key_Delete);
        QTest::keyClick(otherPage, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(otherPage, Qt::Key_Z, Qt::ControlModifier);
        // A line edit has no use for Ctrl+0 itself, so this key tests the page's shortcut alone:
        // the page is hidden in the stack and must not react, although it is in the same window.
        QTest::keyClick(otherPage, Qt::Key_0, Qt::ControlModifier);

        // The dialog is a child of the page but a window of its own. Being the page's child must
        // not be enough for the page to receive its keys.
        auto *dialog = new QDialog(&shown.page);
        auto *field = new QLineEdit(dialog);
        dialog->show();
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);

        QVERIFY(shown.item("label1"));
        QCOMPARE(shown.scene()->selectedCanvasItems().size(), 1);
        QCOMPARE(copied.size(), 0);
        QCOMPARE(fitted.size(), 0);
        // Still at the one change made above, so neither Ctrl+Z was taken by the page.
        QCOMPARE(shown.page.currentHistoryIndex(), 1);
        delete dialog;
    }

    void editActionsFollowTheHistoryAndTheSelection_data()
    {
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("undos");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("undo");
        QTest::addColumn<bool>("redo");
        QTest::addColumn<bool>("copy");
        QTest::newRow("index 0 of 1, nothing selected") << 0 << 0 << QStringList() << false << false << false;
        // Two changes make three states, and one undo leads from index 2 to 1, the middle. There
        // both directions are open, while the rows at index 0 and 2 close one each.
        QTest::newRow("index 1 of 3, two selected") << 2 << 1 << QStringList{"label1", "label2"} << true << true << true;
        QTest::newRow("index 2 of 3, one selected") << 2 << 0 << QStringList{"label2"} << true << false << true;
        QTest::newRow("index 0 of 3, one selected") << 2 << 2 << QStringList{"label1"} << false << true << true;
    }

    void editActionsFollowTheHistoryAndTheSelection()
    {
        QFETCH(int, changes);
        QFETCH(int, undos);
        QFETCH(QStringList, selected);
        QFETCH(bool, undo);
        QFETCH(bool, redo);
        QFETCH(bool, copy);
        ActivePage shown;
        for (int change = 0; change < changes; ++change)
            shown.change(QStringLiteral("step %1").arg(change));
        for (int step = 0; step < undos; ++step)
            shown.page.undo();
        // Selected after the undos, so the state of copy is judged by this selection and not by
        // one from before the project was put back.
        shown.scene()->selectIds(selected);

        QCOMPARE(shown.page.undoProjectAction()->isEnabled(), undo);
        QCOMPARE(shown.page.redoProjectAction()->isEnabled(), redo);
        QCOMPARE(shown.page.copyWidgetsAction()->isEnabled(), copy);
        // Paste and delete stay enabled in every row, even in the one with nothing selected, so
        // their state says nothing about the selection.
        QVERIFY(barAction(shown.page, "粘贴")->isEnabled());
        QVERIFY(barAction(shown.page, "删除")->isEnabled());
        // Two selected: the property editor shows the project form.
        QCOMPARE(shown.page.propertyPanel()->item != nullptr, selected.size() == 1);
    }

    void panelTogglesSayWhatTheyWillDo_data()
    {
        QTest::addColumn<QString>("title");
        // The key of the picture for a hidden panel. The test adds "_on" to get the one for a
        // shown panel.
        QTest::addColumn<QString>("iconKey");
        QTest::addColumn<QString>("panelName");
        QTest::newRow("left") << "控件库" << "panel_left" << "designerLeftPanel";
        QTest::newRow("right") << "属性" << "panel_right" << "designerRightPanel";
    }

    void panelTogglesSayWhatTheyWillDo()
    {
        QFETCH(QString, title);
        QFETCH(QString, iconKey);
        QFETCH(QString, panelName);
        ShownDesignerPage shown;
        auto *panel = shown.page.findChild<QWidget *>(panelName);
        // Looked up once by its first text and kept. After the trigger the text begins with "显示",
        // and the same search would return null.
        QAction *toggle = barAction(shown.page, "隐藏" + title);
        QVERIFY(panel && toggle);

        toggle->trigger();
        // isHidden tells that the panel itself was hidden. isVisible, used after the second
        // trigger, also needs its parents to be shown, which the fixture has taken care of.
        QVERIFY(panel->isHidden());
        QCOMPARE(toggle->text(), "显示" + title);
        QCOMPARE(toggle->toolTip(), "显示" + title);
        QCOMPARE(picture(toggle->icon()), picture(widgetIcon(iconKey)));

        toggle->trigger();
        QVERIFY(panel->isVisible());
        QCOMPARE(toggle->text(), "隐藏" + title);
        QCOMPARE(toggle->toolTip(), "隐藏" + title);
        QCOMPARE(picture(toggle->icon()), picture(widgetIcon(iconKey + "_on")));
    }

    void panelTabsSwitchTheirStacks_data()
    {
        QTest::addColumn<QString>("tabs");
        // The tab to go to first. Without it, the rows for "palette" and "properties" would pass
        // without a switch, because these are the current tabs at the start.
        QTest::addColumn<QString>("away");
        QTest::addColumn<QString>("key");
        QTest::newRow("outline") << "leftPanelTabs" << "palette" << "outline";
        QTest::newRow("palette") << "leftPanelTabs" << "outline" << "palette";
        QTest::newRow("ai") << "rightPanelTabs" << "properties" << "ai";
        QTest::newRow("properties") << "rightPanelTabs" << "ai" << "properties";
    }

    void panelTabsSwitchTheirStacks()
    {
        QFETCH(QString, tabs);
        QFETCH(QString, away);
        QFETCH(QString, key);
        ShownDesignerPage shown;
        auto *segmented = shown.page.findChild<LumoraQt::SegmentedWidget *>(tabs);
        QVERIFY(segmented);
        segmented->setCurrentItem(away);
        segmented->setCurrentItem(key);
        const QHash<QString, QWidget *> pages{
            {"outline", shown.page.widgetOutline()},
            {"palette", shown.page.findChild<WidgetPalette *>()},
            {"ai", shown.page.assistantPanel()},
            {"properties", shown.page.propertyPanel()},
        };
        QWidget *expected = pages.value(key);
        // A stacked widget is the parent of its pages, so the stack is reached from the expected
        // page and needs no name.
        auto *stack = qobject_cast<QStackedWidget *>(expected->parentWidget());
        QVERIFY(stack);
        QCOMPARE(stack->currentWidget(), expected);
    }

    void theAlignmentMenuAlignsTheSelection()
    {
        ActivePage shown;
        auto *menu = shown.page.findChild<LumoraQt::RoundMenu *>(QStringLiteral("alignMenu"));
        QVERIFY(menu);
        QStringList texts;
        for (const QAction *action : menu->menuActions())
            texts.append(action->text());
        QCOMPARE(texts, (QStringList{"左对齐", "右对齐", "顶对齐", "底对齐", "水平居中", "垂直居中", "横向等距分布",
                                     "纵向等距分布"}));
        shown.scene()->selectIds({"label1", "label2"});
        // Index 2 is "顶对齐", the top alignment, in the list just checked. label2 starts at y 120,
        // and afterwards both labels must have the same y.
        menu->menuActions().at(2)->trigger();
        QCOMPARE(shown.item("label2")->pos().y(), shown.item("label1")->pos().y());
        // Aligning several widgets is one step, so a single undo takes it back.
        QCOMPARE(shown.page.currentHistoryIndex(), 1);
    }

    void everyAlignmentEntryAlignsAsTheSceneDoes_data()
    {
        QTest::addColumn<int>("entry");
        // The same eight texts in the order of the menu. They serve as row names, while the test
        // itself gets the index.
        const char *texts[] = {"左对齐", "右对齐", "顶对齐", "底对齐", "水平居中", "垂直居中", "横向等距分布", "纵向等距分布"};
        for (int entry = 0; entry < 8; ++entry)
            QTest::newRow(texts[entry]) << entry;
    }
    // Entry n of the menu is the scene's alignment n: both leave the same canvas.
    void everyAlignmentEntryAlignsAsTheSceneDoes()
    {
        QFETCH(int, entry);
        // Three sizes, unevenly spaced both ways, so every entry moves something.
        ShownDesignerPage shown({widgetNode("Label", "a", {}, {{"x", 20}, {"y", 20}, {"w", 120}, {"h", 40}}),
                                 widgetNode("Label", "b", {}, {{"x", 300}, {"y", 150}, {"w", 80}, {"h", 60}}),
                                 widgetNode("Label", "c", {}, {{"x", 700}, {"y", 100}, {"w", 200}, {"h", 30}})});
        auto *menu = shown.page.findChild<LumoraQt::RoundMenu *>(QStringLiteral("alignMenu"));
        QVERIFY(menu);
        const QStringList all{"a", "b", "c"};
        const QJsonArray before = shown.scene()->widgetsJson();
        shown.scene()->selectIds(all);
        menu->menuActions().at(entry)->trigger();
        const QJsonArray byMenu = shown.scene()->widgetsJson();
        // Guards against an entry that does nothing, which would otherwise need no more than an
        // equally idle scene to pass. The distribution entries have work to do too: the gaps are
        // 160 and 320 across, and 40 and 20 down.
        QVERIFY(byMenu != before);

        // Both ways must start from the same canvas, so the menu's result is undone and checked
        // against the first state. The selection is then made again and does not depend on what
        // the undo leaves selected.
        shown.page.undo();
        QCOMPARE(shown.scene()->widgetsJson(), before);
        shown.scene()->selectIds(all);
        // The index is cast straight to the enumeration, so the menu and the enumeration must keep
        // the same order. A new entry has to go to the same place in both.
        shown.scene()->align(Alignment(entry));
        QCOMPARE(shown.scene()->widgetsJson(), byMenu);
    }

    void theGridEntryShowsAndHidesTheGrid()
    {
        ShownDesignerPage shown;
        QAction *grid = barAction(shown.page, "网格");
        // The grid is shown at the start and the entry is checked to match. Two triggers then lead
        // through hidden and back to shown.
        QVERIFY(grid->isCheckable());
        QVERIFY(grid->isChecked());
        QVERIFY(shown.scene()->gridVisible());
        grid->trigger();
        QVERIFY(!shown.scene()->gridVisible());
        grid->trigger();
        QVERIFY(shown.scene()->gridVisible());
    }

    void sharedActionsComeInSaveUndoRedoOrder()
    {
        ShownDesignerPage &shown = sharedPage();
        QWidget other;
        // The other widget gets the page's own action objects and not copies, so their enabled
        // state and text are the same in both places. The order of the list is the order in which
        // they were added.
        shown.page.shareProjectActions(&other);
        QCOMPARE(other.actions(), (QList<QAction *>{shown.page.saveProjectAction(), shown.page.undoProjectAction(),
                                                    shown.page.redoProjectAction()}));
    }

private:
    // One page for the checks that only read the bar: building a page takes a while.
    ShownDesignerPage &sharedPage()
    {
        // Built at the first call and not in advance, so a run of single tests that do not need it
        // skips the cost. Whoever takes the reference must leave the page as it was.
        if (!m_shared)
            m_shared = std::make_unique<ShownDesignerPage>();
        return *m_shared;
    }

    std::unique_ptr<ShownDesignerPage> m_shared;
};

TMSL_TEST_MAIN(TestDesignerPageActions)
#include "tst_designer_page_actions.moc"
