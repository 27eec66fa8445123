/*
 * Keeps a stored light or dark platform theme current and signals when it changes. Colour scheme
 * changes, application palette events and a delayed timer all lead to refresh, which detects again
 * and compares with the stored value. The constructor detects without a signal; start detects once
 * more and then attaches the listener to its sources.
 */
#include "kit/theme_listener.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>

namespace LumoraQt {

namespace {

constexpr int kRedetectDelayMs = 500;

QGuiApplication *guiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance());
}

} // namespace

SystemThemeListener::SystemThemeListener(QObject *parent)
    : QObject(parent)
    , m_redetectTimer(this)
{
    m_redetectTimer.setSingleShot(true);
    m_redetectTimer.setInterval(kRedetectDelayMs);
    connect(&m_redetectTimer, &QTimer::timeout, this, &SystemThemeListener::refresh);
    // Without a GUI application detection returns the stored value, which at this point is still
    // the initial Light.
    m_systemTheme = detectSystemTheme();
}

void SystemThemeListener::setColorSchemeRequested(bool requested)
{
    if (requested == m_colorSchemeRequested)
        return;
    m_colorSchemeRequested = requested;
    // Starting a running timer begins the delay anew, so quick changes end in one detection. If a
    // scheme is requested again before it fires, refresh does nothing.
    if (!requested)
        m_redetectTimer.start();
}

Theme SystemThemeListener::detectSystemTheme() const
{
    QGuiApplication *application = guiApplication();
    if (!application)
        return m_systemTheme;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (const QStyleHints *hints = QGuiApplication::styleHints()) {
        if (hints->colorScheme() == Qt::ColorScheme::Dark)
            return Theme::Dark;
        if (hints->colorScheme() == Qt::ColorScheme::Light)
            return Theme::Light;
    }
#endif
    const QPalette palette = QGuiApplication::palette();
    // Once a palette was installed (ours, in the end) its window colour says nothing about the
    // platform any more.
    if (palette.resolveMask() != 0)
        return m_systemTheme;
    return palette.color(QPalette::Window).lightness() <= 127 ? Theme::Dark : Theme::Light;
}

void SystemThemeListener::refresh()
{
    if (m_colorSchemeRequested)
        return;
    const Theme detected = detectSystemTheme();
    if (detected == m_systemTheme)
        return;
    // Stored before the signal, because the theme manager's slot reads systemTheme() again through
    // effectiveTheme.
    m_systemTheme = detected;
    Q_EMIT systemThemeChanged(detected);
}

void SystemThemeListener::start()
{
    if (m_running)
        return;
    refresh();
    if (QCoreApplication *application = QCoreApplication::instance()) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        if (guiApplication()) {
            if (QStyleHints *hints = QGuiApplication::styleHints())
                connect(hints, &QStyleHints::colorSchemeChanged, this, &SystemThemeListener::refresh,
                        Qt::UniqueConnection);
        }
#endif
        application->installEventFilter(this);
    }
    m_running = true;
    Q_EMIT runningChanged(true);
}

void SystemThemeListener::stop()
{
    if (!m_running)
        return;
    if (QCoreApplication *application = QCoreApplication::instance()) {
        if (guiApplication()) {
            // Cuts all connections from the hints to this object, and does nothing if there are
            // none.
            if (QStyleHints *hints = QGuiApplication::styleHints())
                disconnect(hints, nullptr, this, nullptr);
        }
        application->removeEventFilter(this);
    }
    m_running = false;
    Q_EMIT runningChanged(false);
}

bool SystemThemeListener::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object also sees events meant for other objects, so the receiver
    // is checked too. The base call returns false, which lets the event go on.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        refresh();
    return QObject::eventFilter(watched, event);
}

} // namespace LumoraQt
