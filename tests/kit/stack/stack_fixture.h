#pragma once

// Stacks of plain pages for the tests of the animated and the transition stacked widgets.

#include "tests/kit/support/kit_test.h"

#include <QList>
#include <QSize>
#include <QWidget>

namespace LumoraQt::test {

// A shown stack of the given size with the given number of plain pages.
template <typename Stack>
QList<QWidget *> fillStack(Stack &stack, int pages, const QSize &size = QSize(400, 300))
{
    QList<QWidget *> widgets;
    for (int index = 0; index < pages; ++index) {
        widgets.append(new QWidget);
        stack.addWidget(widgets.last());
    }
    stack.setAttribute(Qt::WA_DontShowOnScreen);
    stack.resize(size);
    stack.show();
    return widgets;
}

// Only the stack's own signals, not QStackedWidget's currentChanged.
template <typename Stack>
void recordChanges(SignalRecorder &recorder, const Stack &stack)
{
    recorder.record(&stack, &Stack::aniStart);
    recorder.record(&stack, &Stack::aniFinished);
}

} // namespace LumoraQt::test
