/*
 * Builds a horizontal strip of tool buttons from QAction objects and lays it out by hand, without
 * a QLayout. A command action gets a row widget tagged with its pointer, and the tag later leads
 * from an action back to its widget. Changes to the row go through refresh(), which settles the
 * bar's height, places what fits from the left and hides the rest. Hidden row widgets and the
 * menu-only actions come together in a menu that is built anew when the three-dot button is
 * clicked. Bar and buttons connect to the actions separately, so removing an action has to cut
 * both links.
 */
#include "kit/command/command_bar.h"

#include "kit/config.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOptionToolButton>

namespace LumoraQt {

namespace {

const char *const commandActionProperty = "_lqw_action";

// The font families are looked up at call time. The button and bar constructors each call this
// once.
QFont commandKitFont()
{
    QFont font;
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    return font;
}

// Asked again in each paintEvent, so a repaint is enough to pick up a changed theme.
bool commandIsDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

// The hint a layout pass measures by: the minimum hint stands in for an invalid one.
QSize commandMeasuredHint(const QWidget *widget)
{
    const QSize hint = widget->sizeHint();
    // A plain QWidget without a layout reports (-1, -1) for both hints, so the result can still be
    // invalid. Callers therefore take the larger of hint and real size, or test isValid() first.
    if (hint.width() < 0 || hint.height() < 0)
        return widget->minimumSizeHint();
    return hint;
}

} // namespace

void tagCommandWidget(QWidget *widget, QAction *action)
{
    if (widget && action)
        widget->setProperty(commandActionProperty, QVariant::fromValue(action));
}

bool commandWidgetMatchesAction(const QWidget *widget, const QAction *action)
{
    if (!widget || !action)
        return false;
    // The pointer is compared as stored, never converted: the action may be mid-destruction.
    const QVariant tag = widget->property(commandActionProperty);
    // An untagged widget yields an invalid variant. The type test fails for it, so constData() is
    // read only when it really holds a QAction pointer.
    return tag.metaType() == QMetaType::fromType<QAction *>()
        && *static_cast<QAction *const *>(tag.constData()) == action;
}

// --- CommandButton ---

CommandButton::CommandButton(QWidget *parent)
    : TransparentToggleToolButton(parent)
{
    setCheckable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(16, 16));
    setFont(commandKitFont());
    LumoraStyleSheet::setRole(this, QStringLiteral("CommandButton"));
    installEventFilter(new CommandToolTipFilter(this, 700, ToolTipPosition::Top));
    connect(this, &QAbstractButton::clicked, this, &CommandButton::onClicked);
}

CommandButton::CommandButton(const QIcon &icon, QWidget *parent)
    : CommandButton(parent)
{
    ToolButton::setIcon(icon);
}

// Cuts the action's signals before the base destructors run, since syncActionState() must not be
// entered on a half-destroyed button. If the action died first, the QPointer is already null.
CommandButton::~CommandButton()
{
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
}

bool CommandButton::isIconOnly() const
{
    // Qt::ToolButtonFollowStyle counts as icon-only here, so the default branches in sizeHint()
    // and paintEvent() serve the text-only style.
    return text().isEmpty() || toolButtonStyle() == Qt::ToolButtonIconOnly
        || toolButtonStyle() == Qt::ToolButtonFollowStyle;
}

QSize CommandButton::sizeHint() const
{
    if (isIconOnly())
        return m_tight ? QSize(36, 34) : QSize(48, 34);
    // A text 60 px wide gives 107 x 34 beside the icon, 92 x 50 under it and 92 x 34 alone. The
    // offsets in paintEvent() go with these paddings, so change both together.
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    switch (toolButtonStyle()) {
    case Qt::ToolButtonTextBesideIcon:
        return QSize(textWidth + 47, 34);
    case Qt::ToolButtonTextUnderIcon:
        return QSize(textWidth + 32, 50);
    default:
        return QSize(textWidth + 32, 34);
    }
}

