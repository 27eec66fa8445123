/*
 * Runs a single-line text field with its own button row, focus strip, context menu and completion
 * popup in place of Qt's. The buttons lie in a layout on top of the field, so the text margins are
 * recomputed when an action is added or the clear button is switched. The clear button is built on
 * first use and shown while the field has focus and holds text. Typing goes through onTextEdited
 * and a 50 ms timer to showCompleterMenu, which fills the popup from the weakly held completer; a
 * choice in the popup leaves through that completer's signals.
 */
#include "kit/edit/line_edit.h"

#include "kit/color.h"
#include "kit/config.h"
#include "kit/edit/completer_menu.h"
#include "kit/edit/edit_menu.h"
#include "kit/edit/edit_style_p.h"
#include "kit/layout/quiet_layout_p.h"
#include "kit/style_change_p.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "kit/tooltip/tool_tip_filter.h"

#include <QAction>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace LumoraQt {

QFont Private::editFont()
{
    QFont font;
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    return font;
}

void Private::paintEditFocusStrip(QWidget *widget, qreal coverHeight, const QColor &color)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QMargins margins = widget->contentsMargins();
    const qreal x = margins.left();
    const qreal w = widget->width() - margins.left() - margins.right();
    // With a 33 px high field and a coverHeight of 8 the band spans y 23 to 33 and the cover y 23
    // to 31, which leaves the lowest 2 px with their rounded ends.
    const qreal y = widget->height() - 10;
    QPainterPath strip;
    strip.addRoundedRect(QRectF(x, y, w, 10), 5, 5);
    QPainterPath cover;
    cover.addRect(QRectF(x, y, w, coverHeight));
    painter.fillPath(strip.subtracted(cover), color);
}

// ---- LineEditButton ----

LineEditButton::LineEditButton(LumoraIcon value, QWidget *parent)
    : QToolButton(parent)
    , m_icon(LumoraQt::icon(value, Theme::Auto))
    , m_lumoraIcon(value)
    , m_paintsLumoraIcon(true)
{
    init();
}

LineEditButton::LineEditButton(const QIcon &icon, QWidget *parent)
    : QToolButton(parent)
    , m_icon(icon)
{
    init();
}

void LineEditButton::init()
{
    setFixedSize(31, 23);
    setIconSize(QSize(10, 10));
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("lineEditButton"));
    LumoraStyleSheet::setRole(this, QStringLiteral("LineEdit"));
    installEventFilter(new ToolTipFilter(this, 300, ToolTipPosition::Top));
}

void LineEditButton::setIcon(const QIcon &icon)
{
    m_icon = icon;
    m_paintsLumoraIcon = false;
    QToolButton::setIcon(QIcon());
    update();
}

void LineEditButton::setCustomIcon(const QIcon &icon)
{
    setIcon(icon);
}

void LineEditButton::setAction(QAction *action)
{
    if (m_action == action)
        return;
    // Both directions are cut, or a click would still trigger the old action and its changes would
    // overwrite the new one's state. For a destroyed action the pointer is null and Qt has already
    // dropped the connections.
    if (m_action) {
        disconnect(m_action, nullptr, this, nullptr);
        disconnect(this, &QToolButton::clicked, m_action, nullptr);
    }
    m_action = action;
    // A null action leaves the button with the icon, tool tip and states of the previous one.
    copyActionState();
    if (!action)
        return;
    // A click on a checkable button flips the button first; trigger() then flips the action to the
    // same value, and the setChecked call that follows finds nothing to change.
    connect(this, &QToolButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::toggled, this, &QToolButton::setChecked);
    connect(action, &QAction::changed, this, &LineEditButton::copyActionState);
}

void LineEditButton::copyActionState()
{
    if (!m_action)
        return;
    setIcon(m_action->icon());
    setToolTip(m_action->toolTip());
    setEnabled(m_action->isEnabled());
    // Checkable comes before checked: Qt ignores setChecked(true) on a button that is not
    // checkable.
    setCheckable(m_action->isCheckable());
    setChecked(m_action->isChecked());
}

void LineEditButton::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    QToolButton::mousePressEvent(event);
}

void LineEditButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared before the base call, which emits clicked: a slot of that signal already reads
    // isPressed() as false.
    m_pressed = false;
    QToolButton::mouseReleaseEvent(event);
}

void LineEditButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (m_pressed)
        painter.setOpacity(0.7);
    const QSize size = iconSize();
    // Halves round up: a 10 px icon in a 31 x 23 button gets the offsets 10.5 and 6.5, so it is
    // drawn at (11, 7).
    const QRect rect(int(std::lround((width() - size.width()) / 2.0)),
                     int(std::lround((height() - size.height()) / 2.0)), size.width(), size.height());
    QIcon painted = m_icon;
    if (m_paintsLumoraIcon) {
        if (ThemeManager::instance()->effectiveTheme() == Theme::Dark)
            painted = LumoraQt::icon(m_lumoraIcon, Theme::Dark);
        else
            painted = LumoraQt::icon(m_lumoraIcon, Theme::Light, QColor(101, 101, 101, 255));
    }
    // Normal mode even when disabled: the sheet, not a greyed icon, shows the state.
    painted.paint(&painter, rect, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

// ---- LineEdit ----

LineEdit::LineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    init();
}

