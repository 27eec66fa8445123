/*
 * Shows a message bar with an icon, a title, a content text, optional extra widgets and a close
 * button. The constructors end in one that stores the settings and calls initWidget, which builds
 * the children, styles them and lays them out. Showing the bar wraps the text to the parent's
 * width, starts the close timer, hands the bar to the manager of its position and begins to watch
 * the parent for resizes. When the timer runs out the bar fades, and the end of the fade closes
 * it, as a click on the close button does directly. Closing emits closedSignal and schedules the
 * bar's deletion.
 */
#include "kit/notice/info_bar.h"

#include "kit/button/button.h"
#include "kit/color.h"
#include "kit/notice/info_bar_manager.h"
#include "kit/style_sheet.h"
#include "kit/text_wrap.h"
#include "kit/theme.h"

#include <QBoxLayout>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QShowEvent>
#include <QSvgRenderer>
#include <QTimer>

namespace LumoraQt {

namespace Private {

// The result serves both as the style sheet's "type" value and as part of an image file name, so a
// changed word must be changed in those places too. Information and values outside the enum give
// "Info".
QString infoBarLevelName(InfoBarIcon icon)
{
    switch (icon) {
    case InfoBarIcon::Success:
        return QStringLiteral("Success");
    case InfoBarIcon::Warning:
        return QStringLiteral("Warning");
    case InfoBarIcon::Error:
        return QStringLiteral("Error");
    default:
        return QStringLiteral("Info");
    }
}

// The two enums share the numbers 1 to 3, so the cast is valid just there; 0 or a stray 7 becomes
// Information. Renumbering one enum breaks both conversions.
InfoBarIcon infoBarIconOf(InfoBarSeverity severity)
{
    const int value = static_cast<int>(severity);
    return value >= 1 && value <= 3 ? static_cast<InfoBarIcon>(value) : InfoBarIcon::Information;
}

InfoBarSeverity infoBarSeverityOf(InfoBarIcon icon)
{
    const int value = static_cast<int>(icon);
    return value >= 1 && value <= 3 ? static_cast<InfoBarSeverity>(value) : InfoBarSeverity::Information;
}

// Gives the column limits for title and content, each kept within 30 to 120. A parent 1000 wide
// leaves 950, so 95 and 105; one 200 wide leaves 150, whose 15 and 16 are raised to 30; one 1300
// wide leaves 1250, whose 125 and 138 are cut to 120. A negative width stands for no parent.
QPair<int, int> infoBarColumns(int parentWidth)
{
    if (parentWidth < 0)
        return {90, 100};
    const int width = parentWidth - 50;
    return {qMin(120, qMax(30, width / 10)), qMin(120, qMax(30, width / 9))};
}

} // namespace Private

namespace {

// The last part of the image file names; it follows the effective theme at the moment of painting.
QString infoBarThemeName()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark ? QStringLiteral("dark")
                                                                      : QStringLiteral("light");
}

} // namespace

InfoBarIconWidget::InfoBarIconWidget(InfoBarIcon icon, QWidget *parent)
    : QWidget(parent), m_icon(icon)
{
    setFixedSize(36, 36);
}

InfoBarIconWidget::InfoBarIconWidget(InfoBarSeverity severity, QWidget *parent)
    : InfoBarIconWidget(Private::infoBarIconOf(severity), parent)
{
}

// The level stays Information beneath the custom icon and is what gets painted if that icon is
// null.
InfoBarIconWidget::InfoBarIconWidget(const QIcon &icon, QWidget *parent)
    : InfoBarIconWidget(InfoBarIcon::Information, parent)
{
    m_customIcon = icon;
}

void InfoBarIconWidget::setIcon(InfoBarIcon icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    m_customIcon = QIcon();
    update();
}

void InfoBarIconWidget::setIcon(InfoBarSeverity severity)
{
    setIcon(Private::infoBarIconOf(severity));
}

// m_icon is left alone, so passing a null icon brings the level's image back.
void InfoBarIconWidget::setIcon(const QIcon &icon)
{
    m_customIcon = icon;
    update();
}

void InfoBarIconWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRect target(10, 10, 15, 15);
    // Only the Information image takes the accent colour, so its SVG text is edited before
    // rendering; the other levels and custom icons are painted as they are.
    if (m_customIcon.isNull() && m_icon == InfoBarIcon::Information) {
        QFile file(QStringLiteral(":/qlumorawidgets/images/info_bar/Info_%1.svg").arg(infoBarThemeName()));
        if (file.open(QIODevice::ReadOnly)) {
            QString svg = QString::fromUtf8(file.readAll());
            const QString accent = themeColor().name(QColor::HexRgb);
            // The replacement is case-sensitive, hence one pass for each spelling of the colour.
            svg.replace(QLatin1String("#00b7c3"), accent).replace(QLatin1String("#00B7C3"), accent);
            QSvgRenderer renderer(svg.toUtf8());
            renderer.render(&painter, target);
            return;
        }
    }
    // Also reached when the Information file could not be opened; the level's image is then
    // painted through QIcon, without the accent colour.
    QIcon icon = m_customIcon;
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/qlumorawidgets/images/info_bar/%1_%2.svg")
                         .arg(Private::infoBarLevelName(m_icon), infoBarThemeName()));
    icon.paint(&painter, target, Qt::AlignCenter, QIcon::Normal);
}

// The other constructors delegate here, so initWidget runs once, after the settings it reads are
// stored.
InfoBar::InfoBar(InfoBarIcon iconType, const QIcon &customIcon, const QString &title, const QString &content,
                 Qt::Orientation orient, bool isClosable, int duration, InfoBarPosition position, QWidget *parent)
    : QFrame(parent),
      m_severity(Private::infoBarSeverityOf(iconType)),
      m_iconType(iconType),
      m_customIcon(customIcon),
      m_title(title),
      m_content(content),
      m_orient(orient),
      m_isClosable(isClosable),
      m_duration(duration),
      m_position(position)
{
    initWidget();
}

InfoBar::InfoBar(InfoBarIcon icon, const QString &title, const QString &content, Qt::Orientation orient,
                 bool isClosable, int duration, InfoBarPosition position, QWidget *parent)
    : InfoBar(icon, QIcon(), title, content, orient, isClosable, duration, position, parent)
{
}

InfoBar::InfoBar(InfoBarSeverity severity, const QString &title, const QString &content, Qt::Orientation orient,
                 bool isClosable, int duration, InfoBarPosition position, QWidget *parent)
    : InfoBar(Private::infoBarIconOf(severity), QIcon(), title, content, orient, isClosable, duration, position,
              parent)
{
}

// A bar with its own icon counts as Information, so it also gets the "Info" styling.
InfoBar::InfoBar(const QIcon &icon, const QString &title, const QString &content, Qt::Orientation orient,
                 bool isClosable, int duration, InfoBarPosition position, QWidget *parent)
    : InfoBar(InfoBarIcon::Information, icon, title, content, orient, isClosable, duration, position, parent)
{
}

// The icon function needs its namespace here because the parameter of the same name hides it.
InfoBar::InfoBar(LumoraIcon icon, const QString &title, const QString &content, Qt::Orientation orient,
                 bool isClosable, int duration, InfoBarPosition position, QWidget *parent)
    : InfoBar(InfoBarIcon::Information, LumoraQt::icon(icon, Theme::Auto), title, content, orient, isClosable,
              duration, position, parent)
{
}

// The order matters: children first, then applyQss, which names the labels, then initLayout, which
// adds the children to the layouts and ends by measuring the text.
void InfoBar::initWidget()
{
    setFrameShape(QFrame::NoFrame);

    m_opacityEffect = new QGraphicsOpacityEffect(this);
    m_opacityEffect->setOpacity(1.0);
    setGraphicsEffect(m_opacityEffect);
    m_opacityAnimation = new QPropertyAnimation(m_opacityEffect, "opacity", this);
    // Closing hangs on the natural end of the fade; stopping the animation halfway doesn't emit
    // finished, so a restarted fade closes the bar only when it is through.
    connect(m_opacityAnimation, &QPropertyAnimation::finished, this, &InfoBar::close);

    m_closeTimer = new QTimer(this);
    m_closeTimer->setSingleShot(true);
    connect(m_closeTimer, &QTimer::timeout, this, &InfoBar::fadeOut);

    m_mainLayout = new QHBoxLayout(this);
    m_iconWidget = m_customIcon.isNull() ? new InfoBarIconWidget(m_iconType, this)
                                         : new InfoBarIconWidget(m_customIcon, this);
    m_titleLabel = new QLabel(this);
    m_contentLabel = new QLabel(this);
    // Plain text keeps markup in a caller's string from being interpreted; a title such as
    // "<b>x</b>" appears literally.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_contentLabel->setTextFormat(Qt::PlainText);

    m_closeButton = new TransparentToolButton(icon(LumoraIcon::Close, Theme::Auto), this);
    m_closeButton->setFixedSize(36, 36);
    m_closeButton->setIconSize(QSize(12, 12));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setVisible(m_isClosable);
    LumoraStyleSheet::setRole(m_closeButton, QStringLiteral("InfoBarCloseButton"));

    // The orientation is settled here for good: it picks the layout classes, and initLayout and
    // addWidget rely on the same value.
    if (m_orient == Qt::Horizontal) {
        m_textLayout = new QHBoxLayout;
        m_widgetLayout = new QHBoxLayout;
    } else {
        m_textLayout = new QVBoxLayout;
        m_widgetLayout = new QVBoxLayout;
    }

    applyQss();
    initLayout();

    connect(m_closeButton, &QAbstractButton::clicked, this, &InfoBar::close);
}

