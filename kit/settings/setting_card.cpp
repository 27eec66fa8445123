/*
 * Builds setting cards, each a row of fixed height with an icon, a title, an optional second line
 * and room for controls at the right, and a group that stacks cards under a heading. The
 * specialised cards let the base constructor build the layouts, then put their control into
 * actionLayout and pass its changes on. The combo box cards also tie the box to a config item in
 * both directions. The painting helpers draw thin lines and outlines with less work than Qt's
 * general path while leaving the same pixels.
 */
#include "kit/settings/setting_card.h"

#include "kit/button/status_button.h"
#include "kit/combo/acrylic_combo_box.h"
#include "kit/combo/combo_box.h"
#include "kit/config_item.h"
#include "kit/config.h"
#include "kit/layout/expand_layout.h"
#include "kit/slider/slider.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "kit/toggle/switch_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace LumoraQt {

namespace {

// Painted at this opacity while disabled, as the kit's other disabled icons.
constexpr double kSettingDisabledOpacity = 0.36;

bool settingDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

} // namespace

// Returns whether the clip was set. Transform types are ordered by complexity, so a type above
// TxTranslate, such as the scaling of a high-density screen, leaves the painter unclipped.
bool Private::clipToRepaintedRect(QPainter &painter, const QPaintEvent *event)
{
    // A scaled rectangle may cover device pixels in part, which a clip could round away.
    if (painter.deviceTransform().type() > QTransform::TxTranslate)
        return false;
    painter.setClipRect(event->rect());
    return true;
}

namespace {

// What the thin-line stroker blends for a horizontal line between whole pixels, kept as the
// premultiplied pixels it leaves on a clear image: drawn over other pixels, an image blends each
// of its pixels by the same rule as the stroker's coverage, so the pixels come out the same.
// Walking a long line pixel by pixel costs the stroker more than the rest of an outline.
struct StrokedLine {
    // Length and pen together are the cache key; pixels stays null until the slot is first filled.
    qreal length = 0;
    QPen pen;
    QImage pixels;
};

// The margin around a line within its image, more than the stroker reaches beyond it.
constexpr int kStrokedLineMargin = 3;

// Returns the cached image of a horizontal line, drawing it on the first request. The reference
// points into the static array and holds until that slot is refilled, so the caller must draw from
// it at once.
const QImage &strokedLine(const QPen &pen, const QLineF &line)
{
    // The kit paints in two themes, so two pens, and a few card widths; widgets paint on the GUI
    // thread alone.
    static StrokedLine lines[4];
    // Slots are refilled in turn: after 0, 1, 2 and 3 a fifth distinct line replaces slot 0.
    static int next = 0;
    const qreal length = std::abs(line.dx());
    for (const StrokedLine &known : lines) {
        // The null test keeps an unfilled slot, whose length is 0, from matching a line of no
        // length.
        if (!known.pixels.isNull() && known.length == length && known.pen == pen)
            return known.pixels;
    }
    StrokedLine &made = lines[next];
    next = (next + 1) % 4;
    made.length = length;
    made.pen = pen;
    // A line of length 200 gets an image of 206 by 6 pixels and runs in it from (3, 3) to (203,
    // 3).
    made.pixels = QImage(int(length) + 2 * kStrokedLineMargin, 2 * kStrokedLineMargin,
                         QImage::Format_ARGB32_Premultiplied);
    made.pixels.fill(Qt::transparent);
    QPainter painter(&made.pixels);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    // From the same end as the line, as the stroker steps from its start.
    const qreal start = line.dx() < 0 ? length : 0;
    // A leftward line of length 200 has start 200 and so is drawn from x 203 back to x 3.
    painter.drawLine(QLineF(kStrokedLineMargin + start, kStrokedLineMargin, kStrokedLineMargin + length - start,
                            kStrokedLineMargin));
    return made.pixels;
}

// Whether painter can draw line as stroked pixels: an antialiased solid pen at most a pixel
// wide, whole pixels from end to end on the device, plain blending into an image of a format
// the stroker and images blend alike, and the line clear of the image's edges, where the
// stroker would cut it short.
bool drawsStrokedLine(QPainter &painter, const QLineF &line)
{
    const QPen pen = painter.pen();
    if (line.dy() != 0 || !painter.testRenderHint(QPainter::Antialiasing) || pen.style() != Qt::SolidLine
        || pen.brush().style() != Qt::SolidPattern || pen.widthF() > 1 || painter.opacity() != 1
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    // The engine's device is the surface really painted into; for a raster-painted widget that is
    // its backing image, not the widget.
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return false;
    // The cast is valid because devType has just reported an image.
    const auto *image = static_cast<const QImage *>(engine->paintDevice());
    if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32)
        return false;
    const QTransform device = painter.deviceTransform();
    const QLineF onDevice = device.map(line);
    // A line offset by half a pixel fails here: its coverage spreads over other pixels than that
    // of the cached line.
    const auto whole = [](qreal value) { return value == std::floor(value); };
    if (device.type() > QTransform::TxTranslate || !whole(onDevice.x1()) || !whole(onDevice.x2())
        || !whole(onDevice.y1()))
        return false;
    const qreal margin = kStrokedLineMargin;
    // A device line from (10, 40) to (190, 40) needs the area from (7, 37) to (193, 43) inside the
    // image.
    const QRectF reach = QRectF(onDevice.p1(), onDevice.p2()).normalized().adjusted(-margin, -margin, margin, margin);
    return QRectF(image->rect()).contains(reach);
}

// The caller must have had true from drawsStrokedLine for the same painter state and line.
void drawStrokedLine(QPainter &painter, const QLineF &line)
{
    const QImage &pixels = strokedLine(painter.pen(), line);
    // The image extends to the right, so the left end is the anchor whichever way the line runs.
    // Moving back by the margin puts the image's point (3, 3) on that end.
    const QPointF start(std::min(line.x1(), line.x2()), line.y1());
    painter.drawImage(start - QPointF(kStrokedLineMargin, kStrokedLineMargin), pixels);
}

} // namespace

