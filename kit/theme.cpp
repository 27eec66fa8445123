#include "kit/theme.h"

#include "kit/config.h"
#include "kit/style_sheet.h"
#include "kit/theme_listener.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleHints>
#include <QWidget>

namespace LumoraQt {

QString themeText(Theme theme)
{
    switch (theme) {
    case Theme::Dark:
        return QStringLiteral("Dark");
    case Theme::Auto:
        return QStringLiteral("Auto");
    case Theme::Light:
        break;
    }
    return QStringLiteral("Light");
}

Theme resolvedTheme(Theme theme)
{
    return theme == Theme::Auto ? ThemeManager::instance()->effectiveTheme() : theme;
}

std::optional<Theme> themeFromText(QStringView text)
{
    for (const Theme theme : {Theme::Light, Theme::Dark, Theme::Auto}) {
        if (text.compare(themeText(theme), Qt::CaseInsensitive) == 0)
            return theme;
    }
    return std::nullopt;
}

namespace {

constexpr char kDefaultAccent[] = "#009faa";

struct PaletteEntry {
    QPalette::ColorRole role;
    const char *light;
    const char *dark;
};

// Highlight is the accent colour and is set apart.
constexpr PaletteEntry kPalette[] = {
    {QPalette::Window, "#f9f9f9", "#202020"},     {QPalette::WindowText, "#202020", "#f3f3f3"},
    {QPalette::Base, "#ffffff", "#1c1c1c"},       {QPalette::AlternateBase, "#f3f3f3", "#2a2a2a"},
    {QPalette::Text, "#202020", "#f3f3f3"},       {QPalette::Button, "#fbfbfb", "#2d2d2d"},
    {QPalette::ButtonText, "#202020", "#f3f3f3"},
};

QApplication *widgetApplication()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

void repolishSheetPalettes()
{
    // A widget under a style sheet holds the palette the sheet style gave it when it was polished,
    // built from the application palette of that moment, so plain labels in kit panels would keep
    // the old theme's text colour. Polished again they take the new palette; widgets with a sheet
    // of their own were polished by the kit already.
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        QStyle *style = widget->style();
        if (!widget->styleSheet().isEmpty() || !style || !style->inherits("QStyleSheetStyle"))
            continue;
        style->unpolish(widget);
        style->polish(widget);
    }
}

} // namespace

bool isMicaEffectAvailable()
{
    return false;
}

ThemeManager::ThemeManager()
    : m_accentColor(QString::fromLatin1(kDefaultAccent))
    , m_listener(new SystemThemeListener(this))
{
    connect(m_listener, &SystemThemeListener::systemThemeChanged, this, &ThemeManager::onSystemThemeChanged);
    m_listener->start();
}

ThemeManager *ThemeManager::instance()
{
    static ThemeManager manager;
    return &manager;
}

Theme ThemeManager::effectiveTheme() const
{
    if (m_theme != Theme::Auto)
        return m_theme;
    if (m_listener)
        return m_listener->systemTheme();
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && QGuiApplication::styleHints()
        && QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark)
        return Theme::Dark;
#endif
    return Theme::Light;
}

void ThemeManager::setTheme(Theme theme)
{
    // Ask the platform for the matching scheme. The listener is told first when a scheme is
    // requested and last when the request is withdrawn, so it never mistakes our own request for
    // the platform's choice.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && QGuiApplication::styleHints()) {
        if (theme == Theme::Auto) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
            QGuiApplication::styleHints()->setColorScheme(Qt::ColorScheme::Unknown);
#endif
            m_listener->setColorSchemeRequested(false);
        } else {
            m_listener->setColorSchemeRequested(true);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
            QGuiApplication::styleHints()->setColorScheme(theme == Theme::Dark ? Qt::ColorScheme::Dark
                                                                               : Qt::ColorScheme::Light);
#endif
        }
    }
    if (theme == m_theme) {
        reapply();
        Q_EMIT themeChangedFinished();
        return;
    }
    const Theme previous = effectiveTheme();
    m_theme = theme;
    reapply();
    Q_EMIT themeChanged(theme);
    const Theme effective = effectiveTheme();
    if (effective != previous)
        Q_EMIT effectiveThemeChanged(effective);
    Q_EMIT themeChangedFinished();
}

void ThemeManager::setAccentColor(const QColor &color)
{
    if (!color.isValid() || color == m_accentColor)
        return;
    m_accentColor = color;
    reapply();
    Q_EMIT accentColorChanged(color);
}

void ThemeManager::applyTo(QApplication *application) const
{
    if (!application)
        return;
    const bool dark = effectiveTheme() == Theme::Dark;
    QPalette palette;
    for (const PaletteEntry &entry : kPalette)
        palette.setBrush(QPalette::All, entry.role, QBrush(QColor(QString::fromLatin1(dark ? entry.dark : entry.light))));
    palette.setBrush(QPalette::All, QPalette::Highlight, QBrush(m_accentColor));
    palette.setBrush(QPalette::All, QPalette::HighlightedText, QBrush(QColor(Qt::white)));
    // The new palette marks every widget for repaint, each window in an order of Qt's choosing.
    Private::prepareWindowRepaints();
    QApplication::setPalette(palette);

    const QList<QString> families = Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies());
    if (!families.isEmpty()) {
        QFont font = QApplication::font();
        font.setFamilies(families);
        QApplication::setFont(font);
    }
    LumoraStyleSheet::updateAll(effectiveTheme(), true);
    repolishSheetPalettes();
}

void ThemeManager::applyTo(QWidget *widget) const
{
    LumoraStyleSheet::apply(widget, effectiveTheme());
}

void ThemeManager::reapply() const
{
    if (QApplication *application = widgetApplication())
        applyTo(application);
    else
        LumoraStyleSheet::updateAll(effectiveTheme(), true);
}

void ThemeManager::onSystemThemeChanged()
{
    if (m_theme != Theme::Auto)
        return;
    reapply();
    Q_EMIT effectiveThemeChanged(effectiveTheme());
    Q_EMIT themeChangedFinished();
}

} // namespace LumoraQt