QSize CommandButton::minimumSizeHint() const
{
    return sizeHint();
}

// Only the icon-only width depends on this flag: 36 instead of 48. CommandBar gives its buttons a
// fixed size, so updateGeometry() alone does not resize them there; restyleButtons() sets the size
// again.
void CommandButton::setTight(bool tight)
{
    if (m_tight == tight)
        return;
    m_tight = tight;
    updateGeometry();
    update();
}

void CommandButton::setAction(QAction *action)
{
    if (m_action == action)
        return;
    // With null for signal and slot this drops both connections made below. Otherwise the old
    // action would go on driving the button.
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    m_action = action;
    if (action) {
        connect(action, &QAction::toggled, this, &QAbstractButton::setChecked);
        connect(action, &QAction::changed, this, &CommandButton::syncActionState);
    }
    syncActionState();
}

// The button does nothing of its own on a click: trigger() runs the action, and the action's
// signals then bring any new state back to the button.
void CommandButton::onClicked()
{
    // The action's own handler may delete this button or the action.
    if (QAction *action = m_action)
        action->trigger();
}

void CommandButton::syncActionState()
{
    if (QAction *action = m_action) {
        ToolButton::setIcon(action->icon());
        setText(action->text());
        setToolTip(action->toolTip());
        setEnabled(action->isEnabled());
        // Must come before setChecked(), which QAbstractButton ignores while the button is not
        // checkable.
        setCheckable(action->isCheckable());
        setChecked(action->isChecked());
    } else {
        ToolButton::setIcon(QIcon());
        setText(QString());
        setToolTip(QString());
        setEnabled(true);
        setCheckable(false);
        setChecked(false);
    }
    updateGeometry();
    update();
}

void CommandButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // With icon and text removed, the style draws only the button's background. Both are painted
    // by hand below, at positions the style does not control.
    option.icon = QIcon();
    option.text.clear();
    style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);

    const bool dark = commandIsDark();
    // True means a black pen. A checked button uses the opposite of the theme's usual colour:
    // white on the light theme, black on the dark one.
    const bool light = isChecked() ? dark : !dark;
    painter.setPen(light ? Qt::black : Qt::white);
    // Set after the background is drawn, so only icon and text fade. The icon is painted in
    // QIcon::Normal mode even when disabled, and this opacity is what dims it.
    if (!isEnabled())
        painter.setOpacity(0.43);
    else if (isDown())
        painter.setOpacity(0.63);

    const int w = width();
    const int h = height();
    const int iw = iconSize().width();
    const int ih = iconSize().height();
    const QIcon kitIcon = icon();
    auto paintIcon = [&](const QRect &rect) {
        if (!kitIcon.isNull())
            kitIcon.paint(&painter, rect, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    };
    if (isIconOnly()) {
        paintIcon(QRect((w - iw) / 2, (h - ih) / 2, iw, ih));
        return;
    }
    switch (toolButtonStyle()) {
    case Qt::ToolButtonTextBesideIcon:
        paintIcon(QRect(11, (h - ih) / 2, iw, ih));
        // At 107 px width the icon covers x 11 to 27 and the text is centred in the 81 px from x
        // 26 on. A 60 px text then starts near x 36, clear of the icon.
        painter.drawText(QRect(26, 0, w - 26, h), Qt::AlignCenter, text());
        break;
    case Qt::ToolButtonTextUnderIcon:
        paintIcon(QRect((w - iw) / 2, 9, iw, ih));
        // With a 16 px icon the text starts at y 29, 4 px below the icon's lower edge at 25, and
        // has 21 px left in a 50 px high button.
        painter.drawText(QRect(0, ih + 13, w, h - ih - 13), Qt::AlignHCenter | Qt::AlignTop, text());
        break;
    default:
        painter.drawText(QRect(0, 0, w, h), Qt::AlignCenter, text());
        break;
    }
}

// --- MoreActionsButton ---

MoreActionsButton::MoreActionsButton(QWidget *parent)
    : CommandButton(parent)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("MoreActionsButton"));
    setToolTip(tr("More"));
    setFixedSize(40, 34);
}

