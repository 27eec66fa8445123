#include "kit/config.h"

#include "kit/color.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>

namespace LumoraQt {

namespace {

constexpr char kDefaultFileName[] = "lumoraqtwidgets.json";
constexpr char kDefaultColor[] = "#009faa";
constexpr char kAuto[] = "Auto";
constexpr char kDefaultDownloadFolder[] = "app/download";
constexpr int kDefaultBlurRadius = 15;
constexpr int kMaxBlurRadius = 40;
// A settings file is a few hundred bytes; anything far larger is not one and is not read whole.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

const QList<QString> &defaultFontFamilies()
{
    static const QList<QString> families = {QStringLiteral("Segoe UI"), QStringLiteral("Microsoft YaHei UI"),
                                            QStringLiteral("PingFang SC")};
    return families;
}


QString normalizedDpiScale(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String(kAuto), Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(kAuto);
    bool ok = false;
    double scale = 0;
    if (trimmed.endsWith(QLatin1Char('%'))) {
        trimmed.chop(1);
        scale = trimmed.trimmed().toDouble(&ok) / 100.0;
    } else {
        scale = trimmed.toDouble(&ok);
    }
    if (!ok)
        return QString::fromLatin1(kAuto);
    static const struct {
        double value;
        const char *text;
    } kScales[] = {{1.0, "1"}, {1.25, "1.25"}, {1.5, "1.5"}, {1.75, "1.75"}, {2.0, "2"}};
    for (const auto &known : kScales) {
        if (std::abs(scale - known.value) < 0.001)
            return QString::fromLatin1(known.text);
    }
    return QString::fromLatin1(kAuto);
}

// The value of a key in the kit's own group when it holds the key, else in the fallback group.
QJsonValue settingValue(const QJsonObject &own, const QString &key, const QJsonObject &fallback,
                        const QString &fallbackKey)
{
    return own.contains(key) ? own.value(key) : fallback.value(fallbackKey);
}

} // namespace

LumoraConfig::LumoraConfig()
    : m_themeColor(QString::fromLatin1(kDefaultColor))
    , m_fontFamilies(defaultFontFamilies())
    , m_localeName(QString::fromLatin1(kAuto))
    , m_dpiScale(QString::fromLatin1(kAuto))
    , m_downloadFolder(QString::fromLatin1(kDefaultDownloadFolder))
    , m_micaEnabled(isMicaEffectAvailable())
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty())
        folder = QDir::currentPath();
    m_fileName = QDir(folder).filePath(QString::fromLatin1(kDefaultFileName));
}

LumoraConfig *LumoraConfig::instance()
{
    static LumoraConfig config;
    return &config;
}

void LumoraConfig::setFileName(const QString &fileName)
{
    if (fileName.isEmpty() || fileName == m_fileName)
        return;
    m_fileName = fileName;
    Q_EMIT fileNameChanged(m_fileName);
}

void LumoraConfig::setThemeMode(Theme mode)
{
    if (mode == m_themeMode)
        return;
    m_themeMode = mode;
    ThemeManager::instance()->setTheme(mode);
    Q_EMIT themeModeChanged(mode);
}

void LumoraConfig::setThemeColor(const QColor &color)
{
    if (!color.isValid() || color == m_themeColor)
        return;
    m_themeColor = color;
    ThemeManager::instance()->setAccentColor(color);
    Q_EMIT themeColorChanged(m_themeColor);
}

void LumoraConfig::setFontFamilies(const QList<QString> &families)
{
    QList<QString> cleaned;
    for (const QString &name : families) {
        const QString family = name.trimmed();
        if (!family.isEmpty() && !cleaned.contains(family))
            cleaned.append(family);
    }
    if (cleaned.isEmpty() || cleaned == m_fontFamilies)
        return;
    m_fontFamilies = cleaned;
    Q_EMIT fontFamiliesChanged(m_fontFamilies);
}

void LumoraConfig::setLocaleName(const QString &localeName)
{
    QString name = localeName.trimmed();
    if (name.isEmpty())
        name = QString::fromLatin1(kAuto);
    if (name == m_localeName)
        return;
    m_localeName = name;
    Q_EMIT localeNameChanged(m_localeName);
}

void LumoraConfig::setDpiScale(const QString &scale)
{
    const QString normalized = normalizedDpiScale(scale);
    if (normalized == m_dpiScale)
        return;
    m_dpiScale = normalized;
    Q_EMIT dpiScaleChanged(m_dpiScale);
}

