/*
 * Puts a modal question on screen: the constructor builds a panel inside a larger transparent
 * window whose margins hold the panel's shadow, and each show sizes the window, centres it and
 * fades it in. Inside m_view, m_vBoxLayout stacks the title strip, the texts and the button bar.
 * The title has to be set before the message, because the wrap width can depend on the title's
 * width. OK passes through validate() first, and both buttons close the dialog before they emit
 * their own signal.
 */
#include "kit/dialog/dialog.h"

#include "kit/button/button.h"
#include "kit/label/label.h"
#include "kit/style_sheet.h"
#include "kit/text_wrap.h"
#include "kit/theme.h"

#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPropertyAnimation>

namespace LumoraQt {

Dialog::Dialog(QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    // The platform's own shadow is turned off because it would add to the one drawn around m_view.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    LumoraStyleSheet::setRole(this, QStringLiteral("DialogPopup"));
    // Starts invisible so that nothing shows at full strength before the fade begins.
    setWindowOpacity(0.0);

    m_view = new QFrame(this);
    LumoraStyleSheet::setRole(m_view, QStringLiteral("Dialog"));
    auto *shadow = new QGraphicsDropShadowEffect(m_view);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 30));
    m_view->setGraphicsEffect(shadow);

    // Room for the shadow on each side: how far it sticks out of a panel, plus one pixel.
    const QRect bounds = shadow->boundingRectFor(QRectF(0, 0, 100, 100)).toAlignedRect();
    m_outerLayout = new QVBoxLayout(this);
    m_outerLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_outerLayout->setSpacing(0);
    // QRect::right() is left + width - 1, so the 100 pixel sample ends at 99, and one spare pixel
    // turns that into 98. A blur of 30 with an 8 pixel drop gives 31 at the sides, 23 above and 39
    // below.
    m_outerLayout->setContentsMargins(1 - bounds.left(), 1 - bounds.top(), bounds.right() - 98, bounds.bottom() - 98);
    m_outerLayout->addWidget(m_view);

    m_vBoxLayout = new QVBoxLayout(m_view);
    m_vBoxLayout->setContentsMargins(0, 0, 0, 0);
    m_vBoxLayout->setSpacing(0);
    m_vBoxLayout->setSizeConstraint(QLayout::SetMinimumSize);

    m_windowTitleLabel = new QLabel(m_view);
    m_windowTitleLabel->setObjectName(QStringLiteral("windowTitleLabel"));
    m_windowTitleLabel->setTextFormat(Qt::PlainText);
    m_vBoxLayout->addWidget(m_windowTitleLabel, 0, Qt::AlignTop);

    m_viewLayout = new QVBoxLayout;
    m_viewLayout->setContentsMargins(24, 24, 24, 24);
    m_viewLayout->setSpacing(12);
    m_vBoxLayout->addLayout(m_viewLayout, 1);

    m_titleLabel = new QLabel(m_view);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_contentLabel = new BodyLabel(m_view);
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    // Plain text: Qt's automatic format would read "<…>" as HTML and drop the wrap's breaks.
    m_contentLabel->setTextFormat(Qt::PlainText);
    // wrapText has already placed the breaks; wrapping again here would split its lines a second
    // time.
    m_contentLabel->setWordWrap(false);
    m_contentLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    m_viewLayout->addWidget(m_titleLabel, 0, Qt::AlignTop);
    m_viewLayout->addWidget(m_contentLabel, 0, Qt::AlignTop);

    m_buttonGroup = new QFrame(m_view);
    m_buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    // 81 less the two 24 pixel margins leaves 33 for the buttons.
    m_buttonGroup->setFixedHeight(81);
    m_vBoxLayout->addWidget(m_buttonGroup, 0, Qt::AlignBottom);
    m_buttonLayout = new QHBoxLayout(m_buttonGroup);
    m_buttonLayout->setContentsMargins(24, 24, 24, 24);
    m_buttonLayout->setSpacing(12);

    m_cancelButton = new QPushButton(tr("Cancel"), m_buttonGroup);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_yesButton = new PrimaryPushButton(tr("OK"), m_buttonGroup);
    m_yesButton->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    m_cancelButton->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    m_yesButton->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_yesButton->setFocus(Qt::OtherFocusReason);
    m_buttonLayout->addWidget(m_yesButton, 1, Qt::AlignVCenter);
    m_buttonLayout->addWidget(m_cancelButton, 1, Qt::AlignVCenter);

    // accept() comes first, so a receiver of yesSignal finds the dialog hidden with its result
    // set, still before exec() returns.
    connect(m_yesButton, &QPushButton::clicked, this, [this] {
        if (!validate())
            return;
        accept();
        Q_EMIT yesSignal();
    });
    // Escape reaches reject() through QDialog itself, so it emits rejected() but not cancelSignal.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        reject();
        Q_EMIT cancelSignal();
    });
}

