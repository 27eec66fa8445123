#include "runtime/app_dialog.h"

#include "kit/label/label.h"
#include "kit/tooltip/tool_tip_filter.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace tmsl {

namespace {

// Room kept around the panel when the window is smaller than the preferred size.
constexpr int appDialogWindowMargin = 24;

} // namespace

AppDialog::AppDialog(const QString &title, QWidget *parent) : LumoraQt::MessageBoxBase(parent)
{
    setWindowTitle(title);
    m_titleLabel = new LumoraQt::SubtitleLabel(title, widget());
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setWordWrap(true);
    viewLayout()->addWidget(m_titleLabel, 0, Qt::AlignTop);
    yesButton()->setText(tr("确定"));
    cancelButton()->setText(tr("取消"));
}

void AppDialog::setPreferredSize(const QSize &size)
{
    m_preferredSize = size;
    // A dialog of its own (no window to cover) is a window: it opens at least that large.
    if (!parentWidget())
        resize((size + QSize(2 * appDialogWindowMargin, 2 * appDialogWindowMargin)).expandedTo(this->size()));
    applyPreferredSize();
}

void AppDialog::resizeEvent(QResizeEvent *event)
{
    LumoraQt::MessageBoxBase::resizeEvent(event);
    applyPreferredSize();
}

void AppDialog::applyPreferredSize()
{
    if (!m_preferredSize.isValid() || !widget())
        return;
    QSize panel = m_preferredSize;
    // On a small panel screen the buttons must stay reachable.
    const QSize room = size() - QSize(appDialogWindowMargin, appDialogWindowMargin);
    if (room.isValid() && !room.isEmpty())
        panel = panel.boundedTo(room);
    widget()->setMinimumSize(panel);
}

QWidget *visibleWindow(QWidget *widget)
{
    if (!widget)
        return nullptr;
    QWidget *window = widget->window();
    if (const QGraphicsProxyWidget *proxy = window->graphicsProxyWidget()) {
        if (const QGraphicsScene *scene = proxy->scene(); scene && !scene->views().isEmpty())
            return scene->views().constFirst()->window();
    }
    return window;
}

void requestWindowActivation(QWidget *widget)
{
    if (!widget)
        return;
    QWidget *window = widget->window();
    window->activateWindow();
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QApplication::setActiveWindow(window);
}

void lumoraToolTip(QWidget *widget, const QString &text)
{
    if (!widget)
        return;
    if (!text.isEmpty())
        widget->setToolTip(text);
    if (widget->findChild<LumoraQt::ToolTipFilter *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new LumoraQt::ToolTipFilter(widget, 300, LumoraQt::ToolTipPosition::Top);
    widget->installEventFilter(filter);
}

} // namespace tmsl
