#include "designer/properties/binding_key_edit.h"

#include "core/encoder/command_encoder.h"

#include <QCompleter>
#include <QSignalBlocker>
#include <QStringListModel>

namespace tmsl {

BindingKeyEdit::BindingKeyEdit(QWidget *parent) : LumoraQt::EditableComboBox(parent)
{
    m_model = new QStringListModel(this);
    m_completer = new QCompleter(m_model, this);
    m_completer->setCompletionRole(Qt::UserRole);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setFilterMode(Qt::MatchContains);
    m_completer->setMaxVisibleItems(12);
    setCompleter(m_completer);
}

void BindingKeyEdit::setNames(const QStringList &names, const QString &placeholder,
                              const QHash<QString, QString> &labels)
{
    const QSignalBlocker blocker(this);
    const QString typed = text();
    const int cursor = cursorPosition();
    if (names != m_names) {
        m_names = names;
        clear();
        for (const QString &name : names)
            addItem(labels.value(name, name), QIcon(), name);
        m_model->setStringList(names);
    }
    setPlaceholderText(placeholder);
    if (text() != typed) {
        setText(typed);
        setCursorPosition(qMin(cursor, int(typed.size())));
    }
}

ModbusIntegerValidator::ModbusIntegerValidator(const QString &pattern, const QString &dataType, QObject *parent)
    : QRegularExpressionValidator(QRegularExpression(pattern), parent), m_dataType(dataType)
{
}

QValidator::State ModbusIntegerValidator::validate(QString &input, int &pos) const
{
    const State state = QRegularExpressionValidator::validate(input, pos);
    if (state != Acceptable)
        return state;
    const QStringList orders = CommandEncoder::registerOrders();
    const QString order = orders.isEmpty() ? QString() : orders.first();
    return CommandEncoder::modbusRegisters(input, m_dataType, order) ? Acceptable : Intermediate;
}

} // namespace tmsl
