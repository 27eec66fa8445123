// Dialogs that show how a receive format decodes one sample (text, one HEX template or a group of
// them) and hand a chosen field back, plus the parts the packet previews are built from.
#pragma once

#include "core/protocol/data_source.h"
#include "core/protocol/hex_frame_parser.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QTableWidget;
class QWidget;

namespace LumoraQt {
class TableWidget;
}

namespace tmsl {

class AppDialog;
class ReceivePreview;

// A field the user saves: its key and whether the key is a JSON path. May be called several times
// while the dialog stays open. An empty function means nothing can be saved: no save button.
using FieldSaveCallback = std::function<void(const QString &key, bool jsonPath)>;
// A packet row the user saves: the binding object stored on the row and the row's label. Called
// at most once, after the dialog was accepted and has closed. Empty: no save button.
using PacketSaveCallback = std::function<void(const QJsonObject &binding, const QString &label)>;

// One HEX template offered in a HEX preview.
struct PreviewFrame {
    QString id; // empty for a single template
    QString name;
    QJsonObject parserConfig;
    std::optional<QString> sample; // spaced hex text; none when the template has no sample
};

// All of these open a non-blocking dialog that deletes itself when closed; none returns anything.

// "文本与 JSON 解析预览": a text preview of the sample under the parser configuration.
void openReceiveTextPreview(const QJsonObject &config, QWidget *parent, const QString &sampleText,
                            FieldSaveCallback onField);
// One HEX template; empty bytes keep the template's example sample.
void openReceiveFramePreview(const QJsonObject &config, QWidget *parent, const QByteArray &bytes,
                             FieldSaveCallback onField, const QString &templateName);
// The templates of a "hex_group" configuration with a chooser; the bytes pick the template they
// fully match. No templates: nothing opens. A group that does not build opens without that choice.
void openReceiveGroupPreview(const QJsonObject &groupConfig, QWidget *parent, FieldSaveCallback onField,
                             const QByteArray &bytes);

// The shared HEX dialog: variant i belongs to frame i. Saved keys of a template with an id are
// hexTemplateFieldKey(id, key).
void openHexPreview(QList<PreviewFrame> frames, QWidget *parent, FieldSaveCallback onField,
                    const QList<HexFrameVariant> &variants, const QByteArray &bytes);

// A text or HEX ReceivePreview in a scroll area added to the dialog's view with stretch 1.
ReceivePreview *addScrollablePreview(AppDialog *dialog, bool hex);
// "将所选字段保存为数据点" at the left of the button bar, enabled while a field is selected; the
// dialog stays open after a save. Nothing without a callback.
void addSaveAction(AppDialog *dialog, ReceivePreview *preview, FieldSaveCallback onField);

// 960 × 560, Close only, with the source ("link · endpoint", plain text) and the read-only sample
// text. The caller adds content, names it, sizes it and opens it.
AppDialog *packetDialog(const QString &title, const QString &sampleText, const DataSource &source, QWidget *parent);
// A read-only table panel with one column per header.
LumoraQt::TableWidget *packetTable(const QList<QString> &headers, QWidget *parent);
// Appends a row; each cell's tool tip is its text.
void packetRow(LumoraQt::TableWidget *table, const QList<QString> &cells);
// The save button for rows whose first item carries a binding (Qt::UserRole); a click accepts the
// dialog and the callback runs once after it closed. Nothing without a callback or such a row.
void addPacketSaveAction(AppDialog *dialog, QTableWidget *table, PacketSaveCallback onPacket);

} // namespace tmsl
