// The design page's Ctrl shortcuts for save, undo and redo, taken before the text fields inside the
// page (and inside widgets given the page's actions) claim them for their own editing.

#include "studio/designer_page.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>

namespace tmsl {

namespace {

enum class KeyOwner { Page, Elsewhere };

// Who the keys pressed in this widget belong to. A dialog keeps its keys even when it was opened
// from the page; any other window without the page's actions keeps them too.
KeyOwner keyOwner(QWidget *widget, const DesignerPage *page, const QAction *saveAction)
{
    for (; widget; widget = widget->parentWidget()) {
        if (qobject_cast<QDialog *>(widget))
            return KeyOwner::Elsewhere;
        // The window holding the page has the actions for its other pages, whose fields keep
        // their own keys.
        if (widget == page || (widget->actions().contains(saveAction) && !widget->isAncestorOf(page)))
            return KeyOwner::Page;
        if (widget->isWindow())
            return KeyOwner::Elsewhere;
    }
    return KeyOwner::Elsewhere;
}

} // namespace

bool DesignerPage::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !(keyEvent->modifiers() & Qt::ControlModifier) || QApplication::activeModalWidget()
        || !saveAction)
        return QWidget::eventFilter(watched, event);
    if (keyOwner(widget, this, saveAction) != KeyOwner::Page)
        return QWidget::eventFilter(watched, event);

    // With Shift held Qt reports the letter itself (Key_Z) with the Shift modifier, which is how
    // the redo shortcut Ctrl+Shift+Z is stored.
    const QKeySequence pressed(QKeyCombination(keyEvent->modifiers(), Qt::Key(keyEvent->key())));
    for (QAction *action : {saveAction, undoAction, redoAction}) {
        if (!action || !action->shortcuts().contains(pressed))
            continue;
        // Taking the override keeps line edits and spin boxes from using the key for their own
        // undo; the key press that follows then comes here.
        event->accept();
        // A held key repeats its press: one undo per press, never a run of them.
        if (type == QEvent::KeyPress && !keyEvent->isAutoRepeat())
            action->trigger();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tmsl
