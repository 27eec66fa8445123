#include "gallery_pages.h"

#include "kit/dialog/message_box.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>

namespace LumoraQt::gallery {

namespace {

// A message box is a child of the window it masks; the page shows the window's picture taken
// after the fade-in ended.
QLabel *dialogGalleryPicture(QWidget *page, const QString &title, const QString &message, bool hideCancel)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(560, 380);
    window.setStyleSheet(QStringLiteral("background: #7aa6c2;"));
    auto *content = new QLabel(QStringLiteral("Window content 窗口内容"), &window);
    content->setGeometry(16, 16, 300, 24);
    window.show();
    auto *box = new MessageBox(title, message, &window);
    if (hideCancel)
        box->hideCancelButton();
    box->open();
    QElapsedTimer clock;
    clock.start();
    while (box->graphicsEffect() && clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    auto *label = new QLabel(page);
    label->setPixmap(window.grab());
    return label;
}

} // namespace

QWidget *dialogPage()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(dialogGalleryPicture(
        page, QStringLiteral("保存更改？"),
        QStringLiteral("工程 “泵站 Pump station” 有未保存的更改。关闭前是否保存？ The project has unsaved changes; "
                       "save them before closing?"),
        false));
    layout->addWidget(dialogGalleryPicture(page, QStringLiteral("Update available"),
                                           QStringLiteral("Version 0.10.7 is ready.\nInstall it now?"), true));
    return page;
}

} // namespace LumoraQt::gallery
