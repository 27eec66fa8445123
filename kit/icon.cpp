/*
 * Turns LumoraIcon values and light/dark file pairs into QIcons whose engines choose their picture
 * when asked to draw, so a theme-following icon held by a widget needs no rebuilding after a theme
 * change. A LumoraIcon goes from enum value to name, to file stem, to SVG path; LumoraIconEngine
 * renders that file at device pixel size, tints and centres it and keeps the result in
 * QPixmapCache. A file pair goes through ThemedPathIconEngine, which holds two ordinary QIcons and
 * forwards to one of them. An empty size or an absent SVG gives a null pixmap.
 */
#include "kit/icon.h"
#include "kit/icon_p.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QScreen>
#include <QSvgRenderer>

#include <cmath>

namespace LumoraQt {

namespace {

constexpr int iconCount = 175;

// Indexed by the integer value of LumoraIcon, so the order must match the enum: swapping two
// entries swaps the files they load. Spelling matters as well, because iconResourceName() derives
// the file stem from it: "constract" leads to "Constract".
const char *const iconNames[iconCount] = {
    "up", "add", "bus", "car", "cut", "iot", "pin", "tag",
    "vpn", "cafe", "chat", "copy", "code", "down", "edit", "flag",
    "font", "game", "help", "hide", "home", "info", "leaf", "link",
    "mail", "menu", "mute", "more", "move", "play", "save", "send",
    "sync", "unit", "view", "wifi", "zoom", "album", "brush", "broom",
    "close", "cloud", "embed", "globe", "heart", "label", "media", "movie",
    "music", "robot", "pause", "paste", "photo", "phone", "print", "share",
    "tiles", "unpin", "video", "train", "add_to", "accept", "camera", "cancel",
    "delete", "folder", "filter", "market", "scroll", "layout", "git_hub", "update",
    "remove", "return", "people", "qr_code", "ringer", "rotate", "search", "volume",
    "frigid", "save_as", "zoom_in", "connect", "history", "setting", "palette", "message",
    "fit_page", "zoom_out", "airplane", "asterisk", "calories", "calendar", "feedback", "library",
    "minimize", "checkbox", "document", "language", "download", "question", "speakers", "date_time",
    "font_size", "home_fill", "page_left", "save_copy", "send_fill", "skip_back", "speed_off", "alignment",
    "bluetooth", "completed", "constract", "headphone", "megaphone", "projector", "education", "left_arrow",
    "erase_tool", "page_right", "play_solid", "book_shelf", "hightlight", "folder_add", "pause_bold", "pencil_ink",
    "pie_single", "quick_note", "speed_high", "stop_watch", "zip_folder", "basketball", "brightness", "dictionary",
    "microphone", "arrow_down", "full_screen", "mix_volumes", "remove_from", "right_arrow", "quiet_hours", "fingerprint",
    "application", "certificate", "transparent", "image_export", "speed_medium", "library_fill", "music_folder", "power_button",
    "skip_forward", "care_up_solid", "accept_medium", "cancel_medium", "chevron_right", "clipping_tool", "search_mirror", "shopping_cart",
    "font_increase", "back_to_window", "command_prompt", "cloud_download", "dictionary_add", "care_down_solid", "care_left_solid", "clear_selection",
    "developer_tools", "background_fill", "care_right_solid", "chevron_down_med", "chevron_right_med", "emoji_tab_symbols", "expressive_input_entry",
};

bool isKnown(LumoraIcon icon)
{
    // Guards the array access against values cast from an arbitrary integer.
    return int(icon) >= 0 && int(icon) < iconCount;
}

// The stems that are not the CamelCase form of their name.
QString specialStem(LumoraIcon icon)
{
    switch (icon) {
    case LumoraIcon::Iot: return QStringLiteral("IOT");
    case LumoraIcon::Vpn: return QStringLiteral("VPN");
    case LumoraIcon::QrCode: return QStringLiteral("QRCode");
    // Library and BookShelf end up on the same file, as "book_shelf" already becomes "BookShelf"
    // by the general rule.
    case LumoraIcon::Library: return QStringLiteral("BookShelf");
    case LumoraIcon::Checkbox: return QStringLiteral("CheckBox");
    case LumoraIcon::Hightlight: return QStringLiteral("Highlight");
    case LumoraIcon::ArrowDown: return QStringLiteral("ChevronDown");
    case LumoraIcon::BackgroundFill: return QStringLiteral("BackgroundColor");
    // Empty tells iconResourceName() to build the stem from the name.
    default: return QString();
    }
}

double usableRatio(double ratio)
{
    // NaN, infinity, zero and negative ratios all become 1.0, so later size arithmetic stays
    // finite and positive.
    return std::isfinite(ratio) && ratio > 0 ? ratio : 1.0;
}

// Stands in where no paint device can supply a ratio; without an application object or a screen it
// is 1.0.
double primaryScreenRatio()
{
    if (!qGuiApp)
        return 1.0;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? usableRatio(screen->devicePixelRatio()) : 1.0;
}

// One device-pixel side: ceil(logical x ratio), at least 1, or 0 past the render limit.
int devicePixels(int logical, double ratio)
{
    // Rounding up avoids losing a partial pixel: 15 at ratio 1.25 is 18.75 and becomes 19.
    const double pixels = std::ceil(double(logical) * ratio);
    // Written as a negation so that NaN is refused too, and tested before the cast, which would be
    // undefined for a value too large for int.
    if (!(pixels <= double(Private::maxIconPixels)))
        return 0;
    return qMax(1, int(pixels));
}

} // namespace

QString iconName(LumoraIcon icon)
{
    return isKnown(icon) ? QString::fromLatin1(iconNames[int(icon)]) : QStringLiteral("icon");
}

// Joins the words of the name with each first letter raised: "chevron_down_med" becomes
// "ChevronDownMed".
QString iconResourceName(LumoraIcon icon)
{
    if (!isKnown(icon))
        return QStringLiteral("Icon");
    const QString special = specialStem(icon);
    if (!special.isEmpty())
        return special;
    QString stem;
    const QStringList words = iconName(icon).split(QLatin1Char('_'));
    for (const QString &word : words)
        stem += word.left(1).toUpper() + word.mid(1);
    return stem;
}

// The dark theme takes the white drawing, any other the black one: Close in the dark theme is
// "Close_white.svg". Auto is resolved at the call, so a stored path would not follow a theme
// change.
QString iconPath(LumoraIcon icon, Theme theme)
{
    if (theme == Theme::Auto)
        theme = ThemeManager::instance()->effectiveTheme();
    return QStringLiteral(":/qlumorawidgets/images/icons/%1_%2.svg")
        .arg(iconResourceName(icon), theme == Theme::Dark ? QStringLiteral("white") : QStringLiteral("black"));
}

QIcon icon(LumoraIcon value, Theme theme)
{
    // QIcon takes ownership of the engine.
    return QIcon(new LumoraIconEngine(value, theme));
}

QIcon icon(LumoraIcon value, Theme theme, const QColor &tintColor)
{
    return QIcon(new LumoraIconEngine(value, theme, tintColor));
}

QIcon icon(LumoraIcon value, const QColor &tintColor)
{
    return icon(value, Theme::Auto, tintColor);
}

QIcon themedIcon(const QString &lightPath, const QString &darkPath)
{
    return QIcon(new Private::ThemedPathIconEngine(lightPath, darkPath));
}

LumoraIconEngine::LumoraIconEngine(LumoraIcon icon, Theme theme, const QColor &tintColor)
    : m_icon(icon), m_theme(theme), m_tintColor(tintColor)
{
}

LumoraIconEngine::~LumoraIconEngine() = default;

// Mode and state are ignored, so a disabled or selected icon looks like a normal one.
void LumoraIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State)
{
    if (!painter || rect.right() < rect.left() || rect.bottom() < rect.top())
        return;
    const QPaintDevice *device = painter->device();
    const double ratio = device ? device->devicePixelRatio() : primaryScreenRatio();
    const QPixmap pixmap = renderPixmap(rect.size(), ratio);
    // The whole pixmap is mapped onto the rectangle, which absorbs the rounding up: 19 rendered
    // pixels fill the 18.75 that 15 logical ones cover at 1.25.
    if (!pixmap.isNull())
        painter->drawPixmap(QRectF(rect), pixmap, QRectF(pixmap.rect()));
}

