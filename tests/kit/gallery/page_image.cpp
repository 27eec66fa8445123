/*
 * Builds a page of small display widgets, stacked from top to bottom: icon widgets with different
 * icon sizes, a horizontal and a vertical separator, and avatars made from letters and from a
 * picture. All of them are live widgets with the page as parent, so the page frees them.
 */
#include "gallery_pages.h"

#include "kit/icon.h"
#include "kit/label/avatar_widget.h"
#include "kit/label/icon_widget.h"
#include "kit/label/label.h"
#include "kit/label/separator.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace LumoraQt::gallery {

QWidget *imagePage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(page);

    auto *icons = new QGridLayout;
    // Gives every icon widget the same 64 by 48 frame, so the differences between samples come
    // from the icon size alone. The index is the grid column, with the caption in the row below.
    const auto addIcon = [&](IconWidget *widget, const QString &caption, int index) {
        widget->setFixedSize(64, 48);
        // A frame shows the widget's own rectangle around the icon it paints.
        widget->setStyleSheet(QStringLiteral("border: 1px dashed gray;"));
        icons->addWidget(widget, 0, index, Qt::AlignCenter);
        icons->addWidget(new CaptionLabel(caption, page), 1, index, Qt::AlignCenter);
    };
    addIcon(new IconWidget(LumoraIcon::Home, page), QStringLiteral("fills"), 0);
    auto *small = new IconWidget(LumoraIcon::Setting, page);
    small->setIconSize(QSize(16, 16));
    addIcon(small, QStringLiteral("16 × 16 centred"), 1);
    auto *large = new IconWidget(LumoraIcon::Folder, page);
    // Larger than the 64 by 48 widget in both directions, to show that the painted icon stays
    // within its bounds.
    large->setIconSize(QSize(96, 96));
    addIcon(large, QStringLiteral("96 bounded"), 2);
    auto *tinted = new IconWidget(icon(LumoraIcon::Heart, QColor(232, 17, 35)), page);
    tinted->setIconSize(QSize(24, 24));
    addIcon(tinted, QStringLiteral("图标 tinted"), 3);
    // The grid was created without a parent and belongs to the page's layout from here on.
    column->addLayout(icons);

    column->addWidget(new BodyLabel(QStringLiteral("Horizontal separator below"), page));
    column->addWidget(new HorizontalSeparator(page));
    auto *row = new QHBoxLayout;
    row->addWidget(new BodyLabel(QStringLiteral("左 Left"), page));
    row->addWidget(new VerticalSeparator(page));
    row->addWidget(new BodyLabel(QStringLiteral("Right 右"), page));
    // The stretch takes the spare width, so the separator stays between its two labels.
    row->addStretch();
    column->addLayout(row);

    // Avatars: letters on the translucent disc at two radii, and a wide picture cropped round.
    auto *avatars = new QHBoxLayout;
    auto *letter = new AvatarWidget(page);
    letter->setText(QStringLiteral("ada"));
    avatars->addWidget(letter);
    auto *smallLetter = new AvatarWidget(page);
    smallLetter->setRadius(16);
    smallLetter->setText(QStringLiteral("张"));
    avatars->addWidget(smallLetter, 0, Qt::AlignVCenter);
    QImage wide(300, 200, QImage::Format_ARGB32);
    wide.fill(QColor(0, 159, 170));
    // Paints a darker band over columns 120 to 179, centred in the width of 300. In the round
    // avatar it reveals whether the crop is centred and whether the picture was squeezed instead
    // of cropped.
    for (int y = 0; y < 200; ++y) {
        for (int x = 120; x < 180; ++x)
            wide.setPixelColor(x, y, QColor(40, 60, 140));
    }
    auto *picture = new AvatarWidget(wide, page);
    // A radius of 32 makes a disc 64 pixels across, so the 300 by 200 source has to be scaled as
    // well as cropped.
    picture->setRadius(32);
    avatars->addWidget(picture, 0, Qt::AlignVCenter);
    avatars->addStretch();
    column->addLayout(avatars);
    column->addStretch();
    page->resize(520, 340);
    return page;
}

} // namespace LumoraQt::gallery
