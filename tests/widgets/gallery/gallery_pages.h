// The widgets gallery's pages, one file per widget family (page_<family>.cpp). An issue that
// builds a family adds its page function here and a row to pages() in gallery.cpp.
#pragma once

#include "tests/kit/support/kit_test.h"

#include <QList>

class QWidget;

namespace tmsl::gallery {

QList<LumoraQt::test::GalleryPage> pages();

// Data tables on a running surface (the latest frame and row recording with their tool bars) and a
// slave table bound to a live slave in hexadecimal; design faces of the slave table with and without
// a point map, the ambiguous and the no-slave rows, and the row-recording placeholder.
QWidget *dataTablesPage();

// Application dialogs over a window: a long wrapped title with a form whose validator refused OK
// and shows its message, and the panel shrunk into a 480 × 272 operator panel.
QWidget *appDialogPage();
// A list table from configureTablePanel: wrapped CJK and Latin texts, an icon, a selected row and
// an editor cell.
QWidget *tablePage();
// The three card surfaces: standard, outlined and transparent, each with a label on it.
QWidget *cardSurfacePage();
// Widgets of types without a class of their own yet: the dashed frame with the type's name and the
// notice.
QWidget *placeholderPage();
// The real-time chart's plot with three curves (one hidden), two dashed reference curves and the
// cursor, under its value header.
QWidget *chartViewPage();
// Real-time charts: three curves (one hidden) with two comparison curves and the cursor read-out,
// and a paused chart with a stale curve in the live read-out.
QWidget *realtimeChartPage();
// Help buttons beside two settings, and the help dialogs of a topic with three examples and of one
// without examples, each in Chinese and in English.
QWidget *fieldHelpPage();
// Numeric displays with colour ranges and thresholds, a shrunk reading, HEX, badges, an expired and
// an unknown enumeration state.
QWidget *numericDisplayPage();
// LED lamps in every shape lit and unlit, sizes and label positions, and multi-state lamps (known,
// unknown, expired, elided).
QWidget *ledPage();
// Serial connection cards: full, compact and single-line design faces, and both ends of the virtual
// pair connected on a running surface.
QWidget *serialCardPage();
// TCP and UDP connection cards: client, server and target-list design faces, and a listening
// server, a client, a bound UDP card and a target list on a running surface.
QWidget *netCardsPage();
// MQTT cards full and compact, S7 cards narrow and wide, as design faces and connected on a running
// surface (mosquitto and the snap7 server on loopback), and an S7 card with an invalid address.
QWidget *mqttS7CardsPage();
// CAN cards: design faces of every adapter (PCAN, ZLG of timing kinds 0 and 2, SocketCAN, virtual,
// slcan), compact with FD and multi-channel with the overview; a connected single channel with
// counters and a multi-channel card with two of three channels connected on a running surface.
QWidget *canCardPage();
// The channels dialog of a running three-channel card (connected and idle rows), the parameter
// dialog refusing a channel connected meanwhile, and bit maps with data and ranges, with a signal
// over data and with a signal over bit numbers.
QWidget *canChannelsPage();
// Alarm lists of a running project in current and history mode with rows of every level, and the
// alarm banner designed, without alarms and with a level-3 alarm.
QWidget *alarmViewPage();
// Receive cards: the design face, and a running card with a connect event, sent and received text,
// a wire chunk (selected), a decoded record, a HEX frame, a rejected frame and an error line.
QWidget *receiveCardPage();
// Send cards in text, HEX (with the field button of a send template) and CAN mode, a running log
// box with a line of every level, and a send card sending periodically on a running surface.
QWidget *sendCardPage();
// An alarm list with its filter panel inline: keyword, level and an inverted custom range with its
// warning.
QWidget *alarmFiltersPage();
// The CAN bit-timing calculator at 500k over a window, its first row selected.
QWidget *canTimingDialogPage();
// The project data monitor with two groups and ungrouped points, a row in an alerted quality and
// its problem under the table.
QWidget *projectDataViewPage();
// The user guide window in Chinese and in English, at its start and at the HEX send conversions.
QWidget *userGuidePage();
// Line edits: empty, titled, clamped and refused values in error state with their tool tips
// written beneath, and a long title.
QWidget *lineEditPage();
// Combo boxes as drop-down, segments and radio group, each with and without a choice, and a
// choice scrolled into view among many options.
QWidget *comboBoxPage();
// Push buttons in the four styles enabled and disabled, and a held hold-to-jog button; toggle
// switches in the four styles off, on and disabled.
QWidget *buttonsPage();

// Dials with and without colour ranges and an expired one, progress bars and rings at several
// values.
QWidget *gaugePage();
// Image displays in every scale mode, turned and mirrored, and the frames without an image.
QWidget *imagePage();
// The designer's widget type icons at 16 and 24 px, with a few kit icons and an unknown name.
QWidget *widgetIconPage();
// Page containers in the four navigation styles with a shown page each, the dashed boxes with and
// without title, a group frame, standard and outlined cards with titles, and both separators.
QWidget *containersPage();
// The periodic task list with a job to two links, a job skipping an invalid input (selected) and a
// job to one link; the TCP connections manager with rows connected, failed, connecting and one
// re-addressed for the run.
QWidget *taskViewsPage();
// Sliders with and without their limits, spin boxes in both modes with a suffix, labels in three
// alignments and the date and time input.
QWidget *inputsPage();
// Digital timing plots: eight live lanes with gaps and a placed cursor, twelve lanes scrolled by
// one with long measured names, one without channels and a recording.
QWidget *timingPlotPage();

// Digital timing charts: the bit-word preview, channel mode with level changes, and a cursor.
QWidget *timingChartPage();

// Frame byte views: every byte kind and six field tints with a selection, a mark and both coverage
// lines; the diagram in bytes and bits mode; coverage lines with a correct and a wrong checksum;
// the send template fields dialog while a value is typed.
QWidget *frameViewsPage();
// Receive previews: a decoded HEX frame with a bound, converted field; a frame with a wrong
// checksum; a text preview of a JSON sample with a bound JSON path.
QWidget *receivePreviewPage();
// Every industrial type at its design sample, one kept under an expired binding and one whose
// design value the type refuses.
QWidget *industrialPage();

} // namespace tmsl::gallery
