#include "kit/edit/completer_menu.h"

#include "kit/edit/line_edit.h"
#include "kit/menu/acrylic_menu.h"
#include "kit/style_sheet.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QStyle>

namespace LumoraQt {

CompleterMenu::CompleterMenu(LineEdit *lineEdit)
    : RoundMenu(QString(), nullptr)
    , m_lineEdit(lineEdit)
{
    view()->setViewportPadding(0, 2, 0, 6);
    setUpCompletionView();
    setItemHeight(33);
    installEventFilter(this);
}

void CompleterMenu::setUpCompletionView()
{
    MenuActionListWidget *list = view();
    list->setObjectName(QStringLiteral("completerListWidget"));
    list->setItemDelegate(new IndicatorMenuItemDelegate(list));
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

bool CompleterMenu::setCompletion(QAbstractItemModel *model, int column)
{
    m_indexes.clear();
    QStringList texts;
    if (model) {
        const int rows = model->rowCount();
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model->index(row, column);
            texts.append(index.data(Qt::DisplayRole).toString());
            m_indexes.append(index);
        }
    }
    if (texts == m_items && isVisible())
        return false;
    setItems(texts);
    return true;
}

void CompleterMenu::setItems(const QStringList &items)
{
    const QList<QAction *> old = menuActions();
    clear();
    for (QAction *action : old) {
        if (action->parent() == this)
            action->deleteLater();
    }
    m_items = items;
    for (int row = 0; row < items.size(); ++row) {
        QAction *action = addAction(items.at(row));
        connect(action, &QAction::triggered, this, [this, action, row] { onItemClicked(action, row); });
    }
}

void CompleterMenu::popup()
{
    if (m_items.isEmpty()) {
        close();
        return;
    }
    LineEdit *edit = m_lineEdit.data();
    if (!edit)
        return;
    MenuActionListWidget *list = view();
    if (list->width() < edit->width()) {
        list->setMinimumWidth(edit->width());
        adjustSize();
    }

    const QMargins margins = layout()->contentsMargins();
    const int x = edit->width() / 2 - width() / 2 + margins.left();
    const QPoint down = edit->mapToGlobal(QPoint(x, edit->height() - margins.top() + 2));
    const QPoint up = edit->mapToGlobal(QPoint(x, 7));
    const int downHeight = list->heightForAnimation(down, MenuAnimationType::FadeInDropDown);
    const int upHeight = list->heightForAnimation(up, MenuAnimationType::FadeInPullUp);
    const bool dropDown = downHeight >= upHeight;
    const QPoint pos = dropDown ? down : up;
    const MenuAnimationType type = dropDown ? MenuAnimationType::FadeInDropDown : MenuAnimationType::FadeInPullUp;

    list->adjustItemsSize(pos, type);
    list->setProperty("dropDown", dropDown);
    list->style()->unpolish(list);
    list->style()->polish(list);
    list->update();
    adjustSize();
    exec(pos, true, type);

    // The text keeps the keyboard: the popup only shows candidates.
    list->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::NoFocus);
    if (m_lineEdit)
        m_lineEdit->setFocus(Qt::OtherFocusReason);
}

bool CompleterMenu::eventFilter(QObject *watched, QEvent *event)
{
    // A key the list ignores climbs back to the menu; it was handled here already.
    if (watched != this || event->type() != QEvent::KeyPress || m_forwardingKey)
        return RoundMenu::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Typing goes on in the edit; the list then moves its current row on the navigation keys.
    if (m_lineEdit)
        QCoreApplication::sendEvent(m_lineEdit.data(), key);
    m_forwardingKey = true;
    QCoreApplication::sendEvent(view(), key);
    m_forwardingKey = false;

    if (key->key() == Qt::Key_Escape) {
        close();
        return false;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const int row = view()->currentRow();
        if (row >= 0 && row < m_items.size()) {
            close();
            onCompletionItemSelected(m_items.at(row), row);
            return true;
        }
    }
    return RoundMenu::eventFilter(watched, event);
}

void CompleterMenu::onItemClicked(QAction *action, int row)
{
    const QString text = row >= 0 && row < m_items.size() ? m_items.at(row) : (action ? action->text() : QString());
    onCompletionItemSelected(text, row);
}

void CompleterMenu::onCompletionItemSelected(const QString &text, int row)
{
    if (m_lineEdit)
        m_lineEdit->setText(text);
    Q_EMIT activated(text);
    if (row >= 0 && row < m_indexes.size())
        Q_EMIT indexActivated(m_indexes.at(row));
}

AcrylicCompleterMenu::AcrylicCompleterMenu(LineEdit *lineEdit)
    : CompleterMenu(lineEdit)
{
    setMenuView(new AcrylicCompleterMenuActionListWidget(this));
    setUpCompletionView();
    view()->setItemHeight(33);
    LumoraStyleSheet::setRole(this, QStringLiteral("AcrylicCompleterMenu"));
}

} // namespace LumoraQt
