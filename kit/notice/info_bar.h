// The kit's in-window notice: a rounded frame inside a parent widget with a level icon, a bold
// title, a content text, optional caller widgets and a close button. Shown, it starts its close
// timer and hands itself to the manager of its position, which slides it in and stacks it; when
// the duration has run out it fades, closes and deletes itself.
#pragma once

#include "kit/button/info_bar_severity.h"
#include "kit/icon.h"

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QMetaType>
#include <QPair>

class QBoxLayout;
class QGraphicsOpacityEffect;
class QHBoxLayout;
class QLabel;
class QPropertyAnimation;
class QTimer;

namespace LumoraQt {

class TransparentToolButton;

// Plain integers: every value is accepted; outside 1..3 a value reads as Information.
enum class InfoBarIcon { Information = 0, Success = 1, Warning = 2, Error = 3 };
enum class InfoBarPosition { Top = 0, TopRight = 1, TopLeft = 2, Bottom = 3, BottomRight = 4, BottomLeft = 5, None = 6 };

namespace Private {
// "Info" (also for any value outside 1..3), "Success", "Warning", "Error": the resource stem and
// the sheet's "type".
QString infoBarLevelName(InfoBarIcon icon);
InfoBarIcon infoBarIconOf(InfoBarSeverity severity);
InfoBarSeverity infoBarSeverityOf(InfoBarIcon icon);
// Wrap columns of a bar's title and content for a parent of that width; a negative width means
// no parent (90 and 100).
QPair<int, int> infoBarColumns(int parentWidth);
} // namespace Private

// The level icon of a bar, 36 × 36, painted 15 × 15 at (10, 10). The information disc takes the
// accent colour in the light theme.
class InfoBarIconWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(LumoraQt::InfoBarIcon icon READ icon WRITE setIcon)
public:
    explicit InfoBarIconWidget(InfoBarIcon icon, QWidget *parent = nullptr);
    explicit InfoBarIconWidget(InfoBarSeverity severity, QWidget *parent = nullptr);
    explicit InfoBarIconWidget(const QIcon &icon, QWidget *parent = nullptr);

    InfoBarIcon icon() const { return m_icon; }
    InfoBarSeverity severity() const { return Private::infoBarSeverityOf(m_icon); }
    QIcon customIcon() const { return m_customIcon; }

public Q_SLOTS:
    // An unchanged value does nothing; otherwise the custom icon is cleared.
    void setIcon(LumoraQt::InfoBarIcon icon);
    void setIcon(LumoraQt::InfoBarSeverity severity);
    // Keeps the icon value.
    void setIcon(const QIcon &icon);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    InfoBarIcon m_icon = InfoBarIcon::Information;
    QIcon m_customIcon;
};

// Title, content, level and duration are fixed at construction. A negative duration never hides
// the bar; 0 fades it on the next event-loop turn after its show. Title and content are plain
// text: notices carry device and peer texts, which must never be read as markup.
class InfoBar : public QFrame {
    Q_OBJECT
public:
    InfoBar(InfoBarIcon icon, const QString &title, const QString &content,
            Qt::Orientation orient = Qt::Horizontal, bool isClosable = true, int duration = 1000,
            InfoBarPosition position = InfoBarPosition::TopRight, QWidget *parent = nullptr);
    InfoBar(InfoBarSeverity severity, const QString &title, const QString &content,
            Qt::Orientation orient = Qt::Horizontal, bool isClosable = true, int duration = 1000,
            InfoBarPosition position = InfoBarPosition::TopRight, QWidget *parent = nullptr);
    // A custom icon: the bar has the information level and colours.
    InfoBar(const QIcon &icon, const QString &title, const QString &content,
            Qt::Orientation orient = Qt::Horizontal, bool isClosable = true, int duration = 1000,
            InfoBarPosition position = InfoBarPosition::TopRight, QWidget *parent = nullptr);
    InfoBar(LumoraIcon icon, const QString &title, const QString &content,
            Qt::Orientation orient = Qt::Horizontal, bool isClosable = true, int duration = 1000,
            InfoBarPosition position = InfoBarPosition::TopRight, QWidget *parent = nullptr);

