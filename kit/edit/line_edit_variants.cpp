// The search, password and acrylic forms of the line edit.
#include "kit/edit/completer_menu.h"
#include "kit/edit/edit_menu.h"
#include "kit/edit/line_edit.h"
#include "kit/style_sheet.h"

#include <QEvent>

namespace LumoraQt {

// ---- SearchLineEdit ----

SearchLineEdit::SearchLineEdit(QWidget *parent)
    : LineEdit(parent)
{
    m_searchButton = new LineEditButton(LumoraIcon::Search, this);
    // hBoxLayout() builds the clear button first, so the row reads clear, search although the
    // search button was created earlier.
    hBoxLayout()->addWidget(m_searchButton, 0, Qt::AlignRight);
    setClearButtonEnabled(true);
    // One more than the 30 + 28 = 58 set just above; the next setClearButtonEnabled() call
    // replaces it.
    setTextMargins(0, 0, 59, 0);
    connect(m_searchButton, &QToolButton::clicked, this, &SearchLineEdit::search);
    // After the base connection to clear(): the text is empty when clearSignal arrives.
    connect(clearButton(), &QToolButton::clicked, this, &SearchLineEdit::clearSignal);
    LumoraStyleSheet::setRole(this, QStringLiteral("SearchLineEdit"));
}

void SearchLineEdit::search()
{
    const QString text = this->text().trimmed();
    // A field of blanks counts as empty: "  tea " sends "tea", while three blanks send clearSignal
    // and stay in the field.
    if (!text.isEmpty())
        Q_EMIT searchSignal(text);
    else
        Q_EMIT clearSignal();
}

void SearchLineEdit::setClearButtonEnabled(bool enabled)
{
    // The base setter would count the action buttons and leave out the search button, so the flag
    // is stored directly.
    storeClearButtonEnabled(enabled);
    setTextMargins(0, 0, 30 + (enabled ? 28 : 0), 0);
}

// ---- PasswordLineEdit ----

PasswordLineEdit::PasswordLineEdit(QWidget *parent)
    : LineEdit(parent)
{
    // Made before setClearButtonEnabled() runs below, because that override reads m_viewButton.
    m_viewButton = new LineEditButton(LumoraIcon::View, this);
    setEchoMode(QLineEdit::Password);
    setContextMenuPolicy(Qt::NoContextMenu);
    hBoxLayout()->addWidget(m_viewButton, 0, Qt::AlignRight);
    setClearButtonEnabled(false);
    m_viewButton->installEventFilter(this);
    m_viewButton->setIconSize(QSize(13, 13));
    m_viewButton->setFixedSize(29, 25);
    LumoraStyleSheet::setRole(this, QStringLiteral("PasswordLineEdit"));
}

bool PasswordLineEdit::isPasswordVisible() const
{
    return echoMode() == QLineEdit::Normal;
}

void PasswordLineEdit::setPasswordVisible(bool visible)
{
    setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
}

bool PasswordLineEdit::isViewPasswordButtonVisible() const
{
    return !m_viewButton->isHidden();
}

void PasswordLineEdit::setViewPasswordButtonVisible(bool visible)
{
    m_viewButton->setVisible(visible);
    // Passes the flag back unchanged, just to recompute the margins; the visibility must be set
    // first because that code reads it.
    setClearButtonEnabled(isClearButtonEnabled());
}

void PasswordLineEdit::setClearButtonEnabled(bool enabled)
{
    storeClearButtonEnabled(enabled);
    // isHidden() reports hiding of the button itself, so the eye button counts even while the
    // field is not on screen yet. Both buttons give 58, the eye alone 30, the clear button alone
    // 28.
    setTextMargins(0, 0, (enabled ? 28 : 0) + (m_viewButton->isHidden() ? 0 : 30), 0);
}

bool PasswordLineEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_viewButton || !isEnabled())
        return LineEdit::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress)
        setPasswordVisible(true);
    else if (event->type() == QEvent::MouseButtonRelease)
        setPasswordVisible(false);
    // Press and release are passed on rather than swallowed, so the button still handles them and
    // shows its pressed look.
    return LineEdit::eventFilter(watched, event);
}

QVariant PasswordLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImEnabled)
        return false;
    return LineEdit::inputMethodQuery(query);
}

// ---- Acrylic forms ----

AcrylicLineEdit::AcrylicLineEdit(QWidget *parent)
    : LineEdit(parent)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("AcrylicLineEdit"));
}

AcrylicLineEdit::AcrylicLineEdit(const QString &text, QWidget *parent)
    : AcrylicLineEdit(parent)
{
    // The signals are connected by now, but the clear button is off and setText() emits no
    // textEdited, so neither button nor popup appears.
    setText(text);
}

CompleterMenu *AcrylicLineEdit::createCompleterMenu()
{
    return new AcrylicCompleterMenu(this);
}

LineEditMenu *AcrylicLineEdit::createContextMenu()
{
    return new AcrylicLineEditMenu(this);
}

AcrylicSearchLineEdit::AcrylicSearchLineEdit(QWidget *parent)
    : SearchLineEdit(parent)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("AcrylicSearchLineEdit"));
}

// This class derives from SearchLineEdit, not from AcrylicLineEdit, so it needs its own overrides
// of both factories.
CompleterMenu *AcrylicSearchLineEdit::createCompleterMenu()
{
    return new AcrylicCompleterMenu(this);
}

LineEditMenu *AcrylicSearchLineEdit::createContextMenu()
{
    return new AcrylicLineEditMenu(this);
}

} // namespace LumoraQt
