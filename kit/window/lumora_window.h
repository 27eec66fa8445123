// The kit's frameless top-level windows: LumoraWidget (a plain window with title bar), the main
// window LumoraWindow with side navigation and sliding pages, and its variants MSLumoraWindow
// (icon navigation bar, plain page stack) and SplitLumoraWindow (title bar over the pages).
// All paint a rounded background of radius 8 in the theme's colour and set a matching window
// mask, both dropped while maximised or full screen.
#pragma once

#include "kit/navigation/navigation_panel.h"

#include <QColor>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

class QHBoxLayout;
class QMouseEvent;
class QStackedWidget;

namespace LumoraQt {

class FramelessWindowHelper;
class LumoraTitleBar;
class NavigationBar;
class NavigationHistory;
class NavigationInterface;
class PopUpAniStackedWidget;
class SplashScreen;

namespace Private {
// The background the windows paint: the theme's light or dark colour, transparent under Mica.
struct WindowBackground {
    QColor light{240, 244, 249};
    QColor dark{32, 32, 32};
    bool mica = false;

    QColor color() const;
    // Set only where Mica is available.
    void setMicaEnabled(bool enabled);
};
} // namespace Private

// The event's global position rounded to whole pixels; (0, 0) for a null event.
QPoint eventGlobalPos(const QMouseEvent *event);

class LumoraWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool micaEffectEnabled READ isMicaEffectEnabled WRITE setMicaEffectEnabled)
    Q_PROPERTY(QColor lightBackgroundColor READ lightBackgroundColor)
    Q_PROPERTY(QColor darkBackgroundColor READ darkBackgroundColor)
public:
    explicit LumoraWidget(QWidget *parent = nullptr);
    ~LumoraWidget() override;

    LumoraTitleBar *titleBar() const { return m_titleBar; }
    FramelessWindowHelper *framelessHelper() const { return m_frameHandler.get(); }
    bool isMicaEffectEnabled() const { return m_background.mica; }
    QColor lightBackgroundColor() const { return m_background.light; }
    QColor darkBackgroundColor() const { return m_background.dark; }
    // Transparent with Mica (never here), else the colour of the effective theme.
    QColor backgroundColor() const;
    bool isSystemTitleBarButtonVisible() const { return m_systemTitleBarButtonVisible; }
    // Where a system caption would put its buttons; nothing in the kit reads it.
    QRect systemTitleBarRect(const QSize &size) const;

    void updateTitleBarGeometry();
    void updateWindowMask();

public Q_SLOTS:
    // Mica is never available, so the flag stays false; repaints in every case.
    void setMicaEffectEnabled(bool enabled);
    void setSystemTitleBarButtonVisible(bool visible) { m_systemTitleBarButtonVisible = visible; }
    void setCustomBackgroundColor(const QColor &light, const QColor &dark);
    // Null or the current bar changes nothing; the old bar is hidden and deleted later.
    void setTitleBar(LumoraQt::LumoraTitleBar *titleBar);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
    void changeEvent(QEvent *event) override;

private:
    LumoraTitleBar *m_titleBar = nullptr;
    std::unique_ptr<FramelessWindowHelper> m_frameHandler;
    Private::WindowBackground m_background;
    bool m_systemTitleBarButtonVisible = false;
};

class LumoraWindow : public QMainWindow {
    Q_OBJECT
    Q_PROPERTY(bool micaEffectEnabled READ isMicaEffectEnabled WRITE setMicaEffectEnabled)
public:
    explicit LumoraWindow(QWidget *parent = nullptr);
    ~LumoraWindow() override;

    LumoraTitleBar *titleBar() const { return m_titleBar; }
    FramelessWindowHelper *framelessHelper() const { return m_frameHandler.get(); }
    NavigationInterface *navigationInterface() const { return m_navigationInterface; }
    NavigationHistory *navigationHistory() const { return m_history; }
    PopUpAniStackedWidget *stackedWidget() const { return m_stackedWidget; }
    SplashScreen *splashScreen() const;
    bool isMicaEffectEnabled() const { return m_background.mica; }
    QColor lightBackgroundColor() const { return m_background.light; }
    QColor darkBackgroundColor() const { return m_background.dark; }
    QColor backgroundColor() const;

    QWidget *currentInterface() const;
    // The current page's object name; empty without pages.
    QString currentRouteKey() const;
    // The first page whose object name is the key; null for an empty key or no match.
    QWidget *findInterface(const QString &routeKey) const;

