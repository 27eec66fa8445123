// The CAN card: its settings, its face per adapter, its links on the virtual bus and over slcan
// peers on socat pty pairs, the refusal paths of this machine and adapter discovery.
#include "widgets/cards/can_config_card.h"

#include "comm/can/can_backend.h"
#include "comm/can/can_link.h"
#include "comm/comm_hub.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/toggle/check_box.h"
#include "tests/comm/support/slcan_peer.h"
#include "tests/support/test_main.h"
#include "tests/widgets/cards/card_fixture.h"
#include "widgets/can_timing_dialog.h"
#include "widgets/can_widgets.h"
#include "widgets/widget_factory.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QMutex>
#include <QSignalSpy>
#include <QSemaphore>
#include <QTest>
#include <QUuid>

#include <atomic>
#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Builds the card by its type name without a CardRun around it, so these cards have no run, no hub
// and nobody to show notices. The unique_ptr is the owner. The qobject_cast gives null when the
// factory returns something other than a CanConfigCardWidget.
std::unique_ptr<CanConfigCardWidget> designCard(const QJsonObject &properties)
{
    return std::unique_ptr<CanConfigCardWidget>(
        qobject_cast<CanConfigCardWidget *>(buildHmiWidget("CanConfigCard", properties, nullptr, {})));
}

// Makes stored entries that hold an id and nothing else, so channelList({"CAN0", "CAN1"}) is
// [{"id": "CAN0"}, {"id": "CAN1"}]. Rate, name and adapter channel then have to come from the
// card. Tests that need a channel with its own values write the entry by hand.
QJsonArray channelList(const QStringList &ids)
{
    QJsonArray list;
    for (const QString &id : ids)
        list.append(QJsonObject{{"id", id}});
    return list;
}

// The card's controls not hidden on their own, by short names, in a fixed order.
QStringList shownControls(CanConfigCardWidget *card)
{
    // The result is compared as a list, so the order here is part of what
    // faceFollowsTheAdapter_data expects. A new control has to be put at the same place in the
    // expected rows as in this table.
    const QList<QPair<const char *, QWidget *>> controls = {
        {"channelContainer", card->channelContainerWidget()},
        {"channelRow", card->channelRowWidget()},
        {"zlgModel", card->zlgModelChoice()},
        {"detect", card->detectButtonWidget()},
        {"zlgDevice", card->zlgDeviceRowWidget()},
        {"zlgChannel", card->zlgChannelChoice()},
        {"bitrateRow", card->bitrateRowWidget()},
        {"samplePoint", card->samplePointChoice()},
        {"dataRow", card->dataRowWidget()},
        {"dataBitrate", card->dataBitrateChoice()},
        {"dataSamplePoint", card->dataSamplePointChoice()},
        {"transportRow", card->transportRowWidget()},
        {"localAddress", card->localAddressChoice()},
        {"isoTpRole", card->isoTpRoleChoice()},
        {"customRow", card->customTimingRowWidget()},
        {"calculator", card->calculatorButtonWidget()},
        {"hint", card->hintLabelWidget()},
        {"overview", card->channelOverviewWidget()},
        {"management", card->managementRowWidget()},
    };
    QStringList shown;
    for (const auto &[name, widget] : controls) {
        // isHidden() reads the control's own flag. isVisible() would be false for every control,
        // because these cards are not shown. A control inside a hidden row still counts as shown:
        // the PCAN rows list "zlgChannel" although "zlgDevice" is absent from them.
        if (!widget->isHidden())
            shown.append(QString::fromLatin1(name));
    }
    return shown;
}

// Answers discoveries in call order (the last answer repeats); while held, every listing waits
// until released.
class TestDiscovery {
public:
    // Replaces the process-wide lister for the lifetime of the object. With held false a listing
    // returns at once; with held true each listing takes one permit of the gate before it returns,
    // so a test can act while the discovery is under way. An empty answer list makes every listing
    // return a default result.
    explicit TestDiscovery(QList<CanDiscoveryResult> answers, bool held = false)
    {
        // The lister captures this shared pointer and not the object itself. A listing still
        // running when the test ends therefore keeps the state alive, even after the TestDiscovery
        // is gone.
        auto state = m_state;
        state->answers = std::move(answers);
        state->held = held;
        m_previous = setCanDiscoveryLister([state](const QString &, CanDiscoveryResult &result) {
            int call = 0;
            {
                // Listings can overlap, so taking a number and reading the answer happen under one
                // lock. With answers A and B, calls 0, 1 and 2 get A, B and B: an index past the
                // end falls back to the last answer. The lock ends before the gate, otherwise a
                // held listing would stop the next one from taking its turn.
                QMutexLocker locker(&state->mutex);
                call = state->calls++;
                result = state->answers.isEmpty() ? CanDiscoveryResult{}
                                                  : state->answers.value(call, state->answers.constLast());
            }
            // Signalled after the answer was taken and before the gate is waited on. Once
            // waitStarted() returns, the listing has its answer fixed and the card has not
            // received it yet.
            state->started.release();
            if (state->held)
                state->gate.acquire();
        });
    }
    ~TestDiscovery()
    {
        // Lets listings that still wait at the gate run out, up to 64 of them; without the permits
        // they would block for good. The former lister comes back afterwards. Objects made one
        // after another in a test are destroyed in reverse order, so each restores the lister it
        // found.
        m_state->gate.release(64);
        setCanDiscoveryLister(m_previous);
    }
    // Frees that many held listings. Permits add up, so a release given before a listing reaches
    // the gate is not lost.
    void release(int count = 1) { m_state->gate.release(count); }
    // Uses up the permits it waits for, so a second call waits for a further listing and is not
    // satisfied by the first one. Gives up after five seconds and returns false.
    bool waitStarted(int count = 1) { return m_state->started.tryAcquire(count, 5000); }

private:
    // What the test thread and the listings share. The mutex guards answers and calls, the
    // semaphores need no lock, and held is set before the lister is installed and stays unchanged
    // after that.
    struct State {
        QMutex mutex;
        QList<CanDiscoveryResult> answers;
        int calls = 0;
        bool held = false;
        QSemaphore started;
        QSemaphore gate;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    // The lister that was in force before this one, put back by the destructor.
    CanDiscoveryLister m_previous;
};

// A successful listing of channels with every other field at its default. An entry such as
// {"/dev/ttyB", "B"} is the channel's name, which ends up in the settings, followed by the text
// that the channel editor shows.
CanDiscoveryResult foundChannels(const QList<CanChannel> &channels)
{
    CanDiscoveryResult result;
    result.channels = channels;
    return result;
}

// Clicks the button of the modal device picker as soon as it shows.
void answerDevicePicker(bool accept, bool *seen)
{
    // The function has to reschedule itself, so it lives in a shared pointer and captures itself
    // weakly; a strong capture would be a cycle that is never freed. The pending timer holds the
    // strong reference, and once no timer is pending the function goes away. seen has to stay
    // valid until then.
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [accept, seen, weak = std::weak_ptr(attempt)](int left) {
        // The picker covers the card's window, which a test never shows: found by name, not by
        // visibility. It lives only while its loop runs.
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *dialog = qobject_cast<AppDialog *>(widget);
            if (dialog && dialog->objectName() == QStringLiteral("canDevicePicker")) {
                *seen = true;
                // Checked before the dialog is answered, since it may not outlive its own loop
                // after accept() or reject().
                QCOMPARE(dialog->preferredSize(), QSize(420, 240));
                if (accept)
                    dialog->accept();
                else
                    dialog->reject();
                return;
            }
        }
        // Tries again every 10 ms while attempts are left. Starting from 500 that is about five
        // seconds. If no picker turns up by then the polling stops quietly and *seen stays false,
        // which the calling test checks.
        const auto next = weak.lock();
        if (left > 0 && next)
            QTimer::singleShot(10, [next, left] { (*next)(left - 1); });
    };
    // Has to be armed before the click that leads to the picker: the modal loop keeps the test
    // function from going on, and it is that loop which runs these timers.
    QTimer::singleShot(0, [attempt] { (*attempt)(500); });
}

} // namespace

