// An info bar as a test compares it: its title, text, icon and how long it stays.
#pragma once

#include "kit/notice/info_bar.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QTest>
#include <QWidget>

namespace tmsl::test {

struct ShownBar {
    QString title;
    QString content;
    LumoraQt::InfoBarIcon icon = LumoraQt::InfoBarIcon::Information;
    int duration = 0;

    bool operator==(const ShownBar &other) const
    {
        return title == other.title && content == other.content && icon == other.icon && duration == other.duration;
    }
};

// The bars shown on a window, in the order they were made.
inline QList<ShownBar> shownBars(const QWidget &window)
{
    QList<ShownBar> shown;
    for (const LumoraQt::InfoBar *bar : window.findChildren<LumoraQt::InfoBar *>())
        shown.append({bar->title(), bar->content(), bar->iconType(), bar->duration()});
    return shown;
}

inline char *toString(const ShownBar &bar)
{
    return QTest::toString(QStringLiteral("%1 | %2 | %3 | %4").arg(bar.title, bar.content).arg(int(bar.icon)).arg(bar.duration));
}

} // namespace tmsl::test

Q_DECLARE_METATYPE(tmsl::test::ShownBar)