    // The page's index, or −1 for a null page, a page already added, or a key already used by a
    // page or a navigation item (the page is then left untouched). The key is the given one, else
    // the page's object name, else a new braceless UUID; it becomes the object name.
    int addSubInterface(QWidget *page, const QIcon &icon, const QString &text, const QString &routeKey,
                        NavigationItemPosition position, const QString &parentRouteKey, bool isTransparent = false);
    int addSubInterface(QWidget *page, const QIcon &icon, const QString &text, const QString &routeKey,
                        NavigationItemPosition position, bool isTransparent = false);
    int addSubInterface(QWidget *page, const QIcon &icon, const QString &text, const QString &routeKey = QString(),
                        bool isTransparent = false);
    // False for pages not in the stack and keys that name no page.
    bool removeInterface(QWidget *page, bool deleteWidget = true);
    bool removeInterface(const QString &routeKey, bool deleteWidget = true);
    // False for pages not in the stack; the current page is true without movement.
    bool switchTo(QWidget *page);
    bool switchTo(const QString &routeKey);

    bool canGoBack() const;
    // False when the shown page did not change: no history, or the previous page is gone.
    bool goBack();
    void onReturnRequested() { goBack(); }
    void onCurrentInterfaceChanged(int index);

    int contentTopMargin() const { return m_contentTopMargin; }
    void setContentTopMargin(int margin);
    int titleBarLeftMargin() const { return m_titleBarLeftMargin; }
    // Negative means the default 48, the navigation's compact width.
    void setTitleBarLeftMargin(int margin);

    void updateTitleBarGeometry();
    void updateWindowMask();
    void updateStackedBackground();

public Q_SLOTS:
    void setMicaEffectEnabled(bool enabled);
    void setCustomBackgroundColor(const QColor &light, const QColor &dark);
    // Sizes, shows and raises the splash and keeps it at the window's size; null forgets it.
    void setSplashScreen(LumoraQt::SplashScreen *splashScreen);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *m_contentWidget = nullptr;
    NavigationInterface *m_navigationInterface = nullptr;
    PopUpAniStackedWidget *m_stackedWidget = nullptr;
    QHBoxLayout *m_widgetLayout = nullptr;
    NavigationHistory *m_history = nullptr;
    LumoraTitleBar *m_titleBar = nullptr;
    std::unique_ptr<FramelessWindowHelper> m_frameHandler;
    QPointer<SplashScreen> m_splashScreen;
    bool m_navigatingBack = false;
    int m_titleBarLeftMargin = -1;
    int m_contentTopMargin = 48;
    Private::WindowBackground m_background;
};

class MSLumoraWindow : public QMainWindow {
    Q_OBJECT
    Q_PROPERTY(bool micaEffectEnabled READ isMicaEffectEnabled WRITE setMicaEffectEnabled)
public:
    explicit MSLumoraWindow(QWidget *parent = nullptr);
    ~MSLumoraWindow() override;

    NavigationBar *navigationInterface() const { return m_navigationBar; }
    LumoraTitleBar *titleBar() const { return m_titleBar; }
    FramelessWindowHelper *framelessHelper() const { return m_frameHandler.get(); }
    QStackedWidget *stackedWidget() const { return m_stackedWidget; }
    QWidget *currentInterface() const;
    // Empty when the current index is outside the key list.
    QString currentRouteKey() const;
    QStringList routeKeys() const { return m_routeKeys; }
    bool isMicaEffectEnabled() const { return m_background.mica; }
    QColor lightBackgroundColor() const { return m_background.light; }
    QColor darkBackgroundColor() const { return m_background.dark; }
    QColor backgroundColor() const;

    // Empty for a null page, else its object name, else a new braceless UUID; the page is not changed.
    QString ensureRouteKey(QWidget *page) const;
    // Index or −1 (null page, empty or used key); nothing changes on −1.
    int addSubInterface(QWidget *page, const QIcon &icon, const QString &text, const QIcon &selectedIcon = QIcon(),
                        NavigationItemPosition position = NavigationItemPosition::Top, bool isTransparent = false);
    bool switchTo(const QString &routeKey);
    bool switchTo(QWidget *page);
    bool removeInterface(const QString &routeKey, bool deleteWidget = true);
    bool removeInterface(QWidget *page, bool deleteWidget = true);

    void updateTitleBarGeometry();
    void updateWindowMask();
    void updateStackedBackground();

public Q_SLOTS:
    void setMicaEffectEnabled(bool enabled);
    void setCustomBackgroundColor(const QColor &light, const QColor &dark);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *m_contentWidget = nullptr;
    NavigationBar *m_navigationBar = nullptr;
    QStackedWidget *m_stackedWidget = nullptr;
    LumoraTitleBar *m_titleBar = nullptr;
    std::unique_ptr<FramelessWindowHelper> m_frameHandler;
    QStringList m_routeKeys;
    Private::WindowBackground m_background;
};

// A LumoraWindow whose title bar spans the whole width and whose pages reach the top edge.
class SplitLumoraWindow : public LumoraWindow {
public:
    explicit SplitLumoraWindow(QWidget *parent = nullptr);
};

} // namespace LumoraQt
