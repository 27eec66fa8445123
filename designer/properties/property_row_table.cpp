#include "designer/properties/property_row_table.h"

#include "core/document/project.h"
#include "core/logic/project_logic.h"
#include "core/protocol/data_route.h"
#include "core/protocol/tcp_targets.h"
#include "core/text/translation.h"
#include "core/text/value_text.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/binding_key_edit.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/property_editor.h"
#include "designer/properties/property_editor_p.h"
#include "designer/properties/property_rows.h"
#include "kit/button/button.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "runtime/app_dialog.h"
#include "runtime/hmi_widget.h"
#include "widgets/file_dialogs.h"
#include "widgets/ui_helpers.h"

#include <QColor>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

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

namespace {

// Appends a table row of plain text cells that remember the record they came from (-1: added).
int rowTableAppend(QTableWidget *table, const QStringList &texts, int record)
{
    const int row = table->rowCount();
    table->insertRow(row);
    for (int column = 0; column < table->columnCount(); ++column) {
        auto *cell = new QTableWidgetItem(texts.value(column));
        cell->setData(Qt::UserRole, record);
        table->setItem(row, column, cell);
    }
    return row;
}

// Moves every cell of the two rows, their record indices with them.
void rowTableSwap(QTableWidget *table, int first, int second)
{
    for (int column = 0; column < table->columnCount(); ++column) {
        QTableWidgetItem *upper = table->takeItem(first, column);
        QTableWidgetItem *lower = table->takeItem(second, column);
        table->setItem(first, column, lower);
        table->setItem(second, column, upper);
    }
}

// A colour cell shows the colour its text names; a text that is no colour shows none.
void rowTableSwatch(QTableWidgetItem *cell)
{
    if (!cell)
        return;
    const QColor color(cell->text().trimmed());
    const QVariant swatch = color.isValid() ? QVariant(color) : QVariant();
    if (cell->data(Qt::DecorationRole) != swatch)
        cell->setData(Qt::DecorationRole, swatch);
}

QString rowTableCellValue(const QJsonValue &value)
{
    return value.isString() ? value.toString() : value.toVariant().toString();
}

} // namespace

