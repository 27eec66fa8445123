#include "studio/export_progress_dialog.h"

#include "core/text/translation.h"
#include "kit/label/label.h"
#include "kit/progress/progress_bar.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace tmsl {

namespace {
constexpr int kProgressBarMinWidth = 360;
} // namespace

ExportProgressDialog::ExportProgressDialog(const QString &appName, QWidget *parent) : LumoraQt::MessageBoxBase(parent)
{
    setObjectName(QStringLiteral("exportProgressDialog"));
    setClosableOnMaskClicked(false);
    auto *title = new LumoraQt::SubtitleLabel(translated("正在导出应用"), widget());
    // The name as the user wrote it, even where the package's file name had to change it.
    auto *body = new LumoraQt::BodyLabel(translated("正在打包“%1”，请稍候…").arg(appName), widget());
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    m_progressBar = new LumoraQt::IndeterminateProgressBar(widget(), true);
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
