// A cover laid over a whole window while it starts: a theme-coloured surface with an icon in the
// middle. With a parent it keeps the parent's size and stays above the parent's other children.
#pragma once

#include <QIcon>
#include <QWidget>

namespace LumoraQt {

class IconWidget;
class LumoraTitleBar;

class SplashScreen : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)
public:
    // The shadow (alpha 50, blur 15, offset (0, 4)) is decided here once.
    explicit SplashScreen(const QIcon &icon, QWidget *parent = nullptr, bool enableShadow = true);

    QIcon icon() const { return m_icon; }
    QSize iconSize() const { return m_iconSize; }
    // Its own bar, always hidden; may be null.
    LumoraTitleBar *titleBar() const { return m_titleBar; }
    IconWidget *iconWidget() const { return m_iconWidget; }

public Q_SLOTS:
    void setIcon(const QIcon &icon);
    void setIconSize(const QSize &size);
    // The old bar is deleted later; the new one is adopted and kept hidden.
    void setTitleBar(LumoraQt::LumoraTitleBar *titleBar);
    void finish() { close(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void repositionIcon();

    QIcon m_icon;
    QSize m_iconSize{96, 96};
    LumoraTitleBar *m_titleBar = nullptr;
    IconWidget *m_iconWidget = nullptr;
    bool m_shadowEnabled;
};

} // namespace LumoraQt
