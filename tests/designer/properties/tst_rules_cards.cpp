// Which rows of a connection card the form shows: Modbus master and simulated slave rows by the
// effective frame format and role, the slave's point map action by whether the map file reads, and
// the CAN card's channel preset, transport, adapter and bit-rate rows. Runs the real catalogue on a
// real design scene with files on disk.
#include "designer/properties/property_editor.h"

#include "core/can/can_settings.h"
#include "designer/properties/property_editor_p.h"
#include "kit/combo/combo_box.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "tests/designer/properties/row_rules_fixture.h"
#include "tests/support/test_main.h"
#include "widgets/ui_helpers.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Rows that belong to the simulated slave alone. Test rows use the list on both sides: expected
// shown when the slave role takes effect, expected hidden otherwise. The keys modbusRole and
// modbusSlave stay out because a master card shows them too.
const QStringList kSlaveRows = {"modbusDelay",  "modbusExceptions", "slaveCoStart", "slaveCoCount",
                                "slaveDiStart", "slaveDiCount",     "slaveHrStart", "slaveHrCount",
                                "slaveIrStart", "slaveIrCount",     "slaveInit"};

// The first list is taken by value, so appending changes a copy and the shared constant can be
// passed in again by the next row.
QStringList withMore(QStringList keys, const QStringList &more)
{
    keys.append(more);
    return keys;
}

// Builds the stored form of a channel list, one object with just an id per channel, in the order
// given. The order matters to the preset test, where CAN0, CAN1 and CAN1, CAN0 give different
// results. Channels with their own transport are written out by hand instead.
QJsonArray channelList(const QStringList &ids)
{
    QJsonArray list;
    for (const QString &id : ids)
        list.append(QJsonObject{{QStringLiteral("id"), id}});
    return list;
}

} // namespace

// One panel serves all test functions: it is made once, and each test puts its own card on it
// through show before looking at rows. The panel's directory is therefore shared as well, so a
// test that removes a file there has to put it back.
class TestRulesCards : public QObject {
    Q_OBJECT

    SharedPanel<RowRulesPanel> m_shared;

private Q_SLOTS:
    void initTestCase()
    {
        // The theme is set before the panel is made, so the panel's widgets are created under
        // Light from the start.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        m_shared.make();
    }
    // Qt Test calls this after the last test function, while the application object that widgets
    // depend on still exists.
    void cleanupTestCase() { m_shared.drop(); }

    // Each row gives a card type, its stored properties and the keys that must show or hide. The
    // two lists need not cover the whole form: a key named in neither is simply not checked.
    void modbusRowsFollowFormatAndRole_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QStringList>("shownKeys");
        QTest::addColumn<QStringList>("hiddenKeys");

