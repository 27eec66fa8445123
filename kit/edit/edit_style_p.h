// Private to kit/edit and the combo boxes built on it: the font and the focus strip every text
// field of the kit shares. Implemented in line_edit.cpp.
#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace LumoraQt::Private {

// The kit font families at 14 px, regular weight.
QFont editFont();
// The accent strip along the bottom edge inside the widget's contents margins: a 10 px rounded
// band whose top coverHeight pixels are cut away, so only its rounded lower edge shows.
void paintEditFocusStrip(QWidget *widget, qreal coverHeight, const QColor &color);

} // namespace LumoraQt::Private
