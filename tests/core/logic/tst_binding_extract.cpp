#include "core/logic/binding.h"
#include "tests/support/test_main.h"

#include <QJsonDocument>
#include <QTest>

using namespace tmsl;

namespace {

BindingEntry hexEntry(const char *dataType, qint32 offset, const char *header = "", const char *tail = "",
                      const char *order = "大端(BE)")
{
    BindingEntry entry;
    entry.parseMode = QStringLiteral("HEX字节提取");
    entry.dataType = QString::fromUtf8(dataType);
    entry.byteOffset = offset;
    entry.frameHeader = QByteArray::fromHex(header);
    entry.frameTail = QByteArray::fromHex(tail);
    entry.byteOrder = QString::fromUtf8(order);
    return entry;
}

// A JSON record as the line parser delivers it (whole numbers become qint64).
Message jsonRecord(const char *text)
{
    Message record;
    const QJsonObject object = QJsonDocument::fromJson(QByteArray(text)).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        record.insert(it.key(), it.value().toVariant());
    return record;
}

// A decoded Modbus reply as the parsers deliver it: integers as qint64.
Message modbusRecord()
{
    Message record;
    record.insert(QStringLiteral("slave"), qint64(1));
    record.insert(QStringLiteral("fc"), qint64(3));
    record.insert(QStringLiteral("hr100"), qint64(0x4120));
    record.insert(QStringLiteral("hr101"), qint64(0));
    record.insert(QStringLiteral("hr5"), qint64(8));
    record.insert(QStringLiteral("hr6"), qint64(7));
    record.insert(QStringLiteral("hr7"), 7.0);
    record.insert(QStringLiteral("hr8"), qint64(70000));
    record.insert(QStringLiteral("hr9"), QStringLiteral("5"));
    record.insert(QStringLiteral("hr65535"), qint64(1));
    record.insert(QStringLiteral("hr0"), qint64(0));
    record.insert(QStringLiteral("co3"), true);
    record.insert(QStringLiteral("ir2"), 12u);
    return record;
}

QString typedValueText(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("<invalid>");
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(value.typeName()), value.toString());
}

} // namespace

