#include "kit/toggle/switch_button.h"

#include "kit/color.h"
#include "kit/layout/quiet_layout_p.h"
#include "kit/style_change_p.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace LumoraQt {

namespace {

bool switchDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

} // namespace

// --- SwitchIndicator ---

SwitchIndicator::SwitchIndicator(QWidget *parent)
    : QToolButton(parent)
{
    setCheckable(true);
    setFixedSize(42, 22);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::toggled, this, &SwitchIndicator::checkedChanged);
    connect(this, &QAbstractButton::toggled, this, &SwitchIndicator::animateToState);
}

bool SwitchIndicator::event(QEvent *event)
{
    return Private::handleDeferringStyleChange(
        this, m_styleChangeDue, event, [this](QEvent *each) { return QToolButton::event(each); },
        [](QEvent *) { return true; });
}

void SwitchIndicator::toggleIndicator()
{
    setChecked(!isChecked());
}

void SwitchIndicator::setDown(bool isDown)
{
    m_isDown = isDown;
    QToolButton::setDown(isDown);
    update();
}

void SwitchIndicator::setHover(bool isHover)
{
    m_isHover = isHover;
    update();
}

void SwitchIndicator::setLightCheckedColor(const QColor &color)
{
    m_lightCheckedColor = color;
    update();
}

void SwitchIndicator::setDarkCheckedColor(const QColor &color)
{
    m_darkCheckedColor = color;
    update();
}

void SwitchIndicator::setCheckedColor(const QColor &light, const QColor &dark)
{
    m_lightCheckedColor = light;
    m_darkCheckedColor = dark;
    update();
}

void SwitchIndicator::setSliderX(double x)
{
    m_sliderX = std::max(x, 5.0);
    update();
}

QColor SwitchIndicator::fallbackCheckedColor() const
{
    return themeColor();
}

QColor SwitchIndicator::backgroundColor() const
{
    const bool dark = switchDark();
    if (!isChecked()) {
        if (!isEnabled())
            return Qt::transparent;
        if (m_isDown)
            return dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 23);
        if (m_isHover)
            return dark ? QColor(255, 255, 255, 10) : QColor(0, 0, 0, 15);
        return Qt::transparent;
    }
    if (!isEnabled())
        return dark ? QColor(255, 255, 255, 41) : QColor(0, 0, 0, 56);
    const QColor custom = dark ? m_darkCheckedColor : m_lightCheckedColor;
    if (custom.isValid())
        return custom;
    const Theme theme = dark ? Theme::Dark : Theme::Light;
    if (m_isDown)
        return derivedThemeColor(fallbackCheckedColor(), ThemeColor::Light2, theme);
    if (m_isHover)
        return derivedThemeColor(fallbackCheckedColor(), ThemeColor::Light1, theme);
    return fallbackCheckedColor();
}

QColor SwitchIndicator::borderColor() const
{
    const bool dark = switchDark();
    if (isChecked())
        return isEnabled() ? backgroundColor() : QColor(Qt::transparent);
    if (isEnabled())
        return dark ? QColor(255, 255, 255, 153) : QColor(0, 0, 0, 133);
    return dark ? QColor(255, 255, 255, 41) : QColor(0, 0, 0, 56);
}

QColor SwitchIndicator::sliderColor() const
{
    const bool dark = switchDark();
    if (isChecked()) {
        if (isEnabled())
            return dark ? QColor(0, 0, 0) : QColor(255, 255, 255);
        return dark ? QColor(255, 255, 255, 77) : QColor(255, 255, 255);
    }
    if (isEnabled())
        return dark ? QColor(255, 255, 255, 201) : QColor(0, 0, 0, 156);
    return dark ? QColor(255, 255, 255, 96) : QColor(0, 0, 0, 91);
}

void SwitchIndicator::animateToState()
{
    auto *animation = new QPropertyAnimation(this, "sliderX", this);
    animation->setDuration(120);
    animation->setStartValue(m_sliderX);
    animation->setEndValue(isChecked() ? 25.0 : 5.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SwitchIndicator::mouseReleaseEvent(QMouseEvent *event)
{
    QToolButton::mouseReleaseEvent(event);
}

void SwitchIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = (height() - 2) / 2.0;
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(backgroundColor());
    painter.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sliderColor());
    painter.drawEllipse(QRectF(m_sliderX, 5, 12, 12));
}

// --- SwitchButton ---