void LumoraConfig::setDownloadFolder(const QString &folder)
{
    // Cleaning can bare blanks ("c /" gives "c "), which the next load would trim away; repeat until
    // the name is stable, so a stored folder reads back the same. Each round shortens the name.
    QString cleaned = folder.trimmed();
    for (QString before; !cleaned.isEmpty() && cleaned != before;) {
        before = cleaned;
        cleaned = QDir::cleanPath(cleaned).trimmed();
    }
    if (cleaned.isEmpty())
        cleaned = QString::fromLatin1(kDefaultDownloadFolder);
    if (cleaned == m_downloadFolder)
        return;
    m_downloadFolder = cleaned;
    Q_EMIT downloadFolderChanged(m_downloadFolder);
}

void LumoraConfig::setMicaEnabled(bool enabled)
{
    const bool value = enabled && isMicaEffectAvailable();
    if (value == m_micaEnabled)
        return;
    m_micaEnabled = value;
    Q_EMIT micaEnabledChanged(value);
}

void LumoraConfig::setAcrylicBlurRadius(int radius)
{
    const int value = std::clamp(radius, 0, kMaxBlurRadius);
    if (value == m_acrylicBlurRadius)
        return;
    m_acrylicBlurRadius = value;
    Q_EMIT acrylicBlurRadiusChanged(value);
}

void LumoraConfig::setAutoUpdateEnabled(bool enabled)
{
    if (enabled == m_autoUpdateEnabled)
        return;
    m_autoUpdateEnabled = enabled;
    Q_EMIT autoUpdateEnabledChanged(enabled);
}

void LumoraConfig::reset()
{
    setThemeMode(Theme::Light);
    setThemeColor(QColor(QString::fromLatin1(kDefaultColor)));
    setFontFamilies(defaultFontFamilies());
    setLocaleName(QString::fromLatin1(kAuto));
    setDpiScale(QString::fromLatin1(kAuto));
    setDownloadFolder(QString::fromLatin1(kDefaultDownloadFolder));
    setMicaEnabled(isMicaEffectAvailable());
    setAcrylicBlurRadius(kDefaultBlurRadius);
    setAutoUpdateEnabled(false);
}

bool LumoraConfig::load(const QString &fileName)
{
    if (!fileName.isEmpty())
        setFileName(fileName);
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return false;
    return loadData(bytes);
}

bool LumoraConfig::loadData(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;

    const QJsonObject root = document.object();
    const QJsonObject own = root.value(QLatin1String("LumoraQtWidgets")).toObject();
    const QJsonObject legacy = root.value(QLatin1String("QLumoraWidgets")).toObject();
    const QJsonObject window = root.value(QLatin1String("MainWindow")).toObject();
    const QJsonObject folders = root.value(QLatin1String("Folders")).toObject();
    const QJsonObject material = root.value(QLatin1String("Material")).toObject();

    const QString themeModeKey = QStringLiteral("ThemeMode");
    setThemeMode(themeFromText(settingValue(own, themeModeKey, legacy, themeModeKey).toString(themeText(m_themeMode)))
                     .value_or(Theme::Light));

    const QString colorKey = QStringLiteral("ThemeColor");
    const QColor color =
        colorFromText(settingValue(own, colorKey, legacy, colorKey).toString(m_themeColor.name(QColor::HexRgb)));
    if (color.isValid())
        setThemeColor(color);

    setLocaleName(own.value(QLatin1String("LocaleName")).toString(m_localeName));

    const QString scaleKey = QStringLiteral("DpiScale");
    const QJsonValue scale = settingValue(own, scaleKey, window, scaleKey);
    if (!scale.isUndefined())
        setDpiScale(scale.toVariant().toString());

    const QJsonValue folder = settingValue(own, QStringLiteral("DownloadFolder"), folders, QStringLiteral("Download"));
    if (!folder.isUndefined())
        setDownloadFolder(folder.toString());

    const QString micaKey = QStringLiteral("MicaEnabled");
    const QJsonValue mica = settingValue(own, micaKey, window, micaKey);
    if (!mica.isUndefined())
        setMicaEnabled(mica.toBool(false));

    const QString blurKey = QStringLiteral("AcrylicBlurRadius");
    const QJsonValue blur = settingValue(own, blurKey, material, blurKey);
    if (!blur.isUndefined())
        setAcrylicBlurRadius(blur.toInt(m_acrylicBlurRadius));

    setAutoUpdateEnabled(own.value(QLatin1String("AutoUpdateEnabled")).toBool(false));

    const QString familiesKey = QStringLiteral("FontFamilies");
    const QJsonArray families = settingValue(own, familiesKey, legacy, familiesKey).toArray();
    QList<QString> names;
    for (const QJsonValue &entry : families) {
        const QString name = entry.toString();
        if (!name.isEmpty())
            names.append(name);
    }
    if (!names.isEmpty())
        setFontFamilies(names);

    Q_EMIT configLoaded();
    return true;
}