QPixmap LumoraIconEngine::pixmap(const QSize &size, QIcon::Mode, QIcon::State)
{
    // No painter is available here to give a ratio, so the primary screen's is used.
    return renderPixmap(size, primaryScreenRatio());
}

QIconEngine *LumoraIconEngine::clone() const
{
    return new LumoraIconEngine(m_icon, m_theme, m_tintColor);
}

QPixmap LumoraIconEngine::scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal scale)
{
    return renderPixmap(size, scale);
}

// Checks the size, file and pixel limits first, then looks in the cache and renders only on a
// miss. Null results are returned before the insert, so a failure is not remembered.
QPixmap LumoraIconEngine::renderPixmap(const QSize &size, double devicePixelRatio) const
{
    if (size.width() <= 0 || size.height() <= 0)
        return QPixmap();
    // Taken now, so an Auto icon draws the file of the theme in force at this paint.
    const QString path = iconPath(m_icon, m_theme);
    if (!QFile::exists(path))
        return QPixmap();
    const double ratio = usableRatio(devicePixelRatio);
    const int width = devicePixels(size.width(), ratio);
    const int height = devicePixels(size.height(), ratio);
    if (width == 0 || height == 0)
        return QPixmap();

    // The ratio in thousandths keeps fractional scale factors (1.25, 1.5) apart.
    const qint64 thousandths = qint64(std::floor(ratio * 1000.0 + 0.5));
    const QString tint = m_tintColor.isValid() ? QString::number(m_tintColor.rgba(), 16) : QStringLiteral("original");
    // The ratio is needed beside the pixel size: 20 px at 1.0 and 16 px at 1.25 both render 20
    // pixels but must carry different device pixel ratios. The resolved path keeps the light and
    // dark drawings apart for Auto icons.
    const QString key = QStringLiteral("LumoraQt.LumoraIcon/%1/%2x%3/%4/%5")
                            .arg(path).arg(width).arg(height).arg(thousandths).arg(tint);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QPixmap();
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read below.
        QSvgRenderer renderer(path);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A file that does not parse leaves the image transparent.
        if (renderer.isValid())
            renderer.render(&painter, QRectF(0, 0, width, height));
        if (m_tintColor.isValid()) {
            // SourceIn keeps the drawing's coverage and replaces its colour, so antialiased edges
            // stay soft; a translucent tint lowers the alpha further.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), m_tintColor);
        }
    }
    QPixmap result = QPixmap::fromImage(Private::opticallyCentered(image));
    // Set after centring, which works in raw pixels and returns a new image without the ratio. It
    // precedes the insert so that cache hits already carry it.
    result.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, result);
    return result;
}

