/*
 * Paints the rounded panel of a flyout and builds the standard content inside it. Each FlyoutView
 * constructor creates the child widgets first, then fills in any texts, icon and image, and
 * arranges the layouts last: the setters use the labels at once, and the layout step reads the
 * stored values to choose heights and margins. Texts are wrapped to a column count taken from the
 * screen under the cursor. The image is scaled to the width that the row below it asks for, and
 * again at each show.
 */
#include "kit/flyout/flyout_view.h"

#include "kit/button/button.h"
#include "kit/icon.h"
#include "kit/label/icon_widget.h"
#include "kit/label/image_label.h"
#include "kit/style_sheet.h"
#include "kit/text_wrap.h"
#include "kit/theme.h"

#include <QBoxLayout>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace LumoraQt {

namespace Private {

// A 1920 px screen is capped at 900 and gives 90 and 100 columns; an 800 px one leaves 600 and
// gives 60 and 66. Below 200 px the width turns negative, and the floor of 30 still yields usable
// counts.
QPair<int, int> flyoutTextColumns(int screenWidth)
{
    const int width = screenWidth < 0 ? 900 : qMin(900, screenWidth - 200);
    return {qMax(30, width / 10), qMax(30, width / 9)};
}

} // namespace Private

FlyoutViewBase::FlyoutViewBase(QWidget *parent)
    : QFrame(parent)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("FlyoutViewBase"));
}

void FlyoutViewBase::addWidget(QWidget *, int, Qt::Alignment)
{
}

QColor FlyoutViewBase::backgroundColor() const
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark ? QColor(40, 40, 40) : QColor(248, 248, 248);
}

QColor FlyoutViewBase::borderColor() const
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark ? QColor(0, 0, 0, 45) : QColor(0, 0, 0, 17);
}

void FlyoutViewBase::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(backgroundColor());
    painter.setPen(QPen(borderColor(), 1));
    // The 1 px inset keeps the antialiased border, which straddles the rectangle's edge, inside
    // the widget; at 0 its outer half would be cut off.
    painter.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 8, 8);
}

FlyoutView::FlyoutView(QWidget *parent)
    : FlyoutViewBase(parent)
{
    initWidgets();
    initLayout();
}

FlyoutView::FlyoutView(const QString &title, const QString &content, QWidget *parent)
    : FlyoutViewBase(parent)
{
    initWidgets();
    setTitle(title);
    setContent(content);
    initLayout();
}

FlyoutView::FlyoutView(const QString &title, const QString &content, const QIcon &icon, const QImage &image,
                       bool isClosable, QWidget *parent)
    : FlyoutViewBase(parent), m_isClosable(isClosable)
{
    initWidgets();
    setTitle(title);
    setContent(content);
    setIcon(icon);
    // The row is still empty here, so the width the image is scaled to is provisional;
    // initLayout() scales it again once the row is filled.
    if (!image.isNull())
        setImage(image);
    initLayout();
}

FlyoutView::FlyoutView(const QString &title, const QString &content, const QIcon &icon, const QString &imagePath,
                       bool isClosable, QWidget *parent)
    : FlyoutViewBase(parent), m_isClosable(isClosable)
{
    initWidgets();
    setTitle(title);
    setContent(content);
    setIcon(icon);
    if (!imagePath.isEmpty())
        setImagePath(imagePath);
    initLayout();
}

FlyoutView::FlyoutView(const QString &title, const QString &content, const QIcon &icon, const QPixmap &image,
                       bool isClosable, QWidget *parent)
    : FlyoutViewBase(parent), m_isClosable(isClosable)
{
    initWidgets();
    setTitle(title);
    setContent(content);
    setIcon(icon);
    if (!image.isNull())
        setImage(image);
    initLayout();
}

void FlyoutView::initWidgets()
{
    // Only this layout is installed on the widget; the other three have no owner until
    // initLayout() nests them with addLayout().
    m_outerLayout = new QVBoxLayout(this);
    m_viewLayout = new QHBoxLayout;
    m_widgetLayout = new QVBoxLayout;
    m_bodyLayout = new QVBoxLayout;

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    // The title is still empty at this point, so the label starts hidden and setTitle() reveals
    // it. The content label works the same way.
    m_titleLabel->setVisible(!m_title.isEmpty());
    m_contentLabel = new QLabel(this);
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_contentLabel->setTextFormat(Qt::PlainText);
    m_contentLabel->setWordWrap(false);
    m_contentLabel->setVisible(!m_content.isEmpty());

    m_iconWidget = new IconWidget(this);
    m_iconWidget->setFixedSize(36, 54);
    m_iconWidget->setIconSize(QSize(20, 20));
    m_iconWidget->hide();
    m_imageLabel = new ImageLabel(this);
    m_imageLabel->hide();

    m_closeButton = new TransparentToolButton(icon(LumoraIcon::Close, Theme::Auto), this);
    m_closeButton->setFixedSize(32, 32);
    m_closeButton->setIconSize(QSize(12, 12));
    m_closeButton->setVisible(m_isClosable);
    // A click only emits closed(); hiding or closing is left to whoever hosts the view.
    connect(m_closeButton, &QAbstractButton::clicked, this, &FlyoutViewBase::closed);

    LumoraStyleSheet::setRole(this, QStringLiteral("FlyoutView"));
}

