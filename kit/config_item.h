// Typed settings that widgets edit: one named value with a default and a correction rule that
// keeps it legal, registered process-wide by "group.name". Nothing here touches files.
#pragma once

#include <QColor>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

namespace LumoraQt {

// One setting. Illegal values are never rejected: the correction replaces them, and a value
// equal to the current one is dropped without a signal.
class ConfigItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)
public:
    // Registers the item under its key, replacing an item registered earlier under the same key.
    ConfigItem(const QString &group, const QString &name, const QVariant &defaultValue, QObject *parent = nullptr);

    QString group() const { return m_group; }
    QString name() const { return m_name; }
    // group + "." + name, or the group alone when the name is empty.
    QString key() const;
    QVariant value() const { return m_value; }
    QVariant defaultValue() const { return m_defaultValue; }
    bool restartRequired() const { return m_restartRequired; }
    void setRestartRequired(bool required) { m_restartRequired = required; }

    // The legal value for a requested one; the base item accepts everything.
    virtual QVariant correctValue(const QVariant &value) const;

public Q_SLOTS:
    void setValue(const QVariant &value);
    void reset();

Q_SIGNALS:
    void valueChanged(const QVariant &value);

protected:
    // For subclass constructors: the value corrected by their own rule, without a signal.
    void initValue(const QVariant &value) { m_value = value; }

private:
    QString m_group;
    QString m_name;
    QVariant m_value;
    QVariant m_defaultValue;
    bool m_restartRequired = false;
};

// A choice among fixed options: an unknown value becomes the first option.
class OptionsConfigItem : public ConfigItem {
    Q_OBJECT
public:
    OptionsConfigItem(const QString &group, const QString &name, const QVariant &defaultValue,
                      const QList<QVariant> &options, QObject *parent = nullptr);
    QList<QVariant> options() const { return m_options; }
    QVariant correctValue(const QVariant &value) const override;

private:
    QList<QVariant> m_options;
};

// An integer clamped to minimum..maximum (the minimum wins when it exceeds the maximum); a value
// that is no integer becomes the default.
class RangeConfigItem : public ConfigItem {
    Q_OBJECT
public:
    RangeConfigItem(const QString &group, const QString &name, int defaultValue, int minimum, int maximum,
                    QObject *parent = nullptr);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    QVariant correctValue(const QVariant &value) const override;

private:
    int m_minimum;
    int m_maximum;
};

// A colour; colour texts such as "#009faa" are accepted, anything invalid becomes the default.
class ColorConfigItem : public ConfigItem {
    Q_OBJECT
public:
    ColorConfigItem(const QString &group, const QString &name, const QColor &defaultValue, QObject *parent = nullptr);
    QVariant correctValue(const QVariant &value) const override;
};

// The process-wide index of items by key. It does not own them and forgets an item when it is
// destroyed.
class ConfigItemRegistry : public QObject {
    Q_OBJECT
public:
    static ConfigItemRegistry *instance();

    // A null item or one with an empty key is ignored.
    void registerItem(ConfigItem *item);
    ConfigItem *item(const QString &key) const;
    QList<ConfigItem *> items() const;
    // Every value under its group (a member named after the group for items without a name);
    // colours as "#aarrggbb".
    QJsonObject toJson() const;
    // Sets every item found in the object through its correction; missing members change nothing.
    void loadFromJson(const QJsonObject &object);

Q_SIGNALS:
    void itemValueChanged(LumoraQt::ConfigItem *item);

private:
    ConfigItemRegistry() = default;

    QHash<QString, ConfigItem *> m_items;
};

class ColorSettingCard;
class CustomColorSettingCard;
class OptionsSettingCard;
class RangeSettingCard;
class SwitchSettingCard;

// Binders: the card takes the item's state (before any connection exists, so nothing is written
// back), a change on the card is written into the item, and a change of the item is shown on the
// card with the card's signals blocked. Each connection ends with the card or the item; a null
// card or item makes the call do nothing.
void bindSwitchSettingCard(SwitchSettingCard *card, ConfigItem *item);
// The card also takes the item's range before its value.
void bindRangeSettingCard(RangeSettingCard *card, RangeConfigItem *item);
void bindOptionsSettingCard(OptionsSettingCard *card, OptionsConfigItem *item);
// Values that are no colour reach the card as an invalid colour, which it shows as the accent.
void bindColorSettingCard(ColorSettingCard *card, ColorConfigItem *item);
// The card takes the item's default value as its default colour before the current value, so a
// value equal to the default leaves it in default mode.
void bindCustomColorSettingCard(CustomColorSettingCard *card, ColorConfigItem *item);

} // namespace LumoraQt
