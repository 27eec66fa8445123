// Private to the calendar views: the header button and the separator both views share.
#pragma once

#include "kit/icon.h"
#include "kit/style_sheet.h"

#include <QList>
#include <QPushButton>
#include <QToolButton>

namespace LumoraQt::Private {

// Paints its own kit icon, 10 px (9 px while down) and tinted grey for the theme; background,
// hover and pressed looks come from the style sheet.
class CalendarScrollButton : public QToolButton {
    Q_OBJECT
public:
    CalendarScrollButton(QWidget *parent, LumoraIcon icon);
    LumoraIcon lumoraIcon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraIcon m_icon;
};

// Re-polishes a cell after its state properties changed. A cell not polished yet takes the sheet
// with its current properties when it is first shown, so polishing it before that only doubles
// the work of building a view (74 cells, each refreshed at least once before the first show).
inline void repolishCalendarCell(QWidget *cell)
{
    if (cell->testAttribute(Qt::WA_WState_Polished))
        LumoraStyleSheet::polish(cell);
}

// Cells of a page built after its view take the place in the focus chain that building them
// with the view gave them: right after the widget that preceded them then.
inline void chainCellsAfter(QWidget *previous, const QList<QPushButton *> &cells)
{
    for (QPushButton *cell : cells) {
        QWidget::setTabOrder(previous, cell);
        previous = cell;
    }
}

// A 1 px styled line named "calendarSeparator"; its colour comes from the sheet.
QWidget *createCalendarSeparator(QWidget *parent);

} // namespace LumoraQt::Private
