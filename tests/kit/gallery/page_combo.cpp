/*
 * Builds the combo box page as a grid in which a caption row sits above each sample row. Closed
 * boxes are placed as live widgets, while the two drop-downs are filled by hand and passed to
 * menuPicture(), which returns a QLabel holding their image. The plain and editable boxes and both
 * menus take their rows from one shared list, so the fixed indices used on the page depend on that
 * list's order.
 */
#include "gallery_pages.h"

#include "kit/combo/acrylic_combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/combo/model_combo_box.h"
#include "kit/label/label.h"

#include <QGridLayout>
#include <QLabel>

namespace LumoraQt::gallery {

namespace {

// The order matters to comboPage(): index 3 is the CAN row, made current, and index 4 is MQTT,
// disabled in the open menu. The list also needs more than five rows for the menu's limit of five
// to have an effect.
QStringList galleryComboRows()
{
    return {QStringLiteral("Modbus TCP"), QStringLiteral("Modbus RTU"), QStringLiteral("S7"),
            QStringLiteral("CAN 总线"), QStringLiteral("MQTT"), QStringLiteral("串口 Serial")};
}

} // namespace

QWidget *comboPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->setHorizontalSpacing(24);

    auto *placeholder = new ComboBox(page);
    placeholder->addItems(galleryComboRows());
    placeholder->setPlaceholderText(QStringLiteral("请选择连接"));
    // Cleared after the rows are added, so a row selected during filling cannot hide the
    // placeholder.
    placeholder->setCurrentIndex(-1);
    grid->addWidget(new BodyLabel(QStringLiteral("Placeholder"), page), 0, 0);
    grid->addWidget(placeholder, 1, 0, Qt::AlignLeft);

    auto *valued = new ComboBox(page);
    valued->addItems(galleryComboRows());
    valued->setCurrentIndex(3);
    grid->addWidget(new BodyLabel(QStringLiteral("With a value"), page), 0, 1);
    grid->addWidget(valued, 1, 1, Qt::AlignLeft);

    auto *disabled = new ComboBox(page);
    disabled->addItems(galleryComboRows());
    disabled->setEnabled(false);
    grid->addWidget(new BodyLabel(QStringLiteral("Disabled"), page), 0, 2);
    grid->addWidget(disabled, 1, 2, Qt::AlignLeft);

    // The open drop-down of the valued box, built as an opening builds it, frozen into a picture.
    ComboBoxMenu *menu = valued->createComboMenu();
    // One action per item, in item order, keeps action and item indices equal; the at() calls
    // below rely on that, with currentIndex() being 3 here.
    for (int i = 0; i < valued->count(); ++i)
        menu->addAction(valued->itemIcon(i), valued->itemText(i));
    menu->menuActions().at(4)->setEnabled(false);
    // The page has not been laid out yet, so the width comes from the size hint rather than from
    // the box's geometry.
    menu->view()->setMinimumWidth(valued->sizeHint().width());
    menu->setMaxVisibleItems(5);
    menu->setDefaultAction(menu->menuActions().at(valued->currentIndex()));
    grid->addWidget(new BodyLabel(QStringLiteral("Open menu (5 rows, current row, disabled MQTT)"), page), 2, 0, 1, 2);
    grid->addWidget(menuPicture(menu, page), 3, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);

    auto *acrylicMenu = new AcrylicComboBoxMenu(page);
    // The first three rows only, so at(1) below marks Modbus RTU.
    for (const QString &row : galleryComboRows().mid(0, 3))
        acrylicMenu->addAction(row);
    acrylicMenu->setDefaultAction(acrylicMenu->menuActions().at(1));
    grid->addWidget(new BodyLabel(QStringLiteral("Acrylic menu"), page), 2, 2);
    grid->addWidget(menuPicture(acrylicMenu, page), 3, 2, Qt::AlignLeft | Qt::AlignTop);

    auto *editable = new EditableComboBox(page);
    editable->addItems(galleryComboRows());
    editable->setCurrentIndex(-2);
    // Set after the index, so the typed text is the last value written; it matches none of the
    // rows.
    editable->setText(QStringLiteral("Modbus ASCII"));
    editable->setClearButtonEnabled(true);
    editable->setFixedWidth(220);
    grid->addWidget(new BodyLabel(QStringLiteral("Editable, typed text"), page), 4, 0);
    grid->addWidget(editable, 5, 0, Qt::AlignLeft);

    auto *editablePlaceholder = new EditableComboBox(page);
    editablePlaceholder->addItems(galleryComboRows());
    editablePlaceholder->setCurrentIndex(-2);
    editablePlaceholder->setPlaceholderText(QStringLiteral("输入或选择"));
    editablePlaceholder->setFixedWidth(220);
    grid->addWidget(new BodyLabel(QStringLiteral("Editable, placeholder"), page), 4, 1);
    grid->addWidget(editablePlaceholder, 5, 1, Qt::AlignLeft);

    auto *model = new ModelComboBox(page);
    model->addItem(QStringLiteral("Pinned row"), icon(LumoraIcon::Pin, Theme::Auto));
    model->addItem(QStringLiteral("Other row"));
    grid->addWidget(new BodyLabel(QStringLiteral("Model box with icon"), page), 4, 2);
    grid->addWidget(model, 5, 2, Qt::AlignLeft);

    // Row 6 and column 3 hold no widget and take the spare space, which keeps the samples packed
    // at the top left.
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(3, 1);
    page->resize(760, 520);
    return page;
}

} // namespace LumoraQt::gallery
