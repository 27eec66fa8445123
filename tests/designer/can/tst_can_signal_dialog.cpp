// The CAN signal dialog as a picker: modes, preselection, connections, search, sample decoding,
// batch ticks, the bit map's clicks, the width rule and the error states.
#include "tests/designer/can/can_dialog_fixture.h"

#include <QApplication>
#include <QHeaderView>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Message 0x123 is not in the fixture's DBC, so it is listed only through this text. Its Speed
// shares a name with EngineData.Speed from the DBC, which lets the tests check which of the two a
// bare name finds.
const QString kMotorSignals = QStringLiteral("123 Torque : 0|8@1+ (1,0) [0|0] \"\"\n123 Speed : 8|8@1+ (1,0) [0|0] \"\"");

} // namespace

// Most tests build CanSignalDialog directly, without running it, set its search, sample or
// connection and read the labels and tables straight away. The last ones go through the choose
// functions, which are modal and need a driver. The fixture's DBC supplies four messages, listed
// as Status, EngineData, Wide and Transfer, and inline text adds to them. A selection carries
// connection, key, name and channel.
class CanSignalDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and data row. The theme is shared by the whole
    // process, so a test that stopped while it was dark would otherwise change the colours the
    // next one sees.
    void init()
    {
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
    }

    void modesShowTheirOwnParts_data()
    {
        // A limit above zero turns the picker into a batch picker whose button counts the ticks,
        // starting at 0. Edit mode has the four edit buttons and no connection box, and the
        // pickers have it the other way round.
        QTest::addColumn<bool>("editMode");
        QTest::addColumn<bool>("messageMode");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("okText");
        QTest::addColumn<bool>("connectionBox");
        QTest::addColumn<bool>("editButtons");
        QTest::addColumn<QString>("dbcOrigin");

        QTest::newRow("edit") << true << false << 0 << "canSignalEditor" << "CAN 信号编辑" << "保存" << false << true
                              << "DBC · 只读";
        QTest::newRow("signal") << false << false << 0 << "canSignalPicker" << "选择 CAN 信号" << "选用信号" << true
                                << false << "DBC";
        QTest::newRow("message") << false << true << 0 << "canSignalPicker" << "选择 CAN 报文" << "选用报文" << true
                                 << false << "DBC";
        QTest::newRow("batch") << false << false << 3 << "canSignalPicker" << "选择 CAN 信号" << "添加 0 路" << true
                               << false << "DBC";
    }

    void modesShowTheirOwnParts()
    {
        QFETCH(bool, editMode);
        QFETCH(bool, messageMode);
        QFETCH(int, limit);
        QFETCH(QString, objectName);
        QFETCH(QString, title);
        QFETCH(QString, okText);
        QFETCH(bool, connectionBox);
        QFETCH(bool, editButtons);
        QFETCH(QString, dbcOrigin);
        CanDialogFiles files;
        CanSignalDialog dialog(nullptr, {files.source(QStringLiteral("can1"), QString())}, DataRoute(),
                               QStringLiteral("Status.Ready"), editMode, nullptr, limit, messageMode);
        QCOMPARE(dialog.objectName(), objectName);
        QCOMPARE(dialog.titleLabel()->text(), title);
        QCOMPARE(okButton(&dialog)->text(), okText);
        QCOMPARE(dialogBox(&dialog, "canSignalConnection") != nullptr, connectionBox);
        for (const char *name : {"canSignalAdd", "canSignalEdit", "canSignalRemove", "canSignalEditText"})
            QCOMPARE(dialogButton(&dialog, name) != nullptr, editButtons);
        // Edit mode marks DBC rows as read-only in the origin column, since only inline signals
        // can be changed there.
        QCOMPARE(columnTexts(&dialog, 1).value(0), dbcOrigin);
        QCOMPARE(dialog.preferredSize(), QSize(1080, 620));
        QCOMPARE(columnTexts(&dialog, 0), QStringList({"Ready", "Fault", "Lamp", "Mode"}));
        // Tick boxes exist only in the batch picker; elsewhere the current row is the choice.
        QCOMPARE(signalTable(&dialog)->item(0, 0)->flags().testFlag(Qt::ItemIsUserCheckable), limit > 0);

        // A title given by the caller replaces the mode's own. The dialog also has to open with no
        // sources at all.
        CanSignalDialog titled(nullptr, {}, DataRoute(), QString(), editMode, nullptr, limit, messageMode,
                               QStringLiteral("初始状态"));
        QCOMPARE(titled.titleLabel()->text(), QStringLiteral("初始状态"));
    }

    void tableHasItsColumnsAndWidths()
    {
        CanDialogFiles files;
        CanSignalDialog dialog(nullptr, {files.source(QStringLiteral("can1"), QString())}, DataRoute(),
                               QStringLiteral("EngineData.Speed"), false, nullptr);
        LumoraQt::TableWidget *table = signalTable(&dialog);
        QStringList headers;
        for (int column = 0; column < table->columnCount(); ++column)
            headers << table->horizontalHeaderItem(column)->text();
        QCOMPARE(headers, QStringList({"信号", "定义来源", "起始位", "位长度", "字节序", "解析值"}));
        QList<int> widths;
        // The sixth column is left out because it stretches over the space that remains, so its
        // width depends on the dialog.
        for (int column = 0; column < 5; ++column)
            widths << table->horizontalHeader()->sectionSize(column);
        QCOMPARE(widths, QList<int>({185, 88, 68, 68, 108}));
        QCOMPARE(table->horizontalHeader()->minimumSectionSize(), 52);
        QVERIFY(table->horizontalHeader()->stretchLastSection());
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(table->alternatingRowColors());
        // EngineData has two 16 bit signals back to back, from bit 0 and from bit 16. Their values
        // are dashes as long as there is no sample.
        QCOMPARE(columnTexts(&dialog, 2), QStringList({"0", "16"}));
        QCOMPARE(columnTexts(&dialog, 3), QStringList({"16", "16"}));
        QCOMPARE(columnTexts(&dialog, 4), QStringList({"Intel", "Intel"}));
        QCOMPARE(columnTexts(&dialog, 5), QStringList({"—", "—"}));
        QCOMPARE(dialogEdit(&dialog, "canSignalSearch")->placeholderText(), QStringLiteral("搜索报文 ID / 名称 / 信号"));
        QCOMPARE(dialogEdit(&dialog, "canSignalSample")->placeholderText(),
                 QStringLiteral("HEX 数据或带 ID 的报文，如 01 20 或 201#0120"));
        QCOMPARE(dialogEdit(&dialog, "canSignalSample")->accessibleName(), QStringLiteral("样例报文"));
        QCOMPARE(messageBox(&dialog)->accessibleName(), QStringLiteral("报文 ID"));
    }

    void preselectionOpensMessageAndRow_data()
    {
        // The last two columns are the key and the name of the expected selection. For a signal
        // the key joins message and signal; in message mode the key is the identifier and the name
        // is the entry as listed, whichever signal row is current.
        QTest::addColumn<bool>("messageMode");
        QTest::addColumn<QString>("inlineText");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");

        QTest::newRow("DBC key") << false << kMotorSignals << "EngineData.Speed" << "0x300 · EngineData" << "Speed"
                                 << "EngineData.Speed" << "Speed";
        // Both messages have a Speed, and the bare name goes to the DBC one. The full key
        // 0x123.Speed in the next row is the way to reach the inline one.
        QTest::newRow("bare name: DBC before inline") << false << kMotorSignals << "Speed" << "0x300 · EngineData"
                                                      << "Speed" << "EngineData.Speed" << "Speed";
        QTest::newRow("inline key beats a bare name") << false << kMotorSignals << "0x123.Speed" << "0x123" << "Speed"
                                                      << "0x123.Speed" << "Speed";
        QTest::newRow("inline name") << false << kMotorSignals << "Torque" << "0x123" << "Torque" << "0x123.Torque"
                                     << "Torque";
        // A name that matches nothing opens the first message and its first row, so the dialog
        // still starts with a valid selection.
        QTest::newRow("unknown: first message") << false << kMotorSignals << "Nothing" << "0x201 · Status" << "Ready"
                                                << "Status.Ready" << "Ready";
        // The identifier is read as hex even without its prefix, so 201 finds 0x201.
        QTest::newRow("identifier text") << true << kMotorSignals << "201" << "0x201 · Status" << "Ready" << "0x201"
                                         << "0x201 · Status";
        QTest::newRow("message name") << true << kMotorSignals << "EngineData" << "0x300 · EngineData" << "Speed"
                                      << "0x300" << "0x300 · EngineData";
        QTest::newRow("inline identifier") << true << kMotorSignals << "0x123" << "0x123" << "Torque" << "0x123"
                                           << "0x123";
    }

    void preselectionOpensMessageAndRow()
    {
        QFETCH(bool, messageMode);
        QFETCH(QString, inlineText);
        QFETCH(QString, current);
        QFETCH(QString, message);
        QFETCH(QString, row);
        QFETCH(QString, key);
        QFETCH(QString, name);
        CanDialogFiles files;
        // The source's channel, CAN0, has to come back in the selection together with its
        // connection.
        CanSignalDialog dialog(nullptr, {files.source(QStringLiteral("can1"), inlineText, true, QStringLiteral("CAN0"))},
                               DataRoute(), current, false, nullptr, 0, messageMode);
        QCOMPARE(messageBox(&dialog)->currentText(), message);
        QCOMPARE(currentSignal(&dialog), row);
        const std::optional<CanSignalSelection> picked = dialog.selection();
        QVERIFY(picked);
        QCOMPARE(*picked, (CanSignalSelection{QStringLiteral("can1"), key, name, QStringLiteral("CAN0")}));
        QVERIFY(okButton(&dialog)->isEnabled());
    }

    void messagesListDbcThenInlineIdentifiers()
    {
        CanDialogFiles files;
        // The added line uses identifier 201, which the DBC already defines as Status. Extra
        // therefore joins that message as its fifth signal instead of making a new entry, and only
        // 0x123 is listed after the DBC messages.
        CanSignalDialog dialog(nullptr,
                               {files.source(QStringLiteral("can1"),
                                             kMotorSignals + QStringLiteral("\n201 Extra : 30|1@1+ (1,0) [0|0] \"\""))},
                               DataRoute(), QString(), false, nullptr);
        QCOMPARE(messageItems(&dialog), QStringList({"0x201 · Status", "0x300 · EngineData", "0x400 · Wide",
                                                     "0x18FF50E5 · Transfer", "0x123"}));
        QCOMPARE(columnTexts(&dialog, 0), QStringList({"Ready", "Fault", "Lamp", "Mode", "Extra"}));
        QCOMPARE(columnTexts(&dialog, 1), QStringList({"DBC", "DBC", "DBC", "DBC", "内联"}));
        // An inline signal is keyed by identifier even in a message that has a DBC name, so this
        // is 0x201.Extra and not Status.Extra.
        QCOMPARE(dialog.rows().constLast().key, QStringLiteral("0x201.Extra"));
        // The line is counted from zero in the inline text: Torque is 0, Speed 1 and Extra 2. A
        // row from the DBC has no such line and carries -1.
        QCOMPARE(dialog.rows().constLast().line, 2);
        QCOMPARE(dialog.rows().constFirst().line, -1);
        QCOMPARE(hintText(&dialog), QString());
    }

    void connectionItemsNameCardsAndChannels()
    {
        CanDialogFiles files;
        CanSignalSource plain = files.source(QStringLiteral("can1"), QString());
        // A title equal to the connection's own identifier is not repeated, so the entry reads
        // can1 and not can1 · can1.
        plain.properties.insert(QStringLiteral("title"), QStringLiteral("can1"));
        CanSignalSource motor0 = files.source(QStringLiteral("can2"), QString(), true, QStringLiteral("CAN0"));
        motor0.properties.insert(QStringLiteral("title"), QStringLiteral("Motor"));
        CanSignalSource motor1 = files.source(QStringLiteral("can2"), QString(), true, QStringLiteral("CAN1"));
        motor1.label = QStringLiteral("CAN1 · Rear");
        // Two sources share the connection can2, so the route's channel has to decide between
        // them. CAN1 selects the third entry.
        CanSignalDialog dialog(nullptr, {plain, motor0, motor1}, DataRoute{QStringLiteral("can2"), QStringLiteral("CAN1")},
                               QString(), false, nullptr);
        LumoraQt::ComboBox *box = dialogBox(&dialog, "canSignalConnection");
        QCOMPARE(box->itemText(0), QStringLiteral("can1"));
        QCOMPARE(box->itemText(1), QStringLiteral("Motor · can2 · CAN0"));
        QCOMPARE(box->itemText(2), QStringLiteral("can2 · CAN1 · Rear"));
        QCOMPARE(box->itemData(1).toString(), QStringLiteral("can2"));
        QCOMPARE(box->currentIndex(), 2);
        QVERIFY(box->isEnabled());
        QCOMPARE(box->accessibleName(), QStringLiteral("来源连接"));

        // Without a channel the first entry of the connection is taken, here index 1. A connection
        // that is not listed falls back to index 0, and a single source disables the box because
        // there is nothing to choose.
        CanSignalDialog anyChannel(nullptr, {plain, motor0, motor1}, DataRoute{QStringLiteral("can2"), QString()},
                                   QString(), false, nullptr);
        QCOMPARE(dialogBox(&anyChannel, "canSignalConnection")->currentIndex(), 1);
        CanSignalDialog unknown(nullptr, {plain, motor0}, DataRoute{QStringLiteral("can9"), QString()}, QString(),
                                false, nullptr);
        QCOMPARE(dialogBox(&unknown, "canSignalConnection")->currentIndex(), 0);
        CanSignalDialog single(nullptr, {motor0}, DataRoute(), QString(), false, nullptr);
        QVERIFY(!dialogBox(&single, "canSignalConnection")->isEnabled());
    }

    void searchFiltersMessagesAndRows()
    {
        CanDialogFiles files;
        CanSignalDialog dialog(nullptr, {files.source(QStringLiteral("can1"), kMotorSignals)}, DataRoute(), QString(),
                               false, nullptr);
        QLineEdit *search = dialogEdit(&dialog, "canSignalSearch");
        // The search trims its text and ignores case. It matches one signal of EngineData here, so
        // the other signal is filtered out of the table.
        search->setText(QStringLiteral("  rPm "));
        QCOMPARE(messageItems(&dialog), QStringList({"0x300 · EngineData"}));
        QCOMPARE(columnTexts(&dialog, 0), QStringList({"EngineRPM"}));
        QCOMPARE(hintText(&dialog), QString());

        // A match on the message itself keeps all its signals, in contrast to a match on a signal
        // name.
        search->setText(QStringLiteral("0x300"));
        QCOMPARE(messageItems(&dialog), QStringList({"0x300 · EngineData"}));
        QCOMPARE(columnTexts(&dialog, 0), QStringList({"Speed", "EngineRPM"}));

        search->setText(QStringLiteral("speed"));
        QCOMPARE(messageItems(&dialog), QStringList({"0x300 · EngineData", "0x123"}));
        QCOMPARE(messageBox(&dialog)->currentText(), QStringLiteral("0x300 · EngineData"));
        QCOMPARE(columnTexts(&dialog, 0), QStringList({"Speed"}));
        // The table stays filtered when another listed message is chosen: 0x123 shows Speed but
        // not Torque.
        messageBox(&dialog)->setCurrentIndex(1);
        QCOMPARE(columnTexts(&dialog, 0), QStringList({"Speed"}));
        QCOMPARE(dialog.rows().constFirst().key, QStringLiteral("0x123.Speed"));

        // With nothing listed, the box is disabled, there is no selection and OK cannot be
        // pressed. Clearing the search must recover from this state, and with no message left to
        // keep it starts again at the first one.
        search->setText(QStringLiteral("nothing like it"));
        QCOMPARE(messageBox(&dialog)->count(), 0);
        QVERIFY(!messageBox(&dialog)->isEnabled());
        QCOMPARE(signalTable(&dialog)->rowCount(), 0);
        QCOMPARE(hintText(&dialog), QStringLiteral("没有匹配的报文或信号"));
        QVERIFY(!dialog.selection());
        QVERIFY(!okButton(&dialog)->isEnabled());

        // The message shown before stays current when the search lists it again.
        search->clear();
        QCOMPARE(messageBox(&dialog)->currentText(), QStringLiteral("0x201 · Status"));
        // The entry is the last of five, and it still matches "e" through Torque. Since Status
        // matches too, through Ready, a list that simply went back to its first entry would show
        // 0x201 here.
        messageBox(&dialog)->setCurrentIndex(4);
        search->setText(QStringLiteral("e"));
        QCOMPARE(messageBox(&dialog)->currentText(), QStringLiteral("0x123"));
    }

    void connectionSwitchKeepsTheMessage()
    {
        CanDialogFiles files;
        // The three sources differ in what they know: a has only the DBC, b has the DBC and the
        // inline signals, and c has only the inline signals.
        CanSignalDialog dialog(nullptr,
                               {files.source(QStringLiteral("a"), QString()), files.source(QStringLiteral("b"), kMotorSignals),
                                files.source(QStringLiteral("c"), kMotorSignals, false)},
                               DataRoute(), QStringLiteral("EngineData.EngineRPM"), false, nullptr);
        LumoraQt::ComboBox *connection = dialogBox(&dialog, "canSignalConnection");
        connection->setCurrentIndex(1);
        QCOMPARE(messageBox(&dialog)->currentText(), QStringLiteral("0x300 · EngineData"));
        QCOMPARE(dialog.selection()->connection, QStringLiteral("b"));
        // The inline message is known to b and c but not to a. It survives the switch to c, where
        // it is the only entry, and the switch to a then falls back to the first message.
        messageBox(&dialog)->setCurrentIndex(4);
        QCOMPARE(messageBox(&dialog)->currentText(), QStringLiteral("0x123"));
        connection->setCurrentIndex(2);
        QCOMPARE(messageItems(&dialog), QStringList({"0x123"}));
        QCOMPARE(columnTexts(&dialog, 0), QStringList({"Torque", "Speed"}));
        connection->setCurrentIndex(0);
        QCOMPARE(messageBox(&dialog)->currentText(), QStringLiteral("0x201 · Status"));
    }

    void sampleDecodesTheCurrentMessage_data()
    {
        // Current and search set up the dialog, sample is what the user types, and the rest is
        // what has to be shown. The map has as many rows as the message is defined with, or as the
        // sample has bytes if that is more.
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("mapBytes");

        // Byte 0 is 01, so Ready, bit 0, is 1. Byte 1 is 20, whose bit 5 is the lamp. Mode lies in
        // byte 2, which the sample lacks, so it is reported as too short instead of being read as
        // zero.
        QTest::newRow("frame of the current message")
            << "Status.Ready" << "" << "201#0120" << "0x201 · Status" << "CAN · 样例 2 字节 · 定义 8 字节"
            << QStringList({"1", "0", "1", "样例过短"}) << 8;
        QTest::newRow("frame of another listed message switches")
            << "EngineData.Speed" << "" << "201#0120" << "0x201 · Status" << "CAN · 样例 2 字节 · 定义 8 字节"
            << QStringList({"1", "0", "1", "样例过短"}) << 8;
        QTest::newRow("monitor line") << "EngineData.Speed" << "" << "0x201 [3] 01 20 01" << "0x201 · Status"
                                      << "CAN · 样例 3 字节 · 定义 8 字节"
                                      << QStringList({"1", "0", "1", "1 step · Run"}) << 8;
        // The search text hides Status, so the sample's identifier cannot be followed. The current
        // message stays, its values stay dashes and the status names the mismatch.
        QTest::newRow("frame of a message hidden by the search")
            << "EngineData.Speed" << "engine" << "201#0120" << "0x300 · EngineData" << "样例 ID 0x201 与当前报文不匹配"
            << QStringList({"—", "—"}) << 8;
        // Bytes without an identifier are decoded with the current message. Speed reads 01 20 as
        // 0x2001, 8193, and 8193 times 0.5 is 4096.5. EngineRPM is signed, so FF FF is -1, and the
        // offset -5 makes it -6.
        QTest::newRow("bare bytes apply to any message")
            << "EngineData.Speed" << "" << "01 20 FF FF" << "0x300 · EngineData" << "CAN · 样例 4 字节 · 定义 8 字节"
            << QStringList({"4096.5 km/h", "-6 rpm"}) << 8;
        QTest::newRow("too short for one signal")
            << "EngineData.Speed" << "" << "01 20" << "0x300 · EngineData" << "CAN · 样例 2 字节 · 定义 8 字节"
            << QStringList({"4096.5 km/h", "样例过短"}) << 8;
        QTest::newRow("value table text") << "Status.Mode" << "" << "00 00 00" << "0x201 · Status"
                                          << "CAN · 样例 3 字节 · 定义 8 字节"
                                          << QStringList({"0", "0", "0", "0 step · Off"}) << 8;
        // The map grows from 8 to 10 rows to show the whole sample. Mode reads 3, which has no
        // text in the value table, so only number and unit appear.
        QTest::newRow("longer than defined") << "Status.Mode" << "" << "01 02 03 04 05 06 07 08 09 0A"
                                             << "0x201 · Status" << "CAN · 样例 10 字节 · 定义 8 字节"
                                             << QStringList({"1", "0", "0", "3 step"}) << 10;
        QTest::newRow("not hex") << "Status.Ready" << "" << "zz" << "0x201 · Status"
                                 << "请输入完整的 HEX 字节，最多 4096 字节" << QStringList({"—", "—", "—", "—"}) << 8;
        // A remote frame has a valid identifier but no data, so it gets a message of its own
        // rather than the one for bad hex.
        QTest::newRow("remote frame") << "Status.Ready" << "" << QStringLiteral("201#") + QLatin1Char('R') << "0x201 · Status"
                                      << "远程帧或错误帧没有可解析的数据" << QStringList({"—", "—", "—", "—"}) << 8;
        // Nine bytes after a single # are too many for a classic frame. The same identifier with
        // ## and a flags digit would make it CAN FD.
        QTest::newRow("classic too long") << "Status.Ready" << "" << "201#010203040506070809" << "0x201 · Status"
                                          << "CAN 数据最多 8 字节，CAN FD 请用 ID##标志数据"
                                          << QStringList({"—", "—", "—", "—"}) << 8;
        QTest::newRow("no sample") << "Status.Ready" << "" << "" << "0x201 · Status"
                                   << "CAN · 定义 8 字节 · 单元格显示位编号" << QStringList({"—", "—", "—", "—"})
                                   << 8;
        QTest::newRow("CAN FD message") << "Wide.Big" << "" << "" << "0x400 · Wide"
                                        << "CAN FD · 定义 64 字节 · 单元格显示位编号" << QStringList({"—", "—"}) << 64;
        // After ## comes one flags digit, here 1, and then the data 01 02. That makes two bytes:
        // Big reads 1, and Ratio reaches past the end.
        QTest::newRow("FD frame") << "Wide.Big" << "" << "400##10102" << "0x400 · Wide"
                                  << "CAN FD · 样例 2 字节 · 定义 64 字节" << QStringList({"1", "样例过短"}) << 64;
        // A definition of 100 bytes is longer than the 64 a CAN FD frame can hold, so the status
        // names a transport protocol instead.
        QTest::newRow("J1939 message") << "Transfer.Load" << "" << "" << "0x18FF50E5 · Transfer"
                                       << "TP · 定义 100 字节 · 单元格显示位编号" << QStringList({"—"}) << 100;
        // With no message listed, a sample with an identifier is still reported as a mismatch,
        // while bare bytes have nothing to be compared with and leave the status empty. The map
        // has no rows in either case.
        QTest::newRow("nothing listed") << "" << "no such thing" << "201#01" << ""
                                        << "样例 ID 0x201 与当前报文不匹配" << QStringList() << 0;
        QTest::newRow("bare bytes with nothing listed") << "" << "no such thing" << "01" << "" << "" << QStringList()
                                                        << 0;
    }

    void sampleDecodesTheCurrentMessage()
    {
        QFETCH(QString, current);
        QFETCH(QString, search);
        QFETCH(QString, sample);
        QFETCH(QString, message);
        QFETCH(QString, status);
        QFETCH(QStringList, values);
        QFETCH(int, mapBytes);
        CanDialogFiles files;
        CanSignalDialog dialog(nullptr, {files.source(QStringLiteral("can1"), QString())}, DataRoute(), current, false,
                               nullptr);
        // The search goes in before the sample, because a sample's identifier is looked up among
        // the messages listed at that moment.
        dialogEdit(&dialog, "canSignalSearch")->setText(search);
        dialogEdit(&dialog, "canSignalSample")->setText(sample);
        QCOMPARE(messageBox(&dialog)->currentText(), message);
        QCOMPARE(namedLabelText(&dialog, "canSignalSampleStatus"), status);
        QCOMPARE(columnTexts(&dialog, 5), values);
        QCOMPARE(dialog.findChild<BitMapView *>(QStringLiteral("canSignalBits"))->model()->rowCount(), mapBytes);
    }

    void bitMapShowsTheSampleBytes()
    {
        CanDialogFiles files;
        CanSignalDialog dialog(nullptr, {files.source(QStringLiteral("can1"), QString())}, DataRoute(),
                               QStringLiteral("Status.Lamp"), false, nullptr);
        auto *map = dialog.findChild<BitMapView *>(QStringLiteral("canSignalBits"));
        QCOMPARE(map->model()->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("字节 1"));
        // The sample supplies two bytes, so the headers of rows 0 and 1 gain a value and row 2
        // keeps its plain text. Columns run from bit 7 on the left down to bit 0, which puts bit 5
        // in column 2, and 0x20 has just that bit set.
        dialogEdit(&dialog, "canSignalSample")->setText(QStringLiteral("201#0120"));
        QCOMPARE(map->model()->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("字节 1 · 20"));
        QCOMPARE(map->model()->headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("字节 2"));
        // Byte 1, bit 5 (column 2) is the lamp's bit.
        QCOMPARE(map->model()->index(1, 2).data(Qt::DisplayRole).toString(), QStringLiteral("1"));
        QCOMPARE(currentSignal(&dialog), QStringLiteral("Lamp"));
    }

    void bitMapFollowsTheTheme()
    {
        CanDialogFiles files;
        CanSignalDialog dialog(nullptr, {files.source(QStringLiteral("can1"), QString())}, DataRoute(),
                               QStringLiteral("Status.Lamp"), false, nullptr);
        // The colour is read from the model anew on each call, so the comparisons show whether an
        // open dialog follows a theme change without being built again.
        const auto lampColour = [&dialog] {
            auto *map = dialog.findChild<BitMapView *>(QStringLiteral("canSignalBits"));
            return map->model()->index(1, 2).data(Qt::BackgroundRole).value<QBrush>().color();
        };
        QCOMPARE(lampColour(), QColor(0xCF, 0xEF, 0xE9));
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Dark);
        QCOMPARE(lampColour(), QColor(0x21, 0x4B, 0x49));
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        QCOMPARE(lampColour(), QColor(0xCF, 0xEF, 0xE9));
    }

    void detailsDescribeTheSignal_data()
    {
        // Unit and range appear only when the signal has them. Torque has an empty unit and the
        // range [0|0], which counts as no range, so its text ends with the offset.
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("details");

        QTest::newRow("unsigned with unit and range")
            << "EngineData.Speed" << "EngineData.Speed · 无符号 · 比例 0.5 · 偏移 0 · 单位 km/h · 范围 0～250";
        QTest::newRow("signed") << "EngineData.EngineRPM"
                                << "EngineData.EngineRPM · 有符号 · 比例 1 · 偏移 -5 · 单位 rpm · 范围 0～8000";
        QTest::newRow("float, no range") << "Wide.Ratio" << "Wide.Ratio · Float32 · 比例 1 · 偏移 0";
        QTest::newRow("inline") << "0x123.Torque" << "0x123.Torque · 无符号 · 比例 1 · 偏移 0";
    }

    void detailsDescribeTheSignal()
    {
        QFETCH(QString, current);
        QFETCH(QString, details);
        CanDialogFiles files;
        CanSignalDialog dialog(nullptr, {files.source(QStringLiteral("can1"), kMotorSignals)}, DataRoute(), current,
                               false, nullptr);
        QCOMPARE(namedLabelText(&dialog, "canSignalDetails"), details);
        // When the search leaves no row, the details must be cleared too, or they would describe a
        // signal that is no longer listed.
        dialogEdit(&dialog, "canSignalSearch")->setText(QStringLiteral("no such thing"));
        QCOMPARE(namedLabelText(&dialog, "canSignalDetails"), QString());
    }

    void batchKeepsTicksUpToTheLimit()
    {
        CanDialogFiles files;
        CanSignalDialog dialog(nullptr,
                               {files.source(QStringLiteral("a"), QString()),
                                files.source(QStringLiteral("b"), QString(), true, QStringLiteral("CAN1"))},
                               DataRoute(), QString(), false, nullptr, 2);
        LumoraQt::TableWidget *table = signalTable(&dialog);
        QVERIFY(!okButton(&dialog)->isEnabled());
        table->item(0, 0)->setCheckState(Qt::Checked);
        table->item(1, 0)->setCheckState(Qt::Checked);
        QCOMPARE(okButton(&dialog)->text(), QStringLiteral("添加 2 路"));
        QVERIFY(okButton(&dialog)->isEnabled());
        // The limit is 2 and both places are taken, so the third tick is undone at once. The
        // current row stays at 1, the row of the last tick that was accepted.
        table->item(2, 0)->setCheckState(Qt::Checked);
        QCOMPARE(table->item(2, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(dialog.batch().size(), 2);
        QCOMPARE(table->currentRow(), 1);

        // Taking a tick away frees a place. The row stays current all the same, because the ticks
        // and the current row are separate things.
        table->item(1, 0)->setCheckState(Qt::Unchecked);
        QCOMPARE(okButton(&dialog)->text(), QStringLiteral("添加 1 路"));
        QCOMPARE(table->currentRow(), 1);

        LumoraQt::ComboBox *connection = dialogBox(&dialog, "canSignalConnection");
        // Both connections list the same signals in the same table widget, so the ticks have to be
        // kept per connection. Row 0, ticked under a, shows no tick under b, while the count on
        // the button covers both.
        connection->setCurrentIndex(1);
        QCOMPARE(table->item(0, 0)->checkState(), Qt::Unchecked);
        table->item(2, 0)->setCheckState(Qt::Checked);
        QCOMPARE(okButton(&dialog)->text(), QStringLiteral("添加 2 路"));
        connection->setCurrentIndex(0);
        // Back on a, its own tick returns and the Lamp tick made under b does not show. The batch
        // holds both, each with the connection and channel it was ticked under.
        QCOMPARE(table->item(0, 0)->checkState(), Qt::Checked);
        QCOMPARE(table->item(1, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(table->item(2, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(dialog.batch(),
                 (QList<CanSignalSelection>{{"a", "Status.Ready", "Ready", ""}, {"b", "Status.Lamp", "Lamp", "CAN1"}}));

        // A double click neither ticks nor accepts.
        dialog.show();
        // The signal is sent directly rather than by mouse, so this checks the dialog's reaction
        // to it alone. The result stays 0, which means that the dialog was neither accepted nor
        // closed.
        Q_EMIT table->cellDoubleClicked(1, 0);
        QCOMPARE(dialog.batch().size(), 2);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
    }

    void bitClicksPickTheRowOfThatBit()
    {
        CanDialogFiles files;
        // A covers bits 0 to 7 and B bits 4 to 11, so bits 4 to 7 belong to both.
        CanSignalDialog dialog(nullptr,
                               {files.source(QStringLiteral("can1"),
                                             QStringLiteral("123 A : 0|8@1+ (1,0) [0|0] \"\"\n123 B : 4|8@1+ (1,0) [0|0] \"\""),
                                             false)},
                               DataRoute(), QStringLiteral("B"), false, nullptr);
        auto *map = dialog.findChild<BitMapView *>(QStringLiteral("canSignalBits"));
        QCOMPARE(currentSignal(&dialog), QStringLiteral("B"));
        // Bit 5 is in both signals and B is current, so the row stays. After a click on bit 2,
        // which is in A alone, the same bit 5 keeps A: on shared bits the current signal has
        // priority.
        Q_EMIT map->bitClicked(5);
        QCOMPARE(currentSignal(&dialog), QStringLiteral("B"));
        Q_EMIT map->bitClicked(2);
        QCOMPARE(currentSignal(&dialog), QStringLiteral("A"));
        Q_EMIT map->bitClicked(5);
        QCOMPARE(currentSignal(&dialog), QStringLiteral("A"));
        Q_EMIT map->bitClicked(10);
        QCOMPARE(currentSignal(&dialog), QStringLiteral("B"));
        // No signal covers bit 40, so the click leaves the current row and its details as they
        // are.
        Q_EMIT map->bitClicked(40);
        QCOMPARE(currentSignal(&dialog), QStringLiteral("B"));
        QCOMPARE(namedLabelText(&dialog, "canSignalDetails"), QStringLiteral("0x123.B · 无符号 · 比例 1 · 偏移 0"));
    }

    void narrowPanelStacksBitMapAndTable_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("stacked");
        // The two widths lie on either side of the limit: 849 still stacks the parts and 850 is
        // the first width that puts them side by side.
        QTest::newRow("849") << 849 << true;
        QTest::newRow("850") << 850 << false;
    }

    void narrowPanelStacksBitMapAndTable()
    {
        QFETCH(int, width);
        QFETCH(bool, stacked);
        CanDialogFiles files;
        CanSignalDialog dialog(nullptr, {files.source(QStringLiteral("can1"), QString())}, DataRoute(), QString(),
                               false, nullptr);
        dialog.setPreferredSize(QSize(width, 620));
        // The dialog is made much larger than the panel so that the panel can take its preferred
        // width, which is checked before any position is compared.
        dialog.resize(1400, 900);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The size differs by a pixel because a resize to the present size would send no resize
        // event. The events are then processed so that the layout is final before it is measured.
        dialog.resize(1401, 901);
        QApplication::processEvents();
        QCOMPARE(dialog.widget()->width(), width);
        auto *map = dialog.findChild<BitMapView *>(QStringLiteral("canSignalBits"));
        const QPoint mapCorner = map->mapTo(dialog.widget(), QPoint(0, 0));
        const QPoint tableCorner = signalTable(&dialog)->mapTo(dialog.widget(), QPoint(0, 0));
        // Half the map's height or width is used as the mark, so margins and headers do not
        // matter. Stacked, the table starts below the map's middle; side by side, it starts to the
        // right of it.
        QCOMPARE(tableCorner.y() > mapCorner.y() + map->height() / 2, stacked);
        QCOMPARE(tableCorner.x() > mapCorner.x() + map->width() / 2, !stacked);
    }

    void errorsBlockPicksButShowWhatThereIs()
    {
        CanDialogFiles files;
        CanSignalSource broken = files.source(QStringLiteral("can1"), kMotorSignals);
        const QString missing = files.dir.filePath(QStringLiteral("missing.dbc"));
        broken.properties.insert(QStringLiteral("dbcFile"), missing);
        // The DBC file does not exist, but the inline message is still listed and its row made
        // current, so the user can see what is there. The error nevertheless blocks the selection,
        // the OK button and validate().
        CanSignalDialog dialog(nullptr, {broken}, DataRoute(), QStringLiteral("Speed"), false, nullptr);
        QCOMPARE(hintText(&dialog), QStringLiteral("无法读取 DBC 文件: %1").arg(missing));
        QCOMPARE(messageItems(&dialog), QStringList({"0x123"}));
        QCOMPARE(currentSignal(&dialog), QStringLiteral("Speed"));
        QVERIFY(!dialog.selection());
        QVERIFY(!okButton(&dialog)->isEnabled());
        QVERIFY(!dialog.validate());

        // In a batch the same error takes the tick boxes away, so nothing can be gathered from a
        // source with a problem.
        CanSignalDialog batch(nullptr, {broken}, DataRoute(), QString(), false, nullptr, 2);
        QVERIFY(!signalTable(&batch)->item(0, 0)->flags().testFlag(Qt::ItemIsUserCheckable));

        // Lines are counted from 1 in the message and the comment line counts as well, so the bad
        // line is number 2. The four DBC messages remain listed. Only the start of the hint is
        // compared, since the rest is the reason given for the line.
        CanSignalSource badLine = files.source(QStringLiteral("can1"), QStringLiteral("# heading\n123 broken line"));
        CanSignalDialog unreadable(nullptr, {badLine}, DataRoute(), QString(), false, nullptr);
        QVERIFY2(hintText(&unreadable).startsWith(QStringLiteral("CAN 信号第 2 行: ")), qPrintable(hintText(&unreadable)));
        QCOMPARE(messageBox(&unreadable)->count(), 4);
        QVERIFY(!unreadable.selection());

        // The inline line defines Ready again in message 0x201, where the DBC already has it. Both
        // rows are shown so that the clash can be seen, and the preselection lands on the inline
        // one, row 4.
        CanSignalSource twice = files.source(QStringLiteral("can1"), QStringLiteral("201 Ready : 40|1@1+ (1,0) [0|1] \"\""));
        CanSignalDialog duplicate(nullptr, {twice}, DataRoute(), QStringLiteral("Ready"), false, nullptr);
        QCOMPARE(hintText(&duplicate), QStringLiteral("CAN 信号 Ready 定义了两次"));
        QCOMPARE(columnTexts(&duplicate, 0), QStringList({"Ready", "Fault", "Lamp", "Mode", "Ready"}));
        QCOMPARE(signalTable(&duplicate)->currentRow(), 4);
        QVERIFY(!duplicate.selection());

        CanSignalDialog empty(nullptr, {}, DataRoute(), QString(), false, nullptr);
        QCOMPARE(hintText(&empty), QStringLiteral("请先加载 DBC 或定义 CAN 信号"));
        QVERIFY(!messageBox(&empty)->isEnabled());
        QVERIFY(!dialogBox(&empty, "canSignalConnection")->isEnabled());
        QVERIFY(!empty.selection());
    }

    void pickersReturnTheirPick()
    {
        CanDialogFiles files;
        // The first card has two channels and becomes two entries of the connection box, the
        // second of them with its channel name. The other card has no channels and makes a single
        // entry.
        const QJsonArray widgets{
            canCardWith(QStringLiteral("can1"),
                    QJsonObject{{QStringLiteral("title"), QStringLiteral("Motor")},
                                {QStringLiteral("dbcFile"), files.dbc},
                                {QStringLiteral("canChannels"),
                                 QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("CAN0")}},
                                            QJsonObject{{QStringLiteral("id"), QStringLiteral("CAN1")},
                                                        {QStringLiteral("name"), QStringLiteral("Rear")}}}}}),
            canCardWith(QStringLiteral("can2"), QJsonObject{{QStringLiteral("canSignals"),
                                                         QStringLiteral("123 Torque : 0|8@1+ (1,0) [0|0] \"\"")}})};
        const DataRoute rear{QStringLiteral("can1"), QStringLiteral("CAN1")};

        QStringList connections;
        ModalDialogDriver signalDriver([&](QDialog *dialog) {
            auto *box = dialogBox(dialog, "canSignalConnection");
            for (int i = 0; i < box->count(); ++i)
                connections << box->itemText(i);
            acceptDialog(dialog);
        });
        const std::optional<CanSignalSelection> speed =
            chooseCanSignal(nullptr, widgets, rear, QStringLiteral("EngineData.Speed"), nullptr, false);
        QVERIFY(signalDriver.answered());
        QCOMPARE(connections, QStringList({"Motor · can1 · CAN0", "Motor · can1 · CAN1 · Rear", "can2"}));
        QCOMPARE(speed, (CanSignalSelection{"can1", "EngineData.Speed", "Speed", "CAN1"}));

        connections.clear();
        ModalDialogDriver routeDriver([&](QDialog *dialog) {
            auto *box = dialogBox(dialog, "canSignalConnection");
            for (int i = 0; i < box->count(); ++i)
                connections << box->itemText(i);
            acceptDialog(dialog);
        });
        // The last argument is true here and false in the call above. With true the box offers
        // nothing but the route's own connection and channel; with false it offers all three
        // entries.
        const std::optional<CanSignalSelection> message =
            chooseCanMessage(nullptr, widgets, rear, QStringLiteral("201"), nullptr, true);
        QCOMPARE(connections, QStringList({"Motor · can1 · CAN1 · Rear"}));
        QCOMPARE(message, (CanSignalSelection{"can1", "0x201", "0x201 · Status", "CAN1"}));

        ModalDialogDriver batchDriver([](QDialog *dialog) {
            LumoraQt::TableWidget *table = signalTable(dialog);
            table->item(3, 0)->setCheckState(Qt::Checked);
            dialogBox(dialog, "canSignalConnection")->setCurrentIndex(2);
            // The table is the same widget after the connection switch but its rows are new, so
            // the item is fetched again. Row 0 is now Torque of can2, and the batch spans both
            // connections.
            table->item(0, 0)->setCheckState(Qt::Checked);
            acceptDialog(dialog);
        });
        const QList<CanSignalSelection> batch =
            chooseCanSignals(nullptr, widgets, DataRoute{QStringLiteral("can1"), QStringLiteral("CAN0")}, 4, nullptr);
        QCOMPARE(batch, (QList<CanSignalSelection>{{"can1", "Status.Mode", "Mode", "CAN0"},
                                                   {"can2", "0x123.Torque", "Torque", ""}}));

        ModalDialogDriver cancelDriver([](QDialog *dialog) {
            signalTable(dialog)->item(0, 0)->setCheckState(Qt::Checked);
            cancelDialog(dialog);
        });
        // A tick made before the cancel must not leak into the result, so the list comes back
        // empty.
        QVERIFY(chooseCanSignals(nullptr, widgets, DataRoute(), 4, nullptr).isEmpty());
        QVERIFY(cancelDriver.answered());
        ModalDialogDriver cancelSignal([](QDialog *dialog) { cancelDialog(dialog); });
        QVERIFY(!chooseCanSignal(nullptr, widgets, rear, QString(), nullptr, true));
        QVERIFY(cancelSignal.answered());
    }

    void doubleClickAcceptsOnlyWhileOkIsEnabled()
    {
        CanDialogFiles files;
        const QJsonArray widgets{
            canCardWith(QStringLiteral("can1"), QJsonObject{{QStringLiteral("dbcFile"), files.dbc}})};
        // A real double click makes its row current first.
        ModalDialogDriver accepting([](QDialog *dialog) {
            // The double-click handler accepts what is current, so row 1 has to be current for
            // Fault to be returned; otherwise the dialog would return the first row, Ready.
            signalTable(dialog)->setCurrentCell(1, 0);
            Q_EMIT signalTable(dialog)->cellDoubleClicked(1, 0);
        });
        const std::optional<CanSignalSelection> fault =
            chooseCanSignal(nullptr, widgets, DataRoute(), QString(), nullptr, false);
        QVERIFY(accepting.answered());
        QVERIFY(!accepting.forcedClosed());
        QCOMPARE(fault, (CanSignalSelection{"can1", "Status.Fault", "Fault", ""}));

        // A is defined twice in message 0x123, which is an error and keeps OK disabled. A
        // double-click must not get round that, so the dialog has to stay visible with result 0.
        const QJsonArray broken{canCardWith(
            QStringLiteral("can1"),
            QJsonObject{{QStringLiteral("canSignals"), QStringLiteral("123 A : 0|8@1+ (1,0) [0|0] \"\"\n"
                                                                      "123 B : 0|8@1+ (1,0) [0|0] \"\"\n"
                                                                      "123 A : 8|8@1+ (1,0) [0|0] \"\"")}})};
        bool stayedOpen = false;
        ModalDialogDriver refusing([&](QDialog *dialog) {
            Q_EMIT signalTable(dialog)->cellDoubleClicked(0, 0);
            stayedOpen = dialog->isVisible() && dialog->result() == 0;
            cancelDialog(dialog);
        });
        QVERIFY(!chooseCanSignal(nullptr, broken, DataRoute(), QString(), nullptr, false));
        QVERIFY(stayedOpen);
    }

    void paintsInBothThemes()
    {
        CanDialogFiles files;
        QWidget window;
        // The window is wider than the dialog's preferred 1080, so the panel can take its full
        // width, as the last check expects.
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CanSignalDialog dialog(nullptr,
                               {files.source(QStringLiteral("can1"), kMotorSignals, true, QStringLiteral("CAN0")),
                                files.source(QStringLiteral("can2"), QString())},
                               DataRoute(), QStringLiteral("Status.Lamp"), false, &window);
        // The sample's identifier is that of the message already open, so the values are filled in
        // and Lamp stays the current row.
        dialogEdit(&dialog, "canSignalSample")->setText(QStringLiteral("201#0120"));
        dialog.show();
        savePictures(&window, QStringLiteral("can_signal_dialog"));
        QCOMPARE(currentSignal(&dialog), QStringLiteral("Lamp"));
        QCOMPARE(dialog.widget()->width(), 1080);
    }
};

TMSL_TEST_MAIN(CanSignalDialogTest)
#include "tst_can_signal_dialog.moc"
