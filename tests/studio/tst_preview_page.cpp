// The preview page: its run state, the observations it reports from running links, and the
// notifications it passes to the window. The cards are the real ones, against peers on loopback.

#include "studio/preview_page.h"

#include "comm/comm_hub.h"
#include "comm/latest_reading.h"
#include "runtime/hmi_widget.h"
#include "runtime/hmi_widget_factory.h"
#include "runtime/layer_repaint.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/support/loopback_tcp_peer.h"
#include "tests/support/modbus_client_peer.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"
#include "tests/support/theme_scope.h"
#include "tests/widgets/support/widget_factory_scope.h"
#include "widgets/cards/link_cards.h"
#include "widgets/widget_factory.h"

#include "kit/button/button.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/notice/info_bar.h"
#include "kit/scroll/scroll_area.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpSocket>

#include <functional>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// withPoints gives the project one data point, "temp" starting at 0, which is what makes the page
// offer its monitor button during a run.
Project projectOf(const QJsonArray &widgets, int width, int height, bool withPoints)
{
    Project project;
    project.widgets = widgets;
    project.canvasWidth = width;
    project.canvasHeight = height;
    if (withPoints)
        project.logic = QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "temp"}, {"initialValue", 0}}}}};
    return project;
}

QJsonObject tcpCard(const QString &id, quint16 port, const QJsonObject &extra = {})
{
    QJsonObject properties{{"defaultHost", "127.0.0.1"}, {"defaultPort", int(port)}, {"defaultParser", "line"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        properties.insert(it.key(), it.value());
    return QJsonObject{{"id", id},
                       {"type", "TcpConfigCard"},
                       {"geometry", QJsonObject{{"x", 10}, {"y", 10}, {"w", 360}, {"h", 320}}},
                       {"properties", properties}};
}

// Returns null when no widget has the id or when it is not a TCP card. Stopping removes a run's
// widgets, so look the card up again after every start instead of keeping the pointer.
TcpConfigCardWidget *cardOf(const PreviewPage &page, const QString &id)
{
    for (HmiWidget *widget : page.surface()->widgets()) {
        if (widget->property("tmslWidgetId").toString() == id)
            return qobject_cast<TcpConfigCardWidget *>(widget);
    }
    return nullptr;
}

// A preview page running the TCP client card "card" against a device on loopback.
struct LineCardRun {
    // Starts the page and connects the card; false when it did not connect.
    bool start()
    {
        // The project has to be set before the start, because one set during a run is not used
        // until the next start.
        page.setProject(projectOf({tcpCard("card", peer.port())}, 800, 600, false));
        page.start();
        card = cardOf(page, "card");
        if (!card)
            return false;
        card->connectButtonWidget()->click();
        // The peer can see the connection before the card has its link, so both are waited for;
        // the tests read currentLink() right after this.
        return peer.waitForClient() && QTest::qWaitFor([this] { return card->currentLink() != nullptr; }, 5000);
    }
    // Tests emit messageReceived on this hub to feed in records of their own, without going
    // through the socket.
    CommHub *hub() const { return page.surface()->context()->hub(); }

    // The order of the members matters: the widget factory is set up before the page builds
    // anything and outlives it, and the spies come after the page whose signals they watch.
    WidgetFactoryScope widgets;
    LoopbackTcpPeer peer;
    PreviewPage page;
    QSignalSpy seen{&page, &PreviewPage::endpointObserved};
    QSignalSpy samples{&page, &PreviewPage::textSampleObserved};
    TcpConfigCardWidget *card = nullptr;
};

QImage iconImage(const QIcon &icon)
{
    // QIcon cannot be compared by content, so both icons are drawn at 16 by 16 and their pixels
    // are compared.
    return icon.pixmap(QSize(16, 16)).toImage();
}

struct Observation {
    QString connectionId;
    QString endpoint;
    // Lets QList::contains and QCOMPARE work on whole observations.
    friend bool operator==(const Observation &, const Observation &) = default;
};

// Turns the recorded signal arguments, connection id first and endpoint second, into comparable
// values in the order they were emitted.
QList<Observation> endpoints(const QSignalSpy &spy)
{
    QList<Observation> seen;
    for (const QList<QVariant> &arguments : spy)
        seen.append({arguments.at(0).toString(), arguments.at(1).toString()});
    return seen;
}

// Rows of translucent widgets over each other with displays among them and over them; one display
// lies under a label placed after it.
QJsonArray overlappingWidgets()
{
    const auto node = [](const QString &id, const QString &type, int x, int y, int w, int h,
                         const QJsonObject &properties = {}) {
        return QJsonObject{{"id", id},
                           {"type", type},
                           {"geometry", QJsonObject{{"x", x}, {"y", y}, {"w", w}, {"h", h}}},
                           {"properties", properties}};
    };
    QJsonArray widgets;
    for (int i = 0; i < 18; ++i) {
        // The types repeat every three widgets, so the numeric displays are under2, under5,
        // under8, under11, under14 and under17. The rendering test picks them by these numbers.
        const QString type = i % 3 == 0 ? "PushButton" : i % 3 == 1 ? "Label" : "NumericDisplay";
        // Steps of 47 and 31 are smaller than the 130 by 56 size, so neighbours overlap. The
        // remainders wrap the rows: under10 is at y 310 and under11 is back at y 11.
        widgets.append(node(QStringLiteral("under%1").arg(i), type, (i * 47) % 520, (i * 31) % 330, 130, 56,
                            QJsonObject{{"text", QStringLiteral("标签 %1").arg(i)}}));
    }
    widgets.append(node("group", "GroupBox", 300, 200, 260, 160, QJsonObject{{"title", "组"}}));
    // Two rows of three: x is 20, 170 or 320 and y is 60 or 190. Being added later, they lie above
    // the "under" widgets.
    for (int i = 0; i < 6; ++i)
        widgets.append(node(QStringLiteral("top%1").arg(i), "NumericDisplay", 20 + (i % 3) * 150, 60 + (i / 3) * 130,
                            140, 60));
    widgets.append(node("covered", "NumericDisplay", 420, 300, 140, 60));
    // The label spans x 450 to 550 and y 310 to 340, wholly inside "covered" at 420 to 560 and 300
    // to 360. It has to be added after that display to lie on top of it.
    widgets.append(node("over", "Label", 450, 310, 100, 30, QJsonObject{{"text", "盖住"}}));
    // In the top right corner, where the window's notices appear.
    widgets.append(node("corner", "NumericDisplay", 450, 0, 150, 60));
    return widgets;
}

// The same lookup as cardOf but for a widget of any type; null when the id is unknown.
HmiWidget *widgetOf(const PreviewPage &page, const QString &id)
{
    for (HmiWidget *widget : page.surface()->widgets()) {
        if (widget->property("tmslWidgetId").toString() == id)
            return widget;
    }
    return nullptr;
}

} // namespace

// Results that come over a socket are waited for with a timeout, while the effects of signals the
// tests emit themselves are mostly checked straight away.
class TestPreviewPage : public QObject {
    Q_OBJECT

    // The controls against one row of the run-state table.
    static void checkState(const PreviewPage &page, bool running, const QString &status, bool monitorShown,
                           QSize surfaceSize)
    {
        QCOMPARE(page.isRunning(), running);
        QCOMPARE(page.runButton()->text(), running ? QStringLiteral("停止预览") : QStringLiteral("运行预览"));
        // The icon, like the text, shows what a click will do, so a running page has Pause and a
        // stopped one Play.
        QCOMPARE(iconImage(page.runButton()->icon()),
                 iconImage(LumoraQt::icon(running ? LumoraQt::LumoraIcon::Pause : LumoraQt::LumoraIcon::Play)));
        QCOMPARE(page.statusLabel()->text(), status);
        // isHidden() is used because the page itself may never be shown; isVisible() would then be
        // false whatever state the button is in.
        QCOMPARE(!page.monitorButton()->isHidden(), monitorShown);
        QCOMPARE(page.surface()->size(), surfaceSize);
    }

private Q_SLOTS:
    void theLayoutHoldsTheToolRowAndTheSurface()
    {
        PreviewPage page;
        QCOMPARE(page.objectName(), QStringLiteral("previewPage"));
        QCOMPARE(page.exportButton()->text(), QStringLiteral("导出应用"));
        QCOMPARE(iconImage(page.exportButton()->icon()), iconImage(LumoraQt::icon(LumoraQt::LumoraIcon::Application)));
        QCOMPARE(page.monitorButton()->objectName(), QStringLiteral("openProjectDataMonitor"));
        QCOMPARE(page.monitorButton()->text(), QStringLiteral("工程数据监视"));
        QVERIFY(page.periodicTasksButton());
        QCOMPARE(page.periodicTasksButton()->parentWidget(), &page);
        QCOMPARE(page.layout()->contentsMargins(), QMargins(16, 8, 16, 16));
        QCOMPARE(page.layout()->spacing(), 10);
        // The surface has to keep the canvas size of the project, so the scroll area may not
        // stretch it to fit.
        QVERIFY(!page.scrollArea()->widgetResizable());
        QCOMPARE(page.scrollArea()->alignment(), Qt::AlignCenter);
        QCOMPARE(page.scrollArea()->frameShape(), QFrame::NoFrame);
        QCOMPARE(page.scrollArea()->widget(), page.surface());

        QSignalSpy exports(&page, &PreviewPage::exportRequested);
        page.exportButton()->click();
        QCOMPARE(exports.size(), 1);
    }

    void theRunStateFollowsTheTable()
    {
        WidgetFactoryScope widgets;
        PreviewPage page;
        // No project is set yet, so there is no size to expect and the surface is compared with
        // itself.
        checkState(page, false, "已停止", false, page.surface()->size());
        page.setProject(projectOf({}, 640, 480, true));
        checkState(page, false, "已停止", false, QSize(640, 480));

        page.runButton()->click();
        checkState(page, true, "运行中 · 用链路卡片连接设备", true, QSize(640, 480));
        page.runButton()->click();
        checkState(page, false, "已停止", false, QSize(640, 480));
        // Stopping a stopped page changes nothing.
        page.stop();
        checkState(page, false, "已停止", false, QSize(640, 480));

        page.start();
        checkState(page, true, "运行中 · 用链路卡片连接设备", true, QSize(640, 480));
        // Unlike stop(), invalidate() gives the design change as the reason in the status.
        page.invalidate();
        checkState(page, false, "设计已修改，预览已停止", false, QSize(640, 480));
        // A second invalidate() meets a page that is already stopped and keeps the message.
        page.invalidate();
        checkState(page, false, "设计已修改，预览已停止", false, QSize(640, 480));

        // A snapshot during a run waits for the next start; one while stopped resizes at once and
        // leaves the status as it was.
        page.start();
        page.setProject(projectOf({}, 800, 600, true));
        checkState(page, true, "运行中 · 用链路卡片连接设备", true, QSize(640, 480));
        // The waiting 800 by 600 project is not applied by the stop: the surface stays at 640 by
        // 480.
        page.stop();
        checkState(page, false, "已停止", false, QSize(640, 480));
        // Replaces the waiting project with one that has no points, so the run that follows hides
        // the monitor button.
        page.setProject(projectOf({}, 800, 600, false));
        checkState(page, false, "已停止", false, QSize(800, 600));
        page.start();
        checkState(page, true, "运行中 · 用链路卡片连接设备", false, QSize(800, 600));
        page.stop();
    }

    void theDefaultProjectStartsAndStopsTwice()
    {
        WidgetFactoryScope widgets;
        PreviewPage page;
        // No project has been set, so the run uses the page's own default. The second stop() and
        // the invalidate() then reach a page that is already stopped.
        page.start();
        QVERIFY(page.isRunning());
        page.stop();
        page.stop();
        page.invalidate();
        QVERIFY(!page.isRunning());
    }

    void theRunningPreviewShowsWhatAPlainWindowShows_data()
    {
        QTest::addColumn<LumoraQt::Theme>("theme");
        QTest::addColumn<LumoraQt::Theme>("other");
        QTest::newRow("light") << LumoraQt::Theme::Light << LumoraQt::Theme::Dark;
        QTest::newRow("dark") << LumoraQt::Theme::Dark << LumoraQt::Theme::Light;
    }
    // The displays' values repaint alone over what lies below them; the page's window shows what
    // a window whose values repaint the usual way shows, while values change, under a notice, and
    // across a theme switch.
    void theRunningPreviewShowsWhatAPlainWindowShows()
    {
        // Two pages with the same project, size and theme run side by side. The hosted one keeps
        // its layer repaint host and the plain one has it taken away; each step is applied to both
        // and their pictures on screen must end up equal.
        QFETCH(LumoraQt::Theme, theme);
        QFETCH(LumoraQt::Theme, other);
        KitThemeScope themed(theme);
        WidgetFactoryScope widgets;
        PreviewPage hosted;
        PreviewPage plain;
        for (PreviewPage *page : {&hosted, &plain}) {
            page->setProject(projectOf(overlappingWidgets(), 600, 400, false));
            // Lower than the canvas: it starts right under the tool row, where a notice reaches.
            page->resize(760, 400);
            page->show();
            QVERIFY(QTest::qWaitForWindowExposed(page));
            page->start();
        }
        // The plain window repaints its values as Qt does.
        setLayerRepaintHost(&plain, nullptr);

        // Both lists have the same order, so one index means the same display on both sides: 0 to
        // 5 are the "under" displays, 6 to 11 the "top" ones, 12 is "corner" and 13, the last,
        // "covered". The checks further down use these positions.
        QList<HmiWidget *> shownDisplays[2];
        for (int side = 0; side < 2; ++side) {
            const PreviewPage &page = side == 0 ? hosted : plain;
            for (int i = 2; i < 18; i += 3)
                shownDisplays[side].append(widgetOf(page, QStringLiteral("under%1").arg(i)));
            for (int i = 0; i < 6; ++i)
                shownDisplays[side].append(widgetOf(page, QStringLiteral("top%1").arg(i)));
            shownDisplays[side].append(widgetOf(page, "corner"));
            shownDisplays[side].append(widgetOf(page, "covered"));
            QVERIFY(!shownDisplays[side].contains(nullptr));
        }
        // Gives display d the value valueOf(d) on both pages before waiting, so neither page is a
        // step ahead when the pictures are taken.
        const auto showValues = [&](const std::function<double(int)> &valueOf) {
            for (const QList<HmiWidget *> &displays : shownDisplays) {
                for (int d = 0; d < displays.size(); ++d)
                    displays[d]->applyBoundValue(valueOf(d), BindingEntry());
            }
            QTest::qWait(40);
        };
        // What changes below a value only at its edge shows a frame later.
        const auto compare = [&](const char *step, int frame) {
            // Two null pictures would be equal, so a failed capture has to be ruled out first.
            QVERIFY(!onScreen(hosted).isNull());
            // The comparison is repeated for up to 2 s because the two windows need not reach the
            // same picture in the same frame; only a lasting difference fails.
            QTRY_VERIFY2_WITH_TIMEOUT(onScreen(hosted) == onScreen(plain),
                                      qPrintable(QStringLiteral("%1, frame %2: %3")
                                                     .arg(QLatin1String(step))
                                                     .arg(frame)
                                                     .arg(firstDifference(onScreen(hosted), onScreen(plain)))),
                                      2000);
        };
        // The opaque flag is set on the label inside the display, not on the display, so the
        // checks need this child.
        const auto valueLabel = [](HmiWidget *display) {
            return display->findChild<QLabel *>(QStringLiteral("numericDisplayValue"));
        };

        QTest::qWait(40);
        compare("start", 0);
        for (int frame = 1; frame <= 4; ++frame) {
            // Every display gets its own value in every frame, so a missed repaint or a mix-up
            // shows: in frame 2, display 3 has 200 + 21.75 = 221.75.
            showValues([frame](int d) { return frame * 100 + d * 7.25; });
            compare("values", frame);
        }
        // A value on top is painted opaque over its backdrop; the covered one is not.
        QWidget *cornerValue = valueLabel(shownDisplays[0].at(12));
        // WA_OpaquePaintEvent tells Qt that the widget fills all of its area, so nothing beneath
        // is painted for it. That suits top0 at index 6 and "corner", but not "covered", where a
        // label lies above the value. On the plain page even top0 must not have the flag.
        QVERIFY(valueLabel(shownDisplays[0].at(6))->testAttribute(Qt::WA_OpaquePaintEvent));
        QVERIFY(cornerValue->testAttribute(Qt::WA_OpaquePaintEvent));
        QVERIFY(!valueLabel(shownDisplays[0].last())->testAttribute(Qt::WA_OpaquePaintEvent));
        QVERIFY(!valueLabel(shownDisplays[1].at(6))->testAttribute(Qt::WA_OpaquePaintEvent));
        // The picture is kept for people to look at, as preview_light.png or preview_dark.png;
        // whether it was saved is not checked.
        onScreen(hosted).save(QStringLiteral(TMSL_PREVIEW_PICTURE_FOLDER "/preview_%1.png")
                                  .arg(QLatin1String(QTest::currentDataTag())));

        // The notice is given a long duration so that it still covers the values during the steps
        // that follow.
        for (PreviewPage *page : {&hosted, &plain})
            page->showNotification(QStringLiteral("通知"), QStringLiteral("盖住数值"), QStringLiteral("信息"), 60000);
        // Gives the notice time to appear in both windows before frames are compared.
        QTest::qWait(400);
        for (int frame = 5; frame <= 7; ++frame) {
            // Negative values with a changing number of digits: frame 5, display 2 gives -17.5 - 2
            // = -19.5.
            showValues([frame](int d) { return -frame * 3.5 - d; });
            compare("notice", frame);
        }
        // The value under the notice is painted with everything again.
        QVERIFY(!cornerValue->testAttribute(Qt::WA_OpaquePaintEvent));

        // The theme manager is a single instance, so one call switches both windows.
        LumoraQt::ThemeManager::instance()->setTheme(other);
        QTest::qWait(40);
        compare("other theme", 8);
        for (int frame = 9; frame <= 11; ++frame) {
            showValues([frame](int d) { return frame * 11 + d; });
            compare("other theme, values", frame);
        }
        hosted.stop();
        plain.stop();
    }

    void aLineClientReportsItsPeerAndItsRecords()
    {
        WidgetFactoryScope widgets;
        LoopbackTcpPeer peer;
        PreviewPage page;
        QSignalSpy seen(&page, &PreviewPage::endpointObserved);
        QSignalSpy samples(&page, &PreviewPage::textSampleObserved);
        // The card gets a named target besides its default host; connectEndpoint(0) picks the
        // first entry of this list.
        const QJsonArray targets{QJsonObject{{"name", "pump"}, {"host", "127.0.0.1"}, {"port", int(peer.port())}}};
        page.setProject(projectOf({tcpCard("card", peer.port(), {{"tcpTargets", targets}})}, 800, 600, false));
        page.start();
        TcpConfigCardWidget *card = cardOf(page, "card");
        QVERIFY(card);
        card->connectEndpoint(0);
        QVERIFY(peer.waitForClient());
        // The endpoint is reported as address and port, not under the target's name "pump".
        const Observation expected{"card", QStringLiteral("127.0.0.1:%1").arg(peer.port())};
        QTRY_VERIFY_WITH_TIMEOUT(endpoints(seen).contains(expected), 5000);

        // The line parser needs the newline to end the record; "temp=253" then arrives as key
        // "temp" with the value 253.
        QVERIFY(peer.write("temp=253\n"));
        QTRY_COMPARE_WITH_TIMEOUT(samples.size(), 1, 5000);
        QCOMPARE(samples.first().at(0).toString(), QStringLiteral("card"));
        QCOMPARE(samples.first().at(1).value<Message>().value("temp").toString(), QStringLiteral("253"));
        // The same peer may be reported more than once, but never with another id or address.
        for (const Observation &observation : endpoints(seen))
            QCOMPARE(observation, expected);

        // Stopping closes the connection; the next start builds the newest snapshot.
        page.setProject(projectOf({tcpCard("second", peer.port())}, 800, 600, false));
        // From here on the card pointer must not be used, since the stop removes the widgets of
        // the run.
        page.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!peer.hasClient(), 5000);
        QVERIFY(!cardOf(page, "card"));
        page.start();
        QVERIFY(cardOf(page, "second"));
        QVERIFY(!cardOf(page, "card"));
    }

    void aSingleClientWithoutATargetNameReportsNoEmptyEndpoint()
    {
        WidgetFactoryScope widgets;
        LoopbackTcpPeer peer;
        PreviewPage page;
        QSignalSpy seen(&page, &PreviewPage::endpointObserved);
        QSignalSpy samples(&page, &PreviewPage::textSampleObserved);
        page.setProject(projectOf({tcpCard("card", peer.port())}, 800, 600, false));
        page.start();
        TcpConfigCardWidget *card = cardOf(page, "card");
        QVERIFY(card);
        card->connectButtonWidget()->click();
        QVERIFY(peer.waitForClient());
        QVERIFY(peer.write("temp=253\n"));
        // Once the sample is here the record has passed through the page, so any endpoint reported
        // along with it is already in the spy.
        QTRY_COMPARE_WITH_TIMEOUT(samples.size(), 1, 5000);
        // The page may report nothing at all for this link; the rule is only that it never reports
        // an empty endpoint.
        for (const Observation &observation : endpoints(seen))
            QVERIFY(!observation.endpoint.isEmpty());
        page.stop();
    }

    void aServerReportsEachClient()
    {
        WidgetFactoryScope widgets;
        // The port is chosen beforehand because the card needs it in its settings and the clients
        // need it to connect.
        const quint16 port = freeTcpPort();
        PreviewPage page;
        QSignalSpy seen(&page, &PreviewPage::endpointObserved);
        // This mode makes the card listen, so its connect button opens the server instead of
        // calling a device.
        page.setProject(projectOf({tcpCard("server", port, {{"defaultMode", "服务端"}})}, 800, 600, false));
        page.start();
        TcpConfigCardWidget *card = cardOf(page, "server");
        QVERIFY(card);
        card->connectButtonWidget()->click();

        QTcpSocket first;
        QTcpSocket second;
        first.connectToHost(QHostAddress::LocalHost, port);
        second.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(first.waitForConnected(5000));
        QVERIFY(second.waitForConnected(5000));
        // A client's local port is the peer port the server sees, so it tells the two clients
        // apart although both come from 127.0.0.1.
        const Observation firstPeer{"server", QStringLiteral("127.0.0.1:%1").arg(first.localPort())};
        const Observation secondPeer{"server", QStringLiteral("127.0.0.1:%1").arg(second.localPort())};

        // The clients joining change the link list, which reports every connected client.
        QTRY_VERIFY_WITH_TIMEOUT(endpoints(seen).contains(firstPeer) && endpoints(seen).contains(secondPeer), 5000);
        // Emptied so that the count below covers just the one linksChanged emitted by hand: one
        // report for each of the two clients.
        seen.clear();
        Q_EMIT page.surface()->context()->hub()->linksChanged();
        QCOMPARE(endpoints(seen).size(), 2);
        QVERIFY(endpoints(seen).contains(firstPeer));
        QVERIFY(endpoints(seen).contains(secondPeer));

        // Bytes report the client they came from.
        QTest::qWait(100);
        // Reports left over from the clients joining have had time to arrive and are dropped here;
        // the comparison below expects exactly one entry.
        seen.clear();
        first.write("a=1\n");
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 5000);
        QCOMPARE(endpoints(seen), QList<Observation>{firstPeer});
        seen.clear();
        second.write("b=2\n");
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 5000);
        // One report naming the second client alone: data from one client must not report the
        // other again.
        QCOMPARE(endpoints(seen), QList<Observation>{secondPeer});
        page.stop();
    }

    void aSimulatedSlaveGivesRecordsButNoTextSamples()
    {
        WidgetFactoryScope widgets;
        const quint16 port = freeTcpPort();
        PreviewPage page;
        QSignalSpy samples(&page, &PreviewPage::textSampleObserved);
        page.setProject(projectOf({tcpCard("slave", port,
                                           {{"defaultMode", "服务端"}, {"defaultParser", "modbus_tcp"},
                                            {"modbusRole", "从站"}, {"slaveInit", "hr0=10"}})},
                                  800, 600, false));
        page.start();
        TcpConfigCardWidget *card = cardOf(page, "slave");
        QVERIFY(card);
        card->connectButtonWidget()->click();
        // Shows that records really reached the hub. Without it, zero samples could also mean that
        // the slave produced nothing.
        QSignalSpy records(page.surface()->context()->hub(), &CommHub::messageReceived);

        ModbusClientPeer master;
        QString reason;
        QVERIFY2(master.openTcp(port, &reason), qPrintable(reason));
        master.setSlave(1);
        // The register starts at 10 through slaveInit; the write and the read that follow are the
        // traffic that makes the slave emit records.
        QVERIFY(master.writeRegister(0, 42).ok());
        QVERIFY(master.readRegisters(3, 0, 1).ok());
        QTRY_VERIFY_WITH_TIMEOUT(!records.isEmpty(), 5000);
        // A late sample gets a chance to arrive before the count of zero is trusted.
        QTest::qWait(50);
        QCOMPARE(samples.size(), 0);
        master.close();
        page.stop();
    }

    void onlyRecordsOfALineLinkBecomeTextSamples()
    {
        LineCardRun run;
        QVERIFY(run.start());
        PreviewPage &page = run.page;
        QSignalSpy &samples = run.samples;
        CommHub *hub = run.hub();
        // The source of a live link is the starting point, so each variant below differs from a
        // valid one in a single field.
        const DataSource line = run.card->currentLink()->dataSource();
        QCOMPARE(line.linkId, QStringLiteral("card"));
        Message record;
        record.insert(QStringLiteral("temp"), 1);
        DataSource can = line;
        can.isCan = true;
        DataSource slave = line;
        slave.fromModbusSlave = true;
        DataSource modbus = line;
        modbus.parsesModbus = true;
        DataSource anonymous = line;
        // An empty link id and, below, an id that no link on the page has: neither can be matched
        // to a line link.
        anonymous.linkId.clear();
        DataSource unknown = line;
        unknown.linkId = QStringLiteral("nobody");
        for (const DataSource &source : {can, slave, modbus, anonymous, unknown})
            Q_EMIT hub->messageReceived(record, source);
        QCOMPARE(samples.size(), 0);
        // The counter-check: the same record with the untouched source does become a sample, so
        // the zero above is due to the changed fields.
        Q_EMIT hub->messageReceived(record, line);
        QCOMPARE(samples.size(), 1);
        page.stop();
    }

    void ofTheRecordsOfOneReadOnlyTheLastOfEachLineLinkIsASample()
    {
        WidgetFactoryScope widgets;
        LoopbackTcpPeer firstPeer;
        LoopbackTcpPeer secondPeer;
        PreviewPage page;
        QSignalSpy samples(&page, &PreviewPage::textSampleObserved);
        page.setProject(projectOf({tcpCard("card", firstPeer.port()), tcpCard("other", secondPeer.port())}, 800, 600,
                                  false));
        page.start();
        // Index 0 is "card" and index 1 is "other"; the sources collected in lines keep this
        // order.
        const QList<TcpConfigCardWidget *> cards{cardOf(page, "card"), cardOf(page, "other")};
        QVERIFY(!cards.contains(nullptr));
        for (TcpConfigCardWidget *card : cards)
            card->connectButtonWidget()->click();
        QVERIFY(firstPeer.waitForClient());
        QVERIFY(secondPeer.waitForClient());
        QList<DataSource> lines;
        for (TcpConfigCardWidget *card : cards) {
            // The peer accepting the connection does not mean the card already has its link, so it
            // is waited for before its source is read.
            QTRY_VERIFY_WITH_TIMEOUT(card->currentLink(), 5000);
            lines.append(card->currentLink()->dataSource());
        }

        CommHub *hub = page.surface()->context()->hub();
        const auto recordOf = [](int temp) {
            Message record;
            record.insert(QStringLiteral("temp"), temp);
            return record;
        };
        // Carries the link id of "card" but is marked as CAN. If it counted, record 5 would
        // replace record 4 as that link's last one.
        DataSource can = lines.at(0);
        can.isCan = true;
        {
            // Everything emitted while this object lives counts as one read. Samples are held back
            // until it is destroyed, which is why the count is still 0 at the end of the block and
            // 2 right after it.
            const LatestReadingScope read;
            Q_EMIT hub->messageReceived(recordOf(1), lines.at(1));
            Q_EMIT hub->messageReceived(recordOf(2), lines.at(0));
            Q_EMIT hub->messageReceived(recordOf(3), lines.at(1));
            Q_EMIT hub->messageReceived(recordOf(4), lines.at(0));
            Q_EMIT hub->messageReceived(recordOf(5), can);
            Q_EMIT hub->messageReceived(recordOf(6), lines.at(1));
            QCOMPARE(samples.size(), 0);
        }
        QCOMPARE(samples.size(), 2);
        // The samples follow the order in which the links first appeared: "other" with record 1,
        // then "card" with record 2. Ordered by last record, "card" would come first, as its 4
        // precedes the 6 of "other".
        QCOMPARE(samples.at(0).at(0).toString(), QStringLiteral("other"));
        QCOMPARE(samples.at(0).at(1).value<Message>(), recordOf(6));
        QCOMPARE(samples.at(1).at(0).toString(), QStringLiteral("card"));
        QCOMPARE(samples.at(1).at(1).value<Message>(), recordOf(4));

        // The next read starts afresh.
        {
            const LatestReadingScope read;
            Q_EMIT hub->messageReceived(recordOf(7), lines.at(0));
        }
        // Only "card" had a record in the second read, so one sample is added; the last record of
        // "other" from the first read must not be sent again.
        QCOMPARE(samples.size(), 3);
        QCOMPARE(samples.at(2).at(0).toString(), QStringLiteral("card"));
        QCOMPARE(samples.at(2).at(1).value<Message>(), recordOf(7));
        page.stop();
    }

    void theLastRecordOfAReadIsPassedOnWhole_data()
    {
        // Builds a message with its fields in the order given, which the test compares as well.
        const auto record = [](const QList<std::pair<QString, QVariant>> &fields) {
            Message message;
            for (const auto &[key, value] : fields)
                message.insert(key, value);
            return message;
        };
        // Each row is one read, and only its last record may come out. The rows vary the value
        // types, the order of the keys and their number from one record to the next, so that
        // nothing of an earlier record can remain unnoticed.
        QTest::addColumn<QList<Message>>("read");
        QTest::newRow("same keys, numbers") << QList<Message>{
            record({{"temp", qlonglong(1)}, {"flow", 2.5}}), record({{"temp", qlonglong(3)}, {"flow", -4.25}})};
        QTest::newRow("an integer becomes a double") << QList<Message>{
            record({{"temp", qlonglong(1)}}), record({{"temp", 7.5}})};
        QTest::newRow("a double becomes an integer") << QList<Message>{
            record({{"temp", 2.5}}), record({{"temp", qlonglong(-7)}})};
        QTest::newRow("a number becomes a text") << QList<Message>{
            record({{"temp", 2.5}}), record({{"temp", QStringLiteral("热")}})};
        QTest::newRow("a text becomes a number") << QList<Message>{
            record({{"temp", QStringLiteral("热")}}), record({{"temp", qlonglong(9)}})};
        QTest::newRow("other keys") << QList<Message>{
            record({{"temp", qlonglong(1)}, {"flow", 2.5}}), record({{"flow", 3.5}, {"temp", qlonglong(2)}})};
        // Here "b" must vanish: the sample is {a: 3}, not a mixture of both records such as {a: 3,
        // b: 2}.
        QTest::newRow("fewer keys") << QList<Message>{
            record({{"a", qlonglong(1)}, {"b", qlonglong(2)}}), record({{"a", qlonglong(3)}})};
        QTest::newRow("more keys") << QList<Message>{
            record({{"a", qlonglong(1)}}), record({{"a", qlonglong(2)}, {"b", 0.5}})};
        QTest::newRow("three of the same shape") << QList<Message>{
            record({{"a", 1.0}}), record({{"a", 2.0}}), record({{"a", 3.0}})};
    }

    void theLastRecordOfAReadIsPassedOnWhole()
    {
        // Uses one live link and feeds the records in by hand, so their types and key order are
        // exactly those of the row and no parser has a part in it.
        QFETCH(QList<Message>, read);
        LineCardRun run;
        QVERIFY(run.start());
        PreviewPage &page = run.page;
        QSignalSpy &samples = run.samples;
        const DataSource line = run.card->currentLink()->dataSource();
        CommHub *hub = run.hub();
        {
            // The inner block ends the read; the sample exists only once this object is destroyed.
            const LatestReadingScope scope;
            for (const Message &record : std::as_const(read))
                Q_EMIT hub->messageReceived(record, line);
        }
        QCOMPARE(samples.size(), 1);
        const Message sample = samples.at(0).at(1).value<Message>();
        const Message &last = read.constLast();
        QCOMPARE(sample, last);
        // Checked field by field besides the comparison of the whole, so a surplus or missing
        // field shows up by its number.
        QCOMPARE(sample.pairs.size(), last.pairs.size());
        for (qsizetype i = 0; i < last.pairs.size(); ++i) {
            QCOMPARE(sample.pairs.at(i).first, last.pairs.at(i).first);
            // Two QVariants holding the integer 2 and the double 2.0 compare equal, so the type
            // has to be checked on its own.
            QCOMPARE(sample.pairs.at(i).second.metaType(), last.pairs.at(i).second.metaType());
            QCOMPARE(sample.pairs.at(i).second, last.pairs.at(i).second);
            // Looking a value up by its key must give the same as the stored pair, even when the
            // keys changed places between two records.
            QCOMPARE(sample.value(last.pairs.at(i).first), last.pairs.at(i).second);
        }
        page.stop();
    }

    void aNotificationOfTheRunReachesTheWindow()
    {
        WidgetFactoryScope widgets;
        QWidget window;
        window.resize(900, 700);
        auto *page = new PreviewPage(&window);
        window.show();
        page->start();
        // Stands in for a widget of the run asking for a notice; the 0 is the duration it passes.
        Q_EMIT page->surface()->context()->notificationRequested(QStringLiteral("写入失败"), QStringLiteral("参数 p"),
                                                                 QStringLiteral("错误"), 0);
        auto *bar = window.findChild<LumoraQt::InfoBar *>();
        QVERIFY(bar);
        // The bar belongs to the window, not to the page inside it.
        QCOMPARE(bar->parentWidget(), &window);
        QCOMPARE(bar->title(), QStringLiteral("写入失败"));
        // The level "错误" in the request becomes the error icon.
        QCOMPARE(bar->iconType(), LumoraQt::InfoBarIcon::Error);
        // A duration of 0 is not taken literally: the bar gets 2000.
        QCOMPARE(bar->duration(), 2000);
        page->stop();
    }

    void closingTheWindowDuringARunClosesTheConnection()
    {
        WidgetFactoryScope widgets;
        LoopbackTcpPeer peer;
        // Both are made with new because the test deletes the window itself; the page is its child
        // and goes with it.
        auto *window = new QWidget;
        auto *page = new PreviewPage(window);
        QSignalSpy seen(page, &PreviewPage::endpointObserved);
        const QJsonArray targets{QJsonObject{{"name", "pump"}, {"host", "127.0.0.1"}, {"port", int(peer.port())}}};
        page->setProject(projectOf({tcpCard("card", peer.port(), {{"tcpTargets", targets}})}, 800, 600, false));
        window->show();
        page->start();
        cardOf(*page, "card")->connectEndpoint(0);
        QVERIFY(peer.waitForClient());
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 5000);
        // Ends the first run with a design change, so the deletion below meets a second run and
        // not just a fresh page.
        page->invalidate();
        QCOMPARE(page->statusLabel()->text(), QStringLiteral("设计已修改，预览已停止"));
        page->start();
        // Looked up again, as the restart built a new card.
        cardOf(*page, "card")->connectEndpoint(0);
        QTRY_VERIFY_WITH_TIMEOUT(peer.hasClient(), 5000);
        // Deleted without a stop() first: destroying the page has to close the connection by
        // itself, which the peer then notices.
        delete window;
        QTRY_VERIFY_WITH_TIMEOUT(!peer.hasClient(), 5000);
    }

    void theMonitorButtonOpensTheRunningProjectsData()
    {
        WidgetFactoryScope widgets;
        QWidget window;
        auto *page = new PreviewPage(&window);
        auto *holder = new QVBoxLayout(&window);
        holder->addWidget(page);
        window.resize(900, 600);
        window.show();
        page->setProject(projectOf({}, 640, 480, true));
        page->start();
        // The window is shown here, so isVisible() can be used, and a click reaches a button the
        // user could really press.
        QVERIFY(page->monitorButton()->isVisible());
        page->monitorButton()->click();
        QWidget *monitor = nullptr;
        // The monitor is a window of its own and not a child of the page, so it is searched for by
        // object name among all top-level widgets.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("projectDataMonitor"))
                monitor = widget;
        }
        QVERIFY(monitor);
        QTRY_VERIFY(monitor->isVisible());
        // The monitor has to survive the stop, since its pointer is deleted by hand right after.
        page->stop();
        delete monitor;
    }

    void aReceivePointRequestIsPassedOn()
    {
        PreviewPage page;
        QSignalSpy requests(&page, &PreviewPage::receivePointRequested);
        const QJsonObject binding{{"parseMode", "键值匹配"}, {"key", "temp"}};
        // The page is not running: its context exists from the start and requests are passed on
        // even then.
        Q_EMIT page.surface()->context()->receivePointRequested(binding, QStringLiteral("temp"));
        QCOMPARE(requests.size(), 1);
        // The binding arrives unchanged, with the suggested name as the second argument.
        QCOMPARE(requests.first().at(0).toJsonObject(), binding);
        QCOMPARE(requests.first().at(1).toString(), QStringLiteral("temp"));
    }
};

TMSL_TEST_MAIN(TestPreviewPage)
#include "tst_preview_page.moc"
