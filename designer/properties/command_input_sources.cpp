#include "designer/properties/command_input_sources.h"

#include "core/text/vocabulary.h"
#include "designer/properties/catalogue_defaults.h"
#include "core/encoder/input_ids.h"
#include "core/text/translation.h"
#include "designer/properties/json_number.h"

#include <QJsonArray>

namespace tmsl {

PendingCommandInput textInput(const QString &title)
{
    QJsonObject properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("inputOnly"), true);
    return PendingCommandInput{QStringLiteral("LineEdit"), title, properties};
}

QString label(const QString &inputId, const CommandInputSample &sample)
{
    const QString pointName = pointNameForInput(inputId);
    if (!pointName.isEmpty())
        return translated("%1 · 工程数据").arg(pointName);
    const QString widgetId = widgetIdForInput(inputId);
    if (sample.label.isEmpty() || sample.label == widgetId)
        return widgetId;
    return sample.label + QStringLiteral(" · ") + widgetId;
}

QVariant defaultDropdownValue(const QJsonObject &properties, const QJsonObject &enumTables)
{
    QJsonValue options = properties.value(QLatin1String("options"));
    if (options.isUndefined())
        options = catalogueDefault(WidgetType::ComboBox, u"options");
    const QString enumName = CommandEncoder::prop(properties, QStringLiteral("enumTable"));
    const QList<CommandEncoder::SelectionOption> list
        = CommandEncoder::selectionOptions(options.toArray(), enumName, enumTables);
    if (list.isEmpty())
        return {};
    // A stored index that is no usable whole number selects the first option.
    int index = intPropertyOr(properties, QStringLiteral("currentIndex"), 0);
    if (index < 0 || index >= list.size())
        index = 0;
    const CommandEncoder::SelectionOption &option = list.at(index);
    return option.value.isEmpty() ? option.label : option.value;
}

} // namespace tmsl