class TstBindingExtract : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rawFieldGoldenBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QVariant>("expected");
        const QString be = QStringLiteral("大端(BE)");
        const QString le = QStringLiteral("小端(LE)");
        auto row = [](const char *name, const char *bytes, const char *type, int offset, const char *header,
                      const char *tail, const QString &order, const QVariant &expected) {
            QTest::newRow(name) << QByteArray::fromHex(bytes) << QString::fromLatin1(type) << offset
                                << QByteArray::fromHex(header) << QByteArray::fromHex(tail) << order << expected;
        };
        row("uint16 big endian", "AA5500001234", "uint16", 2, "AA55", "", be, qint64(4660));
        row("uint16 little endian", "AA5500001234", "uint16", 2, "AA55", "", le, qint64(13330));
        row("uint16 unknown order", "AA5500001234", "uint16", 2, "AA55", "", QStringLiteral("BE"), qint64(13330));
        row("ascii to zero", "41420043", "ASCII", 0, "", "", be, QStringLiteral("AB"));
        row("ascii offset at end", "41420043", "ASCII", 4, "", "", be, QString(""));
        row("ascii offset past end", "41420043", "ASCII", 5, "", "", be, QVariant());
        row("ascii stops at tail", "7E41427F43", "ASCII", 0, "7E", "7F", be, QStringLiteral("AB"));
        row("header later in frame", "0011AA55FF", "uint8", 0, "AA55", "", be, qint64(255));
        row("int8", "FF", "int8", 0, "", "", be, qint64(-1));
        row("int16", "FFFE", "int16", 0, "", "", be, qint64(-2));
        row("uint32 little endian", "78563412", "uint32", 0, "", "", le, qint64(0x12345678));
        row("int32", "FFFFFFFF", "int32", 0, "", "", be, qint64(-1));
        row("uint32 high bit", "FFFFFFFF", "uint32", 0, "", "", be, qint64(0xFFFFFFFF));
        row("float32", "41200000", "float32", 0, "", "", be, 10.0);
        row("float32 little endian", "00002041", "float32", 0, "", "", le, 10.0);
        row("field cut by tail", "AA12340D", "uint32", 0, "AA", "0D", be, QVariant());
        row("tail missing", "AA55000012", "uint16", 0, "AA55", "0D0A", be, QVariant());
        row("header missing", "000012", "uint8", 0, "AA55", "", be, QVariant());
        row("tail only before header", "0DAA5512340D", "uint16", 0, "AA55", "0D", be, qint64(0x1234));
        row("float64 not offered", "3FF0000000000000", "float64", 0, "", "", be, QVariant());
        row("HEX type not offered", "12", "HEX", 0, "", "", be, QVariant());
        row("negative offset", "1234", "uint8", -1, "", "", be, QVariant());
    }
    void rawFieldGoldenBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, dataType);
        QFETCH(int, offset);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, tail);
        QFETCH(QString, order);
        QFETCH(QVariant, expected);
        BindingEntry entry = hexEntry("", offset);
        entry.dataType = dataType;
        entry.frameHeader = header;
        entry.frameTail = tail;
        entry.byteOrder = order;
        const QVariant value = entry.extractFromRaw(bytes);
        QVERIFY2(value.typeId() == expected.typeId() && value == expected,
                 qPrintable(QStringLiteral("%1, expected %2").arg(typedValueText(value), typedValueText(expected))));
    }

    void rawRangeNeedsHexMode()
    {
        BindingEntry entry = hexEntry("uint16", 1, "AA", "0D");
        QCOMPARE(entry.rawByteRange(QByteArray::fromHex("00AA0112340D")), (std::optional<std::pair<qsizetype, qsizetype>>{{3, 2}}));
        QCOMPARE(entry.rawByteRange(QByteArray::fromHex("AA0D")), std::nullopt);
        entry.parseMode = QStringLiteral("键值匹配");
        QCOMPARE(entry.rawByteRange(QByteArray::fromHex("00AA0112340D")), std::nullopt);
    }

    void streamReassemblesSplitFrames()
    {
        BindingEntry entry = hexEntry("uint16", 0, "AA55", "0D0A");
        const QByteArray frame = QByteArray::fromHex("AA5512340D0A");
        QVERIFY(entry.extractAllFromRaw(frame.left(3), 1).isEmpty());
        QCOMPARE(entry.extractAllFromRaw(frame.mid(3), 1), QList<QVariant>{qint64(0x1234)});

        // Two frames and the start of a third in one chunk.
        QCOMPARE(entry.extractAllFromRaw(QByteArray::fromHex("AA5500010D0A" "AA5500020D0A" "AA55"), 1),
                 (QList<QVariant>{qint64(1), qint64(2)}));
        QCOMPARE(entry.extractAllFromRaw(QByteArray::fromHex("00030D0A"), 1), QList<QVariant>{qint64(3)});
    }

    void resetForgetsOnlyItsStream()
    {
        BindingEntry entry = hexEntry("uint16", 0, "AA55", "0D0A");
        const QByteArray frame = QByteArray::fromHex("AA5512340D0A");
        QVERIFY(entry.extractAllFromRaw(frame.left(3), 1).isEmpty());
        QVERIFY(entry.extractAllFromRaw(frame.left(3), 2).isEmpty());
        entry.resetStream(1);
        QVERIFY(entry.extractAllFromRaw(frame.mid(3), 1).isEmpty());
        QCOMPARE(entry.extractAllFromRaw(frame.mid(3), 2), QList<QVariant>{qint64(0x1234)});

        QVERIFY(entry.extractAllFromRaw(frame.left(3), 3).isEmpty());
        BindingEntry copy = entry;
        entry.resetStream();
        QVERIFY(entry.streamBuffers.empty());
        QVERIFY(entry.extractAllFromRaw(frame.mid(3), 3).isEmpty());
        QCOMPARE(copy.extractAllFromRaw(frame.mid(3), 3), QList<QVariant>{qint64(0x1234)});
    }

    void streamWithoutTailTakesChunks()
    {
        BindingEntry headerOnly = hexEntry("uint8", 0, "AA");
        QCOMPARE(headerOnly.extractAllFromRaw(QByteArray::fromHex("00AA07"), 9), QList<QVariant>{qint64(7)});
        QVERIFY(headerOnly.extractAllFromRaw(QByteArray::fromHex("0007"), 9).isEmpty());

        BindingEntry noHeader = hexEntry("uint16", 0);
        QCOMPARE(noHeader.extractAllFromRaw(QByteArray::fromHex("0102"), 9), QList<QVariant>{qint64(0x0102)});
        QVERIFY(noHeader.extractAllFromRaw(QByteArray::fromHex("01"), 9).isEmpty());
        const QList<QVariant> kept = noHeader.extractAllFromRaw(QByteArray::fromHex("01"), 9, true);
        QCOMPARE(kept.size(), 1);
        QVERIFY(!kept.first().isValid());
    }

    void unfinishedFrameIsBounded()
    {
        BindingEntry entry = hexEntry("uint8", 0, "AA", "0D");
        QByteArray flood(70000, '\x11');
        flood.prepend('\xAA');
        for (int i = 0; i < 3; ++i)
            QVERIFY(entry.extractAllFromRaw(flood, 4).isEmpty());
        QVERIFY(entry.streamBuffers.at(4).pending().size() <= 65536);
        QCOMPARE(entry.extractAllFromRaw(QByteArray::fromHex("AA070D"), 4), QList<QVariant>{qint64(7)});
    }

    void jsonPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("last item") << "data.items.-1.v" << QVariant(qint64(2));
        QTest::newRow("first item") << "data.items.0.v" << QVariant(qint64(1));
        QTest::newRow("blanks around index") << "data.items. 1 .v" << QVariant(qint64(2));
        QTest::newRow("index with letters") << "data.items.1x.v" << QVariant();
        QTest::newRow("index past end") << "data.items.2" << QVariant();
        QTest::newRow("index before start") << "data.items.-3" << QVariant();
        QTest::newRow("whole value") << "count" << QVariant(qint64(5));
        QTest::newRow("double dot with empty member") << "data..x" << QVariant(qint64(3));
        QTest::newRow("double dot without empty member") << "data.items..v" << QVariant();
        QTest::newRow("null in the middle") << "data.nothing.x" << QVariant();
        QTest::newRow("null at the end") << "data.nothing" << QVariant::fromValue(nullptr);
        QTest::newRow("number not descended") << "count.x" << QVariant();
        QTest::newRow("text not descended") << "data.name.0" << QVariant();
        QTest::newRow("missing record key") << "other.x" << QVariant();
        QTest::newRow("case-sensitive key") << "Data.items.0.v" << QVariant();
        QTest::newRow("empty path looks up empty key") << "" << QVariant(QStringLiteral("root"));
    }
    void jsonPath()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, expected);
        const Message record = jsonRecord(R"J({"data": {"items": [{"v": 1}, {"v": 2}], "": {"x": 3},
                                              "nothing": null, "name": "abc"}, "count": 5, "": "root"})J");
        BindingEntry entry;
        entry.parseMode = QStringLiteral("JSON路径");
        entry.jsonPath = path;
        const QVariant value = entry.extractFromParsed(record);
        QVERIFY2(value.typeId() == expected.typeId() && value == expected, qPrintable(typedValueText(value)));
    }

    void resolvePathReportsFound()
    {
        const QVariantMap map{{QStringLiteral("a"), QVariant::fromValue(nullptr)},
                              {QStringLiteral("h"), QVariantHash{{QStringLiteral("x"), 1}}}};
        bool found = true;
        QCOMPARE(BindingEntry::resolvePath(map, u"a", &found).typeId(), int(QMetaType::Nullptr));
        QVERIFY(found);
        QVERIFY(!BindingEntry::resolvePath(map, u"a.b", &found).isValid());
        QVERIFY(!found);
        QVERIFY(!BindingEntry::resolvePath(map, u"h.x", &found).isValid());
        QVERIFY(!found);
        QVERIFY(!BindingEntry::resolvePath(QVariantList{1, 2}, u"", &found).isValid());
        QVERIFY(!found);
        QCOMPARE(BindingEntry::resolvePath(QVariantList{1, 2}, u"-2"), QVariant(1));
        QVERIFY(!BindingEntry::resolvePath(QVariantList{1, 2}, u"-2147483648").isValid());
    }

    void keyModesMatchExactly()
    {
        Message record;
        record.insert(QStringLiteral("temp"), 25.3);
        record.insert(QStringLiteral("BMS.SOC"), qint64(80));
        BindingEntry entry;
        entry.key = QStringLiteral("temp");
        for (const char *mode : {"键值匹配", "工程数据点"}) {
            entry.parseMode = QString::fromUtf8(mode);
            QCOMPARE(entry.extractFromParsed(record), QVariant(25.3));
        }
        entry.key = QStringLiteral("Temp");
        QVERIFY(!entry.extractFromParsed(record).isValid());
        entry.parseMode = QStringLiteral("CAN 信号名称");
        entry.key = QStringLiteral("BMS.SOC");
        QCOMPARE(entry.extractFromParsed(record), QVariant(qint64(80)));
        for (const char *mode : {"HEX字节提取", "S7", "CAN信号", "未绑定"}) {
            entry.parseMode = QString::fromUtf8(mode);
            QVERIFY(!entry.extractFromParsed(record).isValid());
        }
    }

    void modbusReply_data()
    {
        QTest::addColumn<QString>("binding");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("float32") << R"J({"mbRegIndex": 100, "mbDataType": "float32"})J" << QVariant(10.0);
        QTest::newRow("float32 scaled") << R"J({"mbRegIndex": 100, "mbDataType": "float32", "mbScale": 2, "mbOffset": 1})J"
                                        << QVariant(21.0);
        QTest::newRow("slave filter met") << R"J({"mbRegIndex": 5, "mbSlaveFilter": 1})J" << QVariant(qint64(8));
        QTest::newRow("slave filter 2") << R"J({"mbRegIndex": 5, "mbSlaveFilter": 2})J" << QVariant();
        QTest::newRow("function filter") << R"J({"mbRegIndex": 5, "mbFcFilter": 4})J" << QVariant();
        QTest::newRow("function filter met") << R"J({"mbRegIndex": 5, "mbFcFilter": 3})J" << QVariant(qint64(8));
        QTest::newRow("bit 3 of 8") << R"J({"mbRegIndex": 5, "mbBit": 3})J" << QVariant(qint64(1));
        QTest::newRow("bit 3 of 7") << R"J({"mbRegIndex": 6, "mbBit": 3})J" << QVariant(qint64(0));
        QTest::newRow("bit 16 reads whole value") << R"J({"mbRegIndex": 5, "mbBit": 16})J" << QVariant(qint64(8));
        QTest::newRow("float32 at 65535") << R"J({"mbRegIndex": 65535, "mbDataType": "float32"})J" << QVariant();
        QTest::newRow("uint16 at 65535") << R"J({"mbRegIndex": 65535})J" << QVariant(qint64(1));
        QTest::newRow("register index 65536") << R"J({"mbRegIndex": 65536})J" << QVariant();
        QTest::newRow("negative index") << R"J({"mbRegIndex": -1})J" << QVariant();
        QTest::newRow("register held as double") << R"J({"mbRegIndex": 7})J" << QVariant();
        QTest::newRow("register above 65535") << R"J({"mbRegIndex": 8})J" << QVariant();
        QTest::newRow("register held as text") << R"J({"mbRegIndex": 9})J" << QVariant();
        QTest::newRow("bit of double register") << R"J({"mbRegIndex": 7, "mbBit": 0})J" << QVariant();
        QTest::newRow("coil unchanged") << R"J({"mbArea": "线圈", "mbRegIndex": 3})J" << QVariant(true);
        QTest::newRow("coil missing") << R"J({"mbArea": "线圈", "mbRegIndex": 4})J" << QVariant();
        QTest::newRow("input register") << R"J({"mbArea": "输入寄存器", "mbRegIndex": 2})J" << QVariant(qint64(12));
        QTest::newRow("register bit area") << R"J({"mbArea": "保持寄存器位", "mbRegIndex": 5})J" << QVariant();
        QTest::newRow("write-only point") << R"J({"mbRegIndex": 5, "mbAccess": "W"})J" << QVariant();
        QTest::newRow("unknown data type") << R"J({"mbRegIndex": 5, "mbDataType": "uint8"})J" << QVariant();
    }
    void modbusReply()
    {
        QFETCH(QString, binding);
        QFETCH(QVariant, expected);
        QJsonObject object = QJsonDocument::fromJson(binding.toUtf8()).object();
        object.insert(QStringLiteral("parseMode"), QStringLiteral("Modbus"));
        const auto entry = BindingEntry::fromWidget(QJsonObject{{QStringLiteral("type"), QStringLiteral("NumericDisplay")},
                                                                {QStringLiteral("binding"), object}});
        QVERIFY(entry);
        const QVariant value = entry->extractFromParsed(modbusRecord());
        QVERIFY2(value.typeId() == expected.typeId() && value == expected, qPrintable(typedValueText(value)));
    }

    void slaveFilterNeedsSlaveKey()
    {
        BindingEntry entry;
        entry.parseMode = QStringLiteral("Modbus");
        entry.mbRegIndex = 5;
        entry.mbSlaveFilter = 1;
        Message record;
        record.insert(QStringLiteral("hr5"), qint64(8));
        QVERIFY(!entry.extractModbus(record).isValid());
        entry.mbSlaveFilter = 0;
        QCOMPARE(entry.extractModbus(record), QVariant(qint64(8)));
        record.insert(QStringLiteral("slave"), qint64(2));
        QVERIFY(!entry.extractModbus(record).isValid());
    }

    void fieldListing()
    {
        const Message record = jsonRecord(R"J({"a.b": {"x": 1}, "data": {"list": [1, {"c": 2}], "": 3, "d.e": 4,
                                              "z": null}, "n": 5, "": {"y": 1}})J");
        QStringList listed;
        for (const TextFieldValue &field : textFieldValues(record))
            listed.append(field.path + (field.nested ? QStringLiteral(" +") : QString()));
        // QJsonObject iterates keys in order, so the record is in key order too.
        QCOMPARE(listed, (QStringList{"", "a.b", "data", "data.list +", "data.list.0 +", "data.list.1 +",
                                      "data.list.1.c +", "data.z +", "n"}));
        BindingEntry entry;
        entry.parseMode = QStringLiteral("JSON路径");
        for (const TextFieldValue &field : textFieldValues(record)) {
            if (!field.nested)
                continue;
            entry.jsonPath = field.path;
            QCOMPARE(entry.extractFromParsed(record), field.value);
        }
    }

    void fieldListingIsDepthBounded()
    {
        QVariant nested = 1;
        for (int i = 0; i < 500; ++i)
            nested = QVariantList{nested};
        Message record;
        record.insert(QStringLiteral("deep"), nested);
        const QList<TextFieldValue> fields = textFieldValues(record);
        QVERIFY(fields.size() > 10);
        QVERIFY(fields.size() < 500);
    }
};

TMSL_TEST_APPLESS_MAIN(TstBindingExtract)
#include "tst_binding_extract.moc"
