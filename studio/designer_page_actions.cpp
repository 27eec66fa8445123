// The design page's command bar: the file, history, clipboard, alignment, grid and zoom commands,
// the panel toggles at both ends, and which of the edit commands are enabled.

#include "studio/designer_page.h"

#include "designer/canvas/design_scene.h"
#include "kit/button/button.h"
#include "kit/command/command_bar.h"
#include "kit/icon.h"
#include "kit/menu/round_menu.h"
#include "studio/design_view.h"
#include "widgets/controls/widget_icon.h"

#include <QAction>
#include <QCursor>
#include <QGraphicsView>

#include <utility>

namespace tmsl {

// Creates the page's commands and keeps their enabled state in step with history and selection.
// buildActions passes each command through a shared helper that sets tooltip, shortcut and
// handler, and stores in members the actions needed later. updateEditActions then switches undo,
// redo and copy, while the share methods hand the same QAction objects to other widgets, so a
// change of state shows wherever they appear. Sharing therefore has to come after buildActions.
QAction *DesignerPage::addBarAction(const QIcon &icon, const QString &text, const QKeySequence &keys,
                                    const std::function<void()> &run)
{
    QAction *action = commandBar->addAction(icon, text);
    if (keys.isEmpty()) {
        action->setToolTip(text);
    } else {
        // The two-argument form of arg fills both places in one pass, so a percent sign in the
        // text is not substituted again. On Windows, save reads "保存 (Ctrl+S)".
        action->setToolTip(QStringLiteral("%1 (%2)").arg(text, keys.toString(QKeySequence::NativeText)));
        // Live while the page is shown in the active window, or a widget given the action is: a
        // hidden page's keys never reach another page, and a dialog is a window of its own.
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // Qt matches a shortcut through the widgets its action was added to, so the page itself
        // has to carry it.
        addAction(action);
    }
    connect(action, &QAction::triggered, this, run);
    return action;
}

// The first icon and text are those of a visible panel, so the panel must not be hidden when this
// is called.
QAction *DesignerPage::addPanelToggle(QWidget *panel, const QString &title, const QString &iconKey)
{
    const QString hideText = tr("隐藏%1").arg(title);
    QAction *action = commandBar->addAction(widgetIcon(iconKey + QStringLiteral("_on")), hideText);
    action->setToolTip(hideText);
    connect(action, &QAction::triggered, this, [this, action, panel, title, iconKey] {
        // isHidden reports an explicit hide, so a panel whose window is not on screen yet still
        // counts as shown. For a shown panel this gives show = false: the panel is hidden, the
        // icon loses its "_on" and the text becomes "显示…".
        const bool show = panel->isHidden();
        panel->setVisible(show);
        const QString text = show ? tr("隐藏%1").arg(title) : tr("显示%1").arg(title);
        action->setIcon(widgetIcon(show ? iconKey + QStringLiteral("_on") : iconKey));
        action->setText(text);
        action->setToolTip(text);
    });
    return action;
}

// The order of the calls is the order on the bar, with the panel toggles first and last. The data
// button and the grid action get no behaviour here; they go back through built for the caller to
// connect.
void DesignerPage::buildActions(QWidget *leftPanel, QWidget *rightPanel, BuiltTools &built)
{
    using LumoraQt::LumoraIcon;
    const auto kitIcon = [](LumoraIcon value) { return LumoraQt::icon(value); };
    const QKeySequence none;

    addPanelToggle(leftPanel, tr("控件库"), QStringLiteral("panel_left"));
    commandBar->addSeparator();
    newAction = addBarAction(kitIcon(LumoraIcon::Add), tr("新建"), QKeySequence::New, [this] { newProject(); });
    openAction = addBarAction(kitIcon(LumoraIcon::Folder), tr("打开"), QKeySequence::Open, [this] { openProject(); });
    saveAction = addBarAction(kitIcon(LumoraIcon::Save), tr("保存"), QKeySequence::Save, [this] { save(); });
    saveAction->setObjectName(QStringLiteral("projectSave"));
    // A standard key with no binding on the platform converts to an empty sequence, and
    // addBarAction then leaves the command without a shortcut.
    saveAsAction = addBarAction(kitIcon(LumoraIcon::SaveAs), tr("另存为"), QKeySequence::SaveAs, [this] { saveAs(); });
    auto *logicButton = new LumoraQt::TransparentPushButton(tr("数据与报警"), commandBar);
    logicButton->setObjectName(QStringLiteral("projectLogicButton"));
    commandBar->addWidget(logicButton);
    built.logicButton = logicButton;
    commandBar->addSeparator();

    // The back-up arrow; redo draws it mirrored.
    const QIcon undoIcon = kitIcon(LumoraIcon::Return);
    undoAction = addBarAction(undoIcon, tr("撤销"), QKeySequence::Undo, [this] { undo(); });
    undoAction->setObjectName(QStringLiteral("projectUndo"));
    redoAction = addBarAction(QIcon(new MirroredIconEngine(undoIcon)), tr("重做"), QKeySequence::Redo, [this] { redo(); });
    redoAction->setObjectName(QStringLiteral("projectRedo"));
    // Ctrl+Y and Ctrl+Shift+Z redo on every platform; the tooltip keeps the platform's own key.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    // The platform's bindings stay in front, so the primary key is unchanged. If they already hold
    // Ctrl+Y, only Ctrl+Shift+Z is appended.
    for (const QKeySequence &extra : {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)})
        if (!redoKeys.contains(extra))
            redoKeys.append(extra);
    // Replaces the single key that addBarAction set, so the list has to include that one too.
    redoAction->setShortcuts(redoKeys);
    commandBar->addSeparator();

