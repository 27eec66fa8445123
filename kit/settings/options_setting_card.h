// The expandable card that picks one value out of a fixed list of radio buttons; the header shows
// the text of the selected option.
#pragma once

#include "kit/settings/expand_setting_card.h"

#include <QVariant>

class QButtonGroup;

namespace LumoraQt {

// Each radio button carries its value in the dynamic property "lqw-option-value". The first
// option added selects itself while the value is still invalid; a value no option carries is
// accepted with every radio unchecked and an empty choice label.
class OptionsSettingCard : public ExpandSettingCard {
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)
public:
    OptionsSettingCard(const QIcon &icon, const QString &title, const QString &content = QString(),
                       QWidget *parent = nullptr);
    OptionsSettingCard(LumoraIcon icon, const QString &title, const QString &content = QString(),
                       QWidget *parent = nullptr);
    // Option i takes values[i], or its own text when the values run out; surplus values are ignored.
    OptionsSettingCard(const QStringList &texts, const QList<QVariant> &values, const QIcon &icon,
                       const QString &title, const QString &content = QString(), QWidget *parent = nullptr);
    OptionsSettingCard(const QStringList &texts, const QList<QVariant> &values, LumoraIcon icon,
                       const QString &title, const QString &content = QString(), QWidget *parent = nullptr);

    QVariant value() const { return m_value; }
    QLabel *choiceLabel() const { return m_choiceLabel; }
    QButtonGroup *buttonGroup() const { return m_buttonGroup; }

public Q_SLOTS:
    // An invalid value stands for the option's text.
    void addOption(const QString &text, const QVariant &value = QVariant());
    // The current value refreshes the label only; any other value emits once.
    void setValue(const QVariant &value);

Q_SIGNALS:
    void valueChanged(const QVariant &value);

private:
    void init();
    void refreshChoiceLabel();

    QVariant m_value;
    QLabel *m_choiceLabel = nullptr;
    QButtonGroup *m_buttonGroup = nullptr;
};

} // namespace LumoraQt
