#include "kit/dialog/message_dialog.h"

#include "kit/style_sheet.h"
#include "kit/text_wrap.h"

namespace LumoraQt {

MessageDialog::MessageDialog(const QString &title, const QString &content, QWidget *parent)
    : MaskDialogBase(parent)
{
    setWindowTitle(title);
    LumoraStyleSheet::setRole(this, QStringLiteral("MessageDialog"));
    setCenterWidgetRole(QStringLiteral("MessageDialog"));

    m_titleLabel = new QLabel(title, widget());
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_contentLabel = new QLabel(Private::wrapText(content, 71), widget());
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_contentLabel->setTextFormat(Qt::PlainText);
    m_yesButton = new QPushButton(tr("OK"), widget());
    m_cancelButton = new QPushButton(tr("Cancel"), widget());
    windowMask()->setObjectName(QStringLiteral("windowMask"));

    widget()->setMaximumWidth(540);
    m_titleLabel->move(24, 24);
    m_contentLabel->move(24, 56);
    adjustLayout();

    connect(m_yesButton, &QPushButton::clicked, this, [this] {
        if (isFinishing())
            return;
        Q_EMIT yesSignal();
        accept();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (isFinishing())
            return;
        Q_EMIT cancelSignal();
        reject();
    });
}

void MessageDialog::adjustLayout()
{
    LumoraStyleSheet::polish(widget());
    m_titleLabel->ensurePolished();
    m_contentLabel->ensurePolished();
    m_titleLabel->adjustSize();
    m_contentLabel->adjustSize();
    // 71 columns fit in 540 px with the kit font; a wider fallback font must not widen the panel.
    widget()->setFixedSize(qMin(m_contentLabel->width() + 48, 540),
                           m_contentLabel->y() + m_contentLabel->height() + 92);
    const int w = widget()->width();
    const int h = widget()->height();
    m_yesButton->resize((w - 54) / 2, 32);
    m_cancelButton->resize(m_yesButton->width(), 32);
    m_yesButton->move(24, h - 56);
    m_cancelButton->move(w - m_cancelButton->width() - 24, h - 56);
}

} // namespace LumoraQt
