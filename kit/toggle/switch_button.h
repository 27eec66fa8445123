// The kit's on/off switch: a pill track with a sliding knob (SwitchIndicator, usable alone) and a
// label showing the on or off text.
#pragma once

#include <QColor>
#include <QToolButton>

class QHBoxLayout;
class QLabel;

namespace LumoraQt {

// Any value other than Left is read as Right.
enum class IndicatorPosition { Left = 0, Right = 1 };

class SwitchIndicator : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(double sliderX READ sliderX WRITE setSliderX)
    Q_PROPERTY(QColor lightCheckedColor READ lightCheckedColor WRITE setLightCheckedColor)
    Q_PROPERTY(QColor darkCheckedColor READ darkCheckedColor WRITE setDarkCheckedColor)
public:
    explicit SwitchIndicator(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {42, 22}; }
    double sliderX() const { return m_sliderX; }
    QColor lightCheckedColor() const { return m_lightCheckedColor; }
    QColor darkCheckedColor() const { return m_darkCheckedColor; }
    bool isIndicatorDown() const { return m_isDown; }
    bool isIndicatorHover() const { return m_isHover; }
    QColor backgroundColor() const;
    QColor borderColor() const;
    QColor sliderColor() const;
    QColor fallbackCheckedColor() const;

Q_SIGNALS:
    void checkedChanged(bool checked);

public Q_SLOTS:
    void toggleIndicator();
    void setDown(bool isDown);
    void setHover(bool isHover);
    void setLightCheckedColor(const QColor &color);
    void setDarkCheckedColor(const QColor &color);
    void setCheckedColor(const QColor &light, const QColor &dark);
    // Never below 5, the knob's rest position.
    void setSliderX(double x);

protected:
    // Waits with the first style change for the first polish (Private::deferStyleChange).
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The knob slides to 25 (on) or 5 (off) in 120 ms from wherever it is.
    void animateToState();

    bool m_styleChangeDue = false;
    bool m_isDown = false;
    bool m_isHover = false;
    QColor m_lightCheckedColor;
    QColor m_darkCheckedColor;
    double m_sliderX = 5.0;
};

class SwitchButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked NOTIFY checkedChanged)
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QString onText READ onText WRITE setOnText)
    Q_PROPERTY(QString offText READ offText WRITE setOffText)
    Q_PROPERTY(int spacing READ spacing WRITE setSpacing)
    Q_PROPERTY(LumoraQt::IndicatorPosition indicatorPosition READ indicatorPosition WRITE setIndicatorPosition)
    Q_PROPERTY(LumoraQt::IndicatorPosition indicatorPos READ indicatorPos WRITE setIndicatorPos)
    Q_PROPERTY(QColor lightTextColor READ lightTextColor WRITE setLightTextColor)
    Q_PROPERTY(QColor darkTextColor READ darkTextColor WRITE setDarkTextColor)
public:
    explicit SwitchButton(QWidget *parent = nullptr, IndicatorPosition pos = IndicatorPosition::Left);
    // The text is the off text; the on text stays the translated "On".
    SwitchButton(const QString &text, QWidget *parent = nullptr, IndicatorPosition pos = IndicatorPosition::Left);

    bool isChecked() const;
    QString text() const;
    QString onText() const { return m_onText; }
    QString offText() const { return m_offText; }
    int spacing() const;
    IndicatorPosition indicatorPosition() const { return m_indicatorPosition; }
    IndicatorPosition indicatorPos() const { return m_indicatorPosition; }
    QColor lightTextColor() const { return m_lightTextColor; }
    QColor darkTextColor() const { return m_darkTextColor; }
    SwitchIndicator *indicator() const { return m_indicator; }
    QLabel *label() const { return m_label; }
    QHBoxLayout *hBox() const { return m_hBox; }
    QHBoxLayout *hBoxLayout() const { return m_hBox; }

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void checkedChanged(bool checked);

public Q_SLOTS:
    void setChecked(bool checked);
    void toggle();
    void toggleChecked();
    // Shown until the next toggle, which shows the on or off text again.
    void setText(const QString &text);
    void setOnText(const QString &text);
    void setOffText(const QString &text);
    void setSpacing(int spacing);
    void setLightTextColor(const QColor &color);
    void setDarkTextColor(const QColor &color);
    void setTextColor(const QColor &light, const QColor &dark);
    void setCheckedIndicatorColor(const QColor &light, const QColor &dark);
    void setIndicatorPosition(LumoraQt::IndicatorPosition pos);
    void setIndicatorPos(LumoraQt::IndicatorPosition pos) { setIndicatorPosition(pos); }

private:
    void initWidget();
    void updateText();

    SwitchIndicator *m_indicator = nullptr;
    QLabel *m_label = nullptr;
    QHBoxLayout *m_hBox = nullptr;
    IndicatorPosition m_indicatorPosition = IndicatorPosition::Left;
    QString m_onText;
    QString m_offText;
    QColor m_lightTextColor;
    QColor m_darkTextColor;
};

} // namespace LumoraQt

Q_DECLARE_METATYPE(LumoraQt::IndicatorPosition)