// Falls back to Qt's own line when a condition for the cached pixels fails, so a caller has
// nothing to check beforehand.
void Private::drawThinLine(QPainter &painter, const QLineF &line)
{
    if (drawsStrokedLine(painter, line))
        drawStrokedLine(painter, line);
    else
        painter.drawLine(line);
}

// Draws the sides and corners that come near clip, which is in the same coordinates as rect. It
// sets no clip itself: a part that reaches clip is drawn in full. The whole outline is drawn with
// the painter's current brush and the partial one with none, so the two agree when the painter
// comes without a brush.
void Private::strokeRoundedOutline(QPainter &painter, const QRectF &rect, qreal radius, const QRect &clip)
{
    // The antialiased thin-line stroker draws each side and corner on its own, so leaving some
    // out changes no other pixel; elsewhere parts share pixels at their joins.
    const QPen pen = painter.pen();
    const bool parts = painter.testRenderHint(QPainter::Antialiasing) && pen.style() == Qt::SolidLine
        && pen.brush().style() == Qt::SolidPattern && pen.widthF() <= 1
        && painter.deviceTransform().type() <= QTransform::TxTranslate && radius > 0;
    // The outline as Qt's paint engine builds it for a rounded rectangle, in its order: the
    // sides from corner to corner, each corner one cubic with its control points.
    constexpr qreal kappa = 0.5522847498;
    const qreal x1 = rect.left();
    const qreal x2 = rect.right();
    const qreal y1 = rect.top();
    const qreal y2 = rect.bottom();
    // The radius is capped at half of each dimension: a height of 20 with radius 16 gives ry 10,
    // and the left and right sides shrink to points.
    const qreal rx = std::min(radius, rect.width() / 2);
    const qreal ry = std::min(radius, rect.height() / 2);
    // A part starts where the one before ended, so just its end is stored. The control points have
    // meaning for corners alone.
    struct Part {
        QPointF control1;
        QPointF control2;
        QPointF end;
        bool corner;
    };
    // Clockwise from the top side, with sides at even and corners at odd indexes; the drawing loop
    // relies on index 4 being the bottom side. For a 100 by 50 rectangle at the origin with radius
    // 6, part 0 ends at (94, 0) and part 1 curves through controls near (97.3, 0) and (100, 2.7)
    // to (100, 6).
    const Part outline[8] = {
        {{}, {}, {x2 - rx, y1}, false},
        {{x2 - (1 - kappa) * rx, y1}, {x2, y1 + (1 - kappa) * ry}, {x2, y1 + ry}, true},
        {{}, {}, {x2, y2 - ry}, false},
        {{x2, y2 - (1 - kappa) * ry}, {x2 - (1 - kappa) * rx, y2}, {x2 - rx, y2}, true},
        {{}, {}, {x1 + rx, y2}, false},
        {{x1 + (1 - kappa) * rx, y2}, {x1, y2 - (1 - kappa) * ry}, {x1, y2 - ry}, true},
        {{}, {}, {x1, y1 + ry}, false},
        {{x1, y1 + (1 - kappa) * ry}, {x1 + (1 - kappa) * rx, y1}, {x1 + rx, y1}, true},
    };
    // This is also the end of part 7, which closes the outline.
    const QPointF start(x1 + rx, y1);
    bool reaches[8];
    bool all = true;
    QPointF from = start;
    // Marks the parts that clip touches. With that 100 by 50 rectangle and a clip over its bottom
    // 10 rows, parts 2 to 6 are marked, while the top side and the two top corners are not.
    for (int i = 0; i < 8; ++i) {
        const Part &part = outline[i];
        QRectF bounds = QRectF(from, part.end).normalized();
        // A cubic stays within the hull of its end and control points, so this box holds the whole
        // corner.
        if (part.corner)
            bounds |= QRectF(part.control1, part.control2).normalized();
        // A part reaches at most a pixel beyond its points; a side's own bounds have no area.
        reaches[i] = bounds.adjusted(-2, -2, 2, 2).intersects(QRectF(clip));
        all = all && reaches[i];
        from = part.end;
    }
    // With each part needed there is nothing to save, and without the conditions for splitting,
    // separate parts could change the pixels at the joins.
    if (all || !parts) {
        painter.drawRoundedRect(rect, radius, radius);
        return;
    }
    // Caps would lengthen the open ends; the whole outline is closed and has none.
    QPen flat = pen;
    flat.setCapStyle(Qt::FlatCap);
    painter.save();
    // Set before the loop, because drawsStrokedLine and the cached image go by the painter's
    // current pen.
    painter.setPen(flat);
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    // True while the path ends at from. A skipped part, or one drawn as pixels, breaks the path,
    // and the next part then has to begin with moveTo.
    bool drawing = false;
    from = start;
    for (int i = 0; i < 8; ++i) {
        const Part &part = outline[i];
        const QLineF side(from, part.end);
        // The bottom side, drawn in most steps of an unfolding card, goes as pixels in its turn.
        if (i == 4 && reaches[i] && drawsStrokedLine(painter, side)) {
            // The parts gathered so far go out first, so that the blending at the joins happens in
            // the order of the outline.
            if (!path.isEmpty())
                painter.drawPath(path);
            path.clear();
            drawing = false;
            drawStrokedLine(painter, side);
        } else if (reaches[i]) {
            if (!drawing)
                path.moveTo(from);
            if (part.corner)
                path.cubicTo(part.control1, part.control2, part.end);
            else
                path.lineTo(part.end);
            drawing = true;
        } else {
            drawing = false;
        }
        from = part.end;
    }
    if (!path.isEmpty())
        painter.drawPath(path);
    painter.restore();
}

