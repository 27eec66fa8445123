// Follows the platform's light or dark colour scheme for the Auto theme.
#pragma once

#include "kit/theme.h"

#include <QObject>
#include <QTimer>

namespace LumoraQt {

// Owned by the theme manager. Reports a change of the platform theme with systemThemeChanged;
// while the application itself requests an explicit scheme it does not re-detect, since the
// platform then answers with the application's own request.
class SystemThemeListener : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(LumoraQt::Theme systemTheme READ systemTheme NOTIFY systemThemeChanged)
public:
    // Detects the platform theme once; does not start listening.
    explicit SystemThemeListener(QObject *parent = nullptr);

    bool isRunning() const { return m_running; }
    // Light or Dark.
    Theme systemTheme() const { return m_systemTheme; }
    bool isColorSchemeRequested() const { return m_colorSchemeRequested; }
    // Withdrawing a request re-detects the platform theme 500 ms later.
    void setColorSchemeRequested(bool requested);
    // The platform theme now: the style hints' colour scheme where the platform reports one, else
    // the lightness of the application palette's window colour, unless the palette was set by the
    // program (then, and without a GUI application, the stored theme).
    Theme detectSystemTheme() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

public Q_SLOTS:
    void start();
    void stop();
    void refresh();

Q_SIGNALS:
    void runningChanged(bool running);
    void systemThemeChanged(LumoraQt::Theme theme);

private:
    Theme m_systemTheme = Theme::Light;
    bool m_running = false;
    bool m_colorSchemeRequested = false;
    QTimer m_redetectTimer;
};

} // namespace LumoraQt
