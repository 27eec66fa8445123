#include "kit/notice/info_badge.h"

#include "kit/color.h"
#include "kit/config.h"
#include "kit/notice/info_badge_manager.h"
#include "kit/style_change_p.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QPainter>

namespace LumoraQt {

namespace Private {

QString infoLevelToken(InfoLevel level)
{
    switch (level) {
    case InfoLevel::Success:
        return QStringLiteral("Success");
    case InfoLevel::Attention:
        return QStringLiteral("Attention");
    case InfoLevel::Warning:
        return QStringLiteral("Warning");
    case InfoLevel::Error:
        return QStringLiteral("Error");
    default:
        return QStringLiteral("Info");
    }
}

} // namespace Private

namespace {

bool infoBadgeDarkTheme()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

template <typename Badge>
Badge *infoBadgeAttached(Badge *badge, QWidget *target, InfoBadgePosition position)
{
    if (target)
        InfoBadgeManager::attach(badge, target, position);
    return badge;
}

} // namespace

InfoBadge::InfoBadge(QWidget *parent)
    : QLabel(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    QFont badgeFont;
    badgeFont.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    badgeFont.setPixelSize(11);
    badgeFont.setWeight(QFont::Normal);
    setFont(badgeFont);
    updateRole();
}

InfoBadge::InfoBadge(const QString &text, InfoLevel level, QWidget *parent)
    : InfoBadge(parent)
{
    setText(text);
    setLevel(level);
}

bool InfoBadge::event(QEvent *event)
{
    // A hidden badge that nothing polishes then never has its sheet parsed at all.
    return Private::handleDeferringStyleChange(
        this, m_styleChangeDue, event, [this](QEvent *each) { return QLabel::event(each); },
        [](QEvent *) { return true; });
}

void InfoBadge::updateRole()
{
    setProperty("level", Private::infoLevelToken(m_level));
    LumoraStyleSheet::setRole(this, QStringLiteral("InfoBadge"));
}

void InfoBadge::setLevel(InfoLevel level)
{
    if (level == m_level)
        return;
    m_level = level;
    updateRole();
    Q_EMIT levelChanged(level);
}

void InfoBadge::setCustomBackgroundColor(const QColor &light, const QColor &dark)
{
    m_lightBackgroundColor = light;
    m_darkBackgroundColor = dark.isValid() ? dark : light;
    update();
}

void InfoBadge::setLightBackgroundColor(const QColor &color)
{
    setCustomBackgroundColor(color, m_darkBackgroundColor);
}

void InfoBadge::setDarkBackgroundColor(const QColor &color)
{
    setCustomBackgroundColor(m_lightBackgroundColor, color);
}

void InfoBadge::setManager(InfoBadgeManager *manager)
{
    m_manager = manager;
}

InfoBadgeManager *InfoBadge::manager() const
{
    return m_manager.data();
}

QColor InfoBadge::backgroundColor() const
{
    const bool dark = infoBadgeDarkTheme();
    if (m_lightBackgroundColor.isValid())
        return dark && m_darkBackgroundColor.isValid() ? m_darkBackgroundColor : m_lightBackgroundColor;
    switch (m_level) {
    case InfoLevel::Info:
        return dark ? QColor(157, 157, 157) : QColor(138, 138, 138);
    case InfoLevel::Success:
        return dark ? QColor(108, 203, 95) : QColor(15, 123, 15);
    case InfoLevel::Warning:
        return dark ? QColor(255, 244, 206) : QColor(157, 93, 0);
    case InfoLevel::Error:
        return dark ? QColor(255, 153, 164) : QColor(196, 43, 28);
    default:
        return themeColor();
    }
}

void InfoBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    const qreal radius = height() * 0.5;
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), radius, radius);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

InfoBadge *InfoBadge::make(const QString &text, QWidget *parent, InfoLevel level, QWidget *target,
                           InfoBadgePosition position)
{
    auto *badge = new InfoBadge(text, level, parent);
    badge->adjustSize();
    return infoBadgeAttached(badge, target, position);
}

InfoBadge *InfoBadge::create(const QString &text, InfoLevel level, QWidget *parent, QWidget *target,
                             InfoBadgePosition position)
{
    return make(text, parent, level, target, position);
}

