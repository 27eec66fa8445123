// The kit's 175 built-in icons: each drawn from an SVG resource in a dark glyph for the light
// theme and a light glyph for the dark theme, rendered at the exact device pixel size, optionally
// tinted, optically centred and cached process-wide.
#pragma once

#include "kit/theme.h"

#include <QColor>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QMetaType>
#include <QPixmap>
#include <QString>

namespace LumoraQt {

// Enumerators are the CamelCase form of the snake_case name (`ChevronRight` for "chevron_right").
enum class LumoraIcon : int {
    Up = 0, Add = 1, Bus = 2, Car = 3, Cut = 4,
    Iot = 5, Pin = 6, Tag = 7, Vpn = 8, Cafe = 9,
    Chat = 10, Copy = 11, Code = 12, Down = 13, Edit = 14,
    Flag = 15, Font = 16, Game = 17, Help = 18, Hide = 19,
    Home = 20, Info = 21, Leaf = 22, Link = 23, Mail = 24,
    Menu = 25, Mute = 26, More = 27, Move = 28, Play = 29,
    Save = 30, Send = 31, Sync = 32, Unit = 33, View = 34,
    Wifi = 35, Zoom = 36, Album = 37, Brush = 38, Broom = 39,
    Close = 40, Cloud = 41, Embed = 42, Globe = 43, Heart = 44,
    Label = 45, Media = 46, Movie = 47, Music = 48, Robot = 49,
    Pause = 50, Paste = 51, Photo = 52, Phone = 53, Print = 54,
    Share = 55, Tiles = 56, Unpin = 57, Video = 58, Train = 59,
    AddTo = 60, Accept = 61, Camera = 62, Cancel = 63, Delete = 64,
    Folder = 65, Filter = 66, Market = 67, Scroll = 68, Layout = 69,
    GitHub = 70, Update = 71, Remove = 72, Return = 73, People = 74,
    QrCode = 75, Ringer = 76, Rotate = 77, Search = 78, Volume = 79,
    Frigid = 80, SaveAs = 81, ZoomIn = 82, Connect = 83, History = 84,
    Setting = 85, Palette = 86, Message = 87, FitPage = 88, ZoomOut = 89,
    Airplane = 90, Asterisk = 91, Calories = 92, Calendar = 93, Feedback = 94,
    Library = 95, Minimize = 96, Checkbox = 97, Document = 98, Language = 99,
    Download = 100, Question = 101, Speakers = 102, DateTime = 103, FontSize = 104,
    HomeFill = 105, PageLeft = 106, SaveCopy = 107, SendFill = 108, SkipBack = 109,
    SpeedOff = 110, Alignment = 111, Bluetooth = 112, Completed = 113, Constract = 114,
    Headphone = 115, Megaphone = 116, Projector = 117, Education = 118, LeftArrow = 119,
    EraseTool = 120, PageRight = 121, PlaySolid = 122, BookShelf = 123, Hightlight = 124,
    FolderAdd = 125, PauseBold = 126, PencilInk = 127, PieSingle = 128, QuickNote = 129,
    SpeedHigh = 130, StopWatch = 131, ZipFolder = 132, Basketball = 133, Brightness = 134,
    Dictionary = 135, Microphone = 136, ArrowDown = 137, FullScreen = 138, MixVolumes = 139,
    RemoveFrom = 140, RightArrow = 141, QuietHours = 142, Fingerprint = 143, Application = 144,
    Certificate = 145, Transparent = 146, ImageExport = 147, SpeedMedium = 148, LibraryFill = 149,
    MusicFolder = 150, PowerButton = 151, SkipForward = 152, CareUpSolid = 153, AcceptMedium = 154,
    CancelMedium = 155, ChevronRight = 156, ClippingTool = 157, SearchMirror = 158, ShoppingCart = 159,
    FontIncrease = 160, BackToWindow = 161, CommandPrompt = 162, CloudDownload = 163, DictionaryAdd = 164,
    CareDownSolid = 165, CareLeftSolid = 166, ClearSelection = 167, DeveloperTools = 168, BackgroundFill = 169,
    CareRightSolid = 170, ChevronDownMed = 171, ChevronRightMed = 172, EmojiTabSymbols = 173, ExpressiveInputEntry = 174,
};

// The snake_case name ("chevron_right"); "icon" for a value outside 0 to 174.
QString iconName(LumoraIcon icon);
// The resource stem ("ChevronRight"); "Icon" for a value outside 0 to 174, which names no file.
QString iconResourceName(LumoraIcon icon);
// ":/qlumorawidgets/images/icons/<stem>_white.svg" for Dark, "…_black.svg" otherwise; Auto is
// resolved to the effective theme at the moment of the call.
QString iconPath(LumoraIcon icon, Theme theme);

// An icon owning a new LumoraIconEngine. Made for Auto, it follows the effective theme at every
// paint by itself. An invalid tint colour means no tint.
QIcon icon(LumoraIcon value, Theme theme = Theme::Auto);
QIcon icon(LumoraIcon value, Theme theme, const QColor &tintColor);
QIcon icon(LumoraIcon value, const QColor &tintColor);
// An icon that shows the image file of lightPath in the light theme and of darkPath in the dark
// one, taking the effective theme at every call, so it never needs recreating after a switch.
QIcon themedIcon(const QString &lightPath, const QString &darkPath);

// Renders a kit icon's SVG at the device pixel size. Mode and state are ignored: a disabled or
// selected icon looks like the normal one. GUI thread only.
class LumoraIconEngine : public QIconEngine {
public:
    LumoraIconEngine(LumoraIcon icon, Theme theme, const QColor &tintColor = QColor());
    ~LumoraIconEngine() override;

    // Does nothing for a null painter or an inverted rect; the ratio is the painter device's.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    // Rendered at the primary screen's ratio (1 without a screen).
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;

    // The icon of `size` logical pixels at the ratio, with that ratio set on the pixmap. A null
    // pixmap for an empty size, a value without a resource or a size past the render limit; a
    // ratio that is not finite or not above 0 counts as 1; a file that does not parse gives a
    // transparent pixmap. Results are kept in QPixmapCache under a key that holds the file, the
    // pixel size, the ratio in thousandths and the tint.
    QPixmap renderPixmap(const QSize &size, double devicePixelRatio) const;

    LumoraIcon icon() const { return m_icon; }
    Theme theme() const { return m_theme; }
    QColor tintColor() const { return m_tintColor; }

private:
    LumoraIcon m_icon;
    Theme m_theme;
    QColor m_tintColor;
};

namespace Private {
// Largest side in device pixels an icon is rendered at (a 4096 px square takes 64 MiB); larger
// requests give a null pixmap instead of an allocation the process may not survive.
inline constexpr int maxIconPixels = 4096;
// The image with its visible content (alpha above 8) moved to the centre, rounding half away
// from zero and never past an edge; a blank image comes back transparent.
QImage opticallyCentered(const QImage &image);
} // namespace Private

} // namespace LumoraQt

Q_DECLARE_METATYPE(LumoraQt::LumoraIcon)
