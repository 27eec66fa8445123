/*
 * Gives the combo box an acrylic drop-down by overriding createComboMenu, the factory the base
 * class calls when it needs a menu; items, selection and opening stay with ComboBox.
 */
#include "kit/combo/acrylic_combo_box.h"

#include "kit/combo/combo_box_p.h"
#include "kit/style_sheet.h"

namespace LumoraQt {

AcrylicComboMenuActionListWidget::AcrylicComboMenuActionListWidget(QWidget *parent)
    : AcrylicMenuActionListWidget(parent)
{
    setViewportPadding(0, 2, 0, 6);
}

AcrylicComboBoxMenu::AcrylicComboBoxMenu(QWidget *parent)
    : ComboBoxMenu(parent)
{
    // The base constructor configured the view it had then, so padding, scroll bars, delegate and
    // object name are set again on this one.
    auto *acrylicView = new AcrylicComboMenuActionListWidget(this);
    setMenuView(acrylicView);
    acrylicView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Private::showVerticalOverlayScrollBar(acrylicView);
    acrylicView->setItemDelegate(new IndicatorMenuItemDelegate(acrylicView));
    acrylicView->setObjectName(QStringLiteral("comboListWidget"));
    setItemHeight(33);
    LumoraStyleSheet::setRole(this, QStringLiteral("AcrylicComboBoxMenu"));
}

AcrylicComboBox::AcrylicComboBox(QWidget *parent)
    : ComboBox(parent)
{
    // Runs after the base constructor has set the "ComboBox" role.
    LumoraStyleSheet::setSharedRole(this, QStringLiteral("AcrylicComboBox"));
}

ComboBoxMenu *AcrylicComboBox::createComboMenu()
{
    return new AcrylicComboBoxMenu(this);
}

} // namespace LumoraQt
