#include "runtime/app_dialog.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tmsl {

AppDialog::AppDialog(const QString &title, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    auto *outer = new QVBoxLayout(this);
    m_viewLayout = new QVBoxLayout;
    outer->addLayout(m_viewLayout, 1);
    auto *buttons = new QHBoxLayout;
    m_yesButton = new QPushButton(tr("确定"), this);
    m_cancelButton = new QPushButton(tr("取消"), this);
    buttons->addWidget(m_yesButton, 1);
    buttons->addWidget(m_cancelButton, 1);
    outer->addLayout(buttons);
    connect(m_yesButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void AppDialog::setPreferredSize(const QSize &size)
{
    m_preferredSize = size;
    resize(size.expandedTo(minimumSizeHint()));
}

QSize AppDialog::sizeHint() const
{
    return m_preferredSize.isValid() ? m_preferredSize.expandedTo(minimumSizeHint()) : QDialog::sizeHint();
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

} // namespace tmsl
