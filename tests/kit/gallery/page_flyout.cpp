/*
 * Builds the flyout page as a row of pictures, each showing a flyout that is never opened. A view
 * is filled first, wrapped in a flyout, and then passed to flyoutPicture(), which styles, sizes
 * and grabs it. The samples run from a view with icon, image and button down to one with only a
 * title.
 */
#include "gallery_pages.h"

#include "kit/button/button.h"
#include "kit/flyout/acrylic_flyout.h"
#include "kit/flyout/flyout.h"
#include "kit/flyout/flyout_view.h"
#include "kit/icon.h"
#include "kit/style_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace LumoraQt::gallery {

namespace {

// A flyout is a top-level window: the page shows its picture, taken once sheet and layout
// settled.
QLabel *flyoutPicture(Flyout *flyout, QWidget *page)
{
    // Showing a widget would normally polish it. This one stays hidden, so flyout and view are
    // polished and their style sheets updated by hand, before adjustSize(), because fonts and
    // paddings from the sheet change the size.
    flyout->ensurePolished();
    StyleSheetManager::instance()->ensureUpdated(flyout);
    if (flyout->view()) {
        flyout->view()->ensurePolished();
        StyleSheetManager::instance()->ensureUpdated(flyout->view());
    }
    flyout->adjustSize();
    // Applies the layout at the new size now instead of waiting for a layout event, so the
    // children are in place for the grab.
    flyout->layout()->activate();
    auto *picture = new QLabel(page);
    picture->setPixmap(flyout->grab());
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return picture;
}

QImage flyoutBanner()
{
    // A new QImage has uninitialised pixels; the fill below covers the whole rectangle with opaque
    // colours, so none of them remain.
    QImage image(320, 120, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 320, 120);
    gradient.setColorAt(0, QColor(0, 159, 170));
    gradient.setColorAt(1, QColor(40, 60, 140));
    painter.fillRect(image.rect(), gradient);
    return image;
}

} // namespace

QWidget *flyoutPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(page);

    auto *full = new FlyoutView(QStringLiteral("泵站 Pump station"),
                                QStringLiteral("Inlet pressure 2.4 bar.\nThe second pump starts at 3.0 bar."),
                                icon(LumoraIcon::Info), flyoutBanner(), true);
    auto *action = new PrimaryPushButton(QStringLiteral("Open details"));
    // Added before the flyout is built and pictured, as the image does not follow later changes to
    // the view.
    full->addWidget(action, 0, Qt::AlignRight);
    row->addWidget(flyoutPicture(new Flyout(full, page, false), page), 0, Qt::AlignTop);

    auto *plain = new FlyoutView(QStringLiteral("Saved"), QStringLiteral("项目已保存。"));
    row->addWidget(flyoutPicture(new Flyout(plain, page, false), page), 0, Qt::AlignTop);

    // An empty text and a null image leave just the icon and the title.
    auto *titleOnly = new FlyoutView(QStringLiteral("Only a title"), QString(), icon(LumoraIcon::Accept), QImage(),
                                     true);
    row->addWidget(flyoutPicture(new Flyout(titleOnly, page, false), page), 0, Qt::AlignTop);
    // Without a capture (the gallery never shows it) the acrylic panel paints its opaque tint.
    auto *acrylic = new AcrylicFlyoutView(QStringLiteral("Acrylic 亚克力"), QStringLiteral("Frosted panel"),
                                          icon(LumoraIcon::Cloud), QImage(), true);
    row->addWidget(flyoutPicture(new AcrylicFlyout(acrylic, page, false), page), 0, Qt::AlignTop);
    row->addStretch();
    return page;
}

} // namespace LumoraQt::gallery
