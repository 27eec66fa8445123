// The kit's masked colour picker: hue field, brightness slider, new and old swatches, hex, red,
// green, blue and (with alpha) opacity inputs above the OK / Cancel bar. Every control edits the
// one current colour and the others follow it at once.
#pragma once

#include "kit/dialog/color_dialog_parts.h"
#include "kit/dialog/mask_dialog_base.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace LumoraQt {

class ColorDialog : public MaskDialogBase {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(QColor oldColor READ oldColor)
    Q_PROPERTY(bool alphaEnabled READ isAlphaEnabled)
public:
    // An invalid colour starts the dialog at the accent colour; without alpha the alpha is 255.
    ColorDialog(const QColor &color, const QString &title, QWidget *parent = nullptr, bool enableAlpha = false);

    QColor color() const { return m_color; }
    QColor oldColor() const { return m_oldColor; }
    bool isAlphaEnabled() const { return m_alphaEnabled; }

    QScrollArea *scrollArea() const { return m_scrollArea; }
    QWidget *scrollWidget() const { return m_scrollWidget; }
    QFrame *buttonGroup() const { return m_buttonGroup; }
    QPushButton *yesButton() const { return m_yesButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *editLabel() const { return m_editLabel; }
    QLabel *redLabel() const { return m_redLabel; }
    QLabel *greenLabel() const { return m_greenLabel; }
    QLabel *blueLabel() const { return m_blueLabel; }
    QLabel *opacityLabel() const { return m_opacityLabel; }
    HuePanel *huePanel() const { return m_huePanel; }
    ColorCard *newColorCard() const { return m_newColorCard; }
    ColorCard *oldColorCard() const { return m_oldColorCard; }
    BrightnessSlider *brightnessSlider() const { return m_brightnessSlider; }
    HexColorLineEdit *hexLineEdit() const { return m_hexLineEdit; }
    ColorLineEdit *redLineEdit() const { return m_redLineEdit; }
    ColorLineEdit *greenLineEdit() const { return m_greenLineEdit; }
    ColorLineEdit *blueLineEdit() const { return m_blueLineEdit; }
    OpacityLineEdit *opacityLineEdit() const { return m_opacityLineEdit; }

public Q_SLOTS:
    // Refreshes every control without a signal; the hue panel only when movePicker is set.
    void setColor(const QColor &color, bool movePicker = true);
    void updateStyle();

Q_SIGNALS:
    // After OK, while the dialog fades out, and only when the colour differs from the old one.
    void colorChanged(const QColor &color);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void initLayout();
    void connectSignals();
    void onYesButtonClicked();
    void onHueChanged(const QColor &color);
    void onBrightnessChanged(const QColor &color);
    void onRedChanged(const QString &text);
    void onGreenChanged(const QString &text);
    void onBlueChanged(const QString &text);
    void onOpacityChanged(const QString &text);
    void onHexColorChanged(const QString &text);

    bool m_alphaEnabled = false;
    QColor m_oldColor;
    QColor m_color;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_scrollWidget = nullptr;
    QFrame *m_buttonGroup = nullptr;
    QPushButton *m_yesButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_editLabel = nullptr;
    QLabel *m_redLabel = nullptr;
    QLabel *m_greenLabel = nullptr;
    QLabel *m_blueLabel = nullptr;
    QLabel *m_opacityLabel = nullptr;
    HuePanel *m_huePanel = nullptr;
    ColorCard *m_newColorCard = nullptr;
    ColorCard *m_oldColorCard = nullptr;
    BrightnessSlider *m_brightnessSlider = nullptr;
    HexColorLineEdit *m_hexLineEdit = nullptr;
    ColorLineEdit *m_redLineEdit = nullptr;
    ColorLineEdit *m_greenLineEdit = nullptr;
    ColorLineEdit *m_blueLineEdit = nullptr;
    OpacityLineEdit *m_opacityLineEdit = nullptr;
};

} // namespace LumoraQt
