#include "studio/export_progress_dialog.h"

#include "core/text/translation.h"
#include "kit/label/label.h"
#include "kit/progress/progress_bar.h"

#include <QCloseEvent>
#include <QGraphicsEffect>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace tmsl {

namespace {
constexpr int kProgressBarMinWidth = 360;

// The dialog is translucent, so Qt repaints a frame of a transparent bar from the window up,
// through the whole page beneath the mask, while only the two segments move. Under the bar lies the
// panel's opaque background: holding a copy of it, the bar paints that copy first and counts as
// opaque, and a frame repaints the bar alone. The copy is used only when the panel by itself covers
// the bar without any transparency, and it is dropped whenever the bar's place or either style
// changes. While an ancestor renders through an effect (the dialog's fades) the bar stays
// transparent: an opaque widget would be painted past the effect.
class ExportBusyBar : public LumoraQt::IndeterminateProgressBar {
public:
    explicit ExportBusyBar(QWidget *panel) : LumoraQt::IndeterminateProgressBar(panel, true)
    {
        panel->installEventFilter(this);
        connect(shortBarAni(), &QVariantAnimation::valueChanged, this, &ExportBusyBar::prepareFrame);
        connect(longBarAni(), &QVariantAnimation::valueChanged, this, &ExportBusyBar::prepareFrame);
    }

protected:
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::ParentChange:
            dropBackdrop();
            break;
        default:
            break;
        }
        return LumoraQt::IndeterminateProgressBar::event(event);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget()) {
            switch (event->type()) {
            case QEvent::Resize:
            case QEvent::StyleChange:
            case QEvent::PaletteChange:
            case QEvent::ChildAdded:
            case QEvent::ChildRemoved:
            case QEvent::LayoutRequest:
                dropBackdrop();
                break;
            default:
                break;
            }
        }
        return LumoraQt::IndeterminateProgressBar::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *event) override
    {
        if (m_takingBackdrop)
            return;
        if (testAttribute(Qt::WA_OpaquePaintEvent)) {
            QPainter painter(this);
            painter.drawImage(QPoint(), m_backdrop);
        }
        LumoraQt::IndeterminateProgressBar::paintEvent(event);
    }

private:
    void prepareFrame() { setAttribute(Qt::WA_OpaquePaintEvent, backdropUsable()); }

    bool backdropUsable()
    {
        if (!isVisible() || !parentWidget() || insideEffect())
            return false;
        if (!m_backdropTaken)
            takeBackdrop();
        return !m_backdrop.isNull();
    }

    bool insideEffect() const
    {
        for (const QWidget *widget = this; widget; widget = widget->parentWidget()) {
            if (widget->graphicsEffect())
                return true;
            if (widget->isWindow())
                break;
        }
        return false;
    }

    void takeBackdrop()
    {
        m_backdropTaken = true;
        m_backdrop = QImage();
        QWidget *panel = parentWidget();
        // A sibling over the bar would end up beneath the segments; fractional scales do not map
        // the copy onto whole device pixels.
        const qreal ratio = devicePixelRatioF();
        if (ratio != qreal(int(ratio)) || width() <= 0 || height() <= 0)
            return;
        for (const QObject *child : panel->children()) {
            const auto *sibling = qobject_cast<const QWidget *>(child);
            if (sibling && sibling != this && sibling->isVisible() && !sibling->isWindow()
                && sibling->geometry().intersects(geometry()))
                return;
        }
        QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        const bool wasOpaque = testAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        m_takingBackdrop = true;
        // The panel alone, without the layers beneath it: where it is opaque they do not show.
        panel->render(&image, QPoint(), QRegion(geometry()), QWidget::RenderFlags());
        m_takingBackdrop = false;
        setAttribute(Qt::WA_OpaquePaintEvent, wasOpaque);
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(line[x]) != 255)
                    return;
            }
        }
        m_backdrop = image;
    }

    void dropBackdrop()
    {
        m_backdropTaken = false;
        m_backdrop = QImage();
        if (testAttribute(Qt::WA_OpaquePaintEvent))
            setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

    QImage m_backdrop;
    bool m_backdropTaken = false;
    bool m_takingBackdrop = false;
};

} // namespace

ExportProgressDialog::ExportProgressDialog(const QString &appName, QWidget *parent) : LumoraQt::MessageBoxBase(parent)
{
    setObjectName(QStringLiteral("exportProgressDialog"));
    setClosableOnMaskClicked(false);
    // The window is blocked while the export runs, so a copy of it stands in beneath the mask:
    // the bar's frames and the fade-out then repaint no widget of the window.
    setKeepsWindowCopy(true);
    auto *title = new LumoraQt::SubtitleLabel(translated("正在导出应用"), widget());
    // The name as the user wrote it, even where the package's file name had to change it.
    auto *body = new LumoraQt::BodyLabel(translated("正在打包“%1”，请稍候…").arg(appName), widget());
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    m_progressBar = new ExportBusyBar(widget());
    m_progressBar->setMinimumWidth(kProgressBarMinWidth);
    m_progressBar->start();
    viewLayout()->addWidget(title);
    viewLayout()->addWidget(body);
    viewLayout()->addWidget(m_progressBar);
    buttonGroup()->hide();
    setAttribute(Qt::WA_DeleteOnClose);
}

void ExportProgressDialog::closeEvent(QCloseEvent *event)
{
    if (!closeAllowed) {
        event->ignore();
        return;
    }
    LumoraQt::MessageBoxBase::closeEvent(event);
}

void ExportProgressDialog::keyPressEvent(QKeyEvent *event)
{
    if (!closeAllowed && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    LumoraQt::MessageBoxBase::keyPressEvent(event);
}

} // namespace tmsl
