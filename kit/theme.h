// The kit's theme: light, dark or following the platform, with one accent colour, applied to the
// whole application.
#pragma once

#include <QColor>
#include <QObject>
#include <QStringView>

#include <optional>

class QApplication;
class QWidget;

namespace LumoraQt {
Q_NAMESPACE

enum class Theme { Light = 0, Dark = 1, Auto = 2 };
Q_ENUM_NS(Theme)

// The theme as settings files write it: "Light", "Dark" or "Auto".
QString themeText(Theme theme);
// The theme a settings text names, in any letter case; nothing for any other text.
std::optional<Theme> themeFromText(QStringView text);
// Light or Dark: Auto becomes the theme manager's effective theme.
Theme resolvedTheme(Theme theme);

class SystemThemeListener;

// The window background effect is never available, so it is never switched on.
bool isMicaEffectAvailable();

// The process-wide holder of the theme mode and the accent colour. Changing either installs the
// palette and the application font, restyles every widget registered with the style-sheet
// manager, and only then announces the change. Never fails; invalid colours are ignored.
class ThemeManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(LumoraQt::Theme theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(LumoraQt::Theme effectiveTheme READ effectiveTheme NOTIFY effectiveThemeChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY accentColorChanged)
public:
    // Created on first use (theme Light, accent "#009faa") and kept until the process ends.
    static ThemeManager *instance();

    Theme theme() const { return m_theme; }
    QColor accentColor() const { return m_accentColor; }
    SystemThemeListener *systemThemeListener() const { return m_listener; }
    // Light or Dark, never Auto: Auto is resolved through the platform's colour scheme.
    Theme effectiveTheme() const;

public Q_SLOTS:
    // Requests the matching platform colour scheme and re-applies; setting the current theme
    // again re-applies and emits only themeChangedFinished.
    void setTheme(LumoraQt::Theme theme);
    // An invalid colour or the current one does nothing.
    void setAccentColor(const QColor &color);
    // Palette, application font and a lazy restyle of every registered widget; null does nothing.
    void applyTo(QApplication *application) const;
    // Gives the widget the global sheet of the effective theme.
    void applyTo(QWidget *widget) const;

Q_SIGNALS:
    void themeChanged(LumoraQt::Theme theme);
    void effectiveThemeChanged(LumoraQt::Theme theme);
    void themeChangedFinished();
    void accentColorChanged(const QColor &color);

private:
    ThemeManager();
    void reapply() const;
    void onSystemThemeChanged();

    Theme m_theme = Theme::Light;
    QColor m_accentColor;
    SystemThemeListener *m_listener = nullptr;
};

} // namespace LumoraQt
