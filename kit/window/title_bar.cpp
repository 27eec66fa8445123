/*
 * Mirrors the title, icon and maximised state of the top-level window in a strip, and turns clicks
 * and drags on it into operations on that window. syncWithWindow chooses the window at
 * construction and after each change of parent, then listens to its signals and filters its
 * events. State changes arrive through eventFilter and end in updateMaximizeButtonState, which
 * sets the glyph, tooltip and property together. A press either hands the move to the window
 * system or starts a drag that mouseMoveEvent carries on from m_dragOffset until the release.
 */
#include "kit/window/title_bar.h"

#include "kit/button/button.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "kit/window/frameless_window_helper.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace LumoraQt {

namespace {

// titleBarButtonKind returns these values as plain numbers, so renumbering them changes what its
// callers see. −1 must stay free for other widgets.
enum TitleBarButtonKind { MinimizeKind = 0, MaximizeKind = 1, RestoreKind = 2, CloseKind = 3 };

// Paints itself entirely, so no sheet may reach it: the role is written directly, without the
// style-sheet manager.
class TitleBarToolButton : public TransparentToolButton {
public:
    TitleBarToolButton(int kind, QWidget *parent)
        : TransparentToolButton(parent)
        , m_kind(kind)
    {
        setFixedSize(46, 32);
        setIconSize(QSize(10, 10));
        setCursor(Qt::ArrowCursor);
        // A click on the button leaves keyboard focus with the window's content.
        setFocusPolicy(Qt::NoFocus);
        setAutoRaise(true);
        setAttribute(Qt::WA_StyledBackground, false);
        setText(QString());
        QToolButton::setIcon(QIcon());
        StyleSheetManager::instance()->deregisterWidget(this);
        // titleBarButtonKind casts any widget carrying this value to TitleBarToolButton, so no
        // other class may set it.
        setProperty("lqw", QStringLiteral("TitleBarButton"));
        setStyleSheet(QString());
    }

    int kind() const { return m_kind; }
    void setKind(int kind)
    {
        if (kind == m_kind)
            return;
        m_kind = kind;
        update();
    }

    QSize sizeHint() const override { return {46, 32}; }
    QSize minimumSizeHint() const override { return {46, 32}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
        const bool hovered = testAttribute(Qt::WA_UnderMouse);
        const bool pressed = isDown();
        QColor background = Qt::transparent;
        QColor tint = dark ? Qt::white : Qt::black;
        // Pressed only strengthens the hover colour; without the pointer over it the button has no
        // background and its glyph follows the theme.
        if (hovered) {
            if (m_kind == CloseKind) {
                background = pressed ? QColor(241, 112, 122) : QColor(232, 17, 35);
                tint = Qt::white;
            } else {
                // Alpha 26 is about a tenth of 255 and 51 a fifth, so pressing doubles the hover
                // tint.
                background = dark ? QColor(255, 255, 255, pressed ? 51 : 26) : QColor(0, 0, 0, pressed ? 51 : 26);
            }
        }
        if (background.alpha() > 0)
            painter.fillRect(rect(), background);

        LumoraIcon glyph = LumoraIcon::Close;
        if (m_kind == MinimizeKind)
            glyph = LumoraIcon::Minimize;
        else if (m_kind == MaximizeKind)
            glyph = LumoraIcon::FullScreen;
        else if (m_kind == RestoreKind)
            glyph = LumoraIcon::BackToWindow;
        const QSize size = iconSize();
        // Centres the glyph: a 10 by 10 icon in the 46 by 32 button starts at (18, 11).
        const QRect target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                           size.height());
        LumoraQt::icon(glyph, tint).paint(&painter, target, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }

private:
    int m_kind;
};

TitleBarToolButton *titleBarButton(TransparentToolButton *button)
{
    // Unchecked cast, valid because the constructor creates all three buttons as
    // TitleBarToolButton; pass no other button.
    return static_cast<TitleBarToolButton *>(button);
}

bool isMaximizedOrFull(const QWidget *window)
{
    return window && (window->isMaximized() || window->isFullScreen());
}

} // namespace

namespace Private {

int titleBarButtonKind(const QWidget *button)
{
    // The property is tested before the cast below, which would be undefined for a widget of
    // another class.
    if (!button || button->property("lqw").toString() != QLatin1String("TitleBarButton"))
        return -1;
    return static_cast<const TitleBarToolButton *>(button)->kind();
}

} // namespace Private

