#include "runtime/app_dialog.h"

#include "kit/button/button.h"
#include "kit/label/label.h"
#include "kit/tooltip/tool_tip_filter.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace tmsl {

namespace {

// Room around the panel: the dialog of its own is the panel plus this on every side.
constexpr int appDialogMargin = 24;

} // namespace

AppDialog::AppDialog(const QString &title, QWidget *parent) : LumoraQt::MessageBoxBase(parent)
{
    setWindowTitle(title);
    // Titles carry template and connection names from the project: never read as markup.
    m_titleLabel = new LumoraQt::SubtitleLabel(title, widget());
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setWordWrap(true);
    viewLayout()->addWidget(m_titleLabel, 0, Qt::AlignTop);

    yesButton()->setObjectName(QStringLiteral("appDialogAccept"));
    yesButton()->setText(QCoreApplication::translate("tmsl", "确定"));
    yesButton()->setDefault(true);

    auto *cancel = new LumoraQt::PushButton(QCoreApplication::translate("tmsl", "取消"), buttonGroup());
    cancel->setObjectName(QStringLiteral("appDialogCancel"));
    cancel->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    cancel->setAttribute(Qt::WA_MacShowFocusRect, false);
    replaceCancelButton(cancel);
    buttonLayout()->addWidget(cancel, 1, Qt::AlignVCenter);

    // Only updatePanelSize sizes the panel; the layout must neither grow the dialog to the
    // content nor hold it at the content's minimum.
    hBoxLayout()->setContentsMargins(appDialogMargin, appDialogMargin, appDialogMargin, appDialogMargin);
    hBoxLayout()->setSizeConstraint(QLayout::SetNoConstraint);
}

void AppDialog::setValidator(std::function<bool()> validator)
{
    m_validator = std::move(validator);
}

bool AppDialog::validate() const
{
    return m_validator ? m_validator() : true;
}

void AppDialog::setPreferredSize(const QSize &size)
{
    m_preferredSize = size;
    updatePanelSize();
}

void AppDialog::updatePanelSize()
{
    const QMargins margins = hBoxLayout()->contentsMargins();
    const int availableWidth = qMax(1, width() - margins.left() - margins.right());
    const int availableHeight = qMax(1, height() - margins.top() - margins.bottom());
    // A caller's zero or negative preferred size still leaves a 1 × 1 panel.
    widget()->setFixedSize(qBound(1, m_preferredSize.width(), availableWidth),
                           qBound(1, m_preferredSize.height(), availableHeight));
}

void AppDialog::open()
{
    setResult(0);
    show();
}

void AppDialog::resizeEvent(QResizeEvent *event)
{
    LumoraQt::MessageBoxBase::resizeEvent(event);
    updatePanelSize();
}

void AppDialog::showEvent(QShowEvent *event)
{
    if (!parentWidget()) {
        QSize size = m_preferredSize + QSize(2 * appDialogMargin, 2 * appDialogMargin);
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableGeometry().size());
        resize(size.expandedTo(QSize(1, 1)));
    }
    LumoraQt::MessageBoxBase::showEvent(event);
    updatePanelSize();
    // Qt's offscreen platform activates no window by itself, so keys typed by tests would go
    // nowhere.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        requestWindowActivation(this);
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

namespace {

// Tool tips carry device and project texts (port names, error messages): shown as typed, never as
// markup.
class PlainToolTipFilter : public LumoraQt::ToolTipFilter {
public:
    using LumoraQt::ToolTipFilter::ToolTipFilter;

protected:
    LumoraQt::ToolTip *createToolTip(const QString &text, QWidget *parent) const override
    {
        auto *tip = new LumoraQt::ToolTip(parent);
        for (QLabel *label : tip->findChildren<QLabel *>())
            label->setTextFormat(Qt::PlainText);
        tip->setText(text);
        return tip;
    }
};

} // namespace

void lumoraToolTip(QWidget *widget, const QString &text)
{
    if (!widget)
        return;
    if (!text.isEmpty())
        widget->setToolTip(text);
    if (widget->findChild<LumoraQt::ToolTipFilter *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new PlainToolTipFilter(widget, 300, LumoraQt::ToolTipPosition::Top);
    widget->installEventFilter(filter);
}

} // namespace tmsl
