/*
 * Lays out check boxes, radio buttons, switches, sliders, progress bars and progress rings in one
 * grid, in normal, disabled and other special states. A running row number goes down the grid,
 * with a caption in column 0 of each group and the samples to its right. States are set directly
 * while building; only the keyboard focus of one check box waits for the event loop, as it needs a
 * shown window.
 */
#include "gallery_pages.h"

#include "kit/progress/progress_bar.h"
#include "kit/progress/progress_ring.h"
#include "kit/slider/slider.h"
#include "kit/toggle/check_box.h"
#include "kit/toggle/switch_button.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>

namespace LumoraQt::gallery {

QWidget *selectionPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->setHorizontalSpacing(16);
    int row = 0;

    // Made without a parent: the grid is installed on the page, so addWidget() hands the label to
    // the page.
    grid->addWidget(new QLabel(QStringLiteral("CheckBox")), row, 0);
    const struct {
        const char *text;
        Qt::CheckState state;
        bool enabled;
    } boxes[] = {{"未选 Unchecked", Qt::Unchecked, true}, {"选中 Checked", Qt::Checked, true},
                 {"部分 Partial", Qt::PartiallyChecked, true}, {"Disabled", Qt::Unchecked, false},
                 {"Checked disabled", Qt::Checked, false}};
    int column = 1;
    for (const auto &entry : boxes) {
        // Four boxes fill columns 1 to 4 of row 0. The fifth finds column at 5 and goes to row 1,
        // column 2, right under "Checked", its enabled counterpart.
        if (column == 5) {
            ++row;
            column = 2;
        }
        // The table holds plain char pointers with Chinese text in them, so they are decoded
        // explicitly as UTF-8.
        auto *box = new CheckBox(QString::fromUtf8(entry.text), page);
        box->setTristate(true);
        box->setCheckState(entry.state);
        box->setEnabled(entry.enabled);
        grid->addWidget(box, row, column++);
    }
    ++row;
    // The keyboard focus frame, as a Tab press leaves it.
    auto *focused = new CheckBox(QStringLiteral("Tab focus"), page);
    grid->addWidget(focused, row, 1);
    // Focus needs a shown window: given once the gallery has shown the page.
    QTimer::singleShot(0, focused, [focused] {
        // By now window() is the top-level the page sits in, and it must be active for the focus
        // to show. The check box is also the timer's context object: if it is deleted first, this
        // call is dropped and the captured pointer is not used.
        QApplication::setActiveWindow(focused->window());
        focused->setFocus(Qt::TabFocusReason);
    });
    ++row;

    grid->addWidget(new QLabel(QStringLiteral("RadioButton")), row, 0);
    auto *first = new RadioButton(QStringLiteral("选项一"), page);
    // Radio buttons under one parent exclude each other by default in Qt, so checking another one
    // on this page clears this one.
    first->setChecked(true);
    grid->addWidget(first, row, 1);
    grid->addWidget(new RadioButton(QStringLiteral("Option two"), page), row, 2);
    auto *disabledRadio = new RadioButton(QStringLiteral("Disabled"), page);
    disabledRadio->setEnabled(false);
    grid->addWidget(disabledRadio, row, 3);
    ++row;

    grid->addWidget(new QLabel(QStringLiteral("SwitchButton")), row, 0);
    grid->addWidget(new SwitchButton(page), row, 1);
    auto *on = new SwitchButton(page);
    on->setChecked(true);
    grid->addWidget(on, row, 2);
    auto *right = new SwitchButton(QStringLiteral("Pump 泵"), page, IndicatorPosition::Right);
    grid->addWidget(right, row, 3);
    auto *disabledSwitch = new SwitchButton(page);
    disabledSwitch->setChecked(true);
    disabledSwitch->setEnabled(false);
    grid->addWidget(disabledSwitch, row, 4);
    ++row;

    grid->addWidget(new QLabel(QStringLiteral("Slider")), row, 0);
    auto *slider = new Slider(Qt::Horizontal, page);
    slider->setRange(0, 100);
    slider->setValue(40);
    slider->setFixedWidth(200);
    grid->addWidget(slider, row, 1, 1, 2);
    auto *disabledSlider = new Slider(Qt::Horizontal, page);
    disabledSlider->setValue(70);
    disabledSlider->setEnabled(false);
    disabledSlider->setFixedWidth(200);
    grid->addWidget(disabledSlider, row, 3, 1, 2);
    auto *vertical = new Slider(Qt::Vertical, page);
    vertical->setValue(30);
    vertical->setFixedHeight(120);
    // Spans three rows, 5 to 7, beside the sliders, bars and rings, so its 120 px do not stretch
    // the slider row alone. Column 6 is free in each of them, as the other samples end at column
    // 4.
    grid->addWidget(vertical, row, 6, 3, 1);
    ++row;

    grid->addWidget(new QLabel(QStringLiteral("ProgressBar 40 %")), row, 0);
    const char *bars[] = {"normal", "paused", "error"};
    column = 1;
    // "normal" matches neither branch and stays as built. The ring loop below uses the same array,
    // so each ring stands under the bar in the same state.
    for (const char *kind : bars) {
        auto *bar = new ProgressBar(page, false);
        bar->setValue(40);
        bar->setFixedWidth(160);
        // Wrapped for the comparison, because == on two char pointers would compare addresses, not
        // text.
        if (QLatin1String(kind) == QLatin1String("paused"))
            bar->pause();
        else if (QLatin1String(kind) == QLatin1String("error"))
            bar->error();
        grid->addWidget(bar, row, column++);
    }
    auto *busy = new IndeterminateProgressBar(page, false);
    // Both positions are given by hand and nothing here starts the bar, so it stands for one
    // chosen moment of the movement.
    busy->setShortPos(0.7);
    busy->setLongPos(1.3);
    busy->setFixedWidth(160);
    // The loop leaves column at 4, the cell after the three bars.
    grid->addWidget(busy, row, column);
    ++row;

    grid->addWidget(new QLabel(QStringLiteral("ProgressRing 25 %")), row, 0);
    column = 1;
    for (const char *kind : bars) {
        auto *ring = new ProgressRing(page, false);
        ring->setValue(25);
        ring->setTextVisible(true);
        if (QLatin1String(kind) == QLatin1String("paused"))
            ring->pause();
        else if (QLatin1String(kind) == QLatin1String("error"))
            ring->error();
        grid->addWidget(ring, row, column++);
    }
    auto *spinner = new IndeterminateProgressRing(page, false);
    // Fixed by hand like the busy bar above: an arc of 90 degrees from a start angle of 225.
    spinner->setStartAngle(225);
    spinner->setSpanAngle(90);
    grid->addWidget(spinner, row, column);
    return page;
}

} // namespace LumoraQt::gallery
