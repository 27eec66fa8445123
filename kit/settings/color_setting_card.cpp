/*
 * Builds swatch buttons and setting cards through which a colour is picked, stored and announced.
 * A colour passed in goes through colorCardNormalized() first, so members and comparisons hold
 * valid colours as long as the accent colour is valid. Both dialog entry points share
 * colorCardRunDialog(), which hands a chosen colour back to the ordinary setters, so a choice made
 * by the user and a call from code follow the same path. The setters drop unchanged values, then
 * store, refresh the display and emit, in that order. In the two-colour card, the default colour,
 * the custom colour and the mode flag together decide what color() returns, and colorChanged
 * follows that result rather than the single fields.
 */
#include "kit/settings/color_setting_card.h"

#include "kit/dialog/color_dialog.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "kit/toggle/check_box.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <functional>

namespace LumoraQt {

namespace {

// The accent colour is read at the moment of the call and stored as a plain colour by the callers,
// so a later accent change does not reach a colour that was filled in this way.
QColor colorCardNormalized(const QColor &color)
{
    return color.isValid() ? color : ThemeManager::instance()->accentColor();
}

// Runs the colour dialog in its own nested loop. The dialog is deleted right after, so hidden
// dialogs do not pile up, and the caller may be gone when exec() returns: the guard tells.
void colorCardRunDialog(QWidget *owner, const QColor &color, const QString &title, bool alphaEnabled,
                        const std::function<void(const QColor &)> &onChosen)
{
    const QPointer<QWidget> guard(owner);
    // The dialog belongs to the window, not to owner, so it can outlive owner but is destroyed
    // with the window. In that case the QPointer turns null while exec() is still on the stack,
    // and the delete below does nothing.
    QPointer<ColorDialog> dialog = new ColorDialog(color, title, owner->window(), alphaEnabled);
    // With owner as the context object, Qt drops the connection when owner is destroyed. The
    // lambda holds its own copy of onChosen.
    QObject::connect(dialog, &ColorDialog::colorChanged, owner, [guard, onChosen](const QColor &chosen) {
        if (guard)
            onChosen(chosen);
    });
    dialog->exec();
    delete dialog.data();
}

} // namespace

ColorPickerButton::ColorPickerButton(const QColor &color, QWidget *parent)
    : QToolButton(parent), m_color(colorCardNormalized(color))
{
    setFixedSize(96, 32);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    LumoraStyleSheet::setRole(this, QStringLiteral("ColorPickerButton"));
    connect(this, &QToolButton::clicked, this, &ColorPickerButton::showColorDialog);
}

// Delegates first, so the click is connected once and the colour is normalized in one place.
ColorPickerButton::ColorPickerButton(const QColor &color, const QString &title, QWidget *parent, bool alphaEnabled)
    : ColorPickerButton(color, parent)
{
    setTitle(title);
    setAlphaEnabled(alphaEnabled);
}

void ColorPickerButton::setColor(const QColor &color)
{
    const QColor normalized = colorCardNormalized(color);
    // Alpha takes part in the comparison: the same red at alpha 128 and at 255 are two colours,
    // and the change is signalled even where the swatch paints both opaque.
    if (normalized == m_color)
        return;
    m_color = normalized;
    update();
    Q_EMIT colorChanged(m_color);
}

void ColorPickerButton::setTitle(const QString &title)
{
    m_title = title;
    setToolTip(title.isEmpty() ? QString() : tr("Choose %1").arg(title));
}

void ColorPickerButton::setAlphaEnabled(bool enabled)
{
    m_alphaEnabled = enabled;
}

void ColorPickerButton::showColorDialog()
{
    const QString title = m_title.isEmpty() ? tr("Choose color") : tr("Choose %1").arg(m_title);
    colorCardRunDialog(this, m_color, title, m_alphaEnabled, [this](const QColor &chosen) { setColor(chosen); });
}

void ColorPickerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.36);
    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    // The outline is 1 px wide and centred on the rectangle's edge. Insetting the 96 × 32 button
    // by 1 on each side gives a 94 × 30 shape whose stroke is not cut off.
    painter.setPen(QPen(dark ? QColor(255, 255, 255, 10) : QColor(234, 234, 234), 1));
    // Only this copy is made opaque; m_color keeps its alpha, so color() still returns it and
    // enabling alpha later brings it back.
    QColor fill = m_color;
    if (!m_alphaEnabled)
        fill.setAlpha(255);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 5, 5);
}