// Paints the pixmap centred at its own logical size and dims it by opacity while disabled, instead
// of leaving either to QLabel.
void SettingIconLabel::paintEvent(QPaintEvent *)
{
    const QPixmap image = pixmap();
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (!isEnabled())
        painter.setOpacity(kSettingDisabledOpacity);
    // Pixmap sizes count device pixels: 32 pixels at ratio 2 are 16 logical ones, which in a label
    // 20 wide start at x 2.
    const double ratio = image.devicePixelRatio();
    const int logicalWidth = int(std::lround(image.width() / ratio));
    const int logicalHeight = int(std::lround(image.height() / ratio));
    painter.drawPixmap(QRect((width() - logicalWidth) / 2, (height() - logicalHeight) / 2, logicalWidth, logicalHeight),
                       image);
}

SettingIconWidget::SettingIconWidget(const QIcon &icon, QWidget *parent)
    : IconWidget(icon, parent)
{
}

SettingIconWidget::SettingIconWidget(QWidget *parent)
    : IconWidget(parent)
{
}

void SettingIconWidget::paintEvent(QPaintEvent *)
{
    if (icon().isNull())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (!isEnabled())
        painter.setOpacity(kSettingDisabledOpacity);
    // The normal mode is asked for even while disabled, as the opacity above already gives the
    // disabled look and a second dimming would add to it.
    icon().paint(&painter, rect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

// A layout item that takes up 16 pixels of width while the action layout holds something and
// nothing otherwise, so a card without controls gets no gap at its right edge.
TrailingSpace::TrailingSpace(QHBoxLayout *actionLayout)
    : m_actionLayout(actionLayout)
{
}

QSize TrailingSpace::sizeHint() const
{
    // Worked out at each query, so a control added later opens the gap without the card having to
    // act.
    return isEmpty() ? QSize(0, 0) : QSize(16, 0);
}

QSize TrailingSpace::minimumSize() const
{
    return sizeHint();
}

// Minimum, hint and maximum are equal, which keeps the row from stretching or squeezing the gap.
QSize TrailingSpace::maximumSize() const
{
    return sizeHint();
}

Qt::Orientations TrailingSpace::expandingDirections() const
{
    return {};
}

void TrailingSpace::setGeometry(const QRect &rect)
{
    m_geometry = rect;
}

QRect TrailingSpace::geometry() const
{
    return m_geometry;
}

// A QLayout also counts as empty when its widgets are hidden, so hiding the last control closes
// the gap too.
bool TrailingSpace::isEmpty() const
{
    return !m_actionLayout || m_actionLayout->isEmpty();
}

SettingCard::SettingCard(const QIcon &icon, const QString &title, const QString &content, QWidget *parent)
    : QFrame(parent)
{
    // The labels and layouts must exist before the setters fill them. A null icon or an empty text
    // equals the initial state, so its setter returns early and what init set up stands.
    init();
    setIcon(icon);
    setTitle(title);
    setContent(content);
}

SettingCard::SettingCard(LumoraIcon icon, const QString &title, const QString &content, QWidget *parent)
    : SettingCard(LumoraQt::icon(icon, Theme::Auto), title, content, parent)
{
}

SettingCard::SettingCard(const QString &title, const QString &content, QWidget *parent)
    : SettingCard(QIcon(), title, content, parent)
{
}

SettingCard::SettingCard(QWidget *parent)
    : SettingCard(QIcon(), QString(), QString(), parent)
{
}

// Lays out the row from left to right: icon, a gap that depends on the icon, the text column
// taking the spare width, 16 pixels, the controls, and the trailing space. The outer vertical
// layout holds this row as its first entry.
void SettingCard::init()
{
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_iconLabel = new SettingIconLabel(this);
    m_iconLabel->setFixedSize(m_iconSize);
    m_iconLabel->setScaledContents(false);
    m_iconLabel->hide();
    m_titleLabel = new QLabel(this);
    m_contentLabel = new QLabel(this);
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_contentLabel->setWordWrap(false);
    m_contentLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_outerLayout = new QVBoxLayout(this);
    m_outerLayout->setContentsMargins(0, 0, 0, 0);
    m_outerLayout->setSpacing(0);
    m_mainLayout = new QHBoxLayout;
    m_mainLayout->setContentsMargins(16, 0, 0, 0);
    m_mainLayout->setSpacing(0);
    m_mainLayout->setAlignment(Qt::AlignVCenter);
    m_textLayout = new QVBoxLayout;
    m_textLayout->setContentsMargins(0, 0, 0, 0);
    m_textLayout->setSpacing(0);
    m_textLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_actionLayout = new QHBoxLayout;
    m_actionLayout->setContentsMargins(0, 0, 0, 0);
    m_actionLayout->setSpacing(8);
    m_actionLayout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_mainLayout->addWidget(m_iconLabel, 0, Qt::AlignVCenter);
    // Kept as a member because refreshIcon resizes it between 0 and 16 as the icon comes and goes.
    m_iconGap = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_mainLayout->addSpacerItem(m_iconGap);
    m_textLayout->addWidget(m_titleLabel, 0, Qt::AlignLeft);
    m_textLayout->addWidget(m_contentLabel, 0, Qt::AlignLeft);
    m_mainLayout->addLayout(m_textLayout, 1);
    m_mainLayout->addSpacing(16);
    m_mainLayout->addLayout(m_actionLayout, 0);
    // The layout takes ownership of the item.
    m_mainLayout->addItem(new TrailingSpace(m_actionLayout));
    m_outerLayout->addLayout(m_mainLayout);

    // Sets the first height, 50, and hides the second line. Without this call a card created with
    // no content would keep neither, as setContent returns early for an empty text.
    updateContentVisibility();
    LumoraStyleSheet::setRole(this, QStringLiteral("SettingCard"));
    // The label holds a finished pixmap, which does not follow the theme by itself, so it is taken
    // from the icon again.
    connect(ThemeManager::instance(), &ThemeManager::effectiveThemeChanged, this, [this] { refreshIcon(); });
}

QString SettingCard::title() const
{
    return m_titleLabel ? m_titleLabel->text() : QString();
}

QString SettingCard::content() const
{
    return m_contentLabel ? m_contentLabel->text() : QString();
}

void SettingCard::setTitle(const QString &title)
{
    if (!m_titleLabel || m_titleLabel->text() == title)
        return;
    m_titleLabel->setText(title);
    Q_EMIT titleChanged(title);
}

void SettingCard::setContent(const QString &content)
{
    if (!m_contentLabel || m_contentLabel->text() == content)
        return;
    m_contentLabel->setText(content);
    // The height has to match the new text before listeners hear of it.
    updateContentVisibility();
    Q_EMIT contentChanged(content);
}

void SettingCard::setIcon(const QIcon &icon)
{
    // Compares identity, not looks: copies of one icon share a key, while two icons loaded
    // separately from the same image do not and cause a refresh.
    if (icon.cacheKey() == m_icon.cacheKey())
        return;
    m_icon = icon;
    refreshIcon();
}

void SettingCard::setIcon(LumoraIcon icon)
{
    setIcon(LumoraQt::icon(icon, Theme::Auto));
}

void SettingCard::setIconSize(const QSize &size)
{
    // Negative sizes are refused, a default QSize of -1 by -1 among them; zero is accepted.
    if (size.width() < 0 || size.height() < 0 || size == m_iconSize)
        return;
    m_iconSize = size;
    if (m_iconLabel)
        m_iconLabel->setFixedSize(size);
    refreshIcon();
}

// Brings pixmap, visibility and gap in line with m_icon and m_iconSize. With an icon 20 wide the
// text starts at 16 + 20 + 16 = 52, without one at the margin of 16.
void SettingCard::refreshIcon()
{
    if (!m_iconLabel)
        return;
    if (m_icon.isNull()) {
        m_iconLabel->clear();
        m_iconLabel->hide();
        m_iconGap->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    } else {
        m_iconLabel->show();
        // The disabled look comes from the label's painting, so the normal mode is taken here.
        m_iconLabel->setPixmap(m_icon.pixmap(m_iconSize, devicePixelRatioF(), QIcon::Normal, QIcon::Off));
        m_iconGap->changeSize(16, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
    // changeSize on a spacer takes effect only after its layout is invalidated.
    m_mainLayout->invalidate();
}

// The card's height follows from whether there is content, 70 with it and 50 without, so this has
// to run after each change of the text.
void SettingCard::updateContentVisibility()
{
    if (!m_contentLabel) {
        setFixedHeight(50);
        return;
    }
    const bool hasContent = !m_contentLabel->text().isEmpty();
    m_contentLabel->setVisible(hasContent);
    setFixedHeight(hasContent ? 70 : 50);
}

// Takes the pixmap afresh when the palette or enabled state changes, then lets the base class
// handle the event.
void SettingCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        refreshIcon();
    QFrame::changeEvent(event);
}

void SettingCard::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The result can be ignored: without the clip the same box is painted, just over a larger
    // area.
    Private::clipToRepaintedRect(painter, event);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = settingDark();
    // The fill is white at about 5 percent opacity on the dark theme and 67 percent on the light
    // one, so what lies behind the card shows through.
    painter.setBrush(dark ? QColor(255, 255, 255, 13) : QColor(255, 255, 255, 170));
    painter.setPen(QPen(dark ? QColor(0, 0, 0, 50) : QColor(0, 0, 0, 19), 1));
    // The one pixel inset leaves room for the outer half of the pen: a 300 by 70 card gets its
    // outline from (1, 1) to (299, 69).
    painter.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 6, 6);
}

SettingCardGroup::SettingCardGroup(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignTop);
    m_titleLabel = new QLabel(title, this);
    QFont font;
    // The configured families are read once, when the group is built.
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(20);
    font.setWeight(QFont::Normal);
    m_titleLabel->setFont(font);
    // Sizes the label to the font just set.
    m_titleLabel->adjustSize();
    layout->addWidget(m_titleLabel);
    layout->addSpacing(12);
    m_cardLayout = new ExpandLayout;
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(2);
    layout->addLayout(m_cardLayout, 1);
    // Title and cards stand from the top edge and the group paints nothing of its own, so a
    // resize (a card unfolding) only needs the strip it uncovers painted.
    setAttribute(Qt::WA_StaticContents);
    LumoraStyleSheet::setRole(this, QStringLiteral("SettingCardGroup"));
}