LineEdit::LineEdit(const QString &text, QWidget *parent)
    : QLineEdit(parent)
{
    setText(text);
    init();
}

LineEdit::~LineEdit()
{
    if (m_completerMenu && !m_completerMenu->parent())
        delete m_completerMenu.data();
}

void LineEdit::init()
{
    setProperty("transparent", true);
    // The font before the sheet, as the combo boxes do: set under its sheet, a field not polished
    // yet had Qt parse the sheet for a font that the first polish computes again.
    setFont(Private::editFont());
    LumoraStyleSheet::setRole(this, QStringLiteral("LineEdit"));
    setFixedHeight(33);
    setAttribute(Qt::WA_MacShowFocusRect, false);

    m_hBoxLayout = Private::quietLayout<QHBoxLayout>(this);
    m_hBoxLayout->setSpacing(3);
    m_hBoxLayout->setContentsMargins(4, 4, 4, 4);
    m_hBoxLayout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    connect(this, &QLineEdit::textChanged, this, &LineEdit::onTextChanged);
    // Qt emits textEdited for user input but not for setText(), so text set by code opens no
    // completion popup.
    connect(this, &QLineEdit::textEdited, this, &LineEdit::onTextEdited);
}

bool LineEdit::event(QEvent *event)
{
    return Private::handleDeferringStyleChange(
        this, m_styleChangeDue, event, [this](QEvent *each) { return QLineEdit::event(each); },
        [](QEvent *) { return true; });
}

LineEditButton *LineEdit::clearButton() const
{
    if (m_clearButton)
        return m_clearButton;
    // Built before any other button of the row (addAction and hBoxLayout ask for it first), so
    // it takes the first place of the row, and it follows the edit in the focus chain as a
    // button built with the edit does.
    auto *self = const_cast<LineEdit *>(this);
    auto *button = new LineEditButton(LumoraIcon::Close, self);
    button->setFixedSize(29, 25);
    button->hide();
    self->m_clearButton = button;
    m_hBoxLayout->insertWidget(0, button, 0, Qt::AlignRight);
    connect(button, &QToolButton::clicked, self, &QLineEdit::clear);
    // Qt reorders the chain only between widgets that take focus; the edit may refuse it.
    const Qt::FocusPolicy policy = self->focusPolicy();
    const bool refusesFocus = policy == Qt::NoFocus && !self->focusProxy();
    if (refusesFocus)
        self->setFocusPolicy(Qt::StrongFocus);
    QWidget::setTabOrder(self, button);
    if (refusesFocus)
        self->setFocusPolicy(policy);
    return button;
}

QHBoxLayout *LineEdit::hBoxLayout() const
{
    clearButton();
    return m_hBoxLayout;
}

void LineEdit::showClearButton(bool shown)
{
    // Hiding a button that was never built would build it just to hide it, so that case does
    // nothing.
    if (shown || m_clearButton)
        clearButton()->setVisible(shown);
}

void LineEdit::setClearButtonEnabled(bool enabled)
{
    m_clearButtonEnabled = enabled;
    adjustTextMargins();
}

void LineEdit::setError(bool error)
{
    if (error == m_error)
        return;
    m_error = error;
    update();
}

void LineEdit::setLightFocusedBorderColor(const QColor &color)
{
    if (color == m_lightFocusedBorderColor)
        return;
    m_lightFocusedBorderColor = color;
    update();
}

void LineEdit::setDarkFocusedBorderColor(const QColor &color)
{
    if (color == m_darkFocusedBorderColor)
        return;
    m_darkFocusedBorderColor = color;
    update();
}

void LineEdit::setCustomFocusedBorderColor(const QColor &light, const QColor &dark)
{
    setLightFocusedBorderColor(light);
    setDarkFocusedBorderColor(dark);
}

QColor LineEdit::focusedBorderColor() const
{
    if (m_error)
        return color(LumoraSystemColor::CriticalForeground, Theme::Auto);
    return autoFallbackThemeColor(m_lightFocusedBorderColor, m_darkFocusedBorderColor);
}

void LineEdit::setCompleter(QCompleter *completer)
{
    // A popup that already exists stays; showCompleterMenu() hands it the new completer's model
    // the next time it runs.
    m_completer = completer;
}

QCompleter *LineEdit::completer() const
{
    return m_completer.data();
}