ColorSettingCard::ColorSettingCard(const QColor &color, const QIcon &icon, const QString &title,
                                   const QString &content, QWidget *parent, bool alphaEnabled)
    : SettingCard(icon, title, content, parent)
{
    m_colorPicker = new ColorPickerButton(color, title, this, alphaEnabled);
    actionLayout()->addWidget(m_colorPicker, 0, Qt::AlignRight);
    // The card's signal is fed by the picker alone, so setColor() on the card and a choice in the
    // dialog each emit through this one connection.
    connect(m_colorPicker, &ColorPickerButton::colorChanged, this, &ColorSettingCard::colorChanged);
    LumoraStyleSheet::setRole(this, QStringLiteral("ColorSettingCard"));
}

ColorSettingCard::ColorSettingCard(const QColor &color, LumoraIcon icon, const QString &title,
                                   const QString &content, QWidget *parent, bool alphaEnabled)
    : ColorSettingCard(color, LumoraQt::icon(icon, Theme::Auto), title, content, parent, alphaEnabled)
{
}

QColor ColorSettingCard::color() const
{
    return m_colorPicker ? m_colorPicker->color() : QColor();
}

void ColorSettingCard::setColor(const QColor &color)
{
    if (m_colorPicker)
        m_colorPicker->setColor(color);
}

CustomColorSettingCard::CustomColorSettingCard(const QColor &defaultColor, const QColor &customColor,
                                               const QIcon &icon, const QString &title, const QString &content,
                                               QWidget *parent, bool alphaEnabled)
    : ExpandGroupSettingCard(icon, title, content, parent),
      m_defaultColor(colorCardNormalized(defaultColor)),
      m_customColor(colorCardNormalized(customColor)),
      m_alphaEnabled(alphaEnabled)
{
    // Compared after normalizing: two invalid colours both become the accent colour, are equal,
    // and start the card in default mode.
    m_customColorEnabled = m_customColor != m_defaultColor;

    m_choiceLabel = new QLabel(this);
    m_choiceLabel->setObjectName(QStringLiteral("titleLabel"));
    m_radioWidget = new QWidget(view());
    m_radioLayout = new QVBoxLayout(m_radioWidget);
    m_defaultRadioButton = new RadioButton(tr("Default color"), m_radioWidget);
    m_customRadioButton = new RadioButton(tr("Custom color"), m_radioWidget);
    m_buttonGroup = new QButtonGroup(this);
    m_buttonGroup->setExclusive(true);
    m_customColorWidget = new QWidget(view());
    m_customColorLayout = new QHBoxLayout(m_customColorWidget);
    m_customLabel = new QLabel(tr("Custom color"), m_customColorWidget);
    m_customLabel->setObjectName(QStringLiteral("titleLabel"));
    m_chooseColorButton = new QPushButton(tr("Choose color"), m_customColorWidget);
    m_chooseColorButton->setObjectName(QStringLiteral("chooseColorButton"));

    // This goes to the header row, before the expand button, so the current choice stays visible
    // while the card is folded. The radio and colour rows below go into the folding view.
    addWidget(m_choiceLabel);

    m_radioLayout->setSpacing(19);
    m_radioLayout->setAlignment(Qt::AlignTop);
    m_radioLayout->setContentsMargins(48, 18, 0, 18);
    m_buttonGroup->addButton(m_customRadioButton);
    m_buttonGroup->addButton(m_defaultRadioButton);
    m_radioLayout->addWidget(m_customRadioButton);
    m_radioLayout->addWidget(m_defaultRadioButton);
    m_radioLayout->setSizeConstraint(QLayout::SetMinimumSize);

    m_customColorLayout->setContentsMargins(48, 18, 44, 18);
    m_customColorLayout->addWidget(m_customLabel, 0, Qt::AlignLeft);
    m_customColorLayout->addWidget(m_chooseColorButton, 0, Qt::AlignRight);
    m_customColorLayout->setSizeConstraint(QLayout::SetMinimumSize);

    viewLayout()->setSpacing(0);
    viewLayout()->setContentsMargins(0, 0, 0, 0);
    // Each call re-measures the card, and the second one also puts a separator between the two
    // rows.
    addGroupWidget(m_radioWidget);
    addGroupWidget(m_customColorWidget);

    // Connected to clicked, which setChecked() does not emit, so updateColorControls() can set the
    // buttons without coming back into the mode setter.
    connect(m_defaultRadioButton, &QAbstractButton::clicked, this, [this] { setCustomColorEnabled(false); });
    connect(m_customRadioButton, &QAbstractButton::clicked, this, [this] { setCustomColorEnabled(true); });
    connect(m_chooseColorButton, &QAbstractButton::clicked, this, &CustomColorSettingCard::showColorDialog);

    updateColorControls();
    LumoraStyleSheet::setRole(this, QStringLiteral("CustomColorSettingCard"));
}

