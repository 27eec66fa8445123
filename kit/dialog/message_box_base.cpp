#include "kit/dialog/message_box_base.h"

#include "kit/button/button.h"
#include "kit/style_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace LumoraQt {

MessageBoxBase::MessageBoxBase(QWidget *parent)
    : MaskDialogBase(parent)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("MessageBoxPopup"));
    setCenterWidgetRole(QStringLiteral("MessageBox"));
    setShadowEffect(60, QPoint(0, 10), QColor(0, 0, 0, 50));
    // Darkens the window in both themes, unlike the base's theme-dependent mask.
    setMaskColor(QColor(0, 0, 0, 76));

    m_buttonGroup = new QFrame(widget());
    m_buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    m_buttonGroup->setFixedHeight(81);
    m_yesButton = new PrimaryPushButton(tr("OK"), m_buttonGroup);
    m_cancelButton = new QPushButton(tr("Cancel"), m_buttonGroup);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));

    m_yesButton->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    m_cancelButton->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    m_yesButton->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_yesButton->setFocus(Qt::OtherFocusReason);

    hBoxLayout()->removeWidget(widget());
    hBoxLayout()->addWidget(widget(), 1, Qt::AlignCenter);

    m_vBoxLayout = new QVBoxLayout(widget());
    m_vBoxLayout->setContentsMargins(0, 0, 0, 0);
    m_vBoxLayout->setSpacing(0);
    m_viewLayout = new QVBoxLayout;
    m_viewLayout->setContentsMargins(24, 24, 24, 24);
    m_viewLayout->setSpacing(12);
    m_vBoxLayout->addLayout(m_viewLayout, 1);
    m_vBoxLayout->addWidget(m_buttonGroup, 0, Qt::AlignBottom);

    m_buttonLayout = new QHBoxLayout(m_buttonGroup);
    m_buttonLayout->setContentsMargins(24, 24, 24, 24);
    m_buttonLayout->setSpacing(12);
    m_buttonLayout->addWidget(m_yesButton, 1, Qt::AlignVCenter);
    m_buttonLayout->addWidget(m_cancelButton, 1, Qt::AlignVCenter);

    connect(m_yesButton, &QPushButton::clicked, this, &MessageBoxBase::onYesButtonClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &MessageBoxBase::onCancelButtonClicked);
}

void MessageBoxBase::hideYesButton()
{
    if (m_yesButton)
        m_yesButton->hide();
    addButtonStretchOnce();
}

void MessageBoxBase::hideCancelButton()
{
    if (m_cancelButton)
        m_cancelButton->hide();
    addButtonStretchOnce();
}

void MessageBoxBase::addButtonStretchOnce()
{
    if (!m_buttonLayout || m_stretchAdded)
        return;
    m_buttonLayout->insertStretch(0, 1);
    m_stretchAdded = true;
}

void MessageBoxBase::replaceCancelButton(QPushButton *button)
{
    if (!button || button == m_cancelButton)
        return;
    delete m_cancelButton;
    m_cancelButton = button;
    connect(m_cancelButton, &QPushButton::clicked, this, &MessageBoxBase::onCancelButtonClicked);
}

void MessageBoxBase::onYesButtonClicked()
{
    if (isFinishing() || !validate())
        return;
    accept();
    Q_EMIT yesSignal();
}

void MessageBoxBase::onCancelButtonClicked()
{
    if (isFinishing())
        return;
    reject();
    Q_EMIT cancelSignal();
}

} // namespace LumoraQt
