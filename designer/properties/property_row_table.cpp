#include "designer/properties/property_row_table.h"

#include "core/protocol/tcp_targets.h"
#include "designer/properties/binding_key_edit.h"
#include "core/text/translation.h"
#include "core/text/value_text.h"

#include <QJsonObject>
#include <QTableWidget>

namespace tmsl {

namespace {

QString rowTableCellText(const QTableWidget &table, int row, int column)
{
    const QTableWidgetItem *cell = table.item(row, column);
    return cell ? cell->text().trimmed() : QString();
}

} // namespace

QJsonArray rowTableRecords(const QTableWidget &table, const QString &key, const RowTableColumns &columns)
{
    const bool targets = key == QLatin1String("tcpTargets");
    QJsonArray records;
    for (int row = 0; row < table.rowCount(); ++row) {
        QJsonObject record;
        for (int column = 0; column < columns.size(); ++column) {
            const QString &member = columns.at(column).first;
            const QString text = rowTableCellText(table, row, column);
            if (targets && member == QLatin1String("port")) {
                bool ok = false;
                const int port = text.toInt(&ok, 10);
                record.insert(member, ok ? port : 0);
            } else if (targets && member == QLatin1String("modbusMapFile") && text.isEmpty()) {
                continue;
            } else {
                record.insert(member, text);
            }
        }
        records.append(record);
    }
    return records;
}

QString rowTableProblem(const QTableWidget &table, const QString &key, const RowTableColumns &columns,
                        const QStringList *pointChoices, int *failingRow)
{
    if (failingRow)
        *failingRow = -1;
    QString problem;
    if (key == QLatin1String("colorRanges")) {
        parseColorRanges(rowTableRecords(table, key, columns), &problem);
        return problem;
    }
    if (key == QLatin1String("tcpTargets")) {
        parseTcpTargets(rowTableRecords(table, key, columns), &problem);
        return problem;
    }
    if (key != QLatin1String("options") && key != QLatin1String("recordColumns"))
        return problem;
    const bool points = key == QLatin1String("recordColumns") && pointChoices;
    for (int row = 0; row < table.rowCount(); ++row) {
        const QString text = rowTableCellText(table, row, 0);
        if (!text.isEmpty() && (!points || pointChoices->contains(text)))
            continue;
        if (failingRow)
            *failingRow = row;
        return (points ? translated("请为第 %1 行选择工程数据点或 @time") : translated("请填写第 %1 行的名称或来源字段"))
            .arg(row + 1);
    }
    return problem;
}

int followedRecordRow(const QTableWidget &table, int remembered)
{
    if (remembered < 0)
        return 0;
    for (int row = 0; row < table.rowCount(); ++row) {
        const QTableWidgetItem *cell = table.item(row, 0);
        if (cell && cell->data(Qt::UserRole).toInt() == remembered && cell->data(Qt::UserRole).isValid())
            return row;
    }
    return 0;
}

QJsonArray batchTcpTargets(const QJsonArray &current, const QString &text, int port, QString *problem)
{
    QJsonArray added;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString host = line.trimmed();
        if (!host.isEmpty())
            added.append(QJsonObject{{QStringLiteral("host"), host}, {QStringLiteral("port"), port}});
    }
    QString found;
    if (added.isEmpty()) {
        found = translated("请先填写地址。");
    } else {
        QJsonArray combined = current;
        for (const QJsonValue &entry : added)
            combined.append(entry);
        parseTcpTargets(combined, &found);
    }
    if (problem)
        *problem = found;
    return found.isEmpty() ? added : QJsonArray();
}

RecordFieldDelegate::RecordFieldDelegate(const QStringList &choices, const QHash<QString, QString> &labels,
                                         QAbstractItemDelegate *tableDelegate, QObject *parent)
    : LumoraQt::TableItemDelegate(parent), m_choices(choices), m_labels(labels), m_tableDelegate(tableDelegate)
{
}

void RecordFieldDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_tableDelegate && m_tableDelegate != this)
        m_tableDelegate->paint(painter, option, index);
    else
        LumoraQt::TableItemDelegate::paint(painter, option, index);
}

QWidget *RecordFieldDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new BindingKeyEdit(parent);
    editor->setNames(m_choices, QString(), m_labels);
    editor->setText(QString());
    return editor;
}

void RecordFieldDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<BindingKeyEdit *>(editor))
        edit->setCurrentText(index.data(Qt::EditRole).toString());
}

void RecordFieldDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<BindingKeyEdit *>(editor))
        model->setData(index, edit->text().trimmed(), Qt::EditRole);
}

} // namespace tmsl
