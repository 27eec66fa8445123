#include "kit/menu/acrylic_menu.h"

#include "kit/acrylic/acrylic_brush.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>

namespace LumoraQt {

AcrylicMenuActionListWidget::AcrylicMenuActionListWidget(QWidget *parent)
    : MenuActionListWidget(parent)
    , m_brush(new AcrylicBrush(this, 35, QColor(242, 242, 242, 150), QColor(255, 255, 255, 10), 0.03))
{
    setProperty("transparent", true);
    LumoraStyleSheet::polish(this);
}

AcrylicMenuActionListWidget::~AcrylicMenuActionListWidget()
{
    delete m_brush;
}

QPainterPath AcrylicMenuActionListWidget::clipPath() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width() - 2.5, height() - 2.5), 8, 8);
    return path;
}

bool AcrylicMenuActionListWidget::event(QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        // The backdrop goes under the rows, which the base paints next.
        QPainter painter(this);
        painter.translate(contentsRect().topLeft());
        m_brush->setClipPath(clipPath());
        const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
        m_brush->setTintColor(dark ? QColor(32, 32, 32, 200) : QColor(255, 255, 255, 160));
        m_brush->setLuminosityColor(dark ? QColor(0, 0, 0, 0) : QColor(255, 255, 255, 50));
        m_brush->paint(&painter);
    }
    return QListWidget::event(event);
}

QPainterPath AcrylicCompleterMenuActionListWidget::clipPath() const
{
    const qreal w = width();
    const qreal h = height();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(1, 1, w - 3.5, h - 3.5), 8, 8);
    if (property("dropDown").toBool()) {
        path.addRect(QRectF(1, 1, 11, 11));
        path.addRect(QRectF(w - 12, 1, 11, 11));
    } else {
        path.addRect(QRectF(1, h - 11, 11, 11));
        path.addRect(QRectF(w - 12, h - 11, 11, 11));
    }
    return path;
}

AcrylicMenu::AcrylicMenu(QWidget *parent)
    : AcrylicMenu(QString(), parent)
{
}

AcrylicMenu::AcrylicMenu(const QString &title, QWidget *parent)
    : RoundMenu(title, parent)
{
    setMenuView(new AcrylicMenuActionListWidget(this));
    LumoraStyleSheet::setRole(this, QStringLiteral("AcrylicMenu"));
}

AcrylicSystemTrayMenu::AcrylicSystemTrayMenu(QWidget *parent)
    : AcrylicMenu(parent)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("AcrylicSystemTrayMenu"));
}

void AcrylicSystemTrayMenu::showEvent(QShowEvent *event)
{
    RoundMenu::showEvent(event);
    adjustPosition();
    if (auto *list = qobject_cast<AcrylicMenuActionListWidget *>(view()))
        list->acrylicBrush()->grabImage(QRect(pos(), layout()->sizeHint()));
}

AcrylicCheckableMenu::AcrylicCheckableMenu(QWidget *parent)
    : AcrylicCheckableMenu(QString(), parent, MenuIndicatorType::Check)
{
}

AcrylicCheckableMenu::AcrylicCheckableMenu(const QString &title, QWidget *parent)
    : AcrylicCheckableMenu(title, parent, MenuIndicatorType::Check)
{
}

AcrylicCheckableMenu::AcrylicCheckableMenu(const QString &title, QWidget *parent, MenuIndicatorType indicator)
    : CheckableMenu(title, parent, indicator)
{
    auto *list = new AcrylicMenuActionListWidget(this);
    setMenuView(list);
    makeListCheckable(list, indicator);
    LumoraStyleSheet::setRole(this, QStringLiteral("AcrylicCheckableMenu"));
}

AcrylicCheckableSystemTrayMenu::AcrylicCheckableSystemTrayMenu(QWidget *parent)
    : AcrylicCheckableMenu(parent)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("AcrylicCheckableSystemTrayMenu"));
}

void AcrylicCheckableSystemTrayMenu::showEvent(QShowEvent *event)
{
    RoundMenu::showEvent(event);
    adjustPosition();
}

} // namespace LumoraQt
