/*
 * Checks the table that shows and edits the registers of a simulated Modbus slave. At design time
 * the widget gets a card's JSON through showDesign, and edits come back as text from
 * initialValues. At run time it binds to the slave held by a TCP card of the started project, and
 * a client peer acts as the master to check both directions. An edit is made by setting a cell's
 * text, which the widget then parses and either stores or reverts.
 */
#include "widgets/tables/modbus_slave_table.h"

#include "comm/comm_hub.h"
#include "comm/modbus/modbus_slave.h"
#include "kit/button/button.h"
#include "kit/view/item_views.h"
#include "runtime/runtime_context.h"
#include "tests/support/modbus_client_peer.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"
#include "tests/widgets/cards/card_fixture.h"
#include "widgets/cards/link_cards.h"

#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Gives null unless a WidgetFactoryScope is alive. The assets folder is where a card's map file
// name is looked up.
std::unique_ptr<ModbusSlaveTableWidget> slaveTable(const QJsonObject &properties, const QString &assets = {})
{
    return std::unique_ptr<ModbusSlaveTableWidget>(
        qobject_cast<ModbusSlaveTableWidget *>(buildHmiWidget("ModbusSlaveTable", properties, nullptr, assets)));
}

// A card with 100 holding registers and 10 entries in each other area. All areas start at 0, so
// row numbers and addresses are the same in these tests. init takes entries such as hr4=65535, one
// to a line.
QJsonObject slaveCard(const QString &init = {}, const QString &mapFile = {})
{
    return QJsonObject{{"slaveCoStart", 0}, {"slaveCoCount", 10}, {"slaveDiStart", 0},  {"slaveDiCount", 10},
                       {"slaveHrStart", 0}, {"slaveHrCount", 100}, {"slaveIrStart", 0}, {"slaveIrCount", 10},
                       {"slaveInit", init}, {"modbusMapFile", mapFile}};
}

// A point in the holding registers; a unit or a bit is set by the caller where needed.
ModbusMapPoint mapPoint(const QString &key, const QString &name, int address, const QString &type)
{
    ModbusMapPoint point;
    point.key = key;
    point.name = name;
    point.area = QStringLiteral("hr");
    point.address = address;
    point.dataType = type;
    return point;
}

// A map beside the project: a float32 at hr 10 with a unit, a float32 whose second register lies
// past the area end, and bit 3 of hr 20.
QString writeMap(const QTemporaryDir &dir)
{
    ModbusMap map;
    map.device.name = QStringLiteral("dev");
    ModbusMapPoint temperature = mapPoint("t", "温度", 10, "float32");
    temperature.unit = QStringLiteral("°C");
    map.points.append(temperature);
    // Would need hr 99 and hr 100, while slaveCard ends at 99.
    map.points.append(mapPoint("e", "尾", 99, "float32"));
    ModbusMapPoint valve = mapPoint("v", "阀", 20, "bool");
    valve.bit = 3;
    map.points.append(valve);
    QString error;
    // A failed save gives just a warning here; the tests notice it when hasPointMap is false.
    if (!map.save(dir.filePath(QStringLiteral("dev.mbmap.json")), &error))
        qWarning("%s", qPrintable(error));
    // The bare name is returned, because the widget joins it to a folder itself.
    return QStringLiteral("dev.mbmap.json");
}

// What an operator's edit leaves in the cell.
void typeInto(QTableWidget *table, int row, const QString &text) { table->item(row, 1)->setText(text); }

// A card in server mode with the Modbus parser and the slave role, which makes it hold a simulated
// slave.
QJsonObject serverCard(quint16 port, const QJsonObject &extra = {})
{
    QJsonObject properties{{"defaultHost", "127.0.0.1"}, {"defaultPort", int(port)}, {"defaultMode", "服务端"},
                           {"defaultParser", "modbus_tcp"}, {"modbusRole", "从站"}};
    // Applied last, so extra can also replace a default.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        properties.insert(it.key(), it.value());
    return properties;
}

} // namespace

