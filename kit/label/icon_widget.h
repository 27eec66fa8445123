// A widget that paints one icon, scaled into its rectangle or drawn at a set icon size.
#pragma once

#include <QIcon>
#include <QSize>
#include <QWidget>

namespace LumoraQt {

class IconWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon NOTIFY iconChanged)
public:
    explicit IconWidget(QWidget *parent = nullptr);
    explicit IconWidget(const QIcon &icon, QWidget *parent = nullptr);

    QIcon icon() const { return m_icon; }
    // Invalid until setIconSize; then the drawn size and the size hint.
    QSize iconSize() const { return m_iconSize; }
    QSize sizeHint() const override;

public Q_SLOTS:
    // An icon with the same cache key changes nothing.
    void setIcon(const QIcon &icon);
    // Each side at least 1.
    void setIconSize(const QSize &size);

Q_SIGNALS:
    void iconChanged(const QIcon &icon);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    QSize m_iconSize;
};

} // namespace LumoraQt
