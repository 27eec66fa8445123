/*
 * Shows options as radio buttons on an expandable card and keeps one QVariant as the selected
 * value. Clicks, the first added option and outside callers go through setValue, which stores the
 * value, checks the buttons carrying it, updates the header label and emits last. init creates the
 * label and the group, so it has to run before an option is added.
 */
#include "kit/settings/options_setting_card.h"

#include "kit/style_sheet.h"
#include "kit/toggle/check_box.h"

#include <QButtonGroup>
#include <QLabel>
#include <QVBoxLayout>

namespace LumoraQt {

namespace {

constexpr char kOptionValueProperty[] = "lqw-option-value";

} // namespace

OptionsSettingCard::OptionsSettingCard(const QIcon &icon, const QString &title, const QString &content,
                                       QWidget *parent)
    : ExpandSettingCard(icon, title, content, parent)
{
    init();
}

OptionsSettingCard::OptionsSettingCard(LumoraIcon icon, const QString &title, const QString &content, QWidget *parent)
    : OptionsSettingCard(LumoraQt::icon(icon, Theme::Auto), title, content, parent)
{
}

OptionsSettingCard::OptionsSettingCard(const QStringList &texts, const QList<QVariant> &values, const QIcon &icon,
                                       const QString &title, const QString &content, QWidget *parent)
    : OptionsSettingCard(icon, title, content, parent)
{
    // The first pass also selects the first option through addOption: texts "Low", "High" with
    // values 1, 2 leave the card at 1.
    for (int i = 0; i < texts.size(); ++i)
        addOption(texts.at(i), i < values.size() ? values.at(i) : QVariant(texts.at(i)));
}

OptionsSettingCard::OptionsSettingCard(const QStringList &texts, const QList<QVariant> &values, LumoraIcon icon,
                                       const QString &title, const QString &content, QWidget *parent)
    : OptionsSettingCard(texts, values, LumoraQt::icon(icon, Theme::Auto), title, content, parent)
{
}

void OptionsSettingCard::init()
{
    m_choiceLabel = new QLabel(this);
    m_choiceLabel->setObjectName(QStringLiteral("titleLabel"));
    addWidget(m_choiceLabel);
    m_buttonGroup = new QButtonGroup(this);
    m_buttonGroup->setExclusive(true);
    viewLayout()->setSpacing(19);
    viewLayout()->setContentsMargins(48, 18, 0, 18);
    LumoraStyleSheet::setRole(this, QStringLiteral("OptionsSettingCard"));
}

void OptionsSettingCard::addOption(const QString &text, const QVariant &value)
{
    if (!m_buttonGroup || !viewLayout())
        return;
    const QVariant optionValue = value.isValid() ? value : QVariant(text);
    auto *button = new RadioButton(text, view());
    button->setProperty(kOptionValueProperty, optionValue);
    m_buttonGroup->addButton(button);
    viewLayout()->addWidget(button);
    // The value is read from the button at the click, not captured, so the property stays the
    // single place that holds it.
    connect(button, &QAbstractButton::clicked, this,
            [this, button] { setValue(button->property(kOptionValueProperty)); });
    if (!m_value.isValid())
        setValue(optionValue);
    refreshExpandedGeometry();
}

void OptionsSettingCard::setValue(const QVariant &value)
{
    if (value == m_value) {
        refreshChoiceLabel();
        return;
    }
    m_value = value;
    if (m_buttonGroup) {
        // Off while setting, so equal values may show checked together and none may stay checked.
        const bool exclusive = m_buttonGroup->exclusive();
        m_buttonGroup->setExclusive(false);
        // setChecked emits toggled but not clicked, so the connection made in addOption does not
        // call back into setValue.
        for (QAbstractButton *button : m_buttonGroup->buttons())
            button->setChecked(button->property(kOptionValueProperty) == m_value);
        // Restored before valueChanged, so a listener finds the group as it was.
        m_buttonGroup->setExclusive(exclusive);
    }
    refreshChoiceLabel();
    Q_EMIT valueChanged(m_value);
}

// Takes the text of the first button in the group whose value matches, so among options with equal
// values the earliest names the choice. With no match the label is emptied.
void OptionsSettingCard::refreshChoiceLabel()
{
    if (!m_choiceLabel || !m_buttonGroup)
        return;
    QString text;
    for (QAbstractButton *button : m_buttonGroup->buttons()) {
        if (button->property(kOptionValueProperty) == m_value) {
            text = button->text();
            break;
        }
    }
    m_choiceLabel->setText(text);
    m_choiceLabel->adjustSize();
}

} // namespace LumoraQt
