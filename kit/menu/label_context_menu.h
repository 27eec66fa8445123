// The context menu of the kit's selectable labels: "Copy" for a selection and "Select all".
#pragma once

#include "kit/menu/round_menu.h"

#include <QPointer>

class QLabel;

namespace LumoraQt {

class LabelContextMenu : public RoundMenu {
    Q_OBJECT
public:
    // The label becomes the menu's parent widget; a null label gives a menu that closes at once.
    explicit LabelContextMenu(QLabel *label);

    QLabel *label() const { return m_label; }
    // The selection remembered when the actions were last created; copying uses this copy.
    QString selectedText() const { return m_selectedText; }
    QAction *copyAction() const { return m_copyAction; }
    QAction *selectAllAction() const { return m_selectAllAction; }

    void copySelection();
    void selectAllText();
    // Rebuilds the rows from the label's selection: "Select all" alone, or "Copy" then "Select all".
    void createActions();
    // Shows the menu when it has actions, otherwise closes it.
    void exec(const QPoint &pos, bool ani = true, MenuAnimationType aniType = MenuAnimationType::FadeInDropDown);

private:
    QPointer<QLabel> m_label;
    QString m_selectedText;
    QAction *m_copyAction = nullptr;
    QAction *m_selectAllAction = nullptr;
};

} // namespace LumoraQt
