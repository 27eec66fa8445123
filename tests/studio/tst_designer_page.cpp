// The design page as a whole: its panels in the splitter, what a selection shows in the property
// editor and the assistant, project settings as undo steps, its own data window, and one round of
// editing a project file through its commands.

#include "studio/designer_page.h"

#include "designer/ai/ai_assistant_panel.h"
#include "designer/canvas/widget_outline.h"
#include "designer/canvas/widget_palette.h"
#include "designer/properties/property_editor.h"
#include "kit/command/command_bar.h"
#include "kit/pivot/segmented_widget.h"
#include "kit/scroll/smooth_scroll_delegate.h"
#include "kit/spin/spin_box.h"
#include "studio/project_data_page.h"
#include "tests/studio/designer_page_fixture.h"
#include "tests/support/test_main.h"
#include "widgets/file_dialogs.h"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The folder comes from the environment variable TMSL_TEST_DATA, so the test program runs from
// whatever directory the build uses. With the variable unset, QDir gets an empty path, which means
// the current directory, and the fixtures are then looked for below that.
QString fixturePath(const QString &name)
{
    return QDir(qEnvironmentVariable("TMSL_TEST_DATA")).filePath(QStringLiteral("fixtures/") + name);
}

// Takes the splitter by its place: the first item of the page's own layout. The page must have a
// layout with at least one item, since neither is checked here. If that item is a widget of
// another class the cast gives null, which the test of the splitter's panels checks with QVERIFY.
QSplitter *pageSplitter(const DesignerPage &page)
{
    return qobject_cast<QSplitter *>(page.layout()->itemAt(0)->widget());
}

