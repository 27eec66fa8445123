/*
 * Holds named setting values, corrects what is written to them, and ties them to JSON and to
 * setting cards. A write goes through setValue, which applies the item's virtual correctValue,
 * drops a result equal to the current value and otherwise emits valueChanged. The shared registry
 * relays that signal as itemValueChanged, and bound cards redraw from it. Items enter the registry
 * from the ConfigItem constructor, before the subclass part exists, so the subclasses here set
 * their value a second time once their own fields are ready.
 */
#include "kit/config_item.h"

#include "kit/color.h"
#include "kit/settings/color_setting_card.h"
#include "kit/settings/options_setting_card.h"
#include "kit/settings/setting_card.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace LumoraQt {

ConfigItem::ConfigItem(const QString &group, const QString &name, const QVariant &defaultValue, QObject *parent)
    : QObject(parent)
    , m_group(group)
    , m_name(name)
    , m_defaultValue(defaultValue)
{
    // While the base is being constructed this virtual call resolves to ConfigItem::correctValue,
    // so the default is stored as given. The subclass constructors call initValue afterwards for
    // that reason.
    m_value = correctValue(defaultValue);
    // Group and name must already be set, because registration builds the key from them.
    ConfigItemRegistry::instance()->registerItem(this);
}

QString ConfigItem::key() const
{
    return m_name.isEmpty() ? m_group : m_group + QLatin1Char('.') + m_name;
}

QVariant ConfigItem::correctValue(const QVariant &value) const
{
    return value;
}

void ConfigItem::setValue(const QVariant &value)
{
    const QVariant corrected = correctValue(value);
    // The comparison uses the corrected value: a range item 0..100 that stands at 100 and is asked
    // for 150 gets 100 again and stays silent. It also ends the echo between an item and a bound
    // card.
    if (corrected == m_value)
        return;
    // Stored before the signal, so a slot that calls value() already sees the new one.
    m_value = corrected;
    Q_EMIT valueChanged(m_value);
}

void ConfigItem::reset()
{
    // The default passes through the correction again, so an options item whose default is not in
    // its list resets to the first option.
    setValue(m_defaultValue);
}

OptionsConfigItem::OptionsConfigItem(const QString &group, const QString &name, const QVariant &defaultValue,
                                     const QList<QVariant> &options, QObject *parent)
    : ConfigItem(group, name, defaultValue, parent)
    , m_options(options)
{
    initValue(correctValue(defaultValue));
}

QVariant OptionsConfigItem::correctValue(const QVariant &value) const
{
    // Without this exit, first() below would be called on an empty list.
    if (m_options.isEmpty())
        return value;
    for (const QVariant &option : m_options) {
        // The stored option is returned rather than the argument, which keeps the type used in the
        // list: a 64-bit 2 read from JSON matches an int option 2 and comes back as the int.
        if (option == value)
            return option;
    }
    return m_options.first();
}

RangeConfigItem::RangeConfigItem(const QString &group, const QString &name, int defaultValue, int minimum,
                                 int maximum, QObject *parent)
    : ConfigItem(group, name, defaultValue, parent)
    , m_minimum(minimum)
    , m_maximum(maximum)
{
    initValue(correctValue(defaultValue));
}

QVariant RangeConfigItem::correctValue(const QVariant &value) const
{
    // Read through 64 bits so that a number beyond int clamps instead of wrapping.
    bool ok = false;
    qint64 number = 0;
    const int type = value.metaType().id();
    // Floating values take their own path so that NaN and infinity end up as the default and
    // fractions are rounded, 2.6 to 3. Other types, including text such as "12", rely on
    // toLongLong to report failure.
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double real = value.toDouble();
        ok = std::isfinite(real);
        // The clamp keeps the number inside the 64-bit range, which ends near 9.22e18, so that
        // qRound64 cannot overflow.
        if (ok)
            number = qRound64(std::clamp(real, -9.0e18, 9.0e18));
    } else {
        number = value.toLongLong(&ok);
    }
    if (!ok)
        return defaultValue();
    // For 0..100, 3000000000 becomes 100 and -5 becomes 0. Both bounds are ints, so the narrowing
    // loses nothing.
    return int(std::max<qint64>(m_minimum, std::min<qint64>(number, m_maximum)));
}

ColorConfigItem::ColorConfigItem(const QString &group, const QString &name, const QColor &defaultValue,
                                 QObject *parent)
    : ConfigItem(group, name, defaultValue, parent)
{
    initValue(correctValue(defaultValue));
}

QVariant ColorConfigItem::correctValue(const QVariant &value) const
{
    QColor color;
    // Qt can convert text to QColor as well, so the text test has to come before canConvert for
    // colorFromText to get the string.
    if (value.metaType() == QMetaType::fromType<QColor>())
        color = value.value<QColor>();
    else if (value.metaType() == QMetaType::fromType<QString>())
        color = colorFromText(value.toString());
    else if (value.canConvert<QColor>())
        color = value.value<QColor>();
    return color.isValid() ? QVariant(color) : defaultValue();
}

ConfigItemRegistry *ConfigItemRegistry::instance()
{
    // Built on the first call, which may come from the constructor of the first item, and kept
    // until the program ends.
    static ConfigItemRegistry registry;
    return &registry;
}

void ConfigItemRegistry::registerItem(ConfigItem *item)
{
    if (!item || item->key().isEmpty())
        return;
    const QString key = item->key();
    // Replaces the pointer under an existing key; the earlier item's relay connection lasts until
    // that item is destroyed.
    m_items.insert(key, item);
    connect(item, &ConfigItem::valueChanged, this, [this, item] { Q_EMIT itemValueChanged(item); });
    // QObject emits destroyed from its own destructor, when the ConfigItem part is gone. The key
    // is therefore captured by value, and the item is only compared as an address.
    connect(item, &QObject::destroyed, this, [this, key, item] {
        // A later item under the same key stays registered.
        if (m_items.value(key) == item)
            m_items.remove(key);
    });
}