    // Each creates the bar, shows it and answers it; the bar belongs to its parent and deletes
    // itself when closed.
    static InfoBar *newInfoBar(InfoBarIcon icon, const QString &title, const QString &content,
                               Qt::Orientation orient, bool isClosable, int duration, InfoBarPosition position,
                               QWidget *parent);
    static InfoBar *newInfoBar(InfoBarSeverity severity, const QString &title, const QString &content,
                               Qt::Orientation orient, bool isClosable, int duration, InfoBarPosition position,
                               QWidget *parent);
    static InfoBar *newInfoBar(const QIcon &icon, const QString &title, const QString &content,
                               Qt::Orientation orient, bool isClosable, int duration, InfoBarPosition position,
                               QWidget *parent);
    static InfoBar *newInfoBar(LumoraIcon icon, const QString &title, const QString &content,
                               Qt::Orientation orient, bool isClosable, int duration, InfoBarPosition position,
                               QWidget *parent);
    static InfoBar *info(const QString &title, const QString &content, Qt::Orientation orient = Qt::Horizontal,
                         bool isClosable = true, int duration = 1000,
                         InfoBarPosition position = InfoBarPosition::TopRight, QWidget *parent = nullptr);
    static InfoBar *success(const QString &title, const QString &content, Qt::Orientation orient = Qt::Horizontal,
                            bool isClosable = true, int duration = 1000,
                            InfoBarPosition position = InfoBarPosition::TopRight, QWidget *parent = nullptr);
    static InfoBar *warning(const QString &title, const QString &content, Qt::Orientation orient = Qt::Horizontal,
                            bool isClosable = true, int duration = 1000,
                            InfoBarPosition position = InfoBarPosition::TopRight, QWidget *parent = nullptr);
    static InfoBar *error(const QString &title, const QString &content, Qt::Orientation orient = Qt::Horizontal,
                          bool isClosable = true, int duration = -1,
                          InfoBarPosition position = InfoBarPosition::TopRight, QWidget *parent = nullptr);

    InfoBarSeverity severity() const { return m_severity; }
    InfoBarIcon iconType() const { return m_iconType; }
    QString title() const { return m_title; }
    QString content() const { return m_content; }
    Qt::Orientation orient() const { return m_orient; }
    bool isClosable() const { return m_isClosable; }
    int duration() const { return m_duration; }
    InfoBarPosition position() const { return m_position; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *contentLabel() const { return m_contentLabel; }
    InfoBarIconWidget *iconWidget() const { return m_iconWidget; }
    TransparentToolButton *closeButton() const { return m_closeButton; }
    QColor lightBackgroundColor() const { return m_lightBackgroundColor; }
    QColor darkBackgroundColor() const { return m_darkBackgroundColor; }

    // 6 px of spacing, then the widget, left-aligned (vertically centred on a horizontal bar).
    void addWidget(QWidget *widget, int stretch = 0);
    // Both colours as given, without fallback between them; painted 1 px inside the sheet's border.
    void setCustomBackgroundColor(const QColor &light, const QColor &dark);

public Q_SLOTS:
    // The 200 ms fade to transparent, then close().
    void fadeOut();

Q_SIGNALS:
    void closedSignal();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Emits closedSignal and deletes the bar later instead of hiding it.
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    InfoBar(InfoBarIcon iconType, const QIcon &customIcon, const QString &title, const QString &content,
            Qt::Orientation orient, bool isClosable, int duration, InfoBarPosition position, QWidget *parent);
    void initWidget();
    void applyQss();
    void initLayout();
    void adjustText();

    InfoBarSeverity m_severity = InfoBarSeverity::Information;
    InfoBarIcon m_iconType = InfoBarIcon::Information;
    QIcon m_customIcon;
    QString m_title;
    QString m_content;
    Qt::Orientation m_orient = Qt::Horizontal;
    bool m_isClosable = true;
    int m_duration = 1000;
    InfoBarPosition m_position = InfoBarPosition::TopRight;
    QColor m_lightBackgroundColor;
    QColor m_darkBackgroundColor;

    QLabel *m_titleLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
    InfoBarIconWidget *m_iconWidget = nullptr;
    TransparentToolButton *m_closeButton = nullptr;
    QHBoxLayout *m_mainLayout = nullptr;
    QBoxLayout *m_textLayout = nullptr;
    QBoxLayout *m_widgetLayout = nullptr;
    QGraphicsOpacityEffect *m_opacityEffect = nullptr;
    QPropertyAnimation *m_opacityAnimation = nullptr;
    QTimer *m_closeTimer = nullptr;
};

} // namespace LumoraQt

Q_DECLARE_METATYPE(LumoraQt::InfoBarIcon)
Q_DECLARE_METATYPE(LumoraQt::InfoBarPosition)