// Each design-time test installs its own factory and builds a new widget, so no edit carries over
// from one to the next.
class TstModbusSlaveTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void displayFollowsAreaAndFormat_data();
    void displayFollowsAreaAndFormat();
    void parseAcceptsOnlyTheFormatsValues_data();
    void parseAcceptsOnlyTheFormatsValues();
    void withoutAStoreOneRowExplains();
    void designTableIsReadOnlyUnlessEditable();
    void mapPointsAnnotateTheirStartAddress();
    void editsAccumulateInTheDesignStore();
    void invalidEditRevertsSilently();
    void changeOfAnotherAreaChangesNothing();
    void runTimeTableFollowsAndWritesTheLiveSlave();
    void runTimeTableNamesAmbiguousAndMissingSlaves();
};

void TstModbusSlaveTable::displayFollowsAreaAndFormat_data()
{
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // The two bit areas ignore the format and show 1 for any value but zero, so 5 reads 1.
    QTest::newRow("coil in hex") << "线圈" << "十六进制" << 5 << "1";
    QTest::newRow("discrete off") << "离散输入" << "有符号" << 0 << "0";
    QTest::newRow("hex") << "保持寄存器" << "十六进制" << 10 << "0x000A";
    QTest::newRow("hex byte") << "输入寄存器" << "十六进制" << 255 << "0x00FF";
    // Signed reads the 16 bits as two's complement: 32768 - 65536 = -32768, and 65535 - 65536 =
    // -1.
    QTest::newRow("signed") << "保持寄存器" << "有符号" << 32768 << "-32768";
    QTest::newRow("signed -1") << "保持寄存器" << "有符号" << 65535 << "-1";
    QTest::newRow("unsigned") << "保持寄存器" << "无符号" << 65535 << "65535";
    // Unknown names fall back to a plain decimal number: 7 is neither reduced to 1 like a coil nor
    // padded as hex.
    QTest::newRow("unknown area") << "保持寄存器位" << "其他" << 7 << "7";
}

void TstModbusSlaveTable::displayFollowsAreaAndFormat()
{
    QFETCH(QString, area);
    QFETCH(QString, format);
    QFETCH(int, value);
    QFETCH(QString, text);
    WidgetFactoryScope factory;
    const auto widget = slaveTable({{"mbArea", area}, {"displayFormat", format}});
    QCOMPARE(widget->display(quint16(value)), text);
}

void TstModbusSlaveTable::parseAcceptsOnlyTheFormatsValues_data()
{
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("value"); // -1: refused
    // Blanks around the input are dropped.
    QTest::newRow("coil 1") << "线圈" << "十六进制" << " 1 " << 1;
    // Stricter than the display: a bit area shows 5 as 1, but accepts no 2 as input.
    QTest::newRow("coil 2") << "线圈" << "十六进制" << "2" << -1;
    QTest::newRow("coil hex") << "线圈" << "十六进制" << "0x1" << -1;
    // In hex format the prefix is optional and may be in either case, so a, 0xA and 0XA all give
    // 10.
    QTest::newRow("hex a") << "保持寄存器" << "十六进制" << "a" << 10;
    QTest::newRow("hex 0xA") << "保持寄存器" << "十六进制" << "0xA" << 10;
    QTest::newRow("hex 0XA") << "保持寄存器" << "十六进制" << "0XA" << 10;
    // Four hex digits fill a register. A fifth is refused rather than cut off, and so is a prefix
    // with no digits behind it.
    QTest::newRow("hex five digits") << "保持寄存器" << "十六进制" << "12345" << -1;
    QTest::newRow("hex bare prefix") << "保持寄存器" << "十六进制" << "0x" << -1;
    // A negative number is stored as its 16-bit pattern: -1 + 65536 = 65535.
    QTest::newRow("signed -1") << "保持寄存器" << "有符号" << "-1" << 65535;
    // Would fit a register, but lies above the signed maximum of 32767.
    QTest::newRow("signed 40000") << "保持寄存器" << "有符号" << "40000" << -1;
    QTest::newRow("signed -32768") << "保持寄存器" << "有符号" << "-32768" << 32768;
    QTest::newRow("unsigned -1") << "保持寄存器" << "无符号" << "-1" << -1;
    QTest::newRow("unsigned 65536") << "保持寄存器" << "无符号" << "65536" << -1;
    QTest::newRow("unsigned blanks") << "保持寄存器" << "无符号" << " 42 " << 42;
    QTest::newRow("unsigned plus") << "保持寄存器" << "无符号" << "+42" << 42;
    // Too large for the usual integer types as well; it has to be refused, not wrapped into range.
    QTest::newRow("unsigned huge") << "保持寄存器" << "无符号" << "99999999999999999999999" << -1;
    // A blank between digits isn't dropped as the outer ones are.
    QTest::newRow("unsigned text") << "保持寄存器" << "无符号" << "4 2" << -1;
}

