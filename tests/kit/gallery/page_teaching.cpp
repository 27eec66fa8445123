/*
 * Shows teaching tips with different tail positions as still pictures in a grid. For each sample
 * galleryTip() builds the view and the tip around it, then teachingPicture() settles their sheets
 * and size and grabs the result into a label. The title of each tip names its tail position.
 */
#include "gallery_pages.h"

#include "kit/icon.h"
#include "kit/style_sheet.h"
#include "kit/teaching/teaching_tip.h"

#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace LumoraQt::gallery {

namespace {

// A teaching tip is a top-level window: the page shows its picture once sheet and layout settled.
QLabel *teachingPicture(TeachingTip *tip, QWidget *page)
{
    tip->ensurePolished();
    StyleSheetManager::instance()->ensureUpdated(tip);
    // The view is brought up to date as well as the tip around it, and before the resize, since
    // the fonts and margins of its sheet count in the size hint.
    tip->view()->ensurePolished();
    StyleSheetManager::instance()->ensureUpdated(tip->view());
    tip->resizeToSizeHint();
    auto *picture = new QLabel(page);
    picture->setPixmap(tip->grab());
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return picture;
}

QPixmap teachingBanner()
{
    // A new QPixmap has undefined content, so the fill has to cover all of it. The gradient runs
    // from corner to corner and repeats the size 300 x 110; change both together.
    QPixmap pixmap(300, 110);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 300, 110);
    gradient.setColorAt(0, QColor(40, 60, 140));
    gradient.setColorAt(1, QColor(0, 159, 170));
    painter.fillRect(pixmap.rect(), gradient);
    return pixmap;
}

TeachingTip *galleryTip(TeachingTipTailPosition tail, const QString &title, bool withImage, QWidget *page)
{
    // The same tail goes to the view and to the tip, so both are laid out for the same side.
    auto *view = new TeachingTipView(title, QStringLiteral("按下启动键开始采样。\nPress Start to begin sampling."),
                                     LumoraQt::icon(LumoraIcon::Info), withImage ? teachingBanner() : QPixmap(),
                                     true, tail);
    return new TeachingTip(view, nullptr, -1, tail, page);
}

} // namespace

QWidget *teachingPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->addWidget(teachingPicture(galleryTip(TeachingTipTailPosition::Top, QStringLiteral("Top"), true, page), page), 0, 0,
                    Qt::AlignTop);
    grid->addWidget(teachingPicture(galleryTip(TeachingTipTailPosition::BottomLeft, QStringLiteral("BottomLeft"), true, page), page),
                    0, 1, Qt::AlignTop);
    grid->addWidget(teachingPicture(galleryTip(TeachingTipTailPosition::Left, QStringLiteral("Left"), true, page), page), 0, 2,
                    Qt::AlignTop);
    // The second row leaves the banner out, which shows the tip at the height of its text alone.
    grid->addWidget(teachingPicture(galleryTip(TeachingTipTailPosition::RightTop, QStringLiteral("RightTop"), false, page), page), 1, 0,
                    Qt::AlignTop);
    grid->addWidget(teachingPicture(galleryTip(TeachingTipTailPosition::None, QStringLiteral("None"), false, page), page), 1, 1,
                    Qt::AlignTop);
    // Column 3 and row 2 hold nothing and take the spare space.
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(2, 1);
    return page;
}

} // namespace LumoraQt::gallery
