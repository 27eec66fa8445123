#include "kit/spin/spin_box_helper.h"

#include "kit/color.h"
#include "kit/config.h"
#include "kit/edit/edit_menu.h"
#include "kit/flyout/flyout.h"
#include "kit/layout/quiet_layout_p.h"
#include "kit/style_change_p.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSharedPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace LumoraQt {

namespace {

QString spinIconPath(const QString &name)
{
    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    return QStringLiteral(":/qlumorawidgets/images/spin_box/%1_%2.svg")
        .arg(name, dark ? QStringLiteral("white") : QStringLiteral("black"));
}

// One renderer per glyph file for the life of the process: at most the four chevrons, so the
// cache never needs evicting. A file that does not load keeps its invalid renderer and draws
// nothing.
void paintSpinIcon(QPainter *painter, const QString &name, const QRectF &rect)
{
    static QHash<QString, QSharedPointer<QSvgRenderer>> renderers;
    const QString path = spinIconPath(name);
    auto it = renderers.find(path);
    if (it == renderers.end())
        it = renderers.insert(path, QSharedPointer<QSvgRenderer>::create(path));
    if ((*it)->isValid())
        (*it)->render(painter, rect);
}

QString spinIconName(SpinIconType type)
{
    return type == SpinIconType::Down ? QStringLiteral("Down") : QStringLiteral("Up");
}

QFont spinKitFont()
{
    QFont font;
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    return font;
}

void spinRepolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

// ---- SpinButton ----

// The buttons are made without their box and moved into it: QToolButton's constructor measures
// its margins against the style, and under the box's sheet that parsed the sheet for rules the
// first polish computes again. The style change the move brings waits for that polish.
SpinButton::SpinButton(SpinIconType type, QWidget *parent)
    : QToolButton(nullptr)
    , m_iconType(type)
{
    setParent(parent);
    setFixedSize(31, 23);
    setIconSize(QSize(10, 10));
    // Like Qt's own arrows, out of the Tab chain: Tab leaves the box for the next field.
    setFocusPolicy(Qt::NoFocus);
    // The box's sheet holds the buttons' rules: one parse per box instead of three.
    LumoraStyleSheet::setRoleFromParent(this, QStringLiteral("SpinButton"));
}

void SpinButton::setIconType(SpinIconType type)
{
    if (type == m_iconType)
        return;
    m_iconType = type;
    update();
}

bool SpinButton::event(QEvent *event)
{
    return Private::handleDeferringStyleChange(
        this, m_styleChangeDue, event, [this](QEvent *each) { return QToolButton::event(each); },
        [](QEvent *) { return true; });
}

void SpinButton::mousePressEvent(QMouseEvent *event)
{
    m_isPressed = true;
    QToolButton::mousePressEvent(event);
}

void SpinButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_isPressed = false;
    QToolButton::mouseReleaseEvent(event);
}

void SpinButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (!isEnabled())
        painter.setOpacity(0.36);
    else if (m_isPressed)
        painter.setOpacity(0.7);
    paintSpinIcon(&painter, spinIconName(m_iconType), QRectF(10, 6.5, 11, 11));
}

// ---- CompactSpinButton ----

CompactSpinButton::CompactSpinButton(QWidget *parent)
    : QToolButton(nullptr)
{
    // Made without its box for the reason SpinButton is.
    setParent(parent);
    setFixedSize(26, 33);
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::NoFocus);
    LumoraStyleSheet::setRoleFromParent(this, QStringLiteral("CompactSpinButton"));
}

bool CompactSpinButton::event(QEvent *event)
{
    return Private::handleDeferringStyleChange(
        this, m_styleChangeDue, event, [this](QEvent *each) { return QToolButton::event(each); },
        [](QEvent *) { return true; });
}

void CompactSpinButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const qreal x = (width() - 10) / 2.0;
    const qreal middle = height() / 2.0;
    paintSpinIcon(&painter, QStringLiteral("Up"), QRectF(x, middle - 8, 9, 9));
    paintSpinIcon(&painter, QStringLiteral("Down"), QRectF(x, middle, 9, 9));
}

// ---- SpinFlyoutButton ----

SpinFlyoutButton::SpinFlyoutButton(SpinIconType type, QWidget *parent)
    : TransparentToolButton(parent)
    , m_iconType(type)
{
}

void SpinFlyoutButton::paintEvent(QPaintEvent *event)
{
    TransparentToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (!isEnabled())
        painter.setOpacity(0.36);
    else if (isDown())
        painter.setOpacity(0.7);
    const QSize size = iconSize();
    const qreal side = size.isValid() ? qMin(size.width(), size.height()) : 13;
    paintSpinIcon(&painter, spinIconName(m_iconType),
                  QRectF((width() - side) / 2, (height() - side) / 2, side, side));
}