void PropertyEditor::editPropertyRows(const PropDef &def)
{
    if (!item)
        return;
    const InteractionScope scope(this);
    const QString key = def.key;
    const RowTableColumns columns = def.columns;
    const QJsonArray stored = itemValue(def).toArray();
    const bool options = key == QLatin1String("options");
    const bool colors = key == QLatin1String("colorRanges");
    const bool fields = key == QLatin1String("recordColumns");
    const bool targets = key == QLatin1String("tcpTargets");

    int defaultPort = 8080;
    if (targets) {
        bool ok = false;
        const int port = item->propertyValue(QStringLiteral("defaultPort")).toVariant().toInt(&ok);
        defaultPort = ok ? port : 8080;
    }
    bool pointsSource = false;
    QStringList choices;
    QHash<QString, QString> labels;
    if (fields) {
        pointsSource = item->propertyValue(QStringLiteral("recordSource")).toString() == QLatin1String("points");
        if (pointsSource && project) {
            choices = dataPointNames(project->logic);
            labels = pointChoiceLabels(project);
        } else if (!pointsSource) {
            DataRoute route;
            route.linkId = item->propertyValue(QStringLiteral("sourceCardId")).toString();
            route.endpoint = item->propertyValue(QStringLiteral("sourceEndpoint")).toString();
            choices = receivedFieldNames(project, currentWidgets(project, scene), route, false);
        }
        choices.append(QStringLiteral("@time"));
    }
    const int remembered = options ? item->propertyValue(QStringLiteral("currentIndex")).toVariant().toInt() : -1;
    const QJsonValue expected = item->properties.value(key);
    const QPointer<CanvasItem> shown = item;

    auto *dialog = new AppDialog(translated(def.label), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setPreferredSize(targets ? QSize(800, 650) : QSize(560, 430));
    auto *table = new LumoraQt::TableWidget(dialog);
    table->setObjectName(key + QLatin1String("Rows"));
    QString hint;
    if (colors)
        hint = translated("下限包含本值，按升序填写。首行下限留空可覆盖更低的数值。");
    else if (targets)
        hint = translated("留空时，卡片使用单连接模式。");
    if (!hint.isEmpty()) {
        auto *hintLabel = new LumoraQt::CaptionLabel(hint, dialog);
        hintLabel->setWordWrap(true);
        dialog->viewLayout()->addWidget(hintLabel);
    }
    configureTablePanel(table, targets ? 32 : 38);
    table->setColumnCount(int(columns.size()));
    QStringList headers;
    for (const auto &column : columns)
        headers.append(translated(column.second));
    if (fields && pointsSource && !headers.isEmpty())
        headers[0] = translated("工程数据点");
    table->setHorizontalHeaderLabels(headers);
    if (fields)
        table->setItemDelegateForColumn(0, new RecordFieldDelegate(choices, labels, table->itemDelegate(), table));
    QHeaderView *header = table->horizontalHeader();
    if (targets) {
        header->setSectionResizeMode(QHeaderView::Interactive);
        if (columns.size() > 1)
            header->setSectionResizeMode(1, QHeaderView::Stretch);
        table->setColumnWidth(0, 160);
        if (columns.size() > 2)
            table->setColumnWidth(2, 90);
    } else {
        header->setSectionResizeMode(QHeaderView::Stretch);
    }
    for (int record = 0; record < stored.size(); ++record) {
        const QJsonObject entry = stored.at(record).toObject();
        QStringList texts;
        for (const auto &column : columns)
            texts.append(rowTableCellValue(entry.value(column.first)));
        rowTableAppend(table, texts, record);
    }
    dialog->viewLayout()->addWidget(table, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const auto addButton = [dialog, buttons](const QString &text, const QString &name) {
        auto *button = new LumoraQt::PushButton(text, dialog);
        button->setObjectName(name);
        buttons->addWidget(button);
        return button;
    };
    QPushButton *addRowButton = addButton(translated("添加"), QStringLiteral("rowTableAdd"));
    QPushButton *deleteButton = addButton(translated("删除所选"), QStringLiteral("rowTableDelete"));
    QPushButton *upButton = addButton(translated("上移"), QStringLiteral("rowTableUp"));
    QPushButton *downButton = addButton(translated("下移"), QStringLiteral("rowTableDown"));
    QPushButton *colorButton = colors ? addButton(translated("选择颜色"), QStringLiteral("rowTableColor")) : nullptr;
    QPushButton *mapButton = targets ? addButton(translated("选择点表文件…"), QStringLiteral("rowTableMapFile")) : nullptr;
    QPushButton *batchButton = targets ? addButton(translated("批量填地址…"), QStringLiteral("tcpBatchEndpoints")) : nullptr;
    buttons->addStretch(1);
    dialog->viewLayout()->addLayout(buttons);
    // The English texts of the colour table's five buttons need more than 560 pixels; the dialog
    // widens to them rather than cutting them. Measured once styled (the sheet's padding is wider
    // than the unstyled hint), and held as minimums so the layout cannot squeeze a button.
    dialog->ensurePolished();
    for (int index = 0; index < buttons->count(); ++index) {
        if (QWidget *button = buttons->itemAt(index)->widget())
            button->setMinimumWidth(button->sizeHint().width());
    }
    const QMargins view = dialog->viewLayout()->contentsMargins();
    int buttonsWidth = buttons->minimumSize().width() + view.left() + view.right();
    if (const auto *panel = qobject_cast<const QFrame *>(dialog->viewLayout()->parentWidget()))
        buttonsWidth += 2 * panel->frameWidth();
    if (buttonsWidth > dialog->preferredSize().width())
        dialog->setPreferredSize(QSize(buttonsWidth, dialog->preferredSize().height()));
    ProblemLabel *problem = newProblemLabel(dialog);
    problem->setObjectName(QStringLiteral("rowTableProblem"));
    problem->hide();
    dialog->viewLayout()->addWidget(problem);

    if (colors) {
        for (int row = 0; row < table->rowCount(); ++row)
            rowTableSwatch(table->item(row, 1));
        connect(table, &QTableWidget::itemChanged, table, [](QTableWidgetItem *cell) {
            if (cell->column() == 1)
                rowTableSwatch(cell);
        });
    }

    connect(addRowButton, &QAbstractButton::clicked, table, [table, columns, colors, targets, defaultPort] {
        QStringList texts;
        for (const auto &column : columns) {
            if (colors && column.first == QLatin1String("color"))
                texts.append(QStringLiteral("#008040"));
            else if (targets && column.first == QLatin1String("port"))
                texts.append(QString::number(defaultPort));
            else
                texts.append(QString());
        }
        const int row = rowTableAppend(table, texts, -1);
        if (colors)
            rowTableSwatch(table->item(row, 1));
        table->resizeRowsToContents();
        const int column = targets ? 1 : 0;
        table->setCurrentCell(row, column);
        if (QTableWidgetItem *cell = table->item(row, column)) {
            table->scrollToItem(cell);
            table->editItem(cell);
        }
    });
    connect(deleteButton, &QAbstractButton::clicked, table, [table] {
        if (table->currentRow() >= 0)
            table->removeRow(table->currentRow());
    });
    const auto move = [table](int step) {
        const int row = table->currentRow();
        const int target = row + step;
        if (row < 0 || target < 0 || target >= table->rowCount())
            return;
        rowTableSwap(table, row, target);
        table->setCurrentCell(target, 0);
    };
    connect(upButton, &QAbstractButton::clicked, table, [move] { move(-1); });
    connect(downButton, &QAbstractButton::clicked, table, [move] { move(1); });
    if (colorButton) {
        connect(colorButton, &QAbstractButton::clicked, table, [table] {
            QTableWidgetItem *cell = table->currentRow() >= 0 ? table->item(table->currentRow(), 1) : nullptr;
            if (!cell)
                return;
            const int row = table->currentRow();
            const QColor chosen = chooseColor(QColor(cell->text().trimmed()), translated("选择颜色"), table);
            // The chooser runs its own loop: the row may have gone meanwhile.
            if (chosen.isValid() && table->item(row, 1) == cell)
                cell->setText(chosen.name(QColor::HexRgb).toLower());
        });
    }
    if (mapButton) {
        const QString baseDir = project ? project->assetBaseDir()
                                        : item->hostedWidget()->assetBaseDir();
        connect(mapButton, &QAbstractButton::clicked, table, [table, baseDir] {
            const int row = table->currentRow();
            QTableWidgetItem *cell = row >= 0 ? table->item(row, 3) : nullptr;
            if (!cell)
                return;
            const QDir base(baseDir);
            const QString current = cell->text().trimmed();
            const QString start = current.isEmpty() ? base.absolutePath() : base.absoluteFilePath(current);
            const QString chosen = fileDialogs().openFileName
                ? fileDialogs().openFileName(table, translated("选择点表文件…"), start,
                                             translated("JSON 点表 (*.mbmap.json *.json)"))
                : QString();
            if (!chosen.isEmpty() && table->item(row, 3) == cell)
                cell->setText(base.relativeFilePath(chosen));
        });
    }

    const QStringList pointChoices = pointsSource ? choices : QStringList();
    dialog->setValidator([table, problem, key, columns, pointsSource, pointChoices] {
        int failing = -1;
        const QString found =
            rowTableProblem(*table, key, columns, pointsSource ? &pointChoices : nullptr, &failing);
        problem->setText(found);
        problem->setVisible(!found.isEmpty());
        if (failing >= 0)
            table->setCurrentCell(failing, 0);
        return found.isEmpty();
    });

    if (batchButton) {
        const QPointer<QPushButton> batchGuard = batchButton;
        connect(batchButton, &QAbstractButton::clicked, dialog, [dialog, table, batchGuard, key, columns, defaultPort] {
            auto *batch = new AppDialog(translated("批量填地址"), dialog);
            batch->setObjectName(QStringLiteral("tcpBatchEndpointDialog"));
            batch->setAttribute(Qt::WA_DeleteOnClose);
            batch->setPreferredSize(QSize(488, 510));
            auto *batchHint = new LumoraQt::CaptionLabel(translated("每行填写一个主机名或 IP 地址。"), batch);
            batchHint->setWordWrap(true);
            batch->viewLayout()->addWidget(batchHint);
            auto *addresses = new LumoraQt::PlainTextEdit(batch);
            addresses->setObjectName(QStringLiteral("tcpBatchAddresses"));
            addresses->setAccessibleName(translated("地址"));
            batch->viewLayout()->addWidget(addresses, 1);
            auto *portRow = new QHBoxLayout;
            portRow->setSpacing(12);
            auto *portLabel = new LumoraQt::BodyLabel(translated("统一端口"), batch);
            auto *port = new LumoraQt::SpinBox(batch);
            port->setObjectName(QStringLiteral("tcpBatchPort"));
            port->setRange(1, 65535);
            port->setValue(defaultPort);
            portLabel->setBuddy(port);
            portRow->addWidget(portLabel);
            portRow->addWidget(port, 1);
            batch->viewLayout()->addLayout(portRow);
            ProblemLabel *batchProblem = newProblemLabel(batch);
            batchProblem->setObjectName(QStringLiteral("tcpBatchProblem"));
            batchProblem->hide();
            batch->viewLayout()->addWidget(batchProblem);
            batch->setValidator([table, addresses, port, batchProblem, key, columns] {
                QString found;
                const QJsonArray added = batchTcpTargets(rowTableRecords(*table, key, columns),
                                                         addresses->toPlainText(), port->value(), &found);
                batchProblem->setText(found);
                batchProblem->setVisible(!found.isEmpty());
                if (!found.isEmpty())
                    return false;
                int first = -1;
                for (const QJsonValue &entry : added) {
                    const QJsonObject target = entry.toObject();
                    const int row = rowTableAppend(
                        table,
                        {QString(), target.value(QStringLiteral("host")).toString(),
                         QString::number(target.value(QStringLiteral("port")).toInt()), QString()},
                        -1);
                    if (first < 0)
                        first = row;
                }
                table->resizeRowsToContents();
                if (first >= 0) {
                    table->setCurrentCell(first, 1);
                    table->scrollToItem(table->item(first, 1));
                }
                return true;
            });
            batchGuard->setEnabled(false);
            connect(batch, &QDialog::finished, batchGuard.data(), [batchGuard] {
                if (batchGuard)
                    batchGuard->setEnabled(true);
            });
            connect(dialog, &QDialog::finished, batch, &QDialog::reject);
            // The kit puts the batch dialog over the window, not inside the table dialog.
            connect(dialog, &QObject::destroyed, batch, [batch] {
                batch->hide();
                batch->deleteLater();
            });
            batch->open();
            addresses->setFocus(Qt::OtherFocusReason);
        });
    }

    connect(dialog, &QDialog::accepted, this, [this, shown, table, key, columns, options, targets, remembered, expected] {
        if (!shown || shown != item)
            return;
        if (options)
            shown->setPropertyValue(QStringLiteral("currentIndex"), followedRecordRow(*table, remembered));
        const QJsonArray records = rowTableRecords(*table, key, columns);
        if (targets) {
            // After the dialog has closed, so the route migration dialog does not stack on it.
            QMetaObject::invokeMethod(
                this,
                [this, shown, records, expected] {
                    if (shown && shown == item)
                        commitCardRoutes(QStringLiteral("tcpTargets"), records, expected);
                },
                Qt::QueuedConnection);
            return;
        }
        if (auto *button = qobject_cast<QPushButton *>(rows.value(key).second))
            button->setText(rowsTableCaption(records.size()));
        commitProperty(key, records, QString());
    });
    dialog->open();
}

} // namespace tmsl
