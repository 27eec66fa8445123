#pragma once

// The list of inputs a command reads, inside a widget's send configuration: where each value comes
// from (an input widget, a data point or a new input made when the edit is applied), its template
// variable, data type, send conversion, and for a Modbus multi-register write the registers it
// fills. Commands with exactly one input show one source chooser instead of the table. The editor
// never writes the widget or the project: its owner takes the results.

#include "core/encoder/command_encoder.h"
#include "designer/properties/command_input_sources.h"
#include "designer/properties/command_preview_types.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace LumoraQt {
class ComboBox;
class DropDownPushButton;
class PushButton;
class TableWidget;
class TransparentToolButton;
} // namespace LumoraQt

namespace tmsl {

class CommandInputsEditor : public QWidget {
    Q_OBJECT
public:
    // command: the send properties being edited; widgets: the project's widget tree, read once.
    CommandInputsEditor(const QJsonObject &command, CommandInputSamples samples, const QStringList &dataTypes,
                        const QJsonArray &widgets, bool allowNewInputs, QWidget *parent = nullptr);

    const QList<CommandEncoder::CommandInput> &rows() const { return m_rows; }
    CommandEncoder::InputListMode mode() const { return m_mode; }

    // The rows in the stored form of "commandInputs".
    QJsonArray toJson() const;
    // The first problem of the rows as a sentence, empty when valid; the failing row becomes current.
    QString validate();
    // The samples plus the new inputs that rows still use.
    CommandInputSamples values() const;
    // The new inputs that rows still use, to be created when the edit is applied.
    PendingCommandInputs pendingInputs() const;
    // Replaces every row and rebuilds the view.
    void useRows(const QList<CommandEncoder::CommandInput> &rows);
    // The first register of a multi-register write; refreshes the register cells.
    void setRegisterAddress(qint32 address);
    void updateRegisterCells();

    LumoraQt::TableWidget *table() const { return m_table; }

Q_SIGNALS:
    // After every change made through the editor; the names are set only for a variable rename.
    void changed(const QString &oldVariable, const QString &newVariable);

private:
    void buildLayout(bool allowNewInputs);
    void populate();
    void fillSources(LumoraQt::ComboBox *box, const QString &current) const;
    void addRowEditors(int row);
    QWidget *cellContainer();
    void chooseSingleSource();
    void append(const QString &inputId);
    void appendNewInput(bool dropdown);
    void move(int delta);
    void removeCurrent();
    void updateButtons();
    void makeCurrent(int row, int column);
    int columnOfDataType() const { return m_usesTemplate ? 2 : 1; }

    CommandInputSamples m_samples;
    QHash<QString, QString> m_widgetDataTypes;
    PendingCommandInputs m_pending;
    QList<CommandEncoder::CommandInput> m_rows;
    QStringList m_dataTypes;
    CommandEncoder::InputListMode m_mode = CommandEncoder::InputListMode::None;
    bool m_usesTemplate = false;
    bool m_singleSource = false;
    bool m_registerList = false;
    bool m_hexConversion = false;
    qint32 m_registerAddress = 0;
    qint32 m_newInputCounter = 0;

    LumoraQt::TableWidget *m_table = nullptr;
    LumoraQt::ComboBox *m_singleSourceBox = nullptr;
    LumoraQt::DropDownPushButton *m_existingButton = nullptr;
    LumoraQt::TransparentToolButton *m_upButton = nullptr;
    LumoraQt::TransparentToolButton *m_downButton = nullptr;
    LumoraQt::TransparentToolButton *m_removeButton = nullptr;
};

} // namespace tmsl