    copyAction = addBarAction(kitIcon(LumoraIcon::Copy), tr("复制"), QKeySequence::Copy, [this] { copy(); });
    // This action is not kept in a member, so updateEditActions leaves it enabled whatever is
    // selected.
    addBarAction(kitIcon(LumoraIcon::Paste), tr("粘贴"), QKeySequence::Paste, [this] { paste(); });
    // Delete and Backspace on the canvas belong to the scene; the bar entry has no key.
    addBarAction(kitIcon(LumoraIcon::Delete), tr("删除"), none, [this] { scene->deleteSelected(); });
    commandBar->addSeparator();

    alignMenu = new LumoraQt::RoundMenu(this);
    alignMenu->setObjectName(QStringLiteral("alignMenu"));
    const std::pair<QString, Alignment> alignments[] = {
        {tr("左对齐"), Alignment::AlignLeft},
        {tr("右对齐"), Alignment::AlignRight},
        {tr("顶对齐"), Alignment::AlignTop},
        {tr("底对齐"), Alignment::AlignBottom},
        {tr("水平居中"), Alignment::AlignHorizontalCenter},
        {tr("垂直居中"), Alignment::AlignVerticalCenter},
        {tr("横向等距分布"), Alignment::DistributeHorizontally},
        {tr("纵向等距分布"), Alignment::DistributeVertically},
    };
    // The entries carry the alignment as an int and are not connected here; code that reacts to a
    // choice has to read data() and cast it back to Alignment.
    for (const auto &[text, alignment] : alignments)
        alignMenu->addAction(text)->setData(int(alignment));
    addBarAction(kitIcon(LumoraIcon::Alignment), tr("对齐"), none,
                 [this] { alignMenu->exec(QCursor::pos(), true, LumoraQt::MenuAnimationType::DropDown); });
    commandBar->addSeparator();

    // The handler is empty because the checked state is what matters. It is set before the action
    // is handed out through built, so a later receiver of toggled hears nothing about the initial
    // state and must start from "on".
    QAction *grid = addBarAction(kitIcon(LumoraIcon::Tiles), tr("网格"), none, [] {});
    grid->setCheckable(true);
    grid->setChecked(true);
    built.gridAction = grid;
    addBarAction(kitIcon(LumoraIcon::ZoomIn), tr("放大"), QKeySequence::ZoomIn, [this] { zoomBy(1.15); });
    // The factors are reciprocal, 1.15 and about 0.87, so one step out cancels one step in.
    addBarAction(kitIcon(LumoraIcon::ZoomOut), tr("缩小"), QKeySequence::ZoomOut, [this] { zoomBy(1 / 1.15); });
    addBarAction(kitIcon(LumoraIcon::FitPage), tr("适应窗口"), QKeySequence(Qt::CTRL | Qt::Key_0), [this] { fitCanvas(); });
    addBarAction(kitIcon(LumoraIcon::Zoom), tr("实际大小"), none, [this] { view->resetTransform(); });
    commandBar->addSeparator();
    addPanelToggle(rightPanel, tr("属性"), QStringLiteral("panel_right"));
}

// Reads the selection from the scene; the overload below serves callers that already know whether
// anything is selected.
void DesignerPage::updateEditActions()
{
    // The history calls this while the page is still being built.
    if (!undoAction)
        return;
    updateEditActions(!scene->selectedCanvasItems().isEmpty());
}

void DesignerPage::updateEditActions(bool anySelected)
{
    // undoAction stands for all three actions here, so nothing between its creation and that of
    // copyAction in buildActions may lead to this call.
    if (!undoAction)
        return;
    // historyIndex is the current step and 0 the oldest. With three steps, index 2 allows undo but
    // not redo (3 < 3 fails), and index 0 allows only redo.
    undoAction->setEnabled(historyIndex > 0);
    redoAction->setEnabled(historyIndex + 1 < history.size());
    copyAction->setEnabled(anySelected);
}

// addAction on a widget does not take ownership, so the actions must outlive their use there.
void DesignerPage::shareProjectActions(QWidget *widget)
{
    if (!widget)
        return;
    widget->addAction(saveAction);
    widget->addAction(undoAction);
    widget->addAction(redoAction);
}

// With the window carrying them, these six shortcuts work even while the page is hidden; copy,
// paste and zoom are left out and stay tied to the page.
void DesignerPage::shareWindowActions(QWidget *window)
{
    if (!window)
        return;
    window->addActions({newAction, openAction, saveAction, saveAsAction, undoAction, redoAction});
}

} // namespace tmsl
