// The pieces of the colour dialog, each usable on its own: the hue and saturation field, the
// brightness slider with its generated sheet, the colour swatch and the numeric and hex inputs.
#pragma once

#include "kit/edit/line_edit.h"
#include "kit/slider/slider.h"

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

class QLabel;

namespace LumoraQt {

namespace Private {
// QColor::fromHsv with each argument clamped: negatives to 0, h to 359, s, v and a to 255.
QColor hsvColor(int h, int s, int v, int a = 255);
// The slider's sheet for a colour: the groove runs from black to the colour's hue and
// saturation at full value; the handle's look follows the theme in force now.
QString brightnessSliderStyleSheet(const QColor &color);
// alpha / 255 × 100, rounded half away from zero, limited to 0..100.
int opacityPercent(int alpha);
} // namespace Private

// 256 × 256: hue 0 at the left to 359 at the right, full saturation at the top to none at the
// bottom. Its colour always has value 255; the brightness lives elsewhere.
class HuePanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(QPoint pickerPosition READ pickerPosition)
public:
    HuePanel(const QColor &color, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    QPoint pickerPosition() const { return m_pickerPosition; }
    int hue() const;
    int saturation() const;
    // Clamps the point into the field (far edges included), picks its colour and emits it.
    void setPickerPosition(const QPoint &position);
    // True when the picture resource loaded; otherwise the field is drawn as gradients.
    bool hasPicture() const { return !m_picture.isNull(); }
    // The picker ring: black on saturated or green-to-cyan colours, near-white elsewhere.
    static QColor pickerRingColor(int hue, int saturation);

public Q_SLOTS:
    // Moves the picker to the colour without a signal; an invalid colour means the accent.
    void setColor(const QColor &color);

Q_SIGNALS:
    void colorChanged(const QColor &color);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QPoint m_pickerPosition;
    QPixmap m_picture;
};

// Sets the value (brightness) of a colour; the groove shows the current hue and saturation.
class BrightnessSlider : public ClickableSlider {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    BrightnessSlider(const QColor &color, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void updateSliderStyle();

public Q_SLOTS:
    // Without a signal; an invalid colour means the accent.
    void setColor(const QColor &color);

Q_SIGNALS:
    void colorChanged(const QColor &color);

private:
    QColor m_color;
};

// A 44 × 128 swatch; with alpha enabled a checkerboard shows through transparent colours.
class ColorCard : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(bool alphaEnabled READ isAlphaEnabled WRITE setAlphaEnabled)
public:
    ColorCard(const QColor &color, QWidget *parent = nullptr, bool enableAlpha = false);

    QColor color() const { return m_color; }
    bool isAlphaEnabled() const { return m_alphaEnabled; }

public Q_SLOTS:
    void setColor(const QColor &color);
    void setAlphaEnabled(bool enabled);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    bool m_alphaEnabled = false;
};

// A 136 × 33 numeric input 0..255 that reports only complete values the user typed.
class ColorLineEdit : public LineEdit {
    Q_OBJECT
public:
    ColorLineEdit(int value, QWidget *parent = nullptr);

    // Emits valueChanged when the text is acceptable (or there is no validator).
    void onTextEdited(const QString &text);

Q_SIGNALS:
    void valueChanged(const QString &value);
};

// Six hex digits, or eight (alpha first) with alpha, shown lower-case after a "#" prefix.
class HexColorLineEdit : public ColorLineEdit {
    Q_OBJECT
    Q_PROPERTY(QColor::NameFormat colorFormat READ colorFormat)
public:
    HexColorLineEdit(const QColor &color, QWidget *parent = nullptr, bool enableAlpha = false);

    QColor::NameFormat colorFormat() const { return m_colorFormat; }
    QLabel *prefixLabel() const { return m_prefixLabel; }

public Q_SLOTS:
    // Without a signal; an invalid colour means the accent.
    void setColor(const QColor &color);

private:
    QColor::NameFormat m_colorFormat = QColor::HexRgb;
    QLabel *m_prefixLabel = nullptr;
};

// The alpha as a percentage 0..100 with a "%" just behind the digits.
class OpacityLineEdit : public ColorLineEdit {
    Q_OBJECT
public:
    OpacityLineEdit(int alpha, QWidget *parent = nullptr);

    QLabel *suffixLabel() const { return m_suffixLabel; }
    void adjustSuffixPosition();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_suffixLabel = nullptr;
};

} // namespace LumoraQt
