#include "kit/flyout/acrylic_flyout.h"

#include "kit/acrylic/acrylic_brush.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QLayout>
#include <functional>
#include <QPainter>

namespace LumoraQt {

namespace {

AcrylicBrush *acrylicFlyoutBrush(QWidget *view)
{
    return new AcrylicBrush(view, 30, QColor(242, 242, 242, 150), QColor(255, 255, 255, 10), 0.03);
}

void acrylicFlyoutThemeColors(AcrylicBrush *brush)
{
    if (ThemeManager::instance()->effectiveTheme() == Theme::Dark) {
        brush->setTintColor(QColor(32, 32, 32, 200));
        brush->setLuminosityColor(QColor(0, 0, 0, 0));
    } else {
        brush->setTintColor(QColor(255, 255, 255, 180));
        brush->setLuminosityColor(QColor(255, 255, 255, 0));
    }
}

QPainterPath acrylicFlyoutOutline(const QWidget *view)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(1, 1, view->width() - 2, view->height() - 2), 8, 8);
    return path;
}

void acrylicFlyoutPaint(QWidget *view, const QColor &border, const std::function<void(QPainter *)> &drawAcrylic)
{
    QPainter painter(view);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    drawAcrylic(&painter);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(border);
    painter.drawRoundedRect(QRectF(1, 1, view->width() - 2, view->height() - 2), 8, 8);
}

} // namespace

AcrylicFlyoutViewBase::AcrylicFlyoutViewBase(QWidget *parent)
    : FlyoutViewBase(parent), m_brush(acrylicFlyoutBrush(this))
{
    LumoraStyleSheet::setRole(this, QStringLiteral("AcrylicFlyoutViewBase"));
}

AcrylicFlyoutViewBase::~AcrylicFlyoutViewBase()
{
    delete m_brush;
}

void AcrylicFlyoutViewBase::updateAcrylicColor()
{
    acrylicFlyoutThemeColors(m_brush);
}

QPainterPath AcrylicFlyoutViewBase::acrylicClipPath() const
{
    return acrylicFlyoutOutline(this);
}

void AcrylicFlyoutViewBase::drawAcrylic(QPainter *painter)
{
    updateAcrylicColor();
    m_brush->setClipPath(acrylicClipPath());
    m_brush->paint(painter);
}

void AcrylicFlyoutViewBase::paintEvent(QPaintEvent *)
{
    acrylicFlyoutPaint(this, borderColor(), [this](QPainter *painter) { drawAcrylic(painter); });
}

AcrylicFlyoutView::AcrylicFlyoutView(QWidget *parent)
    : FlyoutView(parent)
{
    initAcrylic();
}

AcrylicFlyoutView::AcrylicFlyoutView(const QString &title, const QString &content, QWidget *parent)
    : FlyoutView(title, content, parent)
{
    initAcrylic();
}

AcrylicFlyoutView::AcrylicFlyoutView(const QString &title, const QString &content, const QIcon &icon,
                                     const QImage &image, bool isClosable, QWidget *parent)
    : FlyoutView(title, content, icon, image, isClosable, parent)
{
    initAcrylic();
}

AcrylicFlyoutView::AcrylicFlyoutView(const QString &title, const QString &content, const QIcon &icon,
                                     const QString &imagePath, bool isClosable, QWidget *parent)
    : FlyoutView(title, content, icon, imagePath, isClosable, parent)
{
    initAcrylic();
}

AcrylicFlyoutView::AcrylicFlyoutView(const QString &title, const QString &content, const QIcon &icon,
                                     const QPixmap &image, bool isClosable, QWidget *parent)
    : FlyoutView(title, content, icon, image, isClosable, parent)
{
    initAcrylic();
}

AcrylicFlyoutView::~AcrylicFlyoutView()
{
    delete m_brush;
}

void AcrylicFlyoutView::initAcrylic()
{
    m_brush = acrylicFlyoutBrush(this);
    LumoraStyleSheet::setRole(this, QStringLiteral("AcrylicFlyoutView"));
}

void AcrylicFlyoutView::updateAcrylicColor()
{
    acrylicFlyoutThemeColors(m_brush);
}

QPainterPath AcrylicFlyoutView::acrylicClipPath() const
{
    return acrylicFlyoutOutline(this);
}