SwitchButton::SwitchButton(QWidget *parent, IndicatorPosition pos)
    : QWidget(parent)
    , m_onText(tr("On"))
    , m_offText(tr("Off"))
{
    m_indicator = new SwitchIndicator(this);
    m_label = new QLabel(m_offText, this);
    // The label measures its margins on each style change, which under the switch's sheet and its
    // own made Qt parse them for rules the label's first polish drops.
    new Private::PartStyleChangeKeeper(m_label);
    m_hBox = Private::quietLayout<QHBoxLayout>(this);
    initWidget();
    setIndicatorPosition(pos);
}

SwitchButton::SwitchButton(const QString &text, QWidget *parent, IndicatorPosition pos)
    : SwitchButton(parent, pos)
{
    m_offText = text;
    setText(text);
}

void SwitchButton::initWidget()
{
    setAttribute(Qt::WA_StyledBackground);
    installEventFilter(this);
    setFixedHeight(22);
    m_hBox->setContentsMargins(2, 0, 0, 0);
    m_hBox->setSpacing(12);
    LumoraStyleSheet::setRole(this, QStringLiteral("SwitchButton"));
    LumoraStyleSheet::apply(m_label, LumoraStyleSheetSource::SwitchButton, Theme::Auto);
    connect(m_indicator, &SwitchIndicator::checkedChanged, this, &SwitchButton::checkedChanged);
    connect(m_indicator, &QAbstractButton::toggled, this, &SwitchButton::updateText);
}

bool SwitchButton::isChecked() const
{
    return m_indicator->isChecked();
}

void SwitchButton::setChecked(bool checked)
{
    m_indicator->setChecked(checked);
}

void SwitchButton::toggle()
{
    m_indicator->setChecked(!m_indicator->isChecked());
}

void SwitchButton::toggleChecked()
{
    toggle();
}

QString SwitchButton::text() const
{
    return m_label->text();
}

void SwitchButton::setText(const QString &text)
{
    m_label->setText(text);
    adjustSize();
}

void SwitchButton::setOnText(const QString &text)
{
    m_onText = text;
    updateText();
}

void SwitchButton::setOffText(const QString &text)
{
    m_offText = text;
    updateText();
}

void SwitchButton::updateText()
{
    setText(isChecked() ? m_onText : m_offText);
}

int SwitchButton::spacing() const
{
    return m_hBox->spacing();
}

void SwitchButton::setSpacing(int spacing)
{
    m_hBox->setSpacing(spacing);
    update();
}

void SwitchButton::setLightTextColor(const QColor &color)
{
    setTextColor(color, m_darkTextColor);
}

void SwitchButton::setDarkTextColor(const QColor &color)
{
    setTextColor(m_lightTextColor, color);
}

void SwitchButton::setTextColor(const QColor &light, const QColor &dark)
{
    m_lightTextColor = light;
    m_darkTextColor = dark;
    const QString rule = QStringLiteral("QLabel{color:%1;}");
    LumoraStyleSheet::setCustomStyleSheet(m_label, rule.arg(light.name(QColor::HexArgb)), rule.arg(dark.name(QColor::HexArgb)));
}

void SwitchButton::setCheckedIndicatorColor(const QColor &light, const QColor &dark)
{
    m_indicator->setCheckedColor(light, dark);
}

void SwitchButton::setIndicatorPosition(IndicatorPosition pos)
{
    m_indicatorPosition = pos;
    while (QLayoutItem *item = m_hBox->takeAt(0))
        delete item;
    if (pos == IndicatorPosition::Left) {
        m_hBox->addWidget(m_indicator);
        m_hBox->addWidget(m_label);
        m_hBox->setAlignment(Qt::AlignLeft);
    } else {
        m_hBox->addWidget(m_label, 0, Qt::AlignRight);
        m_hBox->addWidget(m_indicator, 0, Qt::AlignRight);
        m_hBox->setAlignment(Qt::AlignRight);
    }
    update();
}

bool SwitchButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && isEnabled()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                m_indicator->setDown(true);
            break;
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                break;
            if (m_indicator->isIndicatorDown()) {
                m_indicator->setDown(false);
                if (rect().contains(mouse->position().toPoint()))
                    m_indicator->toggleIndicator();
            } else {
                m_indicator->setDown(false);
            }
            break;
        }
        case QEvent::Enter:
            m_indicator->setHover(true);
            break;
        case QEvent::Leave:
            m_indicator->setHover(false);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace LumoraQt
