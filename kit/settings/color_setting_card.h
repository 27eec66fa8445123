// Colour setting cards: a swatch button that opens the kit colour dialog, a setting row with such
// a swatch, and an expandable card that switches between a fixed default colour and a custom one.
// Every invalid colour given to them stands for the accent colour.
#pragma once

#include "kit/settings/expand_setting_card.h"

#include <QColor>
#include <QToolButton>

class QButtonGroup;
class QPushButton;

namespace LumoraQt {

class RadioButton;

// 96 × 32 swatch; it paints itself, with no text or icon.
class ColorPickerButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(bool alphaEnabled READ isAlphaEnabled WRITE setAlphaEnabled)
public:
    explicit ColorPickerButton(const QColor &color = QColor(), QWidget *parent = nullptr);
    ColorPickerButton(const QColor &color, const QString &title, QWidget *parent = nullptr, bool alphaEnabled = false);

    QColor color() const { return m_color; }
    QString title() const { return m_title; }
    bool isAlphaEnabled() const { return m_alphaEnabled; }

public Q_SLOTS:
    void setColor(const QColor &color);
    // Also the tool tip "Choose <title>"; an empty title leaves no tool tip.
    void setTitle(const QString &title);
    // Read by the next dialog and the next paint.
    void setAlphaEnabled(bool enabled);
    // Modal; a confirmed new colour becomes the button's.
    void showColorDialog();

Q_SIGNALS:
    void colorChanged(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QString m_title;
    bool m_alphaEnabled = false;
};

class ColorSettingCard : public SettingCard {
    Q_OBJECT
public:
    ColorSettingCard(const QColor &color, const QIcon &icon, const QString &title, const QString &content = QString(),
                     QWidget *parent = nullptr, bool alphaEnabled = false);
    ColorSettingCard(const QColor &color, LumoraIcon icon, const QString &title, const QString &content = QString(),
                     QWidget *parent = nullptr, bool alphaEnabled = false);

    ColorPickerButton *colorPicker() const { return m_colorPicker; }
    QColor color() const;

public Q_SLOTS:
    void setColor(const QColor &color);

Q_SIGNALS:
    void colorChanged(const QColor &color);

private:
    ColorPickerButton *m_colorPicker = nullptr;
};

// Default mode shows the default colour, custom mode the custom colour; the controls follow the
// mode before any signal goes out.
class CustomColorSettingCard : public ExpandGroupSettingCard {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor defaultColor READ defaultColor WRITE setDefaultColor NOTIFY defaultColorChanged)
    Q_PROPERTY(QColor customColor READ customColor WRITE setCustomColor NOTIFY customColorChanged)
    Q_PROPERTY(bool customColorEnabled READ isCustomColorEnabled WRITE setCustomColorEnabled NOTIFY
                   customColorEnabledChanged)
    Q_PROPERTY(bool alphaEnabled READ isAlphaEnabled WRITE setAlphaEnabled)
public:
    // The default colour comes first. Equal colours start in default mode.
    CustomColorSettingCard(const QColor &defaultColor, const QColor &customColor, const QIcon &icon,
                           const QString &title, const QString &content = QString(), QWidget *parent = nullptr,
                           bool alphaEnabled = false);
    CustomColorSettingCard(const QColor &defaultColor, const QColor &customColor, LumoraIcon icon,
                           const QString &title, const QString &content = QString(), QWidget *parent = nullptr,
                           bool alphaEnabled = false);

    // The custom colour in custom mode, else the default colour.
    QColor color() const;
    QColor defaultColor() const { return m_defaultColor; }
    QColor customColor() const { return m_customColor; }
    bool isCustomColorEnabled() const { return m_customColorEnabled; }
    bool isAlphaEnabled() const { return m_alphaEnabled; }

    QLabel *choiceLabel() const { return m_choiceLabel; }
    QWidget *radioWidget() const { return m_radioWidget; }
    QVBoxLayout *radioLayout() const { return m_radioLayout; }
    RadioButton *defaultRadioButton() const { return m_defaultRadioButton; }
    RadioButton *customRadioButton() const { return m_customRadioButton; }
    QButtonGroup *buttonGroup() const { return m_buttonGroup; }
    QWidget *customColorWidget() const { return m_customColorWidget; }
    QHBoxLayout *customColorLayout() const { return m_customColorLayout; }
    QLabel *customLabel() const { return m_customLabel; }
    QPushButton *chooseColorButton() const { return m_chooseColorButton; }

    void updateColorControls();

public Q_SLOTS:
    // The default colour switches to default mode and keeps the custom colour; any other colour
    // becomes the custom colour in custom mode.
    void setColor(const QColor &color);
    void setDefaultColor(const QColor &color);
    void setCustomColor(const QColor &color);
    void setCustomColorEnabled(bool enabled);
    void setAlphaEnabled(bool enabled) { m_alphaEnabled = enabled; }
    // Modal, on the current colour; a confirmed new colour becomes the custom colour in custom mode.
    void showColorDialog();

Q_SIGNALS:
    void colorChanged(const QColor &color);
    void defaultColorChanged(const QColor &color);
    void customColorChanged(const QColor &color);
    void customColorEnabledChanged(bool enabled);

private:
    QColor m_defaultColor;
    QColor m_customColor;
    bool m_customColorEnabled = false;
    bool m_alphaEnabled = false;
    QLabel *m_choiceLabel = nullptr;
    QWidget *m_radioWidget = nullptr;
    QVBoxLayout *m_radioLayout = nullptr;
    RadioButton *m_defaultRadioButton = nullptr;
    RadioButton *m_customRadioButton = nullptr;
    QButtonGroup *m_buttonGroup = nullptr;
    QWidget *m_customColorWidget = nullptr;
    QHBoxLayout *m_customColorLayout = nullptr;
    QLabel *m_customLabel = nullptr;
    QPushButton *m_chooseColorButton = nullptr;
};

} // namespace LumoraQt
