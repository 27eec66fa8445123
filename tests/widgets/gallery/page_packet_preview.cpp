/*
 * Fills a two-by-two page with pictures of packet preview dialogs: a receive group, two Modbus
 * replies and a CAN frame. For each cell a callback opens a dialog on a temporary window, which is
 * grabbed into a pixmap and then dropped, so the page holds plain labels and no live dialog.
 * Sample bytes, formats and decoded values are written by hand to agree with each other, so a
 * change to one needs a change to the others.
 */
#include "gallery_pages.h"

#include "core/can/can_signal_set.h"
#include "core/protocol/hex_frame.h"
#include "core/text/hex_text.h"
#include "runtime/app_dialog.h"
#include "widgets/frames/packet_preview.h"
#include "widgets/frames/receive_preview_dialogs.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QJsonArray>
#include <QLabel>

#include <functional>

namespace tmsl::gallery {

namespace {

DataSource sourceOf(const QString &linkId, const QString &endpoint = {})
{
    DataSource source;
    source.linkId = linkId;
    source.endpoint = endpoint;
    return source;
}

// The dialog covers the window it is opened on; the picture is the window once the fade-in ended.
QLabel *dialogPicture(QWidget *page, const std::function<void(QWidget *)> &open)
{
    // The window is on the stack and the dialog is looked up among its children, so both are gone
    // when the function returns. Only the label stays, owned by the page.
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1040, 760);
    window.show();
    open(&window);
    AppDialog *dialog = window.findChild<AppDialog *>();
    // Ends when the dialog has no graphics effect left, or after 1000 ms. If no dialog was found
    // the condition holds at once and the window is grabbed as it stands.
    LumoraQt::test::processEventsUntil([&] { return !(dialog && dialog->graphicsEffect()); }, 1000);
    QCoreApplication::processEvents();
    auto *picture = new QLabel(page);
    picture->setPixmap(window.grab());
    return picture;
}

QJsonObject format(const char *header, const QJsonArray &fields, int length)
{
    return QJsonObject{{"header", header}, {"footer", ""}, {"fixedLength", length}, {"checksum", "和校验"}, {"fields", fields}};
}

QJsonObject pumpGroup()
{
    // A row is name, offset after the header, size in bytes and type. In the temperature frame 2
    // header bytes and 3 field bytes leave 1 of the 6 for the checksum; in the flow frame 2 and 2
    // leave 1 of 5.
    const QJsonArray temperature{QJsonArray{"temperature", 0, 2, "uint16"}, QJsonArray{"state", 2, 1, "uint8"}};
    const QJsonArray flow{QJsonArray{"flow", 0, 2, "uint16"}};
    return QJsonObject{
        {"templates", QJsonArray{QJsonObject{{"id", "temp"}, {"name", "温度帧 Temperature"}, {"parserConfig", format("AA 01", temperature, 6)}},
                                 QJsonObject{{"id", "flow"}, {"name", "流量帧 Flow"}, {"parserConfig", format("AA 02", flow, 5)}}}}};
}

void noSave(const QJsonObject &, const QString &) {}

} // namespace

QWidget *packetPreviewPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(16);

    grid->addWidget(dialogPicture(page,
                                  [](QWidget *window) {
                                      // Index 1 is the flow template, so the sample below is
                                      // framed with that format and belongs to the second entry of
                                      // the group. If framing fails, the preview gets an empty
                                      // sample.
                                      const QJsonObject flow = pumpGroup()["templates"].toArray().at(1)["parserConfig"].toObject();
                                      openReceiveGroupPreview(pumpGroup(), window, [](const QString &, bool) {},
                                                              buildHexFrame(QByteArray::fromHex("01F4"), flow).value_or(QByteArray()));
                                  }),
                    0, 0);

    Message registers;
    // These values repeat the reply below: after address 1, function 3 and byte count 4 come 000A
    // and 0014, which are 10 and 20 for registers 100 and 101.
    registers.insert(QStringLiteral("start"), 100);
    registers.insert(QStringLiteral("hr100"), 10);
    registers.insert(QStringLiteral("hr101"), 20);
    grid->addWidget(dialogPicture(page,
                                  [&registers](QWidget *window) {
                                      openModbusPacketPreview(QByteArray::fromHex("010304000A0014DA3E"), "modbus_rtu", false,
                                                              registers,
                                                              sourceOf("rtu1", "/dev/ttyUSB0"),
                                                              window, &noSave);
                                  }),
                    0, 1);

    grid->addWidget(dialogPicture(page,
                                  [](QWidget *window) {
                                      // A function 1 reply with one data byte: 05 is binary 101,
                                      // so the first and third coils are on. Unlike the cell
                                      // before, it passes no register values, no endpoint and no
                                      // save callback.
                                      openModbusPacketPreview(QByteArray::fromHex("01010105918B"), "modbus_rtu", false, Message(),
                                                              sourceOf("rtu1"), window, {});
                                  }),
                    1, 0);

    // With the frame bytes 10 20 used below, Voltage reads byte 0 as 16 V and Current reads byte 1
    // as 32 times 0.5, which is 16 A.
    const auto set = CanSignalSet::build(nullptr, QStringLiteral("0x123 Voltage : 0|8@1+ (1,0) [0|255] \"V\"\n"
                                                                 "0x123 Current : 8|8@1+ (0.5,0) [0|127] \"A\"\n"));
    grid->addWidget(dialogPicture(page,
                                  [&set](QWidget *window) {
                                      CanFrame frame;
                                      frame.id = 0x123;
                                      frame.data = QByteArray::fromHex("1020");
                                      openCanPacketPreview(frame, set ? std::make_shared<const CanSignalSet>(*set) : nullptr,
                                                           sourceOf("can0", "vcan0"), window, &noSave);
                                  }),
                    1, 1);
    return page;
}

} // namespace tmsl::gallery
