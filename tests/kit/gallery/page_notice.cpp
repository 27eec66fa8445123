/*
 * Builds a page with a panel of message bars above a strip of badges attached to buttons. The bars
 * would still be sliding in when the page is pictured, so an event filter on the panel moves their
 * animations to the end as soon as the panel is shown. The strip has no layout: buttons and the
 * free badge are placed by fixed coordinates.
 */
#include "gallery_pages.h"

#include "kit/button/button.h"
#include "kit/notice/info_badge.h"
#include "kit/notice/info_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <QWidget>

namespace LumoraQt::gallery {

namespace {

// The bars slide in when the page is shown; the picture is taken one event-loop turn later, so
// the slides are finished at once when the panel's own show arrives (after its children's).
class NoticeSlideFinisher : public QObject {
public:
    using QObject::QObject;

protected:
    // Finds each bar below the watched widget and reads its animation from the "slideAni"
    // property. A bar without that property, or with another kind of object in it, gives a null
    // cast and is skipped. Returning false lets the panel handle its event as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            for (InfoBar *bar : watched->findChildren<InfoBar *>()) {
                if (auto *slide = qobject_cast<QPropertyAnimation *>(bar->property("slideAni").value<QObject *>()))
                    slide->setCurrentTime(slide->duration());
            }
        }
        return false;
    }
};

} // namespace

QWidget *noticePage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);

    auto *panel = new QWidget(page);
    panel->setFixedSize(900, 520);
    // installEventFilter() takes no ownership, so the panel is also the filter's parent and
    // deletes it. The filter has to be in place before the panel is shown, or it misses the Show
    // event.
    panel->installEventFilter(new NoticeSlideFinisher(panel));
    InfoBar::info(QStringLiteral("Information"), QStringLiteral("Project saved."), Qt::Horizontal, true, -1,
                  InfoBarPosition::TopRight, panel);
    InfoBar::success(QStringLiteral("Connected"), QStringLiteral("COM3 at 115200 baud"), Qt::Horizontal, true, -1,
                     InfoBarPosition::TopRight, panel);
    InfoBar::warning(QStringLiteral("Slow peer"), QStringLiteral("No answer within 500 ms"), Qt::Horizontal, true,
                     -1, InfoBarPosition::TopRight, panel);
    // The tags are part of the sample: the picture tells whether the bar prints them as text or
    // reads them as markup.
    InfoBar::error(QStringLiteral("Failed"), QStringLiteral("<b>not bold</b>"), Qt::Horizontal, true, -1,
                   InfoBarPosition::TopRight, panel);
    InfoBar::warning(QStringLiteral("通知"),
                     QStringLiteral("设备连接已断开，系统将在五秒后自动重新连接。请检查串口线缆与电源是否正常，"
                                    "若多次重连失败，请联系现场维护人员处理。"),
                     Qt::Vertical, true, -1, InfoBarPosition::BottomLeft, panel);
    InfoBar *custom = InfoBar::info(QStringLiteral("Custom"), QStringLiteral("background colours"),
                                    Qt::Horizontal, false, -1, InfoBarPosition::BottomLeft, panel);
    custom->setCustomBackgroundColor(QColor(232, 228, 255), QColor(56, 48, 96));
    layout->addWidget(panel);

    auto *badges = new QWidget(page);
    badges->setFixedSize(900, 80);
    auto *count = new PushButton(QStringLiteral("Count"), badges);
    // Placed before its badge is made, so the badge can take its position from the final
    // rectangle. The button covers y 24 to 56 of 80, which leaves 24 px above and below for a
    // badge that overhangs the edge.
    count->setGeometry(40, 24, 120, 32);
    InfoBadge::attention(8, badges, count, InfoBadgePosition::TopRight);
    auto *dot = new PushButton(QStringLiteral("Dot"), badges);
    dot->setGeometry(220, 24, 120, 32);
    DotInfoBadge::error(badges, dot, InfoBadgePosition::Right);
    auto *iconic = new PushButton(QStringLiteral("Icon"), badges);
    iconic->setGeometry(400, 24, 120, 32);
    IconInfoBadge::success(LumoraIcon::Accept, badges, iconic, InfoBadgePosition::BottomLeft);
    // Has no target to follow, so it is moved by hand, clear of the last button, which ends at x
    // 520.
    InfoBadge::custom(QStringLiteral("new"), QColor(120, 60, 200), QColor(190, 160, 255), badges, nullptr)
        ->move(600, 30);
    layout->addWidget(badges);
    return page;
}

} // namespace LumoraQt::gallery
