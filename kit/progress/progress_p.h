// Shared pieces of the progress bars and rings.
#pragma once

#include <QColor>

class QAbstractAnimation;
class QWidget;

namespace LumoraQt::Private {

bool progressDark();
// A set bar colour, or the accent colour while it is invalid.
QColor progressBarColor(const QColor &set);

// The busy loop of the indeterminate bar and ring spends no time while the widget is hidden:
// resumeOnShow marks a loop held paused until the next show.
void restartProgressLoop(QAbstractAnimation *loop, const QWidget *widget, bool &resumeOnShow);
void resumeProgressLoopOnShow(QAbstractAnimation *loop, bool &resumeOnShow);
void pauseProgressLoopOnHide(QAbstractAnimation *loop, bool &resumeOnShow);
bool progressLoopStarted(const QAbstractAnimation *loop, bool resumeOnShow);

} // namespace LumoraQt::Private
