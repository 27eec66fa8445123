#pragma once

// The values that carry a send preview between the property editor, the input editors and the
// preview dialog: one example input, one example frame and the previewed destination.

#include "core/encoder/command_encoder.h"
#include "core/text/line_input.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

namespace tmsl {

class Project;

// One example value for one command input, with the rules its input widget would apply.
struct CommandInputSample {
    QVariant value;
    QString label;
    std::optional<LineInputRules> rules;
};

// Input id to its sample, ordered by input id.
using CommandInputSamples = QMap<QString, CommandInputSample>;

// The bytes of an example frame and where its parts lie, for byte diagrams.
struct BinaryFrameExample {
    QByteArray bytes;
    CommandEncoder::BinaryFrameLayout layout;
    // Leading bytes of bytes that belong to the frame; the rest is padding.
    qint64 frameLength = 0;
    QString frameText;
    QString inputsText;

    // Back to the default state, so nothing of an earlier preview survives.
    void reset() { *this = BinaryFrameExample(); }
};

// The resolved destination of a send.
struct CommandTargetPreview {
    // The card id, or "@all" for a broadcast; empty when unresolved.
    QString connection;
    QString endpoint;
    QString text;
    QString problem;
    // No preview of the command is possible.
    bool blocked = false;
};

// Resolves where the widget's command would go, from its "commandMode", "commandTargetId" and
// "commandEndpoint". Only reads its arguments.
CommandTargetPreview previewCommandTarget(const QJsonObject &properties, const QString &widgetType,
                                          const Project &project);

} // namespace tmsl