void TstModbusSlaveTable::parseAcceptsOnlyTheFormatsValues()
{
    QFETCH(QString, area);
    QFETCH(QString, format);
    QFETCH(QString, input);
    QFETCH(int, value);
    WidgetFactoryScope factory;
    const auto widget = slaveTable({{"mbArea", area}, {"displayFormat", format}});
    const std::optional<quint16> parsed = widget->parse(input);
    // A refusal is mapped to -1, which can't be mistaken for a parsed value because those lie
    // between 0 and 65535.
    QCOMPARE(parsed ? int(*parsed) : -1, value);
}

void TstModbusSlaveTable::withoutAStoreOneRowExplains()
{
    WidgetFactoryScope factory;
    const auto widget = slaveTable({});
    QTableWidget *table = widget->tableView();
    QCOMPARE(table->columnCount(), 2);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("地址"));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("值"));
    QVERIFY(!table->verticalHeader()->isVisibleTo(widget.get()));
    QCOMPARE(table->columnWidth(0), 84);
    // With no registers to show, a single row explains why. Its text spans both columns, and the
    // cell can be neither selected nor edited.
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(tableCellText(table, 0, 0), QStringLiteral("没有从站链路卡片"));
    QCOMPARE(table->columnSpan(0, 0), 2);
    QCOMPARE(table->item(0, 0)->flags(), Qt::ItemIsEnabled);
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Still no card, but the second argument changes the explanation from no slave being there to
    // one having to be chosen.
    widget->showDesign(nullptr, true, false);
    QCOMPARE(tableCellText(table, 0, 0), QStringLiteral("请选择一个从站连接"));
    QCOMPARE(widget->initialValues(), QString());
}

void TstModbusSlaveTable::designTableIsReadOnlyUnlessEditable()
{
    WidgetFactoryScope factory;
    const auto widget = slaveTable({{"mbArea", "输入寄存器"}});
    const QJsonObject card = slaveCard(QStringLiteral("ir3=9"));
    widget->showDesign(&card, false, false);
    QTableWidget *table = widget->tableView();
    QCOMPARE(table->rowCount(), 10);
    QCOMPARE(table->columnCount(), 2);
    QCOMPARE(tableCellText(table, 3, 0), QStringLiteral("3"));
    QCOMPARE(tableCellText(table, 3, 1), QStringLiteral("9"));
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!(table->item(3, 0)->flags() & Qt::ItemIsEditable));
    // Setting the text goes past the edit triggers and the cell's flags, so this shows that the
    // widget itself keeps the edit out of the initial values.
    typeInto(table, 3, QStringLiteral("5"));
    QCOMPARE(widget->initialValues(), QStringLiteral("ir3=9"));

    // The same card, now editable. A Modbus master can't write input registers, but their initial
    // values can be edited here.
    widget->showDesign(&card, false, true);
    QCOMPARE(table->editTriggers(), QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    typeInto(table, 3, QStringLiteral("5"));
    QCOMPARE(widget->initialValues(), QStringLiteral("ir3=5"));
}