QString SettingCardGroup::title() const
{
    return m_titleLabel ? m_titleLabel->text() : QString();
}

void SettingCardGroup::setTitle(const QString &title)
{
    if (!m_titleLabel || m_titleLabel->text() == title)
        return;
    m_titleLabel->setText(title);
    Q_EMIT titleChanged(title);
}

// Makes the card a child of the group, so it is destroyed with it, and appends it below the
// others. Null is ignored. The group computes its own height, so it has to be adjusted after each
// addition.
void SettingCardGroup::addSettingCard(QWidget *card)
{
    if (!card)
        return;
    card->setParent(this);
    m_cardLayout->addWidget(card);
    adjustSize();
}

void SettingCardGroup::addSettingCards(const QList<QWidget *> &cards)
{
    for (QWidget *card : cards)
        addSettingCard(card);
}

// Collects the widgets in layout order, passing over items that hold none.
QList<QWidget *> SettingCardGroup::cards() const
{
    QList<QWidget *> result;
    if (!m_cardLayout)
        return result;
    for (int i = 0; i < m_cardLayout->count(); ++i)
        if (QWidget *widget = m_cardLayout->itemAt(i)->widget())
            result.append(widget);
    return result;
}

// Keeps the width and derives the height: a fixed 46 plus what the cards need at that width.
// QWidget::adjustSize is not virtual, so a call through a QWidget pointer runs the base version
// instead.
void SettingCardGroup::adjustSize()
{
    const int height = 46 + (m_cardLayout ? m_cardLayout->heightForWidth(width()) : 0);
    resize(width(), height);
    // Tells a surrounding layout that the size has changed, so it can place its other items again.
    updateGeometry();
}

