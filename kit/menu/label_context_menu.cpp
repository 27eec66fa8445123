#include "kit/menu/label_context_menu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

namespace LumoraQt {

LabelContextMenu::LabelContextMenu(QLabel *label)
    : RoundMenu(QString(), label)
    , m_label(label)
{
    if (label)
        m_selectedText = label->selectedText();
    m_copyAction = new QAction(tr("Copy"), this);
    m_copyAction->setShortcut(QKeySequence::Copy);
    // The action is the context: QMenu cuts every action-to-menu connection when a row goes, and
    // createActions rebuilds the rows.
    connect(m_copyAction, &QAction::triggered, m_copyAction, [this] { copySelection(); });
    m_selectAllAction = new QAction(tr("Select all"), this);
    m_selectAllAction->setShortcut(QKeySequence::SelectAll);
    connect(m_selectAllAction, &QAction::triggered, m_selectAllAction, [this] { selectAllText(); });
}

void LabelContextMenu::copySelection()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_selectedText);
}

void LabelContextMenu::selectAllText()
{
    if (m_label)
        m_label->setSelection(0, int(m_label->text().size()));
}

void LabelContextMenu::createActions()
{
    clear();
    if (!m_label)
        return;
    m_selectedText = m_label->selectedText();
    if (m_selectedText.isEmpty()) {
        addAction(m_selectAllAction);
    } else {
        addAction(m_copyAction);
        addAction(m_selectAllAction);
    }
}

void LabelContextMenu::exec(const QPoint &pos, bool ani, MenuAnimationType aniType)
{
    createActions();
    if (menuActions().isEmpty()) {
        close();
        return;
    }
    RoundMenu::exec(pos, ani, aniType);
}

} // namespace LumoraQt