// Looks among the panel's direct children. A stacked widget deeper down, say inside the property
// editor or the assistant, is not taken for the panel's own stack. Gives null when the panel has
// none.
QStackedWidget *stackBelow(const QWidget *panel)
{
    return panel->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

// The margins and spacing of a panel's own layout, then of its first row (the tab row), and the
// stretch the layout gives the widget below that row.
struct PanelLayout {
    QMargins margins;
    // The -1 here and in stretchBelow stays when panelLayout finds another structure. The tests
    // expect 4 and 1, so a changed structure makes them fail instead of matching a default by
    // chance.
    int spacing = -1;
    QMargins rowMargins;
    int stretchBelow = -1;
};

// Reads a panel that is built as a box layout with a nested row layout as item 0 and a widget as
// item 1. Anything else, such as a grid or a tab row placed as a plain widget, returns the
// untouched defaults before an item is dereferenced.
PanelLayout panelLayout(const QWidget *panel)
{
    PanelLayout found;
    auto *layout = qobject_cast<QBoxLayout *>(panel->layout());
    if (!layout || layout->count() < 2 || !layout->itemAt(0)->layout())
        return found;
    found.margins = layout->contentsMargins();
    found.spacing = layout->spacing();
    found.rowMargins = layout->itemAt(0)->layout()->contentsMargins();
    // The stretch belongs to item 1, the stack under the tab row. A value of 1 there gives the
    // stack the spare height of the panel.
    found.stretchBelow = layout->stretch(1);
    return found;
}

// The save dialog answers with the path while this lives.
class SavedFileAnswer {
public:
    // Copies the whole set of dialog functions first, then replaces the save function alone. The
    // member is initialised before the body runs, so it holds the functions as they were. The
    // lambda keeps its own copy of the path, so the caller's string may go earlier.
    explicit SavedFileAnswer(const QString &path) : m_previous(fileDialogs())
    {
        fileDialogs().saveFileName = [path](QWidget *, const QString &, const QString &, const QString &) {
            return path;
        };
    }
    // Puts the whole set back. Several answers at a time must end in the reverse order of their
    // making, or an older set would be restored over a newer one.
    ~SavedFileAnswer() { fileDialogs() = m_previous; }
    // Not copyable: a copy would restore the dialogs a second time when it goes, perhaps over
    // functions that were installed in between.
    SavedFileAnswer(const SavedFileAnswer &) = delete;
    SavedFileAnswer &operator=(const SavedFileAnswer &) = delete;

private:
    FileDialogs m_previous;
};

// Three labels, the page shown.
struct ThreeLabels : ShownDesignerPage {
    // label1 has a text but names no geometry, while the other two name a place and size of their
    // own. Their order here is their order in the project's widget array, so label2 is at index 1,
    // which the proposal test uses.
    ThreeLabels()
        : ShownDesignerPage({widgetNode("Label", "label1", {{"text", "start"}}),
                             widgetNode("Label", "label2", {}, {{"x", 300}, {"y", 120}, {"w", 120}, {"h", 40}}),
                             widgetNode("Label", "label3", {}, {{"x", 500}, {"y", 220}, {"w", 120}, {"h", 40}})})
    {
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the one it is named after. The tests build their own pages, so what passes
// between them is the stored settings and the file dialog functions. A test that changes either
// has to put it back.
class TestDesignerPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. QSettings::setPath affects objects created afterwards, so
    // the path has to be set before a page is built that might read or write settings.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Saving remembers recent projects: in settings of this program's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }

    void theToolsSitInTheSplitterByName()
    {
        // Braces, because with parentheses this line would declare a function instead of a page.
        // The empty array starts the page with no widgets.
        ShownDesignerPage shown{QJsonArray()};
        DesignerPage &page = shown.page;
        QCOMPARE(page.objectName(), QStringLiteral("designerPage"));
        auto *left = page.findChild<QWidget *>(QStringLiteral("designerLeftPanel"));
        auto *right = page.findChild<QWidget *>(QStringLiteral("designerRightPanel"));
        // Both panels are dereferenced below. QVERIFY leaves the test at this point if one is
        // missing, so that is reported as a failure and not as a crash.
        QVERIFY(left && right);
        QVERIFY(left->findChild<LumoraQt::SegmentedWidget *>(QStringLiteral("leftPanelTabs")));
        QVERIFY(right->findChild<LumoraQt::SegmentedWidget *>(QStringLiteral("rightPanelTabs")));
        QVERIFY(page.canvasCommandBar()->findChild<QPushButton *>(QStringLiteral("projectLogicButton")));
        // Compares the action found by object name with the one the accessor returns, so both ways
        // lead to the same object and not to two actions of the same kind.
        QCOMPARE(page.findChild<QAction *>(QStringLiteral("projectSave")), page.saveProjectAction());
        QCOMPARE(page.findChild<QAction *>(QStringLiteral("projectUndo")), page.undoProjectAction());
        QCOMPARE(page.findChild<QAction *>(QStringLiteral("projectRedo")), page.redoProjectAction());

        QSplitter *splitter = pageSplitter(page);
        QVERIFY(splitter);
        QCOMPARE(splitter->count(), 3);
        QCOMPARE(splitter->widget(0), left);
        QCOMPARE(splitter->widget(2), right);
        // Column 1 is the centre. The command bar and the view both have it as their direct
        // parent, so the bar belongs to the canvas column and does not span the side panels.
        QCOMPARE(page.canvasCommandBar()->parentWidget(), splitter->widget(1));
        QCOMPARE(page.designView()->parentWidget(), splitter->widget(1));
        // The order within each stack counts: palette before outline on the left, properties
        // before assistant on the right.
        QCOMPARE(stackBelow(left)->widget(0), page.findChild<WidgetPalette *>());
        QCOMPARE(stackBelow(left)->widget(1), page.widgetOutline());
        QCOMPARE(stackBelow(right)->widget(0), page.propertyPanel());
        QCOMPARE(stackBelow(right)->widget(1), page.assistantPanel());
        // A drag stops at a panel's minimum width, 180 or 280, and cannot squeeze the panel to
        // nothing. Hiding a panel is left to its toggle in the command bar.
        QVERIFY(!splitter->childrenCollapsible());
        QCOMPARE(left->minimumWidth(), 180);
        QCOMPARE(right->minimumWidth(), 280);
    }

    // The first row checks the start sizes themselves. The second adds 300 pixels, which must all
    // go to the middle column: 754 + 300 = 1054, with the sides still at 216 and 330.
    void onlyTheCanvasTakesAWiderPage_data()
    {
        QTest::addColumn<int>("extra");
        QTest::newRow("as built") << 0;
        QTest::newRow("wider") << 300;
    }
    void onlyTheCanvasTakesAWiderPage()
    {
        QFETCH(int, extra);
        ShownDesignerPage shown{QJsonArray()};
        QSplitter *splitter = pageSplitter(shown.page);
        // The page's side margins of 8 and the two handles around the three panels of 216, 754, 330.
        const int width = 8 + 216 + 754 + 330 + 2 * splitter->handleWidth() + 8;
        shown.page.resize(width + extra, 900);
        // The sizes are polled, because the new page size reaches the splitter through layout
        // events that may not have run when resize returns.
        QTRY_COMPARE(splitter->sizes(), (QList<int>{216, 754 + extra, 330}));
    }

    // The user drags the right panel wider; the next page starts with that width, and a stored
    // width out of range gives the start width again.
    void theRightPanelKeepsItsWidthBetweenStarts()
    {
        {
            ShownDesignerPage shown{QJsonArray()};
            // The first page lives in a block of its own and is destroyed before the next one is
            // built. The new page can then learn the width only from what was stored, not from an
            // object that is still there.
            QSplitter *splitter = pageSplitter(shown.page);
            shown.page.resize(8 + 216 + 754 + 330 + 2 * splitter->handleWidth() + 8, 900);
            QTRY_COMPARE(splitter->sizes().value(2), 330);
            // Handle i of a QSplitter lies to the left of widget i, and handle 0 is hidden. Handle
            // 2 is therefore the one between the canvas and the right panel.
            QSplitterHandle *handle = splitter->handle(2);
            const QPoint middle(handle->width() / 2, handle->height() / 2);
            QTest::mousePress(handle, Qt::LeftButton, {}, middle);
            // The splitter follows a move while the left button is held and works from the global
            // position, so the event carries both. Moving 70 to the left widens the right panel by
            // the same amount: 330 + 70 = 400.
            QMouseEvent move(QEvent::MouseMove, QPointF(middle - QPoint(70, 0)), handle->mapToGlobal(QPointF(middle - QPoint(70, 0))),
                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(handle, &move);
            QTest::mouseRelease(handle, Qt::LeftButton, {}, middle - QPoint(70, 0));
            QCOMPARE(splitter->sizes().value(2), 400);
        }
        {
            ShownDesignerPage again{QJsonArray()};
            QCOMPARE(pageSplitter(again.page)->sizes().value(2), 400);
        }
        // 20 is far below the panel's minimum of 280, so it cannot be a width the user left behind
        // by dragging. The page must fall back to 330 and not clamp the value to the nearest
        // allowed one.
        QSettings().setValue(QStringLiteral("studio/rightPanelWidth"), 20);
        ShownDesignerPage reset{QJsonArray()};
        QCOMPARE(pageSplitter(reset.page)->sizes().value(2), 330);
        // The settings outlive this test. Without the removal, the value stored here would be read
        // by the pages of the tests that follow.
        QSettings().remove(QStringLiteral("studio/rightPanelWidth"));
    }

    // The numbers fix the look of the page. The two tab rows mirror each other: 8 on the side of
    // the window's edge and 4 on the side of the canvas, so the left row has 8, 0, 4, 0 and the
    // right row 4, 0, 8, 0.
    void thePanelsKeepTheirMarginsAndTheViewItsSettings()
    {
        ShownDesignerPage shown{QJsonArray()};
        DesignerPage &page = shown.page;
        QCOMPARE(page.layout()->contentsMargins(), QMargins(8, 0, 8, 8));

        const PanelLayout left = panelLayout(page.findChild<QWidget *>(QStringLiteral("designerLeftPanel")));
        QCOMPARE(left.margins, QMargins(0, 6, 0, 0));
        QCOMPARE(left.spacing, 4);
        QCOMPARE(left.rowMargins, QMargins(8, 0, 4, 0));
        QCOMPARE(left.stretchBelow, 1);
        const PanelLayout right = panelLayout(page.findChild<QWidget *>(QStringLiteral("designerRightPanel")));
        QCOMPARE(right.margins, QMargins(0, 6, 0, 0));
        QCOMPARE(right.spacing, 4);
        QCOMPARE(right.rowMargins, QMargins(4, 0, 8, 0));
        QCOMPARE(right.stretchBelow, 1);
        // The start tabs, read by key and not by their shown text. They match index 0 of each
        // stack, which holds the palette on the left and the properties on the right.
        QCOMPARE(page.findChild<LumoraQt::SegmentedWidget *>(QStringLiteral("leftPanelTabs"))->currentItem(),
                 QStringLiteral("palette"));
        QCOMPARE(page.findChild<LumoraQt::SegmentedWidget *>(QStringLiteral("rightPanelTabs"))->currentItem(),
                 QStringLiteral("properties"));

        // The centre: the bar above the view, which takes the height.
        auto *centre = qobject_cast<QBoxLayout *>(pageSplitter(page)->widget(1)->layout());
        QVERIFY(centre);
        QCOMPARE(centre->contentsMargins(), QMargins(0, 4, 0, 0));
        QCOMPARE(centre->spacing(), 4);
        QCOMPARE(centre->itemAt(0)->widget(), page.canvasCommandBar());
        QCOMPARE(centre->itemAt(1)->widget(), page.designView());
        QCOMPARE(centre->stretch(0), 0);
        QCOMPARE(centre->stretch(1), 1);
        QCOMPARE(page.canvasCommandBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QVERIFY(page.canvasCommandBar()->isButtonTight());

        QGraphicsView *view = page.designView();
        // The mask leaves just the two hints under test, so a further render hint on the view does
        // not break the comparison.
        QCOMPARE(view->renderHints() & (QPainter::Antialiasing | QPainter::TextAntialiasing),
                 QPainter::Antialiasing | QPainter::TextAntialiasing);
        QCOMPARE(view->dragMode(), QGraphicsView::RubberBandDrag);
        QCOMPARE(view->alignment(), Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(view->frameShape(), QFrame::NoFrame);
        QVERIFY(view->acceptDrops());
        QCOMPARE(view->viewportUpdateMode(), QGraphicsView::SmartViewportUpdate);
        const QList<LumoraQt::SmoothScrollDelegate *> delegates =
            view->findChildren<LumoraQt::SmoothScrollDelegate *>(QString(), Qt::FindDirectChildrenOnly);
        // Exactly one delegate sits directly on the view. A second one would be a second object
        // handling the same scrolling, and the size would be 2.
        QCOMPARE(delegates.size(), qsizetype(1));
        QVERIFY(!delegates.constFirst()->usesAnimation());
    }

    void twoSelectedWidgetsShowTheProjectFormAndReachTheAssistant()
    {
        ThreeLabels shown;
        PropertyEditor *editor = shown.page.propertyPanel();
        shown.scene()->selectIds({QStringLiteral("label1")});
        QCOMPARE(editor->item.data(), shown.item(QStringLiteral("label1")));
        shown.scene()->selectIds({QStringLiteral("label1"), QStringLiteral("label2")});
        // No single item is being edited now, so the pointer is empty and the form below belongs
        // to the project. The "parser" row is how the test recognises the project form.
        QVERIFY(!editor->item);
        QVERIFY(editor->rows.contains(QStringLiteral("parser")));
        auto *context = shown.page.assistantPanel()->findChild<QLabel *>(QStringLiteral("aiContextLabel"));
        QVERIFY(context);
        // Going back to one widget and then to two again shows that the assistant's line follows
        // each change in both directions, and not just the first selection it was told about.
        shown.scene()->selectIds({QStringLiteral("label1")});
        QCOMPARE(context->text(), QStringLiteral("当前选中：标签 (label1)"));
        shown.scene()->selectIds({QStringLiteral("label1"), QStringLiteral("label2")});
        // In the scene's selection order.
        QVERIFY(context->text() == QStringLiteral("当前选中：2 个控件 (label1, label2)")
                || context->text() == QStringLiteral("当前选中：2 个控件 (label2, label1)"));
        QVERIFY(shown.page.copyWidgetsAction()->isEnabled());
    }

    void theProjectFormOfASelectionShowsTheProjectAsItIs()
    {
        ThreeLabels shown;
        PropertyEditor *editor = shown.page.propertyPanel();
        // Looks the button up anew on each call, because the editor may have replaced its content
        // in the meantime and a kept pointer would then dangle. An empty string stands for a form
        // without the button.
        const auto logicButtonText = [editor] {
            auto *button = editor->content->findChild<QPushButton *>(QStringLiteral("projectLogicButton"));
            return button ? button->text() : QString();
        };
        shown.scene()->selectIds({QStringLiteral("label1"), QStringLiteral("label2")});
        // A QPointer becomes null when the form is deleted. Had the editor rebuilt the form, the
        // comparison below would meet null, even if the new form happened to get the old address.
        QPointer<QWidget> form = editor->content;
        // Another selection of several, the project unchanged: the form stays, with its scroll and focus.
        shown.scene()->selectIds({QStringLiteral("label1"), QStringLiteral("label3")});
        QCOMPARE(editor->content, form.data());
        // With no points and no alarms in the project the button shows no counts. After the edit
        // below it reads 0 points and 1 alarm.
        QCOMPARE(logicButtonText(), QStringLiteral("工程数据与报警…"));

        // An alarm added by the data workspace: the next selection shows it.
        shown.page.applyProjectEdit(
            [](Project &project) {
                project.logic.insert(QStringLiteral("alarms"),
                                     QJsonArray{QJsonObject{{"id", "a1"}, {"name", "hot"}, {"condition", "1 > 0"}}});
            },
            QStringLiteral("alarms"));
        shown.scene()->selectIds({QStringLiteral("label2"), QStringLiteral("label3")});
        QCOMPARE(logicButtonText(), QStringLiteral("工程数据与报警（0 点 · 1 报警）…"));
    }

    void projectSettingsBecomeSteps_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("steps");
        // The counts include the state the project started in. Two widths under one key give start
        // + 1 merged step = 2, and two widths with an empty key give start + 1 + 1 = 3.
        QTest::newRow("keyed settings merge") << QStringLiteral("canvasWidth") << QStringLiteral("project:canvasWidth") << 2;
        // An icon change, say: never merged with the one before.
        QTest::newRow("without a key each is a step") << QString() << QString() << 3;
    }
    void projectSettingsBecomeSteps()
    {
        QFETCH(QString, key);
        ShownDesignerPage shown;
        PropertyEditor *editor = shown.page.propertyPanel();
        for (const int width : {1300, 1400}) {
            // The editor's project is changed in place and the signal sent afterwards, the order
            // the page relies on: it takes the setting from the project when the signal arrives.
            editor->project->canvasWidth = width;
            Q_EMIT editor->projectSettingsChanged(key);
            // The scene has the setting before the step takes the state.
            QCOMPARE(shown.scene()->canvasSize().width(), width);
        }
        // QTEST compares with the column of that name in the current row. The types have to match,
        // hence the cast of the history's size to int below.
        QTEST(shown.page.lastChangeLabel(), "label");
        QTEST(int(shown.page.historySteps().size()), "steps");
        // Merged or not, the last step must hold the later width, 1400. A merge that kept the
        // first document would give 1300 here.
        const QJsonObject canvas = shown.page.historySteps().constLast().document.value(QStringLiteral("canvas")).toObject();
        QCOMPARE(canvas.value(QStringLiteral("width")).toInt(), 1400);
    }

    void aDeletedDataWindowIsMadeAnew()
    {
        ShownDesignerPage shown;
        PropertyEditor *editor = shown.page.propertyPanel();
        Q_EMIT editor->workspaceRequested(QStringLiteral("points"), QString());
        // The window is watched with a QPointer and then deleted directly. The page has to notice
        // this and return null, since a stale pointer would be shown again at the next request.
        QPointer<ProjectDataPage> first = shown.page.standaloneDataPage();
        QVERIFY(first);
        delete first.data();
        QVERIFY(!shown.page.standaloneDataPage());
        Q_EMIT editor->workspaceRequested(QStringLiteral("alarms"), QString());
        ProjectDataPage *second = shown.page.standaloneDataPage();
        QVERIFY(second);
        // The second window must be set up in full like the first: a window of its own, with the
        // title and start size that the logic button's test also expects.
        QVERIFY(second->isWindow());
        QCOMPARE(second->windowTitle(), QStringLiteral("工程数据"));
        QCOMPARE(second->size(), QSize(1100, 700));
    }

    void theToolsReportThroughThePage_data()
    {
        // Two senders times two values of the error flag. The assistant and the property editor
        // have different signals, and both must come out as the page's notify.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("error");
        QTest::newRow("assistant, success") << QStringLiteral("assistant") << false;
        QTest::newRow("assistant, error") << QStringLiteral("assistant") << true;
        QTest::newRow("property editor, success") << QStringLiteral("property editor") << false;
        QTest::newRow("property editor, error") << QStringLiteral("property editor") << true;
    }
    void theToolsReportThroughThePage()
    {
        QFETCH(QString, tool);
        QFETCH(bool, error);
        ShownDesignerPage shown;
        QSignalSpy notices(&shown.page, &DesignerPage::notify);
        if (tool == QLatin1String("assistant"))
            Q_EMIT shown.page.assistantPanel()->notify(QStringLiteral("标题"), QStringLiteral("内容"), error);
        else
            Q_EMIT shown.page.propertyPanel()->message(QStringLiteral("标题"), QStringLiteral("内容"), error);
        // Exactly one notice. A signal connected twice would show the user the same message twice
        // and give 2 here.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.constFirst(), (QList<QVariant>{QStringLiteral("标题"), QStringLiteral("内容"), error}));
    }

    void changesOfTheCanvasAndTheFormBecomeSteps_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("canvas") << QStringLiteral("canvas");
        QTest::newRow("property form") << QStringLiteral("property form");
    }
    void changesOfTheCanvasAndTheFormBecomeSteps()
    {
        QFETCH(QString, source);
        ShownDesignerPage shown;
        const QString label = QStringLiteral("property:label1:item:text");
        for (const QString &text : {QStringLiteral("one"), QStringLiteral("two")}) {
            // The item has its new text before the signal is sent, so the step the page records
            // contains it. The signal itself carries just the label.
            shown.item(QStringLiteral("label1"))->setPropertyValue(QStringLiteral("text"), text);
            if (source == QLatin1String("canvas"))
                Q_EMIT shown.scene()->modified(label);
            else
                Q_EMIT shown.page.propertyPanel()->modified(label);
        }
        // The second change of the same label replaces the first one's step.
        QCOMPARE(shown.page.historySteps().size(), qsizetype(2));
        QCOMPARE(shown.page.lastChangeLabel(), label);
        QVERIFY(shown.page.isModified());
    }

    void theShownItemsGeometryFollowsTheCanvas()
    {
        ThreeLabels shown;
        PropertyEditor *editor = shown.page.propertyPanel();
        shown.scene()->selectIds({QStringLiteral("label1")});
        QVERIFY(editor->xBox);
        CanvasItem *label1 = shown.item(QStringLiteral("label1"));
        CanvasItem *label2 = shown.item(QStringLiteral("label2"));
        // Moves the item and then reports it by hand, with the form already showing label1. The
        // boxes must take the new place without a new selection.
        label1->setPos(200, 100);
        Q_EMIT shown.scene()->itemPropertiesChanged(label1);
        QCOMPARE(editor->xBox->value(), 200);
        QCOMPARE(editor->yBox->value(), 100);
        // Another item's change leaves the form alone.
        label1->setPos(250, 150);
        // label1 now stands at 250, 150, but the report names label2. The boxes keep 200, 100,
        // which shows that the form goes by the item in the signal.
        Q_EMIT shown.scene()->itemPropertiesChanged(label2);
        QCOMPARE(editor->xBox->value(), 200);
        QCOMPARE(editor->yBox->value(), 100);
    }

    void anAcceptedProposalBecomesAStepWithItsWidgetsSelected()
    {
        ThreeLabels shown;
        // The snapshot is a copy, and JSON objects are values too. Each level that is changed has
        // to be put back into the one above: the properties into the label, the label into the
        // widget array. Otherwise the proposal would equal the current project.
        Project proposal = shown.page.snapshot();
        QJsonObject label = proposal.widgets.at(1).toObject();
        QJsonObject properties = label.value(QStringLiteral("properties")).toObject();
        properties.insert(QStringLiteral("text"), QStringLiteral("from the assistant"));
        label.insert(QStringLiteral("properties"), properties);
        proposal.widgets.replace(1, label);

        Q_EMIT shown.page.assistantPanel()->applyProjectRequested(proposal, {QStringLiteral("label2")});
        QCOMPARE(shown.page.historySteps().size(), qsizetype(2));
        // The empty label keeps the proposal a step of its own, as an empty key does for project
        // settings: nothing before or after it is merged with it.
        QCOMPARE(shown.page.lastChangeLabel(), QString());
        QCOMPARE(shown.item(QStringLiteral("label2"))->propertyValue(QStringLiteral("text")).toString(),
                 QStringLiteral("from the assistant"));
        // The ids sent with the proposal decide the selection. It is read after the project was
        // applied, so label2 must be found among the items the scene has now.
        const QList<CanvasItem *> selected = shown.scene()->selectedCanvasItems();
        QCOMPARE(selected.size(), qsizetype(1));
        QCOMPARE(selected.constFirst()->id, QStringLiteral("label2"));
    }

    void theLogicButtonOpensThePagesOwnDataWindow()
    {
        ShownDesignerPage shown;
        auto *logic = shown.page.canvasCommandBar()->findChild<QPushButton *>(QStringLiteral("projectLogicButton"));
        QVERIFY(logic);
        // The data window does not exist until it is asked for, so building a page does not pay
        // for one that may not be opened.
        QVERIFY(!shown.page.standaloneDataPage());
        logic->click();
        ProjectDataPage *data = shown.page.standaloneDataPage();
        QVERIFY(data);
        QVERIFY(data->isWindow());
        QCOMPARE(data->windowTitle(), QStringLiteral("工程数据"));
        QCOMPARE(data->size(), QSize(1100, 700));
        QTRY_VERIFY(data->isVisible());
    }

    // The page goes while a field inside it has the focus; focus moves and Ctrl keys afterwards
    // belong to the fields that remain.
    void aDeletedPageLeavesTheApplicationToTheOthers()
    {
        QWidget other;
        auto *first = new QLineEdit(&other);
        auto *second = new QLineEdit(&other);
        auto *layout = new QVBoxLayout(&other);
        layout->addWidget(first);
        layout->addWidget(second);

        // On the heap, so that the page can be destroyed in the middle of the test while the other
        // window and the application live on.
        auto *shown = new ThreeLabels;
        QApplication::setActiveWindow(&shown->page);
        QVERIFY(QTest::qWaitForWindowActive(&shown->page));
        shown->scene()->selectIds({QStringLiteral("label1")});
        // A row is a pair whose second part is the editing field. The cast fails, and the test
        // stops, if the text property is not edited in a QLineEdit.
        auto *field = qobject_cast<QLineEdit *>(shown->page.propertyPanel()->rows.value(QStringLiteral("text")).second);
        QVERIFY(field);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // Deleting the page takes the focused field with it, so a focus change may be reported
        // while the page is being torn down. Whatever the page attached to the application has to
        // be gone by then.
        delete shown;

        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        QTest::keyClicks(first, QStringLiteral("typed"));
        // The focus goes to the second field and back, so the application reports further focus
        // changes after the page is gone. A handler left behind would be called with a deleted
        // page.
        second->setFocus();
        QTRY_VERIFY(second->hasFocus());
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        // The key must reach the field's own undo, which takes back "typed" and leaves it empty.
        // If an undo action of the page still claimed Ctrl+Z, the text would stay.
        QTest::keyClick(first, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(first->text(), QString());
    }

    void aRoundOfEditingSavesTheExpectedDocument()
    {
        QTemporaryDir elsewhere;
        const QString savedPath = elsewhere.filePath(QStringLiteral("round.qdsn"));
        // Must live until saveAs has run below. It replaces the save dialog, so no real dialog
        // opens and waits for a user.
        const SavedFileAnswer answer(savedPath);
        ShownDesignerPage shown{QJsonArray()};
        DesignerPage &page = shown.page;
        QSignalSpy notices(&page, &DesignerPage::notify);
        // On failure the message is the second value of the last notice, its content after the
        // title, so the test log gives the page's own reason.
        QVERIFY2(page.openProject(fixturePath(QStringLiteral("round.qdsn"))),
                 qPrintable(notices.isEmpty() ? QString() : notices.constLast().value(1).toString()));

        // A copy of the title, then its text edited in the property form.
        shown.scene()->selectIds({QStringLiteral("title")});
        page.copyWidgetsAction()->trigger();
        page.paste();
        // Pasting selects what it made, so the selection is the way to the copy, whose id the test
        // need not know. The property form then shows that copy and not the title.
        const QList<CanvasItem *> pasted = shown.scene()->selectedCanvasItems();
        QCOMPARE(pasted.size(), 1);
        auto *field = qobject_cast<QLineEdit *>(page.propertyPanel()->rows.value(QStringLiteral("text")).second);
        QVERIFY(field);
        field->setText(QStringLiteral("Copied"));
        // Three states: the file as opened, the paste, the edited text. Two undos lead back to
        // index 0, and the redo to index 1, where the copy still has the title's own text and not
        // "Copied".
        QCOMPARE(page.historySteps().size(), qsizetype(3));

        // Back to the file as opened, forward to the paste alone, and saved elsewhere.
        page.undoProjectAction()->trigger();
        page.undoProjectAction()->trigger();
        // Being back at the opened state counts as unmodified, although steps to redo remain. The
        // flag thus follows the place in the history and not whether something was ever changed.
        QVERIFY(!page.isModified());
        page.redoProjectAction()->trigger();
        QVERIFY(page.saveAs());

        const QJsonObject saved = readDocument(savedPath);
        // Compares the whole document, so the ids, places and properties of the pasted copy are
        // fixed as well. A deliberate change to the file format needs a new round_saved.qdsn.
        QCOMPARE(saved, readDocument(fixturePath(QStringLiteral("round_saved.qdsn"))));
        DesignerPage reopened;
        QVERIFY(reopened.openProject(savedPath));
        // The saved file must survive being read and written again without a change, and opening
        // it must not mark the project as modified.
        QCOMPARE(reopened.snapshot().toJson(), saved);
        QVERIFY(!reopened.isModified());
    }

    void aFreshPageShowsAnUnmodifiedProject()
    {
        // Built directly and not shown, so this is the state the constructor alone leaves.
        DesignerPage page;
        QCOMPARE(page.currentProject().appName, QStringLiteral("上位机"));
        // The history starts with one entry, the project as created. At index 0 of 1 there is
        // nothing to undo or redo, hence both actions are disabled.
        QCOMPARE(page.historySteps().size(), qsizetype(1));
        QVERIFY(!page.isModified());
        QVERIFY(!page.undoProjectAction()->isEnabled());
        QVERIFY(!page.redoProjectAction()->isEnabled());
    }

private:
    // A member, so the directory exists for as long as the test object and is removed with it,
    // along with the settings written there.
    QTemporaryDir m_settings;
};

TMSL_TEST_MAIN(TestDesignerPage)
#include "tst_designer_page.moc"