// ---- SpinFlyoutView ----

SpinFlyoutView::SpinFlyoutView(QWidget *parent)
    : FlyoutViewBase(parent)
    , m_upButton(new SpinFlyoutButton(SpinIconType::Up, this))
    , m_downButton(new SpinFlyoutButton(SpinIconType::Down, this))
    , m_vBoxLayout(new QVBoxLayout(this))
{
    for (SpinFlyoutButton *button : {m_upButton, m_downButton}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(QIcon());
        button->setIconSize(QSize(13, 13));
        LumoraStyleSheet::setRole(button, QStringLiteral("TransparentToolButton"));
        button->setFixedSize(36, 36);
    }
    m_vBoxLayout->setContentsMargins(6, 6, 6, 6);
    m_vBoxLayout->setSpacing(0);
    m_vBoxLayout->addWidget(m_upButton);
    m_vBoxLayout->addWidget(m_downButton);
}

void SpinFlyoutView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    painter.setBrush(dark ? QColor(46, 46, 46) : QColor(249, 249, 249));
    painter.setPen(dark ? QColor(0, 0, 0, 51) : QColor(0, 0, 0, 15));
    painter.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 8, 8);
}

// ---- EditFieldKeeper ----

EditFieldKeeper::EditFieldKeeper(QObject *parent, QAbstractSpinBox *box, QLineEdit *lineEdit)
    : QObject(parent)
    , m_box(box)
    , m_lineEdit(lineEdit)
{
}

void EditFieldKeeper::fit()
{
    QStyleOptionFrame option;
    option.initFrom(m_box);
    // The sheet style gives this rectangle mirrored for right-to-left boxes already; mapping it
    // once more would put the field under the mirrored buttons.
    const QRect rect = m_box->style()->subElementRect(QStyle::SE_LineEditContents, &option, m_box);
    if (rect.right() >= rect.left() && rect.bottom() >= rect.top() && rect != m_lineEdit->geometry())
        m_lineEdit->setGeometry(rect);
}

bool EditFieldKeeper::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((watched == m_lineEdit && (type == QEvent::Move || type == QEvent::Resize))
        || (watched == m_box && (type == QEvent::Resize || type == QEvent::Show)))
        fit();
    return false;
}

// ---- SpinBoxHelper ----

SpinBoxHelper::~SpinBoxHelper()
{
    QObject::disconnect(m_focusConnection);
}

void SpinBoxHelper::init(QAbstractSpinBox *box, Mode mode, const QString &role)
{
    m_box = box;
    m_mode = mode;
    m_symbolVisible = true;
    box->setProperty("transparent", true);
    box->setFixedHeight(33);
    box->setAttribute(Qt::WA_MacShowFocusRect, false);
    box->setFont(spinKitFont());
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);

    if (auto *lineEdit = box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly)) {
        m_editFieldKeeper = new EditFieldKeeper(box, box, lineEdit);
        box->installEventFilter(m_editFieldKeeper);
        lineEdit->installEventFilter(m_editFieldKeeper);
        // The line edit measures itself against the box's sheet on the style change the sheet
        // brings, which made Qt parse that sheet for rules the line edit's first polish drops.
        new Private::PartStyleChangeKeeper(lineEdit);
    }
    LumoraStyleSheet::setRole(box, role);

    m_hBoxLayout = Private::quietLayout<QHBoxLayout>(box);
    if (mode == Normal) {
        m_upButton = new SpinButton(SpinIconType::Up, box);
        m_downButton = new SpinButton(SpinIconType::Down, box);
        m_hBoxLayout->setContentsMargins(0, 4, 4, 4);
        m_hBoxLayout->setSpacing(5);
        m_hBoxLayout->addStretch(1);
        m_hBoxLayout->addWidget(m_upButton, 0, Qt::AlignRight | Qt::AlignVCenter);
        m_hBoxLayout->addWidget(m_downButton, 0, Qt::AlignRight | Qt::AlignVCenter);
        QObject::connect(m_upButton, &QToolButton::clicked, box, &QAbstractSpinBox::stepUp);
        QObject::connect(m_downButton, &QToolButton::clicked, box, &QAbstractSpinBox::stepDown);
    } else {
        m_compactSpinButton = new CompactSpinButton(box);
        m_spinFlyoutView = new SpinFlyoutView;
        m_spinFlyout = new Flyout(m_spinFlyoutView, box, true);
        m_spinFlyout->setIsDeleteOnClose(false);
        // A tool window shown without activation, so the box keeps the keyboard focus.
        m_spinFlyout->setPopupMode(false);
        m_spinFlyout->hide();
        m_focusConnection = QObject::connect(qApp, &QApplication::focusChanged, box,
                         [this](QWidget *, QWidget *now) { onFocusChanged(now); });
        m_hBoxLayout->setContentsMargins(0, 0, 0, 0);
        m_hBoxLayout->addStretch(1);
        m_hBoxLayout->addWidget(m_compactSpinButton, 0, Qt::AlignRight | Qt::AlignVCenter);
        QObject::connect(m_compactSpinButton, &QToolButton::clicked, box, [this] { onFocusIn(); });
        QObject::connect(m_spinFlyoutView->upButtonWidget(), &QToolButton::clicked, box, &QAbstractSpinBox::stepUp);
        QObject::connect(m_spinFlyoutView->downButtonWidget(), &QToolButton::clicked, box,
                         &QAbstractSpinBox::stepDown);
    }

    box->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(box, &QWidget::customContextMenuRequested, box,
                     [this](const QPoint &pos) { showContextMenu(pos); });
}

