/*
 * Shows the channels dialog of a CAN card as two still pictures, above three live bit map views.
 * Each picture comes from a temporary off-screen window in which a real card is built, connected
 * and clicked through to the wanted state. The window is then grabbed into a label, and only that
 * label stays on the page. The bit maps are built directly, one for each mode name.
 */
#include "gallery_pages.h"

#include "core/can/can_channels.h"
#include "core/document/project.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "runtime/runtime_surface.h"
#include "widgets/bit_map_view.h"
#include "widgets/cards/can_channels_view.h"
#include "widgets/cards/can_config_card.h"
#include "widgets/widget_factory.h"

#include "core/can/can_signal.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QUuid>

namespace tmsl::gallery {

namespace {

// A running three-channel card on the virtual bus behind its channels dialog: one channel
// connected, one idle with a name, one idle on loopback; with editing, the parameter dialog that
// refused a channel connected meanwhile.
QLabel *channelsPicture(QWidget *page, bool editing)
{
    // The window lives on the stack and takes the surface, the card and its connections with it
    // when the function returns. The label belongs to the page and keeps just the pixels.
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1000, 620);
    auto *surface = new RuntimeSurface(&window);
    surface->resize(window.size());
    // Every call makes a new bus name, so the second picture does not meet the bus of the first.
    const QString bus = QStringLiteral("bus-") + QUuid::createUuid().toString(QUuid::Id128).left(6);
    const QJsonArray channels{QJsonObject{{"id", "CAN0"}, {"channel", bus}},
                              QJsonObject{{"id", "CAN1"}, {"name", "动力总线"}, {"channel", bus}, {"bitrate", "250k"}},
                              QJsonObject{{"id", "CAN2"}, {"canFd", true}, {"canTransport", "J1939"}}};
    Project project;
    project.canvasWidth = 1000;
    project.canvasHeight = 620;
    project.widgets = QJsonArray{QJsonObject{{"id", "multi"},
                                             {"type", "CanConfigCard"},
                                             {"geometry", QJsonObject{{"x", 10}, {"y", 10}, {"w", 380}, {"h", 300}}},
                                             {"properties", QJsonObject{{"defaultAdapter", "虚拟 CAN"}, {"canChannels", channels}}}}};
    surface->build(project, true);
    window.show();
    CanConfigCardWidget *card = nullptr;
    // Keeps the first configuration card found and ignores later ones.
    for (HmiWidget *widget : surface->widgets())
        card = card ? card : qobject_cast<CanConfigCardWidget *>(widget);
    auto *picture = new QLabel(page);
    // Without a card the empty label is still returned, so the page layout always gets a widget.
    if (!card)
        return picture;
    card->connectChannel(0);
    LumoraQt::test::processEventsUntil([card] { return card->channelState(0) == 2; }, 3000);
    card->manageChannelsButton()->click();
    auto *dialog = qobject_cast<CanChannelsDialog *>(card->channelManager());
    if (dialog && editing) {
        // Row 1 is CAN1, the channel that is connected below while its parameter dialog is open.
        dialog->channelTable()->selectRow(1);
        dialog->editChannel();
        if (AppDialog *editor = dialog->parameterDialog()) {
            // The order matters: the dialog opens on an idle channel, the channel connects behind
            // it, and only then is the change confirmed. Connecting first would not show a refusal
            // of a change already being edited.
            card->connectChannel(1);
            LumoraQt::test::processEventsUntil([card] { return card->channelState(1) == 2; }, 3000);
            editor->yesButton()->click();
        }
    }
    // The condition is never true, so this simply runs the event loop for the given time and lets
    // painting and animation move on before the grab.
    LumoraQt::test::processEventsUntil([] { return false; }, 600);
    picture->setPixmap(window.grab());
    return picture;
}

BitMapView *bitMap(QWidget *page, const char *mode)
{
    auto *view = new BitMapView(page);
    view->setFixedSize(420, 230);
    // The view receives the address of this array. Static storage keeps that address valid after
    // the function returns.
    static const QByteArray data = QByteArray::fromHex("1fa0c3");
    if (qstrcmp(mode, "ranges") == 0) {
        // The second range starts at bit 4, inside the first, so the picture shows how overlapping
        // ranges are drawn.
        view->setBits(4, &data, {BitRange{0, 8, QColor(0xffd8a8)}, BitRange{4, 12, QColor(0xa8d8ff)}}, -1);
    } else {
        // A big-endian signal that crosses a byte border. In DBC numbering it takes all of byte 0
        // and the upper half of byte 1, so the bytes 1f a0 give 0x1FA, which is 506.
        CanSignalDef signal;
        signal.startBit = 7;
        signal.length = 12;
        signal.motorola = true;
        // Any mode other than "ranges" and "signal" passes no data, which leaves the signal layout
        // without bit values.
        view->setCanSignal(3, qstrcmp(mode, "signal") == 0 ? &data : nullptr, &signal, -1);
    }
    return view;
}

} // namespace

QWidget *canChannelsPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *layout = new QGridLayout(page);
    layout->addWidget(channelsPicture(page, false), 0, 0, 1, 3);
    layout->addWidget(channelsPicture(page, true), 1, 0, 1, 3);
    layout->addWidget(bitMap(page, "ranges"), 2, 0);
    layout->addWidget(bitMap(page, "signal"), 2, 1);
    layout->addWidget(bitMap(page, "numbers"), 2, 2);
    return page;
}

} // namespace tmsl::gallery
