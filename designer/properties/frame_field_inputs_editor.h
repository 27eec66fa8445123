#pragma once

// One row per field of a HEX frame template, saying where the value sent in that field comes
// from: the template default, a fixed value, or an input (an input widget, a data point or a new
// input box made when the edit is applied), with an optional send value conversion. The owner
// reads back the field bindings; the editor writes nothing itself.

#include "core/protocol/hex_frame.h"
#include "designer/properties/command_input_sources.h"
#include "designer/properties/command_preview_types.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace LumoraQt {
class ComboBox;
class LineEdit;
class PushButton;
class TableWidget;
} // namespace LumoraQt

namespace tmsl {

class FrameFieldInputsEditor : public QWidget {
    Q_OBJECT
public:
    // WhenAsked leaves out every child widget until buildInterface (or table()): the bindings and
    // samples answer from the stored objects alone, so a page not shown yet costs nothing.
    enum class Build { Now, WhenAsked };

    // bindings: the stored field binding objects. No rows until setFormat.
    FrameFieldInputsEditor(const QJsonArray &bindings, CommandInputSamples samples, bool allowNewInputs,
                           bool showConversion, QWidget *parent = nullptr, Build build = Build::Now);

    // Builds the button, table and rows if they are not there yet.
    void buildInterface();
    bool interfaceBuilt() const { return m_table != nullptr; }

    // The chosen template's format (none when it does not parse) and its JSON object; rebuilds
    // the rows, keeping every binding and new input.
    void setFormat(const std::optional<HexFrameConfig> &format, const QJsonObject &frameTemplate);

    // The binding objects of the rows that have one, in row order.
    QJsonArray bindings() const;
    // The samples completed for the inputs the bindings use.
    CommandInputSamples sampleValues() const;
    // Empty when every bound input exists.
    QString validate() const;
    // The new input boxes some binding still uses.
    PendingCommandInputs pendingInputs() const;
    // Makes the field's row current and scrolls to it; nothing for a field not shown.
    void selectField(const QString &field);

    // Builds the interface of a WhenAsked editor first.
    LumoraQt::TableWidget *table() const;
    QStringList rowFields() const { return m_rowFields; }

Q_SIGNALS:
    void changed();
    void fieldSelected(const QString &field);

private:
    struct RowEditors {
        LumoraQt::ComboBox *source = nullptr;
        LumoraQt::LineEdit *value = nullptr;
        LumoraQt::LineEdit *conversion = nullptr;
    };

    void populate();
    void fillValue(int row, const CommandInputSamples &samples);
    void chooseSource(int row);
    void editValue(int row, const QString &text);
    void editConversion(int row, const QString &text);
    void currentRowChanged();
    void createInputForCurrentField();
    HexField fieldOf(const QString &name) const;

    CommandInputSamples m_samples;
    PendingCommandInputs m_pending;
    QMap<QString, QJsonObject> m_fieldBindings;
    // A stored element that was no object, kept under the empty field name until changed.
    std::optional<QJsonValue> m_unreadableBinding;
    QMap<QString, HexField> m_fields;
    QJsonObject m_templateDefaults;
    QStringList m_required;
    QStringList m_rowFields;
    QList<RowEditors> m_editors;
    bool m_showConversion = false;
    bool m_allowNewInputs = false;
    bool m_formatKnown = false;
    qint64 m_headerLength = 0;

    LumoraQt::TableWidget *m_table = nullptr;
    LumoraQt::PushButton *m_newInputButton = nullptr;
};

} // namespace tmsl
