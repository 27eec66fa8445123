// Small coloured marks: a count or short text (InfoBadge), a plain dot (DotInfoBadge) or an icon
// (IconInfoBadge) in the colour of a level. A badge stands in a layout, or is attached to a target
// widget, whose manager keeps it on a corner, an edge or the navigation-item spot of the target.
#pragma once

#include "kit/icon.h"

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QMetaType>
#include <QPointer>
#include <QSize>

namespace LumoraQt {

class InfoBadgeManager;

// Plain integers: a value outside 0..4 paints in the accent colour with the token "Info".
enum class InfoLevel { Info = 0, Success = 1, Attention = 2, Warning = 3, Error = 4 };
// The spots a manager keeps a badge on; a value outside 0..6 has no manager.
enum class InfoBadgePosition { TopRight = 0, BottomRight = 1, Right = 2, TopLeft = 3, Left = 4, BottomLeft = 5,
                               NavigationItem = 6 };

namespace Private {
// "Info", "Success", "Attention", "Warning", "Error"; "Info" outside 0..4.
QString infoLevelToken(InfoLevel level);
} // namespace Private

// Never takes mouse input; the sheet gives padding and text colour, the badge paints its pill.
class InfoBadge : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QColor lightBackgroundColor READ lightBackgroundColor WRITE setLightBackgroundColor)
    Q_PROPERTY(QColor darkBackgroundColor READ darkBackgroundColor WRITE setDarkBackgroundColor)
public:
    Q_INVOKABLE explicit InfoBadge(QWidget *parent = nullptr);
    InfoBadge(const QString &text, InfoLevel level, QWidget *parent = nullptr);

    // Each creates the badge with the parent and, with a target, attaches it there.
    static InfoBadge *make(const QString &text, QWidget *parent = nullptr, InfoLevel level = InfoLevel::Attention,
                           QWidget *target = nullptr, InfoBadgePosition position = InfoBadgePosition::TopRight);
    static InfoBadge *create(const QString &text, InfoLevel level = InfoLevel::Attention, QWidget *parent = nullptr,
                             QWidget *target = nullptr, InfoBadgePosition position = InfoBadgePosition::TopRight);
#define LUMORA_INFO_BADGE_LEVEL_FACTORIES(name)                                                                     \
    static InfoBadge *name(const QString &text, QWidget *parent = nullptr, QWidget *target = nullptr,              \
                           InfoBadgePosition position = InfoBadgePosition::TopRight);                              \
    static InfoBadge *name(int value, QWidget *parent = nullptr, QWidget *target = nullptr,                        \
                           InfoBadgePosition position = InfoBadgePosition::TopRight);
    LUMORA_INFO_BADGE_LEVEL_FACTORIES(info)
    LUMORA_INFO_BADGE_LEVEL_FACTORIES(success)
    LUMORA_INFO_BADGE_LEVEL_FACTORIES(attention)
    // The older spelling, kept for callers that use it.
    LUMORA_INFO_BADGE_LEVEL_FACTORIES(attension)
    LUMORA_INFO_BADGE_LEVEL_FACTORIES(warning)
    LUMORA_INFO_BADGE_LEVEL_FACTORIES(error)
#undef LUMORA_INFO_BADGE_LEVEL_FACTORIES
    static InfoBadge *custom(const QString &text, const QColor &light, const QColor &dark, QWidget *parent = nullptr,
                             QWidget *target = nullptr, InfoBadgePosition position = InfoBadgePosition::TopRight);

    InfoLevel level() const { return m_level; }
    QColor lightBackgroundColor() const { return m_lightBackgroundColor; }
    QColor darkBackgroundColor() const { return m_darkBackgroundColor; }
    // The manager while it exists, else null.
    InfoBadgeManager *manager() const;

    void setCount(int count) { setText(QString::number(count)); }
    // Light as given; dark as given when valid, else light. An invalid light switches the custom
    // colours off.
    void setCustomBackgroundColor(const QColor &light, const QColor &dark);
    // The custom colour of the effective theme, else the level's colour.
    QColor backgroundColor() const;

public Q_SLOTS:
    void setLevel(LumoraQt::InfoLevel level);
    void setLightBackgroundColor(const QColor &color);
    void setDarkBackgroundColor(const QColor &color);
    void setManager(LumoraQt::InfoBadgeManager *manager);

Q_SIGNALS:
    void levelChanged(LumoraQt::InfoLevel level);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateRole();

    InfoLevel m_level = InfoLevel::Attention;
    // QFrame's handling of the style change the first sheet sends waits for the first polish.
    bool m_styleChangeDue = false;
    QColor m_lightBackgroundColor;
    QColor m_darkBackgroundColor;
    QPointer<InfoBadgeManager> m_manager;
};

// A 4 × 4 disc without text.
class DotInfoBadge : public InfoBadge {
    Q_OBJECT
public:
    Q_INVOKABLE explicit DotInfoBadge(QWidget *parent = nullptr) : DotInfoBadge(InfoLevel::Attention, parent) {}
    explicit DotInfoBadge(InfoLevel level, QWidget *parent = nullptr);

