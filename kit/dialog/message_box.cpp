#include "kit/dialog/message_box.h"

#include "kit/label/label.h"
#include "kit/style_sheet.h"
#include "kit/text_wrap.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace LumoraQt {

MessageBox::MessageBox(const QString &title, const QString &content, QWidget *parent)
    : MessageBoxBase(parent)
    , m_message(content)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("MessageBoxPopup"));
    setCenterWidgetRole(QStringLiteral("MessageBox"));

    m_titleLabel = new QLabel(widget());
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    viewLayout()->insertWidget(0, m_titleLabel, 0, Qt::AlignTop);

    m_contentLabel = new BodyLabel(widget());
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    // Plain text: Qt's automatic format would read "<…>" in a device text as HTML and drop the
    // line breaks of the wrapping.
    m_contentLabel->setTextFormat(Qt::PlainText);
    m_contentLabel->setWordWrap(false);
    m_contentLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    viewLayout()->insertWidget(1, m_contentLabel, 0, Qt::AlignTop);

    buttonGroup()->setMinimumWidth(280);

    setTitle(title);
    setMessage(content);
    adjustMessageSize();
}

void MessageBox::setTitle(const QString &title)
{
    setWindowTitle(title);
    m_titleLabel->setText(title);
    adjustMessageSize();
}

void MessageBox::setMessage(const QString &message)
{
    m_message = message;
    m_contentLabel->setText(message);
    adjustMessageSize();
}

void MessageBox::setContentCopyable(bool copyable)
{
    m_contentLabel->setTextInteractionFlags(copyable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
}

int MessageBox::messageColumns() const
{
    // The width the title itself needs, not the label's laid-out width: the layout stretches the
    // label to the wrapped message, which would keep the measure wide after the window shrinks.
    const int titleWidth = m_titleLabel ? m_titleLabel->sizeHint().width() : 0;
    QWidget *parent = parentWidget();
    if (windowFlags() & Qt::Window) {
        if (!parent)
            return 100;
        const int width = qMax(parent->width(), titleWidth);
        return width <= 1259 ? qMax(30, width / 9) : 140;
    }
    const int width = qMax(parent ? parent->window()->width() : 0, titleWidth);
    return width <= 899 ? qMax(30, width / 9) : 100;
}

void MessageBox::adjustMessageSize()
{
    if (!widget() || !m_titleLabel || !m_contentLabel)
        return;
    m_contentLabel->setText(Private::wrapText(m_message, messageColumns()));
    widget()->ensurePolished();
    m_titleLabel->ensurePolished();
    m_contentLabel->ensurePolished();
    // An explicit minimum width outweighs what the row's buttons ask for, so the floor follows
    // the buttons that are there now (a caller may add one after construction).
    const QList<QWidget *> buttons = buttonGroup()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *button : buttons)
        button->ensurePolished();
    buttonLayout()->invalidate();
    buttonGroup()->setMinimumWidth(qMax(280, buttonLayout()->totalMinimumSize().width()));
    vBoxLayout()->invalidate();
    widget()->setFixedSize(widget()->minimumSizeHint());
}

bool MessageBox::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *parent = parentWidget();
    if (parent && watched == parent->window() && event->type() == QEvent::Resize)
        adjustMessageSize();
    return MessageBoxBase::eventFilter(watched, event);
}

void MessageBox::showEvent(QShowEvent *event)
{
    adjustMessageSize();
    MessageBoxBase::showEvent(event);
}

} // namespace LumoraQt
