// The kit's check box and radio button: Qt's logic, the kit's look, painted completely by
// themselves. The focus frame shows only for keyboard focus.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QRadioButton>

namespace LumoraQt {

class CheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(QColor lightTextColor READ lightTextColor WRITE setLightTextColor)
    Q_PROPERTY(QColor darkTextColor READ darkTextColor WRITE setDarkTextColor)
    Q_PROPERTY(QColor lightCheckedColor READ lightCheckedColor WRITE setLightCheckedColor)
    Q_PROPERTY(QColor darkCheckedColor READ darkCheckedColor WRITE setDarkCheckedColor)
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(bool isHover READ isHover)
public:
    enum class State {
        Normal = 0,
        Hover = 1,
        Pressed = 2,
        Checked = 3,
        CheckedHover = 4,
        CheckedPressed = 5,
        Disabled = 6,
        CheckedDisabled = 7
    };
    Q_ENUM(State)

    explicit CheckBox(QWidget *parent = nullptr);
    CheckBox(const QString &text, QWidget *parent);

    bool isPressed() const { return m_isPressed; }
    bool isHover() const { return m_isHover; }
    QColor lightTextColor() const { return m_lightTextColor; }
    QColor darkTextColor() const { return m_darkTextColor; }
    QColor lightCheckedColor() const { return m_lightCheckedColor; }
    QColor darkCheckedColor() const { return m_darkCheckedColor; }
    // The theme's text colour, faded while disabled.
    QColor textColor() const;
    State state() const;
    QRect indicatorRect() const;
    QRect textRect() const;
    QString indicatorIconPath() const;
    // A state outside the enumeration gives transparent.
    QColor borderColor(State state) const;
    QColor backgroundColor(State state) const;
    bool isFocusVisible() const { return m_focusVisible; }

public Q_SLOTS:
    void setLightTextColor(const QColor &color);
    void setDarkTextColor(const QColor &color);
    // Invalid means the accent colour.
    void setLightCheckedColor(const QColor &color);
    void setDarkCheckedColor(const QColor &color);
    void setCheckedColor(const QColor &light, const QColor &dark);
    void setTextColor(const QColor &light, const QColor &dark);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void init();
    void updateTextStyle();

    bool m_isPressed = false;
    bool m_isHover = false;
    bool m_focusVisible = false;
    QColor m_lightCheckedColor;
    QColor m_darkCheckedColor;
    QColor m_lightTextColor{0, 0, 0};
    QColor m_darkTextColor{255, 255, 255};
};

class RadioButton : public QRadioButton {
    Q_OBJECT
    Q_PROPERTY(QColor lightTextColor READ lightTextColor WRITE setLightTextColor)
    Q_PROPERTY(QColor darkTextColor READ darkTextColor WRITE setDarkTextColor)
    Q_PROPERTY(QColor lightIndicatorColor READ lightIndicatorColor WRITE setLightIndicatorColor)
    Q_PROPERTY(QColor darkIndicatorColor READ darkIndicatorColor WRITE setDarkIndicatorColor)
    Q_PROPERTY(QPoint indicatorPos READ indicatorPos WRITE setIndicatorPos)
    Q_PROPERTY(bool isHover READ isHover)
public:
    explicit RadioButton(QWidget *parent = nullptr);
    RadioButton(const QString &text, QWidget *parent);

    QColor lightTextColor() const { return m_lightTextColor; }
    QColor darkTextColor() const { return m_darkTextColor; }
    QColor lightIndicatorColor() const { return m_lightIndicatorColor; }
    QColor darkIndicatorColor() const { return m_darkIndicatorColor; }
    QPoint indicatorPos() const { return m_indicatorPos; }
    bool isHover() const { return m_isHover; }
    bool isFocusVisible() const { return m_focusVisible; }
    QColor textColor() const;

public Q_SLOTS:
    void setLightTextColor(const QColor &color);
    void setDarkTextColor(const QColor &color);
    void setLightIndicatorColor(const QColor &color);
    void setDarkIndicatorColor(const QColor &color);
    void setTextColor(const QColor &light, const QColor &dark);
    void setIndicatorColor(const QColor &light, const QColor &dark);
    // Repaints only when the point changes.
    void setIndicatorPos(const QPoint &pos);

protected:
    void drawIndicator(QPainter *painter);
    // Always from x 29, whatever the indicator position.
    void drawText(QPainter *painter);
    // A ring of the given thickness inside the radius, and the disc within it.
    void drawCircle(QPainter *painter, const QPointF &centre, int radius, int thickness, const QColor &ringColor,
                    const QColor &centreColor);

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_lightTextColor{0, 0, 0};
    QColor m_darkTextColor{255, 255, 255};
    QColor m_lightIndicatorColor;
    QColor m_darkIndicatorColor;
    QPoint m_indicatorPos{11, 12};
    bool m_isHover = false;
    bool m_focusVisible = false;
};

} // namespace LumoraQt
