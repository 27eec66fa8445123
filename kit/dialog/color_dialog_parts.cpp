/*
 * Draws and drives the colour dialog's controls: hue panel, brightness slider, swatches and number
 * inputs. User input changes a control's value and emits colorChanged or valueChanged, while the
 * setColor methods update silently, so an owner can pass one control's result to the others
 * without a loop. Invalid colours given to setColor become the accent colour. The panel and the
 * slider keep their colour in HSV form through Private::hsvColor, which preserves hue and
 * saturation when brightness is 0. The hex and opacity inputs swap the validator of ColorLineEdit
 * and leave the reporting to it.
 */
#include "kit/dialog/color_dialog_parts.h"

#include "kit/theme.h"

#include <QBrush>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QtMath>

#include <cmath>

namespace LumoraQt {

namespace {

QColor colorPartsValid(const QColor &color)
{
    return color.isValid() ? color : ThemeManager::instance()->accentColor();
}

int colorPartsHue(const QColor &color)
{
    // Qt reports -1 as the hue of a grey; it counts as 0 here.
    return qMax(0, color.hsvHue());
}

int colorPartsSaturation(const QColor &color)
{
    return qBound(0, color.hsvSaturation(), 255);
}

bool colorPartsDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

} // namespace

namespace Private {

QColor hsvColor(int h, int s, int v, int a)
{
    // QColor::fromHsv gives an invalid colour for arguments out of range, so they are clamped
    // first; hue ends at 359.
    return QColor::fromHsv(qBound(0, h, 359), qBound(0, s, 255), qBound(0, v, 255), qBound(0, a, 255));
}

QString brightnessSliderStyleSheet(const QColor &color)
{
    const int hue = colorPartsHue(color);
    const int saturation = colorPartsSaturation(color);
    const bool dark = colorPartsDark();
    const QString border = dark ? QStringLiteral("rgb(55, 55, 55)") : QStringLiteral("rgb(222, 222, 222)");
    // The stops lie close together, 0.55 and 0.6 or 0.5 and 0.6, so the handle shows a solid dot
    // inside a ring with a slightly soft edge.
    const QString stops = dark ? QStringLiteral("stop:0 rgb(255, 255, 255), stop:0.55 rgb(255, 255, 255), "
                                                "stop:0.6 rgb(69, 69, 69), stop:1 rgb(69, 69, 69)")
                               : QStringLiteral("stop:0 rgb(0, 0, 0), stop:0.5 rgb(0, 0, 0), "
                                                "stop:0.6 rgb(255, 255, 255), stop:1 rgb(255, 255, 255)");
    // The groove runs from brightness 0 to 255 at the colour's own hue and saturation. Its minimum
    // size of 332 by 24 matches the one used in the dialog's layout. The first arg fills both
    // places marked %1, the last fills %3 and %4 together.
    return QStringLiteral(
               "QSlider:horizontal {\n    min-width: 332px;\n    min-height: 24px;\n}\n\n"
               "QSlider::groove:horizontal {\n    height: 12px;\n    border-radius: 6px;\n"
               "    background: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, "
               "stop:0 hsv(%1, %2, 0), stop:1 hsv(%1, %2, 255));\n}\n\n"
               "QSlider::handle:horizontal {\n    border: 1px solid %3;\n    width: 16px;\n"
               "    min-height: 10px;\n    margin: -3px 0;\n    border-radius: 9px;\n"
               "    background: qradialgradient(spread:pad, cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, %4);\n}\n\n"
               "QSlider::groove:horizontal:disabled {\n    background-color: rgba(0, 0, 0, 75);\n}\n\n"
               "QSlider::handle:horizontal:disabled {\n    background-color: #808080;\n"
               "    border: 6px solid #cccccc;\n}\n")
        .arg(hue)
        .arg(saturation)
        .arg(border, stops);
}

int opacityPercent(int alpha)
{
    // Alpha 128 gives 50.2 and so 50; alpha 1 gives 0.4 and so 0.
    return qBound(0, int(std::round(alpha / 255.0 * 100.0)), 100);
}

} // namespace Private

// --- HuePanel ---

HuePanel::HuePanel(const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_picture(QStringLiteral(":/qlumorawidgets/images/color_dialog/HuePanel.png"))
{
    // The size must be fixed before setColor, which works out the picker position from width and
    // height.
    setFixedSize(256, 256);
    setColor(color);
}

int HuePanel::hue() const
{
    return colorPartsHue(m_color);
}

int HuePanel::saturation() const
{
    return colorPartsSaturation(m_color);
}

void HuePanel::setColor(const QColor &color)
{
    const QColor valid = colorPartsValid(color);
    // Brightness is pinned to 255 because the panel shows hue and saturation only. The colour is
    // stored before the position, since hue() and saturation() below read it.
    m_color = Private::hsvColor(colorPartsHue(valid), colorPartsSaturation(valid), 255, valid.alpha());
    // Hue grows to the right and saturation towards the top: hue 180 with saturation 128 lands at
    // x 128, y 127 on the 256 pixel panel.
    m_pickerPosition = QPoint(int(std::round(width() * hue() / 359.0)),
                              int(std::round(height() * (255 - saturation()) / 255.0)));
    update();
}

void HuePanel::setPickerPosition(const QPoint &position)
{
    // The far edge counts as inside: x 256 is needed to reach hue 359 and y 256 to reach
    // saturation 0.
    const int x = qBound(0, position.x(), width());
    const int y = qBound(0, position.y(), height());
    m_pickerPosition = QPoint(x, y);
    const double s = height() > 0 ? double(height() - y) / height() : 0.0;
    const double t = width() > 0 ? double(x) / width() : 0.0;
    // Adding 0.5 before the cut to int rounds to the nearest step. The point (128, 64) gives s
    // 0.75 and t 0.5, thus saturation 191 and hue 180.
    const int saturation = s > 1 ? 255 : (s <= 0 ? 0 : int(s * 255 + 0.5));
    const int hue = t > 1 ? 359 : (t <= 0 ? 0 : int(t * 359 + 0.5));
    m_color = Private::hsvColor(hue, saturation, 255, m_color.alpha());
    update();
    Q_EMIT colorChanged(m_color);
}

QColor HuePanel::pickerRingColor(int hue, int saturation)
{
    // The ring is black at a saturation above 153 or a hue from 41 to 179, else nearly white: hue
    // 200 with saturation 100 gets the light ring.
    if (saturation > 153 || (hue >= 41 && hue <= 179))
        return Qt::black;
    return QColor(255, 253, 254);
}

void HuePanel::mousePressEvent(QMouseEvent *event)
{
    setPickerPosition(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void HuePanel::mouseMoveEvent(QMouseEvent *event)
{
    // Without mouse tracking, Qt sends moves only while a button is held, so this is a drag.
    // Positions beyond the panel are clamped to its edge by setPickerPosition.
    setPickerPosition(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void HuePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width(), height()), 5.6, 5.6);
    painter.setClipPath(clip);
    // If the picture did not load, the field is painted column by column with the same mapping
    // that setPickerPosition uses.
    if (!m_picture.isNull()) {
        painter.drawPixmap(rect(), m_picture);
    } else {
        painter.setPen(Qt::NoPen);
        for (int x = 0; x < width(); ++x) {
            // Spreads the hues over the columns, so at a width of 256 column 0 has hue 0 and
            // column 255 has hue 359. The first branch avoids dividing by zero at width 1.
            const int hue = width() - 1 <= 1 ? 359 * x : int(std::round(359.0 * x / (width() - 1)));
            QLinearGradient gradient(0, 0, 0, height());
            gradient.setColorAt(0, Private::hsvColor(hue, 255, 255));
            gradient.setColorAt(1, Private::hsvColor(hue, 0, 255));
            painter.fillRect(QRect(x, 0, 1, height()), gradient);
        }
    }
    // Clipping ends here so that the rounded corners do not cut into the border and the picker
    // ring.
    painter.setClipping(false);
    painter.setPen(QPen(QColor(0, 0, 0, 15), 2.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 5.6, 5.6);
    painter.setPen(QPen(pickerRingColor(hue(), saturation()), 3));
    painter.drawEllipse(QRectF(m_pickerPosition.x() - 8, m_pickerPosition.y() - 8, 16, 16));
}

// --- BrightnessSlider ---

BrightnessSlider::BrightnessSlider(const QColor &color, QWidget *parent)
    : ClickableSlider(Qt::Horizontal, parent)
{
    // Must come before setColor: a slider starts with the range 0 to 99 and would cut a brightness
    // of 200 down to 99.
    setRange(0, 255);
    setSingleStep(1);
    setColor(color);
    connect(this, &QSlider::valueChanged, this, [this](int value) {
        // Runs for changes not made through setColor. The colour is rebuilt before the signal, so
        // listeners that read the slider find the new one.
        m_color = Private::hsvColor(colorPartsHue(m_color), colorPartsSaturation(m_color), value, m_color.alpha());
        updateSliderStyle();
        Q_EMIT colorChanged(m_color);
    });
}

void BrightnessSlider::setColor(const QColor &color)
{
    // Keeps setValue from reaching the lambda above, which would emit colorChanged; the style is
    // therefore refreshed by hand below.
    const bool blocked = blockSignals(true);
    const QColor valid = colorPartsValid(color);
    m_color = Private::hsvColor(colorPartsHue(valid), colorPartsSaturation(valid), valid.value(), valid.alpha());
    setValue(m_color.value());
    updateSliderStyle();
    blockSignals(blocked);
}

void BrightnessSlider::updateSliderStyle()
{
    setStyleSheet(Private::brightnessSliderStyleSheet(m_color));
}

// --- ColorCard ---

ColorCard::ColorCard(const QColor &color, QWidget *parent, bool enableAlpha)
    : QWidget(parent)
    , m_color(colorPartsValid(color))
    , m_alphaEnabled(enableAlpha)
{
    setFixedSize(44, 128);
}

void ColorCard::setColor(const QColor &color)
{
    m_color = colorPartsValid(color);
    update();
}

void ColorCard::setAlphaEnabled(bool enabled)
{
    if (m_alphaEnabled == enabled)
        return;
    m_alphaEnabled = enabled;
    update();
}

void ColorCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, width(), height());
    const QPen pen(QColor(0, 0, 0, 13));
    if (m_alphaEnabled) {
        // An 8 pixel tile with two tinted 4 pixel squares on its diagonal repeats as a
        // checkerboard, which shows through a translucent colour painted over it.
        QPixmap tile(8, 8);
        tile.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the pixmap is used as a brush.
            QPainter tilePainter(&tile);
            const QColor square = colorPartsDark() ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26);
            tilePainter.fillRect(QRect(4, 0, 4, 4), square);
            tilePainter.fillRect(QRect(0, 4, 4, 4), square);
        }
        painter.setPen(pen);
        painter.setBrush(QBrush(tile));
        painter.drawRoundedRect(area, 4, 4);
    }
    painter.setPen(pen);
    painter.setBrush(m_color);
    painter.drawRoundedRect(area, 4, 4);
}

