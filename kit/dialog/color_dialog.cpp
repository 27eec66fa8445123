/*
 * Builds the colour picker dialog and keeps its controls in step around one current colour,
 * m_color. A handler takes the component its control changed, fills in the rest from m_color and
 * calls setColor, which refreshes the controls without making them report back. The constructor
 * creates the widgets, then places them and connects them last, so the handlers do not run on a
 * half-built dialog. The starting colour stays in m_oldColor, and OK compares the final colour
 * with it to decide whether colorChanged is emitted.
 */
#include "kit/dialog/color_dialog.h"

#include "kit/button/button.h"
#include "kit/scroll/scroll_area.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QVBoxLayout>

#include <cmath>

namespace LumoraQt {

namespace {

// Only a role of its own for the sheet: the dialog's content scrolls vertically.
class ColorDialogScrollArea : public SingleDirectionScrollArea {
public:
    explicit ColorDialogScrollArea(QWidget *parent)
        : SingleDirectionScrollArea(Qt::Vertical, parent)
    {
    }
};

QColor colorDialogStart(const QColor &color, bool alpha)
{
    QColor start = color.isValid() ? color : ThemeManager::instance()->accentColor();
    // setColor forces the same alpha, so without the opacity input a translucent starting colour
    // does not count as changed when OK is pressed.
    if (!alpha)
        start.setAlpha(255);
    return start;
}

} // namespace

// m_color copies m_oldColor, which works because the class declares m_oldColor first; members are
// initialised in declaration order, not in the order of this list.
ColorDialog::ColorDialog(const QColor &color, const QString &title, QWidget *parent, bool enableAlpha)
    : MaskDialogBase(parent)
    , m_alphaEnabled(enableAlpha)
    , m_oldColor(colorDialogStart(color, enableAlpha))
    , m_color(m_oldColor)
{
    setWindowTitle(title);
    LumoraStyleSheet::setRole(this, QStringLiteral("ColorDialogPopup"));
    setCenterWidgetRole(QStringLiteral("ColorDialog"));
    setShadowEffect(60, QPoint(0, 10), QColor(0, 0, 0, 80));
    setMaskColor(QColor(0, 0, 0, 76));

    // Alpha adds 40 pixels here and to the scroll content below, which makes room for the opacity
    // row at y 560.
    const QSize panel(488, enableAlpha ? 736 : 696);
    widget()->setMaximumSize(panel);
    widget()->resize(panel);

    auto *area = new ColorDialogScrollArea(widget());
    LumoraStyleSheet::setRole(area, QStringLiteral("ColorDialogScrollArea"));
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The left margin of 48 and the content width of 440 add up to the panel width of 488.
    area->setViewportMargins(48, 24, 0, 24);
    // The content keeps the size it is given, since its children sit at fixed coordinates and no
    // layout arranges them.
    area->setWidgetResizable(false);
    area->enableTransparentBackground();
    m_scrollArea = area;
    // Created without a parent; setWidget hands its ownership to the scroll area.
    m_scrollWidget = new QWidget;
    m_scrollWidget->setObjectName(QStringLiteral("ColorDialogScrollWidget"));
    m_scrollWidget->resize(440, enableAlpha ? 600 : 560);
    area->setWidget(m_scrollWidget);

    m_buttonGroup = new QFrame(widget());
    m_buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    m_buttonGroup->setFixedSize(486, 81);
    m_yesButton = new PrimaryPushButton(tr("OK"), m_buttonGroup);
    m_yesButton->setObjectName(QStringLiteral("yesButton"));
    m_yesButton->setFixedWidth(216);
    m_cancelButton = new QPushButton(tr("Cancel"), m_buttonGroup);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setFixedWidth(216);

    m_titleLabel = new QLabel(title, m_scrollWidget);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_huePanel = new HuePanel(m_color, m_scrollWidget);
    m_newColorCard = new ColorCard(m_color, m_scrollWidget, enableAlpha);
    m_oldColorCard = new ColorCard(m_oldColor, m_scrollWidget, enableAlpha);
    m_brightnessSlider = new BrightnessSlider(m_color, m_scrollWidget);
    m_editLabel = new QLabel(tr("Edit Color"), m_scrollWidget);
    m_editLabel->setObjectName(QStringLiteral("editLabel"));
    m_redLabel = new QLabel(tr("Red"), m_scrollWidget);
    m_greenLabel = new QLabel(tr("Green"), m_scrollWidget);
    m_blueLabel = new QLabel(tr("Blue"), m_scrollWidget);
    m_opacityLabel = new QLabel(tr("Opacity"), m_scrollWidget);
    m_hexLineEdit = new HexColorLineEdit(m_color, m_scrollWidget, enableAlpha);
    m_redLineEdit = new ColorLineEdit(m_color.red(), m_scrollWidget);
    m_greenLineEdit = new ColorLineEdit(m_color.green(), m_scrollWidget);
    m_blueLineEdit = new ColorLineEdit(m_color.blue(), m_scrollWidget);
    m_opacityLineEdit = new OpacityLineEdit(m_color.alpha(), m_scrollWidget);

    initLayout();
    connectSignals();
}

void ColorDialog::initLayout()
{
    m_titleLabel->move(0, 0);
    m_huePanel->move(0, 46);
    m_newColorCard->move(288, 46);
    // bottom() is the last row inside the card, hence the + 1: the new card covers 46 to 173 and
    // the old one starts at 174. Together they end level with the 256 pixel hue panel.
    m_oldColorCard->move(288, m_newColorCard->geometry().bottom() + 1);
    m_brightnessSlider->move(0, 324);
    // The style sheet has to be applied before sizeHint is read, or its minimum sizes would be
    // missing from the hint.
    m_brightnessSlider->ensurePolished();
    const QSize slider = m_brightnessSlider->sizeHint();
    m_brightnessSlider->resize(qMax(332, slider.width()), qMax(24, slider.height()));

    m_editLabel->move(0, 385);
    m_hexLineEdit->move(196, 381);
    m_redLineEdit->move(0, 426);
    m_redLabel->move(144, 434);
    m_greenLineEdit->move(0, 470);
    m_greenLabel->move(144, 478);
    m_blueLineEdit->move(0, 515);
    m_blueLabel->move(144, 524);
    m_opacityLineEdit->move(0, 560);
    m_opacityLabel->move(144, 567);
    // The opacity controls exist even without alpha and are only hidden, so setColor can write to
    // them without a check.
    m_opacityLineEdit->setVisible(m_alphaEnabled);
    m_opacityLabel->setVisible(m_alphaEnabled);
    for (QLabel *label : {m_titleLabel, m_editLabel, m_redLabel, m_greenLabel, m_blueLabel, m_opacityLabel})
        label->adjustSize();

    auto *layout = new QVBoxLayout(widget());
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignTop);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the scroll area the height left over by the button bar.
    layout->addWidget(m_scrollArea, 1);
    layout->addWidget(m_buttonGroup, 0, Qt::AlignBottom);

