/*
 * Builds the edit page: line edits at rest, focused, with actions, and in search and password
 * form, then completion popups, an edit menu and multi-line edits. Samples that need no focus are
 * live widgets; focused ones pass through focusedPicture(), which consumes the edit and returns an
 * image. Popups and the menu are drawn by menuPicture(). A running row counter places everything,
 * so sections have to be added in the order they appear.
 */
#include "gallery_pages.h"

#include "kit/edit/completer_menu.h"
#include "kit/edit/edit_menu.h"
#include "kit/edit/line_edit.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace LumoraQt::gallery {

namespace {

// The underline, the clear button and the error colour show only while an edit has the focus,
// and a window has one focus: each focused sample is drawn in a window of its own and shown as
// a picture.
QLabel *focusedPicture(QWidget *edit, QWidget *page, const QSize &size)
{
    // The window is on the stack and becomes the edit's parent, so the edit is destroyed on
    // return. Callers must pass a heap-allocated edit and must not use it afterwards.
    QWidget window;
    window.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&window);
    // With no margins the edit fills the window, so the size passed in is the size of the edit in
    // the picture.
    layout->setContentsMargins(0, 0, 0, 0);
    edit->setParent(&window);
    layout->addWidget(edit);
    window.resize(size);
    window.show();
    // Keyboard focus belongs to the active window, so the window is activated before the edit asks
    // for focus. The event pass that follows lets the focus change and the layout take effect
    // before the grab.
    QApplication::setActiveWindow(&window);
    edit->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    auto *picture = new QLabel(page);
    picture->setPixmap(window.grab());
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return picture;
}

QLabel *caption(const QString &text, QWidget *page)
{
    return new CaptionLabel(text, page);
}

// A completion popup laid out as the edit opens it: below (dropDown) or above the edit.
QWidget *completerSample(bool dropDown, QWidget *page)
{
    // The box stands in for the spot on the page where edit and popup meet; zero margins and
    // spacing make them touch.
    auto *box = new QWidget(page);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *edit = new LineEdit(QStringLiteral("te"), box);
    edit->setFixedWidth(220);
    auto *menu = new CompleterMenu(edit);
    // The flags are passed along because setParent() with a parent alone would clear the window
    // flags and turn the popup into an embedded child widget.
    menu->setParent(page, menu->windowFlags());
    menu->setItems({QStringLiteral("temperature"), QStringLiteral("temperature_max"), QStringLiteral("test_point"),
                    QStringLiteral("通道 text")});
    // At least as wide as the edit, 220 pixels here, since setFixedWidth() has already resized it.
    menu->view()->setMinimumWidth(edit->width());
    menu->view()->setCurrentRow(1);
    // Has to be set before menuPicture(), which takes the image at once; a later change would not
    // reach the picture.
    menu->view()->setProperty("dropDown", dropDown);
    QLabel *popup = menuPicture(menu, page);
    if (dropDown) {
        layout->addWidget(edit);
        layout->addWidget(popup);
    } else {
        layout->addWidget(popup);
        layout->addWidget(edit);
    }
    return box;
}

} // namespace