void TstModbusSlaveTable::mapPointsAnnotateTheirStartAddress()
{
    WidgetFactoryScope factory;
    QTemporaryDir dir;
    const QString mapFile = writeMap(dir);
    const auto widget = slaveTable({}, dir.path());
    // 25.5 as a big-endian float32 is 0x41CC 0x0000.
    const QJsonObject card = slaveCard(QStringLiteral("hr10=16844\nhr20=8\nhr99=1"), mapFile);
    // The value 8 in hr20 has bit 3 set, so the valve point reads 1.
    widget->showDesign(&card, false, true);
    QTableWidget *table = widget->tableView();
    QVERIFY(widget->hasPointMap());
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("点名 / 物理值"));
    // Both registers of the float32 lead to point 0, which is the first one saved in the map;
    // address 12 belongs to no point.
    QCOMPARE(widget->annotationIndex(10), QList<int>{0});
    QCOMPARE(widget->annotationIndex(11), QList<int>{0});
    QCOMPARE(widget->annotationIndex(12), QList<int>{});
    QCOMPARE(tableCellText(table, 10, 2), QStringLiteral("温度 · 25.5 °C"));
    QCOMPARE(table->item(10, 2)->toolTip(), QStringLiteral("温度 · 25.5 °C"));
    // The text stands at the point's first register, and the second stays blank.
    QCOMPARE(tableCellText(table, 11, 2), QString());
    // Half of a float32 gives no value, so the name stands alone even though hr99 holds 1.
    QCOMPARE(tableCellText(table, 99, 2), QStringLiteral("尾"));
    QCOMPARE(tableCellText(table, 20, 2), QStringLiteral("阀 · 1"));
    // The annotation column stays read-only even while the values can be edited.
    QVERIFY(!(table->item(10, 2)->flags() & Qt::ItemIsEditable));

    // A change of the second register alone refreshes the point's row.
    typeInto(table, 11, QStringLiteral("32768"));
    // 32768 is 0x8000, which makes the float 0x41CC8000, or 25.5 + 0.0625.
    QCOMPARE(tableCellText(table, 10, 2), QStringLiteral("温度 · 25.5625 °C"));
    // 7 is binary 0111, so bit 3 is now clear.
    typeInto(table, 20, QStringLiteral("7"));
    QCOMPARE(tableCellText(table, 20, 2), QStringLiteral("阀 · 0"));

    // A blank or broken map name gives two columns.
    const QJsonObject broken = slaveCard({}, QStringLiteral("missing.mbmap.json"));
    widget->showDesign(&broken, false, false);
    QVERIFY(!widget->hasPointMap());
    QCOMPARE(table->columnCount(), 2);
}

void TstModbusSlaveTable::editsAccumulateInTheDesignStore()
{
    WidgetFactoryScope factory;
    const auto widget = slaveTable({{"mbArea", "线圈"}});
    const QJsonObject card = slaveCard();
    widget->showDesign(&card, false, true);
    typeInto(widget->tableView(), 2, QStringLiteral("1"));
    QCOMPARE(tableCellText(widget->tableView(), 2, 1), QStringLiteral("1"));
    // Switches the area in the middle of editing. The design store covers all areas, so the coil
    // set before must survive.
    widget->setProperties({{"mbArea", "保持寄存器"}, {"displayFormat", "十六进制"}});
    QCOMPARE(widget->tableView()->rowCount(), 100);
    typeInto(widget->tableView(), 5, QStringLiteral("7"));
    // The bare 7 is read as hex and redrawn in the full form of the format.
    QCOMPARE(tableCellText(widget->tableView(), 5, 1), QStringLiteral("0x0007"));
    // Coils come before holding registers and the values are decimal whatever the display format.
    // Entries that are zero are left out.
    QCOMPARE(widget->initialValues(), QStringLiteral("co2=1\nhr5=7"));
}

