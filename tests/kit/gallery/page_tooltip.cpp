/*
 * Shows tool tips beside a button for eight positions, then an acrylic tip, a tip of two lines and
 * two state cards. toolTipSpot() renders a tip into a picture and puts that picture where the
 * placement function says the tip belongs. The eight positions fill the first two rows of four;
 * the extra tips and the state cards take the rows below.
 */
#include "gallery_pages.h"

#include "kit/button/button.h"
#include "kit/style_sheet.h"
#include "kit/tooltip/state_tool_tip.h"
#include "kit/tooltip/tool_tip.h"

#include <QGridLayout>
#include <QLabel>

namespace LumoraQt::gallery {

namespace {

// A tip is a top-level window: the page shows its picture where it would stand beside the
// button, placed by the same rule as on the screen.
QWidget *toolTipSpot(ToolTip *tip, ToolTipPosition position, const QString &caption, QWidget *page)
{
    auto *spot = new QWidget(page);
    spot->setFixedSize(300, 150);
    auto *button = new PushButton(caption, spot);
    // Leaves 90 px on both sides, 58 above and 60 below the button, as room for the tip in any
    // position.
    button->setGeometry(90, 58, 120, 32);
    // Sheet, size and layout are settled in this order because the placement below reads the tip's
    // size and its layout margins.
    tip->ensurePolished();
    StyleSheetManager::instance()->ensureUpdated(tip);
    tip->adjustSize();
    tip->layout()->activate();
    auto *picture = new QLabel(spot);
    picture->setPixmap(tip->grab());
    picture->adjustSize();
    // The button and the picture are both children of the spot, so the button's geometry and the
    // resulting point share the same coordinates.
    picture->move(Private::toolTipPlacement(button->geometry(), tip->size(), tip->layout()->contentsMargins(),
                                            position, QRect()));
    picture->raise();
    return spot;
}

} // namespace

QWidget *toolTipPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    // The order has to match the numeric values of ToolTipPosition, as the loop casts the index: 5
    // gives "TopRight", in row 1, column 1.
    const QStringList names = {QStringLiteral("Top"),      QStringLiteral("Bottom"),   QStringLiteral("Left"),
                               QStringLiteral("Right"),    QStringLiteral("TopLeft"),  QStringLiteral("TopRight"),
                               QStringLiteral("BottomLeft"), QStringLiteral("BottomRight")};
    for (int value = 0; value < names.size(); ++value) {
        auto *tip = new ToolTip(value == 0 ? QStringLiteral("启动泵 Start") : names.at(value), page);
        grid->addWidget(toolTipSpot(tip, ToolTipPosition(value), names.at(value), page), value / 4, value % 4);
    }
    auto *acrylic = new AcrylicToolTip(QStringLiteral("Acrylic 亚克力"), page);
    grid->addWidget(toolTipSpot(acrylic, ToolTipPosition::Bottom, QStringLiteral("Acrylic"), page), 2, 0);
    auto *multi = new ToolTip(QStringLiteral("Two lines:\nsecond line"), page);
    grid->addWidget(toolTipSpot(multi, ToolTipPosition::Bottom, QStringLiteral("Lines"), page), 2, 1);

    // State cards stopped at a known angle, so both themes show the same frame.
    auto *busy = new StateToolTip(QStringLiteral("正在同步 Syncing"), QStringLiteral("Reading 1,200 registers"), page);
    busy->setRotateAngle(45);
    // Each state card spans two of the four columns and keeps its own width through the left
    // alignment.
    grid->addWidget(busy, 3, 0, 1, 2, Qt::AlignLeft);
    auto *done = new StateToolTip(QStringLiteral("Done"), QStringLiteral("The project was saved"), page);
    done->setDone(true);
    grid->addWidget(done, 3, 2, 1, 2, Qt::AlignLeft);
    return page;
}

} // namespace LumoraQt::gallery
