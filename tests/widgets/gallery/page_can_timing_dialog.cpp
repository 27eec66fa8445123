#include "gallery_pages.h"

#include "widgets/can_timing_dialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace tmsl::gallery {

QWidget *canTimingDialogPage()
{
    // The dialog covers the window it is parented on; the page shows the window's picture once
    // the fade-in ended.
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(920, 700);
    window.setStyleSheet(QStringLiteral("background: #7aa6c2;"));
    window.show();
    CanSettings settings;
    settings.adapter = QStringLiteral("ZLG");
    settings.zlgModel = QStringLiteral("USBCAN-II");
    auto *dialog = new CanTimingDialog(settings, &window);
    dialog->open();
    LumoraQt::test::processEventsUntil([&] { return !dialog->graphicsEffect(); }, 1000);
    QCoreApplication::processEvents();

    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    auto *picture = new QLabel(page);
    picture->setPixmap(window.grab());
    layout->addWidget(picture, 0, Qt::AlignTop);
    return page;
}

} // namespace tmsl::gallery