void TstModbusSlaveTable::invalidEditRevertsSilently()
{
    WidgetFactoryScope factory;
    // No area is given, and hr4 shows up in row 4 below: holding registers are the default.
    const auto widget = slaveTable({{"displayFormat", "有符号"}});
    const QJsonObject card = slaveCard(QStringLiteral("hr4=65535"));
    widget->showDesign(&card, false, true);
    QCOMPARE(tableCellText(widget->tableView(), 4, 1), QStringLiteral("-1"));
    // Beyond the signed range, so the cell is redrawn from the stored 65535, which reads -1.
    typeInto(widget->tableView(), 4, QStringLiteral("40000"));
    QCOMPARE(tableCellText(widget->tableView(), 4, 1), QStringLiteral("-1"));
    typeInto(widget->tableView(), 4, QStringLiteral("abc"));
    QCOMPARE(tableCellText(widget->tableView(), 4, 1), QStringLiteral("-1"));
    QCOMPARE(widget->initialValues(), QStringLiteral("hr4=65535"));
}

void TstModbusSlaveTable::changeOfAnotherAreaChangesNothing()
{
    WidgetFactoryScope factory;
    const auto widget = slaveTable({});
    const QJsonObject card = slaveCard(QStringLiteral("hr0=5"));
    widget->showDesign(&card, false, false);
    QTableWidget *table = widget->tableView();
    {
        // With signals blocked the widget doesn't take this text for an edit. The cell now differs
        // from the store, so a redraw would give itself away.
        const QSignalBlocker quiet(table);
        table->item(0, 1)->setText(QStringLiteral("stale"));
    }
    Message other;
    other.insert(QStringLiteral("slave"), 1);
    // In Modbus, function code 4 belongs to the input registers and 3 to the holding registers.
    // The message carries an hr0 key both times, so it's the code that decides.
    other.insert(QStringLiteral("fc"), 4);
    other.insert(QStringLiteral("hr0"), 5);
    widget->showChange(other);
    QCOMPARE(tableCellText(table, 0, 1), QStringLiteral("stale"));
    Message own = other;
    own.insert(QStringLiteral("fc"), 3);
    widget->showChange(own);
    QCOMPARE(tableCellText(table, 0, 1), QStringLiteral("5"));
}