// The tests come in two kinds. Those using designCard look at settings, face and hint of a card
// outside a run; those using CardRun attach cards, open links and read the notices. Where the
// outcome of a discovery matters, a TestDiscovery decides it, and it is usually declared before
// the CardRun so that the cards go first and the lister after them.
class TstCanCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sharedHelpers();
    void settingsFollowTheControls_data();
    void settingsFollowTheControls();
    void storedValuesSelectTheirItems_data();
    void storedValuesSelectTheirItems();
    void faceFollowsTheAdapter_data();
    void faceFollowsTheAdapter();
    void hintDescribesTheTiming_data();
    void hintDescribesTheTiming();
    void invalidZlgTimingMarksTheEdit();
    void controlsCarryTheirNames();
    void channelOperationsCheckTheirIndex();
    void connectAllOpensOnlyIdleChannels();
    void aChangedChannelListRebuildsLinksAndClosesTheManager();
    void failedAndErrorPassiveChannelsAreSummarised();
    void singleSlcanChannelCountsTraffic();
    void unsupportedAdaptersFailWithTheirOwnText();
    void socketCanOnAVcanInterface();
    void staleDiscoveriesAreIgnored();
    void discoveryKeepsATypedChannel();
    void forcedDiscoveriesReportWhatTheyFound();
    void twoDetectedModelsAskWhichOne();
    void pcanDiscoveryHoldsBackChannelsWithoutAdapterChannel();
    void destroyingTheCardDuringADiscovery();
    void calculatorOnlyForSjaModels();
};

void TstCanCard::sharedHelpers()
{
    // numbers(n) includes its upper bound, so 2 gives three entries, and it still gives "0" for
    // -1, so a choice filled from it does not end up empty. comboOf uses the text of an item as
    // its data as well.
    QCOMPARE(tmsl::count(0), QStringLiteral("0"));
    QCOMPARE(tmsl::count(1204), QStringLiteral("1,204"));
    QCOMPARE(tmsl::count(10000), QStringLiteral("10,000"));
    QCOMPARE(numbers(-1), QStringList{"0"});
    QCOMPARE(numbers(2), (QStringList{"0", "1", "2"}));
    std::unique_ptr<LumoraQt::ComboBox> box(comboOf(nullptr, {"关闭", "J1939"}));
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemData(0).toString(), QStringLiteral("关闭"));

    // Default settings read as 500k. With FD the data rate follows after a slash, 2M by default,
    // and a transport is appended after the dot; without a transport nothing is appended.
    CanSettings settings;
    QCOMPARE(canChannelRateText(settings), QStringLiteral("500k"));
    settings.fd = true;
    settings.transport = QStringLiteral("J1939");
    QCOMPARE(canChannelRateText(settings), QStringLiteral("500k/2M FD · J1939"));
}