QSize MoreActionsButton::sizeHint() const
{
    return QSize(40, 34);
}

QSize MoreActionsButton::minimumSizeHint() const
{
    return sizeHint();
}

void MoreActionsButton::clearState()
{
    clearHoverAndPressed();
    setDown(false);
    // QStyleOption takes its hover state from this attribute. Without the reset the button could
    // still be drawn as hovered although the pointer has gone to the menu.
    setAttribute(Qt::WA_UnderMouse, false);
    update();
}

void MoreActionsButton::paintEvent(QPaintEvent *event)
{
    // The base class paints the background. Without a text the button is icon-only, and with no
    // icon set nothing else is drawn under the dots.
    CommandButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor dots = commandIsDark() ? QColor(Qt::white) : QColor(Qt::black);
    if (!isEnabled())
        dots.setAlphaF(0.43);
    else if (isDown())
        dots.setAlphaF(0.63);
    painter.setBrush(dots);
    const qreal cy = height() / 2.0;
    // At 40 x 34 the dots are centred at x 13, 20 and 27 on y 17, each 3 px across.
    for (const qreal cx : {width() / 2.0 - 7, width() / 2.0, width() / 2.0 + 7})
        painter.drawEllipse(QRectF(cx - 1.5, cy - 1.5, 3, 3));
}

// --- CommandSeparator ---

CommandSeparator::CommandSeparator(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(9, 34);
    setProperty("lqw", QStringLiteral("CommandSeparator"));
}

void CommandSeparator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(commandIsDark() ? QColor(255, 255, 255, 21) : QColor(0, 0, 0, 15));
    painter.drawLine(5, 2, 5, height() - 2);
}

// --- CommandMenu ---

CommandMenu::CommandMenu(QWidget *parent)
    : RoundMenu(QString(), parent)
{
    setItemHeight(32);
    view()->setIconSize(QSize(16, 16));
    setProperty("lqw", QStringLiteral("CommandMenu"));
}

// --- CommandToolTipFilter ---

CommandToolTipFilter::CommandToolTipFilter(CommandButton *button, int showDelay, ToolTipPosition position)
    : ToolTipFilter(button, showDelay, position)
{
}

bool CommandToolTipFilter::canShowToolTip(QWidget *widget) const
{
    // The cast comes first, so a widget that is not a CommandButton gets no tip. The style is
    // checked at each request, so tips follow a later change of button style.
    const auto *button = qobject_cast<CommandButton *>(widget);
    return button && ToolTipFilter::canShowToolTip(widget) && button->isIconOnly();
}

// --- CommandBar ---

CommandBar::CommandBar(QWidget *parent)
    : QFrame(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    LumoraStyleSheet::setRole(this, QStringLiteral("CommandBar"));
    setFont(commandKitFont());
    // The more button is a child of the bar but never enters m_widgets. commandButtons() therefore
    // leaves it out, and style, tightness and icon size set on the bar do not reach it.
    m_moreButton = new MoreActionsButton(this);
    m_moreButton->hide();
    // The lambda calls the virtual method, so an override in a subclass is reached as well.
    connect(m_moreButton, &QAbstractButton::clicked, this, [this] { showHiddenActionsMenu(); });
}

CommandBar::~CommandBar()
{
    // Set before anything else, so that an action dying from here on no longer starts a layout of
    // a bar that is being torn down.
    m_destroying = true;
    for (CommandButton *button : commandButtons())
        button->setAction(nullptr);
    for (QAction *action : std::as_const(m_commandActions))
        untrackAction(action);
    for (QAction *action : std::as_const(m_hiddenActions))
        untrackAction(action);
}

void CommandBar::refresh()
{
    // The height has to be settled first, because relayoutWidgets() centres the widgets on
    // height().
    syncHeight();
    relayoutWidgets();
    updateGeometry();
}

