#pragma once

#include "kit/view/item_views.h"

#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QTableWidget;

namespace tmsl {

using RowTableColumns = QList<QPair<QString, QString>>;

// The list a row table stands for: one object per row in table order, every cell trimmed. A
// "tcpTargets" port is an integer (0 when the text is no 32-bit integer) and an empty map file
// is left out.
QJsonArray rowTableRecords(const QTableWidget &table, const QString &key, const RowTableColumns &columns);

// Why the table cannot be taken at OK, empty when it can. pointChoices, when given, are the only
// fields a "recordColumns" row may name. failingRow gets the refused row (0-based), else -1.
QString rowTableProblem(const QTableWidget &table, const QString &key, const RowTableColumns &columns,
                        const QStringList *pointChoices = nullptr, int *failingRow = nullptr);

// The row now holding the record loaded as index remembered (cells carry their record index in
// the user role), 0 when that record was deleted.
int followedRecordRow(const QTableWidget &table, int remembered);

// Targets for the non-blank lines of text, all on port; problem gets "请先填写地址。" when there
// are none, or the problem of the combined list with current. Empty on a problem.
QJsonArray batchTcpTargets(const QJsonArray &current, const QString &text, int port, QString *problem);

// The source field column of a "recordColumns" table: edited with a searchable field chooser,
// painted by the table's own delegate so it looks like the other columns.
class RecordFieldDelegate : public LumoraQt::TableItemDelegate {
    Q_OBJECT
public:
    RecordFieldDelegate(const QStringList &choices, const QHash<QString, QString> &labels,
                        QAbstractItemDelegate *tableDelegate, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    QStringList choices() const { return m_choices; }

private:
    QStringList m_choices;
    QHash<QString, QString> m_labels;
    QPointer<QAbstractItemDelegate> m_tableDelegate;
};

} // namespace tmsl