// Each row gives the stored properties, then what an operator types or selects on top of them,
// then the resulting settings. It covers both the values the card passes on and those it drops
// because the adapter or the transport has no use for them.
void TstCanCard::settingsFollowTheControls_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<QString>("typedChannel");
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QString>("typedAddress");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<bool>("fd");
    QTest::addColumn<bool>("deviceStandard");
    QTest::addColumn<double>("samplePoint");
    QTest::addColumn<QString>("localAddress");
    QTest::addColumn<int>("intervalMs");

    // A null string, which the test reads as "leave this control alone". It differs from the "" in
    // the expected columns, which is an empty value to compare with.
    const QString keep;
    // A single channel on the virtual adapter drops the typed "bus-a", so the channel is empty,
    // while the FD switch is passed on.
    QTest::newRow("virtual single channel has no bus name")
        << QJsonObject{{"defaultAdapter", "虚拟 CAN"}, {"canFd", true}} << "bus-a" << keep << keep << "" << true << false
        << 0.875 << "" << 50;
    // The spaces around " can1 " are trimmed, and the stored "80%" becomes the fraction 0.8.
    QTest::newRow("PCAN keeps the typed channel")
        << QJsonObject{{"defaultAdapter", "PCAN"}, {"defaultSamplePoint", "80%"}} << " can1 " << keep << keep << "can1"
        << false << false << 0.8 << "" << 50;
    // Without a stored zlgSamplePoint the settings ask for the device's standard timing, and
    // samplePoint stays at 0.875. The next row stores "75%": the flag goes off and 0.75 is passed
    // on.
    QTest::newRow("ZLG device standard keeps the default sample point")
        << QJsonObject{{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCAN-II"}} << keep << keep << keep << "" << false << true
        << 0.875 << "" << 50;
    QTest::newRow("ZLG explicit sample point")
        << QJsonObject{{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCAN-II"}, {"zlgSamplePoint", "75%"}} << keep << keep
        << keep << "" << false << false << 0.75 << "" << 50;
    // A stored canFd does not reach the settings here, so a project switched over from an FD
    // adapter does not ask slcan for FD.
    QTest::newRow("slcan has no FD") << QJsonObject{{"defaultAdapter", "slcan"}, {"canFd", true}} << "/dev/ttyACM0" << keep
                                     << keep << "/dev/ttyACM0" << false << false << 0.875 << "" << 50;
    // The three J1939 rows cover the address control: the monitor item gives an empty address, an
    // item with a description is cut down to its value "56", and free text such as "0x21" is
    // passed on exactly as typed.
    QTest::newRow("J1939 monitor only") << QJsonObject{{"canTransport", "J1939"}} << keep << keep << "仅监听" << "" << false
                                        << false << 0.875 << "" << 50;
    QTest::newRow("J1939 charger item") << QJsonObject{{"canTransport", "J1939"}} << keep << keep << "56（充电机）" << ""
                                        << false << false << 0.875 << "56" << 50;
    QTest::newRow("J1939 typed address as typed") << QJsonObject{{"canTransport", "J1939"}} << keep << keep << "0x21" << ""
                                                  << false << false << 0.875 << "0x21" << 50;
    // The stored address is trimmed to "7E0". The interval 0 is a real value and has to come
    // through as 0, not as "nothing stored".
    QTest::newRow("ISO-TP address from the property")
        << QJsonObject{{"canTransport", "ISO-TP"}, {"canLocalAddress", " 7E0 "}, {"canTpIntervalMs", 0}} << keep << keep
        << keep << "" << false << false << 0.875 << "7E0" << 0;
    // An interval equal to the default of the stored transport counts as not chosen and changes
    // with the transport. Here 0 is the ISO-TP default, so selecting J1939 gives 50. Below, the
    // J1939 default 50 becomes 10 under GB/T 27930, while 30 matches no such default and is kept.
    QTest::newRow("stored ISO-TP default follows the selected transport")
        << QJsonObject{{"canTransport", "ISO-TP"}, {"canTpIntervalMs", 0}} << keep << "J1939" << keep << "" << false << false
        << 0.875 << "" << 50;
    // With the transport off, the stored address "56" stays out of the settings.
    QTest::newRow("no transport, no address") << QJsonObject{{"canLocalAddress", "56"}} << keep << keep << keep << ""
                                              << false << false << 0.875 << "" << 50;
    QTest::newRow("stored J1939 default follows the selected transport")
        << QJsonObject{{"canTransport", "J1939"}, {"canTpIntervalMs", 50}} << keep << "GB/T 27930" << keep << "" << false
        << false << 0.875 << "" << 10;
    QTest::newRow("a chosen interval stays")
        << QJsonObject{{"canTransport", "J1939"}, {"canTpIntervalMs", 30}} << keep << "GB/T 27930" << keep << "" << false
        << false << 0.875 << "" << 30;
}

void TstCanCard::settingsFollowTheControls()
{
    QFETCH(QJsonObject, properties);
    QFETCH(QString, typedChannel);
    QFETCH(QString, transport);
    QFETCH(QString, typedAddress);
    auto card = designCard(properties);
    QVERIFY(card);
    // isNull() and not isEmpty(): a row could type an empty text, and that would be a different
    // case from not touching the control.
    if (!typedChannel.isNull())
        card->channelEditor()->setText(typedChannel);
    if (!transport.isNull())
        QVERIFY(selectValue(card->transportChoice(), transport));
    if (!typedAddress.isNull())
        card->localAddressChoice()->setText(typedAddress);
    const CanSettings settings = card->settings();
    // The adapter falls back to PCAN when the properties name none, as in the J1939 and ISO-TP
    // rows.
    QCOMPARE(settings.adapter, properties.value("defaultAdapter").toString(QStringLiteral("PCAN")));
    QTEST(settings.channel, "channel");
    QTEST(settings.fd, "fd");
    QTEST(settings.zlgStandardTiming, "deviceStandard");
    QTEST(settings.samplePoint, "samplePoint");
    QTEST(settings.localAddress, "localAddress");
    // Has to come before the dereference below. It also tells an interval of 0 ms apart from
    // having no interval at all.
    QVERIFY(settings.tpIntervalMs.has_value());
    QTEST(*settings.tpIntervalMs, "intervalMs");
}

// Stored addresses are matched to the items by value and not by spelling: "0x56" and "f4" find the
// items for 56 and F4. A value without an item is kept and shown trimmed, so " 21 " reads "21". An
// empty transport selects the item for off.
void TstCanCard::storedValuesSelectTheirItems_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("transport");

    QTest::newRow("0x56 selects the charger") << QJsonObject{{"canLocalAddress", "0x56"}} << "56（充电机）" << "关闭";
    QTest::newRow("f4 selects the BMS") << QJsonObject{{"canLocalAddress", "f4"}} << "F4（BMS）" << "关闭";
    QTest::newRow("FE is shown as stored") << QJsonObject{{"canLocalAddress", "FE"}} << "FE" << "关闭";
    QTest::newRow("an address without item") << QJsonObject{{"canLocalAddress", " 21 "}} << "21" << "关闭";
    QTest::newRow("empty transport is off") << QJsonObject{{"canTransport", ""}} << "" << "关闭";
    QTest::newRow("stored transport") << QJsonObject{{"canTransport", "ISO-TP"}} << "" << "ISO-TP";
}

void TstCanCard::storedValuesSelectTheirItems()
{
    QFETCH(QJsonObject, properties);
    auto card = designCard(properties);
    QTEST(card->localAddressChoice()->text(), "address");
    QCOMPARE(card->localAddressChoice()->cursorPosition(), 0);
    QTEST(selectedValue(card->transportChoice()), "transport");
}

// Each row lists the controls in the order of shownControls. The tooltip column expects a system
// without PCAN and ZLG support, so the rows for these two adapters hold on such a machine and not
// elsewhere.
void TstCanCard::faceFollowsTheAdapter_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("hintCaption");
    QTest::addColumn<QString>("buttonTip");

    const QJsonArray three = channelList({"CAN0", "CAN1", "CAN2"});
    QTest::newRow("PCAN") << QJsonObject{{"defaultAdapter", "PCAN"}}
                          << QStringList{"channelContainer", "channelRow", "zlgChannel", "bitrateRow", "samplePoint",
                                         "dataRow", "transportRow"}
                          << "时序" << "此系统不支持 PCAN 适配器";
    // A nominal custom timing replaces the bitrate choice, so "bitrateRow" goes and "hint" comes,
    // while the data rate can still be chosen. In the next row the part after the semicolon sets
    // the data phase too, and "dataBitrate" and "dataSamplePoint" go as well.
    QTest::newRow("PCAN FD with a nominal custom timing")
        << QJsonObject{{"defaultAdapter", "PCAN"}, {"canFd", true}, {"customTiming", "1,13,2,1"}}
        << QStringList{"channelContainer", "channelRow", "zlgChannel", "samplePoint", "dataRow", "dataBitrate",
                       "dataSamplePoint", "transportRow", "hint"}
        << "时序" << "此系统不支持 PCAN 适配器";
    QTest::newRow("PCAN FD with a data-phase custom timing")
        << QJsonObject{{"defaultAdapter", "PCAN"}, {"canFd", true}, {"customTiming", "1,13,2,1;1,7,2,1"}}
        << QStringList{"channelContainer", "channelRow", "zlgChannel", "samplePoint", "dataRow", "transportRow", "hint"}
        << "时序" << "此系统不支持 PCAN 适配器";
    // With several channels the editor for one channel gives way to the overview and the
    // management row. The detect button appears on its own, since the search button belongs to the
    // single channel's face.
    QTest::newRow("PCAN multi-channel")
        << QJsonObject{{"defaultAdapter", "PCAN"}, {"canChannels", three}}
        << QStringList{"detect", "bitrateRow", "samplePoint", "dataRow", "transportRow", "overview", "management"}
        << "时序" << "此系统不支持 PCAN 适配器";
    // The two ZLG models differ in what they offer: USBCAN-II has a sample point, the calculator
    // and a hint but no data row. USBCANFD-200U has the data row and none of those three.
    QTest::newRow("ZLG timing kind 0") << QJsonObject{{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCAN-II"}}
                                       << QStringList{"channelContainer", "zlgModel", "detect", "zlgDevice", "zlgChannel",
                                                      "bitrateRow", "samplePoint", "transportRow", "customRow",
                                                      "calculator", "hint"}
                                       << "时序" << "此系统不支持 ZLG 适配器";
    QTest::newRow("ZLG timing kind 2 with FD")
        << QJsonObject{{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCANFD-200U"}, {"canFd", true}}
        << QStringList{"channelContainer", "zlgModel", "detect", "zlgDevice", "zlgChannel", "bitrateRow", "dataRow",
                       "dataBitrate", "transportRow", "customRow"}
        << "时序" << "此系统不支持 ZLG 适配器";
    // Text in the custom timing edit is enough to hide both rates, even "x", which is no timing.
    // The hint appears with it, so there is room to say that the text is invalid.
    QTest::newRow("ZLG custom timing hides the rates")
        << QJsonObject{{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCANFD-200U"}, {"canFd", true}, {"zlgCustomTiming", "x"}}
        << QStringList{"channelContainer", "zlgModel", "detect", "zlgDevice", "zlgChannel", "dataRow", "transportRow",
                       "customRow", "hint"}
        << "时序" << "此系统不支持 ZLG 适配器";
    // Unlike PCAN, the container stays with several channels, because model and device are still
    // chosen here for all of them. Of the device controls, the channel choice goes.
    QTest::newRow("ZLG multi-channel")
        << QJsonObject{{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCAN-II"}, {"canChannels", channelList({"CAN0", "CAN1"})}}
        << QStringList{"channelContainer", "zlgModel", "detect", "zlgDevice", "bitrateRow", "samplePoint", "transportRow",
                       "customRow", "calculator", "hint", "overview", "management"}
        << "时序" << "此系统不支持 ZLG 适配器";
    // The rates of SocketCAN are set outside the application, so there is no bitrate row, and the
    // hint gives the command under the caption "ip link". With several channels the hint is
    // hidden, though its caption text stays the same.
    QTest::newRow("SocketCAN") << QJsonObject{{"defaultAdapter", "SocketCAN"}}
                               << QStringList{"channelContainer", "channelRow", "zlgChannel", "dataRow", "transportRow", "hint"}
                               << "ip link" << "";
    QTest::newRow("SocketCAN multi-channel has no command")
        << QJsonObject{{"defaultAdapter", "SocketCAN"}, {"canChannels", three}}
        << QStringList{"dataRow", "transportRow", "overview", "management"} << "ip link" << "";
    QTest::newRow("virtual") << QJsonObject{{"defaultAdapter", "虚拟 CAN"}}
                             << QStringList{"channelContainer", "zlgChannel", "dataRow", "transportRow"} << "时序" << "";
    QTest::newRow("slcan") << QJsonObject{{"defaultAdapter", "slcan"}}
                           << QStringList{"channelContainer", "channelRow", "zlgChannel", "bitrateRow", "transportRow"}
                           << "时序" << "";
    // Compact mode hides "dataRow" and "transportRow" as a whole. "dataBitrate" is still listed,
    // because FD keeps it unhidden on its own, and the hint takes over saying that FD is on.
    QTest::newRow("compact PCAN with FD")
        << QJsonObject{{"defaultAdapter", "PCAN"}, {"displayMode", "简洁"}, {"canFd", true}}
        << QStringList{"channelContainer", "channelRow", "zlgChannel", "bitrateRow", "samplePoint", "dataBitrate",
                       "dataSamplePoint", "hint"}
        << "时序" << "此系统不支持 PCAN 适配器";
    // A transport in use stays visible in compact mode, otherwise the card would not show that
    // frames are handled by it. J1939 brings the local address, ISO-TP in the next row the role.
    QTest::newRow("compact keeps a transport")
        << QJsonObject{{"defaultAdapter", "虚拟 CAN"}, {"displayMode", "简洁"}, {"canTransport", "J1939"}}
        << QStringList{"channelContainer", "zlgChannel", "transportRow", "localAddress"} << "时序" << "";
    QTest::newRow("ISO-TP shows the role")
        << QJsonObject{{"defaultAdapter", "虚拟 CAN"}, {"canTransport", "ISO-TP"}}
        << QStringList{"channelContainer", "zlgChannel", "dataRow", "transportRow", "isoTpRole"} << "时序" << "";
    QTest::newRow("compact multi-channel hides the overview")
        << QJsonObject{{"defaultAdapter", "虚拟 CAN"}, {"displayMode", "简洁"}, {"canChannels", three}}
        << QStringList{"management"} << "时序" << "";
}

void TstCanCard::faceFollowsTheAdapter()
{
    QFETCH(QJsonObject, properties);
    auto card = designCard(properties);
    QTEST(shownControls(card.get()), "shown");
    auto *caption = qobject_cast<QLabel *>(card->fieldCaption(QStringLiteral("hint")));
    QVERIFY(caption);
    QTEST(caption->text(), "hintCaption");
    // Caption and hint are separate widgets, so they have to be hidden and shown together; a
    // caption left alone would label an empty place.
    QCOMPARE(caption->isHidden(), card->hintLabelWidget()->isHidden());
    QTEST(card->connectButtonWidget()->toolTip(), "buttonTip");
    // Designed cards are editable; the connect button sits in the management row in multi-channel mode.
    QVERIFY(card->adapterChoice()->isEnabled());
    QCOMPARE(card->managementRowWidget()->isAncestorOf(card->connectButtonWidget()), card->isMultiChannel());
    QVERIFY(card->parserChoice()->isHidden());
}

// Covers the three kinds of hint: the SocketCAN command, the rates that result from a custom
// timing, and the FD note of compact mode.
void TstCanCard::hintDescribesTheTiming_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<QString>("hint");

    // The expected command comes from the same function the card uses, so this row checks that the
    // stored properties reach it: "250k" as 250000, "80%" as 0.8, and the two switches. The
    // wording of the command is pinned by the literal in the next row, where the empty channel
    // reads as can0.
    CanSettings socketCan;
    socketCan.adapter = QStringLiteral("SocketCAN");
    socketCan.bitrate = 250000;
    socketCan.samplePoint = 0.8;
    socketCan.fd = true;
    socketCan.autoRecover = true;
    QTest::newRow("SocketCAN command from the stored rates")
        << QJsonObject{{"defaultAdapter", "SocketCAN"}, {"defaultBitrate", "250k"}, {"defaultSamplePoint", "80%"},
                       {"canFd", true}, {"autoRecover", true}}
        << CanAdapter::socketCanCommand(QString(), socketCan);
    QTest::newRow("SocketCAN default") << QJsonObject{{"defaultAdapter", "SocketCAN"}}
                                       << "sudo ip link set can0 up type can bitrate 500000 sample-point 0.875";
    // The hint is a command to be run in a shell, so the "CAN FD" prefix of compact mode would
    // spoil it. The expected text has to equal the bare command.
    QTest::newRow("SocketCAN compact FD is never prefixed")
        << QJsonObject{{"defaultAdapter", "SocketCAN"}, {"displayMode", "简洁"}, {"canFd", true}}
        << CanAdapter::socketCanCommand(QString(), [] {
               CanSettings settings;
               settings.adapter = QStringLiteral("SocketCAN");
               settings.fd = true;
               return settings;
           }());
    // The sample point can be followed by hand: a bit has one synchronisation quantum plus 13
    // before and 2 after the sample point, which is 16, and 14 of 16 is 87.5%. The row below has
    // the same split with FD on, and adds the chosen data rate of 2M.
    QTest::newRow("PCAN custom timing") << QJsonObject{{"defaultAdapter", "PCAN"}, {"customTiming", "1,13,2,1"}}
                                        << "500k · 87.5%";
    QTest::newRow("PCAN custom timing with FD and the data rate")
        << QJsonObject{{"defaultAdapter", "PCAN"}, {"customTiming", "10,13,2,1"}, {"canFd", true}} << "500k · 87.5% / 2M";
    // The part after the semicolon replaces the chosen data rate, so 4M is expected and not the
    // default 2M. Taking the first number as the divider, both phases agree on one clock: 500k
    // times 10 times 16 quanta and 4M times 2 times 10 quanta are both 80 MHz.
    QTest::newRow("PCAN custom timing with a data phase")
        << QJsonObject{{"defaultAdapter", "PCAN"}, {"customTiming", "10,13,2,1;2,7,2,1"}, {"canFd", true}}
        << "500k · 87.5% / 4M";
    // Two numbers are too few for a timing. The card says so in the hint and does not fall back to
    // showing the chosen rates.
    QTest::newRow("PCAN invalid custom timing") << QJsonObject{{"defaultAdapter", "PCAN"}, {"customTiming", "1,2"}}
                                                << "位时序无效";
    QTest::newRow("PCAN compact FD") << QJsonObject{{"defaultAdapter", "PCAN"}, {"displayMode", "简洁"}, {"canFd", true}}
                                     << "CAN FD · 500k/2M";
    // Prefix and timing are joined with a dot, while without a custom timing the prefix is
    // followed by the plain rates 500k/2M. The virtual adapter has no rates, so "CAN FD" stands
    // alone there.
    QTest::newRow("PCAN compact FD prefixes the timing")
        << QJsonObject{{"defaultAdapter", "PCAN"}, {"displayMode", "简洁"}, {"canFd", true}, {"customTiming", "10,13,2,1"}}
        << "CAN FD · 500k · 87.5% / 2M";
    QTest::newRow("virtual compact FD") << QJsonObject{{"defaultAdapter", "虚拟 CAN"}, {"displayMode", "简洁"}, {"canFd", true}}
                                        << "CAN FD";
    QTest::newRow("virtual without FD") << QJsonObject{{"defaultAdapter", "虚拟 CAN"}, {"displayMode", "简洁"}} << "";
    QTest::newRow("ZLG invalid custom timing")
        << QJsonObject{{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCAN-II"}, {"zlgCustomTiming", "zz"}} << "位时序无效";
    QTest::newRow("ZLG kind 2 without FD has no hint")
        << QJsonObject{{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCANFD-200U"}} << "";
}

void TstCanCard::hintDescribesTheTiming()
{
    QFETCH(QJsonObject, properties);
    auto card = designCard(properties);
    QTEST(card->hintText(), "hint");
    // The label may take up room exactly when there is something to say, so an empty text and a
    // hidden label have to go together.
    QCOMPARE(card->hintLabelWidget()->isHidden(), card->hintText().isEmpty());
}

// Follows one card through a valid, an invalid and a cleared custom timing, and then through a
// selection without a model. The error mark, the tooltip and the hint have to change together, and
// clearing has to bring back the very hint from the start.
void TstCanCard::invalidZlgTimingMarksTheEdit()
{
    auto card = designCard({{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCAN-II"}});
    LumoraQt::LineEdit *edit = card->customTimingEditor();
    QVERIFY(!edit->isError());
    QVERIFY(!edit->placeholderText().isEmpty());
    const QString valid = card->hintText();
    QVERIFY(!valid.isEmpty());
    QVERIFY(valid != QStringLiteral("位时序无效"));
    edit->setText(QStringLiteral("not a timing"));
    QCOMPARE(card->hintText(), QStringLiteral("位时序无效"));
    QVERIFY(edit->isError());
    QVERIFY(!edit->toolTip().isEmpty());
    edit->clear();
    QVERIFY(!edit->isError());
    QVERIFY(edit->toolTip().isEmpty());
    QCOMPARE(card->hintText(), valid);

    // A model outside the table: no hint, no custom timing, the edit left as it was.
    const QString placeholder = edit->placeholderText();
    edit->setText(QStringLiteral("zz"));
    QVERIFY(edit->isError());
    // Index -1 leaves no model selected, so there is no table to check the text against. The row
    // is hidden, and the invalid "zz" keeps the error mark and the placeholder it had before.
    card->zlgModelChoice()->setCurrentIndex(-1);
    QCOMPARE(selectedValue(card->zlgModelChoice()), QString());
    QCOMPARE(card->hintText(), QString());
    QVERIFY(card->customTimingRowWidget()->isHidden());
    QVERIFY(edit->isError());
    QCOMPARE(edit->placeholderText(), placeholder);
}

void TstCanCard::controlsCarryTheirNames()
{
    // Several channels are configured so that the overview and the manage button are in use too.
    // findChild also finds hidden controls, so the names can be checked without going through
    // every adapter.
    auto card = designCard({{"canChannels", channelList({"CAN0", "CAN1"})}});
    for (const char *name : {"canAdapter", "canZlgModel", "canZlgChannel", "canBitrate", "canSamplePoint", "canFd",
                             "canDataBitrate", "canDataSamplePoint", "canTransport", "canIsoTpRole", "canLocalAddress",
                             "canCustomTiming", "canTimingCalculatorButton", "canTimingHelp", "canTimingHint",
                             "canCounters", "canChannelOverview", "canManageChannels"})
        QVERIFY2(card->findChild<QWidget *>(QString::fromLatin1(name)), name);
    QCOMPARE(card->localAddressChoice()->placeholderText(), QStringLiteral("仅监听"));
    // The first item carries no data, which is why choosing it gives an empty address in the
    // settings. The others carry the bare value without the description in their text.
    QCOMPARE(card->localAddressChoice()->itemData(0).toString(), QString());
    QCOMPARE(card->localAddressChoice()->itemData(1).toString(), QStringLiteral("56"));
    QCOMPARE(card->localAddressChoice()->itemData(2).toString(), QStringLiteral("F4"));
    QCOMPARE(card->channelEditor()->placeholderText(), QStringLiteral("选择或输入通道"));
    QCOMPARE(card->deviceIndexChoice()->count(), 16);
    // The counters, the overview and the management row follow the field grid.
    auto *layout = static_cast<QBoxLayout *>(card->layout());
    // Fixed positions in the card's outer layout: inserting something above the counters shifts
    // all three numbers.
    QCOMPARE(layout->indexOf(card->countersLabelWidget()), 2);
    QCOMPARE(layout->indexOf(card->channelOverviewWidget()), 3);
    QCOMPARE(layout->indexOf(card->managementRowWidget()), 4);
    // Overview rows are named by channel id.
    QVERIFY(card->channelOverviewWidget()->findChild<QWidget *>(QStringLiteral("CAN1")));
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("全部连接"));
}

void TstCanCard::channelOperationsCheckTheirIndex()
{
    // The empty answer keeps a discovery in this test from depending on the devices of the
    // machine.
    TestDiscovery discovery({});
    CardRun run;
    run.start(QJsonArray{cardNode("can", "CanConfigCard",
                                  {{"defaultAdapter", "虚拟 CAN"}, {"defaultBitrate", "250k"},
                                   {"canChannels", channelList({"CAN0", "CAN1"})}})});
    auto *card = run.card<CanConfigCardWidget>("can");
    QVERIFY(card);
    QCOMPARE(card->channelSessions().size(), 2);
    // One below the range, the first index past the two channels, and one far beyond. Reading
    // gives the card's own 250k, state 0 and no error; connecting and disconnecting do nothing;
    // changing parameters is refused with a text. A dialog that still holds an index after the
    // list got shorter can therefore call these without checking first.
    for (int index : {-1, 2, 8}) {
        QCOMPARE(card->channelSettings(index).bitrate, 250000u);
        QCOMPARE(card->channelState(index), 0);
        QCOMPARE(card->channelError(index), QString());
        QVERIFY(!card->canConnectChannel(index));
        card->connectChannel(index);
        card->disconnectChannel(index);
        QCOMPARE(card->setChannelParameters(index, CanChannelTarget{}), QStringLiteral("通道配置已更改"));
        QCOMPARE(card->channelStatusText(index, true), QStringLiteral("未连接"));
    }
    // None of the connect calls in the loop may have fallen through to a real channel.
    QVERIFY(!card->hasActiveChannel());
}

void TstCanCard::connectAllOpensOnlyIdleChannels()
{
    // A name of its own for each run keeps links of other tests on the virtual bus out of this
    // one, so the counters checked below can stay at zero.
    const QString bus = QStringLiteral("card-") + QUuid::createUuid().toString(QUuid::Id128);
    QJsonArray entries;
    for (const char *id : {"CAN0", "CAN1", "CAN2"})
        entries.append(QJsonObject{{"id", id}, {"channel", bus}});
    CardRun run;
    run.start(QJsonArray{cardNode("can", "CanConfigCard", {{"defaultAdapter", "虚拟 CAN"}, {"canChannels", entries}})});
    auto *card = run.card<CanConfigCardWidget>("can");
    QVERIFY(card);
    QSignalSpy changed(card, &CanConfigCardWidget::channelsChanged);
    QCOMPARE(card->shownStatusText(), QStringLiteral("未连接"));
    QVERIFY(card->connectButtonWidget()->isEnabled());

    // Two of three are opened one by one, so that the button still has one idle channel to
    // connect.
    card->connectChannel(0);
    card->connectChannel(1);
    QTRY_COMPARE_WITH_TIMEOUT(card->shownStatusText(), QStringLiteral("已连接 2/3"), 5000);
    QVERIFY(changed.count() > 0);
    QVERIFY(card->refreshTimerObject()->isActive());
    QVERIFY(!card->adapterChoice()->isEnabled());
    // The generation changes with a new connection. Both values are compared again after the
    // button was clicked, which shows that the two open links were left alone and not closed and
    // reopened.
    const quint64 first = card->channelSessions()[0].link->connectionGeneration();
    const quint64 second = card->channelSessions()[1].link->connectionGeneration();
    // The caption stays on connecting while a channel is idle. It turns to disconnecting once all
    // three are open, and the click further down relies on that.
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("全部连接"));

    card->connectButtonWidget()->click();
    QTRY_COMPARE_WITH_TIMEOUT(card->channelState(2), 2, 5000);
    QCOMPARE(card->channelSessions()[0].link->connectionGeneration(), first);
    QCOMPARE(card->channelSessions()[1].link->connectionGeneration(), second);
    QTRY_COMPARE(card->shownStatusText(), QStringLiteral("已连接 3/3"));
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("全部断开"));
    for (const char *endpoint : {"CAN0", "CAN1", "CAN2"}) {
        // The hub finds each link by card id and channel id, so a route to one channel must give
        // exactly one link and not all three of the card.
        const QList<CanLink *> links = run.hub()->connectedCanLinks(DataRoute{"can", endpoint});
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first()->channelId(), QString::fromLatin1(endpoint));
    }
    // The overview shows each channel's rate and traffic.
    auto *row = card->channelOverviewWidget()->findChild<QWidget *>(QStringLiteral("CAN2"));
    QVERIFY(row);
    const QList<LumoraQt::CaptionLabel *> labels = row->findChildren<LumoraQt::CaptionLabel *>();
    QCOMPARE(labels.size(), 2);
    QCOMPARE(labels[0]->text(), QStringLiteral("CAN2 · 500k"));
    QCOMPARE(labels[1]->text(), QStringLiteral("收 0 · 发 0"));

    // The same button now closes everything. With the last channel gone the refresh timer stops
    // and the adapter can be changed again.
    card->connectButtonWidget()->click();
    QTRY_COMPARE_WITH_TIMEOUT(card->shownStatusText(), QStringLiteral("未连接"), 5000);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(card->channelState(i), 0);
    QVERIFY(!card->refreshTimerObject()->isActive());
    QVERIFY(card->adapterChoice()->isEnabled());
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("全部连接"));
}

namespace {
// Empties itself when the dialog is deleted, so testing it for null tells whether the manager was
// closed.
QPointer<QDialog> openedManager;
// Lives outside the test, which is why the test sets it back to zero before counting.
int managerOpenings = 0;
// Opens a plain dialog in place of the real manager and counts the openings. It deletes itself on
// close, and the card gets the pointer back so that it can track and close it.
QDialog *openTestManager(CanConfigCardWidget *card)
{
    ++managerOpenings;
    openedManager = new QDialog(card);
    openedManager->setAttribute(Qt::WA_DeleteOnClose);
    openedManager->show();
    return openedManager;
}
} // namespace

void TstCanCard::aChangedChannelListRebuildsLinksAndClosesTheManager()
{
    TestDiscovery discovery({});
    managerOpenings = 0;
    QJsonObject properties{{"defaultAdapter", "虚拟 CAN"}, {"canChannels", channelList({"CAN0", "CAN1"})}};
    CardRun run;
    // After the run's factory, which installs the real dialog.
    setCanChannelsDialogOpener(&openTestManager);
    run.start(QJsonArray{cardNode("can", "CanConfigCard", properties)});
    auto *card = run.card<CanConfigCardWidget>("can");
    QVERIFY(card);
    QCOMPARE(card->findChildren<CanLink *>().size(), 2);

    // The second click finds the manager still open and must not open another, so the count stays
    // at one.
    card->manageChannelsButton()->click();
    card->manageChannelsButton()->click();
    QCOMPARE(managerOpenings, 1);
    QVERIFY(openedManager);
    QCOMPARE(card->channelManager(), openedManager.data());

    properties.insert("canChannels", channelList({"CAN3", "CAN4", "CAN5"}));
    card->setProperties(properties);
    // Waits, because a dialog that deletes itself on close goes away through the event loop and
    // not within setProperties().
    QTRY_VERIFY(!openedManager);
    QCOMPARE(card->channelSessions().size(), 3);
    // Counting the children shows that the links of CAN0 and CAN1 are gone. Had they been kept,
    // there would be five.
    QCOMPARE(card->findChildren<CanLink *>().size(), 3);
    QCOMPARE(card->channelSessions()[2].link->channelId(), QStringLiteral("CAN5"));
    QVERIFY(card->channelOverviewWidget()->findChild<QWidget *>(QStringLiteral("CAN5")));
    QVERIFY(!card->channelOverviewWidget()->findChild<QWidget *>(QStringLiteral("CAN0")));

    // Hiding the card closes an open manager.
    card->manageChannelsButton()->click();
    QCOMPARE(managerOpenings, 2);
    card->hide();
    QTRY_VERIFY(!openedManager);

    // Back to one channel of its own: the single link under the card id.
    properties.insert("canChannels", QJsonArray());
    card->setProperties(properties);
    // An empty list means one channel and not none: the sessions are gone, one link remains, and
    // the connect button moves out of the management row.
    QVERIFY(card->channelSessions().isEmpty());
    QVERIFY(card->singleCanLink());
    QCOMPARE(card->findChildren<CanLink *>().size(), 1);
    QVERIFY(card->managementRowWidget()->isHidden());
    QVERIFY(!card->managementRowWidget()->isAncestorOf(card->connectButtonWidget()));
    QCOMPARE(card->shownStatusText(), QStringLiteral("未连接"));
    // The opener is global, so the test function is taken out again before the next test builds a
    // card.
    setCanChannelsDialogOpener(nullptr);
}

void TstCanCard::failedAndErrorPassiveChannelsAreSummarised()
{
    SocatPair pair;
    QString reason;
    if (!pair.start(&reason))
        QSKIP(qPrintable(reason));
    SlcanPeer peer;
    QVERIFY(peer.start(pair.deviceB()));
    // The peer has an answer ready for each status request during the test. "F20" is the reply
    // that the card reports as error passive.
    peer.setStatusReplies(QList<QByteArray>(2000, QByteArray("F20")));
    // A random device path that does not exist, so CAN1 and CAN2 fail to open while CAN0 works
    // through the pty pair.
    const QString missing = QStringLiteral("/dev/tmsl-missing-") + QUuid::createUuid().toString(QUuid::Id128);
    const QJsonArray entries{QJsonObject{{"id", "CAN0"}, {"channel", pair.deviceA()}},
                             QJsonObject{{"id", "CAN1"}, {"channel", missing}},
                             QJsonObject{{"id", "CAN2"}, {"channel", missing}}};
    TestDiscovery discovery({});
    CardRun run;
    run.start(QJsonArray{cardNode("can", "CanConfigCard", {{"defaultAdapter", "slcan"}, {"canChannels", entries}})});
    auto *card = run.card<CanConfigCardWidget>("can");
    QVERIFY(card);

    card->connectChannel(0);
    card->connectChannel(1);
    // Of the states seen in these tests, 0 is idle, 1 connecting, 2 connected and 4 failed.
    QTRY_COMPARE_WITH_TIMEOUT(card->channelState(1), 4, 5000);
    // Needs the longer wait, since after opening, a status reply has to come in before the card
    // can report the error state. The summary counts open channels against all three and names the
    // one in trouble; the failed CAN1 goes into the tooltip instead.
    QTRY_COMPARE_WITH_TIMEOUT(card->shownStatusText(), QStringLiteral("已连接 1/3 · CAN0 错误被动"), 10000);
    const QString error = card->channelError(1);
    QVERIFY(!error.isEmpty());
    QCOMPARE(card->statusLabelWidget()->toolTip(), QStringLiteral("CAN1 · ") + error);
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("全部连接"));
    QVERIFY(card->connectButtonWidget()->isEnabled());
    QCOMPARE(card->channelStatusText(1, false), QStringLiteral("连接失败"));
    QVERIFY(card->channelStatusText(0, false).endsWith(QStringLiteral(" · 错误被动")));
    // The failure of CAN1 gives one notice with its channel id in front. The error-passive state
    // of CAN0 shows in the status text and gives none.
    QCOMPARE(run.notices.size(), 1);
    QCOMPARE(run.notices[0].title, QStringLiteral("CAN 错误"));
    QCOMPARE(run.notices[0].text, QStringLiteral("CAN1 · ") + error);
    QCOMPARE(run.notices[0].durationMs, 4000);

    // Run-time edits: refused while connecting, accepted for the failed channel.
    CanChannelTarget edit = card->channels()[1];
    edit.channel = pair.deviceA() + QStringLiteral("-other");
    edit.bitrate = QStringLiteral("250k");
    edit.name = QStringLiteral("ignored");
    card->connectChannel(2);
    // Checked right after the call, before the event loop runs again, so the attempt cannot have
    // failed yet. The refusal on the next line depends on that.
    QCOMPARE(card->channelState(2), 1);
    QCOMPARE(card->setChannelParameters(2, edit), QStringLiteral("请先断开要修改的连接。"));
    // An empty text means accepted. The edit also clears the old error, so the channel no longer
    // shows a failure that belongs to its former parameters.
    QCOMPARE(card->setChannelParameters(1, edit), QString());
    QCOMPARE(card->channelError(1), QString());
    QCOMPARE(card->channels()[1].channel, edit.channel);
    // The edit carried a name as well, but a change at run time takes over the connection
    // parameters and leaves the name as configured.
    QCOMPARE(card->channels()[1].name, QString());
    QCOMPARE(card->channelSettings(1).bitrate, 250000u);
    QTRY_COMPARE_WITH_TIMEOUT(card->channelState(2), 4, 5000);

    // Edits made during the run end with it: the channels return to the configured ones, so CAN1
    // has its first path again. The sessions and the hub's routes for the card have to be gone
    // too.
    card->detach();
    QCOMPARE(card->channels(), card->configuredChannels());
    QCOMPARE(card->channels()[1].channel, missing);
    QVERIFY(card->channelSessions().isEmpty());
    QVERIFY(!run.hub()->connectedCanLinks(DataRoute{"can", {}}).size());
}

void TstCanCard::singleSlcanChannelCountsTraffic()
{
    SocatPair pair;
    QString reason;
    if (!pair.start(&reason))
        QSKIP(qPrintable(reason));
    SlcanPeer peer;
    QVERIFY(peer.start(pair.deviceB()));
    TestDiscovery discovery({});
    CardRun run;
    run.start(QJsonArray{cardNode("can", "CanConfigCard", {{"defaultAdapter", "slcan"}})});
    auto *card = run.card<CanConfigCardWidget>("can");
    QVERIFY(card);
    // The search that starts with the card has to be over before the channel is typed and the
    // height is measured, so that a late result cannot change either.
    QTRY_VERIFY(!card->isDiscoveryRunning());
    card->channelEditor()->setText(pair.deviceA());
    // Measured while the counters are hidden. Connecting shows them and has to raise the minimum
    // height; disconnecting has to lower it again.
    const int idleHeight = card->minimumHeight();

    card->connectButtonWidget()->click();
    QTRY_VERIFY_WITH_TIMEOUT(card->isConnectedUi(), 5000);
    // "O" with a carriage return is the slcan command that opens the channel, so the peer was
    // really told to go on the bus.
    QVERIFY(peer.lines().contains(QByteArray("O\r")));
    QCOMPARE(card->shownStatusText(), QStringLiteral("已连接"));
    QVERIFY(!card->countersLabelWidget()->isHidden());
    QVERIFY(!card->channelEditor()->isEnabled());
    // A standard frame in slcan text: "t", the id 123, the length 2, then the bytes AA and BB. It
    // makes the receive count 1, and the frame sent below makes the send count 1.
    peer.inject("t1232AABB\r");
    CanFrame frame;
    frame.id = 0x321;
    frame.data = QByteArray("\x01\x02", 2);
    QVERIFY(card->singleCanLink()->sendFrame(frame));
    QTRY_COMPARE_WITH_TIMEOUT(card->countersLabelWidget()->text(), QStringLiteral("收 1 · 发 1"), 5000);
    const int busyHeight = card->minimumHeight();
    QVERIFY(busyHeight > idleHeight);

    card->connectButtonWidget()->click();
    // Both conditions are awaited, because the face may change before the link itself has finished
    // closing.
    QTRY_VERIFY_WITH_TIMEOUT(!card->isConnectedUi() && !card->hasActiveChannel(), 5000);
    QCOMPARE(card->shownStatusText(), QStringLiteral("未连接"));
    QVERIFY(card->countersLabelWidget()->isHidden());
    QVERIFY(card->minimumHeight() < busyHeight);
    QVERIFY(card->channelEditor()->isEnabled());
}

void TstCanCard::unsupportedAdaptersFailWithTheirOwnText()
{
    TestDiscovery discovery({});
    CardRun run;
    run.start(QJsonArray{cardNode("pcan", "CanConfigCard", {{"defaultAdapter", "PCAN"}}),
                         cardNode("socket", "CanConfigCard", {{"defaultAdapter", "SocketCAN"}})});
    auto *pcan = run.card<CanConfigCardWidget>("pcan");
    auto *socket = run.card<CanConfigCardWidget>("socket");
    QVERIFY(pcan && socket);
    QCOMPARE(pcan->connectButtonWidget()->toolTip(), QStringLiteral("此系统不支持 PCAN 适配器"));
    // The button stays usable although its tooltip calls the adapter unsupported: the click is
    // what brings up the text with the way out.
    QVERIFY(pcan->connectButtonWidget()->isEnabled());

    pcan->connectButtonWidget()->click();
    const QString refusal = QStringLiteral("Linux 上请用 SocketCAN 连接 PEAK 适配器（内核自带 peak_usb 驱动）");
    QTRY_COMPARE_WITH_TIMEOUT(pcan->shownStatusText(), QStringLiteral("连接失败"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(pcan->statusLabelWidget()->toolTip(), refusal, 5000);
    QCOMPARE(pcan->lastFailureText(), refusal);
    // The link returns to idle after the failure. The status must still read as failed then,
    // otherwise the reason would vanish before anyone could read it.
    QTRY_VERIFY(!pcan->hasActiveChannel());
    QCOMPARE(pcan->shownStatusText(), QStringLiteral("连接失败"));
    QVERIFY(pcan->countersLabelWidget()->isHidden());
    QCOMPARE(run.notices.size(), 1);
    QCOMPARE(run.notices[0].title, QStringLiteral("CAN 错误"));
    QCOMPARE(run.notices[0].text, refusal);

    // Relies on can0 not being usable on the test machine. The failure text comes from the system,
    // so it is checked for being there and not for its wording.
    socket->channelEditor()->setText(QStringLiteral("can0"));
    QCOMPARE(socket->hintText(), QStringLiteral("sudo ip link set can0 up type can bitrate 500000 sample-point 0.875"));
    socket->connectButtonWidget()->click();
    QTRY_COMPARE_WITH_TIMEOUT(socket->shownStatusText(), QStringLiteral("连接失败"), 5000);
    QVERIFY(!socket->lastFailureText().isEmpty());
    QTRY_VERIFY(!socket->hasActiveChannel());
    QVERIFY(socket->adapterChoice()->isEnabled());
}

// Runs when TMSL_TEST_VCAN names an interface that is up. The interface should be quiet, since the
// counters are expected at zero right after connecting.
void TstCanCard::socketCanOnAVcanInterface()
{
    const QString vcan = qEnvironmentVariable("TMSL_TEST_VCAN");
    if (vcan.isEmpty())
        QSKIP("no vcan interface on this machine (set TMSL_TEST_VCAN to one that is up)");
    CardRun run;
    run.start(QJsonArray{cardNode("can", "CanConfigCard", {{"defaultAdapter", "SocketCAN"}})});
    auto *card = run.card<CanConfigCardWidget>("can");
    QTRY_VERIFY(!card->isDiscoveryRunning());
    card->channelEditor()->setText(vcan);
    card->connectButtonWidget()->click();
    QTRY_VERIFY_WITH_TIMEOUT(card->isConnectedUi(), 5000);
    QCOMPARE(card->countersLabelWidget()->text(), QStringLiteral("收 0 · 发 0"));
}

void TstCanCard::staleDiscoveriesAreIgnored()
{
    TestDiscovery discovery({foundChannels({{"/dev/ttyA", "A"}}), foundChannels({{"/dev/ttyB", "B"}})}, true);
    CardRun run;
    run.start(QJsonArray{cardNode("can", "CanConfigCard", {{"defaultAdapter", "slcan"}})});
    auto *card = run.card<CanConfigCardWidget>("can");
    QVERIFY(card);
    // The first listing comes from attaching the card and now waits at the gate with answer A.
    QVERIFY(discovery.waitStarted());
    QVERIFY(card->isDiscoveryRunning());
    QVERIFY(!card->searchButtonWidget()->isEnabled());

    // A newer discovery makes the first one stale; only the newer one counts.
    card->refreshChannels(false);
    QVERIFY(discovery.waitStarted());
    // Both listings go on at once and may finish in either order. The result must be B each time,
    // because the card goes by which discovery is the newer one and not by which result arrives
    // last.
    discovery.release(2);
    QTRY_VERIFY(!card->isDiscoveryRunning());
    // Gives the stale result time to arrive; without the pause the checks could pass merely
    // because it was late.
    QTest::qWait(50);
    QCOMPARE(card->discoveredChannels().size(), 1);
    QCOMPARE(card->discoveredChannels()[0].name, QStringLiteral("/dev/ttyB"));
    // The editor shows the channel's text while the settings hold its name, so the link gets
    // "/dev/ttyB" and not "B".
    QCOMPARE(card->channelEditor()->text(), QStringLiteral("B"));
    QCOMPARE(card->settings().channel, QStringLiteral("/dev/ttyB"));
    QVERIFY(card->searchButtonWidget()->isEnabled());

    // Switching the adapter meanwhile: the result only clears the running flag.
    card->refreshChannels(false);
    QVERIFY(discovery.waitStarted());
    QVERIFY(selectValue(card->adapterChoice(), QStringLiteral("虚拟 CAN")));
    discovery.release();
    QTRY_VERIFY(!card->isDiscoveryRunning());
    // The third listing would bring B again, but the card is on another adapter by now. List and
    // editor stay as they were, and only the running flag is cleared. No notice appears, as none
    // of these discoveries was forced.
    QCOMPARE(card->discoveredChannels()[0].name, QStringLiteral("/dev/ttyB"));
    QCOMPARE(card->channelEditor()->text(), QStringLiteral("B"));
    QVERIFY(run.notices.isEmpty());
}

void TstCanCard::discoveryKeepsATypedChannel()
{
    // One answer for each discovery in the test: A when the card starts, A again while a typed
    // channel is in the editor, and B once A has disappeared.
    TestDiscovery discovery({foundChannels({{"/dev/ttyA", "A"}}), foundChannels({{"/dev/ttyA", "A"}}),
                             foundChannels({{"/dev/ttyB", "B"}})});
    CardRun run;
    run.start(QJsonArray{cardNode("can", "CanConfigCard", {{"defaultAdapter", "slcan"}})});
    auto *card = run.card<CanConfigCardWidget>("can");
    QTRY_VERIFY(!card->isDiscoveryRunning());
    // The editor was empty, so the first channel found is filled in. From here on it matters
    // whether its text was typed or chosen from the list.
    QCOMPARE(card->channelEditor()->text(), QStringLiteral("A"));

    card->channelEditor()->setText(QStringLiteral("/dev/custom"));
    card->refreshChannels(false);
    QTRY_VERIFY(!card->isDiscoveryRunning());
    QCOMPARE(card->channelEditor()->text(), QStringLiteral("/dev/custom"));
    QCOMPARE(card->settings().channel, QStringLiteral("/dev/custom"));

    // A chosen item that disappeared gives way to the first found channel.
    card->channelEditor()->setCurrentIndex(0);
    QCOMPARE(card->channelEditor()->text(), QStringLiteral("A"));
    card->refreshChannels(false);
    QTRY_VERIFY(!card->isDiscoveryRunning());
    QCOMPARE(card->channelEditor()->text(), QStringLiteral("B"));
}

void TstCanCard::forcedDiscoveriesReportWhatTheyFound()
{
    // No TestDiscovery yet: the first part runs the real listing, and the expected ZLG text is
    // that of a system other than Windows.
    CardRun run;
    run.start(QJsonArray{cardNode("zlg", "CanConfigCard", {{"defaultAdapter", "ZLG"}}),
                         cardNode("slcan", "CanConfigCard", {{"defaultAdapter", "slcan"}})});
    auto *zlgCard = run.card<CanConfigCardWidget>("zlg");
    auto *slcanCard = run.card<CanConfigCardWidget>("slcan");
    // ZLG detection runs only when asked for; the listing of this machine reports why it cannot.
    QVERIFY(!zlgCard->isDiscoveryRunning());
    QTRY_VERIFY(!slcanCard->isDiscoveryRunning());
    // The slcan search at the start was not forced, so it keeps quiet whatever it found. The
    // notices counted below come from clicks.
    QVERIFY(run.notices.isEmpty());
    zlgCard->detectButtonWidget()->click();
    QTRY_VERIFY(!zlgCard->isDiscoveryRunning());
    QTRY_COMPARE(run.notices.size(), 1);
    QCOMPARE(run.notices[0].title, QStringLiteral("CAN 设备"));
    QCOMPARE(run.notices[0].text, QStringLiteral("ZLG 自动识别需要 Windows 和已安装的设备驱动"));
    QCOMPARE(run.notices[0].level, QStringLiteral("信息"));
    QCOMPARE(run.notices[0].durationMs, 4000);

    // Replaces the real lister from here on. The two further objects below take over from one
    // another in the same way, so each click meets the answer declared just before it.
    TestDiscovery discovery({});
    slcanCard->searchButtonWidget()->click();
    QTRY_VERIFY(!slcanCard->isDiscoveryRunning());
    QTRY_COMPARE(run.notices.size(), 2);
    QCOMPARE(run.notices[1].text, QStringLiteral("没有找到 slcan 通道"));

    CanDiscoveryResult oneModel;
    oneModel.models = QStringList{"USBCAN-II"};
    TestDiscovery detected({oneModel});
    zlgCard->detectButtonWidget()->click();
    QTRY_COMPARE(run.notices.size(), 3);
    // One model is selected without asking. The text still asks to check the device index, because
    // two devices of the same model cannot be told apart by it.
    QCOMPARE(run.notices[2].text, QStringLiteral("已识别型号；同型号多台设备请核对设备序号"));
    QCOMPARE(selectedValue(zlgCard->zlgModelChoice()), QStringLiteral("USBCAN-II"));
    // The model change refilled the rates of that model.
    QVERIFY(zlgCard->calculatorButtonWidget()->isVisibleTo(zlgCard));

    TestDiscovery none({CanDiscoveryResult{}});
    zlgCard->detectButtonWidget()->click();
    QTRY_COMPARE(run.notices.size(), 4);
    // A discovery without channels, models or an error leaves the choice to the operator and says
    // so.
    QCOMPARE(run.notices[3].text, QStringLiteral("未识别出具体型号，请手动选择；兼容卡可能没有型号信息"));
}

void TstCanCard::twoDetectedModelsAskWhichOne()
{
    CanDiscoveryResult two;
    two.models = QStringList{"USBCAN-II", "USBCAN-I"};
    // The single answer repeats, so both clicks below find the same two models.
    TestDiscovery discovery({two});
    CardRun run;
    run.start(QJsonArray{cardNode("zlg", "CanConfigCard", {{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCANFD-200U"}})});
    auto *card = run.card<CanConfigCardWidget>("zlg");
    bool seen = false;
    // The first round turns the picker down: the notice still appears, and the model stays at
    // USBCANFD-200U, which is not among the two found.
    answerDevicePicker(false, &seen);
    card->detectButtonWidget()->click();
    QTRY_COMPARE(run.notices.size(), 1);
    QVERIFY(seen);
    QCOMPARE(run.notices[0].text, QStringLiteral("已识别型号；同型号多台设备请核对设备序号"));
    QCOMPARE(selectedValue(card->zlgModelChoice()), QStringLiteral("USBCANFD-200U"));

    seen = false;
    answerDevicePicker(true, &seen);
    card->detectButtonWidget()->click();
    QTRY_COMPARE(run.notices.size(), 2);
    QVERIFY(seen);
    // Accepting without picking anything takes the first of the detected models.
    QCOMPARE(selectedValue(card->zlgModelChoice()), QStringLiteral("USBCAN-II"));
}

void TstCanCard::pcanDiscoveryHoldsBackChannelsWithoutAdapterChannel()
{
    // Held, so the card can be looked at in the middle of its discovery. CAN0 names no adapter
    // channel and has to wait for the result to get one.
    TestDiscovery discovery({foundChannels({{"pcan0", "PCAN 0"}})}, true);
    CardRun run;
    run.start(QJsonArray{cardNode("can", "CanConfigCard",
                                  {{"defaultAdapter", "PCAN"},
                                   {"canChannels", QJsonArray{QJsonObject{{"id", "CAN0"}},
                                                              QJsonObject{{"id", "CAN1"}, {"channel", "pcan1"}}}}})});
    auto *card = run.card<CanConfigCardWidget>("can");
    QVERIFY(discovery.waitStarted());
    QVERIFY(card->isDiscoveryRunning());
    QVERIFY(!card->detectButtonWidget()->isHidden());
    QVERIFY(!card->detectButtonWidget()->isEnabled());
    QVERIFY(!card->canConnectChannel(0));
    // While the discovery runs, CAN1 is held back as well, although it names pcan1 itself.
    QVERIFY(!card->canConnectChannel(1));
    QVERIFY(!card->connectButtonWidget()->isEnabled());
    discovery.release();
    QTRY_VERIFY(!card->isDiscoveryRunning());
    QVERIFY(card->canConnectChannel(0));
    QVERIFY(card->connectButtonWidget()->isEnabled());
    // The first channel takes its adapter channel from the discovered list.
    QCOMPARE(card->channelSettings(0).channel, QStringLiteral("pcan0"));
    // The entry's own channel wins over the discovered list.
    QCOMPARE(card->channelSettings(1).channel, QStringLiteral("pcan1"));

    // Detaching makes a running discovery stale.
    card->refreshChannels(true);
    QVERIFY(discovery.waitStarted());
    // Every result is measured against this number. Detaching raises it, so the listing released
    // below no longer matches: the list stays empty and no notice appears, though the discovery
    // was forced.
    const int generation = card->discoveryGeneration();
    card->detach();
    QVERIFY(!card->isDiscoveryRunning());
    QVERIFY(card->discoveryGeneration() > generation);
    QVERIFY(card->discoveredChannels().isEmpty());
    discovery.release();
    QTest::qWait(100);
    QVERIFY(card->discoveredChannels().isEmpty());
    QVERIFY(run.notices.isEmpty());
}

// The card goes while its listing is still blocked, and the result arrives afterwards with nobody
// to take it. There is nothing to compare at the end; the test passes when delivering that result
// does no harm.
void TstCanCard::destroyingTheCardDuringADiscovery()
{
    TestDiscovery discovery({foundChannels({{"/dev/ttyA", "A"}})}, true);
    auto card = designCard({{"defaultAdapter", "slcan"}});
    card->refreshChannels(true);
    QVERIFY(discovery.waitStarted());
    QVERIFY(card->isDiscoveryRunning());
    card.reset();
    discovery.release();
    QTest::qWait(100);
}

void TstCanCard::calculatorOnlyForSjaModels()
{
    // Looks among the top-level windows first and then below the card, because the dialog can be
    // either a window of its own or a child covering the card's window. Dialogs that are closed
    // but not deleted yet are passed over.
    const auto shownCalculator = [](CanConfigCardWidget *card) -> CanTimingDialog * {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<CanTimingDialog *>(widget); dialog && dialog->isVisible())
                return dialog;
        }
        const QList<CanTimingDialog *> children = card->findChildren<CanTimingDialog *>();
        for (CanTimingDialog *dialog : children) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    };
    auto fd = designCard({{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCANFD-200U"}});
    // Called directly, as the button is hidden for this model. The method has to refuse by itself.
    fd->showTimingCalculator();
    QVERIFY(!shownCalculator(fd.get()));
    fd.reset();

    auto card = designCard({{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCAN-II"}});
    // A child of a window that is not shown never counts as visible, so without this the search
    // below could not find the dialog.
    card->show();
    card->calculatorButtonWidget()->click();
    QPointer<CanTimingDialog> dialog = shownCalculator(card.get());
    QVERIFY(dialog);
    QVERIFY(!dialog->selectedTiming().isEmpty());
    // Another model before accepting: the edit stays.
    QVERIFY(selectValue(card->zlgModelChoice(), QStringLiteral("USBCAN-I")));
    dialog->accept();
    // The accepted timing was worked out for USBCAN-II, but the card is on USBCAN-I by now. It is
    // dropped, and the edit stays empty.
    QTRY_VERIFY(!dialog);
    QCOMPARE(card->customTimingEditor()->text(), QString());

    card->calculatorButtonWidget()->click();
    dialog = shownCalculator(card.get());
    QVERIFY(dialog);
    // Copied before accepting, since the dialog deletes itself afterwards. This time the model
    // stays the same, so the timing has to arrive in the edit and bring up a hint.
    const QString timing = dialog->selectedTiming();
    dialog->accept();
    QTRY_COMPARE(card->customTimingEditor()->text(), timing);
    QVERIFY(!card->hintText().isEmpty());
}

TMSL_TEST_MAIN(TstCanCard)
#include "tst_can_card.moc"