    m_yesButton->move(24, 25);
    m_cancelButton->move(250, 25);
}

void ColorDialog::connectSignals()
{
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_yesButton, &QPushButton::clicked, this, &ColorDialog::onYesButtonClicked);
    connect(m_huePanel, &HuePanel::colorChanged, this, &ColorDialog::onHueChanged);
    connect(m_brightnessSlider, &BrightnessSlider::colorChanged, this, &ColorDialog::onBrightnessChanged);
    connect(m_redLineEdit, &ColorLineEdit::valueChanged, this, &ColorDialog::onRedChanged);
    connect(m_greenLineEdit, &ColorLineEdit::valueChanged, this, &ColorDialog::onGreenChanged);
    connect(m_blueLineEdit, &ColorLineEdit::valueChanged, this, &ColorDialog::onBlueChanged);
    connect(m_opacityLineEdit, &ColorLineEdit::valueChanged, this, &ColorDialog::onOpacityChanged);
    connect(m_hexLineEdit, &ColorLineEdit::valueChanged, this, &ColorDialog::onHexColorChanged);
}

void ColorDialog::setColor(const QColor &color, bool movePicker)
{
    QColor next = color.isValid() ? color : ThemeManager::instance()->accentColor();
    if (!m_alphaEnabled)
        next.setAlpha(255);
    m_color = next;
    // The slider and the hex input block their own signals inside setColor, so these calls do not
    // lead back into the handlers.
    m_brightnessSlider->setColor(next);
    m_newColorCard->setColor(next);
    m_hexLineEdit->setColor(next);
    // Restores the previous blocked state instead of simply unblocking, so a block set by a caller
    // survives. The input being typed in is rewritten too: "05" becomes "5".
    const auto write = [](QLineEdit *edit, int value) {
        const bool blocked = edit->blockSignals(true);
        edit->setText(QString::number(value));
        edit->blockSignals(blocked);
    };
    write(m_redLineEdit, next.red());
    write(m_greenLineEdit, next.green());
    write(m_blueLineEdit, next.blue());
    write(m_opacityLineEdit, Private::opacityPercent(next.alpha()));
    // Blocked signals skipped the suffix's own follow-up.
    m_opacityLineEdit->adjustSuffixPosition();
    if (movePicker)
        m_huePanel->setColor(next);
}

