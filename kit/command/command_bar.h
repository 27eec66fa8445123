// The kit's horizontal tool strip: flat buttons made from actions, separators and plain widgets,
// laid out by hand from the left; what does not fit goes into a menu behind a three-dot button.
#pragma once

#include "kit/button/button.h"
#include "kit/icon.h"
#include "kit/menu/round_menu.h"
#include "kit/tooltip/tool_tip_filter.h"

#include <QFrame>
#include <QList>
#include <QPointer>

class QAction;

namespace LumoraQt {

// Widgets made for an action carry it in the dynamic property "_lqw_action", so the action's
// widget is found again when the action is removed or destroyed.
void tagCommandWidget(QWidget *widget, QAction *action);
bool commandWidgetMatchesAction(const QWidget *widget, const QAction *action);

// The button made for one action. Takes the action's icon, text, tool tip, enabled, checkable and
// checked state, and triggers it when clicked.
class CommandButton : public TransparentToggleToolButton {
    Q_OBJECT
    Q_PROPERTY(bool tight READ isTight WRITE setTight)
    Q_PROPERTY(QAction *action READ action WRITE setAction)
public:
    explicit CommandButton(QWidget *parent = nullptr);
    explicit CommandButton(const QIcon &icon, QWidget *parent = nullptr);
    ~CommandButton() override;

    bool isTight() const { return m_tight; }
    QAction *action() const { return m_action; }
    // True when the text is empty or the style shows no text.
    bool isIconOnly() const;
    // Size by style and text width only: icon-only 36 x 34 tight, 48 x 34 otherwise.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    void setTight(bool tight);
    // Null unbinds: empty icon and texts, enabled, not checkable.
    void setAction(QAction *action);
    void syncActionState();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onClicked();

    QPointer<QAction> m_action;
    bool m_tight = false;
};

// The overflow button: three dots, 40 x 34, tool tip "More".
class MoreActionsButton : public CommandButton {
    Q_OBJECT
public:
    explicit MoreActionsButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    // Forgets hover and press before the menu takes the pointer away.
    void clearState();

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The 9 x 34 vertical line made for a separator action.
class CommandSeparator : public QWidget {
    Q_OBJECT
public:
    explicit CommandSeparator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The overflow menu: rows 32 px high, 16 px icons.
class CommandMenu : public RoundMenu {
    Q_OBJECT
public:
    explicit CommandMenu(QWidget *parent = nullptr);
};

// Hover tips only for icon-only command buttons; the others show their text already.
class CommandToolTipFilter : public ToolTipFilter {
    Q_OBJECT
public:
    CommandToolTipFilter(CommandButton *button, int showDelay = 300,
                         ToolTipPosition position = ToolTipPosition::Top);

protected:
    bool canShowToolTip(QWidget *widget) const override;
};

class CommandBar : public QFrame {
    Q_OBJECT
    Q_PROPERTY(Qt::ToolButtonStyle toolButtonStyle READ toolButtonStyle WRITE setToolButtonStyle)
    Q_PROPERTY(bool buttonTight READ isButtonTight WRITE setButtonTight)
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)
    Q_PROPERTY(int spacing READ spacing WRITE setSpacing)
    Q_PROPERTY(bool menuDropDown READ isMenuDropDown WRITE setMenuDropDown)
public:
    explicit CommandBar(QWidget *parent = nullptr);
    ~CommandBar() override;

    // Null actions and actions already held are ignored; an action without a parent becomes the
    // bar's and is deleted by clear().
    void addAction(QAction *action);
    QAction *addAction(const QString &text);
    QAction *addAction(const QIcon &icon, const QString &text);
    QAction *addAction(LumoraIcon icon, const QString &text);
    void addActions(const QList<QAction *> &actions);
    QAction *addSeparator();
    // A negative index or one past the end appends.
    QAction *insertSeparator(int index);
    // Never deletes the action.
    void removeAction(QAction *action);
    // The widget becomes the bar's child; removeWidget deletes it later.
    void addWidget(QWidget *widget);
    void removeWidget(QWidget *widget);
    // Actions shown only in the overflow menu.
    void addHiddenAction(QAction *action);
    QAction *addHiddenAction(const QIcon &icon, const QString &text);
    QAction *addHiddenAction(LumoraIcon icon, const QString &text);
    void addHiddenActions(const QList<QAction *> &actions);
    void removeHiddenAction(QAction *action);
    void clearWidgets();

    QList<CommandButton *> commandButtons() const;
    QList<QAction *> commandActions() const { return m_commandActions; }
    QList<QAction *> hiddenActions() const { return m_hiddenActions; }
    QList<QWidget *> hiddenWidgets() const { return m_hiddenWidgets; }
    QList<QWidget *> rowWidgets() const { return m_widgets; }
    MoreActionsButton *moreButton() const { return m_moreButton; }
    MoreActionsButton *overflowButton() const { return m_moreButton; }

    Qt::ToolButtonStyle toolButtonStyle() const { return m_toolButtonStyle; }
    bool isButtonTight() const { return m_buttonTight; }
    QSize iconSize() const { return m_iconSize; }
    int spacing() const { return m_spacing; }
    MenuAnimationType menuAnimation() const { return m_menuAnimation; }
    bool isMenuDropDown() const;

    // The row and, with hidden actions, the more button, with the spacing between; no margins.
    int suitableWidth() const;
    Q_INVOKABLE QSize minimumSizeHint() const override;

    void relayoutWidgets();
    void updateOverflowState() { relayoutWidgets(); }
    void syncHeight();
    void trackAction(QAction *action);

public Q_SLOTS:
    virtual void setMenuDropDown(bool down);
    void setToolButtonStyle(Qt::ToolButtonStyle style);
    void setButtonTight(bool tight);
    // A size with a negative dimension is ignored.
    void setIconSize(const QSize &size);
    // Negative spacing is 0.
    void setSpacing(int spacing);
    void setSpaing(int spacing) { setSpacing(spacing); }
    void resizeToSuitableWidth();
    // Deletes only the actions the bar owns; the others no longer drive any button.
    void clear();

protected:
    virtual CommandButton *createButtonForAction(QAction *action);
    // A new menu parented to the more button, filled with the overflowed and hidden actions.
    virtual RoundMenu *createMoreActionsMenu();
    virtual void showHiddenActionsMenu();

    void setMenuAnimation(MenuAnimationType type) { m_menuAnimation = type; }
    void fillMoreActionsMenu(RoundMenu *menu) const;
    QPoint moreMenuOrigin(RoundMenu *menu) const;

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private Q_SLOTS:
    void onActionChanged();
    void onActionDestroyed(QObject *action);

private:
    void refresh();
    void restyleButtons();
    void untrackAction(QAction *action);
    void dropRowWidgetOf(QAction *action);

    QList<QWidget *> m_widgets;
    QList<QAction *> m_commandActions;
    QList<QAction *> m_hiddenActions;
    QList<QWidget *> m_addedWidgets;
    QList<QWidget *> m_hiddenWidgets;
    Qt::ToolButtonStyle m_toolButtonStyle = Qt::ToolButtonIconOnly;
    bool m_buttonTight = false;
    QSize m_iconSize{16, 16};
    int m_spacing = 4;
    MenuAnimationType m_menuAnimation = MenuAnimationType::DropDown;
    MoreActionsButton *m_moreButton = nullptr;
    bool m_destroying = false;
};

} // namespace LumoraQt
