/*
 * Checks the S7 layer from single values up to whole widget trees. Address and type texts are
 * parsed to a canonical form, values are encoded to and decoded from bytes, and these parts
 * combine into connection settings and points read from JSON. The last tests run validateWidgets
 * and usesS7 over project trees, in code and from fixture files, with the rules differing between
 * a whole project and a pasted fragment.
 */
#include "core/document/s7_widgets.h"
#include "core/s7/s7_address.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

using namespace tmsl;

class TstS7Address : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseAddressForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("db");
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("bit");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("db bit lower case") << "db1.dbx0.0" << 0 << 1 << 0 << 0 << 1 << "DB1.DBX0.0";
        // Leading zeros are accepted on input and dropped from the canonical text, so two
        // spellings of one address end up equal.
        QTest::newRow("db word leading zeros") << "DB01.DBW002" << 0 << 1 << 2 << -1 << 2 << "DB1.DBW2";
        QTest::newRow("db double word") << "DB1.DBD4" << 0 << 1 << 4 << -1 << 4 << "DB1.DBD4";
        // Outside data blocks the X of a bit address is optional, and the canonical form leaves it
        // out.
        QTest::newRow("M with X") << "MX3.7" << 1 << 0 << 3 << 7 << 1 << "M3.7";
        QTest::newRow("M bit with blanks") << " M3.7 " << 1 << 0 << 3 << 7 << 1 << "M3.7";
        QTest::newRow("Q word") << "QW2" << 3 << 0 << 2 << -1 << 2 << "QW2";
        QTest::newRow("I byte") << "IB0" << 2 << 0 << 0 << -1 << 1 << "IB0";
        // The limit applies to the last byte touched. A double word at 2097148 covers bytes
        // 2097148 to 2097151, and 2097151 is also the highest byte a bit address may name.
        QTest::newRow("last double word") << "MD2097148" << 1 << 0 << 2097148 << -1 << 4 << "MD2097148";
        QTest::newRow("last bit") << "M2097151.7" << 1 << 0 << 2097151 << 7 << 1 << "M2097151.7";
        QTest::newRow("db bit leading zeros") << "DB001.DBX002.3" << 0 << 1 << 2 << 3 << 1 << "DB1.DBX2.3";
        QTest::newRow("last db") << "DB65535.DBB0" << 0 << 65535 << 0 << -1 << 1 << "DB65535.DBB0";
        QTest::newRow("Q bit with X") << "qx1.0" << 3 << 0 << 1 << 0 << 1 << "Q1.0";
        QTest::newRow("I word") << "IW010" << 2 << 0 << 10 << -1 << 2 << "IW10";
        QTest::newRow("last db double word") << "DB1.DBD2097148" << 0 << 1 << 2097148 << -1 << 4 << "DB1.DBD2097148";
    }
    void parseAddressForms()
    {
        QFETCH(QString, text);
        S7::Address address;
        // parseAddress clears an old error on success, so the stale text must be gone afterwards.
        QString error = QStringLiteral("stale");
        QVERIFY(S7::parseAddress(text, &address, &error));
        QVERIFY(error.isEmpty());
        // QTEST compares the value with the named column of the current row, which saves fetching
        // that column first.
        QTEST(address.area, "area");
        QTEST(address.dbNumber, "db");
        QTEST(address.byteOffset, "byte");
        QTEST(address.bit, "bit");
        QTEST(address.width, "width");
        QTEST(address.text, "canonical");
    }

    void parseAddressRefusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("无效 S7 地址：%1（示例 DB1.DBX0.0、DB1.DBD4、M0.0、QW2）");
        const QString offset = QStringLiteral("S7 字节偏移超出范围：%1");
        const QString db = QStringLiteral("DB 编号必须为 1–65535：%1");
        // In turn: a bit above 7, a DBX without its bit, a DBB with one, an M with neither size
        // nor bit, a blank inside the address, and empty text. All share the syntax message, with
        // the input quoted in it.
        for (const char *text : {"M0.8", "DB1.DBX0", "DB1.DBB0.1", "M0", "DB1.DBX0. 0", ""})
            QTest::newRow(text) << QString::fromLatin1(text) << invalid.arg(QString::fromLatin1(text));
        QTest::newRow("db 0") << "DB0.DBX0.0" << db.arg("DB0.DBX0.0");
        QTest::newRow("db 65536") << "DB65536.DBB0" << db.arg("DB65536.DBB0");
        // Both numbers are out of range here, and the offset is the one reported.
        QTest::newRow("offset before db") << "DB0.DBB9999999" << offset.arg("DB0.DBB9999999");
        // Four bytes from 2097149 would reach 2097152, one past the last allowed byte, although
        // the start itself is in range.
        QTest::newRow("double word past end") << "MD2097149" << offset.arg("MD2097149");
        QTest::newRow("byte past end") << "MB2097152" << offset.arg("MB2097152");
        // The number is too large for a signed 64-bit integer. It must still count as an offset
        // out of range, neither wrapping to a small value nor turning into a syntax error.
        QTest::newRow("twenty digits") << "MB12345678901234567890" << offset.arg("MB12345678901234567890");
        // Messages quote the text as typed, with blanks and lower case, and not the cleaned form
        // used for parsing.
        QTest::newRow("typed text kept") << " m0.9 " << invalid.arg(" m0.9 ");
        QTest::newRow("db double word past end") << "DB1.DBD2097149" << offset.arg("DB1.DBD2097149");
        // The two notations don't mix: DBX needs its bit and so does MX, and a data block address
        // must repeat the DB before its size letter.
        QTest::newRow("db letter on area") << "MX0" << invalid.arg("MX0");
        QTest::newRow("area letter on db") << "DB1.X0.0" << invalid.arg("DB1.X0.0");
    }
    void parseAddressRefusals()
    {
        QFETCH(QString, text);
        S7::Address address;
        // A refused parse must not leave a half-filled address behind, so the marker has to
        // survive.
        address.text = QStringLiteral("untouched");
        QString error;
        QVERIFY(!S7::parseAddress(text, &address, &error));
        QTEST(error, "message");
        QCOMPARE(address.text, QStringLiteral("untouched"));
    }

    void parseDataTypeNames()
    {
        S7::DataType type;
        QVERIFY(S7::parseDataType(u" real ", &type));
        // Blanks and case are ignored, and the parsed REAL equals a default-constructed type, so
        // REAL is what an unset DataType stands for.
        QCOMPARE(type, S7::DataType());
        QVERIFY(S7::parseDataType(u"Dint", &type));
        QCOMPARE(type.name, QStringLiteral("DINT"));
        QCOMPARE(type.size, 4);
        // The kind matches the zero-based position of DINT in the list at the end of this test.
        QCOMPARE(type.kind, 6);
        for (const char *name : {"FLOAT", "UINT", "STRING"}) {
            QString error;
            QVERIFY(!S7::parseDataType(QString::fromLatin1(name), &type, &error));
            QCOMPARE(error, QStringLiteral("不支持的数据类型：%1").arg(QString::fromLatin1(name)));
        }
        // The order is part of the check, not just the set of names.
        QCOMPARE(S7::dataTypes(), (QStringList{"BOOL", "BYTE", "SINT", "WORD", "INT", "DWORD", "DINT", "REAL"}));
    }

    void encodeValueBytes_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("hex"); // empty: refused
        // Signed values are written in two's complement, high byte first: -1 as INT gives FFFF,
        // and 42 as DINT further down gives 0000002A.
        QTest::newRow("INT -1") << QVariant(-1) << "INT" << "FFFF";
        QTest::newRow("WORD 65535") << QVariant(65535) << "WORD" << "FFFF";
        // One above the maximum is refused instead of being cut down to 0000.
        QTest::newRow("WORD 65536") << QVariant(65536) << "WORD" << "";
        QTest::newRow("SINT -128") << QVariant(-128) << "SINT" << "80";
        QTest::newRow("DINT min") << QVariant(qint64(-2147483648LL)) << "DINT" << "80000000";
        // A whole number held in a double is accepted for an integer type, which matters because
        // JSON numbers are doubles.
        QTest::newRow("DWORD max") << QVariant(4294967295.0) << "DWORD" << "FFFFFFFF";
        QTest::newRow("DINT text 1.5") << QVariant("1.5") << "DINT" << "";
        // Integer text must be plain digits with an optional sign. "1e3" is refused although it
        // equals 1000, while the REAL row below accepts the same text.
        QTest::newRow("DINT text 1e3") << QVariant("1e3") << "DINT" << "";
        QTest::newRow("DINT number 1.5") << QVariant(1.5) << "DINT" << "";
        QTest::newRow("DINT text +42") << QVariant(" +42 ") << "DINT" << "0000002A";
        // A bool is not taken as 1 for a numeric type.
        QTest::newRow("DINT from bool") << QVariant(true) << "DINT" << "";
        QTest::newRow("REAL 1") << QVariant(1) << "REAL" << "3F800000";
        QTest::newRow("REAL text 1e3") << QVariant("1e3") << "REAL" << "447A0000";
        // The value fits a double but exceeds the largest 32-bit float, about 3.4e38, and would
        // turn into infinity if it were simply narrowed.
        QTest::newRow("REAL 3.5e38") << QVariant(3.5e38) << "REAL" << "";
        QTest::newRow("REAL inf") << QVariant(std::numeric_limits<double>::infinity()) << "REAL" << "";
        QTest::newRow("REAL nan") << QVariant(std::numeric_limits<double>::quiet_NaN()) << "REAL" << "";
        // BOOL text is trimmed and compared without regard to case, and "1" counts as true as
        // well.
        QTest::newRow("BOOL TRUE") << QVariant(" TRUE ") << "BOOL" << "01";
        QTest::newRow("BOOL text 1") << QVariant("1") << "BOOL" << "01";
        QTest::newRow("BOOL bool") << QVariant(true) << "BOOL" << "01";
        QTest::newRow("BOOL number 1") << QVariant(1.0) << "BOOL" << "01";
        QTest::newRow("BOOL false text") << QVariant("false") << "BOOL" << "00";
        QTest::newRow("BOOL yes") << QVariant("yes") << "BOOL" << "";
        QTest::newRow("BOOL text 2") << QVariant("2") << "BOOL" << "";
        // A number other than 0 or 1 is not treated as true, so 2 and 0.5 are both refused.
        QTest::newRow("BOOL 2") << QVariant(2) << "BOOL" << "";
        QTest::newRow("BOOL 0.5") << QVariant(0.5) << "BOOL" << "";
    }
    void encodeValueBytes()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, type);
        QFETCH(QString, hex);
        S7::DataType dataType;
        QVERIFY(S7::parseDataType(type, &dataType));
        // Existing content shows both effects: success replaces it, since the result is compared
        // as a whole, and a refusal keeps it.
        QByteArray bytes("kept");
        QString error;
        const bool ok = S7::encodeValue(value, dataType, &bytes, &error);
        QCOMPARE(ok, !hex.isEmpty());
        if (ok) {
            QCOMPARE(bytes.toHex().toUpper(), hex.toLatin1());
            QVERIFY(error.isEmpty());
        } else {
            QCOMPARE(bytes, QByteArray("kept"));
            // The message shows the value as QVariant turns it into text, so 65536 appears as
            // “65536” followed by the type name.
            QCOMPARE(error, QStringLiteral("值“%1”无效或超出 %2 范围").arg(value.toString(), dataType.name));
        }
    }

    void wordOverflowMessage()
    {
        S7::DataType word;
        QVERIFY(S7::parseDataType(u"WORD", &word));
        QString error;
        // The output pointer may be null, which lets a caller test a value without taking the
        // bytes.
        QVERIFY(!S7::encodeValue(QVariant(65536), word, nullptr, &error));
        QCOMPARE(error, QStringLiteral("值“65536”无效或超出 WORD 范围"));
    }

    void decodeValues_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("bit");
        QTest::addColumn<QVariant>("expected");
        // The same two bytes FFFE read as -2 for INT and 65534 for WORD. The expected variants
        // also differ in type, qint32 against quint32.
        QTest::newRow("INT -2") << QByteArray::fromHex("FFFE") << "INT" << 0 << QVariant(qint32(-2));
        QTest::newRow("WORD 65534") << QByteArray::fromHex("FFFE") << "WORD" << 0 << QVariant(quint32(65534));
        QTest::newRow("SINT -128") << QByteArray::fromHex("80") << "SINT" << 0 << QVariant(qint32(-128));
        QTest::newRow("REAL 1.0") << QByteArray::fromHex("3F800000") << "REAL" << 0 << QVariant(1.0);
        // 04 is binary 00000100, so bit 2, counted from the lowest, is set.
        QTest::newRow("BOOL bit 2") << QByteArray::fromHex("04") << "BOOL" << 2 << QVariant(true);
        // A bit outside 0 to 7 gives an invalid variant and not false, so a caller can tell a bad
        // request from a cleared bit.
        QTest::newRow("BOOL bit 8") << QByteArray::fromHex("FF") << "BOOL" << 8 << QVariant();
        QTest::newRow("BOOL bit -1") << QByteArray::fromHex("FF") << "BOOL" << -1 << QVariant();
        QTest::newRow("BOOL empty") << QByteArray() << "BOOL" << 0 << QVariant();
        // DINT needs four bytes and gets three; the decoder must report that instead of reading
        // past the buffer.
        QTest::newRow("DINT short") << QByteArray::fromHex("000000") << "DINT" << 0 << QVariant();
    }
    void decodeValues()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        QFETCH(int, bit);
        QFETCH(QVariant, expected);
        S7::DataType dataType;
        QVERIFY(S7::parseDataType(type, &dataType));
        const QVariant value = S7::decodeValue(bytes.constData(), bytes.size(), dataType, bit);
        QCOMPARE(value.isValid(), expected.isValid());
        if (expected.isValid()) {
            // Comparing two variants converts between numeric types, so equality alone would not
            // notice a signed result where an unsigned one is expected. The stored type is
            // therefore compared first.
            QCOMPARE(value.typeId(), expected.typeId());
            QCOMPARE(value, expected);
        }
        // A null pointer yields an invalid value for whichever type the row uses, even with a
        // length of 4 claimed.
        QVERIFY(!S7::decodeValue(nullptr, 4, dataType, 0).isValid());
    }

    void configDefaultsAndRefusals()
    {
        const std::optional<S7::Config> defaults = S7::config(QJsonObject());
        // An empty object is a complete configuration: each field below comes from a default.
        QVERIFY(defaults);
        QCOMPARE(defaults->host, QStringLiteral("127.0.0.1"));
        QCOMPARE(defaults->port, 102);
        QCOMPARE(defaults->rack, 0);
        QCOMPARE(defaults->slot, 1);
        QCOMPARE(defaults->connectionType, 1);
        QCOMPARE(defaults->period, 500);
        QCOMPARE(defaults->timeout, 1000);
        QCOMPARE(defaults->reconnectInterval, 1000);
        QVERIFY(!defaults->autoConnect);
        QVERIFY(defaults->autoReconnect);
        const std::optional<S7::Config> spaced = S7::config(QJsonObject{{"host", " 192.168.0.1 "}});
        QVERIFY(spaced);
        QCOMPARE(spaced->host, QStringLiteral("192.168.0.1"));
        // A missing key takes its default, but a key that is present must be valid, so an explicit
        // null is refused too. The host must be a plain IPv4 address, where "000" fails for its
        // leading zeros. Numbers are not read from text or rounded, and the switches take real
        // booleans, not 1 or "true".
        const QList<QJsonObject> refused{
            {{"host", "192.168.000.1"}}, {{"host", "192.168.0.256"}}, {{"host", "192.168..1"}},
            {{"host", "192.168.0.1.5"}}, {{"host", "plc.local"}},     {{"host", 1}},
            {{"port", 0}},               {{"port", 65536}},            {{"rack", 8}},
            {{"slot", 32}},              {{"connectionType", 4}},      {{"period", 0}},
            {{"connectionType", 0}},     {{"reconnectInterval", 0}},   {{"rack", -1}},
            {{"host", "192.168.0.1 x"}}, {{"host", QJsonValue()}},     {{"autoReconnect", QJsonValue()}},
            {{"timeout", 60001}},        {{"port", 102.5}},            {{"port", "102"}},
            {{"autoConnect", 1}},        {{"autoConnect", "true"}},
        };
        for (const QJsonObject &settings : refused) {
            QString error;
            // The cases share one error text, so a failure prints the key of the settings object
            // to show which one it was.
            QVERIFY2(!S7::config(settings, &error), qPrintable(settings.keys().join(',')));
            QCOMPARE(error, QStringLiteral("S7 连接参数无效，请检查 IPv4 地址、机架、插槽、端口与周期"));
        }
    }

    void pointChecks_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("message"); // empty: accepted
        // The missing type is reported before the address is looked at; "X" would fail as an
        // address as well.
        QTest::newRow("no type") << QJsonObject{{"address", "X"}} << "请填写 S7 地址和数据类型";
        // An address that is present but empty gets the address error, not the request to fill in
        // both fields.
        QTest::newRow("empty address") << QJsonObject{{"address", ""}, {"dataType", "INT"}}
                                       << "无效 S7 地址：（示例 DB1.DBX0.0、DB1.DBD4、M0.0、QW2）";
        // DBD spans four bytes and INT takes two.
        QTest::newRow("width") << QJsonObject{{"address", "DB1.DBD4"}, {"dataType", "INT"}} << "S7 地址宽度与数据类型不匹配";
        // A bit address and a byte both have width 1, so comparing widths is not enough: whether
        // the address names a bit must also agree with the type.
        QTest::newRow("byte on bit") << QJsonObject{{"address", "M0.0"}, {"dataType", "BYTE"}} << "S7 地址宽度与数据类型不匹配";
        QTest::newRow("bool") << QJsonObject{{"address", "M0.0"}, {"dataType", "BOOL"}} << "";
        // The highest accepted period is 60000, which the SINT row of the round-trip table uses.
        QTest::newRow("period high") << QJsonObject{{"address", "M0.0"}, {"dataType", "BOOL"}, {"period", 60001}}
                                     << "S7 采集周期必须为 0–60000 毫秒";
        QTest::newRow("period fraction") << QJsonObject{{"address", "M0.0"}, {"dataType", "BOOL"}, {"period", 1.5}}
                                         << "S7 采集周期必须为 0–60000 毫秒";
    }
    void pointChecks()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QString, message);
        QString error;
        const std::optional<S7::Point> point = S7::point(object, &error);
        QCOMPARE(point.has_value(), message.isEmpty());
        // On success the expected message is empty, so an accepted point must not set an error.
        QCOMPARE(error, message);
        if (point)
            QCOMPARE(point->period, 0);
    }

    void pointJsonRoundTripsEveryType_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("period");
        // Inputs vary in case, blanks and leading zeros, so the saved form differs from the typed
        // one in several rows.
        QTest::newRow("BOOL") << "db3.dbx7.7" << "bool" << 0;
        QTest::newRow("BYTE") << "MB0" << "BYTE" << 100;
        QTest::newRow("SINT") << "QB9" << "sint" << 60000;
        QTest::newRow("WORD") << "IW2" << "WORD" << 1;
        QTest::newRow("INT") << "DB1.DBW02" << "INT" << 0;
        QTest::newRow("DWORD") << "MD4" << "DWORD" << 250;
        QTest::newRow("DINT") << "DB9.DBD8" << "Dint" << 0;
        QTest::newRow("REAL") << " db1.dbd4 " << " real " << 500;
    }
    void pointJsonRoundTripsEveryType()
    {
        QFETCH(QString, address);
        QFETCH(QString, type);
        QFETCH(int, period);
        const std::optional<S7::Point> point
            = S7::point(QJsonObject{{"address", address}, {"dataType", type}, {"period", period}});
        QVERIFY(point);
        QCOMPARE(point->period, period);
        // The point itself goes through JSON and back, not the typed text: "DB1.DBW02" is already
        // DB1.DBW2 in the point, and reading its JSON must give an equal point with the same
        // period.
        QCOMPARE(S7::point(S7::pointJson(*point)), point);
    }

    void pointJsonRoundTrip()
    {
        const std::optional<S7::Point> point = S7::point(QJsonObject{{"address", "db1.dbd4"}, {"dataType", "real"}});
        QVERIFY(point);
        const QJsonObject json = S7::pointJson(*point);
        // The JSON carries the canonical spelling, so saving a point also tidies what the user
        // typed.
        QCOMPARE(json.value("address").toString(), QStringLiteral("DB1.DBD4"));
        QCOMPARE(json.value("dataType").toString(), QStringLiteral("REAL"));
        QCOMPARE(S7::point(json), point);
    }

    void writeValueProblems()
    {
        S7::DataType byteType;
        QVERIFY(S7::parseDataType(u"BYTE", &byteType));
        // 300 is above 255, the largest value a BYTE holds.
        const QJsonObject button{{"s7Command", QJsonObject{{"value", 300}}}};
        QCOMPARE(S7::writeValueProblem(button, byteType, "PushButton"), QStringLiteral("值“300”无效或超出 BYTE 范围"));
        // With an input widget named, the fixed value is no longer checked and the same 300
        // passes.
        QJsonObject withInput = button;
        withInput.insert("s7InputId", "edit1");
        QVERIFY(S7::writeValueProblem(withInput, byteType, "PushButton").isEmpty());
        // The widget type matters as well: a fixed value on a LineEdit is not examined.
        QVERIFY(S7::writeValueProblem(button, byteType, "LineEdit").isEmpty());
        S7::DataType boolType;
        QVERIFY(S7::parseDataType(u"BOOL", &boolType));
        // A toggle has two values to write, and both are checked. 1 fits BOOL, so the message is
        // about the off value 2.
        const QJsonObject toggle{{"s7Command", QJsonObject{{"onValue", 1}, {"offValue", 2}}}};
        QCOMPARE(S7::writeValueProblem(toggle, boolType, "ToggleSwitch"), QStringLiteral("值“2”无效或超出 BOOL 范围"));
    }

    void projectChecks_data()
    {
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("problem");
        const QJsonObject card{{"type", "S7ConfigCard"}, {"id", "plc"}, {"properties", QJsonObject()}};
        const QJsonObject serial{{"type", "SerialConfigCard"}, {"id", "com"}, {"properties", QJsonObject()}};
        // Makes a button that writes an INT to the card "plc". An undefined writePoint leaves the
        // s7WritePoint key out altogether.
        const auto button = [](const QString &address, const QJsonValue &writePoint) {
            QJsonObject properties{{"commandMode", "S7"}, {"commandTargetId", "plc"},
                                   {"s7Command", QJsonObject{{"address", address}, {"dataType", "INT"}, {"value", 1}}}};
            if (!writePoint.isUndefined())
                properties.insert("s7WritePoint", writePoint);
            return QJsonObject{{"type", "PushButton"}, {"id", "b"}, {"properties", properties}};
        };
        // The parameter is the id of the referenced card and hides the outer card object inside
        // this function.
        const auto label = [](const QString &card) {
            return QJsonObject{{"type", "Label"}, {"id", "l"}, {"properties", QJsonObject()},
                               {"binding", QJsonObject{{"parseMode", "S7"}, {"sourceCardId", card},
                                                       {"s7", QJsonObject{{"address", "MW0"}, {"dataType", "INT"}}}}}};
        };
        const QString uniqueText = QStringLiteral("S7 连接卡片需要唯一的控件 ID");
        const QString referenceText = QStringLiteral("S7 连接引用不存在或不是 S7 卡片：%1");
        QTest::newRow("empty") << QJsonArray() << false << "";
        // The same card twice means the id "plc" occurs twice, so a reference to it would be
        // ambiguous.
        QTest::newRow("two ids") << QJsonArray{card, card} << false << uniqueText;
        QTest::newRow("no id") << QJsonArray{QJsonObject{{"type", "S7ConfigCard"}}} << false << uniqueText;
        QTest::newRow("bad port") << QJsonArray{QJsonObject{{"type", "S7ConfigCard"}, {"id", "plc"}, {"properties", QJsonObject{{"port", 0}}}}}
                                  << false << "S7 连接参数无效，请检查 IPv4 地址、机架、插槽、端口与周期";
        // The button comes before the card it names, so references can't be judged in a single
        // pass that knows just the cards seen so far.
        QTest::newRow("card after user") << QJsonArray{button("MW0", QJsonValue::Undefined), card} << false << "";
        QTest::newRow("input area") << QJsonArray{card, button("IW0", QJsonValue::Undefined)} << false
                                    << "S7 输入区 I 只读，请选择 DB、M 或 Q 写入";
        // The address is the same read-only IW0 as in the previous row. A write point of its own
        // takes the button out of that check.
        QTest::newRow("write point") << QJsonArray{card, button("IW0", "p")} << false << "";
        // The id exists, but it belongs to a serial card; a reference needs the right card type as
        // well as a known id.
        QTest::newRow("serial reference") << QJsonArray{card, serial, label("com")} << false << referenceText.arg("com");
        // A fragment may refer to a card that was not copied with it, so the unknown id passes. An
        // empty id names no card at all and is refused even there.
        QTest::newRow("pasted reference") << QJsonArray{label("com")} << true << "";
        QTest::newRow("pasted empty reference") << QJsonArray{label("")} << true << referenceText.arg("");
        QJsonObject nested = card;
        // A label may sit among the children of the very card it refers to.
        nested.insert("children", QJsonArray{label("plc")});
        QTest::newRow("nested user") << QJsonArray{nested} << false << "";
    }
    void projectChecks()
    {
        QFETCH(QJsonArray, widgets);
        QFETCH(bool, pasted);
        QFETCH(QString, problem);
        QString error;
        QCOMPARE(S7::validateWidgets(widgets, &error, pasted ? DocumentScope::Pasted : DocumentScope::Whole), problem.isEmpty());
        QCOMPARE(error, problem);
        // usesS7 is true for every row with widgets, refused ones included: it tells whether S7 is
        // present, not whether the setup is valid. A lone pasted label without any card counts
        // too.
        QCOMPARE(S7::usesS7(widgets), !widgets.isEmpty());
    }

    // Each fixture is a widget tree with the problem it has as a project and as a pasted fragment.
    void projectFixtures_data()
    {
        QTest::addColumn<QString>("file");
        const QDir folder(QFINDTESTDATA("fixtures/s7"));
        const QStringList files = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        // An empty folder would give no rows and leave the fixtures unchecked without a failure.
        QVERIFY(!files.isEmpty());
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << folder.filePath(file);
    }
    void projectFixtures()
    {
        QFETCH(QString, file);
        QFile input(file);
        QVERIFY(input.open(QIODevice::ReadOnly));
        const QJsonObject fixture = QJsonDocument::fromJson(input.readAll()).object();
        const QJsonArray widgets = fixture.value("widgets").toArray();
        // Malformed JSON turns into an empty object here. Without this check such a fixture would
        // pass with no widgets and no problem.
        QVERIFY(!widgets.isEmpty());
        const QString problem = fixture.value("problem").toString();
        // A fixture without pastedProblem expects the same result in both scopes; giving it as an
        // empty string says that the fragment is acceptable although the project is not.
        const QString pastedProblem = fixture.value("pastedProblem").toString(problem);
        // Validation leaves the error text alone when it finds nothing wrong.
        QString error = QStringLiteral("untouched");
        QCOMPARE(S7::validateWidgets(widgets, &error), problem.isEmpty());
        QCOMPARE(error, problem.isEmpty() ? QStringLiteral("untouched") : problem);
        error.clear();
        QCOMPARE(S7::validateWidgets(widgets, &error, DocumentScope::Pasted), pastedProblem.isEmpty());
        QCOMPARE(error, pastedProblem);
        QCOMPARE(fixture.value("widgets").toArray(), widgets);
    }

    void chartCurves()
    {
        const QJsonObject card{{"type", "S7ConfigCard"}, {"id", "plc"}};
        // Curves are numbered from 0, so a count of 2 covers curves 0 and 1. The settings of curve
        // 2 lie beyond it and are ignored, although their card "nope" does not exist.
        const QJsonObject leftover{{"curveCount", 2}, {"_curve_2_parseMode", "S7"}, {"_curve_2_sourceCardId", "nope"}};
        QVERIFY(S7::validateWidgets(QJsonArray{card, QJsonObject{{"type", "RealtimeChart"}, {"properties", leftover}}}));
        QVERIFY(!S7::usesS7(QJsonArray{QJsonObject{{"type", "RealtimeChart"}, {"properties", leftover}}}));
        QJsonObject used = leftover;
        // Curve 1 is within the count, so switching it to S7 makes the chart a user of S7. It
        // names no source card, which is why the expected message ends after the colon with an
        // empty id.
        used.insert("_curve_1_parseMode", "S7");
        QString error;
        QVERIFY(!S7::validateWidgets(QJsonArray{card, QJsonObject{{"type", "RealtimeChart"}, {"properties", used}}}, &error));
        QCOMPARE(error, QStringLiteral("S7 连接引用不存在或不是 S7 卡片："));
        QVERIFY(S7::usesS7(QJsonArray{QJsonObject{{"type", "RealtimeChart"}, {"properties", used}}}));
        // The same properties on a timing chart are not read as S7 curves: the tree is valid and
        // does not count as using S7.
        const QJsonObject timing{{"type", "DigitalTimingChart"}, {"properties", used}};
        QVERIFY(S7::validateWidgets(QJsonArray{card, timing}));
        QVERIFY(!S7::usesS7(QJsonArray{timing}));
    }
};

// The class with Q_OBJECT is defined in this source file, so the .moc include has to follow it.
TMSL_TEST_APPLESS_MAIN(TstS7Address)
#include "tst_s7_address.moc"
