/*
 * Shows three CAN monitors that listen to the same runtime context: a default one, a scrolling log
 * with automatic saving, and one with signals shown and an identifier filter. No CAN link is
 * opened; the traffic is made up here and emitted through the context's hub. The monitors must
 * therefore be attached before the traffic is fed, since a signal reaches only the receivers
 * connected when it is emitted.
 */
#include "gallery_pages.h"

#include "comm/comm_hub.h"
#include "core/can/can_frame.h"
#include "core/protocol/data_source.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "runtime/runtime_context.h"
#include "widgets/can/can_monitor_widget.h"
#include "widgets/widget_factory.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace tmsl::gallery {

namespace {

CanFrame galleryFrame(quint32 id, const QByteArray &data, qint64 timeMs, bool extended = false)
{
    CanFrame frame;
    frame.id = id;
    frame.extended = extended;
    frame.data = data;
    frame.timestampMs = timeMs;
    return frame;
}

// The traffic of two channels: periodic frames, an FD frame, a remote frame, a sent command and a
// reassembled J1939 message.
void feedTraffic(CommHub *hub)
{
    DataSource can0;
    can0.linkId = QStringLiteral("can");
    can0.streamId = 1;
    can0.endpoint = QStringLiteral("CAN0");
    can0.isCan = true;
    // The copy keeps the link and the CAN flag, so the two sources differ only in stream number
    // and endpoint name.
    DataSource can1 = can0;
    can1.streamId = 2;
    can1.endpoint = QStringLiteral("CAN1");
    // A fixed start time gives the frames the same timestamps on every run.
    const qint64 start = 1700000000000;
    for (int cycle = 0; cycle < 3; ++cycle) {
        // Cycles lie 100 ms apart. The last one starts at 200 ms, which puts its FD frame at 220
        // ms and its remote frame at 230 ms.
        const qint64 at = start + cycle * 100;
        QList<CanFrame> frames{galleryFrame(0x123, QByteArray::fromHex("0102030405060708"), at),
                               galleryFrame(0x18FF50E5, QByteArray::fromHex("A0B1C2D3"), at + 10, true)};
        if (cycle == 2) {
            CanFrame fd = galleryFrame(0x456, QByteArray::fromHex("00112233445566778899AABBCCDDEEFF"), at + 20);
            fd.fd = true;
            fd.bitrateSwitch = true;
            frames.append(fd);
            CanFrame remote = galleryFrame(0x7DF, QByteArray(), at + 30);
            remote.remote = true;
            frames.append(remote);
        }
        // Emits the hub's own signal in place of a link, hence the null first argument.
        Q_EMIT hub->canFrames(nullptr, frames, false, can0);
    }
    Q_EMIT hub->canFrames(nullptr, {galleryFrame(0x321, QByteArray::fromHex("55AA"), start + 150)}, true, can1);
    CanFrame message = galleryFrame(0x18EBFF00, QByteArray::fromHex("0102030405060708090A0B0C0D0E0F1011121314"),
                                    start + 250, true);
    // The payload has 20 bytes. J1939 transport carries 7 bytes in each data frame, so it takes
    // three frames: 7 + 7 + 6.
    message.transportFrames = 3;
    Q_EMIT hub->canFrames(nullptr, {message}, false, can1);
}

// The monitor is owned by the page, and all callers share one context, so each monitor sees the
// same traffic.
CanMonitorWidget *monitorOn(QWidget *page, RuntimeContext *context, const QJsonObject &properties)
{
    auto *monitor = qobject_cast<CanMonitorWidget *>(buildHmiWidget(QStringLiteral("CanMonitor"), properties, page, {}));
    monitor->setFixedSize(880, 320);
    monitor->attach(context);
    return monitor;
}

} // namespace

QWidget *canMonitorPage()
{
    // Being static, the directory outlives this call, so the log monitor can go on saving into it
    // while the page is in use. It is removed when the program ends.
    static QTemporaryDir captures;
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *context = new RuntimeContext(page);
    context->setActive(true);
    CanMonitorWidget *summary = monitorOn(page, context, {});
    CanMonitorWidget *log = monitorOn(
        page, context,
        {{"displayMode", "滚动日志"}, {"autoSave", true}, {"autoSaveDirectory", captures.path()}, {"autoSaveRows", 5000}});
    CanMonitorWidget *filtered = monitorOn(page, context, {{"showSignals", true}});
    // Of the two ranges, the first lets 0x123 through, while the second has its bounds reversed
    // and brings up the error state.
    filtered->findChild<LumoraQt::LineEdit *>(QStringLiteral("canIdFilter"))->setText(QStringLiteral("100-1FF, 300-200"));
    filtered->setFixedHeight(190);
    feedTraffic(context->hub());
    for (CanMonitorWidget *monitor : {summary, log, filtered}) {
        // Refreshes explicitly so that the rows are there when the page is returned, without
        // waiting for a later update.
        monitor->refreshRows();
        layout->addWidget(monitor);
    }
    // The edit shows its error state on its focus border.
    filtered->findChild<LumoraQt::LineEdit *>(QStringLiteral("canIdFilter"))->setFocus();
    page->resize(900, 880);
    return page;
}

} // namespace tmsl::gallery