#define LUMORA_INFO_BADGE_LEVEL_FACTORIES_IMPL(name, levelValue)                                                    \
    InfoBadge *InfoBadge::name(const QString &text, QWidget *parent, QWidget *target, InfoBadgePosition position)   \
    {                                                                                                               \
        return make(text, parent, levelValue, target, position);                                                   \
    }                                                                                                               \
    InfoBadge *InfoBadge::name(int value, QWidget *parent, QWidget *target, InfoBadgePosition position)             \
    {                                                                                                               \
        return make(QString::number(value), parent, levelValue, target, position);                                 \
    }
LUMORA_INFO_BADGE_LEVEL_FACTORIES_IMPL(info, InfoLevel::Info)
LUMORA_INFO_BADGE_LEVEL_FACTORIES_IMPL(success, InfoLevel::Success)
LUMORA_INFO_BADGE_LEVEL_FACTORIES_IMPL(attention, InfoLevel::Attention)
LUMORA_INFO_BADGE_LEVEL_FACTORIES_IMPL(attension, InfoLevel::Attention)
LUMORA_INFO_BADGE_LEVEL_FACTORIES_IMPL(warning, InfoLevel::Warning)
LUMORA_INFO_BADGE_LEVEL_FACTORIES_IMPL(error, InfoLevel::Error)
#undef LUMORA_INFO_BADGE_LEVEL_FACTORIES_IMPL

InfoBadge *InfoBadge::custom(const QString &text, const QColor &light, const QColor &dark, QWidget *parent,
                             QWidget *target, InfoBadgePosition position)
{
    InfoBadge *badge = make(text, parent, InfoLevel::Info, target, position);
    badge->setCustomBackgroundColor(light, dark);
    return badge;
}

DotInfoBadge::DotInfoBadge(InfoLevel level, QWidget *parent)
    : InfoBadge(parent)
{
    setLevel(level);
    setFixedSize(4, 4);
    setText(QString());
    LumoraStyleSheet::setRole(this, QStringLiteral("DotInfoBadge"));
}

void DotInfoBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    painter.drawEllipse(rect());
}

DotInfoBadge *DotInfoBadge::create(InfoLevel level, QWidget *parent, QWidget *target, InfoBadgePosition position)
{
    return infoBadgeAttached(new DotInfoBadge(level, parent), target, position);
}

#define LUMORA_DOT_INFO_BADGE_LEVEL_FACTORY_IMPL(name, levelValue)                                                  \
    DotInfoBadge *DotInfoBadge::name(QWidget *parent, QWidget *target, InfoBadgePosition position)                  \
    {                                                                                                               \
        return create(levelValue, parent, target, position);                                                       \
    }
LUMORA_DOT_INFO_BADGE_LEVEL_FACTORY_IMPL(info, InfoLevel::Info)
LUMORA_DOT_INFO_BADGE_LEVEL_FACTORY_IMPL(success, InfoLevel::Success)
LUMORA_DOT_INFO_BADGE_LEVEL_FACTORY_IMPL(attention, InfoLevel::Attention)
LUMORA_DOT_INFO_BADGE_LEVEL_FACTORY_IMPL(attension, InfoLevel::Attention)
LUMORA_DOT_INFO_BADGE_LEVEL_FACTORY_IMPL(warning, InfoLevel::Warning)
LUMORA_DOT_INFO_BADGE_LEVEL_FACTORY_IMPL(error, InfoLevel::Error)
#undef LUMORA_DOT_INFO_BADGE_LEVEL_FACTORY_IMPL

DotInfoBadge *DotInfoBadge::custom(const QColor &light, const QColor &dark, QWidget *parent, QWidget *target,
                                   InfoBadgePosition position)
{
    auto *badge = new DotInfoBadge(InfoLevel::Info, parent);
    badge->setCustomBackgroundColor(light, dark);
    return infoBadgeAttached(badge, target, position);
}

IconInfoBadge::IconInfoBadge(QWidget *parent)
    : InfoBadge(parent)
{
    setText(QString());
    LumoraStyleSheet::setRole(this, QStringLiteral("IconInfoBadge"));
    setFixedSize(16, 16);
    resize(16, 16);
}

IconInfoBadge::IconInfoBadge(const QIcon &icon, InfoLevel level, QWidget *parent)
    : IconInfoBadge(parent)
{
    setLevel(level);
    setIcon(icon);
}

IconInfoBadge::IconInfoBadge(LumoraIcon icon, InfoLevel level, QWidget *parent)
    : IconInfoBadge(parent)
{
    setLevel(level);
    setIcon(icon);
}