LumoraTitleBar::LumoraTitleBar(QWidget *parent)
    : QFrame(parent)
{
    setFixedHeight(48);
    setAttribute(Qt::WA_StyledBackground);
    LumoraStyleSheet::setRole(this, QStringLiteral("LumoraTitleBar"));

    m_iconLabel = new QLabel(this);
    m_iconLabel->setFixedSize(18, 18);
    m_titleLabel = new CaptionLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setContentsMargins(4, 0, 4, 0);
    LumoraStyleSheet::setCustomStyleSheet(m_titleLabel, QStringLiteral("QLabel#titleLabel { color: black; font-size: 13px; }"),
                                          QStringLiteral("QLabel#titleLabel { color: white; font-size: 13px; }"));

    m_minimizeButton = new TitleBarToolButton(MinimizeKind, this);
    m_minimizeButton->setObjectName(QStringLiteral("MinimizeButton"));
    m_maximizeButton = new TitleBarToolButton(MaximizeKind, this);
    m_maximizeButton->setObjectName(QStringLiteral("MaximizeButton"));
    m_maximizeButton->setProperty("windowMaximized", false);
    m_closeButton = new TitleBarToolButton(CloseKind, this);
    m_closeButton->setObjectName(QStringLiteral("CloseButton"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_iconLabel, 0, Qt::AlignVCenter);
    layout->addWidget(m_titleLabel, 0, Qt::AlignVCenter);
    // Takes the spare width, which keeps the icon and title left and the buttons at the right
    // edge.
    layout->addStretch(1);
    auto *buttonColumn = new QVBoxLayout;
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(0);
    buttonRow->setAlignment(Qt::AlignTop);
    buttonRow->addWidget(m_minimizeButton);
    buttonRow->addWidget(m_maximizeButton);
    buttonRow->addWidget(m_closeButton);
    buttonColumn->addLayout(buttonRow);
    // Fills the 16 pixels below the 32-pixel buttons in the 48-pixel bar, so they stay at the top.
    buttonColumn->addStretch(1);
    layout->addLayout(buttonColumn);

    connect(m_minimizeButton, &QAbstractButton::clicked, this, [this] {
        if (QWidget *window = topLevelWindow())
            window->showMinimized();
    });
    connect(m_maximizeButton, &QAbstractButton::clicked, this, &LumoraTitleBar::toggleMaximized);
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] {
        if (QWidget *window = topLevelWindow())
            window->close();
    });

    // Both calls touch the buttons and labels, so they come after all of those are built.
    retranslateUi();
    syncWithWindow();
}

TransparentToolButton *LumoraTitleBar::minimizeButton() const
{
    return m_minimizeButton;
}

TransparentToolButton *LumoraTitleBar::maximizeButton() const
{
    return m_maximizeButton;
}

TransparentToolButton *LumoraTitleBar::closeButton() const
{
    return m_closeButton;
}

QWidget *LumoraTitleBar::topLevelWindow() const
{
    // For a bar without a parent, window() is the bar itself. Null then keeps the buttons and
    // drags from acting on the bar as if it were a window.
    QWidget *top = window();
    return top == this ? nullptr : top;
}

void LumoraTitleBar::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
    m_titleLabel->adjustSize();
}

void LumoraTitleBar::setWindowIcon(const QIcon &icon)
{
    // The size is in logical pixels: at a ratio of 2 the icon is asked for 36 by 36 device pixels,
    // which keeps it sharp.
    m_iconLabel->setPixmap(icon.pixmap(QSize(18, 18), devicePixelRatioF(), QIcon::Normal, QIcon::Off));
}

void LumoraTitleBar::updateMaximizeButtonState()
{
    // Full screen counts as maximised, so the button offers Restore there too, matching what
    // toggleMaximized does.
    const bool maximized = isMaximizedOrFull(topLevelWindow());
    titleBarButton(m_maximizeButton)->setKind(maximized ? RestoreKind : MaximizeKind);
    m_maximizeButton->setToolTip(maximized ? tr("Restore") : tr("Maximize"));
    m_maximizeButton->setProperty("windowMaximized", maximized);
}

void LumoraTitleBar::toggleMaximized()
{
    QWidget *window = topLevelWindow();
    if (!window)
        return;
    if (isMaximizedOrFull(window))
        window->showNormal();
    else
        window->showMaximized();
    // Some window systems report the new state only after this turn.
    QTimer::singleShot(0, this, &LumoraTitleBar::updateMaximizeButtonState);
}

