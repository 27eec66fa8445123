// The kit's settings: theme mode and accent colour, fonts, language, scale, download folder,
// background effect, blur radius and automatic updates, kept in one JSON file.
#pragma once

#include "kit/theme.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

namespace LumoraQt {

// The process-wide kit settings. Setters correct out-of-range or malformed values (clamp,
// default or ignore) and emit their signal only when the stored value really changed; the
// theme mode and accent colour are passed on to the theme manager at once.
class LumoraConfig : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(LumoraQt::Theme themeMode READ themeMode WRITE setThemeMode NOTIFY themeModeChanged)
    Q_PROPERTY(QColor themeColor READ themeColor WRITE setThemeColor NOTIFY themeColorChanged)
    Q_PROPERTY(QList<QString> fontFamilies READ fontFamilies WRITE setFontFamilies NOTIFY fontFamiliesChanged)
    Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY localeNameChanged)
    Q_PROPERTY(QString dpiScale READ dpiScale WRITE setDpiScale NOTIFY dpiScaleChanged)
    Q_PROPERTY(QString downloadFolder READ downloadFolder WRITE setDownloadFolder NOTIFY downloadFolderChanged)
    Q_PROPERTY(bool micaEnabled READ isMicaEnabled WRITE setMicaEnabled NOTIFY micaEnabledChanged)
    Q_PROPERTY(int acrylicBlurRadius READ acrylicBlurRadius WRITE setAcrylicBlurRadius NOTIFY acrylicBlurRadiusChanged)
    Q_PROPERTY(bool autoUpdateEnabled READ isAutoUpdateEnabled WRITE setAutoUpdateEnabled NOTIFY autoUpdateEnabledChanged)
public:
    // Created on first use with the defaults and kept until the process ends.
    static LumoraConfig *instance();

    QString fileName() const { return m_fileName; }
    Theme themeMode() const { return m_themeMode; }
    QColor themeColor() const { return m_themeColor; }
    QList<QString> fontFamilies() const { return m_fontFamilies; }
    QString localeName() const { return m_localeName; }
    QString dpiScale() const { return m_dpiScale; }
    QString downloadFolder() const { return m_downloadFolder; }
    bool isMicaEnabled() const { return m_micaEnabled; }
    int acrylicBlurRadius() const { return m_acrylicBlurRadius; }
    bool isAutoUpdateEnabled() const { return m_autoUpdateEnabled; }

    // Reads the settings file (naming it first when fileName is not empty, even if reading then
    // fails). False when the file is missing, unreadable, too large or not a JSON object; no
    // setting changes then. Every value read passes through its setter's correction.
    bool load(const QString &fileName = QString());
    // Writes all settings atomically to fileName, or to the stored name when it is empty (the
    // stored name is not changed). False on any failure, leaving the previous file untouched.
    bool save(const QString &fileName = QString(), QString *error = nullptr);
    // The settings file's contents without the file: what load reads after its size check, and
    // what save writes.
    bool loadData(const QByteArray &bytes);
    QByteArray saveData() const;

public Q_SLOTS:
    // An empty name is ignored.
    void setFileName(const QString &fileName);
    void setThemeMode(LumoraQt::Theme mode);
    // An invalid colour is ignored.
    void setThemeColor(const QColor &color);
    // Trimmed, blanks and repeats dropped; a list with nothing left changes nothing. Takes effect
    // the next time the theme is applied.
    void setFontFamilies(const QList<QString> &families);
    // A blank name means "Auto".
    void setLocaleName(const QString &localeName);
    // One of "Auto", "1", "1.25", "1.5", "1.75", "2"; "125%" reads as "1.25", anything else as "Auto".
    void setDpiScale(const QString &scale);
    // Cleaned as a path; a blank folder means "app/download".
    void setDownloadFolder(const QString &folder);
    // Stays false: the effect is not available.
    void setMicaEnabled(bool enabled);
    // Clamped to 0..40.
    void setAcrylicBlurRadius(int radius);
    void setAutoUpdateEnabled(bool enabled);
    // Every setting but the file name back to its default.
    void reset();

Q_SIGNALS:
    void fileNameChanged(const QString &fileName);
    void themeModeChanged(LumoraQt::Theme mode);
    void themeColorChanged(const QColor &color);
    void fontFamiliesChanged(const QList<QString> &families);
    void localeNameChanged(const QString &localeName);
    void dpiScaleChanged(const QString &scale);
    void downloadFolderChanged(const QString &folder);
    void micaEnabledChanged(bool enabled);
    void acrylicBlurRadiusChanged(int radius);
    void autoUpdateEnabledChanged(bool enabled);
    void configLoaded();
    void configSaved();

private:
    LumoraConfig();

    QString m_fileName;
    Theme m_themeMode = Theme::Light;
    QColor m_themeColor;
    QList<QString> m_fontFamilies;
    QString m_localeName;
    QString m_dpiScale;
    QString m_downloadFolder;
    bool m_micaEnabled = false;
    int m_acrylicBlurRadius = 15;
    bool m_autoUpdateEnabled = false;
};

} // namespace LumoraQt
