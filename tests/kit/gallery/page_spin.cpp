/*
 * Lays out spin boxes and date and time editors in a grid, one row per kind, with the caption in
 * column 0 and the samples to its right. The running row counter places each row and ends on the
 * empty row below the last one. Values are fixed, so the page looks the same on each run. One box
 * takes the focus later, through the event loop, and the flyout of a compact box appears as a
 * still picture.
 */
#include "gallery_pages.h"

#include "kit/flyout/flyout.h"
#include "kit/spin/spin_box.h"
#include "kit/style_sheet.h"

#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace LumoraQt::gallery {

namespace {

// The compact box's flyout is a top-level window: the page shows its picture, taken once its
// sheet and layout settled.
QLabel *spinFlyoutPicture(Flyout *flyout, QWidget *page)
{
    // The flyout has not been shown, so the polishing that comes with showing is asked for here.
    // The sheet has to be in force before adjustSize(), because its fonts and margins count in the
    // size.
    flyout->ensurePolished();
    StyleSheetManager::instance()->ensureUpdated(flyout);
    flyout->adjustSize();
    // Places the children in the new size now, not on a later layout event, so the picture is of
    // the settled layout.
    flyout->layout()->activate();
    auto *picture = new QLabel(page);
    // The pixmap is a copy, so the flyout itself stays with its box and no window opens.
    picture->setPixmap(flyout->grab());
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return picture;
}

// Hands the box back in its own type, so it can be made and sized in one expression and still
// offer calls such as setDecimals() or setDisplayFormat().
template <typename Box>
Box *spinSized(Box *box, int width = 200)
{
    box->setFixedWidth(width);
    return box;
}

} // namespace

QWidget *spinPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    int row = 0;

    grid->addWidget(new QLabel(QStringLiteral("SpinBox")), row, 0);
    auto *value = spinSized(new SpinBox(page));
    value->setRange(0, 500);
    value->setValue(42);
    grid->addWidget(value, row, 1);
    // The focus underline; focus needs a shown window, given once the gallery shows the page.
    auto *focused = spinSized(new SpinBox(page));
    // The range goes first: a Qt spin box clamps a value to its range, which ends at 99 by
    // default, so 120 set earlier would become 99.
    focused->setRange(0, 500);
    focused->setValue(120);
    focused->setSuffix(QStringLiteral(" ms"));
    grid->addWidget(focused, row, 2);
    // The box is the context object, so the call is dropped if the box is deleted before the event
    // loop runs. window() is asked only then, when the page may already sit in a larger window.
    QTimer::singleShot(0, focused, [focused] {
        QApplication::setActiveWindow(focused->window());
        focused->setFocus(Qt::TabFocusReason);
    });
    auto *disabled = spinSized(new SpinBox(page));
    disabled->setValue(7);
    disabled->setEnabled(false);
    grid->addWidget(disabled, row, 3);
    ++row;

    grid->addWidget(new QLabel(QStringLiteral("DoubleSpinBox")), row, 0);
    auto *real = spinSized(new DoubleSpinBox(page));
    // Decimals go before the value: with the default of two, 3.142 would be rounded to 3.14.
    real->setDecimals(3);
    real->setValue(3.142);
    grid->addWidget(real, row, 1);
    auto *readOnly = spinSized(new DoubleSpinBox(page));
    readOnly->setValue(2.5);
    readOnly->setPrefix(QStringLiteral("只读 "));
    readOnly->setReadOnly(true);
    grid->addWidget(readOnly, row, 2);
    auto *error = spinSized(new DoubleSpinBox(page));
    error->setValue(99.5);
    error->setError(true);
    grid->addWidget(error, row, 3);
    ++row;

    grid->addWidget(new QLabel(QStringLiteral("Compact")), row, 0);
    auto *compact = spinSized(new CompactSpinBox(page), 120);
    compact->setValue(8);
    grid->addWidget(compact, row, 1, Qt::AlignTop);
    auto *compactReal = spinSized(new CompactDoubleSpinBox(page), 120);
    compactReal->setValue(0.25);
    auto *flyoutRow = new QHBoxLayout;
    flyoutRow->addWidget(compactReal, 0, Qt::AlignTop);
    // Its flyout as it opens beside the compact button.
    flyoutRow->addWidget(spinFlyoutPicture(compactReal->spinFlyout(), page), 0, Qt::AlignTop);
    flyoutRow->addStretch();
    // Spans columns 2 and 3, so the box and the flyout's picture fit side by side without widening
    // one column.
    grid->addLayout(flyoutRow, row, 2, 1, 2);
    ++row;

    const QDateTime moment(QDate(2026, 12, 17), QTime(8, 45, 30));
    grid->addWidget(new QLabel(QStringLiteral("Date and time")), row, 0);
    auto *time = spinSized(new TimeEdit(page));
    time->setTime(moment.time());
    grid->addWidget(time, row, 1);
    auto *date = spinSized(new DateEdit(page));
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setDate(moment.date());
    grid->addWidget(date, row, 2);
    auto *dateTime = spinSized(new DateTimeEdit(page), 270);
    dateTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    dateTime->setDateTime(moment);
    grid->addWidget(dateTime, row, 3);
    ++row;

    grid->addWidget(new QLabel(QStringLiteral("Compact date and time")), row, 0);
    auto *compactTime = spinSized(new CompactTimeEdit(page), 140);
    compactTime->setTime(moment.time());
    grid->addWidget(compactTime, row, 1);
    auto *compactDate = spinSized(new CompactDateEdit(page), 160);
    compactDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    compactDate->setDate(moment.date());
    grid->addWidget(compactDate, row, 2);
    auto *compactDateTime = spinSized(new CompactDateTimeEdit(page), 200);
    // With no seconds in the format the time reads 08:45, though the moment holds 30 seconds more.
    compactDateTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    compactDateTime->setDateTime(moment);
    grid->addWidget(compactDateTime, row, 3);
    ++row;

    // Column 4 and the row now counted are empty and take the spare space, which keeps the samples
    // together at the top left.
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(row, 1);
    return page;
}

} // namespace LumoraQt::gallery