namespace Private {

// Moves the visible content to the middle of an image of unchanged size, evening out a drawing
// that sits off-centre in its file.
QImage opticallyCentered(const QImage &image)
{
    if (image.isNull())
        return image;
    // The scan below reads each pixel as a 32-bit QRgb, which this format guarantees.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = source.width();
    const int height = source.height();
    // The bounds start inverted, so the first visible pixel sets all four; right stays -1 when
    // there is none.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // Nearly transparent pixels, alpha 8 or less, do not count towards the bounds but are
            // still copied with the rest.
            if (qAlpha(line[x]) > 8) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    if (right < 0)
        return result;
    // std::lround rounds halves away from zero; the clamps keep the content inside the image
    // even when it is wider than the room around it.
    int dx = qMin(width - 1 - right, int(std::lround((width - 1 - left - right) / 2.0)));
    // With width 20 and content in columns 2 to 13, the shift is (19 - 2 - 13) / 2 = 2, leaving 4
    // free columns on each side. This lower clamp stops a leftward shift at column 0.
    dx = qMax(dx, -left);
    int dy = qMin(height - 1 - bottom, int(std::lround((height - 1 - top - bottom) / 2.0)));
    dy = qMax(dy, -top);
    QPainter painter(&result);
    // Copies pixels unblended; the strip uncovered by the shift stays transparent from the fill
    // above.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(dx, dy), source);
    return result;
}

ThemedPathIconEngine::ThemedPathIconEngine(const QString &lightPath, const QString &darkPath)
    : m_lightPath(lightPath), m_darkPath(darkPath), m_lightIcon(lightPath), m_darkIcon(darkPath)
{
}

ThemedPathIconEngine::~ThemedPathIconEngine() = default;

// Decided anew at each call, which is what makes the icon follow the theme. The reference points
// at a member and lasts only as long as the engine.
const QIcon &ThemedPathIconEngine::current() const
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark ? m_darkIcon : m_lightIcon;
}

void ThemedPathIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    // Mode and state are passed on here, so the file's QIcon can give a disabled look, unlike
    // LumoraIconEngine.
    if (painter)
        current().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize ThemedPathIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return current().actualSize(size, mode, state);
}

QPixmap ThemedPathIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return current().pixmap(size, mode, state);
}

QString ThemedPathIconEngine::key() const
{
    return QStringLiteral("LumoraQt.ThemedIcon");
}

QIconEngine *ThemedPathIconEngine::clone() const
{
    // The copy loads its two icons from the paths again, which is why the paths are stored.
    return new ThemedPathIconEngine(m_lightPath, m_darkPath);
}

bool ThemedPathIconEngine::isNull()
{
    // Answers for the current theme's icon alone, so the result may differ after a theme change.
    return current().isNull();
}

QPixmap ThemedPathIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    // Forwards the requested scale, so the file's icon is picked for that ratio and not for the
    // primary screen's.
    return current().pixmap(size, scale, mode, state);
}

} // namespace Private

} // namespace LumoraQt
