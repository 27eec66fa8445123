// The right-click menus of text inputs: built when opened, holding only the entries that make
// sense for the editor's state (Cut, Copy, Paste, "Cancel" = undo, Select all), deleted on close.
#pragma once

#include "kit/menu/round_menu.h"

#include <QPointer>

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

namespace LumoraQt {

// A child of its edit. The selection is captured at construction: Cut and Copy act on that
// range even when the edit's selection changed while the menu was open.
class LineEditMenu : public RoundMenu {
    Q_OBJECT
public:
    explicit LineEditMenu(QLineEdit *edit);

    // Null once the edit is gone.
    QLineEdit *editor() const { return m_edit.data(); }
    int capturedSelectionStart() const { return m_selectionStart; }
    int capturedSelectionLength() const { return m_selectionLength; }
    void restoreSelection();
    // Clears the menu and adds the entries the edit's state allows; none without an edit.
    void createActions();
    // With no entries the menu closes at once (deleting itself when delete-on-close is set) and
    // nothing is shown. Hides RoundMenu::exec, which is not virtual.
    void exec(const QPoint &pos, bool animate = true, MenuAnimationType type = MenuAnimationType::FadeInDropDown);

private:
    QPointer<QLineEdit> m_edit;
    int m_selectionStart = -1;
    int m_selectionLength = 0;
};

class AcrylicLineEditMenu : public LineEditMenu {
    Q_OBJECT
public:
    explicit AcrylicLineEditMenu(QLineEdit *edit);
};

// For a QTextEdit (TextEdit, TextBrowser) or a QPlainTextEdit; uses that edit's own operations.
class TextEditMenu : public RoundMenu {
    Q_OBJECT
public:
    explicit TextEditMenu(QTextEdit *edit);
    explicit TextEditMenu(QPlainTextEdit *edit);

    // The edit of either kind; null once it is gone.
    QWidget *editor() const;
    bool isPlainTextEdit() const { return m_plainTextEdit; }
    int capturedSelectionStart() const { return m_selectionStart; }
    int capturedSelectionEnd() const { return m_selectionEnd; }

    bool isReadOnly() const;
    bool canPaste() const;
    bool hasText() const;
    bool hasSelection() const;
    bool isUndoAvailable() const;
    bool isRedoAvailable() const;
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();
    void restoreSelection();
    void deleteSelection();

    void createActions();
    // As LineEditMenu::exec.
    void exec(const QPoint &pos, bool animate = true, MenuAnimationType type = MenuAnimationType::FadeInDropDown);

private:
    QPointer<QTextEdit> m_textEdit;
    QPointer<QPlainTextEdit> m_plainEdit;
    bool m_plainTextEdit = false;
    int m_selectionStart = -1;
    int m_selectionEnd = -1;
};

} // namespace LumoraQt