void CommandBar::addAction(QAction *action)
{
    if (!action || m_commandActions.contains(action))
        return;
    if (!action->parent())
        action->setParent(this);
    m_commandActions.append(action);
    trackAction(action);
    QWidget *widget = nullptr;
    if (action->isSeparator())
        widget = new CommandSeparator(this);
    else
        widget = createButtonForAction(action);
    tagCommandWidget(widget, action);
    m_widgets.append(widget);
    widget->show();
    refresh();
}

QAction *CommandBar::addAction(const QString &text)
{
    // Created with the bar as parent, so clear() deletes it. removeAction() only lets go of it,
    // and it then lives until the bar does.
    auto *action = new QAction(text, this);
    addAction(action);
    return action;
}

QAction *CommandBar::addAction(const QIcon &icon, const QString &text)
{
    auto *action = new QAction(icon, text, this);
    addAction(action);
    return action;
}

QAction *CommandBar::addAction(LumoraIcon icon, const QString &text)
{
    return addAction(LumoraQt::icon(icon), text);
}

void CommandBar::addActions(const QList<QAction *> &actions)
{
    for (QAction *action : actions) {
        if (action)
            addAction(action);
    }
}

QAction *CommandBar::addSeparator()
{
    auto *action = new QAction(this);
    action->setSeparator(true);
    addAction(action);
    return action;
}

QAction *CommandBar::insertSeparator(int index)
{
    auto *action = new QAction(this);
    action->setSeparator(true);
    if (index < 0 || index > m_commandActions.size())
        index = int(m_commandActions.size());
    m_commandActions.insert(index, action);
    trackAction(action);
    auto *separator = new CommandSeparator(this);
    tagCommandWidget(separator, action);
    m_widgets.insert(qMin(index, int(m_widgets.size())), separator);
    separator->show();
    refresh();
    return action;
}

void CommandBar::dropRowWidgetOf(QAction *action)
{
    for (int i = 0; i < m_widgets.size(); ++i) {
        QWidget *widget = m_widgets.at(i);
        if (!commandWidgetMatchesAction(widget, action))
            continue;
        // Taken out of the lists before deletion: deleteLater() waits for the event loop, and the
        // refresh() that follows must neither measure nor place this widget.
        m_widgets.removeAt(i);
        m_hiddenWidgets.removeAll(widget);
        // Cuts the button's own connections to the action. untrackAction() covers only those of
        // the bar.
        if (auto *button = qobject_cast<CommandButton *>(widget))
            button->setAction(nullptr);
        widget->hide();
        widget->deleteLater();
        return;
    }
}

void CommandBar::removeAction(QAction *action)
{
    if (!action)
        return;
    // An action can be in the row and in the menu-only list at once. This removes it from both,
    // while removeHiddenAction() leaves the row alone.
    const bool wasCommand = m_commandActions.removeAll(action) > 0;
    const bool wasHidden = m_hiddenActions.removeAll(action) > 0;
    if (!wasCommand && !wasHidden)
        return;
    untrackAction(action);
    if (wasCommand)
        dropRowWidgetOf(action);
    refresh();
}

void CommandBar::addWidget(QWidget *widget)
{
    if (!widget || m_addedWidgets.contains(widget))
        return;
    widget->setParent(this);
    m_addedWidgets.append(widget);
    m_widgets.append(widget);
    // setParent() hides a widget, so it has to be shown again explicitly.
    widget->show();
    const QSize hint = widget->sizeHint();
    // A widget that already has a size keeps it. Only one with no width or no height takes its
    // hint, and an invalid hint changes nothing.
    if ((widget->width() <= 0 || widget->height() <= 0) && hint.isValid())
        widget->resize(hint);
    refresh();
}

void CommandBar::removeWidget(QWidget *widget)
{
    if (!widget || !m_addedWidgets.contains(widget))
        return;
    m_addedWidgets.removeAll(widget);
    m_widgets.removeAll(widget);
    m_hiddenWidgets.removeAll(widget);
    widget->hide();
    widget->deleteLater();
    refresh();
}

