/*
 * Maps a notification level to an info bar icon and shows the bar on the given parent widget.
 */
#include "designer/notice/show_info_bar.h"

#include "runtime/runtime_context.h"

#include "kit/notice/info_bar.h"

namespace tmsl {

namespace {

// Stands in for durations of 0 or less, so callers can pass 0 for the usual time: -1 becomes 2000,
// while 500 stays 500.
constexpr int kDefaultInfoBarMs = 2000;

LumoraQt::InfoBarIcon infoBarKind(const QString &type)
{
    if (type == NotifyType::Success)
        return LumoraQt::InfoBarIcon::Success;
    if (type == NotifyType::Warning)
        return LumoraQt::InfoBarIcon::Warning;
    if (type == NotifyType::Error)
        return LumoraQt::InfoBarIcon::Error;
    return LumoraQt::InfoBarIcon::Information;
}

} // namespace

void showInfoBar(QWidget *parent, const QString &title, const QString &content, const QString &type, int durationMs)
{
    if (!parent)
        return;
    LumoraQt::InfoBar::newInfoBar(infoBarKind(type), title, content, Qt::Horizontal, true,
                                  durationMs <= 0 ? kDefaultInfoBarMs : durationMs,
                                  LumoraQt::InfoBarPosition::TopRight, parent);
}

} // namespace tmsl
