#include "designer/frames/default_frame_template.h"

#include "core/encoder/command_encoder.h"

#include <QJsonValue>
#include <QSet>

namespace tmsl {

QStringList signalNames(const QJsonObject &properties, const QList<CanPreviewSource> &canSources)
{
    if (CommandEncoder::inputListMode(properties) != CommandEncoder::InputListMode::Can)
        return {};
    const QString id = properties.value(QStringLiteral("canId")).toString();
    QStringList result;
    bool resolved = false;
    for (const CanPreviewSource &source : canSources) {
        if (!source.signalSet)
            continue;
        const std::optional<CanSignalSet::Target> target = source.signalSet->target(id);
        if (!target)
            continue;
        if (target->signals.isEmpty())
            return {};
        QStringList names;
        names.reserve(target->signals.size());
        for (const CanSignalDef &definition : target->signals)
            names.append(definition.name);
        if (!resolved) {
            result = names;
            resolved = true;
        } else {
            QStringList kept;
            for (const QString &name : std::as_const(result)) {
                if (names.contains(name))
                    kept.append(name);
            }
            result = kept;
        }
    }
    return result;
}

QString defaultFrameTemplate(const QJsonObject &properties, const QList<CanPreviewSource> &canSources,
                             const CommandInputSamples &samples)
{
    using Mode = CommandEncoder::InputListMode;
    const Mode mode = CommandEncoder::inputListMode(properties);
    if (!CommandEncoder::usesTemplate(mode))
        return {};
    const QStringList names = signalNames(properties, canSources);
    const QList<CommandEncoder::CommandInput> inputs = CommandEncoder::commandInputs(properties);

    QStringList items;
    items.reserve(inputs.size());
    QSet<QString> used;
    for (const CommandEncoder::CommandInput &input : inputs) {
        const QString token = CommandEncoder::inputToken(input.variable);
        switch (mode) {
        case Mode::Json:
            items.append(QLatin1Char('"') + input.variable + QStringLiteral("\":") + token);
            break;
        case Mode::Text:
            items.append(input.variable + QLatin1Char('=') + token);
            break;
        default: {
            QString signal;
            if (!names.isEmpty()) {
                const QString candidates[] = {input.variable, samples.value(input.inputId).label, input.inputId};
                for (const QString &candidate : candidates) {
                    // An earlier input keeps the signal it took.
                    if (!candidate.isEmpty() && names.contains(candidate) && !used.contains(candidate)) {
                        signal = candidate;
                        used.insert(candidate);
                        break;
                    }
                }
            }
            items.append(signal.isEmpty() ? token : signal + QLatin1Char('=') + token);
            break;
        }
        }
    }

    if (mode == Mode::Json) {
        // No inputs give no text, not an empty object.
        if (items.isEmpty())
            return {};
        return QLatin1Char('{') + items.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    if (mode == Mode::Text || !names.isEmpty())
        return items.join(QLatin1Char(','));
    return items.join(QLatin1Char(' '));
}

} // namespace tmsl