ConfigItem *ConfigItemRegistry::item(const QString &key) const
{
    // An unknown key yields a null pointer.
    return m_items.value(key);
}

QList<ConfigItem *> ConfigItemRegistry::items() const
{
    return m_items.values();
}

QJsonObject ConfigItemRegistry::toJson() const
{
    QJsonObject root;
    for (ConfigItem *item : m_items) {
        // Colours are written with their alpha, so an opaque #009faa is saved as "#ff009faa".
        const QJsonValue value = qobject_cast<ColorConfigItem *>(item)
                                     ? QJsonValue(item->value().value<QColor>().name(QColor::HexArgb))
                                     : QJsonValue::fromVariant(item->value());
        if (item->name().isEmpty()) {
            root.insert(item->group(), value);
            continue;
        }
        // toObject returns a copy, empty for the group's first member, so the group must be
        // inserted again after the change or the new member would be lost.
        QJsonObject group = root.value(item->group()).toObject();
        group.insert(item->name(), value);
        root.insert(item->group(), group);
    }
    return root;
}

void ConfigItemRegistry::loadFromJson(const QJsonObject &object)
{
    // Setting a value may run code that registers or destroys items; walk a snapshot.
    const QHash<QString, ConfigItem *> items = m_items;
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        ConfigItem *item = it.value();
        // An item destroyed or replaced by an earlier setValue no longer matches the live index,
        // and this test skips it before its pointer is used.
        if (m_items.value(it.key()) != item)
            continue;
        if (item->name().isEmpty()) {
            if (object.contains(item->group()))
                item->setValue(object.value(item->group()).toVariant());
            continue;
        }
        const QJsonValue group = object.value(item->group());
        if (!group.isObject() || !group.toObject().contains(item->name()))
            continue;
        const QJsonValue member = group.toObject().value(item->name());
        // Colour text is parsed here; if the result is invalid, the item's own correction turns it
        // into the default.
        if (qobject_cast<ColorConfigItem *>(item))
            item->setValue(colorFromText(member.toString()));
        else
            item->setValue(member.toVariant());
    }
}

void bindSwitchSettingCard(SwitchSettingCard *card, ConfigItem *item)
{
    if (!card || !item)
        return;
    card->setChecked(item->value().toBool());
    QObject::connect(card, &SwitchSettingCard::checkedChanged, item,
                     [item](bool checked) { item->setValue(QVariant(checked)); });
    QObject::connect(item, &ConfigItem::valueChanged, card, [card](const QVariant &value) {
        // Without the blocker the card could answer with checkedChanged and write the value back
        // into the item that is just reporting it.
        const QSignalBlocker blocker(card);
        card->setChecked(value.toBool());
    });
}

void bindRangeSettingCard(RangeSettingCard *card, RangeConfigItem *item)
{
    if (!card || !item)
        return;
    card->setRange(item->minimum(), item->maximum());
    card->setValue(item->value().toInt());
    QObject::connect(card, &RangeSettingCard::valueChanged, item, [item](int value) { item->setValue(QVariant(value)); });
    QObject::connect(item, &ConfigItem::valueChanged, card, [card](const QVariant &value) {
        const QSignalBlocker blocker(card);
        card->setValue(value.toInt());
    });
}

void bindOptionsSettingCard(OptionsSettingCard *card, OptionsConfigItem *item)
{
    if (!card || !item)
        return;
    card->setValue(item->value());
    QObject::connect(card, &OptionsSettingCard::valueChanged, item, [item](const QVariant &value) { item->setValue(value); });
    QObject::connect(item, &ConfigItem::valueChanged, card, [card](const QVariant &value) {
        const QSignalBlocker blocker(card);
        card->setValue(value);
    });
}

namespace {

// A colour held as such, else whatever Qt's conversion makes of the value (a name or hex text);
// an invalid colour when that fails.
QColor configItemColor(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QColor>())
        return value.value<QColor>();
    // convert changes the variant in place, so it works on a copy.
    QVariant converted = value;
    if (value.isValid() && converted.convert(QMetaType::fromType<QColor>()))
        return converted.value<QColor>();
    return QColor();
}

} // namespace

void bindColorSettingCard(ColorSettingCard *card, ColorConfigItem *item)
{
    if (!card || !item)
        return;
    card->setColor(configItemColor(item->value()));
    QObject::connect(card, &ColorSettingCard::colorChanged, item,
                     [item](const QColor &color) { item->setValue(QVariant(color)); });
    QObject::connect(item, &ConfigItem::valueChanged, card, [card](const QVariant &value) {
        const QSignalBlocker blocker(card);
        card->setColor(configItemColor(value));
    });
}

void bindCustomColorSettingCard(CustomColorSettingCard *card, ColorConfigItem *item)
{
    if (!card || !item)
        return;
    card->setDefaultColor(configItemColor(item->defaultValue()));
    card->setColor(configItemColor(item->value()));
    QObject::connect(card, &CustomColorSettingCard::colorChanged, item,
                     [item](const QColor &color) { item->setValue(QVariant(color)); });
    QObject::connect(item, &ConfigItem::valueChanged, card, [card](const QVariant &value) {
        const QSignalBlocker blocker(card);
        card->setColor(configItemColor(value));
    });
}

} // namespace LumoraQt