// The style decides both the button's object name and the card's role. The button's click is
// connected signal to signal, so the card emits clicked without a slot between.
PushSettingCard::PushSettingCard(ButtonStyle style, const QString &text, const QIcon &icon, const QString &title,
                                 const QString &content, QWidget *parent)
    : SettingCard(icon, title, content, parent)
{
    m_button = new QPushButton(text, this);
    if (style == ButtonStyle::Primary)
        m_button->setObjectName(QStringLiteral("primaryButton"));
    actionLayout()->addWidget(m_button, 0, Qt::AlignRight);
    connect(m_button, &QPushButton::clicked, this, &PushSettingCard::clicked);
    // The base constructor has already set the general role; this later call names the specific
    // card.
    LumoraStyleSheet::setRole(this, style == ButtonStyle::Primary ? QStringLiteral("PrimaryPushSettingCard")
                                                                  : QStringLiteral("PushSettingCard"));
}

PushSettingCard::PushSettingCard(ButtonStyle style, const QString &text, LumoraIcon icon, const QString &title,
                                 const QString &content, QWidget *parent)
    : PushSettingCard(style, text, LumoraQt::icon(icon, Theme::Auto), title, content, parent)
{
}

PushSettingCard::PushSettingCard(const QString &text, const QIcon &icon, const QString &title, const QString &content,
                                 QWidget *parent)
    : PushSettingCard(ButtonStyle::Default, text, icon, title, content, parent)
{
}

