#include "kit/edit/edit_menu.h"

#include "kit/icon.h"
#include "kit/menu/acrylic_menu.h"
#include "kit/style_sheet.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <functional>

namespace LumoraQt {

namespace {

void editMenuAddAction(RoundMenu *menu, const QIcon &icon, const QString &text, QKeySequence::StandardKey shortcut,
                       const std::function<void()> &function)
{
    QAction *action = menu->addAction(icon, text);
    action->setShortcut(QKeySequence(shortcut));
    action->setEnabled(true);
    QObject::connect(action, &QAction::triggered, menu, function);
}

// The entries every edit menu shares, in their fixed order; each runs only when its condition
// holds. Undo ("Cancel") does not ask whether anything can be undone.
struct EditMenuFacts {
    bool readOnly = false;
    bool hasText = false;
    bool hasSelection = false;
    bool canPaste = false;
};

struct EditMenuOperations {
    std::function<void()> cut;
    std::function<void()> copy;
    std::function<void()> paste;
    std::function<void()> undo;
    std::function<void()> selectAll;
};

template <typename Menu>
void editMenuAddEntries(Menu *menu, const EditMenuFacts &facts, const EditMenuOperations &operations)
{
    if (facts.hasText && facts.hasSelection && !facts.readOnly)
        editMenuAddAction(menu, icon(LumoraIcon::Cut), Menu::tr("Cut"), QKeySequence::Cut, operations.cut);
    if (facts.hasText && facts.hasSelection)
        editMenuAddAction(menu, icon(LumoraIcon::Copy), Menu::tr("Copy"), QKeySequence::Copy, operations.copy);
    if (facts.canPaste && !facts.readOnly)
        editMenuAddAction(menu, icon(LumoraIcon::Paste), Menu::tr("Paste"), QKeySequence::Paste, operations.paste);
    if (facts.hasText && !facts.readOnly)
        editMenuAddAction(menu, icon(LumoraIcon::Cancel), Menu::tr("Cancel"), QKeySequence::Undo, operations.undo);
    if (facts.hasText)
        editMenuAddAction(menu, QIcon(), Menu::tr("Select all"), QKeySequence::SelectAll, operations.selectAll);
}

} // namespace

// ---- LineEditMenu ----

LineEditMenu::LineEditMenu(QLineEdit *edit)
    : RoundMenu(QString(), edit)
    , m_edit(edit)
{
    if (edit) {
        m_selectionStart = edit->selectionStart();
        m_selectionLength = int(edit->selectedText().size());
    }
}

void LineEditMenu::restoreSelection()
{
    if (m_edit && m_selectionStart >= 0)
        m_edit->setSelection(m_selectionStart, m_selectionLength);
}

void LineEditMenu::createActions()
{
    clear();
    if (!m_edit)
        return;
    EditMenuFacts facts;
    facts.readOnly = m_edit->isReadOnly();
    facts.hasText = !m_edit->text().isEmpty();
    facts.hasSelection = m_selectionStart >= 0 && m_selectionLength > 0;
    const QClipboard *clipboard = QGuiApplication::clipboard();
    facts.canPaste = clipboard && !clipboard->text(QClipboard::Clipboard).isEmpty();

    // The edit may be gone by the time an entry runs.
    EditMenuOperations operations;
    operations.cut = [this] {
        restoreSelection();
        if (m_edit)
            m_edit->cut();
    };
    operations.copy = [this] {
        restoreSelection();
        if (m_edit)
            m_edit->copy();
    };
    operations.paste = [this] {
        if (m_edit)
            m_edit->paste();
    };
    operations.undo = [this] {
        if (m_edit)
            m_edit->undo();
    };
    operations.selectAll = [this] {
        if (m_edit)
            m_edit->selectAll();
    };
    editMenuAddEntries(this, facts, operations);
}

void LineEditMenu::exec(const QPoint &pos, bool animate, MenuAnimationType type)
{
    createActions();
    if (menuActions().isEmpty()) {
        close();
        return;
    }
    RoundMenu::exec(pos, animate, type);
}

AcrylicLineEditMenu::AcrylicLineEditMenu(QLineEdit *edit)
    : LineEditMenu(edit)
{
    setMenuView(new AcrylicMenuActionListWidget(this));
    LumoraStyleSheet::setRole(this, QStringLiteral("AcrylicLineEditMenu"));
}

// ---- TextEditMenu ----

TextEditMenu::TextEditMenu(QTextEdit *edit)
    : RoundMenu(QString(), edit)
    , m_textEdit(edit)
{
    if (edit) {
        const QTextCursor cursor = edit->textCursor();
        m_selectionStart = cursor.selectionStart();
        m_selectionEnd = cursor.selectionEnd();
    }
}

TextEditMenu::TextEditMenu(QPlainTextEdit *edit)
    : RoundMenu(QString(), edit)
    , m_plainEdit(edit)
    , m_plainTextEdit(true)
{
    if (edit) {
        const QTextCursor cursor = edit->textCursor();
        m_selectionStart = cursor.selectionStart();
        m_selectionEnd = cursor.selectionEnd();
    }
}

QWidget *TextEditMenu::editor() const
{
    if (m_plainTextEdit)
        return m_plainEdit.data();
    return m_textEdit.data();
}

bool TextEditMenu::isReadOnly() const
{
    if (m_plainTextEdit)
        return m_plainEdit && m_plainEdit->isReadOnly();
    return m_textEdit && m_textEdit->isReadOnly();
}

bool TextEditMenu::canPaste() const
{
    if (m_plainTextEdit)
        return m_plainEdit && m_plainEdit->canPaste();
    return m_textEdit && m_textEdit->canPaste();
}

bool TextEditMenu::hasText() const
{
    if (m_plainTextEdit)
        return m_plainEdit && !m_plainEdit->document()->toPlainText().isEmpty();
    return m_textEdit && !m_textEdit->toPlainText().isEmpty();
}

bool TextEditMenu::hasSelection() const
{
    return m_selectionEnd != m_selectionStart;
}

bool TextEditMenu::isUndoAvailable() const
{
    if (m_plainTextEdit)
        return m_plainEdit && m_plainEdit->document()->isUndoAvailable();
    return m_textEdit && m_textEdit->document()->isUndoAvailable();
}

bool TextEditMenu::isRedoAvailable() const
{
    if (m_plainTextEdit)
        return m_plainEdit && m_plainEdit->document()->isRedoAvailable();
    return m_textEdit && m_textEdit->document()->isRedoAvailable();
}

#define TMSL_TEXT_EDIT_MENU_FORWARD(operation)                                                                         \
    void TextEditMenu::operation()                                                                                     \
    {                                                                                                                  \
        if (m_plainTextEdit) {                                                                                         \
            if (m_plainEdit)                                                                                           \
                m_plainEdit->operation();                                                                              \
        } else if (m_textEdit) {                                                                                       \
            m_textEdit->operation();                                                                                   \
        }                                                                                                              \
    }

TMSL_TEXT_EDIT_MENU_FORWARD(undo)
TMSL_TEXT_EDIT_MENU_FORWARD(redo)
TMSL_TEXT_EDIT_MENU_FORWARD(cut)
TMSL_TEXT_EDIT_MENU_FORWARD(copy)
TMSL_TEXT_EDIT_MENU_FORWARD(paste)
TMSL_TEXT_EDIT_MENU_FORWARD(selectAll)

#undef TMSL_TEXT_EDIT_MENU_FORWARD

void TextEditMenu::restoreSelection()
{
    if (!editor() || m_selectionStart < 0)
        return;
    QTextCursor cursor = m_plainTextEdit ? m_plainEdit->textCursor() : m_textEdit->textCursor();
    cursor.setPosition(m_selectionStart);
    cursor.setPosition(m_selectionEnd, QTextCursor::KeepAnchor);
    if (m_plainTextEdit)
        m_plainEdit->setTextCursor(cursor);
    else
        m_textEdit->setTextCursor(cursor);
}

void TextEditMenu::deleteSelection()
{
    restoreSelection();
    if (!editor())
        return;
    QTextCursor cursor = m_plainTextEdit ? m_plainEdit->textCursor() : m_textEdit->textCursor();
    cursor.removeSelectedText();
    if (m_plainTextEdit)
        m_plainEdit->setTextCursor(cursor);
    else
        m_textEdit->setTextCursor(cursor);
}

void TextEditMenu::createActions()
{
    clear();
    if (!editor())
        return;
    EditMenuFacts facts;
    facts.readOnly = isReadOnly();
    facts.hasText = hasText();
    facts.hasSelection = hasSelection();
    facts.canPaste = canPaste();

    EditMenuOperations operations;
    operations.cut = [this] {
        restoreSelection();
        cut();
    };
    operations.copy = [this] {
        restoreSelection();
        copy();
    };
    operations.paste = [this] { paste(); };
    operations.undo = [this] { undo(); };
    operations.selectAll = [this] { selectAll(); };
    editMenuAddEntries(this, facts, operations);
}

void TextEditMenu::exec(const QPoint &pos, bool animate, MenuAnimationType type)
{
    createActions();
    if (menuActions().isEmpty()) {
        close();
        return;
    }
    RoundMenu::exec(pos, animate, type);
}

} // namespace LumoraQt