        // The full slave case: a format that can serve, the role 从站 (slave) and a map file that
        // reads. Period and timeout are settings of a polling master, so they hide.
        QTest::newRow("serial slave table")
            << "SerialConfigCard"
            << QByteArray(R"({"defaultParser": "modbus", "modbusRole": "从站", "modbusMapFile": "slave.mbmap.json"})")
            << withMore(kSlaveRows, {"modbusRole", "modbusSlave", "modbusMapFile", "applyModbusMapToSlave", "defaultParser"})
            << QStringList{"modbusPeriod", "modbusTimeout"};
        // Differs from the row above only in the role, 主站 (master). The readable map file keeps
        // its own row, but there is no slave table to apply it to.
        QTest::newRow("serial master")
            << "SerialConfigCard"
            << QByteArray(R"({"defaultParser": "modbus", "modbusRole": "主站", "modbusMapFile": "slave.mbmap.json"})")
            << QStringList{"modbusRole", "modbusSlave", "modbusPeriod", "modbusTimeout", "modbusMapFile"}
            << withMore(kSlaveRows, {"applyModbusMapToSlave"});
        // The role 从站 is still stored but does not take effect with this format. Period and
        // timeout show as for a master, the slave table hides, and so does the role row, as there
        // is no choice to offer.
        QTest::newRow("ASCII cannot serve as slave")
            << "SerialConfigCard"
            << QByteArray(R"({"defaultParser": "modbus_ascii", "modbusRole": "从站", "modbusMapFile": "slave.mbmap.json"})")
            << QStringList{"modbusSlave", "modbusPeriod", "modbusTimeout", "modbusMapFile", "applyModbusMapToSlave"}
            << withMore(kSlaveRows, {"modbusRole"});
        // A path that leads nowhere costs the card its action, not its slave rows. The file row
        // has to stay, or the user could not pick another file.
        QTest::newRow("slave whose map file is missing")
            << "SerialConfigCard"
            << QByteArray(R"({"defaultParser": "modbus", "modbusRole": "从站", "modbusMapFile": "gone.mbmap.json"})")
            << withMore(kSlaveRows, {"modbusMapFile"}) << QStringList{"applyModbusMapToSlave", "modbusPeriod"};
        // Here the name leads to a file of another kind. Checking that the file exists would not
        // be enough: the action depends on reading it as a point map.
        QTest::newRow("slave whose map file does not parse")
            << "SerialConfigCard"
            << QByteArray(R"({"defaultParser": "modbus", "modbusRole": "从站", "modbusMapFile": "motor.dbc"})")
            << kSlaveRows << QStringList{"applyModbusMapToSlave"};
        // The same role rule on the other card type and without a map file. Two of the slave rows
        // stand in for the table.
        QTest::newRow("TCP slave table")
            << "TcpConfigCard" << QByteArray(R"({"defaultParser": "modbus_tcp", "modbusRole": "从站"})")
            << QStringList{"modbusRole", "modbusSlave", "modbusDelay", "slaveHrStart"}
            << QStringList{"modbusPeriod", "modbusTimeout"};
        // The format is decided before the role: a leftover 从站 must not bring back any Modbus row
        // once the card reads text lines. The format row itself stays, so the choice can be
        // changed again.
        QTest::newRow("text lines")
            << "SerialConfigCard" << QByteArray(R"({"defaultParser": "line", "modbusRole": "从站"})")
            << QStringList{"defaultParser"}
            << withMore(kSlaveRows, {"modbusRole", "modbusSlave", "modbusPeriod", "modbusMapFile", "applyModbusMapToSlave"});
    }
    void modbusRowsFollowFormatAndRole()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, properties);
        QFETCH(QStringList, shownKeys);
        QFETCH(QStringList, hiddenKeys);
        RowRulesPanel &panel = m_shared.get();
        panel.show(type, objectFromJson(properties));
        panel.expectRows(shownKeys, hiddenKeys);
    }

    // Takes the map file through present, removed and written again while the card's stored path
    // stays the same, so that each change of the action row comes from the disk alone.
    void theMapActionHidesOnceTheMapIsGone()
    {
        RowRulesPanel &panel = m_shared.get();
        panel.editor.edits.apply = [](const std::function<void(Project &)> &, const QString &) {};
        panel.show(QStringLiteral("SerialConfigCard"),
                   objectFromJson(R"({"defaultParser": "modbus", "modbusRole": "从站", "modbusMapFile": "slave.mbmap.json"})"));
        // Proves that the row was visible to begin with; otherwise the hidden check further down
        // could pass without anything having changed.
        QVERIFY(panel.shown(QStringLiteral("applyModbusMapToSlave")));
        QVERIFY(panel.shown(QStringLiteral("importModbusMap")));

        // The file goes without the form being told, so the action can still be run against a map
        // that no longer exists.
        QVERIFY(QFile::remove(panel.dir.filePath(QStringLiteral("slave.mbmap.json"))));
        // No visibility update is requested here: running the action must itself notice the failed
        // read and hide its row.
        panel.editor.runItemFormAction(QStringLiteral("applyModbusMapToSlave"));
        QVERIFY(panel.hidden(QStringLiteral("applyModbusMapToSlave")));

        // A map written again under the same name is read again.
        QVERIFY(writeRulesFile(panel.dir.filePath(QStringLiteral("slave.mbmap.json")), kRulesPointMap));
        // The path in the card is unchanged, so this pass has to look at the disk again. A failure
        // remembered by file name would keep the row hidden.
        panel.editor.updateVisibility();
        QVERIFY(panel.shown(QStringLiteral("applyModbusMapToSlave")));
    }

    // The preset column holds the combo box value as text. In the problem column only empty or not
    // empty counts: a filled cell means the problem row must show with some text, so the question
    // mark is never compared.
    void channelPresetFollowsTheStoredList_data()
    {
        QTest::addColumn<QJsonValue>("channels");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("problem");
        // A default QJsonValue is null, which the test turns into a missing key. That gives preset
        // 0, which is distinct from the -1 of a list that fits no preset.
        QTest::newRow("no list") << QJsonValue() << "0" << QString();
        // A preset matches only a list of the right length counted up from CAN0. The rows expect 2
        // for two such channels and 4 for four, while one or three channels give -1 although their
        // ids are in order.
        QTest::newRow("three channels") << QJsonValue(channelList({"CAN0", "CAN1", "CAN2"})) << "-1" << QString();
        QTest::newRow("two in order") << QJsonValue(channelList({"CAN0", "CAN1"})) << "2" << QString();
        QTest::newRow("two out of order") << QJsonValue(channelList({"CAN1", "CAN0"})) << "-1" << QString();
        QTest::newRow("four in order") << QJsonValue(channelList({"CAN0", "CAN1", "CAN2", "CAN3"})) << "4" << QString();
        QTest::newRow("one channel") << QJsonValue(channelList({"CAN0"})) << "-1" << QString();
        // A string where an array belongs also selects -1, but unlike an ordinary unmatched list
        // it has to raise the problem row.
        QTest::newRow("malformed list") << QJsonValue(QStringLiteral("CAN0")) << "-1" << "?";
    }
    void channelPresetFollowsTheStoredList()
    {
        QFETCH(QJsonValue, channels);
        QFETCH(QString, problem);
        RowRulesPanel &panel = m_shared.get();
        QJsonObject properties;
        // Inserting a null value would store the key with null in it, which is not the same as a
        // card that has no list.
        if (!channels.isNull())
            properties.insert(QStringLiteral("canChannels"), channels);
        panel.show(QStringLiteral("CanConfigCard"), properties);
        auto *preset = panel.editor.content->findChild<LumoraQt::ComboBox *>(QStringLiteral("canChannelPreset"));
        QVERIFY(preset);
        // QTEST compares with the preset column of the current row by name, which is why that
        // column is not fetched above.
        QTEST(selectedValue(preset), "preset");
        // Signals blocked while the box is filled must be released again, or a later choice by the
        // user would go unnoticed.
        QVERIFY(!preset->signalsBlocked());
        // Comparing the two flags checks both directions: the row shows for a malformed list and
        // stays away for a valid or absent one.
        QCOMPARE(panel.shown(QStringLiteral("canChannelsProblem")), !problem.isEmpty());
        if (!problem.isEmpty())
            QVERIFY(!panel.rowField<ProblemLabel>(QStringLiteral("canChannelsProblem"))->text().isEmpty());
    }

    void canRowsFollowAdapterTransportAndTiming_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QStringList>("shownKeys");
        QTest::addColumn<QStringList>("hiddenKeys");
        // The transport is set on one channel only, the second here and the first in the list
        // below, so a rule that looked at a single fixed position or at the card alone would miss
        // one of them.
        const QJsonArray j1939Channel{QJsonObject{{"id", "CAN0"}}, QJsonObject{{"id", "CAN1"}, {"canTransport", "J1939"}}};
        const QJsonArray isoTpChannel{QJsonObject{{"id", "CAN0"}, {"canTransport", "ISO-TP"}}, QJsonObject{{"id", "CAN1"}}};

        // Without canFd the data phase rows hide, while canFd itself stays so that it can be
        // turned on. The transport value 关闭 means off, so the address and ISO-TP rows go too.
        QTest::newRow("PCAN classic")
            << QJsonObject{{"defaultAdapter", "PCAN"}, {"canTransport", "关闭"}}
            << QStringList{"defaultBitrate", "defaultSamplePoint", "customTiming", "canFd", "listenOnly", "autoRecover"}
            << QStringList{"zlgModel", "defaultDeviceIndex", "defaultChannel", "zlgSamplePoint", "zlgCustomTiming",
                           "defaultDataBitrate", "defaultDataSamplePoint", "canBrs", "termination", "canLocalAddress",
                           "canTpIntervalMs", "canIsoTpPairs", "canTxInitialMaxAge"};
        QTest::newRow("PCAN FD")
            << QJsonObject{{"defaultAdapter", "PCAN"}, {"canFd", true}}
            << QStringList{"defaultDataBitrate", "defaultDataSamplePoint", "canBrs"} << QStringList();
        // The semicolon separates the nominal group from the data group. With both given, each one
        // replaces its own bit rate and sample point; canBrs is not covered by either and stays.
        QTest::newRow("PCAN timing with a data phase replaces both bit rates")
            << QJsonObject{{"defaultAdapter", "PCAN"}, {"canFd", true}, {"customTiming", "4, 15, 4, 4; 2, 14, 5, 5"}}
            << QStringList{"customTiming", "canBrs"}
            << QStringList{"defaultBitrate", "defaultSamplePoint", "defaultDataBitrate", "defaultDataSamplePoint"};
        // One group without a semicolon covers the nominal phase alone, so the data bit rate and
        // its sample point are still needed.
        QTest::newRow("PCAN nominal timing keeps the data bit rate")
            << QJsonObject{{"defaultAdapter", "PCAN"}, {"canFd", true}, {"customTiming", "1,13,2,1"}}
            << QStringList{"customTiming", "defaultDataBitrate", "defaultDataSamplePoint"}
            << QStringList{"defaultBitrate", "defaultSamplePoint"};
        // One channel with J1939 is enough to bring up the address and interval rows although the
        // card says off. The rows specific to ISO-TP must not come along.
        QTest::newRow("transport off with a J1939 channel")
            << QJsonObject{{"canTransport", "关闭"}, {"canChannels", j1939Channel}}
            << QStringList{"canLocalAddress", "canTpIntervalMs"}
            << QStringList{"canIsoTpPairs", "canIsoTpRole", "canIsoTpPadding"};
        QTest::newRow("ISO-TP channel")
            << QJsonObject{{"canTransport", "关闭"}, {"canChannels", isoTpChannel}}
            << QStringList{"canLocalAddress", "canTpIntervalMs", "canIsoTpPairs", "canIsoTpRole", "canIsoTpPadding"}
            << QStringList();
        QTest::newRow("ISO-TP card")
            << QJsonObject{{"canTransport", "ISO-TP"}}
            << QStringList{"canLocalAddress", "canIsoTpPairs", "canIsoTpRole", "canIsoTpPadding"} << QStringList();
        // The maximum age row depends on there being a mapping; the spaces around the text do not
        // matter.
        QTest::newRow("initial state mapping")
            << QJsonObject{{"canTxInitialState", " 0x123 = 1 "}} << QStringList{"canTxInitialMaxAge"} << QStringList();
        // Spaces and a line break alone count as no mapping, so testing the raw string for
        // emptiness would give the wrong answer.
        QTest::newRow("blank initial state mapping")
            << QJsonObject{{"canTxInitialState", "  \n "}} << QStringList() << QStringList{"canTxInitialMaxAge"};
        // This adapter has its own timing row in place of customTiming, so the two must not appear
        // together.
        QTest::newRow("ZLG FD model")
            << QJsonObject{{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCANFD-200U"}, {"canFd", true}}
            << QStringList{"zlgModel", "defaultDeviceIndex", "defaultChannel", "defaultBitrate", "zlgCustomTiming",
                           "defaultDataBitrate", "canBrs", "listenOnly", "autoRecover"}
            << QStringList{"defaultSamplePoint", "customTiming", "zlgSamplePoint", "defaultDataSamplePoint"};
        // Unlike the PCAN row with a single group, one value here hides the nominal and the data
        // bit rate together. The FD switches remain.
        QTest::newRow("ZLG custom timing replaces the bit rates")
            << QJsonObject{{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCANFD-200U"}, {"canFd", true},
                           {"zlgCustomTiming", "0x00018B2E"}}
            << QStringList{"zlgCustomTiming", "canFd", "canBrs"}
            << QStringList{"defaultBitrate", "zlgSamplePoint", "defaultDataBitrate", "defaultDataSamplePoint"};
        // The list already names the channels, so a single channel number beside it would be a
        // second, competing setting.
        QTest::newRow("ZLG with an explicit list has no single channel")
            << QJsonObject{{"defaultAdapter", "ZLG"}, {"canChannels", channelList({"CAN0", "CAN1"})}}
            << QStringList{"zlgModel"} << QStringList{"defaultChannel"};
        QTest::newRow("SocketCAN")
            << QJsonObject{{"defaultAdapter", "SocketCAN"}, {"canFd", true}}
            << QStringList{"defaultBitrate", "defaultSamplePoint", "defaultDataBitrate", "defaultDataSamplePoint",
                           "autoRecover", "canFd"}
            << QStringList{"customTiming", "zlgCustomTiming", "listenOnly", "termination", "zlgModel"};
        // The stored canFd is true, yet this adapter shows no FD switch and no data phase rows:
        // what the adapter offers comes before what the card has stored.
        QTest::newRow("serial-line adapter")
            << QJsonObject{{"defaultAdapter", "slcan"}, {"canFd", true}}
            << QStringList{"defaultBitrate", "listenOnly"}
            << QStringList{"defaultSamplePoint", "canFd", "defaultDataBitrate", "canBrs", "customTiming"};
    }
    void canRowsFollowAdapterTransportAndTiming()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QStringList, shownKeys);
        QFETCH(QStringList, hiddenKeys);
        RowRulesPanel &panel = m_shared.get();
        panel.show(QStringLiteral("CanConfigCard"), properties);
        panel.expectRows(shownKeys, hiddenKeys);
    }

    // Shows a two-channel model first, then switches the adapter in place. The channel and bitrate
    // pointers are used again after the switch, so the update has to change the existing widgets
    // rather than rebuild them.
    void bitRateChoicesAndChannelRangeFollowTheAdapter()
    {
        RowRulesPanel &panel = m_shared.get();
        CanvasItem *card = panel.show(QStringLiteral("CanConfigCard"),
                                      QJsonObject{{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCANFD-200U"},
                                                  {"defaultChannel", 1}, {"defaultBitrate", "500k"}});
        auto *channel = panel.rowField<QSpinBox>(QStringLiteral("defaultChannel"));
        QVERIFY(channel);
        // Channels count from 0, so two of them give a maximum of 1, and the stored channel 1 is
        // still in range.
        QCOMPARE(channel->maximum(), 1);
        QCOMPARE(channel->value(), 1);
        auto *bitrate = panel.rowField<LumoraQt::ComboBox>(QStringLiteral("defaultBitrate"));
        QVERIFY(bitrate);
        QVERIFY(bitrate->count() > 0);
        QCOMPARE(selectedValue(bitrate), QStringLiteral("500k"));

        // Without a channel count every ZLG channel number is offered; the general presets return.
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        // The value is set on the card directly, not through the form, so the update on the next
        // line is what brings the widgets into step.
        card->setPropertyValue(QStringLiteral("defaultAdapter"), QStringLiteral("PCAN"));
        panel.editor.updateVisibility();
        QCOMPARE(channel->maximum(), 7);
        QStringList texts;
        for (int i = 0; i < bitrate->count(); ++i)
            texts.append(bitrate->itemText(i));
        // Comparing whole lists checks the order of the entries as well, and that none of the ZLG
        // choices are left behind.
        QCOMPARE(texts, CanAdapter::nominalBitratePresets());
        // Refilling the box and widening the range are not edits by the user, so they must not
        // report the form as modified or touch the stored channel.
        QCOMPARE(modified.count(), 0);
        QCOMPARE(card->propertyValue(QStringLiteral("defaultChannel")).toInt(), 1);
    }
};

TMSL_TEST_MAIN(TestRulesCards)
#include "tst_rules_cards.moc"
