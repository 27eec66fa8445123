/*
 * Builds the dialog page entirely from pictures, since each dialog either covers a host window or
 * is a window itself. Every helper creates its dialog, opens it without putting it on screen, runs
 * the event loop until the fade-in is over, grabs the result into a QLabel and lets the dialog go.
 * The page therefore holds only images, and building it takes as long as the fades do. Message
 * boxes and a message dialog share the top row; colour and folder dialogs fill the row below.
 */
#include "gallery_pages.h"

#include "kit/dialog/color_dialog.h"
#include "kit/dialog/dialog.h"
#include "kit/dialog/folder_list_dialog.h"
#include "kit/dialog/message_box.h"
#include "kit/dialog/message_dialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QLabel>

#include <functional>

namespace LumoraQt::gallery {

namespace {

// A message box is a child of the window it masks; the page shows the window's picture taken
// after the fade-in ended.
QLabel *dialogGalleryPicture(QWidget *page, const QString &title, const QString &message, bool hideCancel)
{
    // The window lives on the stack and owns the box as its child, so both are destroyed on return
    // and only the pixmap in the label remains.
    QWidget window;
    // Set before show(), so the window goes through the normal show and layout steps without
    // appearing on the screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(560, 380);
    window.setStyleSheet(QStringLiteral("background: #7aa6c2;"));
    auto *content = new QLabel(QStringLiteral("Window content 窗口内容"), &window);
    content->setGeometry(16, 16, 300, 24);
    // Shown before the box opens, because a child widget becomes visible only when its parent is.
    window.show();
    auto *box = new MessageBox(title, message, &window);
    if (hideCancel)
        box->hideCancelButton();
    box->open();
    // The box carries a graphics effect while it fades in, so a null effect marks the end of the
    // fade. Grabbing sooner would catch a half-transparent box.
    test::processEventsUntil([&] { return !box->graphicsEffect(); }, 1000);
    // One more pass delivers events still queued when the wait ended, ahead of the grab.
    QCoreApplication::processEvents();
    auto *label = new QLabel(page);
    label->setPixmap(window.grab());
    return label;
}

// Any masked dialog over a plain window, pictured once its fade-in ended.
QLabel *maskedGalleryPicture(QWidget *page, const QSize &size, const std::function<MaskDialogBase *(QWidget *)> &make)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(size);
    window.setStyleSheet(QStringLiteral("background: #7aa6c2;"));
    window.show();
    // The factory must create the dialog on the heap as a child of the given window: grab() draws
    // only the window and its children, and the window's destructor is what frees the dialog.
    MaskDialogBase *dialog = make(&window);
    dialog->open();
    test::processEventsUntil([&] { return !dialog->graphicsEffect(); }, 1000);
    QCoreApplication::processEvents();
    auto *label = new QLabel(page);
    label->setPixmap(window.grab());
    return label;
}

// The frameless dialog is a window of its own: its picture is the translucent window itself.
QLabel *framelessGalleryPicture(QWidget *page)
{
    // Without a parent nothing else owns this dialog, hence the explicit delete at the end.
    auto *dialog = new Dialog(QStringLiteral("删除文件夹？ Delete the folder?"),
                              QStringLiteral("文件夹 “Recipes” 将从列表中移除，但不会被删除。 The folder leaves the list "
                                             "but stays on disk."),
                              nullptr);
    dialog->setAttribute(Qt::WA_DontShowOnScreen);
    dialog->show();
    // This dialog fades through its window opacity, so full opacity is the sign to wait for, not a
    // missing graphics effect.
    test::processEventsUntil([&] { return dialog->windowOpacity() >= 1.0; }, 1000);
    QImage image(dialog->size(), QImage::Format_ARGB32_Premultiplied);
    // The same blue as the other host windows (#7aa6c2). It shows through wherever the translucent
    // window paints nothing, as a desktop behind it would.
    image.fill(QColor(0x7a, 0xa6, 0xc2));
    dialog->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    auto *label = new QLabel(page);
    label->setPixmap(QPixmap::fromImage(image));
    delete dialog;
    return label;
}

} // namespace

QWidget *dialogPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    auto *row = new QWidget(page);
    auto *layout = new QHBoxLayout(row);
    // The top row spans all three columns, so its four pictures do not dictate the column widths
    // one by one.
    grid->addWidget(row, 0, 0, 1, 3);
    layout->addWidget(dialogGalleryPicture(
        page, QStringLiteral("保存更改？"),
        QStringLiteral("工程 “泵站 Pump station” 有未保存的更改。关闭前是否保存？ The project has unsaved changes; "
                       "save them before closing?"),
        false));
    layout->addWidget(dialogGalleryPicture(page, QStringLiteral("Update available"),
                                           QStringLiteral("Version 0.10.7 is ready.\nInstall it now?"), true));
    layout->addWidget(framelessGalleryPicture(page));
    layout->addWidget(maskedGalleryPicture(page, QSize(560, 300), [](QWidget *window) {
        return new MessageDialog(QStringLiteral("Message dialog 消息"),
                                 QStringLiteral("A short question in the small masked dialog, wrapped at seventy-one "
                                                "columns when it grows long. 较长的中文文本同样按列宽换行。"),
                                 window);
    }));
    grid->addWidget(maskedGalleryPicture(page, QSize(620, 820), [](QWidget *window) {
        return new ColorDialog(QColor(255, 120, 0), QStringLiteral("Choose color 选择颜色"), window, false);
    }), 1, 0);
    // Same dialog as its neighbour, but with a colour of alpha 128, about half opaque, and true as
    // the last argument.
    grid->addWidget(maskedGalleryPicture(page, QSize(620, 860), [](QWidget *window) {
        return new ColorDialog(QColor(40, 90, 200, 128), QStringLiteral("Choose color 选择颜色"), window, true);
    }), 1, 1);
    // The third path is long on purpose, to show how the list elides it.
    grid->addWidget(maskedGalleryPicture(page, QSize(680, 620), [](QWidget *window) {
        return new FolderListDialog({QStringLiteral("/srv/recipes/Batch A"), QStringLiteral("/home/operator/配方"),
                                     QStringLiteral("/media/usb/logs-with-a-very-long-name-that-is-elided")},
                                    QStringLiteral("Recipe folders"),
                                    QStringLiteral("Recipes are read from these folders. 配方从这些文件夹读取。"), window);
    }), 1, 2);
    return page;
}

} // namespace LumoraQt::gallery
