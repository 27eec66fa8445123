// The kit's single-line text input with its row of small buttons, the focus underline, the error
// state and completion through a weakly held QCompleter; its search, password and acrylic forms.
#pragma once

#include "kit/icon.h"

#include <QColor>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QToolButton>

Q_MOC_INCLUDE("kit/edit/completer_menu.h")

class QCompleter;

namespace LumoraQt {

class CompleterMenu;
class LineEditMenu;

// The flat icon button of a line edit's button row. Its QToolButton icon stays empty: the base
// paints only the sheet background and the button paints its icon itself.
class LineEditButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(QAction *action READ action WRITE setAction)
public:
    // Paints the kit icon themed at paint time ("#656565" tint in the light theme).
    LineEditButton(LumoraIcon icon, QWidget *parent = nullptr);
    // Paints the icon in its own colours.
    LineEditButton(const QIcon &icon, QWidget *parent = nullptr);

    // Both switch the button to plain-icon painting.
    void setIcon(const QIcon &icon);
    void setCustomIcon(const QIcon &icon);
    QIcon buttonIcon() const { return m_icon; }
    LumoraIcon lumoraIcon() const { return m_lumoraIcon; }
    bool paintsLumoraIcon() const { return m_paintsLumoraIcon; }

    // Mirrors the action: its icon, tool tip, enabled, checkable and checked state now and on
    // every change; a click triggers it and its toggling checks the button. Not owned.
    void setAction(QAction *action);
    QAction *action() const { return m_action; }
    bool isPressed() const { return m_pressed; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void init();
    void copyActionState();

    QIcon m_icon;
    LumoraIcon m_lumoraIcon = LumoraIcon::Close;
    bool m_paintsLumoraIcon = false;
    QPointer<QAction> m_action;
    bool m_pressed = false;
};

// 33 px high, kit font, buttons inside the right edge. setClearButtonEnabled, isClearButtonEnabled,
// setCompleter, completer and addAction hide QLineEdit's functions of those names (which are not
// virtual): QLineEdit's own clear button and completer popup are never used.
class LineEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool isClearButtonEnabled READ isClearButtonEnabled WRITE setClearButtonEnabled)
    Q_PROPERTY(bool isError READ isError WRITE setError)
    Q_PROPERTY(QColor lightFocusedBorderColor READ lightFocusedBorderColor WRITE setLightFocusedBorderColor)
    Q_PROPERTY(QColor darkFocusedBorderColor READ darkFocusedBorderColor WRITE setDarkFocusedBorderColor)
    Q_PROPERTY(LumoraQt::LineEditButton *clearButton READ clearButton)
    Q_PROPERTY(QHBoxLayout *hBoxLayout READ hBoxLayout)
    Q_PROPERTY(LumoraQt::CompleterMenu *completerMenu READ completerMenu)
public:
    explicit LineEdit(QWidget *parent = nullptr);
    LineEdit(const QString &text, QWidget *parent = nullptr);
    // Deletes the completion popup when it still exists and nobody gave it a parent.
    ~LineEdit() override;

    // Stores the flag and recomputes the text margins; shows or hides nothing by itself.
    virtual void setClearButtonEnabled(bool enabled);
    bool isClearButtonEnabled() const { return m_clearButtonEnabled; }

    void setError(bool error);
    bool isError() const { return m_error; }

    // An invalid colour stands for the accent colour.
    void setLightFocusedBorderColor(const QColor &color);
    void setDarkFocusedBorderColor(const QColor &color);
    void setCustomFocusedBorderColor(const QColor &light, const QColor &dark);
    QColor lightFocusedBorderColor() const { return m_lightFocusedBorderColor; }
    QColor darkFocusedBorderColor() const { return m_darkFocusedBorderColor; }
    // The underline colour now: the error colour in the error state, else the custom colour of
    // the effective theme, else the accent.
    QColor focusedBorderColor() const;

    // Never owned; a destroyed completer stops completion silently.
    void setCompleter(QCompleter *completer);
    QCompleter *completer() const;
    // Ignored while no live completer is set; otherwise forwards the popup's signals to the
    // completer's activated signals and keeps the popup weakly.
    virtual void setCompleterMenu(CompleterMenu *menu);
    CompleterMenu *completerMenu() const;
    virtual CompleterMenu *createCompleterMenu();
    // A new menu for this edit, owned by the caller (its parent is the edit).
    virtual LineEditMenu *createContextMenu();

    // Shows the action as a button of the row: trailing buttons stand after the clear button,
    // leading ones hug the left edge. The action is not owned.
    void addAction(QAction *action, QLineEdit::ActionPosition position = QLineEdit::TrailingPosition);
    void addActions(const QList<QAction *> &actions, QLineEdit::ActionPosition position = QLineEdit::TrailingPosition);

    // The clear button and the row are made complete on first request: the button is built when
    // first asked for or first shown, so a form of many edits does not style hidden buttons.
    LineEditButton *clearButton() const;
    QHBoxLayout *hBoxLayout() const;
    QList<LineEditButton *> leftButtons() const { return m_leftButtons; }
    QList<LineEditButton *> rightButtons() const { return m_rightButtons; }
    // Left 30 per leading button; right 30 per trailing button plus 28 with the clear button.
    void adjustTextMargins();

