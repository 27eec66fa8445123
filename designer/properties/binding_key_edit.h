#pragma once
// The editable key chooser of binding rows and the validator of 64-bit Modbus write values.
#include "kit/combo/editable_combo_box.h"
#include <QHash>
#include <QRegularExpressionValidator>
#include <QString>
#include <QStringList>

class QCompleter;
class QStringListModel;

namespace tmsl {

// An editable combo box of received field names with a contains-matching completer.
class BindingKeyEdit : public LumoraQt::EditableComboBox {
    Q_OBJECT
public:
    explicit BindingKeyEdit(QWidget *parent = nullptr);
    // Items and completer from names (shown by their labels when given), the placeholder set and the
    // typed text kept; emits nothing.
    void setNames(const QStringList &names, const QString &placeholder, const QHash<QString, QString> &labels = {});
    QStringList names() const { return m_names; }

private:
    QStringList m_names;
    QStringListModel *m_model = nullptr;
    QCompleter *m_completer = nullptr;
};

// Digits of a 64-bit value: a text matching the pattern is acceptable only when it encodes into the
// registers of the data type, otherwise still intermediate.
class ModbusIntegerValidator : public QRegularExpressionValidator {
    Q_OBJECT
public:
    ModbusIntegerValidator(const QString &pattern, const QString &dataType, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
    QString dataType() const { return m_dataType; }

private:
    QString m_dataType;
};

} // namespace tmsl
