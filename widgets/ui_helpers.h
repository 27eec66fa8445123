// What tables, combo boxes, scroll areas, colour choices and editor cells share in both programs,
// so they behave alike everywhere. The helper objects these functions attach are children of the
// widget they serve, hold it weakly and die with it. No helper reports errors: null widgets are
// ignored. visibleWindow, requestWindowActivation and lumoraToolTip live beside the runtime's
// own dialog (runtime/app_dialog.h), which the runtime calls itself; this header brings them in.
#pragma once

#include "runtime/app_dialog.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QString>
#include <Qt>

class QAbstractButton;
class QAbstractScrollArea;
class QTableView;
class QWidget;

namespace LumoraQt {
class ComboBox;
class TableWidget;
} // namespace LumoraQt

namespace tmsl {

// Prepares a table view for wrapped cell texts, once per view (marked by the property
// "_tmslWrapDelegateInstalled"): word wrap without eliding, the wrapping row delegate with hover
// and pressed rows, a padded header, per-pixel scrolling with wheel steps of a third of the
// viewport that leave the end of the range to an enclosing scroll area.
void installWrappingTableDelegate(QTableView *view);

// installWrappingTableDelegate plus row heights that follow the texts: fixed vertical sections of
// at least minimumRowHeight, recomputed once per event-loop pass after model changes, shows and
// resizes, for visible rows and visible columns only. A second call only changes the minimum.
void enableTableWordWrap(QTableView *view, int minimumRowHeight);

// The program's list table: border with radius 6, no grid, one whole row selected at a time,
// vertical bar as needed, no vertical header, then enableTableWordWrap.
void configureTablePanel(LumoraQt::TableWidget *table, int minimumRowHeight);

// Puts editor into the cell inside a container with the standard margins (12 px before the first
// column, 8 px after the last, 4 px elsewhere, 3 px top and bottom). The table takes ownership.
void setEditorTableCell(LumoraQt::TableWidget *table, int row, int column, QWidget *editor,
                        Qt::Alignment alignment = {});
// The editor that setEditorTableCell put into the cell; null for a cell it did not fill.
QWidget *editorTableCell(const LumoraQt::TableWidget *table, int row, int column);

// Shift or Ctrl with the wheel scrolls the area horizontally; such events never reach anything
// else, even when there is nothing to scroll. Adds a helper on every call: call once per area.
void enableHorizontalWheelScroll(QAbstractScrollArea *area);

// Shows a child widget just made in a widget that is already shown. A child made while its parent
// is hidden shows with the parent anyway, and showing it now would polish it, parsing its sheet,
// before anything needs its look.
void showNewChild(QWidget *child);
// Hides the child, or shows it as showNewChild does: a child that is not hidden is left as it is,
// so one in a widget not yet shown is polished only when the widget is.
void setChildShown(QWidget *child, bool shown);

// The configured kit font families at a pixel size: what the kit's tables draw their texts with,
// so a column can be measured before it is shown.
QFont kitFont(int pixelSize);

// Keeps the button square at the widget's height on every show and resize of the widget. Adds a
// helper on every call: call once per button.
void keepSquareBeside(QAbstractButton *button, QWidget *widget);

// The current item's user data as text; a null text when no item is current.
QString selectedValue(const LumoraQt::ComboBox *combo);
// Makes the first item whose user data equals value current; false, selection unchanged, when none.
bool selectValue(LumoraQt::ComboBox *combo, const QString &value);
// One item per value: display text translated(value), user data the value, in list order.
void addValueItems(LumoraQt::ComboBox *combo, const QList<QString> &values);
// The name a receive parser mode is shown by: "Modbus RTU", "Modbus TCP", "Modbus ASCII", the
// translated "文本" for "line"; any other mode translated as a word ("hex" stays as it is).
QString parserModeLabel(const QString &mode);
// One item per parser mode: display text parserModeLabel(mode), user data the stored mode.
void addParserItems(LumoraQt::ComboBox *combo, const QList<QString> &modes);
// Relabels the parser choice standing for the project's parser ("项目设置" as user data) to
// "跟随工程（%1）" with the project's mode; nothing when the box has no such item.
void showInheritedParser(LumoraQt::ComboBox *combo, const QString &projectParserMode);

// The kit colour picker, modal, over visibleWindow(parent), starting at initial (white when
// invalid), without alpha. The chosen colour, or an invalid colour when cancelled.
QColor chooseColor(const QColor &initial, const QString &title, QWidget *parent);

// Every image the file holds (the format read from the content), unreadable ones skipped; an
// empty icon for an empty path or a file with no readable image.
QIcon iconFromFile(const QString &path);

// Shows an identical connection error at most once per interval; any other message at once.
struct ConnectionErrorNotice {
    QString lastMessage;
    QElapsedTimer timer;

    // True when the message should be shown now; it then becomes the last one and the interval
    // starts again.
    bool shouldShow(const QString &message, int intervalMs);
};

} // namespace tmsl
