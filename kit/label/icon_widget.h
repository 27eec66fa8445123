// A widget that paints one icon, scaled into its rectangle or drawn at a set icon size.
#pragma once

#include "kit/icon.h"

#include <QIcon>
#include <QSize>
#include <QWidget>

namespace LumoraQt {

class IconWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)
public:
    explicit IconWidget(QWidget *parent = nullptr);
    explicit IconWidget(const QIcon &icon, QWidget *parent = nullptr);
    // The kit glyph for the effective theme, following theme switches.
    explicit IconWidget(LumoraIcon icon, QWidget *parent = nullptr);

    QIcon icon() const { return m_icon; }
    // (-1, -1) until setIconSize: the icon then fills the widget. Once set, the drawn size (never
    // larger than the widget) and the size hint.
    QSize iconSize() const { return m_iconSize; }
    QSize sizeHint() const override;

public Q_SLOTS:
    // An icon with the same cache key changes nothing and emits nothing.
    void setIcon(const QIcon &icon);
    void setIcon(LumoraQt::LumoraIcon icon);
    // Each side at least 1; there is no way back to unset.
    void setIconSize(const QSize &size);

Q_SIGNALS:
    void iconChanged(const QIcon &icon);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    QSize m_iconSize{-1, -1};
};

namespace Private {
// Where an icon of that set size is drawn in a widget of that size: centred, never larger than
// the widget; an unset size (a negative side) fills the widget.
QRect iconWidgetTarget(const QSize &widgetSize, const QSize &iconSize);
} // namespace Private

} // namespace LumoraQt
