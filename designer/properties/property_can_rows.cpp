// The CAN signal row of a binding or of a chart curve: a summary of the chosen signal, the button
// that opens the signal picker or the bit-field dialog, and for charts the batch add of named
// signals as new curves.
#include "designer/properties/property_editor.h"

#include "core/can/can_frame.h"
#include "core/catalog/chart_curves.h"
#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/can/can_signal_editor.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/property_editor_p.h"
#include "designer/properties/property_rows.h"
#include "kit/button/button.h"
#include "kit/label/label.h"
#include "kit/notice/info_bar.h"

#include <QFormLayout>
#include <QJsonObject>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

namespace tmsl {

namespace {

// The identifier as upper-case hex (3 digits standard, 8 extended), the stored text when it is no
// identifier.
QString canSummaryId(const QString &stored)
{
    const std::optional<CanId> id = Can::parseId(stored);
    if (!id)
        return stored;
    return QString::number(id->value, 16).toUpper().rightJustified(id->extended ? 8 : 3, QLatin1Char('0'));
}

QString canBindingSummary(const QJsonObject &binding, bool named)
{
    if (named)
        return binding.value(QStringLiteral("key")).toString();
    const QString canId = binding.value(QStringLiteral("canId")).toVariant().toString();
    if (canId.isEmpty())
        return QString();
    const QString bits = translated("起始位 %1 · %2 位")
                             .arg(binding.value(QStringLiteral("canStartBit")).toVariant().toInt())
                             .arg(binding.value(QStringLiteral("canBitLength")).toVariant().toInt());
    const QJsonValue order = binding.value(QStringLiteral("canByteOrder"));
    QString summary = QStringLiteral("%1 · %2 · %3")
                          .arg(canSummaryId(canId), bits,
                               order.isUndefined() || order.isNull() ? QString(CanByteOrder::Intel) : order.toString());
    const QString prefix = binding.value(QStringLiteral("canPrefix")).toString().trimmed();
    if (!prefix.isEmpty())
        summary += QLatin1Char('\n') + translated("匹配前缀(HEX)") + QLatin1Char(' ') + prefix;
    return summary;
}

DataRoute canRowRoute(const QJsonObject &binding)
{
    return DataRoute{binding.value(QStringLiteral("sourceCardId")).toString(),
                     binding.value(QStringLiteral("sourceEndpoint")).toString()};
}

} // namespace

void PropertyEditor::addCanBindingRow(QFormLayout *layout, bool chartCurve)
{
    auto *container = new QWidget(content);
    auto *column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *summary = new LumoraQt::CaptionLabel(container);
    summary->setWordWrap(true);
    column->addWidget(summary);
    auto *button = new LumoraQt::PushButton(container);
    column->addWidget(button);
    addRow(layout, chartCurve ? QStringLiteral("curve.canSignal") : QStringLiteral("binding.canSignal"),
           translated("CAN 信号"), container);
    if (chartCurve) {
        addRow(layout, QStringLiteral("curveCanProblem"), QString(), newProblemLabel(content));
        auto *batch = new LumoraQt::PushButton(translated("批量添加 CAN 信号…"), content);
        batch->setObjectName(QStringLiteral("addCanSignalsToChart"));
        addRow(layout, QStringLiteral("curve.canBatch"), QString(), batch);
        connect(batch, &QAbstractButton::clicked, this, [this, batch] { addCanSignalsToChart(batch); });
    }
    connect(button, &QAbstractButton::clicked, this, [this, button, chartCurve] { pickCanBindingSignal(button, chartCurve); });
}

void PropertyEditor::updateCanBindingRow(const QJsonObject &binding, bool chartCurve)
{
    const QString key = chartCurve ? QStringLiteral("curve.canSignal") : QStringLiteral("binding.canSignal");
    const QString mode = binding.value(QStringLiteral("parseMode")).toString();
    const bool named = mode == ParseMode::CanField;
    if (!named && mode != ParseMode::CanSignal) {
        setRowVisible(key, false);
        return;
    }
    setRowVisible(key, true);
    const auto row = rows.constFind(key);
    if (row == rows.cend() || !row->second)
        return;
    auto *button = row->second->findChild<QPushButton *>();
    auto *label = row->second->findChild<QLabel *>();
    if (label) {
        const QString summary = canBindingSummary(binding, named);
        label->setText(summary);
        label->setVisible(!summary.isEmpty());
    }
    if (button) {
        const QString caption = named ? translated("可视化选信号…") : translated("可视化编辑…");
        button->setText(caption);
        button->setAccessibleName(caption);
        if (named)
            button->setObjectName(chartCurve ? QStringLiteral("pickCurveCanSignal") : QStringLiteral("pickBindingCanSignal"));
        else
            button->setObjectName(chartCurve ? QStringLiteral("editCurveCanBits") : QStringLiteral("editBindingCanBits"));
    }
}

void PropertyEditor::pickCanBindingSignal(QWidget *button, bool chartCurve)
{
    if (!item)
        return;
    const QPointer<CanvasItem> shown = item;
    const int curve = chartCurve ? editorCurve(item.data()) : -1;
    QJsonObject binding = chartCurve ? chartCurveBinding(item->properties, curve) : QJsonObject(item->binding);
    const QJsonArray widgets = currentWidgets(project, scene);
    const DataRoute route = canRowRoute(binding);
    std::optional<QJsonObject> result;
    {
        const InteractionScope scope(this);
        if (binding.value(QStringLiteral("parseMode")).toString() == ParseMode::CanField) {
            const std::optional<CanSignalSelection> selection =
                chooseCanSignal(project, widgets, route, binding.value(QStringLiteral("key")).toString(), button, false);
            if (selection) {
                result = QJsonObject{{QStringLiteral("sourceCardId"), selection->connection},
                                     {QStringLiteral("sourceEndpoint"), selection->subChannel},
                                     {QStringLiteral("key"), selection->key}};
            }
        } else {
            RouteFilter filter;
            filter.transport = RouteTransport::Can;
            // The bit field belongs to the one card a reading comes from.
            const std::optional<DataRoute> resolved =
                resolveProjectRoute(widgets, project ? project->parserType() : QStringLiteral("line"), filter, route,
                                    RoutePurpose::DataPoint);
            CanSignalSource source;
            if (resolved && !resolved->linkId.isEmpty()) {
                const QList<CanSignalSource> sources = designerCanSources(widgets, *resolved);
                if (!sources.isEmpty())
                    source = sources.first();
            }
            result = editCanBitBinding(project, binding, source, button);
        }
    }
    // A result for an item or curve no longer edited falls away.
    if (!result || !shown || shown != item || (chartCurve && editorCurve(item.data()) != curve))
        return;
    if (chartCurve) {
        const QString prefix = QStringLiteral("_curve_%1_").arg(curve);
        for (auto it = result->begin(); it != result->end(); ++it)
            item->setPropertyValue(prefix + it.key(), it.value());
    } else {
        for (auto it = result->begin(); it != result->end(); ++it)
            binding.insert(it.key(), it.value());
        item->binding = binding;
    }
    const int scroll = verticalScrollBar()->value();
    rebuild();
    verticalScrollBar()->setValue(scroll);
    Q_EMIT modified(QString());
}

void PropertyEditor::addCanSignalsToChart(QWidget *button)
{
    if (!item || !item->meta)
        return;
    const QString type = item->meta->type;
    const QJsonObject properties = item->properties;
    const int current = chartCurveCount(type, properties);
    const int limit = chartCurveLimit(type);
    const auto signalOf = [](const QString &card, const QString &channel, const QString &key) {
        return QStringList{card, channel, key};
    };
    QSet<QStringList> existing;
    QList<int> freeIndexes;
    for (int i = 0; i < limit; ++i) {
        const QJsonObject curve = chartCurveBinding(properties, i);
        const QString mode = curve.value(QStringLiteral("parseMode")).toString();
        const QString key = curve.value(QStringLiteral("key")).toString();
        if (mode == ParseMode::CanField) {
            existing.insert(signalOf(curve.value(QStringLiteral("sourceCardId")).toString(),
                                     curve.value(QStringLiteral("sourceEndpoint")).toString(), key));
        } else if (mode == ParseMode::None || (mode == ParseMode::KeyValue && key.isEmpty())) {
            freeIndexes.append(i);
        }
    }
    if (freeIndexes.isEmpty()) {
        LumoraQt::InfoBar::warning(translated("没有可用通道"), translated("请先解除一个通道的绑定。"), Qt::Horizontal, true,
                                   3000, LumoraQt::InfoBarPosition::TopRight, window());
        return;
    }
    const QJsonObject edited = chartCurveBinding(properties, editorCurve(item.data()));
    const QPointer<CanvasItem> shown = item;
    QList<CanSignalSelection> chosen;
    {
        const InteractionScope scope(this);
        chosen = chooseCanSignals(project, currentWidgets(project, scene), canRowRoute(edited),
                                  int(freeIndexes.size()), button);
    }
    if (chosen.isEmpty() || !shown || shown != item)
        return;
    int first = -1;
    int count = current;
    qsizetype nextFree = 0;
    for (const CanSignalSelection &selection : std::as_const(chosen)) {
        const QStringList picked = signalOf(selection.connection, selection.subChannel, selection.key);
        if (existing.contains(picked))
            continue;
        if (nextFree >= freeIndexes.size())
            break;
        existing.insert(picked);
        const int index = freeIndexes.at(nextFree++);
        if (first < 0)
            first = index;
        count = qMax(count, index + 1);
        const QString prefix = QStringLiteral("_curve_%1_").arg(index);
        item->setPropertyValue(prefix + QLatin1String("name"), selection.name);
        item->setPropertyValue(prefix + QLatin1String("parseMode"), QString(ParseMode::CanField));
        item->setPropertyValue(prefix + QLatin1String("sourceCardId"), selection.connection);
        item->setPropertyValue(prefix + QLatin1String("sourceEndpoint"), selection.subChannel);
        item->setPropertyValue(prefix + QLatin1String("key"), selection.key);
        item->setPropertyValue(prefix + QLatin1String("expression"), QString());
    }
    if (first < 0)
        return;
    item->setPropertyValue(QStringLiteral("curveCount"), count);
    item->setPropertyValue(QStringLiteral("currentCurve"), first);
    const int scroll = verticalScrollBar()->value();
    rebuild();
    verticalScrollBar()->setValue(scroll);
    Q_EMIT modified(QString());
}

} // namespace tmsl
