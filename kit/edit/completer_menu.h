// The drop-down list of completion candidates of a LineEdit: rows are menu actions, the keyboard
// focus stays on the edit and a chosen row becomes the edit's text.
#pragma once

#include "kit/menu/round_menu.h"

#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>

class QAbstractItemModel;

namespace LumoraQt {

class LineEdit;

// Has no parent widget: the line edit that made it deletes it.
class CompleterMenu : public RoundMenu {
    Q_OBJECT
public:
    explicit CompleterMenu(LineEdit *lineEdit);

    // Null once the edit is gone.
    LineEdit *lineEdit() const { return m_lineEdit.data(); }
    QStringList items() const { return m_items; }
    QList<QModelIndex> indexes() const { return m_indexes; }

    // Reads the display texts of the column's top-level rows. False (rows untouched) when they
    // equal the rows shown and the popup is open; true otherwise, when it should be (re)opened.
    // A null model gives no candidates.
    bool setCompletion(QAbstractItemModel *model, int column = 0);
    // Replaces the rows; the previous row actions are deleted later.
    void setItems(const QStringList &items);
    // Opens below the edit, or above it when there is more room there; closes without rows.
    void popup();

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void activated(const QString &text);
    void indexActivated(const QModelIndex &index);

public Q_SLOTS:
    void onItemClicked(QAction *action, int row);
    // Sets the edit's text (no new completion pass), emits activated, then indexActivated when
    // the row has a stored index.
    void onCompletionItemSelected(const QString &text, int row);

protected:
    // The list view set-up shared by both looks.
    void setUpCompletionView();

private:
    QPointer<LineEdit> m_lineEdit;
    QStringList m_items;
    QList<QModelIndex> m_indexes;
};

// The same popup on a blurred copy of the screen behind it.
class AcrylicCompleterMenu : public CompleterMenu {
    Q_OBJECT
public:
    explicit AcrylicCompleterMenu(LineEdit *lineEdit);
};

} // namespace LumoraQt
