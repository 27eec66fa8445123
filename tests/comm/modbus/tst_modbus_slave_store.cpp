/*
 * Checks how a Modbus slave's four address areas are laid out, filled from text, read, written and
 * turned into messages. The same store is reached by several routes: JSON properties, a direct
 * list of areas with init text, and a point map that is first converted to properties. Many tests
 * then look at the result through the store's text form, which lists non-zero words in table
 * order, so a wrong address or value shows up as a plain string difference. The round-trip test
 * closes the loop by feeding that text back and comparing whole stores. Stores are built afresh
 * inside the tests, so no test depends on another having run.
 */
#include "comm/modbus/modbus_slave_store.h"

#include "core/pointmap/modbus_map.h"
#include "tests/support/test_main.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

using namespace tmsl;

namespace {

using Layout = ModbusSlaveStore::Area;

// Every area 0..99, as a card without layout keys has.
ModbusSlaveStore defaultStore(const QString &init = {})
{
    // Only the init text is set, so start and count of the four areas fall back to 0 and 100.
    return ModbusSlaveStore::fromProperties(QJsonObject{{"slaveInit", init}});
}

// The two defaulted arguments carry meaning: no default value means the point adds no init line,
// and bit -1 means the value fills whole words instead of one bit of a register. Scale, offset and
// register order keep the map type's own defaults, so tests that need others set them on the
// returned point.
ModbusMapPoint mapPoint(const QString &name, const QString &area, int address, const QString &dataType,
                     std::optional<double> defaultValue = std::nullopt, int bit = -1)
{
    ModbusMapPoint made;
    made.key = name;
    made.name = name;
    made.area = area;
    made.address = address;
    made.dataType = dataType;
    made.defaultValue = defaultValue;
    made.bit = bit;
    return made;
}

ModbusMap mapOf(const QList<ModbusMapPoint> &points)
{
    ModbusMap map;
    map.points = points;
    return map;
}

// Keys and values of a record, with each value's type checked to be a 64-bit integer.
QStringList keysOf(const Message &message)
{
    QStringList keys;
    for (const auto &[key, value] : message.pairs) {
        // A wrong type replaces the whole result with one line of text naming the key. The
        // caller's comparison with the expected keys then fails and prints which value was at
        // fault.
        if (value.typeId() != QMetaType::LongLong)
            return {QStringLiteral("value of %1 is not a 64-bit integer").arg(key)};
        keys.append(key);
    }
    return keys;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the slot of
// the same name without that ending runs once per row, fetching columns by name. Column names and
// types in each pair must therefore stay in step, since a mismatch is only noticed at run time.
class TstModbusSlaveStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void areaCodes()
    {
        // This order is relied on elsewhere: it sets the order of init lines and start messages,
        // and position plus one equals the read function code, as with hr at position 2 and
        // function 3.
        QCOMPARE(ModbusSlaveStore::tables(), (QStringList{"co", "di", "hr", "ir"}));
        QCOMPARE(ModbusSlaveStore::indexOf(u"co"), 0);
        QCOMPARE(ModbusSlaveStore::indexOf(u"ir"), 3);
        // Code lookup is case-sensitive and answers -1 for an unknown code, while the function
        // lookup answers 0. Init text is more lenient and accepts HR, as the rows for init lines
        // show.
        QCOMPARE(ModbusSlaveStore::indexOf(u"HR"), -1);
        QCOMPARE(ModbusSlaveStore::indexOf(u""), -1);
        QCOMPARE(ModbusSlaveStore::readFunction(u"co"), 1);
        QCOMPARE(ModbusSlaveStore::readFunction(u"di"), 2);
        QCOMPARE(ModbusSlaveStore::readFunction(u"hr"), 3);
        QCOMPARE(ModbusSlaveStore::readFunction(u"ir"), 4);
        QCOMPARE(ModbusSlaveStore::readFunction(u"xx"), 0);
        QCOMPARE(ModbusSlaveStore::areaPropertyPrefix(u"co"), "slaveCo");
        QCOMPARE(ModbusSlaveStore::areaPropertyPrefix(u"di"), "slaveDi");
        QCOMPARE(ModbusSlaveStore::areaPropertyPrefix(u"hr"), "slaveHr");
        QCOMPARE(ModbusSlaveStore::areaPropertyPrefix(u"ir"), "slaveIr");
    }

    void layouts_data()
    {
        QTest::addColumn<QJsonObject>("props");
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");

        QTest::newRow("no keys co") << QJsonObject{} << "co" << 0 << 100;
        QTest::newRow("no keys di") << QJsonObject{} << "di" << 0 << 100;
        QTest::newRow("no keys hr") << QJsonObject{} << "hr" << 0 << 100;
        QTest::newRow("no keys ir") << QJsonObject{} << "ir" << 0 << 100;
        // An area may not run past address 65535, so a count that is too large shrinks: 65536 -
        // 65500 leaves 36 of the 100 asked for.
        QTest::newRow("cut at the address space")
            << QJsonObject{{"slaveHrStart", 65500}, {"slaveHrCount", 100}} << "hr" << 65500 << 36;
        // The missing count defaults to 100 and is then cut to the single address left, so
        // defaults pass through the same limits as given values.
        QTest::newRow("last address only") << QJsonObject{{"slaveIrStart", 65535}} << "ir" << 65535 << 1;
        // A start that is too high is pulled back to 65535 first, and the count is cut afterwards.
        // Doing it the other way round would leave no address at all or a negative count.
        QTest::newRow("start past the space") << QJsonObject{{"slaveIrStart", 70000}, {"slaveIrCount", 5}} << "ir"
                                              << 65535 << 1;
        QTest::newRow("count 20000") << QJsonObject{{"slaveCoCount", 20000}} << "co" << 0 << 10000;
        QTest::newRow("count 10000") << QJsonObject{{"slaveDiCount", 10000}} << "di" << 0 << 10000;
        // Zero or a negative count is a valid way to switch an area off. It gives an empty area,
        // not the default of 100.
        QTest::newRow("count -1") << QJsonObject{{"slaveHrCount", -1}} << "hr" << 0 << 0;
        QTest::newRow("count 0") << QJsonObject{{"slaveHrCount", 0}} << "hr" << 0 << 0;
        QTest::newRow("start -5") << QJsonObject{{"slaveDiStart", -5}} << "di" << 0 << 100;
        // From here on the values are not usable integers: text, a fraction, a number beyond int,
        // a bool. They count as absent and give the default, whereas integers that are merely out
        // of range are clamped. So a count of 20000 becomes 10000, but 3e9 becomes 100.
        QTest::newRow("count as text") << QJsonObject{{"slaveHrCount", "12"}} << "hr" << 0 << 100;
        QTest::newRow("count a fraction") << QJsonObject{{"slaveHrCount", 12.5}} << "hr" << 0 << 100;
        QTest::newRow("count beyond int") << QJsonObject{{"slaveHrCount", 3e9}} << "hr" << 0 << 100;
        QTest::newRow("start beyond int") << QJsonObject{{"slaveHrStart", -3e9}} << "hr" << 0 << 100;
        QTest::newRow("count as bool") << QJsonObject{{"slaveHrCount", true}} << "hr" << 0 << 100;
        QTest::newRow("another area's key") << QJsonObject{{"slaveHrCount", 7}} << "ir" << 0 << 100;
        QTest::newRow("unknown code") << QJsonObject{} << "HR" << 0 << 0;
    }
    void layouts()
    {
        QFETCH(QJsonObject, props);
        QFETCH(QString, area);
        QFETCH(int, start);
        QFETCH(int, count);
        const ModbusSlaveStore store = ModbusSlaveStore::fromProperties(props);
        QCOMPARE(store.area(area), (Layout{start, count}));
        // Every word of the area is there and starts at 0.
        if (count > 0) {
            // Empty areas skip these checks because a run of zero words is never contained, so the
            // test for the full count would fail for them.
            QCOMPARE(store.value(area, start), quint16(0));
            QVERIFY(store.contains(area, start, count));
            QVERIFY(!store.contains(area, start, count + 1));
        }
    }

    void missingAreasAreEmpty()
    {
        // Built from a list of areas, the store has no default layout: an area not listed is
        // empty, and its init line co0=1 is dropped. The entries HR and xx match no table code,
        // and HR must not widen or replace hr.
        const ModbusSlaveStore store({{"hr", Layout{10, 5}}, {"HR", Layout{0, 50}}, {"xx", Layout{0, 50}}},
                                     QStringLiteral("co0=1\nhr10=3"));
        QCOMPARE(store.area(u"co"), Layout{});
        QCOMPARE(store.area(u"di"), Layout{});
        QCOMPARE(store.area(u"hr"), (Layout{10, 5}));
        QCOMPARE(store.area(u"ir"), Layout{});
        QCOMPARE(store.initialValues(), "hr10=3");
        QCOMPARE(ModbusSlaveStore().startMessages(1).size(), 0);
    }

    void initLines_data()
    {
        // Each row pairs an init text with the text the store gives back. The output is
        // normalised: lower-case codes, no blanks, plain decimal digits, one line per address, and
        // no line for a word that is 0.
        QTest::addColumn<QString>("init");
        QTest::addColumn<QString>("stored");

        QTest::newRow("coil 1") << "co5=1" << "co5=1";
        // Coils and discrete inputs take only 0 or 1 from text, so 2 and -1 are dropped and not
        // turned into 1.
        QTest::newRow("coil 2 ignored") << "co5=2" << "";
        QTest::newRow("discrete -1 ignored") << "di5=-1" << "";
        // Registers accept -32768 to 65535, covering both signed and unsigned 16-bit notation.
        // Negative values are stored in two's complement, so -1 becomes 65536 - 1 = 65535 and
        // -32768 becomes 32768.
        QTest::newRow("negative register") << "hr5=-1" << "hr5=65535";
        QTest::newRow("lowest negative") << "hr5=-32768" << "hr5=32768";
        QTest::newRow("below the lowest") << "hr5=-32769" << "";
        QTest::newRow("highest word") << "ir5=65535" << "ir5=65535";
        QTest::newRow("word too big") << "hr5=65536" << "";
        QTest::newRow("far too big") << "hr5=70000" << "";
        // 5000 digits overflow any built-in integer type, so the range check must cope with a
        // number that cannot be converted at all.
        QTest::newRow("huge digit run") << QString("hr5=" + QString(5000, u'9')) << "";
        QTest::newRow("address too big") << "hr99999=1" << "";
        QTest::newRow("address outside the area") << "hr100=1" << "";
        // Blanks are allowed around the code with its address and around the value, but not
        // between the code and its address.
        QTest::newRow("blank inside the code") << "hr 5=1" << "";
        QTest::newRow("tab inside the code") << "hr\t5=1" << "";
        QTest::newRow("upper case and blanks") << "HR5 = 7" << "hr5=7";
        QTest::newRow("mixed case and tabs") << "  iR7\t=\t3  " << "ir7=3";
        QTest::newRow("ideographic blank") << "\u3000hr5=1\u3000" << "hr5=1";
        QTest::newRow("leading zeros") << "hr0005=0007" << "hr5=7";
        QTest::newRow("full-width digits") << "hr５=７" << "hr5=7";
        QTest::newRow("arabic-indic digits") << "hr٣=٤٢" << "hr3=42";
        // These digits lie outside the 16-bit range and take two QChars each in a QString, so a
        // reader that goes QChar by QChar would not recognise them as digits.
        QTest::newRow("digits beyond the BMP") << "hr\U0001D7D9=\U0001D7DA" << "hr1=2";
        QTest::newRow("superscript is no digit") << "hr²=1" << "";
        QTest::newRow("plus sign") << "hr5=+1" << "";
        QTest::newRow("fraction") << "hr5=1.5" << "";
        QTest::newRow("no value") << "hr5=" << "";
        QTest::newRow("no address") << "hr=5" << "";
        QTest::newRow("negative address") << "hr-5=1" << "";
        QTest::newRow("double equals") << "hr5==1" << "";
        QTest::newRow("trailing text") << "hr5=1 x" << "";
        QTest::newRow("unknown code") << "ab5=1" << "";
        QTest::newRow("two on one line") << "hr5=1 hr6=2" << "";
        QTest::newRow("later line wins") << "hr5=1\nhr5=9" << "hr5=9";
        // The later 0 overwrites the 1, and since zero words are left out of the text, no line
        // remains.
        QTest::newRow("zero clears") << "hr5=1\nhr5=0" << "";
        QTest::newRow("bad lines skipped") << "hr5=1\ngarbage\nhr6=2" << "hr5=1\nhr6=2";
        QTest::newRow("empty lines") << "\n\nhr5=1\n\n" << "hr5=1";
        // Output follows the table order co, di, hr, ir, not the order of the input. The co0=0
        // line is valid but leaves no trace because its word is 0.
        QTest::newRow("areas in table order") << "ir99=1\nco0=0\ndi0=1\nhr3=4" << "di0=1\nhr3=4\nir99=1";
        QTest::newRow("CR LF") << "hr5=1\r\nhr6=2" << "hr5=1\nhr6=2";
        // The rows from here fix which characters end a line. If one of them stopped being a
        // break, both assignments would fall on one line, which is refused as in the row with two
        // on one line.
        QTest::newRow("CR alone") << "hr5=1\rhr6=2" << "hr5=1\nhr6=2";
        QTest::newRow("LF CR is two breaks") << "hr5=1\n\rhr6=2" << "hr5=1\nhr6=2";
        QTest::newRow("VT") << "hr5=1\vhr6=2" << "hr5=1\nhr6=2";
        QTest::newRow("FF") << "hr5=1\fhr6=2" << "hr5=1\nhr6=2";
        // In these hex escapes the letter h ends the escape because it is no hex digit. A code
        // starting with a to f right after it would be swallowed into the escape.
        QTest::newRow("U+001C") << "hr5=1\x1Chr6=2" << "hr5=1\nhr6=2";
        QTest::newRow("U+001D") << "hr5=1\x1Dhr6=2" << "hr5=1\nhr6=2";
        QTest::newRow("U+001E") << "hr5=1\x1Ehr6=2" << "hr5=1\nhr6=2";
        QTest::newRow("U+0085") << "hr5=1\u0085hr6=2" << "hr5=1\nhr6=2";
        QTest::newRow("U+2028") << "hr5=1\u2028hr6=2" << "hr5=1\nhr6=2";
        QTest::newRow("U+2029") << "hr5=1\u2029hr6=2" << "hr5=1\nhr6=2";
        // U+001F follows directly after the three separators above but does not end a line, so the
        // whole text is one malformed line.
        QTest::newRow("U+001F is no break") << "hr5=1\x1Fhr6=2" << "";
    }
    void initLines()
    {
        QFETCH(QString, init);
        QFETCH(QString, stored);
        QCOMPARE(defaultStore(init).initialValues(), stored);
    }

    void initLinesStayInsideTheirArea()
    {
        // The area covers 100 to 109, so both edges are kept while the neighbours 99 and 110 are
        // dropped. Line ir100 has a matching address but its area is empty.
        const ModbusSlaveStore store({{"hr", Layout{100, 10}}},
                                     QStringLiteral("hr99=1\nhr100=2\nhr109=3\nhr110=4\nir100=5"));
        QCOMPARE(store.initialValues(), "hr100=2\nhr109=3");
        QCOMPARE(store.value(u"hr", 109), quint16(3));
    }

    void garbageIsReadInOnePass()
    {
        // 1 MB of lines that almost match, and one long line of blanks: linear work, no findings.
        QString garbage;
        while (garbage.size() < 1024 * 1024)
            garbage += QStringLiteral("  hr12 = 3x\n\v hr 1=2\r\n") + QString(64, u' ') + u'\n';
        // The near misses fail for different reasons: 3x has trailing text and "hr 1" has a blank
        // inside the code. This last long line ends in a bare hr with no address or value, so a
        // reader that retried from each blank would take quadratic time. The valid line at the
        // very end proves that reading went all the way through.
        garbage += QString(512 * 1024, u' ') + QStringLiteral("hr\n");
        garbage += QStringLiteral("hr42=42");
        QCOMPARE(defaultStore(garbage).initialValues(), "hr42=42");
    }

    void readsAndWrites()
    {
        // The hr area covers 10 to 14, and co is listed but holds nothing.
        ModbusSlaveStore store({{"hr", Layout{10, 5}}, {"co", Layout{0, 0}}});
        QVERIFY(store.contains(u"hr", 10, 5));
        QVERIFY(store.contains(u"hr", 14, 1));
        QVERIFY(!store.contains(u"hr", 9, 1));
        QVERIFY(!store.contains(u"hr", 15, 1));
        QVERIFY(!store.contains(u"hr", 12, 0));
        QVERIFY(!store.contains(u"hr", 12, -1));
        QVERIFY(!store.contains(u"co", 0, 1));
        QVERIFY(!store.contains(u"xx", 0, 1));
        // In this check and the next, address plus count exceeds the qint64 range. The bounds test
        // has to refuse them without relying on that sum, as signed overflow is undefined
        // behaviour.
        QVERIFY(!store.contains(u"hr", std::numeric_limits<qint64>::max(), 1));
        QVERIFY(!store.contains(u"hr", 10, std::numeric_limits<qint64>::max()));

        // Three words where two fit: nothing at all is written.
        store.write(u"hr", 13, {1, 2, 3});
        QCOMPARE(store.initialValues(), "");
        store.write(u"hr", 12, {1, 2, 3});
        QCOMPARE(store.initialValues(), "hr12=1\nhr13=2\nhr14=3");
        // An address below the area, an unknown area and an empty list are silently ignored, which
        // the unchanged text afterwards confirms.
        store.write(u"hr", 9, {7});
        store.write(u"xx", 0, {7});
        store.write(u"hr", 12, {});
        QCOMPARE(store.initialValues(), "hr12=1\nhr13=2\nhr14=3");

        QCOMPARE(store.value(u"hr", 13), quint16(2));
        // Outside an area the single-word read gives 0, the same as for a stored 0. Use contains()
        // where the difference matters.
        QCOMPARE(store.value(u"hr", 15), quint16(0));
        QCOMPARE(store.value(u"hr", -1), quint16(0));
        QCOMPARE(store.value(u"xx", 13), quint16(0));
        QCOMPARE(store.value(u"HR", 13), quint16(0));

        // A run of words is read whole or not at all.
        QCOMPARE(store.values(u"hr", 11, 4), (QList<quint16>{0, 1, 2, 3}));
        QCOMPARE(store.values(u"hr", 14, 1), QList<quint16>{3});
        QVERIFY(store.values(u"hr", 12, 4).isEmpty());
        QVERIFY(store.values(u"hr", 9, 2).isEmpty());
        QVERIFY(store.values(u"hr", 12, 0).isEmpty());
        QVERIFY(store.values(u"HR", 12, 1).isEmpty());

        // Direct writes store any word, coils included.
        ModbusSlaveStore coils({{"co", Layout{0, 4}}});
        // The limit to 0 and 1 applies to init text only. A caller that writes coils directly has
        // to pass a proper bit value itself.
        coils.write(u"co", 1, {0xFF00});
        QCOMPARE(coils.value(u"co", 1), quint16(0xFF00));
    }

    void changeMessages_data()
    {
        // A change message carries each changed address together with its direct neighbours,
        // clipped to the area, sorted and without repeats. For 9, 5, 9, 6 the neighbourhoods 8 to
        // 10, 4 to 6 and 5 to 7 merge into 4 to 10.
        QTest::addColumn<QString>("area");
        QTest::addColumn<QList<int>>("addresses");
        QTest::addColumn<qint64>("function");
        QTest::addColumn<QStringList>("keys");

        QTest::newRow("first address") << "hr" << QList<int>{0} << qint64(3) << QStringList{"slave", "fc", "hr0", "hr1"};
        QTest::newRow("two addresses") << "hr" << QList<int>{5, 6} << qint64(3)
                                       << QStringList{"slave", "fc", "hr4", "hr5", "hr6", "hr7"};
        QTest::newRow("unsorted and repeated") << "ir" << QList<int>{9, 5, 9, 6} << qint64(4)
                                               << QStringList{"slave", "fc", "ir4", "ir5", "ir6", "ir7", "ir8", "ir9",
                                                              "ir10"};
        QTest::newRow("last address") << "co" << QList<int>{99} << qint64(1) << QStringList{"slave", "fc", "co98", "co99"};
        // Address 100 is outside the area, but its lower neighbour 99 is inside and is still
        // reported.
        QTest::newRow("just outside") << "di" << QList<int>{100} << qint64(2) << QStringList{"slave", "fc", "di99"};
        // The smallest int is here because subtracting 1 for its neighbour would overflow in int
        // arithmetic.
        QTest::newRow("far outside") << "di" << QList<int>{-2, 500, std::numeric_limits<int>::min()} << qint64(2)
                                     << QStringList{"slave", "fc"};
        QTest::newRow("no addresses") << "hr" << QList<int>{} << qint64(3) << QStringList{"slave", "fc"};
        // An unknown area still gives a message with both header fields, and its function code is
        // 0.
        QTest::newRow("unknown area") << "xx" << QList<int>{5} << qint64(0) << QStringList{"slave", "fc"};
    }
    void changeMessages()
    {
        QFETCH(QString, area);
        QFETCH(QList<int>, addresses);
        QFETCH(qint64, function);
        QFETCH(QStringList, keys);

        ModbusSlaveStore store = defaultStore();
        // Each word encodes its own address, so a value reported under the wrong key is caught.
        // For the unknown area these writes do nothing.
        for (int address = 0; address < 100; ++address)
            store.write(area, address, {quint16(1000 + address)});
        const Message message = store.changeMessage(1, area, addresses);
        QCOMPARE(keysOf(message), keys);
        QCOMPARE(message.value("slave"), QVariant(qint64(1)));
        QCOMPARE(message.value("fc"), QVariant(function));
        // Starts at 2 to pass over slave and fc. Dropping the two-letter code from a key leaves
        // the address, so hr4 must hold 1004.
        for (qsizetype i = 2; i < message.size(); ++i)
            QCOMPARE(message.pairs.at(i).second, QVariant(qint64(1000 + message.keyAt(i).mid(2).toInt())));
    }

    void startMessagesCoverNonEmptyAreas()
    {
        const ModbusSlaveStore full = defaultStore(QStringLiteral("co3=1\nir99=65535"));
        const QList<Message> messages = full.startMessages(7);
        QCOMPARE(messages.size(), 4);
        for (qsizetype i = 0; i < messages.size(); ++i) {
            const Message &message = messages.at(i);
            const QString code = ModbusSlaveStore::tables().at(i);
            // Two header fields plus 100 words.
            QCOMPARE(message.size(), 102);
            QCOMPARE(message.keyAt(0), "slave");
            QCOMPARE(message.keyAt(1), "fc");
            QCOMPARE(message.keyAt(2), code + "0");
            QCOMPARE(message.keyAt(101), code + "99");
            // Doubles as a type check, since a value of the wrong type makes the helper return a
            // single entry.
            QCOMPARE(keysOf(message).size(), 102);
            QCOMPARE(message.value("slave"), QVariant(qint64(7)));
            // Holds because the messages follow the table order, in which co, di, hr and ir have
            // read functions 1 to 4.
            QCOMPARE(message.value("fc"), QVariant(qint64(i + 1)));
        }
        QCOMPARE(messages.at(0).value("co3"), QVariant(qint64(1)));
        QCOMPARE(messages.at(3).value("ir99"), QVariant(qint64(65535)));

        // Only hr non-empty, at the top of the address space.
        const ModbusSlaveStore single = ModbusSlaveStore::fromProperties(
            {{"slaveCoCount", 0}, {"slaveDiCount", -3}, {"slaveHrStart", 65530}, {"slaveIrCount", 0}});
        // The hr area has no count, so its default of 100 is cut to the six addresses 65530 to
        // 65535. The three empty areas give no message.
        const QList<Message> one = single.startMessages(2);
        QCOMPARE(one.size(), 1);
        QCOMPARE(keysOf(one.at(0)), (QStringList{"slave", "fc", "hr65530", "hr65531", "hr65532", "hr65533", "hr65534",
                                                 "hr65535"}));
        QCOMPARE(one.at(0).value("fc"), QVariant(qint64(3)));
    }

    void initialValuesRoundTrip()
    {
        // The fixed seed makes each run produce the same layouts and words, so a failure can be
        // repeated.
        QRandomGenerator random(4103);
        for (int round = 0; round < 50; ++round) {
            QJsonObject props;
            for (const QString &code : ModbusSlaveStore::tables()) {
                const QString prefix = ModbusSlaveStore::areaPropertyPrefix(code);
                // The ranges go past the valid limits on purpose, so clamped starts, cut counts
                // and empty areas take part in the round trip. The upper bound of bounded() is
                // exclusive.
                props.insert(prefix + "Start", random.bounded(-10, 65600));
                props.insert(prefix + "Count", random.bounded(-5, 400));
            }
            ModbusSlaveStore store = ModbusSlaveStore::fromProperties(props);
            for (const QString &code : ModbusSlaveStore::tables()) {
                // The layout is asked from the store, not taken from the properties, because
                // clamping may have changed it and writes outside the area would be lost.
                const Layout layout = store.area(code);
                const bool bits = code == u"co" || code == u"di";
                for (int offset = 0; offset < layout.count; ++offset) {
                    const int roll = random.bounded(4);
                    // Bit areas get 0 or 1, since init text would refuse other values on the way
                    // back. Registers are 0 in at least a quarter of cases, which tests that words
                    // left out of the text come back as 0.
                    const quint16 word = bits ? quint16(roll & 1) : (roll == 0 ? 0 : quint16(random.bounded(65536)));
                    store.write(code, layout.start + offset, {word});
                }
            }
            // The same layout keys are reused with the text added, so each line falls inside its
            // area again and the two stores must be equal.
            props.insert("slaveInit", store.initialValues());
            QCOMPARE(ModbusSlaveStore::fromProperties(props), store);
        }
    }

    void propertiesOfAMap()
    {
        // Each area stretches from its lowest address to the last register used. Coils 1 and 3
        // give start 1 and count 3. In hr the uint32 takes 40 and 41 and the last point sits at
        // 45, giving count 6. Points without a default widen the area but add no init line.
        ModbusMap map = mapOf({
            mapPoint("运行", "co", 3, "bool", 1.0),
            mapPoint("备用", "co", 1, "bool"),
            mapPoint("温度", "hr", 40, "uint32", 65538.0),
            mapPoint("压力", "hr", 45, "int16", -2.0),
            mapPoint("流量", "ir", 7, "uint16"),
        });
        map.device.defaultSlave = 300;
        map.device.defaultRegOrder = QStringLiteral("小端(CD AB)");
        // Starts non-empty to show that a call without complaints clears the text.
        QString error = QStringLiteral("left over");
        const std::optional<QJsonObject> props = ModbusSlaveStore::propertiesForMap(map, &error);
        QVERIFY(props);
        QCOMPARE(error, "");
        const QJsonObject expected{
            {"modbusSlave", 300},
            {"slaveCoStart", 1},
            {"slaveCoCount", 3},
            {"slaveDiStart", 0},
            {"slaveDiCount", 0},
            {"slaveHrStart", 40},
            {"slaveHrCount", 6},
            {"slaveIrStart", 7},
            {"slaveIrCount", 1},
            // The device's order puts the low word of 65538 first.
            {"slaveInit", "co3=1\nhr40=2\nhr41=1\nhr45=65534"},
        };
        QCOMPARE(*props, expected);
        // Without an error text the result is the same.
        QCOMPARE(ModbusSlaveStore::propertiesForMap(map), props);
    }

    void defaultsOfMapPoints_data()
    {
        QTest::addColumn<QList<ModbusMapPoint>>("points");
        QTest::addColumn<QString>("init");

        ModbusMapPoint ownOrder = mapPoint("A", "hr", 10, "uint32", 65538.0);
        // 65538 is 0x00010002, so with the high word first the registers hold 1 and then 2.
        ownOrder.regOrder = QStringLiteral("大端(AB CD)");
        QTest::newRow("point's own order") << QList{ownOrder} << "hr10=1\nhr11=2";
        // Bit points sharing a register are combined: 1 shifted by 0 plus 1 shifted by 3 is 1 + 8
        // = 9.
        QTest::newRow("bits 0 and 3 in one word")
            << QList{mapPoint("B0", "hr", 5, "bool", 1.0, 0), mapPoint("B3", "hr", 5, "bool", 1.0, 3)} << "hr5=9";
        // 3 shifted by 15 is 0x18000, and only the low 16 bits 0x8000 = 32768 fit the register.
        QTest::newRow("bit of a wider value keeps 16 bits")
            << QList{mapPoint("B15", "hr", 5, "uint16", 3.0, 15)} << "hr5=32768";
        // The shifted bit falls outside the register, yet the point still creates a line for its
        // address.
        QTest::newRow("bit past 15 adds nothing") << QList{mapPoint("B20", "hr", 5, "uint16", 1.0, 20)} << "hr5=0";
        // Point order matters when a whole word and a bit share a register. A bit that comes later
        // is ORed in, 256 | 1 = 257, while in the next row the later whole word discards the bit.
        QTest::newRow("bit ORs into a whole word")
            << QList{mapPoint("W", "hr", 5, "uint16", 256.0), mapPoint("B0", "hr", 5, "bool", 1.0, 0)} << "hr5=257";
        QTest::newRow("whole word replaces bits")
            << QList{mapPoint("B0", "hr", 5, "bool", 1.0, 0), mapPoint("W", "hr", 5, "uint16", 256.0)} << "hr5=256";
        // Unlike the store's own text, the text made from a map keeps zeros, so a default of 0
        // remains visible as a line.
        QTest::newRow("zero defaults are lines too") << QList{mapPoint("Z", "ir", 2, "uint16", 0.0)} << "ir2=0";
        QTest::newRow("plain default rounds") << QList{mapPoint("R", "hr", 0, "uint16", 2.6)} << "hr0=3";

        ModbusMapPoint scaled = mapPoint("S", "hr", 0, "uint16", 1.25);
        scaled.scale = 0.01;
        // Scaling is undone before rounding: 1.25 / 0.01 = 125. Rounding 1.25 to 1 first would
        // give 100.
        QTest::newRow("scaled default keeps its fraction") << QList{scaled} << "hr0=125";
        ModbusMapPoint shifted = mapPoint("O", "hr", 0, "int16", 1.5);
        shifted.offset = 0.5;
        // The offset is subtracted before rounding, 1.5 - 0.5 = 1.
        QTest::newRow("offset default keeps its fraction") << QList{shifted} << "hr0=1";
        // As a 32-bit float, 1.5 is 0x3FC00000, so the high word is 0x3FC0 = 16320 and the low
        // word 0.
        QTest::newRow("float keeps its fraction") << QList{mapPoint("F", "hr", 0, "float32", 1.5)} << "hr0=16320\nhr1=0";
        ModbusMapPoint tenth = mapPoint("T", "hr", 20, "float32", 12.5);
        tenth.scale = 0.1;
        // The raw value is 12.5 / 0.1 = 125, which as a float is 0x42FA0000, and 0x42FA is 17146.
        QTest::newRow("float32 with scale 0.1") << QList{tenth} << "hr20=17146\nhr21=0";
        QTest::newRow("lines by address")
            << QList{mapPoint("C", "hr", 9, "uint16", 3.0), mapPoint("A", "hr", 1, "uint16", 1.0),
                     mapPoint("B", "co", 4, "bool", 1.0)}
            << "co4=1\nhr1=1\nhr9=3";
        QTest::newRow("area codes are case-sensitive") << QList{mapPoint("U", "HR", 1, "uint16", 1.0)} << "";
    }
    void defaultsOfMapPoints()
    {
        QFETCH(QList<ModbusMapPoint>, points);
        QFETCH(QString, init);
        const std::optional<QJsonObject> props = ModbusSlaveStore::propertiesForMap(mapOf(points));
        QVERIFY(props);
        QCOMPARE(props->value("slaveInit").toString(), init);
    }

    void defaultsOutOfRangeGiveNoProperties_data()
    {
        QTest::addColumn<ModbusMapPoint>("bad");
        QTest::newRow("bool 2") << mapPoint("开关", "co", 0, "bool", 2.0);
        QTest::newRow("bool bit 2") << mapPoint("开关", "hr", 0, "bool", 2.0, 4);
        QTest::newRow("uint16 70000") << mapPoint("开关", "hr", 0, "uint16", 70000.0);
        QTest::newRow("int16 -40000") << mapPoint("开关", "hr", 0, "int16", -40000.0);
        QTest::newRow("unknown type") << mapPoint("开关", "hr", 0, "decimal", 1.0);
        QTest::newRow("not a number") << mapPoint("开关", "hr", 0, "uint16", qQNaN());
    }
    void defaultsOutOfRangeGiveNoProperties()
    {
        QFETCH(ModbusMapPoint, bad);
        // The bad point sits between a valid one and another that is also out of range, so the
        // error shows both that checking goes on past good points and that the first failure is
        // the one reported. One bad default voids the result for the whole map.
        const ModbusMap map = mapOf({mapPoint("好", "hr", 0, "uint16", 1.0), bad, mapPoint("另一个", "hr", 1, "bool", 5.0)});
        QString error;
        QCOMPARE(ModbusSlaveStore::propertiesForMap(map, &error), std::nullopt);
        // The first offending point is named.
        QCOMPARE(error, "开关 的默认值超出原始数据类型范围");
        QCOMPARE(ModbusSlaveStore::propertiesForMap(map), std::nullopt);
    }

    void wideAreasAreCutWithAWarning()
    {
        // The hr span is 10200 - 100 + 1 = 10101 addresses and the co span 20001, both above the
        // limit of 10000.
        const ModbusMap map = mapOf({
            mapPoint("a", "hr", 100, "uint16", 1.0),
            mapPoint("b", "hr", 10199, "uint16", 2.0),
            mapPoint("c", "hr", 10200, "uint16", 3.0),
            mapPoint("d", "co", 0, "bool"),
            mapPoint("e", "co", 20000, "bool"),
            mapPoint("f", "ir", 0, "float64"),
            mapPoint("g", "ir", 9996, "float64"),
        });
        QString error;
        const std::optional<QJsonObject> props = ModbusSlaveStore::propertiesForMap(map, &error);
        QVERIFY(props);
        // Here the text is a warning, as properties are returned as well. Callers must judge
        // failure by the empty optional, not by a non-empty text. Areas are named in table order
        // although hr comes first in the map.
        QCOMPARE(error, "CO, HR 的地址跨度超过 10000，仅前 10000 个地址可用");
        QCOMPARE(props->value("slaveHrStart"), QJsonValue(100));
        QCOMPARE(props->value("slaveHrCount"), QJsonValue(10000));
        QCOMPARE(props->value("slaveCoCount"), QJsonValue(10000));
        // 9996 + 4 registers end exactly at 10000: not cut.
        QCOMPARE(props->value("slaveIrCount"), QJsonValue(10000));
        QCOMPARE(props->value("slaveDiStart"), QJsonValue(0));
        QCOMPARE(props->value("slaveDiCount"), QJsonValue(0));
        QCOMPARE(props->value("slaveInit"), QJsonValue("hr100=1\nhr10199=2\nhr10200=3"));

        // Defaults beyond the first 10000 addresses stay as lines but a store leaves them out.
        const ModbusSlaveStore store = ModbusSlaveStore::fromProperties(*props);
        QCOMPARE(store.area(u"hr"), (Layout{100, 10000}));
        // The cut area ends at 10099, so the line for 10199 was dropped and the read gives the 0
        // of an address outside the area.
        QCOMPARE(store.value(u"hr", 10199), quint16(0));
        QCOMPARE(store.initialValues(), "hr100=1");
    }
};

// Because the Q_OBJECT class is defined in this .cpp, the moc output has to be included here,
// after the class definition. Without it the class's meta-object code would be missing at link
// time.
TMSL_TEST_APPLESS_MAIN(TstModbusSlaveStore)
#include "tst_modbus_slave_store.moc"