PushSettingCard::PushSettingCard(const QString &text, LumoraIcon icon, const QString &title, const QString &content,
                                 QWidget *parent)
    : PushSettingCard(ButtonStyle::Default, text, LumoraQt::icon(icon, Theme::Auto), title, content, parent)
{
}

PrimaryPushSettingCard::PrimaryPushSettingCard(const QString &text, const QIcon &icon, const QString &title,
                                               const QString &content, QWidget *parent)
    : PushSettingCard(ButtonStyle::Primary, text, icon, title, content, parent)
{
}

PrimaryPushSettingCard::PrimaryPushSettingCard(const QString &text, LumoraIcon icon, const QString &title,
                                               const QString &content, QWidget *parent)
    : PushSettingCard(ButtonStyle::Primary, text, LumoraQt::icon(icon, Theme::Auto), title, content, parent)
{
}

// The address lives in the button alone; url and setUrl go straight to it, so there is no second
// copy to keep in step.
HyperlinkCard::HyperlinkCard(const QUrl &url, const QString &text, const QIcon &icon, const QString &title,
                             const QString &content, QWidget *parent)
    : SettingCard(icon, title, content, parent)
{
    m_linkButton = new HyperlinkButton(url.toString(), text, this);
    actionLayout()->addWidget(m_linkButton, 0, Qt::AlignRight);
    LumoraStyleSheet::setRole(this, QStringLiteral("HyperlinkCard"));
}

HyperlinkCard::HyperlinkCard(const QUrl &url, const QString &text, LumoraIcon icon, const QString &title,
                             const QString &content, QWidget *parent)
    : HyperlinkCard(url, text, LumoraQt::icon(icon, Theme::Auto), title, content, parent)
{
}

// The tolerant mode repairs common slips in a typed address, such as a bare space, instead of
// rejecting them.
HyperlinkCard::HyperlinkCard(const QString &url, const QString &text, const QIcon &icon, const QString &title,
                             const QString &content, QWidget *parent)
    : HyperlinkCard(QUrl(url, QUrl::TolerantMode), text, icon, title, content, parent)
{
}

HyperlinkCard::HyperlinkCard(const QString &url, const QString &text, LumoraIcon icon, const QString &title,
                             const QString &content, QWidget *parent)
    : HyperlinkCard(QUrl(url, QUrl::TolerantMode), text, LumoraQt::icon(icon, Theme::Auto), title, content, parent)
{
}

QUrl HyperlinkCard::url() const
{
    return m_linkButton ? m_linkButton->url() : QUrl();
}

void HyperlinkCard::setUrl(const QUrl &url)
{
    if (m_linkButton)
        m_linkButton->setUrl(url);
}

// Parsed in the same mode as in the constructors, so a string means the same address either way.
void HyperlinkCard::setUrl(const QString &url)
{
    setUrl(QUrl(url, QUrl::TolerantMode));
}