void IconInfoBadge::setIcon(const QIcon &icon)
{
    if (!m_isLumoraIcon && icon.cacheKey() == m_icon.cacheKey())
        return;
    m_isLumoraIcon = false;
    m_icon = icon;
    update();
    Q_EMIT iconChanged(icon);
}

void IconInfoBadge::setIcon(LumoraIcon icon)
{
    m_lumoraIcon = icon;
    m_isLumoraIcon = true;
    // The glyph takes the opposite theme's colour, so that it stands out on the disc.
    m_icon = LumoraQt::icon(icon, infoBadgeDarkTheme() ? Theme::Light : Theme::Dark);
    update();
    Q_EMIT iconChanged(m_icon);
}

void IconInfoBadge::setIconSize(const QSize &size)
{
    const QSize bounded(qMax(1, size.width()), qMax(1, size.height()));
    if (bounded == m_iconSize)
        return;
    m_iconSize = bounded;
    update();
}

void IconInfoBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    painter.drawEllipse(rect());
    const QIcon shown =
        m_isLumoraIcon ? LumoraQt::icon(m_lumoraIcon, infoBadgeDarkTheme() ? Theme::Light : Theme::Dark) : m_icon;
    if (shown.isNull())
        return;
    const int w = qMin(m_iconSize.width(), width());
    const int h = qMin(m_iconSize.height(), height());
    shown.paint(&painter, QRect((width() - w) / 2, (height() - h) / 2, w, h), Qt::AlignCenter, QIcon::Normal);
}

IconInfoBadge *IconInfoBadge::create(const QIcon &icon, InfoLevel level, QWidget *parent, QWidget *target,
                                     InfoBadgePosition position)
{
    return infoBadgeAttached(new IconInfoBadge(icon, level, parent), target, position);
}

IconInfoBadge *IconInfoBadge::create(LumoraIcon icon, InfoLevel level, QWidget *parent, QWidget *target,
                                     InfoBadgePosition position)
{
    return infoBadgeAttached(new IconInfoBadge(icon, level, parent), target, position);
}

#define LUMORA_ICON_INFO_BADGE_LEVEL_FACTORIES_IMPL(name, levelValue)                                               \
    IconInfoBadge *IconInfoBadge::name(const QIcon &icon, QWidget *parent, QWidget *target,                         \
                                       InfoBadgePosition position)                                                  \
    {                                                                                                               \
        return create(icon, levelValue, parent, target, position);                                                 \
    }                                                                                                               \
    IconInfoBadge *IconInfoBadge::name(LumoraIcon icon, QWidget *parent, QWidget *target,                           \
                                       InfoBadgePosition position)                                                  \
    {                                                                                                               \
        return create(icon, levelValue, parent, target, position);                                                 \
    }
LUMORA_ICON_INFO_BADGE_LEVEL_FACTORIES_IMPL(info, InfoLevel::Info)
LUMORA_ICON_INFO_BADGE_LEVEL_FACTORIES_IMPL(success, InfoLevel::Success)
LUMORA_ICON_INFO_BADGE_LEVEL_FACTORIES_IMPL(attention, InfoLevel::Attention)
LUMORA_ICON_INFO_BADGE_LEVEL_FACTORIES_IMPL(attension, InfoLevel::Attention)
LUMORA_ICON_INFO_BADGE_LEVEL_FACTORIES_IMPL(warning, InfoLevel::Warning)
LUMORA_ICON_INFO_BADGE_LEVEL_FACTORIES_IMPL(error, InfoLevel::Error)
#undef LUMORA_ICON_INFO_BADGE_LEVEL_FACTORIES_IMPL

IconInfoBadge *IconInfoBadge::custom(const QIcon &icon, const QColor &light, const QColor &dark, QWidget *parent,
                                     QWidget *target, InfoBadgePosition position)
{
    IconInfoBadge *badge = create(icon, InfoLevel::Info, parent);
    badge->setCustomBackgroundColor(light, dark);
    return infoBadgeAttached(badge, target, position);
}

IconInfoBadge *IconInfoBadge::custom(LumoraIcon icon, const QColor &light, const QColor &dark, QWidget *parent,
                                     QWidget *target, InfoBadgePosition position)
{
    IconInfoBadge *badge = create(icon, InfoLevel::Info, parent);
    badge->setCustomBackgroundColor(light, dark);
    return infoBadgeAttached(badge, target, position);
}

} // namespace LumoraQt