// No row widget is made. The action only appears in the menu, after the overflowed ones, and its
// presence alone keeps the more button visible.
void CommandBar::addHiddenAction(QAction *action)
{
    if (!action || m_hiddenActions.contains(action))
        return;
    if (!action->parent())
        action->setParent(this);
    m_hiddenActions.append(action);
    trackAction(action);
    refresh();
}

QAction *CommandBar::addHiddenAction(const QIcon &icon, const QString &text)
{
    auto *action = new QAction(icon, text, this);
    addHiddenAction(action);
    return action;
}

QAction *CommandBar::addHiddenAction(LumoraIcon icon, const QString &text)
{
    return addHiddenAction(LumoraQt::icon(icon), text);
}

void CommandBar::addHiddenActions(const QList<QAction *> &actions)
{
    for (QAction *action : actions)
        addHiddenAction(action);
}

void CommandBar::removeHiddenAction(QAction *action)
{
    if (!action || !m_hiddenActions.removeAll(action))
        return;
    // Still a command action: its button keeps listening.
    if (!m_commandActions.contains(action))
        untrackAction(action);
    refresh();
}

void CommandBar::clearWidgets()
{
    for (QWidget *widget : std::as_const(m_widgets)) {
        if (auto *button = qobject_cast<CommandButton *>(widget))
            button->setAction(nullptr);
        widget->hide();
        widget->deleteLater();
    }
    m_widgets.clear();
    m_hiddenWidgets.clear();
    if (m_moreButton)
        m_moreButton->hide();
}

void CommandBar::clear()
{
    // Collects each action once. One held in both lists would otherwise be deleted twice below.
    QList<QAction *> actions = m_commandActions;
    for (QAction *action : std::as_const(m_hiddenActions)) {
        if (!actions.contains(action))
            actions.append(action);
    }
    m_commandActions.clear();
    m_hiddenActions.clear();
    m_hiddenWidgets.clear();
    m_addedWidgets.clear();
    // Has to run while m_widgets still holds the buttons, because commandButtons() reads that
    // list.
    for (CommandButton *button : commandButtons())
        button->setAction(nullptr);
    for (QAction *action : actions) {
        // Untracked before the delete, so the destroyed signal does not come back into
        // onActionDestroyed() in the middle of this loop.
        untrackAction(action);
        if (action->parent() == this)
            delete action;
    }
    clearWidgets();
    syncHeight();
    relayoutWidgets();
}

// Picks by type, not by origin: a CommandButton handed to addWidget() is returned too, and so
// takes on the bar's style settings. Separators and other widgets are skipped.
QList<CommandButton *> CommandBar::commandButtons() const
{
    QList<CommandButton *> buttons;
    for (QWidget *widget : m_widgets) {
        if (auto *button = qobject_cast<CommandButton *>(widget))
            buttons.append(button);
    }
    return buttons;
}

bool CommandBar::isMenuDropDown() const
{
    return m_menuAnimation == MenuAnimationType::DropDown || m_menuAnimation == MenuAnimationType::FadeInDropDown;
}

// Replaces whatever setMenuAnimation() chose, so a fading drop-down becomes the plain one even
// when down is true.
void CommandBar::setMenuDropDown(bool down)
{
    m_menuAnimation = down ? MenuAnimationType::DropDown : MenuAnimationType::PullUp;
}

void CommandBar::trackAction(QAction *action)
{
    if (!action)
        return;
    // Unique connections: an action both in the row and hidden is tracked once.
    connect(action, &QAction::changed, this, &CommandBar::onActionChanged, Qt::UniqueConnection);
    connect(action, &QObject::destroyed, this, &CommandBar::onActionDestroyed, Qt::UniqueConnection);
}

void CommandBar::untrackAction(QAction *action)
{
    if (action)
        disconnect(action, nullptr, this, nullptr);
}

void CommandBar::onActionChanged()
{
    const auto *action = qobject_cast<QAction *>(sender());
    for (CommandButton *button : commandButtons()) {
        if (button->action() == action) {
            button->setFixedSize(button->sizeHint());
            break;
        }
    }
    refresh();
}