void AcrylicFlyoutView::drawAcrylic(QPainter *painter)
{
    updateAcrylicColor();
    m_brush->setClipPath(acrylicClipPath());
    m_brush->paint(painter);
}

void AcrylicFlyoutView::paintEvent(QPaintEvent *)
{
    acrylicFlyoutPaint(this, borderColor(), [this](QPainter *painter) { drawAcrylic(painter); });
}

AcrylicFlyout::AcrylicFlyout(QWidget *parent)
    : Flyout(parent)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("AcrylicFlyout"));
}

AcrylicFlyout::AcrylicFlyout(FlyoutViewBase *view, QWidget *parent, bool isDeleteOnClose)
    : Flyout(view, parent, isDeleteOnClose)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("AcrylicFlyout"));
}

AcrylicFlyout *AcrylicFlyout::create(FlyoutViewBase *view, QWidget *target, FlyoutAnimationType type)
{
    auto *flyout = new AcrylicFlyout(view, nullptr, true);
    flyout->setAnimationType(type);
    flyout->exec(target);
    return flyout;
}

AcrylicFlyout *AcrylicFlyout::make(FlyoutViewBase *view, QWidget *target, QWidget *parent, FlyoutAnimationType type,
                                   bool isDeleteOnClose)
{
    auto *flyout = new AcrylicFlyout(view, parent, isDeleteOnClose);
    flyout->setAnimationType(type);
    if (target)
        flyout->exec(target);
    return flyout;
}

AcrylicFlyout *AcrylicFlyout::create(const QString &title, const QString &content, const QIcon &icon,
                                     const QString &image, bool isClosable, QWidget *target, QWidget *parent,
                                     FlyoutAnimationType type, bool isDeleteOnClose)
{
    return make(new AcrylicFlyoutView(title, content, icon, image, isClosable), target, parent, type,
                isDeleteOnClose);
}

AcrylicFlyout *AcrylicFlyout::create(const QString &title, const QString &content, const QIcon &icon,
                                     const QPixmap &image, bool isClosable, QWidget *target, QWidget *parent,
                                     FlyoutAnimationType type, bool isDeleteOnClose)
{
    return make(new AcrylicFlyoutView(title, content, icon, image, isClosable), target, parent, type,
                isDeleteOnClose);
}

AcrylicFlyout *AcrylicFlyout::create(FlyoutViewBase *view, const QPoint &pos, FlyoutAnimationType type)
{
    auto *flyout = new AcrylicFlyout(view, nullptr, true);
    flyout->exec(pos, type);
    return flyout;
}

AcrylicFlyout *AcrylicFlyout::make(FlyoutViewBase *view, const QPoint &pos, QWidget *parent, FlyoutAnimationType type,
                                   bool isDeleteOnClose)
{
    auto *flyout = new AcrylicFlyout(view, parent, isDeleteOnClose);
    flyout->exec(pos, type);
    return flyout;
}

AcrylicFlyout *AcrylicFlyout::create(const QString &title, const QString &content, const QIcon &icon,
                                     const QString &image, bool isClosable, const QPoint &pos, QWidget *parent,
                                     FlyoutAnimationType type, bool isDeleteOnClose)
{
    return make(new AcrylicFlyoutView(title, content, icon, image, isClosable), pos, parent, type, isDeleteOnClose);
}

AcrylicFlyout *AcrylicFlyout::create(const QString &title, const QString &content, const QIcon &icon,
                                     const QPixmap &image, bool isClosable, const QPoint &pos, QWidget *parent,
                                     FlyoutAnimationType type, bool isDeleteOnClose)
{
    return make(new AcrylicFlyoutView(title, content, icon, image, isClosable), pos, parent, type, isDeleteOnClose);
}

void grabAcrylicFlyoutBackground(Flyout *flyout, const QPoint &pos)
{
    if (!flyout || !flyout->view())
        return;
    const QSize size = flyout->layout() ? flyout->layout()->sizeHint() : flyout->sizeHint();
    const QRect rect(pos, size);
    if (auto *view = qobject_cast<AcrylicFlyoutView *>(flyout->view()))
        view->acrylicBrush()->grabImage(rect);
    else if (auto *base = qobject_cast<AcrylicFlyoutViewBase *>(flyout->view()))
        base->acrylicBrush()->grabImage(rect);
}

} // namespace LumoraQt
