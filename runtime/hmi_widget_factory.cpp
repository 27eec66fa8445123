/*
 * Creates widgets by type name through one replaceable, process-wide function. createHmiWidget()
 * calls the installed factory, or the placeholder builder while the slot is empty;
 * setHmiWidgetFactory() swaps the slot and advances a counter. Neither the slot nor the counter is
 * locked.
 */
#include "runtime/hmi_widget_factory.h"

#include "core/catalog/widget_meta.h"
#include "runtime/hmi_widget.h"

namespace tmsl {

namespace {

// The runtime's own stand-in: shows nothing of its own.
class RuntimePlaceholderWidget : public HmiWidget {
public:
    using HmiWidget::HmiWidget;

protected:
    void apply() override {}
};

HmiWidgetFactory &factorySlot()
{
    // Built on first use, so a factory can be installed even during static initialisation.
    static HmiWidgetFactory factory;
    return factory;
}

} // namespace

HmiWidget *createHmiWidget(const QString &type, const QJsonObject &properties, QWidget *parent,
                           const QString &assetBaseDir)
{
    // Called in place through a reference, so the slot must not be replaced while the function
    // runs.
    const HmiWidgetFactory &factory = factorySlot();
    if (factory)
        return factory(type, properties, parent, assetBaseDir);
    return createPlaceholderHmiWidget(type, properties, parent, assetBaseDir);
}

namespace {

quint64 &factoryGeneration()
{
    static quint64 generation = 0;
    return generation;
}

} // namespace

HmiWidgetFactory setHmiWidgetFactory(HmiWidgetFactory factory)
{
    ++factoryGeneration();
    // Returns an empty function if none was installed; passing that back restores the placeholder.
    return std::exchange(factorySlot(), std::move(factory));
}

quint64 hmiWidgetFactoryGeneration()
{
    return factoryGeneration();
}

HmiWidget *createPlaceholderHmiWidget(const QString &type, const QJsonObject &properties, QWidget *parent,
                                      const QString &assetBaseDir)
{
    Q_UNUSED(assetBaseDir);
    const WidgetMeta *meta = WidgetRegistry::instance().find(type);
    if (!meta)
        return nullptr;
    // Defaults go in first and given values overwrite them: {a:1, b:2} with {b:3} becomes {a:1,
    // b:3}.
    QJsonObject merged = meta->defaultProperties();
    for (auto it = properties.begin(); it != properties.end(); ++it)
        merged.insert(it.key(), it.value());
    auto *widget = new RuntimePlaceholderWidget(*meta, parent);
    widget->setObjectName(type);
    widget->setProperties(merged);
    widget->resize(meta->width, meta->height);
    return widget;
}

} // namespace tmsl