void CommandBar::onActionDestroyed(QObject *object)
{
    // Only addresses are compared: the action is past its QAction part here.
    const auto isGone = [object](QAction *action) { return static_cast<QObject *>(action) == object; };
    for (QAction *action : std::as_const(m_commandActions)) {
        if (isGone(action)) {
            dropRowWidgetOf(action);
            break;
        }
    }
    m_commandActions.removeIf(isGone);
    // Filtered whether or not a row widget was found, since the action may be in this list as well
    // or only here.
    m_hiddenActions.removeIf(isGone);
    if (!m_destroying)
        refresh();
}

CommandButton *CommandBar::createButtonForAction(QAction *action)
{
    auto *button = new CommandButton(this);
    button->setAction(action);
    button->setToolButtonStyle(m_toolButtonStyle);
    button->setTight(m_buttonTight);
    button->setIconSize(m_iconSize);
    button->setFont(font());
    // Must stay last: the hint depends on the action's text and on the style, tightness and font
    // set above.
    button->setFixedSize(button->sizeHint());
    return button;
}

void CommandBar::restyleButtons()
{
    for (CommandButton *button : commandButtons()) {
        button->setToolButtonStyle(m_toolButtonStyle);
        button->setTight(m_buttonTight);
        button->setIconSize(m_iconSize);
        button->setFixedSize(button->sizeHint());
    }
    refresh();
}

void CommandBar::setToolButtonStyle(Qt::ToolButtonStyle style)
{
    if (m_toolButtonStyle == style)
        return;
    m_toolButtonStyle = style;
    restyleButtons();
}

void CommandBar::setButtonTight(bool tight)
{
    if (m_buttonTight == tight)
        return;
    m_buttonTight = tight;
    restyleButtons();
}

void CommandBar::setIconSize(const QSize &size)
{
    if (size.width() < 0 || size.height() < 0 || m_iconSize == size)
        return;
    m_iconSize = size;
    restyleButtons();
}

void CommandBar::setSpacing(int spacing)
{
    spacing = qMax(0, spacing);
    if (m_spacing == spacing)
        return;
    m_spacing = spacing;
    // Spacing affects only horizontal positions and the overflow, so the height need not be
    // computed again.
    relayoutWidgets();
    updateGeometry();
}

void CommandBar::syncHeight()
{
    int height = 0;
    for (const QWidget *widget : std::as_const(m_widgets))
        height = qMax(height, qMax(widget->height(), commandMeasuredHint(widget).height()));
    if (!m_hiddenActions.isEmpty() && m_moreButton)
        height = qMax(height, m_moreButton->height());
    // An empty bar keeps its last height instead of collapsing to 0.
    if (height > 0)
        setFixedHeight(height);
}

int CommandBar::suitableWidth() const
{
    int width = 0;
    int entries = 0;
    for (const QWidget *widget : m_widgets) {
        width += qMax(widget->width(), commandMeasuredHint(widget).width());
        ++entries;
    }
    if (!m_hiddenActions.isEmpty()) {
        width += m_moreButton ? m_moreButton->width() : 40;
        ++entries;
    }
    // Three 48 px buttons with spacing 4 need 144 + 8 = 152. One or more hidden actions add the 40
    // px more button and another gap, which makes 196.
    if (entries > 0)
        width += m_spacing * (entries - 1);
    return width;
}

// The width is fixed at the present need. Actions added later go into the overflow until this is
// called again.
void CommandBar::resizeToSuitableWidth()
{
    setFixedWidth(suitableWidth());
}

// Lets a parent layout squeeze the bar down to the more button, with the row moving into the menu.
QSize CommandBar::minimumSizeHint() const
{
    return m_moreButton ? m_moreButton->size() : QSize();
}