Dialog::Dialog(const QString &title, const QString &content, QWidget *parent)
    : Dialog(parent)
{
    setTitle(title);
    setMessage(content);
}

void Dialog::setTitle(const QString &title)
{
    setWindowTitle(title);
    if (m_windowTitleLabel)
        m_windowTitleLabel->setText(title);
    if (m_titleLabel)
        m_titleLabel->setText(title);
}

void Dialog::setTitleBarVisible(bool visible)
{
    if (m_windowTitleLabel)
        m_windowTitleLabel->setVisible(visible);
}

// About nine pixels count as one column, never fewer than 30: a parent 800 wide gives 88, one 200
// wide gives 30. At 1259 the division yields 139; anything wider stays at 140. A title wider than
// the parent raises the width used.
int Dialog::messageColumns() const
{
    QWidget *parent = parentWidget();
    if (!parent)
        return 100;
    const int titleWidth = m_titleLabel ? m_titleLabel->sizeHint().width() : 0;
    const int width = qMax(parent->width(), titleWidth);
    return width <= 1259 ? qMax(30, width / 9) : 140;
}

void Dialog::setMessage(const QString &message)
{
    if (m_contentLabel)
        m_contentLabel->setText(Private::wrapText(message, messageColumns()));
}

void Dialog::setContentCopyable(bool copyable)
{
    if (m_contentLabel)
        m_contentLabel->setTextInteractionFlags(copyable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
}

void Dialog::hideYesButton()
{
    if (m_yesButton)
        m_yesButton->hide();
    addButtonStretchOnce();
}

void Dialog::hideCancelButton()
{
    if (m_cancelButton)
        m_cancelButton->hide();
    addButtonStretchOnce();
}

// The stretch has the same factor as a button, so the one button left takes roughly the right half
// of the bar. The flag keeps it to a single stretch when both buttons are hidden or a caller adds
// it first.
void Dialog::addButtonStretchOnce()
{
    if (!m_buttonLayout || m_stretchAdded)
        return;
    m_buttonLayout->insertStretch(0, 1);
    m_stretchAdded = true;
}

void Dialog::adjustDialogSize()
{
    if (!layout() || !m_view)
        return;
    // Styles change fonts and padding, so polishing precedes measuring; the inner layout settles
    // before the outer one that depends on it.
    ensurePolished();
    m_view->ensurePolished();
    m_vBoxLayout->activate();
    layout()->activate();
    const QMargins m = layout()->contentsMargins();
    const QSize panel = m_view->minimumSizeHint().expandedTo(m_view->minimumSize());
    // A 300 × 150 panel gives 31 + 31 + 300 = 362 by 23 + 39 + 192 = 254, unless the window's own
    // minimum is larger.
    resize(qMax(m.left() + m.right() + qMax(240, panel.width()), minimumWidth()),
           qMax(m.top() + m.bottom() + qMax(192, panel.height()), minimumHeight()));
}

void Dialog::installFadeInAnimation()
{
    // Clears an effect on the dialog itself; the shadow belongs to m_view and stays.
    setGraphicsEffect(nullptr);
    setWindowOpacity(0.0);
    auto *animation = new QPropertyAnimation(this, "windowOpacity", this);
    animation->setDuration(150);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QPropertyAnimation::finished, this, [this] { setWindowOpacity(1.0); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void Dialog::showEvent(QShowEvent *event)
{
    adjustDialogSize();
    QWidget *parent = parentWidget();
    QWidget *window = parent ? parent->window() : nullptr;
    if (window && window != this) {
        // Centres the panel, not the window: the deeper bottom margin puts the window's centre 8
        // pixels below the panel's. The resize above must come first, as the centre depends on it.
        const QPoint panelCentre = m_view ? m_view->geometry().center() : rect().center();
        move(window->frameGeometry().center() - panelCentre);
    }
    QDialog::showEvent(event);
    installFadeInAnimation();
}

void Dialog::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    if (!m_view || !m_view->isVisible())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    painter.setPen(QPen(dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 36), 1.0));
    const QRect panel = m_view->geometry();
    // The half pixel offset centres the 1 pixel pen just outside the panel, so the outline does
    // not cover its content.
    painter.drawRoundedRect(QRectF(panel.x() - 0.5, panel.y() - 0.5, panel.width() + 1, panel.height() + 1), 7.5, 7.5);
}

} // namespace LumoraQt