bool LumoraTitleBar::isCaptionArea(const QPoint &pos) const
{
    // childAt gives the deepest child, so the walk climbs from it towards the bar; a widget nested
    // inside a button still counts as that button.
    for (QWidget *child = childAt(pos); child && child != this; child = child->parentWidget()) {
        if (child == m_minimizeButton || child == m_maximizeButton || child == m_closeButton)
            return false;
    }
    return rect().contains(pos);
}

void LumoraTitleBar::syncWithWindow()
{
    QWidget *top = window();
    // Still the same window: going on would only break and remake the same connections.
    if (top == m_window.data() && top != this)
        return;
    if (QWidget *old = m_window.data()) {
        // Without this the former window would go on overwriting the title and icon. A destroyed
        // one is already null in the QPointer and needs no disconnecting.
        disconnect(old, nullptr, this, nullptr);
        old->removeEventFilter(this);
    }
    m_window = nullptr;
    // With no window to follow, the title and icon keep their last values and only the maximise
    // button is reset.
    if (!top || top == this) {
        updateMaximizeButtonState();
        return;
    }
    m_window = top;
    // The signals report only later changes, so the present title and icon are copied first.
    setTitle(top->windowTitle());
    setWindowIcon(top->windowIcon());
    updateMaximizeButtonState();
    connect(top, &QWidget::windowTitleChanged, this, &LumoraTitleBar::setTitle);
    connect(top, &QWidget::windowIconChanged, this, &LumoraTitleBar::setWindowIcon);
    top->installEventFilter(this);
}

bool LumoraTitleBar::event(QEvent *event)
{
    const bool result = QFrame::event(event);
    // setParent sends this event, so a bar adopted by SplashScreen::setTitleBar, for instance,
    // switches to its new window without a further call.
    if (event->type() == QEvent::ParentChange)
        syncWithWindow();
    return result;
}

bool LumoraTitleBar::eventFilter(QObject *watched, QEvent *event)
{
    // Catches state changes made by other means than the bar, such as a system shortcut or a call
    // on the window.
    if (watched == m_window.data() && event->type() == QEvent::WindowStateChange)
        updateMaximizeButtonState();
    return QFrame::eventFilter(watched, event);
}

void LumoraTitleBar::mousePressEvent(QMouseEvent *event)
{
    QWidget *window = topLevelWindow();
    // Only a left press on the caption of a normal window starts a move; anything else gets the
    // base handling.
    if (event->button() != Qt::LeftButton || !isCaptionArea(event->position().toPoint()) || !window
        || isMaximizedOrFull(window)) {
        QFrame::mousePressEvent(event);
        return;
    }
    // Pointer at (500, 310) and frame corner at (400, 300) give (100, 10). When the pointer
    // reaches (520, 330), mouseMoveEvent puts the frame at (420, 320), so the grabbed point stays
    // under it.
    m_dragOffset = event->globalPosition().toPoint() - window->frameGeometry().topLeft();
    m_dragging = true;
    // Once the window system moves the window itself, the bar's own drag must be off or both would
    // place it. Without a handle, or when the start is refused, the manual drag goes on.
    if (QWindow *handle = window->windowHandle(); handle && Private::windowSystemStartMove(handle))
        m_dragging = false;
    event->accept();
}

void LumoraTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    QWidget *window = topLevelWindow();
    // The state is checked again, as the window may have been maximised since the press; the move
    // is then swallowed without shifting it.
    if (window && !isMaximizedOrFull(window))
        window->move(event->globalPosition().toPoint() - m_dragOffset);
    event->accept();
}

void LumoraTitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    // The release of any button ends the drag.
    m_dragging = false;
    QFrame::mouseReleaseEvent(event);
}

void LumoraTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // No window check here, since toggleMaximized returns early without one.
    if (event->button() == Qt::LeftButton && isCaptionArea(event->position().toPoint())) {
        toggleMaximized();
        event->accept();
        return;
    }
    QFrame::mouseDoubleClickEvent(event);
}

void LumoraTitleBar::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
}

void LumoraTitleBar::retranslateUi()
{
    m_minimizeButton->setToolTip(tr("Minimize"));
    m_closeButton->setToolTip(tr("Close"));
    // The maximise button's tooltip depends on the window state, so it is translated there rather
    // than here.
    updateMaximizeButtonState();
}

} // namespace LumoraQt