// The switch button holds the state, and its signal is passed on as the card's own, so changes by
// the user and through setChecked reach listeners by the same route.
SwitchSettingCard::SwitchSettingCard(const QIcon &icon, const QString &title, const QString &content, QWidget *parent)
    : SettingCard(icon, title, content, parent)
{
    m_switchButton = new SwitchButton(this, IndicatorPosition::Right);
    actionLayout()->addWidget(m_switchButton, 0, Qt::AlignRight);
    connect(m_switchButton, &SwitchButton::checkedChanged, this, &SwitchSettingCard::checkedChanged);
    LumoraStyleSheet::setRole(this, QStringLiteral("SwitchSettingCard"));
}

SwitchSettingCard::SwitchSettingCard(LumoraIcon icon, const QString &title, const QString &content, QWidget *parent)
    : SwitchSettingCard(LumoraQt::icon(icon, Theme::Auto), title, content, parent)
{
}

// False also stands for a card without a button.
bool SwitchSettingCard::isChecked() const
{
    return m_switchButton && m_switchButton->isChecked();
}

void SwitchSettingCard::setChecked(bool checked)
{
    if (m_switchButton)
        m_switchButton->setChecked(checked);
}

RangeSettingCard::RangeSettingCard(int minimum, int maximum, int value, const QIcon &icon, const QString &title,
                                   const QString &content, QWidget *parent)
    : SettingCard(icon, title, content, parent)
{
    m_valueLabel = new QLabel(this);
    m_valueLabel->setObjectName(QStringLiteral("valueLabel"));
    m_slider = new Slider(Qt::Horizontal, this);
    m_slider->setMinimumWidth(268);
    // The range goes in before the value, because a slider cuts a value to the range it has at
    // that moment: for 0 to 500 and a value of 300, the other order would test 300 against the
    // earlier range.
    m_slider->setRange(minimum, maximum);
    m_slider->setValue(value);
    // Filled by hand, as the connection is made further down. The value is read back from the
    // slider because it may have been cut: 150 in a range of 0 to 100 shows as 100.
    updateValueLabel(m_slider->value());
    actionLayout()->setSpacing(6);
    actionLayout()->addWidget(m_valueLabel, 0, Qt::AlignRight);
    actionLayout()->addWidget(m_slider, 0, Qt::AlignRight);
    // The label is updated before the signal goes out, so a listener finds it current.
    connect(m_slider, &QSlider::valueChanged, this, [this](int current) {
        updateValueLabel(current);
        Q_EMIT valueChanged(current);
    });
    LumoraStyleSheet::setRole(this, QStringLiteral("RangeSettingCard"));
}

RangeSettingCard::RangeSettingCard(int minimum, int maximum, int value, LumoraIcon icon, const QString &title,
                                   const QString &content, QWidget *parent)
    : RangeSettingCard(minimum, maximum, value, LumoraQt::icon(icon, Theme::Auto), title, content, parent)
{
}

RangeSettingCard::RangeSettingCard(const QIcon &icon, const QString &title, const QString &content, QWidget *parent)
    : RangeSettingCard(0, 100, 0, icon, title, content, parent)
{
}

RangeSettingCard::RangeSettingCard(LumoraIcon icon, const QString &title, const QString &content, QWidget *parent)
    : RangeSettingCard(0, 100, 0, LumoraQt::icon(icon, Theme::Auto), title, content, parent)
{
}

int RangeSettingCard::value() const
{
    return m_slider ? m_slider->value() : 0;
}

int RangeSettingCard::minimum() const
{
    return m_slider ? m_slider->minimum() : 0;
}

int RangeSettingCard::maximum() const
{
    return m_slider ? m_slider->maximum() : 0;
}

void RangeSettingCard::updateValueLabel(int value)
{
    if (!m_valueLabel)
        return;
    m_valueLabel->setNum(value);
    m_valueLabel->adjustSize();
}

// A new value goes to the slider, whose signal then updates the label and emits. The slider is
// silent for its current value, so that case refreshes the label directly. With a range of 0 to
// 100 and the slider at 100, a call with 150 is cut to 100 and emits nothing.
void RangeSettingCard::setValue(int value)
{
    if (!m_slider)
        return;
    if (value == m_slider->value()) {
        updateValueLabel(value);
        return;
    }
    m_slider->setValue(value);
}

// Narrowing the range can move the value: 80 becomes 50 when the range turns into 0 to 50, and the
// slider's own signal reports that. The label call afterwards also covers a value that stayed.
void RangeSettingCard::setRange(int minimum, int maximum)
{
    if (!m_slider)
        return;
    m_slider->setRange(minimum, maximum);
    updateValueLabel(m_slider->value());
}