void InfoBar::applyQss()
{
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    // Set before the role, so that the property is already there when the style is requested.
    setProperty("type", Private::infoBarLevelName(m_iconType));
    LumoraStyleSheet::setRole(this, QStringLiteral("InfoBar"));
}

// A horizontal bar runs icon, title, content, added widgets, close button in one row. A vertical
// one stacks title, content and added widgets in a column between icon and close button.
void InfoBar::initLayout()
{
    m_mainLayout->setContentsMargins(6, 6, 6, 6);
    // Keeps the bar from being made smaller than its contents need.
    m_mainLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_mainLayout->setSpacing(0);
    m_mainLayout->addWidget(m_iconWidget, 0, Qt::AlignTop | Qt::AlignLeft);

    m_textLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_textLayout->setContentsMargins(1, 8, 0, 8);
    m_textLayout->setSpacing(5);
    m_textLayout->setAlignment(Qt::AlignTop);
    m_textLayout->addWidget(m_titleLabel, 1, Qt::AlignTop);
    if (m_orient == Qt::Horizontal) {
        m_textLayout->addSpacing(7);
        m_textLayout->addWidget(m_contentLabel, 1, Qt::AlignTop);
        m_mainLayout->addLayout(m_textLayout);
        m_widgetLayout->setSpacing(10);
        m_mainLayout->addLayout(m_widgetLayout);
    } else {
        m_textLayout->addWidget(m_contentLabel, 1, Qt::AlignTop);
        m_textLayout->addLayout(m_widgetLayout);
        m_mainLayout->addLayout(m_textLayout);
    }
    // A hidden label takes no room in the layout, so a bar without a title doesn't start with a
    // gap.
    m_titleLabel->setVisible(!m_title.isEmpty());
    m_contentLabel->setVisible(!m_content.isEmpty());

    m_mainLayout->addSpacing(12);
    m_mainLayout->addWidget(m_closeButton, 0, Qt::AlignTop | Qt::AlignLeft);
    // Comes last because it sizes the bar from the layout, which must hold all the parts by then.
    adjustText();
}

// Wraps from the stored strings, not from the labels' current text, so a wider parent undoes
// earlier line breaks. Runs at construction, on show and whenever the parent changes size. The
// labels are sized first, then the layout, then the bar, as each step builds on the one before.
void InfoBar::adjustText()
{
    const QWidget *owner = parentWidget();
    const auto [titleColumns, contentColumns] = Private::infoBarColumns(owner ? owner->width() : -1);
    m_titleLabel->setText(Private::wrapText(m_title, titleColumns));
    m_contentLabel->setText(Private::wrapText(m_content, contentColumns));
    m_titleLabel->adjustSize();
    m_contentLabel->adjustSize();
    // The text layout inside keeps the height of the old wrapping until the layouts are activated,
    // and adjustSize measures before it activates them: a bar that lost a line kept its height.
    if (QLayout *own = layout())
        own->activate();
    adjustSize();
    updateGeometry();
}

void InfoBar::addWidget(QWidget *widget, int stretch)
{
    // The gap is added before each widget, so the first one is also set off from the text.
    m_widgetLayout->addSpacing(6);
    const Qt::Alignment alignment =
        m_orient == Qt::Horizontal ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignTop;
    m_widgetLayout->addWidget(widget, stretch, alignment);
}

// One valid colour is enough to switch the custom painting on; two invalid ones leave the
// background to the style sheet.
void InfoBar::setCustomBackgroundColor(const QColor &light, const QColor &dark)
{
    m_lightBackgroundColor = light;
    m_darkBackgroundColor = dark;
    update();
}

// Runs for 200 ms from full opacity to none. Stopping first lets a second call start over instead
// of altering a running animation; the finished connection then closes the bar.
void InfoBar::fadeOut()
{
    m_opacityAnimation->stop();
    m_opacityAnimation->setDuration(200);
    m_opacityAnimation->setStartValue(1.0);
    m_opacityAnimation->setEndValue(0.0);
    m_opacityAnimation->start();
}

bool InfoBar::eventFilter(QObject *watched, QEvent *event)
{
    // A new parent width changes the column limits, so the text has to be wrapped again and the
    // bar may change its height.
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange))
        adjustText();
    return QFrame::eventFilter(watched, event);
}

