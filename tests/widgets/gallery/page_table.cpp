/*
 * Shows a table whose cells are hard to lay out: long mixed-language text, an identifier without
 * spaces, text with an empty line and an empty cell. One cell also holds an icon and another an
 * editor. Rows and items are created first, then the editor, the column widths and the shared
 * panel style are applied.
 */
#include "gallery_pages.h"

#include "kit/combo/combo_box.h"
#include "kit/icon.h"
#include "kit/view/item_views.h"
#include "widgets/ui_helpers.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace tmsl::gallery {

QWidget *tablePage()
{
    auto *page = new QWidget;
    page->resize(760, 420);
    auto *layout = new QVBoxLayout(page);
    auto *table = new LumoraQt::TableWidget(page);
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels({QStringLiteral("名称 Name"), QStringLiteral("地址"), QStringLiteral("说明 Description"),
                                      QStringLiteral("方式")});
    const QList<QStringList> rows = {
        {QStringLiteral("pump_pressure"), QStringLiteral("40001"),
         QStringLiteral("进水泵出口压力，超过 3.0 bar 时启动第二台泵。 Outlet pressure of the inlet pump.")},
        {QStringLiteral("温度"), QStringLiteral("40003"), QStringLiteral("Short")},
        {QStringLiteral("valve_state_with_a_rather_long_identifier_that_does_not_fit"), QStringLiteral("00017"),
         QStringLiteral("第一行\n\n空行之后的第三行 The third line after an empty one")},
        {QStringLiteral("流量 Flow"), QStringLiteral("30010"), QString()},
    };
    // The rows must exist before the loop fills them, and the loop must run before item(1, 0) is
    // used below, since a cell without an item returns null.
    table->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        // The texts cover columns 0 to 2. Column 3 gets no items, only the combo box in the last
        // row.
        for (int column = 0; column < 3; ++column)
            table->setItem(row, column, new QTableWidgetItem(rows.at(row).at(column)));
    }
    table->item(1, 0)->setIcon(LumoraQt::icon(LumoraQt::LumoraIcon::Info));
    auto *mode = new LumoraQt::ComboBox;
    mode->addItem(QStringLiteral("读写"));
    mode->addItem(QStringLiteral("只读"));
    setEditorTableCell(table, 3, 3, mode);
    table->setColumnWidth(0, 190);
    table->setColumnWidth(1, 80);
    table->setColumnWidth(2, 300);
    // The first three columns take 190 + 80 + 300 = 570 pixels; the last one takes what is left of
    // the table.
    table->horizontalHeader()->setStretchLastSection(true);
    configureTablePanel(table, 36);
    // Selects the row with the long identifier and the multi-line text.
    table->selectRow(2);
    layout->addWidget(table);
    return page;
}

} // namespace tmsl::gallery