Q_SIGNALS:
    void focusIn();
    void focusOut();

protected:
    // Waits with the first style change for the first polish (Private::deferStyleChange).
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

    // For the variants that compute the margins themselves.
    void storeClearButtonEnabled(bool enabled) { m_clearButtonEnabled = enabled; }

private Q_SLOTS:
    void onTextChanged(const QString &text);
    void onTextEdited(const QString &text);
    void showCompleterMenu();

private:
    void init();
    void showClearButton(bool shown);

    QHBoxLayout *m_hBoxLayout = nullptr;
    LineEditButton *m_clearButton = nullptr;
    bool m_styleChangeDue = false;
    bool m_clearButtonEnabled = false;
    QList<LineEditButton *> m_leftButtons;
    QList<LineEditButton *> m_rightButtons;
    bool m_error = false;
    QColor m_lightFocusedBorderColor;
    QColor m_darkFocusedBorderColor;
    QPointer<QCompleter> m_completer;
    QPointer<CompleterMenu> m_completerMenu;
};

// A line edit with a search button: searchSignal carries the trimmed text, clearSignal follows
// a clear. Return does not search; only the button (or a caller) does.
class SearchLineEdit : public LineEdit {
    Q_OBJECT
public:
    explicit SearchLineEdit(QWidget *parent = nullptr);

    LineEditButton *searchButton() const { return m_searchButton; }
    // Margins 0, 0, 30 (+ 28 with the clear button), 0; action buttons are not counted.
    void setClearButtonEnabled(bool enabled) override;

public Q_SLOTS:
    void search();

Q_SIGNALS:
    void searchSignal(const QString &text);
    void clearSignal();

private:
    LineEditButton *m_searchButton = nullptr;
};

// Hides the text; an eye button shows it while held down. No context menu, no input method.
class PasswordLineEdit : public LineEdit {
    Q_OBJECT
    Q_PROPERTY(bool passwordVisible READ isPasswordVisible WRITE setPasswordVisible)
    Q_PROPERTY(bool viewPasswordButtonVisible READ isViewPasswordButtonVisible WRITE setViewPasswordButtonVisible)
public:
    explicit PasswordLineEdit(QWidget *parent = nullptr);

    LineEditButton *viewButton() const { return m_viewButton; }
    bool isPasswordVisible() const;
    void setPasswordVisible(bool visible);
    bool isViewPasswordButtonVisible() const;
    void setViewPasswordButtonVisible(bool visible);
    // Margins 0, 0, (28 with the clear button) + (30 with the eye button), 0.
    void setClearButtonEnabled(bool enabled) override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    LineEditButton *m_viewButton = nullptr;
};

// Completion popup and context menu in the acrylic look.
class AcrylicLineEdit : public LineEdit {
    Q_OBJECT
public:
    explicit AcrylicLineEdit(QWidget *parent = nullptr);
    AcrylicLineEdit(const QString &text, QWidget *parent = nullptr);

    CompleterMenu *createCompleterMenu() override;
    LineEditMenu *createContextMenu() override;
};

class AcrylicSearchLineEdit : public SearchLineEdit {
    Q_OBJECT
public:
    explicit AcrylicSearchLineEdit(QWidget *parent = nullptr);

    CompleterMenu *createCompleterMenu() override;
    LineEditMenu *createContextMenu() override;
};

} // namespace LumoraQt