namespace {

// Fills the box from the item before any connection exists, so filling writes nothing; then the
// two directions. The box's connection has the card as context and checks the guarded item,
// which may be destroyed before the card.
template <typename Card>
void initOptionsComboBox(Card *card, ComboBox *comboBox, OptionsConfigItem *configItem, const QStringList &texts)
{
    // Without an item the box stays empty and unconnected, and just the role is set.
    if (configItem) {
        const QList<QVariant> options = configItem->options();
        // Texts and options are paired by index up to the shorter list: three texts for two
        // options give two entries.
        const qsizetype count = std::min(texts.size(), options.size());
        for (qsizetype i = 0; i < count; ++i)
            comboBox->addItem(texts.at(i), QIcon(), options.at(i));
        // A value that is none of the entries gives a negative index, so no entry is selected and
        // the item keeps its value.
        comboBox->setCurrentIndex(comboBox->findData(configItem->value()));
        QObject::connect(comboBox, &ComboBox::currentIndexChanged, card, [card, comboBox](int index) {
            // A cleared selection is not written to the item.
            if (index < 0)
                return;
            if (OptionsConfigItem *item = card->configItem())
                item->setValue(comboBox->itemData(index));
        });
        // The direction from item to box. Both card types offer setValue and configItem under the
        // same names, which is what lets one template serve them.
        QObject::connect(configItem, &ConfigItem::valueChanged, card, &Card::setValue);
    }
    LumoraStyleSheet::setRole(card, QStringLiteral("ComboBoxSettingCard"));
}

// Selecting the current entry again emits nothing and the item stores only a change, so the
// round trip box, item, card, box stops after one pass.
void comboSettingSetValue(ComboBox *comboBox, OptionsConfigItem *configItem, const QVariant &value)
{
    const int index = comboBox->findData(value);
    // A value without an entry is dropped here, so neither the box nor the item takes it.
    if (index < 0)
        return;
    comboBox->setCurrentIndex(index);
    // Needed when the box already stood at that index and so emitted nothing; after a real change
    // of index the box's connection has written the value and this call stores nothing new.
    if (configItem)
        configItem->setValue(value);
}

} // namespace

// m_configItem is set in the initialiser list, before the box is connected, because the connection
// looks the item up through configItem.
ComboBoxSettingCard::ComboBoxSettingCard(OptionsConfigItem *configItem, const QIcon &icon, const QString &title,
                                         const QString &content, const QStringList &texts, QWidget *parent)
    : SettingCard(icon, title, content, parent), m_configItem(configItem)
{
    m_comboBox = new ComboBox(this);
    actionLayout()->addWidget(m_comboBox, 0, Qt::AlignRight);
    initOptionsComboBox(this, m_comboBox, configItem, texts);
}

ComboBoxSettingCard::ComboBoxSettingCard(OptionsConfigItem *configItem, LumoraIcon icon, const QString &title,
                                         const QString &content, const QStringList &texts, QWidget *parent)
    : ComboBoxSettingCard(configItem, LumoraQt::icon(icon, Theme::Auto), title, content, texts, parent)
{
}

// Null for a card made without an item and after the item has been destroyed, so callers must test
// it.
OptionsConfigItem *ComboBoxSettingCard::configItem() const
{
    return m_configItem.data();
}

// Serves outside callers and, through the connection made at construction, the item's own changes.
void ComboBoxSettingCard::setValue(const QVariant &value)
{
    comboSettingSetValue(m_comboBox, m_configItem.data(), value);
}

// Differs from ComboBoxSettingCard in the box it creates; that box is passed on as a ComboBox, so
// filling, linking and role come from the same helper.
AcrylicComboBoxSettingCard::AcrylicComboBoxSettingCard(OptionsConfigItem *configItem, const QIcon &icon,
                                                       const QString &title, const QString &content,
                                                       const QStringList &texts, QWidget *parent)
    : SettingCard(icon, title, content, parent), m_configItem(configItem)
{
    m_comboBox = new AcrylicComboBox(this);
    actionLayout()->addWidget(m_comboBox, 0, Qt::AlignRight);
    initOptionsComboBox(this, m_comboBox, configItem, texts);
}

AcrylicComboBoxSettingCard::AcrylicComboBoxSettingCard(OptionsConfigItem *configItem, LumoraIcon icon,
                                                       const QString &title, const QString &content,
                                                       const QStringList &texts, QWidget *parent)
    : AcrylicComboBoxSettingCard(configItem, LumoraQt::icon(icon, Theme::Auto), title, content, texts, parent)
{
}

OptionsConfigItem *AcrylicComboBoxSettingCard::configItem() const
{
    return m_configItem.data();
}

// The same rules as for the plain box: an unlisted value is ignored, and a listed one reaches both
// the box and the item.
void AcrylicComboBoxSettingCard::setValue(const QVariant &value)
{
    comboSettingSetValue(m_comboBox, m_configItem.data(), value);
}

} // namespace LumoraQt