// --- ColorLineEdit and its variants ---

ColorLineEdit::ColorLineEdit(int value, QWidget *parent)
    : LineEdit(QString::number(value), parent)
{
    setFixedSize(136, 33);
    setClearButtonEnabled(true);
    setValidator(new QIntValidator(0, 255, this));
    // textEdited fires for user edits but not for setText, so values written by code are not
    // reported as changes.
    connect(this, &QLineEdit::textEdited, this, &ColorLineEdit::onTextEdited);
}

void ColorLineEdit::onTextEdited(const QString &text)
{
    const QValidator *checker = validator();
    if (!checker) {
        Q_EMIT valueChanged(text);
        return;
    }
    // validate may modify its arguments, so it gets a copy. Incomplete input is not Acceptable: an
    // emptied number field or a hex text of five digits reports nothing.
    QString copy = text;
    int position = 0;
    if (checker->validate(copy, position) == QValidator::Acceptable)
        Q_EMIT valueChanged(text);
}

HexColorLineEdit::HexColorLineEdit(const QColor &color, QWidget *parent, bool enableAlpha)
    : ColorLineEdit(0, parent)
    , m_colorFormat(enableAlpha ? QColor::HexArgb : QColor::HexRgb)
{
    // The base constructor has installed an integer validator. setValidator does not delete the
    // one it replaces, so it is remembered here and deleted after the swap.
    const QValidator *old = validator();
    // This validator matches the whole text, so exactly eight or six digits are accepted, the same
    // length that m_colorFormat produces.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(enableAlpha ? QStringLiteral("[A-Fa-f0-9]{8}") : QStringLiteral("[A-Fa-f0-9]{6}")), this));
    delete old;
    setTextMargins(4, 0, 33, 0);
    m_prefixLabel = new QLabel(QStringLiteral("#"), this);
    m_prefixLabel->setObjectName(QStringLiteral("prefixLabel"));
    m_prefixLabel->move(7, 2);
    setColor(color);
}