void SpinBoxHelper::onFocusChanged(QWidget *now)
{
    // A null widget means the focus left the application: the flyout stays as it is.
    if (!m_spinFlyout || !m_spinFlyout->isVisible() || !now)
        return;
    if (now == m_box || m_box->isAncestorOf(now) || m_spinFlyout->isAncestorOf(now))
        return;
    m_spinFlyout->hide();
}

void SpinBoxHelper::setError(bool error)
{
    if (error == m_isError)
        return;
    m_isError = error;
    spinRepolish(m_box);
    m_box->update();
}

void SpinBoxHelper::setSymbolVisible(bool visible)
{
    if (visible == m_symbolVisible)
        return;
    m_symbolVisible = visible;
    m_box->setProperty("symbolVisible", visible);
    spinRepolish(m_box);
    if (m_editFieldKeeper)
        m_editFieldKeeper->fit();
    m_box->update();
    if (m_mode == Compact) {
        if (!visible && m_spinFlyout && m_spinFlyout->isVisible())
            m_spinFlyout->close();
        if (m_compactSpinButton)
            m_compactSpinButton->setVisible(visible);
    } else {
        if (m_upButton)
            m_upButton->setVisible(visible);
        if (m_downButton)
            m_downButton->setVisible(visible);
    }
}

void SpinBoxHelper::setReadOnly(bool readOnly)
{
    m_box->setReadOnly(readOnly);
    setSymbolVisible(!readOnly);
}

void SpinBoxHelper::setAccelerated(bool on)
{
    m_box->setAccelerated(on);
    if (m_mode == Normal) {
        if (m_upButton)
            m_upButton->setAutoRepeat(on);
        if (m_downButton)
            m_downButton->setAutoRepeat(on);
    } else if (m_spinFlyoutView) {
        m_spinFlyoutView->upButtonWidget()->setAutoRepeat(on);
        m_spinFlyoutView->downButtonWidget()->setAutoRepeat(on);
    }
}

void SpinBoxHelper::setCustomFocusedBorderColor(const QColor &light, const QColor &dark)
{
    m_customLightFocusedBorderColor = light;
    m_customDarkFocusedBorderColor = dark;
    m_box->update();
}

QColor SpinBoxHelper::focusedBorderColor() const
{
    if (m_isError)
        return color(LumoraSystemColor(2), Theme::Auto);
    return autoFallbackThemeColor(m_customLightFocusedBorderColor, m_customDarkFocusedBorderColor);
}

void SpinBoxHelper::drawBorderBottom(QPainter &painter) const
{
    if (!m_box->hasFocus())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int w = m_box->width();
    const int h = m_box->height();
    // The rounded bottom of a 10 px strip minus its top 8 px: a 2 px band whose ends follow the
    // box's corners.
    QPainterPath band;
    band.addRoundedRect(QRectF(0, h - 10, w, 10), 5, 5);
    QPainterPath top;
    top.addRect(QRectF(0, h - 10, w, 8));
    painter.fillPath(band - top, focusedBorderColor());
}

void SpinBoxHelper::onFocusIn()
{
    if (m_mode != Compact || !m_spinFlyout || m_spinFlyout->isVisible() || m_box->isReadOnly() || !m_symbolVisible)
        return;
    const int h = m_compactSpinButton->height();
    const QPoint anchor(-12, int(h / 2.0 - 46));
    m_spinFlyout->exec(m_compactSpinButton->mapToGlobal(anchor), FlyoutAnimationType::FadeIn);
}

void SpinBoxHelper::showContextMenu(const QPoint &pos)
{
    auto *lineEdit = m_box->findChild<QLineEdit *>();
    if (!lineEdit)
        return;
    auto *menu = new LineEditMenu(lineEdit);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->exec(m_box->mapToGlobal(pos), true, MenuAnimationType::FadeInDropDown);
}

} // namespace LumoraQt
