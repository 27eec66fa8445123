// The combo box whose drop-down is painted on a blurred copy of the screen behind it.
#pragma once

#include "kit/combo/combo_box.h"
#include "kit/menu/acrylic_menu.h"

namespace LumoraQt {

// The acrylic list with the padding of the plain combo list.
class AcrylicComboMenuActionListWidget : public AcrylicMenuActionListWidget {
    Q_OBJECT
public:
    explicit AcrylicComboMenuActionListWidget(QWidget *parent = nullptr);
};

class AcrylicComboBoxMenu : public ComboBoxMenu {
    Q_OBJECT
public:
    explicit AcrylicComboBoxMenu(QWidget *parent = nullptr);
};

class AcrylicComboBox : public ComboBox {
    Q_OBJECT
public:
    explicit AcrylicComboBox(QWidget *parent = nullptr);
    ComboBoxMenu *createComboMenu() override;
};

} // namespace LumoraQt