void InfoBar::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!m_lightBackgroundColor.isValid() && !m_darkBackgroundColor.isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeManager::instance()->effectiveTheme() == Theme::Dark ? m_darkBackgroundColor
                                                                               : m_lightBackgroundColor);
    // Painted over the frame but under the child widgets. The inset leaves a one-pixel rim of the
    // frame visible: a bar of 300 × 50 gets a fill of 298 × 48.
    painter.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 6, 6);
}

// The button, the fade and a direct close() all end here. Ignoring the event makes close() return
// false and leaves the bar in place until the event loop deletes it, so slots of closedSignal can
// still use it during the signal.
void InfoBar::closeEvent(QCloseEvent *event)
{
    Q_EMIT closedSignal();
    deleteLater();
    event->ignore();
}

void InfoBar::showEvent(QShowEvent *event)
{
    // The parent may have been resized since construction, and the manager below should be given a
    // bar of its final size.
    adjustText();
    QFrame::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored; it
    // must not restart the timer or add the bar again.
    if (event->spontaneous())
        return;
    // A negative duration keeps the bar until something closes it; 0 starts the fade as soon as
    // the event loop gets to the timer.
    if (m_duration >= 0)
        m_closeTimer->start(m_duration);
    // Without a manager for the position the bar is still shown, but nothing here moves it.
    if (InfoBarManager *manager = InfoBarManager::make(m_position))
        manager->add(this);
    // Installed again on every show so that it stays ahead of the manager's filter: the text is
    // re-wrapped before the bars are moved.
    if (QWidget *owner = parentWidget())
        owner->installEventFilter(this);
}

// Creates and shows the bar at once. The bar deletes itself after closing, so a caller that keeps
// the pointer should hold it in a QPointer. Under a parent that is still hidden the show event
// waits for the parent, and with it the timer.
InfoBar *InfoBar::newInfoBar(InfoBarIcon icon, const QString &title, const QString &content, Qt::Orientation orient,
                             bool isClosable, int duration, InfoBarPosition position, QWidget *parent)
{
    auto *bar = new InfoBar(icon, title, content, orient, isClosable, duration, position, parent);
    bar->show();
    return bar;
}

InfoBar *InfoBar::newInfoBar(InfoBarSeverity severity, const QString &title, const QString &content,
                             Qt::Orientation orient, bool isClosable, int duration, InfoBarPosition position,
                             QWidget *parent)
{
    auto *bar = new InfoBar(severity, title, content, orient, isClosable, duration, position, parent);
    bar->show();
    return bar;
}

// The level is Information here, as the icon replaces only the picture.
InfoBar *InfoBar::newInfoBar(const QIcon &icon, const QString &title, const QString &content, Qt::Orientation orient,
                             bool isClosable, int duration, InfoBarPosition position, QWidget *parent)
{
    auto *bar = new InfoBar(icon, title, content, orient, isClosable, duration, position, parent);
    bar->show();
    return bar;
}

InfoBar *InfoBar::newInfoBar(LumoraIcon icon, const QString &title, const QString &content, Qt::Orientation orient,
                             bool isClosable, int duration, InfoBarPosition position, QWidget *parent)
{
    auto *bar = new InfoBar(icon, title, content, orient, isClosable, duration, position, parent);
    bar->show();
    return bar;
}

// This and the three shortcuts below fix the level and pass the rest on, so the lifetime rules of
// newInfoBar hold for the bars they return.
InfoBar *InfoBar::info(const QString &title, const QString &content, Qt::Orientation orient, bool isClosable,
                       int duration, InfoBarPosition position, QWidget *parent)
{
    return newInfoBar(InfoBarIcon::Information, title, content, orient, isClosable, duration, position, parent);
}

InfoBar *InfoBar::success(const QString &title, const QString &content, Qt::Orientation orient, bool isClosable,
                          int duration, InfoBarPosition position, QWidget *parent)
{
    return newInfoBar(InfoBarIcon::Success, title, content, orient, isClosable, duration, position, parent);
}

InfoBar *InfoBar::warning(const QString &title, const QString &content, Qt::Orientation orient, bool isClosable,
                          int duration, InfoBarPosition position, QWidget *parent)
{
    return newInfoBar(InfoBarIcon::Warning, title, content, orient, isClosable, duration, position, parent);
}

InfoBar *InfoBar::error(const QString &title, const QString &content, Qt::Orientation orient, bool isClosable,
                        int duration, InfoBarPosition position, QWidget *parent)
{
    return newInfoBar(InfoBarIcon::Error, title, content, orient, isClosable, duration, position, parent);
}

} // namespace LumoraQt