CustomColorSettingCard::CustomColorSettingCard(const QColor &defaultColor, const QColor &customColor,
                                               LumoraIcon icon, const QString &title, const QString &content,
                                               QWidget *parent, bool alphaEnabled)
    : CustomColorSettingCard(defaultColor, customColor, LumoraQt::icon(icon, Theme::Auto), title, content, parent,
                             alphaEnabled)
{
}

QColor CustomColorSettingCard::color() const
{
    return m_customColorEnabled ? m_customColor : m_defaultColor;
}

// Brings label, radio buttons and choose button in line with m_customColorEnabled. It emits none
// of the card's signals, so the setters call it before they emit.
void CustomColorSettingCard::updateColorControls()
{
    m_choiceLabel->setText(m_customColorEnabled ? tr("Custom color") : tr("Default color"));
    {
        const QSignalBlocker blocker(m_defaultRadioButton);
        // Qt ignores unchecking the checked button of an exclusive group. On a switch to custom
        // mode this call therefore changes nothing, and checking the custom button below is what
        // clears this one.
        m_defaultRadioButton->setChecked(!m_customColorEnabled);
    }
    {
        const QSignalBlocker blocker(m_customRadioButton);
        m_customRadioButton->setChecked(m_customColorEnabled);
    }
    m_choiceLabel->adjustSize();
    m_chooseColorButton->setEnabled(m_customColorEnabled);
}

void CustomColorSettingCard::setDefaultColor(const QColor &color)
{
    const QColor normalized = colorCardNormalized(color);
    if (normalized == m_defaultColor)
        return;
    // The effective colour is taken before the change; in custom mode it stays the same, so only
    // defaultColorChanged goes out. The parameter hides the method's name, hence this->color().
    const QColor before = this->color();
    m_defaultColor = normalized;
    updateColorControls();
    Q_EMIT defaultColorChanged(m_defaultColor);
    if (this->color() != before)
        Q_EMIT colorChanged(this->color());
}

// Does not switch the mode: in default mode the colour is stored for later and colorChanged stays
// silent.
void CustomColorSettingCard::setCustomColor(const QColor &color)
{
    const QColor normalized = colorCardNormalized(color);
    if (normalized == m_customColor)
        return;
    const QColor before = this->color();
    m_customColor = normalized;
    updateColorControls();
    Q_EMIT customColorChanged(m_customColor);
    if (m_customColorEnabled && this->color() != before)
        Q_EMIT colorChanged(this->color());
}

void CustomColorSettingCard::setCustomColorEnabled(bool enabled)
{
    if (enabled == m_customColorEnabled) {
        // Even without a mode change the controls are set again, so they match the flag after a
        // click on the radio button already chosen.
        updateColorControls();
        return;
    }
    const QColor before = color();
    m_customColorEnabled = enabled;
    updateColorControls();
    Q_EMIT customColorEnabledChanged(enabled);
    // With equal default and custom colours the mode changes but the effective colour does not, so
    // colorChanged is skipped.
    if (color() != before)
        Q_EMIT colorChanged(color());
}

void CustomColorSettingCard::setColor(const QColor &color)
{
    const QColor normalized = colorCardNormalized(color);
    if (normalized == m_defaultColor) {
        setCustomColorEnabled(false);
        return;
    }
    // The colour is set before the mode so that colorChanged fires once. With default red, custom
    // blue and default mode, green is stored silently, then the switch reports green; in the
    // reverse order listeners would get blue first, then green.
    setCustomColor(normalized);
    setCustomColorEnabled(true);
}

void CustomColorSettingCard::showColorDialog()
{
    // Unlike setColor(), a choice equal to the default colour still ends in custom mode here,
    // because the two setters are called directly.
    colorCardRunDialog(this, color(), tr("Choose color"), m_alphaEnabled, [this](const QColor &chosen) {
        setCustomColor(chosen);
        setCustomColorEnabled(true);
    });
}

} // namespace LumoraQt
