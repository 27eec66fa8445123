// The gallery's pages, one per kit widget family. A kit issue that builds a family adds its page
// function here and to pages() in gallery.cpp.
#pragma once

#include "tests/kit/support/kit_test.h"

#include <QList>
#include <QString>

class QLabel;
class QWidget;

namespace LumoraQt {
class RoundMenu;
}

namespace LumoraQt::gallery {

using Page = test::GalleryPage;

QList<Page> pages();

// All kit icons at 16 and 24 px, plain and tinted with the accent.
QWidget *iconsPage();
// The global sheet on a label and on a role-less widget, and one label per sheet.
QWidget *sheetsPage();
// A menu is a pop-up window; a page shows its picture, taken after its sheet and layout settled.
QLabel *menuPicture(RoundMenu *menu, QWidget *page);

// The real-time plot with three series of fixed data (one hidden) and its crosshair readout, its
// open context menu with the "Maximum visible points" sub-menu, a decimated plot of 100,000
// noisy points with spikes and an empty plot.
QWidget *realtimePlotPage();
// The option chart: two gauges (one with its own chart theme), a radar, a 7 × 24 heatmap, a
// hovered bar-and-line chart, a scatter chart and a hovered pie.
QWidget *chartPage();
// A menu with icons, shortcuts, a separator, a disabled row and its open sub-menu; the check
// and radio menus; the label menu.
QWidget *menuPage();
// The seven typography labels with CJK text, custom colours and hyperlinks.
QWidget *typographyPage();
// Two scroll areas, one with its bar collapsed and one with the bar forced expanded.
QWidget *scrollPage();
// A flow layout of buttons of mixed widths and heights, and an adaptive flow layout.
QWidget *layoutPage();
// The audio waveform view: a decaying tone at progress 0.4, an empty view and one in custom colours.
QWidget *wavePage();
// The navigation interface compact, expanded in place and as a menu overlay (selected item,
// header, separator, user card); a navigation bar with hidden captions; a folded breadcrumb.
QWidget *navigationPage();

// Every push and tool variant normal, disabled, checked and held down; drop-down and split
// buttons; the five statuses of the filled, outlined, text and Lumina buttons, chips and tags.
QWidget *buttonPage();
// Check boxes (all states, the keyboard focus frame), radios, switches, sliders, progress bars at
// 40 % and rings at 25 % normal, paused and error.
QWidget *selectionPage();
// LumoraWidget and LumoraWindow normal and maximised (the hovered close button, a transparent
// page), a split window, an MS window with its bar, and the splash with and without shadow.
QWidget *windowPage();
// Four info bars stacked top-right and two bottom-left (one long CJK text, one with custom
// colours); count, dot and icon badges at three spots of buttons.
QWidget *noticePage();
// Navigation entries expanded and compact (nested tree, a collapsed parent carrying the mark, a
// header, a user card, a disabled tool button), a pivot and the three segmented controls with a
// current item, the indicator and the underline frozen at ms 200 of a slide, and a tab bar
// (selected tab, faded long title, the three close-button modes, add button).
QWidget *pivotPage();
// Two message boxes over a window (mask, shadow, grey button bar): wrapped CJK and Latin text
// with both buttons, and a two-line message with the OK button alone.
QWidget *dialogPage();

// A bordered table with hovered, pressed and selected rows and check boxes in three states; a
// list and a tree with an open and a closed branch.
QWidget *viewPage();
// A card group with cards with and without icon and content, a disabled card, the push,
// primary, hyperlink, switch, range, combo (plain and acrylic) and colour cards, a collapsed and
// an open expandable card (group rows, one disabled), an open options card, the custom colour
// card open in default mode and closed in custom mode, and an open folder card with two rows.
QWidget *settingsPage();
// Cards normal, hovered, pressed and selected; a simple card, a hovered elevated card with its
// shadow, a header card and a group header card with three rows.
QWidget *cardPage();
// A tool tip in each of the eight positions around a button, an acrylic tip and a two-line tip;
// a state tool tip busy and one done.
QWidget *toolTipPage();
// Icon widgets filling, centred at 16 px, bounded by the widget and tinted; both separators;
// letter avatars and a picture avatar.
QWidget *imagePage();
// A flyout with image, icon, title, two content lines, close button and a button; a plain one
// with CJK text; one with an icon and a title only; an acrylic one.
QWidget *flyoutPage();
// Spin boxes normal (one focused with its underline, disabled, read-only, in error) and compact
// with a flyout open; time, date and date-time edits in both forms.
QWidget *spinPage();

// Calendar views on their day, month and year pages (today filled, the selection a ring), the
// fast calendar, calendar pickers with placeholder, with a date and disabled, and a zh_CN pass.
QWidget *calendarPage();
// Flip views of both orientations with their arrows hovered; pips pagers with arrows always shown.
QWidget *flipPage();

// Line edits at rest and disabled; focused ones with the accent underline and clear button, in
// the error state and with a custom colour; action buttons, search and password edits (one
// revealed), an acrylic edit; completion popups opened down and up; the edit menu; the plain,
// rich and browser multi-line edits (the plain one focused).
QWidget *editPage();

// A cycling column at minute 30 with its arrows shown, and a padded column of two rows; a
// three-column picker panel with and without its reset button and half-way through its reveal;
// the faces of the date, Chinese date, time and 12-hour time pickers empty and with values, in
// English and in Chinese.
QWidget *pickerPage();

// Combo boxes with a placeholder, with a value and disabled; the open drop-down (five rows, the
// current row's pill, a disabled row) and an acrylic one; editable boxes with typed text and
// with a placeholder; a model box showing its row's icon.
QWidget *comboPage();

// Command bars: text beside icons with a search box, a narrow bar with its overflow menu open,
// text under icons, and the command bar view panel.
QWidget *commandPage();
// A teaching tip per tail group (top, bottom, left with images; right and none without).
QWidget *teachingPage();

} // namespace LumoraQt::gallery