void ColorDialog::updateStyle()
{
    // Polishing can change the fonts, so the labels are measured only afterwards.
    LumoraStyleSheet::polish(this);
    LumoraStyleSheet::polish(widget());
    for (QLabel *label : {m_titleLabel, m_editLabel, m_redLabel, m_greenLabel, m_blueLabel, m_opacityLabel})
        label->adjustSize();
}

void ColorDialog::showEvent(QShowEvent *event)
{
    updateStyle();
    MaskDialogBase::showEvent(event);
}

void ColorDialog::onYesButtonClicked()
{
    // A second click during the fade-out would report the colour twice.
    if (isFinishing())
        return;
    // Copied before accept(), so the reported colour is the one at the click even if code run by
    // accept() changes m_color.
    const QColor chosen = m_color;
    accept();
    // By the colour shown, not by QColor's ==, which also compares how the colour is stored
    // (an HSV-built red differs from an RGB one there).
    if (chosen.rgba() != m_oldColor.rgba())
        Q_EMIT colorChanged(chosen);
}

void ColorDialog::onHueChanged(const QColor &color)
{
    // The panel's own colour has full brightness, so brightness and alpha come from m_color. Qt
    // gives greys without a hue as -1, which becomes 0.
    setColor(Private::hsvColor(qMax(0, color.hsvHue()), color.hsvSaturation(), m_color.value(), m_color.alpha()));
}

void ColorDialog::onBrightnessChanged(const QColor &color)
{
    // Only the brightness is taken from the slider. The HSV form keeps hue and saturation even at
    // brightness 0, so dragging to black and back restores the colour. The picker stays put
    // because its position does not depend on brightness.
    setColor(Private::hsvColor(qMax(0, m_color.hsvHue()), m_color.hsvSaturation(), color.value(), m_color.alpha()),
             false);
}

void ColorDialog::onRedChanged(const QString &text)
{
    QColor next = m_color;
    // The input reports only text its validator accepts, so toInt gets 0 to 255. Setting a channel
    // turns the colour into RGB form, so hue and saturation are worked out anew and the picker
    // moves.
    next.setRed(text.toInt());
    setColor(next);
}

void ColorDialog::onGreenChanged(const QString &text)
{
    QColor next = m_color;
    next.setGreen(text.toInt());
    setColor(next);
}

void ColorDialog::onBlueChanged(const QString &text)
{
    QColor next = m_color;
    next.setBlue(text.toInt());
    setColor(next);
}

void ColorDialog::onOpacityChanged(const QString &text)
{
    QColor next = m_color;
    // 50 percent gives 127.5, rounded to 128, and setColor shows that as 50 again. A percent step
    // spans about 2.55 alpha steps, so typed percentages survive the round trip.
    next.setAlpha(qBound(0, int(std::round(text.toInt() / 100.0 * 255.0)), 255));
    setColor(next);
}

void ColorDialog::onHexColorChanged(const QString &text)
{
    const QColor named(QLatin1Char('#') + text);
    // An invalid colour is dropped here because setColor would replace it with the accent colour.
    // With alpha, the eight digits are read as alpha, red, green, blue.
    if (named.isValid())
        setColor(named);
}

} // namespace LumoraQt