QWidget *editPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->setHorizontalSpacing(24);
    // The grid row being filled. Captions advance it straight away; in a sample row only the last
    // widget does. The first caption goes to row 0, the three edits below it to row 1, and the
    // next caption to row 2.
    int row = 0;

    // Line edits at rest.
    auto *plain = new LineEdit(page);
    plain->setPlaceholderText(QStringLiteral("Placeholder 请输入"));
    plain->setFixedWidth(220);
    auto *filled = new LineEdit(QStringLiteral("192.168.1.10"), page);
    filled->setFixedWidth(220);
    auto *disabled = new LineEdit(QStringLiteral("Disabled"), page);
    disabled->setEnabled(false);
    disabled->setFixedWidth(220);
    grid->addWidget(caption(QStringLiteral("Line edits"), page), row++, 0);
    grid->addWidget(plain, row, 0);
    grid->addWidget(filled, row, 1);
    grid->addWidget(disabled, row++, 2);

    // Focused: accent underline with the clear button, the error state, a custom colour.
    auto *focused = new LineEdit(QStringLiteral("Focused"));
    // The edits of this section have no parent, as focusedPicture() puts each into its own window.
    // All states are set beforehand, because the edit is gone after the call.
    focused->setClearButtonEnabled(true);
    auto *error = new LineEdit(QStringLiteral("Error 错误"));
    error->setError(true);
    auto *custom = new LineEdit(QStringLiteral("Custom colour"));
    custom->setCustomFocusedBorderColor(QColor(QStringLiteral("#ff8c00")), QColor(QStringLiteral("#ffb900")));
    grid->addWidget(caption(QStringLiteral("Focused, error, custom underline"), page), row++, 0);
    grid->addWidget(focusedPicture(focused, page, QSize(220, 33)), row, 0);
    grid->addWidget(focusedPicture(error, page, QSize(220, 33)), row, 1);
    grid->addWidget(focusedPicture(custom, page, QSize(220, 33)), row++, 2);

    // Action buttons, search and password.
    auto *actions = new LineEdit(QStringLiteral("With actions"), page);
    actions->setFixedWidth(220);
    // Each action is a child of its edit and is freed with it.
    actions->addAction(new QAction(icon(LumoraIcon::Link), QStringLiteral("Link"), actions), QLineEdit::LeadingPosition);
    actions->addAction(new QAction(icon(LumoraIcon::Send), QStringLiteral("Send"), actions), QLineEdit::TrailingPosition);
    auto *search = new SearchLineEdit(page);
    search->setPlaceholderText(QStringLiteral("Search 搜索"));
    search->setFixedWidth(220);
    auto *password = new PasswordLineEdit(page);
    password->setText(QStringLiteral("secret"));
    password->setFixedWidth(220);
    grid->addWidget(caption(QStringLiteral("Actions, search, password"), page), row++, 0);
    grid->addWidget(actions, row, 0);
    grid->addWidget(search, row, 1);
    grid->addWidget(password, row++, 2);

    // These two are pictured with focus and so get no parent, while the acrylic edit beside them
    // stays live on the page.
    auto *focusedSearch = new SearchLineEdit;
    focusedSearch->setText(QStringLiteral("pump"));
    auto *shown = new PasswordLineEdit;
    shown->setText(QStringLiteral("revealed"));
    shown->setPasswordVisible(true);
    auto *acrylic = new AcrylicLineEdit(QStringLiteral("Acrylic"), page);
    acrylic->setFixedWidth(220);
    grid->addWidget(focusedPicture(focusedSearch, page, QSize(220, 33)), row, 0);
    grid->addWidget(focusedPicture(shown, page, QSize(220, 33)), row, 1);
    grid->addWidget(acrylic, row++, 2);

    // Completion popups opened down and up, and the edit menu.
    grid->addWidget(caption(QStringLiteral("Completion down and up, edit menu"), page), row++, 0);
    grid->addWidget(completerSample(true, page), row, 0, Qt::AlignTop);
    grid->addWidget(completerSample(false, page), row, 1, Qt::AlignTop);
    // The menu is created and drawn while the clipboard holds text and the edit has a selection,
    // so actions that depend on either can show as available. The clipboard is emptied only after
    // the picture is taken. It is shared by the whole application, so text placed there earlier is
    // lost.
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    auto *menuEdit = new LineEdit(QStringLiteral("selected text"), page);
    // Serves only as the menu's target and is kept out of the layout, so it is hidden to stay off
    // the page.
    menuEdit->hide();
    // Selects the eight letters of "selected" and leaves " text" unselected.
    menuEdit->setSelection(0, 8);
    auto *menu = new LineEditMenu(menuEdit);
    menu->createActions();
    grid->addWidget(menuPicture(menu, page), row++, 2, Qt::AlignTop);
    QGuiApplication::clipboard()->clear();

    // Multi-line edits.
    grid->addWidget(caption(QStringLiteral("Multi-line edits"), page), row++, 0);
    // Only the plain text edit is shown focused; its size comes from the picture window and
    // matches the fixed 220 by 110 of the other two.
    auto *plainText = new PlainTextEdit;
    plainText->setPlainText(QStringLiteral("01 03 00 00 00 0A C5 CD\n01 03 14 00 1E 00 2D\n接收 12 bytes"));
    auto *text = new TextEdit(page);
    text->setHtml(QStringLiteral("<b>Alarm</b> at <i>tank 2</i>: level above <span style='color:#c42b1c'>95 %</span>"));
    text->setFixedSize(220, 110);
    auto *browser = new TextBrowser(page);
    browser->setHtml(QStringLiteral("<h3>Help</h3><p>Read-only text with a <a href='#'>link</a>.</p>"));
    browser->setFixedSize(220, 110);
    grid->addWidget(focusedPicture(plainText, page, QSize(220, 110)), row, 0, Qt::AlignTop);
    grid->addWidget(text, row, 1, Qt::AlignTop);
    grid->addWidget(browser, row++, 2, Qt::AlignTop);

    // After the last row++ the counter names an unused row, which takes the spare height.
    grid->setRowStretch(row, 1);
    return page;
}

} // namespace LumoraQt::gallery