    static DotInfoBadge *create(InfoLevel level = InfoLevel::Attention, QWidget *parent = nullptr,
                                QWidget *target = nullptr, InfoBadgePosition position = InfoBadgePosition::TopRight);
#define LUMORA_DOT_INFO_BADGE_LEVEL_FACTORY(name)                                                                   \
    static DotInfoBadge *name(QWidget *parent = nullptr, QWidget *target = nullptr,                                \
                              InfoBadgePosition position = InfoBadgePosition::TopRight);
    LUMORA_DOT_INFO_BADGE_LEVEL_FACTORY(info)
    LUMORA_DOT_INFO_BADGE_LEVEL_FACTORY(success)
    LUMORA_DOT_INFO_BADGE_LEVEL_FACTORY(attention)
    LUMORA_DOT_INFO_BADGE_LEVEL_FACTORY(attension)
    LUMORA_DOT_INFO_BADGE_LEVEL_FACTORY(warning)
    LUMORA_DOT_INFO_BADGE_LEVEL_FACTORY(error)
#undef LUMORA_DOT_INFO_BADGE_LEVEL_FACTORY
    static DotInfoBadge *custom(const QColor &light, const QColor &dark, QWidget *parent = nullptr,
                                QWidget *target = nullptr, InfoBadgePosition position = InfoBadgePosition::TopRight);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A 16 × 16 disc with an icon of at most iconSize (8 × 8 by default). An icon given as a
// LumoraIcon is drawn in the opposite theme's colour so that it contrasts with the disc.
class IconInfoBadge : public InfoBadge {
    Q_OBJECT
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)
public:
    Q_INVOKABLE explicit IconInfoBadge(QWidget *parent = nullptr);
    IconInfoBadge(const QIcon &icon, InfoLevel level, QWidget *parent = nullptr);
    IconInfoBadge(LumoraIcon icon, InfoLevel level, QWidget *parent = nullptr);

    static IconInfoBadge *create(const QIcon &icon, InfoLevel level = InfoLevel::Attention, QWidget *parent = nullptr,
                                 QWidget *target = nullptr, InfoBadgePosition position = InfoBadgePosition::TopRight);
    static IconInfoBadge *create(LumoraIcon icon, InfoLevel level = InfoLevel::Attention, QWidget *parent = nullptr,
                                 QWidget *target = nullptr, InfoBadgePosition position = InfoBadgePosition::TopRight);
#define LUMORA_ICON_INFO_BADGE_LEVEL_FACTORIES(name)                                                                \
    static IconInfoBadge *name(const QIcon &icon, QWidget *parent = nullptr, QWidget *target = nullptr,            \
                               InfoBadgePosition position = InfoBadgePosition::TopRight);                          \
    static IconInfoBadge *name(LumoraIcon icon, QWidget *parent = nullptr, QWidget *target = nullptr,              \
                               InfoBadgePosition position = InfoBadgePosition::TopRight);
    LUMORA_ICON_INFO_BADGE_LEVEL_FACTORIES(info)
    LUMORA_ICON_INFO_BADGE_LEVEL_FACTORIES(success)
    LUMORA_ICON_INFO_BADGE_LEVEL_FACTORIES(attention)
    LUMORA_ICON_INFO_BADGE_LEVEL_FACTORIES(attension)
    LUMORA_ICON_INFO_BADGE_LEVEL_FACTORIES(warning)
    LUMORA_ICON_INFO_BADGE_LEVEL_FACTORIES(error)
#undef LUMORA_ICON_INFO_BADGE_LEVEL_FACTORIES
    static IconInfoBadge *custom(const QIcon &icon, const QColor &light, const QColor &dark, QWidget *parent = nullptr,
                                 QWidget *target = nullptr, InfoBadgePosition position = InfoBadgePosition::TopRight);
    static IconInfoBadge *custom(LumoraIcon icon, const QColor &light, const QColor &dark, QWidget *parent = nullptr,
                                 QWidget *target = nullptr, InfoBadgePosition position = InfoBadgePosition::TopRight);

    QIcon icon() const { return m_icon; }
    QSize iconSize() const { return m_iconSize; }

public Q_SLOTS:
    // The same icon (same cache key) again does nothing, unless the current one came from a
    // LumoraIcon.
    void setIcon(const QIcon &icon);
    // Always stores and emits.
    void setIcon(LumoraQt::LumoraIcon icon);
    // Each dimension at least 1; no signal.
    void setIconSize(const QSize &size);

Q_SIGNALS:
    void iconChanged(const QIcon &icon);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    LumoraIcon m_lumoraIcon = LumoraIcon::Close;
    bool m_isLumoraIcon = false;
    QSize m_iconSize = QSize(8, 8);
};

} // namespace LumoraQt

Q_DECLARE_METATYPE(LumoraQt::InfoLevel)
Q_DECLARE_METATYPE(LumoraQt::InfoBadgePosition)
