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
// A menu with icons, shortcuts, a separator, a disabled row and its open sub-menu; the check
// and radio menus; the label menu.
QWidget *menuPage();
// The seven typography labels with CJK text, custom colours and hyperlinks.
QWidget *typographyPage();

// Every push and tool variant normal, disabled, checked and held down; drop-down and split
// buttons; the five statuses of the filled, outlined, text and Lumina buttons, chips and tags.
QWidget *buttonPage();
// Check boxes (all states, the keyboard focus frame), radios, switches, sliders, progress bars at
// 40 % and rings at 25 % normal, paused and error.
QWidget *selectionPage();

} // namespace LumoraQt::gallery
