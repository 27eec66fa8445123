/*
 * Feeds small widget arrays to migrateOldS7Fields and compares the whole resulting array with the
 * expected one, so a key wrongly removed, kept or added fails the row. The data slot gives each
 * row as JSON text plus the list of card ids that may stay; the test slot parses the texts and
 * turns the list into a set. Together the rows fix one rule: outside S7 mode a card id survives if
 * the set holds it, and otherwise its key goes while endpoints and modes stay.
 */
#include "core/document/s7_migration.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

class TstS7Migration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void migratesCardIdsOutsideS7_data()
    {
        // Column names and types must match the QFETCH calls in the test slot, and each row
        // streams its values in this order.
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QStringList>("cardIds");
        QTest::addColumn<QByteArray>("expected");

        const QStringList serial{QStringLiteral("ser")};
        // "nowhere" is not in the set, so this passes only if S7 mode skips the lookup altogether.
        QTest::newRow("S7 binding keeps any card id")
            << QByteArray(R"([{"id": "d", "binding": {"parseMode": "S7", "sourceCardId": "nowhere"}}])") << serial
            << QByteArray(R"([{"id": "d", "binding": {"parseMode": "S7", "sourceCardId": "nowhere"}}])");
        QTest::newRow("key-value binding naming a serial card keeps it")
            << QByteArray(R"([{"id": "d", "binding": {"parseMode": "键值匹配", "sourceCardId": "ser"}}])") << serial
            << QByteArray(R"([{"id": "d", "binding": {"parseMode": "键值匹配", "sourceCardId": "ser"}}])");
        // Nothing in this input marks "plc" as an S7 card; it goes because the set holds just
        // "ser".
        QTest::newRow("key-value binding naming an S7 card loses it, endpoint stays")
            << QByteArray(R"([{"id": "d", "binding": {"parseMode": "键值匹配", "sourceCardId": "plc", "sourceEndpoint": "e"}}])")
            << serial << QByteArray(R"([{"id": "d", "binding": {"parseMode": "键值匹配", "sourceEndpoint": "e"}}])");
        // A binding without parseMode counts as outside S7, so its id is looked up too.
        QTest::newRow("unknown card id is removed")
            << QByteArray(R"([{"id": "d", "binding": {"sourceCardId": "ghost"}}])") << serial
            << QByteArray(R"([{"id": "d", "binding": {}}])");
        // The keys themselves go, leaving {} rather than a blank value or a missing object.
        QTest::newRow("empty card id outside S7 is removed")
            << QByteArray(R"([{"id": "d", "binding": {"sourceCardId": ""}, "properties": {"commandTargetId": ""}}])")
            << serial << QByteArray(R"([{"id": "d", "binding": {}, "properties": {}}])");
        QTest::newRow("absent ids stay absent")
            << QByteArray(R"([{"id": "d", "type": "Label"}])") << serial << QByteArray(R"([{"id": "d", "type": "Label"}])");
        // For buttons the mode that exempts the id is commandMode in the properties, not parseMode
        // in a binding.
        QTest::newRow("S7 button keeps its target")
            << QByteArray(R"([{"type": "PushButton", "properties": {"commandMode": "S7", "commandTargetId": "plc"}}])")
            << serial << QByteArray(R"([{"type": "PushButton", "properties": {"commandMode": "S7", "commandTargetId": "plc"}}])");
        QTest::newRow("HEX button aimed at an S7 card loses target, keeps endpoint")
            << QByteArray(R"([{"type": "PushButton", "properties": {"commandMode": "HEX", "commandTargetId": "plc", "commandEndpoint": "x"}}])")
            << serial << QByteArray(R"([{"type": "PushButton", "properties": {"commandMode": "HEX", "commandEndpoint": "x"}}])");
        // curveCount is 1, yet curve 3 is cleaned, so the count does not limit the pass. Curve 2
        // keeps "plc" through its own S7 mode, and curve 8 keeps it because its index lies past
        // the range handled for this type.
        QTest::newRow("chart curve 3 loses an S7 card id, curve 8 untouched")
            << QByteArray(R"([{"type": "RealtimeChart", "properties": {"curveCount": 1,
                   "_curve_3_parseMode": "键值匹配", "_curve_3_sourceCardId": "plc",
                   "_curve_8_sourceCardId": "plc", "_curve_2_parseMode": "S7", "_curve_2_sourceCardId": "plc"}}])")
            << serial
            << QByteArray(R"([{"type": "RealtimeChart", "properties": {"curveCount": 1, "_curve_3_parseMode": "键值匹配",
                   "_curve_8_sourceCardId": "plc", "_curve_2_parseMode": "S7", "_curve_2_sourceCardId": "plc"}}])");
        // This type has a longer range than RealtimeChart: index 31 is still cleaned, 32 is the
        // first left alone.
        QTest::newRow("timing chart curve 31 is cleaned, 32 is not")
            << QByteArray(R"([{"type": "DigitalTimingChart", "properties": {"_curve_31_sourceCardId": "x", "_curve_32_sourceCardId": "x"}}])")
            << serial << QByteArray(R"([{"type": "DigitalTimingChart", "properties": {"_curve_32_sourceCardId": "x"}}])");
        QTest::newRow("curves of other types are not touched")
            << QByteArray(R"([{"type": "Label", "properties": {"_curve_0_sourceCardId": "x"}}])") << serial
            << QByteArray(R"([{"type": "Label", "properties": {"_curve_0_sourceCardId": "x"}}])");
        // The second child loses its id but stays in the list as an object with an empty binding.
        QTest::newRow("children migrate with the same set")
            << QByteArray(R"([{"type": "GroupBox", "children": [{"binding": {"sourceCardId": "ser"}},
                   {"binding": {"sourceCardId": "plc"}}]}])")
            << serial << QByteArray(R"([{"type": "GroupBox", "children": [{"binding": {"sourceCardId": "ser"}}, {"binding": {}}]}])");
        // An empty set means that no id is known, not that filtering is off.
        QTest::newRow("empty set removes every id outside S7")
            << QByteArray(R"([{"binding": {"sourceCardId": "ser"}, "properties": {"commandMode": "文本", "commandTargetId": "ser"}}])")
            << QStringList() << QByteArray(R"([{"binding": {}, "properties": {"commandMode": "文本"}}])");
        QTest::newRow("ids compared exactly")
            << QByteArray(R"([{"binding": {"sourceCardId": "SER"}}])") << serial << QByteArray(R"([{"binding": {}}])");
        // Neither the number 3 nor a binding that is a string may be dropped or turned into an
        // object.
        QTest::newRow("non-object elements kept in place")
            << QByteArray(R"([3, {"binding": "x"}])") << serial << QByteArray(R"([3, {"binding": "x"}])");
    }
    void migratesCardIdsOutsideS7()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QStringList, cardIds);
        QFETCH(QByteArray, expected);
        const QJsonArray input = arrayFromJson(widgets.constData());
        // Guards against a row whose text yields no widgets, where two empty arrays would compare
        // equal and prove nothing.
        QVERIFY(!input.isEmpty());
        const QSet<QString> ids(cardIds.cbegin(), cardIds.cend());
        QCOMPARE(migrateOldS7Fields(input, ids), arrayFromJson(expected.constData()));
    }
};

TMSL_TEST_APPLESS_MAIN(TstS7Migration)
#include "tst_s7_migration.moc"