// Runs once, at the end of each constructor. The icon height and the row margins follow the title,
// content, icon and closable flag held at that moment.
void FlyoutView::initLayout()
{
    m_outerLayout->setContentsMargins(1, 1, 1, 1);
    m_widgetLayout->setContentsMargins(0, 8, 0, 8);
    m_viewLayout->setSpacing(4);
    m_widgetLayout->setSpacing(0);
    m_outerLayout->setSpacing(0);

    // The 54 px icon box suits a title above a content text; with either one empty it drops to 36
    // px.
    if (m_title.isEmpty() || m_content.isEmpty())
        m_iconWidget->setFixedHeight(36);

    m_outerLayout->addLayout(m_viewLayout);
    m_viewLayout->addWidget(m_iconWidget, 0, Qt::AlignTop);

    adjustText();

    m_widgetLayout->addWidget(m_titleLabel);
    m_widgetLayout->addWidget(m_contentLabel);
    m_viewLayout->addLayout(m_widgetLayout);

    m_closeButton->setVisible(m_isClosable);
    m_viewLayout->addWidget(m_closeButton, 0, Qt::AlignRight | Qt::AlignTop);

    const int left = m_iconWidget->icon().isNull() ? 20 : 5;
    const int right = m_isClosable ? 6 : 20;
    m_viewLayout->setContentsMargins(left, 5, right, 5);

    // Placed right after the two labels, so widgets put in the body layout appear above those
    // appended later by addWidget().
    m_widgetLayout->addLayout(m_bodyLayout);

    // Must follow the row's margins and items, since both count towards the width the image is
    // scaled to.
    adjustImage();
    m_imageLabel->setBorderRadius(8, 8, 0, 0);
    m_imageLabel->setHidden(m_imageLabel->isNull());
    m_outerLayout->insertWidget(0, m_imageLabel);
}

QIcon FlyoutView::viewIcon() const
{
    return m_iconWidget ? m_iconWidget->icon() : QIcon();
}

void FlyoutView::setTitle(const QString &title)
{
    // The unwrapped text is kept, so title() returns what was given and each new wrapping starts
    // from the original.
    m_title = title;
    m_titleLabel->setVisible(!title.isEmpty());
    adjustText();
}

void FlyoutView::setContent(const QString &content)
{
    m_content = content;
    m_contentLabel->setVisible(!content.isEmpty());
    adjustText();
}

void FlyoutView::setIcon(const QIcon &icon)
{
    m_iconWidget->setIcon(icon);
    m_iconWidget->setHidden(icon.isNull());
}

void FlyoutView::setClosable(bool closable)
{
    m_isClosable = closable;
    m_closeButton->setVisible(closable);
}

void FlyoutView::setImage(const QImage &image)
{
    m_imageLabel->setImage(image);
    showImage();
}

void FlyoutView::setImage(const QPixmap &image)
{
    setImage(image.toImage());
}

bool FlyoutView::setImagePath(const QString &path)
{
    if (!m_imageLabel->setImagePath(path))
        return false;
    showImage();
    return true;
}

// Also serves a null image: the label is hidden, adjustImage() returns early and the panel is
// still refitted.
void FlyoutView::showImage()
{
    m_imageLabel->setHidden(m_imageLabel->isNull());
    adjustImage();
    adjustSize();
}

void FlyoutView::addWidget(QWidget *widget, int stretch, Qt::Alignment alignment)
{
    if (!widget)
        return;
    m_widgetLayout->addSpacing(8);
    m_widgetLayout->addWidget(widget, stretch, alignment);
    adjustSize();
}

void FlyoutView::adjustText()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QPair<int, int> columns = Private::flyoutTextColumns(screen ? screen->geometry().width() : -1);
    // With the labels' own wrapping off, the line breaks come from wrapText() alone.
    m_titleLabel->setWordWrap(false);
    m_contentLabel->setWordWrap(false);
    m_titleLabel->setText(Private::wrapText(m_title, columns.first));
    m_contentLabel->setText(Private::wrapText(m_content, columns.second));
}

void FlyoutView::adjustImage()
{
    if (m_imageLabel->isNull())
        return;
    // Using the row's hint, not the widget's width, keeps the image's earlier size out of the
    // calculation. An empty row may report 0, hence the minimum of 1.
    m_imageLabel->scaledToWidth(qMax(1, m_viewLayout->sizeHint().width()));
}

// Texts, icon or widgets changed since construction alter the row's width without rescaling the
// image, so that is made up for here.
void FlyoutView::showEvent(QShowEvent *event)
{
    FlyoutViewBase::showEvent(event);
    adjustImage();
    adjustSize();
}

} // namespace LumoraQt
