#include "gallery_pages.h"

#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "runtime/app_dialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tmsl::gallery {

namespace {

// The dialog covers the window it is parented on; the page shows the window's picture once the
// fade-in ended.
QLabel *appDialogPicture(QWidget *page, const QSize &windowSize, const QString &title, bool refuse)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(windowSize);
    window.setStyleSheet(QStringLiteral("background: #7aa6c2;"));
    window.show();
    auto *dialog = new AppDialog(title, &window);
    dialog->setPreferredSize(QSize(520, 360));
    auto *prompt = new LumoraQt::BodyLabel(QStringLiteral("点位名称 Point name"), dialog->widget());
    auto *name = new LumoraQt::LineEdit(dialog->widget());
    name->setPlaceholderText(QStringLiteral("例如 pump_pressure"));
    auto *message = new LumoraQt::CaptionLabel(dialog->widget());
    message->setTextColor(QColor(0xc4, 0x2b, 0x1c), QColor(0xff, 0x99, 0xa4));
    message->setWordWrap(true);
    dialog->viewLayout()->addWidget(prompt);
    dialog->viewLayout()->addWidget(name);
    dialog->viewLayout()->addWidget(message);
    dialog->viewLayout()->addStretch(1);
    dialog->setValidator([name, message] {
        if (!name->text().trimmed().isEmpty())
            return true;
        message->setText(QStringLiteral("名称不能为空。 The name must not be empty."));
        name->setError(true);
        return false;
    });
    dialog->open();
    LumoraQt::test::processEventsUntil([&] { return !dialog->graphicsEffect(); }, 1000);
    if (refuse)
        dialog->yesButton()->click();
    QCoreApplication::processEvents();
    auto *picture = new QLabel(page);
    picture->setPixmap(window.grab());
    return picture;
}

} // namespace

QWidget *appDialogPage()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(appDialogPicture(
        page, QSize(640, 500),
        QStringLiteral("新建数据点：泵站 Pump station · Modbus TCP 192.168.10.20:502 的保持寄存器 40001–40120"), true),
        0, Qt::AlignTop);
    layout->addWidget(appDialogPicture(page, QSize(480, 272), QStringLiteral("确认下发"), false), 0, Qt::AlignTop);
    return page;
}

} // namespace tmsl::gallery