void TstModbusSlaveTable::runTimeTableFollowsAndWritesTheLiveSlave()
{
    const quint16 port = freeTcpPort();
    QTemporaryDir dir;
    const QString mapFile = writeMap(dir);
    CardRun run;
    // The table stands before the card it names, so binding has to succeed although that card
    // comes later in the list.
    Project project = projectOf(QJsonArray{
        cardNode("table", "ModbusSlaveTable", {{"sourceCardId", "card"}}),
        cardNode("card", "TcpConfigCard", serverCard(port, {{"slaveInit", "hr12=3"}, {"modbusMapFile", mapFile}}))});
    // The map resolves against the running project's folder.
    project.filePath = dir.filePath(QStringLiteral("project.tamsel"));
    run.start(project);
    auto *card = run.card<TcpConfigCardWidget>("card");
    auto *widget = run.card<ModbusSlaveTableWidget>("table");
    QVERIFY(card && widget);
    // The slave exists before the card is connected, and the table can already show the initial
    // hr12=3.
    QVERIFY(card->simulatedSlave());
    QCOMPARE(widget->boundSlave(), card->simulatedSlave());
    QTableWidget *table = widget->tableView();
    QCOMPARE(table->rowCount(), 100);
    QCOMPARE(tableCellText(table, 12, 1), QStringLiteral("3"));
    QCOMPARE(table->editTriggers(), QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    card->connectButtonWidget()->click();
    // Compared without waiting: a server is in this state right after the click, with no peer
    // needed.
    QCOMPARE(card->connectionState(0), 2);

    ModbusClientPeer master;
    QString reason;
    QVERIFY2(master.openTcp(port, &reason), qPrintable(reason));
    master.setSlave(1);
    QVERIFY(master.writeRegister(12, 1234).ok());
    // The table follows the slave through events, so the new text is awaited.
    QTRY_COMPARE(tableCellText(table, 12, 1), QStringLiteral("1234"));
    QCOMPARE(tableCellText(table, 11, 1), QStringLiteral("0"));
    QVERIFY(widget->hasPointMap());
    // hr10 and hr11 are both zero so far, which is a float32 of 0.
    QCOMPARE(tableCellText(table, 10, 2), QStringLiteral("温度 · 0 °C"));
    // Both halves go out in a single request, so the float isn't left half written between two of
    // them.
    QVERIFY(master.writeRegisters(10, {16844, 0}).ok());
    QTRY_COMPARE(tableCellText(table, 10, 2), QStringLiteral("温度 · 25.5 °C"));

    // The operator's edit reaches the master; a refused one reverts.
    typeInto(table, 13, QStringLiteral("777"));
    QCOMPARE(tableCellText(table, 13, 1), QStringLiteral("777"));
    // Function code 3, two registers from address 12: the master's own 1234 and the operator's
    // 777.
    const ModbusClientPeer::Result read = master.readRegisters(3, 12, 2);
    QVERIFY2(read.ok(), qPrintable(QString::number(read.error)));
    QCOMPARE(read.values, (QList<quint16>{1234, 777}));
    // No display format is set, and a negative number is refused then. Cell and live store both
    // keep 777.
    typeInto(table, 13, QStringLiteral("-4"));
    QCOMPARE(tableCellText(table, 13, 1), QStringLiteral("777"));
    QCOMPARE(card->simulatedSlave()->store().value(u"hr", 13), quint16(777));
    master.close();

    // The card goes while the table is attached: the table lets go of its slave.
    delete card;
    QVERIFY(!widget->boundSlave());
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(tableCellText(table, 0, 0), QStringLiteral("没有从站链路卡片"));
}

void TstModbusSlaveTable::runTimeTableNamesAmbiguousAndMissingSlaves()
{
    CardRun run;
    // Two slaves and no sourceCardId: the table doesn't pick one of them but asks for a choice.
    run.start(QJsonArray{cardNode("table", "ModbusSlaveTable"),
                         cardNode("a", "TcpConfigCard", serverCard(freeTcpPort())),
                         cardNode("b", "TcpConfigCard", serverCard(freeTcpPort()))});
    auto *widget = run.card<ModbusSlaveTableWidget>("table");
    QVERIFY(widget);
    QVERIFY(!widget->boundSlave());
    QCOMPARE(tableCellText(widget->tableView(), 0, 0), QStringLiteral("请选择一个从站连接"));

    // One of them named: bound.
    QJsonObject properties = widget->properties();
    // Starts from the current properties so that nothing but the source changes.
    properties.insert(QStringLiteral("sourceCardId"), QStringLiteral("b"));
    widget->setProperties(properties);
    // Setting the properties rebinds an attached table at once, with no new attach.
    QCOMPARE(widget->boundSlave(), run.card<TcpConfigCardWidget>("b")->simulatedSlave());

    widget->detach();
    QVERIFY(!widget->boundSlave());
    QCOMPARE(widget->tableView()->rowCount(), 1);
    // Both cards are still there, but a detached table no longer looks for them and explains
    // itself as if there were none.
    QCOMPARE(tableCellText(widget->tableView(), 0, 0), QStringLiteral("没有从站链路卡片"));
}

TMSL_TEST_MAIN(TstModbusSlaveTable)
#include "tst_modbus_slave_table.moc"
