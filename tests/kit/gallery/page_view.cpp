/*
 * Shows a table, a list and a tree side by side, filled from one shared list of names. Hovered,
 * pressed, selected and checked states are set from code, so the page shows them without a mouse.
 * Each view has a fixed size and goes into a titled column made by viewColumn().
 */
#include "gallery_pages.h"

#include "kit/view/item_views.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QWidget>

namespace LumoraQt::gallery {

namespace {

// The new column already belongs to the row layout when it is returned; the caller only adds its
// view under the title.
QVBoxLayout *viewColumn(QBoxLayout *row, const QString &title, QWidget *page)
{
    auto *column = new QVBoxLayout;
    column->addWidget(new QLabel(title, page));
    row->addLayout(column);
    return column;
}

} // namespace

QWidget *viewPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(page);

    // The table as the program's dialogs set it up: border, radius 6, no row header.
    auto *table = new TableWidget(page);
    table->setBorderVisible(true);
    table->setBorderRadius(6);
    table->verticalHeader()->hide();
    // QTableWidget takes no item outside its row and column counts, so both are set before the
    // labels and cells. The row count has to follow the length of names below.
    table->setColumnCount(3);
    table->setRowCount(7);
    table->setHorizontalHeaderLabels({QStringLiteral("Point 点位"), QStringLiteral("Address 地址"),
                                      QStringLiteral("Value 数值")});
    const QStringList names{QStringLiteral("温度 Temperature"), QStringLiteral("压力 Pressure"),
                            QStringLiteral("流量 Flow"),        QStringLiteral("液位 Level"),
                            QStringLiteral("转速 Speed"),       QStringLiteral("电压 Voltage"),
                            QStringLiteral("电流 Current")};
    for (int row = 0; row < names.size(); ++row) {
        auto *name = new QTableWidgetItem(names.at(row));
        // The row number doubles as the check state: 0 unchecked, 1 partially checked, 2 checked.
        // Later rows get no state and so no check box.
        if (row < 3)
            name->setCheckState(Qt::CheckState(row));
        table->setItem(row, 0, name);
        // The number is padded to three digits: row 0 gives 40001 and row 6 gives 40007.
        table->setItem(row, 1, new QTableWidgetItem(QStringLiteral("40%1").arg(row + 1, 3, 10, QLatin1Char('0'))));
        // Two decimals are kept even for whole numbers: row 0 gives 20.50, row 2 gives 23.00.
        table->setItem(row, 2, new QTableWidgetItem(QString::number(20.5 + row * 1.25, 'f', 2)));
    }
    table->setColumnWidth(0, 170);
    table->setColumnWidth(1, 110);
    table->selectRow(4);
    // Rows count from 0. Hover, selection and press go to rows 2, 4 and 5, so no row mixes two of
    // these states.
    table->delegate()->setHoverRow(2);
    table->delegate()->setPressedRow(5);
    table->setFixedSize(420, 340);
    viewColumn(layout, QStringLiteral("Table: hovered 2, selected 4, pressed 5 表格"), page)->addWidget(table);

    auto *list = new ListWidget(page);
    list->setBorderVisible(true);
    for (const QString &text : names)
        list->addItem(text);
    list->setCurrentRow(1);
    list->delegate()->setHoverRow(3);
    list->setFixedSize(220, 340);
    viewColumn(layout, QStringLiteral("List 列表"), page)->addWidget(list);

    auto *tree = new TreeWidget(page);
    tree->setHeaderLabels({QStringLiteral("Group 分组")});
    auto *device = new QTreeWidgetItem(tree, {QStringLiteral("Device 设备 A")});
    for (const QString &text : names.mid(0, 3))
        new QTreeWidgetItem(device, {text});
    // Has a child but is not expanded, so it shows how a closed branch looks next to the open one.
    auto *closed = new QTreeWidgetItem(tree, {QStringLiteral("Device 设备 B")});
    new QTreeWidgetItem(closed, {names.at(3)});
    auto *checked = new QTreeWidgetItem(tree, {QStringLiteral("Alarms 报警")});
    checked->setCheckState(0, Qt::Checked);
    tree->expandItem(device);
    // The second child, "Pressure"; it is visible only because its parent was expanded.
    tree->setCurrentItem(device->child(1));
    tree->setFixedSize(240, 340);
    viewColumn(layout, QStringLiteral("Tree 树"), page)->addWidget(tree);

    page->resize(940, 400);
    return page;
}

} // namespace LumoraQt::gallery