void CommandBar::relayoutWidgets()
{
    // Rebuilt from nothing on each pass, so widgets return to the row as soon as there is room.
    m_hiddenWidgets.clear();
    if (!m_moreButton)
        return;
    m_moreButton->hide();
    int visible = int(m_widgets.size());
    if (suitableWidth() > width()) {
        // Room for the more button is reserved up front. Five 48 px buttons with spacing 4 need
        // 256; in a 200 px bar the sum runs 88, 140, 192, 244, so three stay visible and the more
        // button sits at x 156.
        int accumulated = m_moreButton->width();
        for (int i = 0; i < m_widgets.size(); ++i) {
            const QWidget *widget = m_widgets.at(i);
            accumulated += qMax(widget->width(), commandMeasuredHint(widget).width()) + (i > 0 ? m_spacing : 0);
            if (accumulated > width()) {
                // Everything from the first misfit on is hidden, even a narrower widget that would
                // still fit, so the row keeps its order.
                visible = i;
                break;
            }
        }
    }
    int x = contentsMargins().left();
    for (int i = 0; i < m_widgets.size(); ++i) {
        QWidget *widget = m_widgets.at(i);
        const QSize hint = commandMeasuredHint(widget);
        if ((widget->width() <= 0 || widget->height() <= 0) && hint.isValid())
            widget->resize(hint);
        if (i < visible) {
            widget->show();
            widget->move(x, (height() - widget->height()) / 2);
            x += widget->width() + m_spacing;
        } else {
            widget->hide();
            m_hiddenWidgets.append(widget);
        }
    }
    // Menu-only actions need the button even when the whole row fits.
    if (!m_hiddenActions.isEmpty() || visible < m_widgets.size()) {
        m_moreButton->move(x, (height() - m_moreButton->height()) / 2);
        m_moreButton->show();
    }
}

void CommandBar::fillMoreActionsMenu(RoundMenu *menu) const
{
    // Overflowed widgets come first, in row order. Separators and plain widgets from the row have
    // no menu entry; separators among the menu-only actions do.
    for (QWidget *widget : m_hiddenWidgets) {
        const auto *button = qobject_cast<CommandButton *>(widget);
        if (button && button->action())
            menu->addAction(button->action());
    }
    for (QAction *action : m_hiddenActions) {
        if (action->isSeparator())
            menu->addSeparator();
        else
            menu->addAction(action);
    }
}

RoundMenu *CommandBar::createMoreActionsMenu()
{
    auto *menu = new CommandMenu(m_moreButton);
    fillMoreActionsMenu(menu);
    return menu;
}

QPoint CommandBar::moreMenuOrigin(RoundMenu *menu) const
{
    const int right = menu->layout() ? menu->layout()->contentsMargins().right() : 0;
    // Relative to the more button. A 200 px wide menu with a right margin of 12 gets x = 12 + 40 -
    // 200 + 18 = -130, so its content ends 18 px right of the button. The menu's current width is
    // used, so fill it first.
    return QPoint(right + m_moreButton->width() - menu->width() + 18, 0);
}

void CommandBar::showHiddenActionsMenu()
{
    if ((m_hiddenActions.isEmpty() && m_hiddenWidgets.isEmpty()) || !m_moreButton)
        return;
    m_moreButton->clearState();
    RoundMenu *menu = createMoreActionsMenu();
    // A new menu is made for each click. Its parent, the more button, lives as long as the bar, so
    // without this the closed menus would pile up.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPoint origin = moreMenuOrigin(menu);
    // A drop-down starts at the button's lower edge, a pull-up 5 px above its top.
    origin.setY(isMenuDropDown() ? m_moreButton->height() : -5);
    menu->exec(m_moreButton->mapToGlobal(origin), true, m_menuAnimation);
}

void CommandBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The width decides what overflows. relayoutWidgets() never changes the bar's own size, so
    // this cannot trigger another resize.
    relayoutWidgets();
}

void CommandBar::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    relayoutWidgets();
}

void CommandBar::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        for (CommandButton *button : commandButtons())
            button->setFont(font());
    }
}

} // namespace LumoraQt
