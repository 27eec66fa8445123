#include "designer/properties/binding_key_edit.h"

#include "kit/combo/combo_box.h"
#include "kit/edit/completer_menu.h"
#include "kit/menu/round_menu.h"

#include <QActionEvent>
#include <QCompleter>
#include <QStandardItemModel>

namespace tmsl {

BindingKeyEdit::BindingKeyEdit(QWidget *parent) : LumoraQt::EditableComboBox(parent)
{
    m_model = new QStandardItemModel(this);
    auto *completer = new QCompleter(m_model, this);
    // Matching runs on the labels, so "pump" finds a point labelled "Level · Pump (m)".
    completer->setCompletionRole(Qt::UserRole);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setMaxVisibleItems(12);
    setCompleter(completer);
    setMaxVisibleItems(12);
}

void BindingKeyEdit::setNames(const QStringList &names, const QString &placeholder,
                              const QHash<QString, QString> &labels)
{
    setPlaceholderText(placeholder);
    // The visibility pass calls this after every keystroke; equal content must not reset the model
    // under an open completion popup.
    if (names == m_names && labels == m_labels)
        return;
    const bool wasBlocked = blockSignals(true);
    const QString typed = text();
    const int cursor = cursorPosition();
    clear();
    m_model->clear();
    m_names = names;
    m_labels = labels;
    for (const QString &name : names) {
        addItem(name);
        auto *row = new QStandardItem(name);
        row->setData(labels.value(name, name), Qt::UserRole);
        m_model->appendRow(row);
    }
    // The first item selects itself; the box must hold only what was typed.
    setCurrentIndex(-1);
    setText(typed);
    setCursorPosition(qMin(cursor, int(typed.size())));
    blockSignals(wasBlocked);
}

bool BindingKeyEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ActionAdded && qobject_cast<LumoraQt::RoundMenu *>(watched)) {
        QAction *action = static_cast<QActionEvent *>(event)->action();
        const auto label = m_labels.constFind(action ? action->text() : QString());
        if (action && label != m_labels.cend())
            action->setText(label.value());
    }
    return LumoraQt::EditableComboBox::eventFilter(watched, event);
}

LumoraQt::CompleterMenu *BindingKeyEdit::createCompleterMenu()
{
    LumoraQt::CompleterMenu *menu = LumoraQt::EditableComboBox::createCompleterMenu();
    menu->installEventFilter(this);
    return menu;
}

LumoraQt::ComboBoxMenu *BindingKeyEdit::createComboMenu()
{
    LumoraQt::ComboBoxMenu *menu = LumoraQt::EditableComboBox::createComboMenu();
    menu->installEventFilter(this);
    return menu;
}

} // namespace tmsl
