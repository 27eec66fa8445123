// The gallery's pages, one per kit widget family. A kit issue that builds a family adds its page
// function here and to pages() in gallery.cpp.
#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace LumoraQt::gallery {

struct Page {
    QString family;      // the picture's name: "<family>-<theme>.png"
    QWidget *(*build)(); // a new page, styled in the theme in force
};

QList<Page> pages();

// All kit icons at 16 and 24 px, plain and tinted with the accent.
QWidget *iconsPage();
// The global sheet on a label and on a role-less widget, and one label per sheet.
QWidget *sheetsPage();
// The real-time plot with three series of fixed data.
QWidget *realtimePlotPage();
// The option chart: two gauges (one with its own chart theme), a radar and a 7 × 24 heatmap.
QWidget *chartPage();
// The audio waveform view: a decaying tone at progress 0.4, an empty view and one in custom colours.
QWidget *wavePage();

} // namespace LumoraQt::gallery
