#pragma once

// Checks of the wheel over a value control of a designer panel: without focus it leaves the value
// and scrolls the panel behind; with focus it changes the value.

#include "kit/scroll/focus_wheel_guard.h"
#include "tests/support/system_wheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QScrollBar>
#include <QString>
#include <QTest>

namespace tmsl::test {

// The innermost scroll area whose bar can move, around the widget; null when none can.
inline QAbstractScrollArea *scrollingAreaAround(QWidget *widget)
{
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(parent);
        if (area && area->verticalScrollBar()->maximum() > area->verticalScrollBar()->minimum())
            return area;
    }
    return nullptr;
}

// Empty when the box behaves, else what went wrong; the panel must scroll when one around the box
// can. The box's window must be shown and active.
inline QString wheelNeedsFocusProblem(QAbstractSpinBox *box)
{
    LumoraQt::installFocusWheelGuard();
    if (!box || !box->isVisible())
        return QStringLiteral("the box is not shown");
    if (box->hasFocus())
        box->clearFocus();
    QAbstractScrollArea *area = scrollingAreaAround(box);
    QScrollBar *bar = area ? area->verticalScrollBar() : nullptr;
    if (bar)
        bar->setValue(bar->minimum());
    QCoreApplication::processEvents();
    const QString before = box->text();
    turnWheel(box, -120);
    if (box->text() != before)
        return QStringLiteral("an unfocused wheel changed %1 into %2").arg(before, box->text());
    if (bar && !QTest::qWaitFor([bar] { return bar->value() > bar->minimum(); }, 1000))
        return QStringLiteral("an unfocused wheel did not scroll the panel");
    if (box->hasFocus())
        return QStringLiteral("the wheel gave the box the focus");

    box->setFocus(Qt::MouseFocusReason);
    if (!QTest::qWaitFor([box] { return box->hasFocus(); }, 1000))
        return QStringLiteral("the box takes no focus");
    // Up, or down for a box already at its top.
    turnWheel(box, 120);
    if (box->text() == before)
        turnWheel(box, -120);
    if (box->text() == before)
        return QStringLiteral("a focused wheel left %1").arg(before);
    return {};
}

} // namespace tmsl::test
