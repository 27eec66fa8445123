#pragma once

// The vocabulary the command input editors share: how an input source is labelled, the record of
// a new input widget created only when the edit is applied, and what an untouched combo box sends.

#include "designer/properties/command_preview_types.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVariant>

namespace tmsl {

// A new input widget an editor asked for; it is created when the edit is applied, and its
// placeholder id ("@input<n>" or "@frameInput-<uuid>") is then replaced by the new widget's id.
struct PendingCommandInput {
    // "LineEdit" or "ComboBox".
    QString type;
    QString title;
    QJsonObject properties;

    friend bool operator==(const PendingCommandInput &, const PendingCommandInput &) = default;
};

// Placeholder id to its pending input, ordered by id.
using PendingCommandInputs = QMap<QString, PendingCommandInput>;

// A new input-only line edit titled title.
PendingCommandInput textInput(const QString &title);

// The display text of one source: "%1 · 工程数据" for a data point, else the widget id, after the
// sample's label and " · " when that label differs from it.
QString label(const QString &inputId, const CommandInputSample &sample);

// What a combo box with these properties sends while its selection is untouched; a null value
// when it has no options.
QVariant defaultDropdownValue(const QJsonObject &properties, const QJsonObject &enumTables);

} // namespace tmsl