void HexColorLineEdit::setColor(const QColor &color)
{
    const bool blocked = blockSignals(true);
    // name() starts with "#", which the prefix label already shows, so mid(1) drops it:
    // "#80ff0000" is written as "80ff0000".
    setText(colorPartsValid(color).name(m_colorFormat).mid(1));
    blockSignals(blocked);
}

OpacityLineEdit::OpacityLineEdit(int alpha, QWidget *parent)
    : ColorLineEdit(Private::opacityPercent(alpha), parent)
{
    const QValidator *old = validator();
    // Accepts one or two digits or exactly 100, so 101 cannot be entered.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9][0-9]{0,1}|100")), this));
    delete old;
    setTextMargins(4, 0, 33, 0);
    m_suffixLabel = new QLabel(QStringLiteral("%"), this);
    m_suffixLabel->setObjectName(QStringLiteral("suffixLabel"));
    // textChanged also fires for setText, unlike textEdited, so the percent sign follows values
    // written by code unless signals are blocked.
    connect(this, &QLineEdit::textChanged, this, &OpacityLineEdit::adjustSuffixPosition);
    adjustSuffixPosition();
}

void OpacityLineEdit::adjustSuffixPosition()
{
    // The sign sits 18 pixels beyond the measured width of the text, so it moves as digits are
    // added.
    if (m_suffixLabel)
        m_suffixLabel->move(fontMetrics().horizontalAdvance(text()) + 18, 2);
}

void OpacityLineEdit::showEvent(QShowEvent *event)
{
    ColorLineEdit::showEvent(event);
    // The font may have changed through styling since construction, so the text is measured again
    // on show.
    adjustSuffixPosition();
}

} // namespace LumoraQt
