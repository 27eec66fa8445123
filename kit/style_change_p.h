// Private to the kit: the event() of a widget whose class measures itself on a style change and
// that waits with it for the first polish (Private::deferStyleChange), and the same wait for a
// part of one of Qt's own classes.
#pragma once

#include "kit/style_sheet.h"

#include <QEvent>
#include <QObject>
#include <QPointer>

class QWidget;

namespace LumoraQt::Private {

// Hands events to the widget's class (handle), but a style change before the first polish to
// skip, and that style change again to handle right after that polish.
template <typename Handle, typename Skip>
bool handleDeferringStyleChange(const QWidget *widget, bool &due, QEvent *event, Handle handle, Skip skip)
{
    if (deferStyleChange(widget, due, event))
        return skip(event);
    const bool handled = handle(event);
    if (styleChangeDue(due, event)) {
        QEvent styleChange(QEvent::StyleChange);
        handle(&styleChange);
    }
    return handled;
}

// For a part whose class is Qt's own (a label or line edit a kit widget builds inside itself):
// holds back the style change the part gets before its first polish and sends it to the part
// once that polish is done, which its parent hears of. A child of the part, made right after the
// part; watches the part and its parent of the moment and holds back no other event.
class PartStyleChangeKeeper : public QObject {
public:
    explicit PartStyleChangeKeeper(QWidget *part);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchParent();

    QWidget *m_part;
    QPointer<QWidget> m_parent;
    bool m_styleChangeDue = false;
};

} // namespace LumoraQt::Private