QByteArray LumoraConfig::saveData() const
{
    const QJsonArray families = QJsonArray::fromStringList(m_fontFamilies);
    QJsonObject own;
    own.insert(QLatin1String("ThemeMode"), themeText(m_themeMode));
    own.insert(QLatin1String("ThemeColor"), m_themeColor.name(QColor::HexRgb));
    own.insert(QLatin1String("FontFamilies"), families);
    own.insert(QLatin1String("LocaleName"), m_localeName);
    own.insert(QLatin1String("DpiScale"), m_dpiScale);
    own.insert(QLatin1String("MicaEnabled"), m_micaEnabled);
    own.insert(QLatin1String("AcrylicBlurRadius"), m_acrylicBlurRadius);
    own.insert(QLatin1String("AutoUpdateEnabled"), m_autoUpdateEnabled);
    QJsonObject legacy;
    legacy.insert(QLatin1String("ThemeMode"), themeText(m_themeMode));
    legacy.insert(QLatin1String("ThemeColor"), m_themeColor.name(QColor::HexArgb));
    legacy.insert(QLatin1String("FontFamilies"), families);
    QJsonObject window;
    window.insert(QLatin1String("MicaEnabled"), m_micaEnabled);
    window.insert(QLatin1String("DpiScale"), m_dpiScale);
    QJsonObject folders;
    folders.insert(QLatin1String("Download"), m_downloadFolder);
    QJsonObject material;
    material.insert(QLatin1String("AcrylicBlurRadius"), m_acrylicBlurRadius);
    QJsonObject root;
    root.insert(QLatin1String("LumoraQtWidgets"), own);
    root.insert(QLatin1String("QLumoraWidgets"), legacy);
    root.insert(QLatin1String("MainWindow"), window);
    root.insert(QLatin1String("Folders"), folders);
    root.insert(QLatin1String("Material"), material);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool LumoraConfig::save(const QString &fileName, QString *error)
{
    const QString target = fileName.isEmpty() ? m_fileName : fileName;
    const QByteArray bytes = saveData();
    // Folders made for this save are taken away again when it fails, so a failed save leaves the
    // disk as it found it.
    const QString folder = QFileInfo(target).absolutePath();
    QString firstMissing;
    for (QString ancestor = folder; !QFileInfo::exists(ancestor); ancestor = QFileInfo(ancestor).absolutePath()) {
        firstMissing = ancestor;
        if (QFileInfo(ancestor).absolutePath() == ancestor)
            break;
    }
    const auto failed = [&](int errorNumber, const QString &deviceText) {
        if (!firstMissing.isEmpty()) {
            for (QString created = folder;; created = QFileInfo(created).absolutePath()) {
                QDir().rmdir(created);
                if (created == firstMissing || QFileInfo(created).absolutePath() == created)
                    break;
            }
        }
        if (error) {
            const QString reason = errorNumber != 0 ? QString::fromLocal8Bit(std::strerror(errorNumber)) : deviceText;
            *error = QCoreApplication::translate("LumoraQt::LumoraConfig", "Cannot save the settings to %1: %2")
                         .arg(QDir::toNativeSeparators(target), reason);
        }
        return false;
    };
    errno = 0;
    if (!firstMissing.isEmpty() && !QDir().mkpath(folder))
        return failed(errno, QCoreApplication::translate("LumoraQt::LumoraConfig", "the folder cannot be created"));
    QSaveFile file(target);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return failed(errno, file.errorString());
    // Everything is flushed and checked before commit(), which would otherwise replace the old file
    // even after its own final flush failed.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        const int errorNumber = errno;
        const QString text = file.errorString();
        file.cancelWriting();
        return failed(errorNumber, text);
    }
    errno = 0;
    if (!file.commit())
        return failed(errno, file.errorString());
    Q_EMIT configSaved();
    return true;
}

} // namespace LumoraQt