void LineEdit::setCompleterMenu(CompleterMenu *menu)
{
    if (!m_completer || !menu)
        return;
    // The completer is looked up when a signal arrives: it may have been replaced or destroyed.
    connect(menu, &CompleterMenu::activated, this, [this](const QString &text) {
        if (m_completer)
            Q_EMIT m_completer->activated(text);
    });
    connect(menu, &CompleterMenu::indexActivated, this, [this](const QModelIndex &index) {
        if (m_completer)
            Q_EMIT m_completer->activated(index);
    });
    m_completerMenu = menu;
}

CompleterMenu *LineEdit::completerMenu() const
{
    return m_completerMenu.data();
}

CompleterMenu *LineEdit::createCompleterMenu()
{
    return new CompleterMenu(this);
}

LineEditMenu *LineEdit::createContextMenu()
{
    return new LineEditMenu(this);
}

void LineEdit::addAction(QAction *action, QLineEdit::ActionPosition position)
{
    if (!action)
        return;
    // The QWidget version registers the action with the field without the icon that QLineEdit's
    // own addAction would place inside it.
    QWidget::addAction(action);
    // The clear button has to be in the row before positions are counted. The first leading button
    // gives leading, stretch, clear; a second one goes in at index 1 and gives leading, leading,
    // stretch, clear.
    clearButton();
    auto *button = new LineEditButton(action->icon(), this);
    button->setAction(action);
    button->setFixedWidth(29);
    if (position == QLineEdit::LeadingPosition) {
        m_hBoxLayout->insertWidget(int(m_leftButtons.size()), button, 0, Qt::AlignLeft);
        if (m_leftButtons.isEmpty())
            m_hBoxLayout->insertStretch(1, 1);
        m_leftButtons.append(button);
    } else {
        m_rightButtons.append(button);
        m_hBoxLayout->addWidget(button, 0, Qt::AlignRight);
    }
    adjustTextMargins();
}

void LineEdit::addActions(const QList<QAction *> &actions, QLineEdit::ActionPosition position)
{
    for (QAction *action : actions)
        addAction(action, position);
}

void LineEdit::adjustTextMargins()
{
    const QMargins current = textMargins();
    const int left = 30 * int(m_leftButtons.size());
    // One leading and two trailing buttons with the clear button give 30 on the left and 60 + 28 =
    // 88 on the right. Top and bottom keep what was set.
    const int right = 30 * int(m_rightButtons.size()) + (m_clearButtonEnabled ? 28 : 0);
    setTextMargins(left, current.top(), right, current.bottom());
}

void LineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    Q_EMIT focusIn();
    if (m_clearButtonEnabled)
        showClearButton(!text().isEmpty());
}

void LineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    Q_EMIT focusOut();
    // The flag is not asked: a clear button shown before the flag was switched off goes away too.
    showClearButton(false);
}

void LineEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (hasFocus())
        Private::paintEditFocusStrip(this, 8, focusedBorderColor());
}

void LineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    LineEditMenu *menu = createContextMenu();
    if (!menu)
        return;
    // Set before exec(), which may close the menu at once; without it a closed menu would live on
    // as a child of the field. The pointer must not be used after exec().
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->exec(event->globalPos(), true, MenuAnimationType::FadeInDropDown);
}

void LineEdit::onTextChanged(const QString &text)
{
    // Text set by code arrives here as well, hence the focus check: an unfocused field does not
    // show the button.
    if (m_clearButtonEnabled)
        showClearButton(!text.isEmpty() && hasFocus());
}

void LineEdit::onTextEdited(const QString &text)
{
    if (!m_completer)
        return;
    // Each non-empty edit starts its own timer, and the text is read when it fires: a and b typed
    // 20 ms apart give two calls that both see "ab". Emptying the field closes the popup without
    // waiting.
    if (!text.isEmpty())
        QTimer::singleShot(50, this, &LineEdit::showCompleterMenu);
    else if (m_completerMenu)
        m_completerMenu->close();
}

void LineEdit::showCompleterMenu()
{
    // Checked again because the text may have been emptied or the completer destroyed while the
    // timer ran.
    if (!m_completer || text().isEmpty())
        return;
    // Built on first need, and again after the popup was destroyed, since the weak pointer then
    // reads null.
    if (!m_completerMenu)
        setCompleterMenu(createCompleterMenu());
    if (!m_completerMenu)
        return;
    // The prefix goes first: it filters the completion model that the next call passes on. When
    // setCompletion() returns false, popup() is not called again.
    m_completer->setCompletionPrefix(text());
    const bool changed = m_completerMenu->setCompletion(m_completer->completionModel(), m_completer->completionColumn());
    m_completerMenu->setMaxVisibleItems(m_completer->maxVisibleItems());
    if (changed)
        m_completerMenu->popup();
}

} // namespace LumoraQt
