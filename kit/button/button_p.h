// Private to kit/button: the drawing and menu helpers that several button files share.
// Sections: button.cpp (icon engine, tinting), drop_down_button.cpp (chevron, menu opening).
#pragma once

#include "kit/menu/menu_animation.h"
#include "kit/theme.h"

#include <QIcon>
#include <QIconEngine>

class QPainter;
class QWidget;

namespace LumoraQt {
class RoundMenu;
namespace Private {

// --- button.cpp ---

// Recolours an icon to one solid colour: white in the light theme, black in the dark one, with
// the alpha of the mode (Disabled 0.9 light / 0.43 dark, Selected 0.63, else opaque).
class PrimaryButtonIconEngine : public QIconEngine {
public:
    explicit PrimaryButtonIconEngine(const QIcon &icon);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;

private:
    QPixmap tinted(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal ratio) const;

    QIcon m_icon;
};

// The primary icon treatment: the painter at 0.9 (light) or 0.786 (dark) opacity while the button
// is disabled, the icon recoloured by PrimaryButtonIconEngine, centred in the rectangle.
void drawPrimaryIcon(const QWidget *button, const QIcon &icon, QPainter *painter, const QRectF &rect,
                     QIcon::State state);

// The icon's pixmap for the rectangle at the painter's ratio, filled with one colour in
// source-in mode, drawn centred. A null icon or an empty rectangle paints nothing.
void paintTintedIcon(QPainter *painter, const QIcon &icon, const QRectF &rect, const QColor &color,
                     QIcon::Mode mode = QIcon::Normal, QIcon::State state = QIcon::Off);

// --- drop_down_button.cpp ---

// The chevron at the right edge (x = width - 22, 10 × 10), dipped by offset while enabled.
// White chevrons match the primary text colour: white in light, black in dark while enabled.
void drawDropDownChevron(QWidget *button, int offset, bool hover, bool pressed, bool white);
// The chevron glyph alone, shared with the primary drop half of split buttons.
void drawChevronIcon(QPainter *painter, const QRectF &rect, bool white, bool enabled);

// DropDown when the room below the button is at least the room above, PullUp otherwise, for a
// list of itemsHeight on the available screen area.
MenuAnimationType dropDownMenuType(const QRect &available, const QPoint &below, const QPoint &above,
                                   int itemsHeight);
// Opens the menu centred under (or over) the button, its list at least the button's width.
void openDropDownMenu(QWidget *button, RoundMenu *menu);

} // namespace Private
} // namespace LumoraQt
