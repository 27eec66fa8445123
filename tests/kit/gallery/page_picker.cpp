#include "gallery_pages.h"

#include "kit/picker/cycle_list_widget.h"
#include "kit/picker/date_picker.h"
#include "kit/picker/time_picker.h"
#include "kit/style_sheet.h"
#include "kit/translator.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHoverEvent>
#include <QPropertyAnimation>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace LumoraQt::gallery {

namespace {

QStringList pickerNumbers(int first, int last, int width)
{
    QStringList texts;
    for (int value = first; value <= last; ++value)
        texts.append(QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')));
    return texts;
}

// Columns take their look from the panel frame they sit in.
QFrame *pickerColumnFrame(QWidget *page)
{
    auto *frame = new QFrame(page);
    LumoraStyleSheet::setRole(frame, QStringLiteral("TimePickerPanel"));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return frame;
}

// A panel is a pop-up window: the page shows its picture, taken once sheet and layout settled. A
// reveal in progress is frozen at the given time of its opening animation.
QLabel *panelPicture(PickerPanel *panel, QWidget *page, int revealMs = -1)
{
    // Away from the pointer, which rests at the screen's corner and would hover a row.
    panel->exec(QPoint(300, 300), revealMs >= 0);
    panel->ensurePolished();
    StyleSheetManager::instance()->ensureUpdated(panel);
    StyleSheetManager::instance()->ensureUpdated(panel->view());
    panel->layout()->activate();
    if (revealMs >= 0) {
        if (auto *reveal = panel->findChild<QPropertyAnimation *>()) {
            reveal->pause();
            reveal->setCurrentTime(revealMs);
        }
    }
    // The offscreen platform leaves a hovered row behind when a pop-up opens; a picture shows the
    // panel at rest.
    for (CycleListWidget *column : panel->listWidgets()) {
        QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(-1, -1));
        QCoreApplication::sendEvent(column->viewport(), &leave);
    }
    QPixmap picture = panel->grab();
    // A window mask does not reach grab(): the hidden part is cleared by hand.
    if (!panel->mask().isEmpty()) {
        QPixmap masked(picture.size());
        masked.fill(Qt::transparent);
        QPainter painter(&masked);
        painter.setClipRegion(panel->mask());
        painter.drawPixmap(0, 0, picture);
        painter.end();
        picture = masked;
    }
    auto *label = new QLabel(page);
    label->setPixmap(picture);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    delete panel;
    return label;
}

PickerPanel *threeColumnPanel(bool resetShown)
{
    auto *panel = new PickerPanel;
    panel->addColumn(pickerNumbers(0, 23, 2), 80);
    panel->addColumn(pickerNumbers(0, 59, 2), 80);
    panel->addColumn(pickerNumbers(0, 59, 2), 80);
    panel->setValue({QStringLiteral("08"), QStringLiteral("30"), QStringLiteral("15")});
    panel->setResetEnabled(resetShown);
    return panel;
}

// The faces of the four pickers, empty and with a value, in the language in force.
void addPickerFaces(QGridLayout *grid, int row, QWidget *page)
{
    auto *date = new DatePicker(page);
    auto *dateSet = new DatePicker(page);
    dateSet->setDate(QDate(2024, 3, 15));
    auto *zh = new ZhDatePicker(page);
    auto *zhSet = new ZhDatePicker(page);
    zhSet->setDate(QDate(2024, 3, 15));
    auto *time = new TimePicker(page);
    auto *timeSet = new TimePicker(page, true);
    timeSet->setTime(QTime(13, 5, 9));
    auto *am = new AMTimePicker(page);
    auto *amSet = new AMTimePicker(page);
    amSet->setTime(QTime(13, 5));
    const QList<QWidget *> faces{date, dateSet, zh, zhSet, time, timeSet, am, amSet};
    for (int i = 0; i < faces.size(); ++i)
        grid->addWidget(faces.at(i), row + i / 2, i % 2, Qt::AlignLeft);
}

} // namespace

QWidget *pickerPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *rows = new QVBoxLayout(page);
    auto *columns = new QHBoxLayout;
    rows->addLayout(columns);

    auto *cycleFrame = pickerColumnFrame(page);
    auto *cycle = new CycleListWidget(pickerNumbers(0, 59, 2), QSize(80, 37), Qt::AlignCenter, cycleFrame);
    cycle->setSelectedItem(QStringLiteral("30"));
    // Hovered: both arrows show.
    cycle->setButtonsVisible(true);
    cycleFrame->layout()->addWidget(cycle);
    columns->addWidget(new QLabel(QStringLiteral("Cycle column, hovered"), page));
    columns->addWidget(cycleFrame);

    auto *paddedFrame = pickerColumnFrame(page);
    auto *padded = new CycleListWidget({QStringLiteral("上午 AM"), QStringLiteral("下午 PM")}, QSize(100, 37),
                                       Qt::AlignLeft, paddedFrame);
    paddedFrame->layout()->addWidget(padded);
    columns->addWidget(new QLabel(QStringLiteral("Padded column"), page));
    columns->addWidget(paddedFrame);
    columns->addStretch(1);

    auto *panels = new QHBoxLayout;
    rows->addLayout(panels);
    panels->addWidget(panelPicture(threeColumnPanel(true), page));
    panels->addWidget(panelPicture(threeColumnPanel(false), page));
    // Half-way through the opening: a centred band of the panel.
    panels->addWidget(panelPicture(threeColumnPanel(false), page, 60));
    panels->addStretch(1);

    auto *faces = new QGridLayout;
    rows->addLayout(faces);
    addPickerFaces(faces, 0, page);
    // The same faces in Chinese: names and month texts come from the kit's catalogue.
    if (LumoraTranslator *chinese = installLumoraTranslator(QCoreApplication::instance(), QLocale(QStringLiteral("zh_CN")))) {
        auto *zhFaces = new QGridLayout;
        rows->addLayout(zhFaces);
        addPickerFaces(zhFaces, 0, page);
        QCoreApplication::removeTranslator(chinese);
        delete chinese;
    }
    rows->addStretch(1);
    return page;
}

} // namespace LumoraQt::gallery
