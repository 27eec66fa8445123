/*
 * Feeds JSON texts through the functions that turn proposed widget, binding, point and alarm
 * objects into their stored form, and checks the results. Table-driven tests fetch a stored text,
 * a proposed text and the expected result, then compare compact JSON. The tree tests work on a
 * QJsonArray changed in place, so their steps build on one another and their order matters. Tests
 * that create widgets pass one set of taken ids from call to call, because each new id is added to
 * it. The last test puts values of all JSON types into the known keys and checks only general
 * promises.
 */
#include "designer/ai/ai_patch_normalize.h"

#include "core/catalog/widget_meta.h"
#include "core/catalog/widget_properties.h"

#include <QTest>

#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;
using namespace tmsl::aipatch;

namespace {

// Objects compared as text, so a failure shows both documents.
#define COMPARE_JSON(actual, expected) QCOMPARE(compactJson(actual), compactJson(expected))

// Looks up a widget type for tests that need its real default size or properties. An unknown name
// ends the whole run through qFatal, so the dereference below the check never sees null and
// callers need no check of their own.
const WidgetMeta &metaOf(const char *type)
{
    const WidgetMeta *meta = WidgetRegistry::instance().find(QString::fromLatin1(type));
    if (!meta)
        qFatal("no widget type %s", type);
    return *meta;
}

// Builds one new widget from JSON text. The set is read and extended: a second call with the same
// set sees the ids given out by the first, so the order of calls decides the results. An error is
// only printed as a warning, and the comparison made by the caller is what fails the test. Tests
// that expect an error call normalizeNewWidgetTree directly.
QJsonObject newNode(const QByteArray &entry, QSet<QString> &ids, int slot = 0)
{
    QString error;
    const QJsonObject node = normalizeNewWidgetTree(objectFromJson(entry), ids, slot, error);
    if (!error.isEmpty())
        qWarning("unexpected error: %s", qPrintable(error));
    return node;
}

// Sample values for the last test, kept as texts and parsed there. They cover null, a boolean,
// whole and fractional numbers, a number far beyond the int range, empty and non-empty text, and
// arrays and objects both empty and filled. The last one is an object with an id, so it passes for
// a widget when it is put into a tree.
const QList<QByteArray> kEveryJsonType = {"null", "true", "0", "-1.5", "1e300", "\"\"", "\"x\"", "[]", "[{}]", "{}",
                                           "{\"id\":\"a\"}"};

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data fills the table for the slot with the same name without that ending. Rename both together,
// or the test loses its rows. The names and types in QFETCH must match those in addColumn. The
// class has no fields, so each test sets up its own state and can be run alone.
class TstAiPatchNormalize : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nullRemovesAndOtherValuesReplaceWhole_data()
    {
        QTest::addColumn<QByteArray>("base");
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QByteArray>("expected");
        // A plain string literal goes into a row as a QString, so a QByteArray column needs the
        // explicit constructor; Qt Test stops on a row whose type differs from its column.
        QTest::newRow("null removes") << QByteArray(R"({"a":1,"b":2})") << QByteArray(R"({"a":null})")
                                      << QByteArray(R"({"b":2})");
        QTest::newRow("null of a missing key") << QByteArray(R"({"a":1})") << QByteArray(R"({"z":null})")
                                               << QByteArray(R"({"a":1})");
        // The merge is one level deep: the stored g has x and y, the patch gives only x, and y is
        // gone afterwards. Callers that want to keep inner keys have to merge the inner object
        // themselves, as the geometry and binding updates do.
        QTest::newRow("object replaced whole") << QByteArray(R"({"g":{"x":1,"y":2}})")
                                               << QByteArray(R"({"g":{"x":5}})") << QByteArray(R"({"g":{"x":5}})");
        QTest::newRow("array replaced") << QByteArray(R"({"a":[1,2]})") << QByteArray(R"({"a":[]})")
                                        << QByteArray(R"({"a":[]})");
        // False and empty text are values like any other. Only null removes a key, so a check for
        // "empty" in place of null would break this row.
        QTest::newRow("added") << QByteArray(R"({})") << QByteArray(R"({"a":false,"b":""})")
                               << QByteArray(R"({"a":false,"b":""})");
    }
    void nullRemovesAndOtherValuesReplaceWhole()
    {
        QFETCH(QByteArray, base);
        QFETCH(QByteArray, patch);
        QFETCH(QByteArray, expected);
        // Both sides are parsed and written out again before they are compared. QJsonObject keeps
        // its keys sorted, so neither blanks nor the order of keys in the literals matter.
        COMPARE_JSON(mergeJsonObjects(objectFromJson(base), objectFromJson(patch)), objectFromJson(expected));
    }

    // Each row maps one spelling to the word that is stored. Blanks around the word are cut first,
    // and empty text means key-value matching. Stored words map to themselves, so normalising
    // twice gives the same result.
    void parseModeAliasesBecomeStoredWords_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "键值匹配";
        QTest::newRow("blanks") << "  " << "键值匹配";
        QTest::newRow("kv") << "kv" << "键值匹配";
        QTest::newRow("key_value") << " key_value " << "键值匹配";
        QTest::newRow("键值") << "键值" << "键值匹配";
        QTest::newRow("stored key value") << "键值匹配" << "键值匹配";
        QTest::newRow("hex") << "hex" << "HEX字节提取";
        QTest::newRow("HEX字节") << "HEX字节" << "HEX字节提取";
        // Aliases match by exact case: hex is translated, while Hex is unknown and stays as
        // written. Modbus is the exception and is accepted in any mix of ASCII letters.
        QTest::newRow("Hex stays") << "Hex" << "Hex";
        QTest::newRow("point") << "point" << "工程数据点";
        QTest::newRow("json") << "json" << "JSON路径";
        QTest::newRow("Json is case-sensitive") << "Json" << "Json";
        QTest::newRow("MODBUS") << "MODBUS" << "Modbus";
        QTest::newRow("mOdBuS") << "mOdBuS" << "Modbus";
        // Unicode case folding turns the long s into a plain s, so a general case-insensitive
        // comparison would take this word for Modbus. The row demands that only ASCII letters are
        // folded.
        QTest::newRow("long s is no s") << QString::fromUtf8("modbuſ") << QString::fromUtf8("modbuſ");
        QTest::newRow("s7") << "s7" << "S7";
        QTest::newRow("can") << "can" << "CAN信号";
        QTest::newRow("CAN stays") << "CAN" << "CAN";
        QTest::newRow("canField") << "canField" << "CAN 信号名称";
        QTest::newRow("CAN信号名称") << "CAN信号名称" << "CAN 信号名称";
        QTest::newRow("stored CAN field") << "CAN 信号名称" << "CAN 信号名称";
        // An unknown word is neither rejected nor replaced by the default; it only loses the
        // blanks around it.
        QTest::newRow("unknown trimmed") << " 未绑定 " << "未绑定";
    }
    void parseModeAliasesBecomeStoredWords()
    {
        QFETCH(QString, mode);
        QFETCH(QString, expected);
        QCOMPARE(normalizeParseMode(mode), expected);
    }

    // A single binding's expression may call its input x, but the stored name is value. Only an x
    // that stands as a word of its own is renamed, so 0x10 and x1 keep theirs. An expression that
    // is just the input changes nothing and becomes empty text, which mergeBindingObject then uses
    // as the sign to drop the key.
    void freeStandingXBecomesValue_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        QTest::newRow("x alone") << "x" << "";
        QTest::newRow("value with blanks") << " value " << "";
        QTest::newRow("X is no x") << "X" << "X";
        QTest::newRow("division") << "x / 10" << "value / 10";
        QTest::newRow("inside words and numbers") << "0x10 + x1" << "0x10 + x1";
        QTest::newRow("arguments") << "max(x,x2)" << "max(value,x2)";
        QTest::newRow("trimmed") << "  x*x " << "value*value";
        // Text in quotes is the name of a point, not code. Renaming the x inside the brackets
        // would make the expression refer to another point.
        QTest::newRow("reference named x kept") << "T[\"x\"] + x" << "T[\"x\"] + value";
        QTest::newRow("single-quoted reference kept") << "T['x'] * x" << "T['x'] * value";
        // The C++ literal stands for T["a\"x"] - x. The escaped quote does not end the name, so
        // the x after it is still inside the quotes and stays, while the last x is renamed.
        QTest::newRow("escaped quote in a name") << "T[\"a\\\"x\"] - x" << "T[\"a\\\"x\"] - value";
        // Word borders are judged by ASCII letters, digits and the underscore alone. The é
        // therefore does not count as part of a word, and the x right behind it is renamed as
        // well.
        QTest::newRow("next to non-ASCII letters") << QString::fromUtf8("éx + x") << QString::fromUtf8("évalue + value");
    }
    void freeStandingXBecomesValue()
    {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        QCOMPARE(normalizeSingleBindingExpression(expression), expected);
    }

    // The proposed binding is laid over the stored one, aliases such as regIndex move to their
    // stored key, and a parse mode is added when none is given. An explicit mode comes first, then
    // the stored one, then one derived from the keys present. A binding that ends up empty stays
    // empty and gets no mode.
    void bindingsMoveAliasesAndGainAParseMode_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("proposed");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("both empty") << QByteArray("{}") << QByteArray("{}") << QByteArray("{}");
        QTest::newRow("register alias") << QByteArray("{}") << QByteArray(R"({"regIndex":3})")
                                        << QByteArray(R"({"mbRegIndex":3,"parseMode":"Modbus"})");
        // The alias only fills a gap. With regIndex 3 and mbRegIndex 7 the result holds 7, and the
        // alias is gone.
        QTest::newRow("explicit register wins")
            << QByteArray("{}") << QByteArray(R"({"regIndex":3,"mbRegIndex":7})")
            << QByteArray(R"({"mbRegIndex":7,"parseMode":"Modbus"})");
        QTest::newRow("s7 address and type")
            << QByteArray("{}") << QByteArray(R"({"s7":"DB1.DBD0","s7DataType":"REAL"})")
            << QByteArray(R"({"parseMode":"S7","s7":{"address":"DB1.DBD0","dataType":"REAL"}})");
        // A type sent without an address changes only the type inside the stored object, so
        // DB1.DBX0.0 survives while BOOL becomes INT.
        QTest::newRow("s7 type over stored address")
            << QByteArray(R"({"parseMode":"S7","s7":{"address":"DB1.DBX0.0","dataType":"BOOL"}})")
            << QByteArray(R"({"s7DataType":"INT"})")
            << QByteArray(R"({"parseMode":"S7","s7":{"address":"DB1.DBX0.0","dataType":"INT"}})");
        QTest::newRow("s7 object's own type wins")
            << QByteArray("{}") << QByteArray(R"({"s7":{"address":"M0.0","dataType":"BOOL"},"s7DataType":"INT"})")
            << QByteArray(R"({"parseMode":"S7","s7":{"address":"M0.0","dataType":"BOOL"}})");
        // Only text can serve as an address. The number 5 is dropped, but the key still makes this
        // an S7 binding, and the separate type lands in the new object.
        QTest::newRow("s7 number gives an empty object")
            << QByteArray("{}") << QByteArray(R"({"s7":5,"s7DataType":"INT"})")
            << QByteArray(R"({"parseMode":"S7","s7":{"dataType":"INT"}})");
        QTest::newRow("key only") << QByteArray("{}") << QByteArray(R"({"key":"a"})")
                                  << QByteArray(R"({"key":"a","parseMode":"键值匹配"})");
        // When several keys could decide the mode, jsonPath goes before byteOffset, and the next
        // row shows byteOffset going before mbRegIndex. Changing the order of these checks changes
        // the mode of mixed bindings.
        QTest::newRow("json path first") << QByteArray("{}") << QByteArray(R"({"jsonPath":"$.a","byteOffset":2})")
                                         << QByteArray(R"({"byteOffset":2,"jsonPath":"$.a","parseMode":"JSON路径"})");
        QTest::newRow("byte offset") << QByteArray("{}") << QByteArray(R"({"byteOffset":2,"mbRegIndex":1})")
                                     << QByteArray(R"({"byteOffset":2,"mbRegIndex":1,"parseMode":"HEX字节提取"})");
        QTest::newRow("given mode normalised") << QByteArray("{}") << QByteArray(R"({"parseMode":"kv","jsonPath":"$"})")
                                               << QByteArray(R"({"jsonPath":"$","parseMode":"键值匹配"})");
        // A mode that is not text counts like an empty one and ends as key-value matching. It does
        // not stay in the result as a number.
        QTest::newRow("non-text mode") << QByteArray("{}") << QByteArray(R"({"parseMode":3})")
                                       << QByteArray(R"({"parseMode":"键值匹配"})");
        // The new jsonPath would suggest the JSON mode, but a stored mode is never replaced by a
        // guess. Only a mode in the proposal itself changes it.
        QTest::newRow("stored mode kept") << QByteArray(R"({"parseMode":"Modbus","mbRegIndex":1})")
                                          << QByteArray(R"({"jsonPath":"$"})")
                                          << QByteArray(R"({"jsonPath":"$","mbRegIndex":1,"parseMode":"Modbus"})");
        // The proposed " x " is trimmed and found to change nothing, so the key is removed
        // altogether. The stored value*2 must not come back, since the proposal asked for the
        // plain value.
        QTest::newRow("identity expression removed")
            << QByteArray(R"({"key":"a","expression":"value*2"})") << QByteArray(R"({"expression":" x "})")
            << QByteArray(R"({"key":"a","parseMode":"键值匹配"})");
        QTest::newRow("expression rewritten") << QByteArray("{}") << QByteArray(R"({"key":"a","expression":"x / 10"})")
                                              << QByteArray(R"({"expression":"value / 10","key":"a","parseMode":"键值匹配"})");
        QTest::newRow("little endian") << QByteArray("{}") << QByteArray(R"({"canByteOrder":"little_endian"})")
                                       << QByteArray(R"({"canByteOrder":"Intel","parseMode":"键值匹配"})");
        QTest::newRow("Little_Endian stays") << QByteArray("{}") << QByteArray(R"({"canByteOrder":"Little_Endian"})")
                                             << QByteArray(R"({"canByteOrder":"Little_Endian","parseMode":"键值匹配"})");
        // The proposed text contains a closing bracket followed by a quote, which would end a
        // plain raw string. The delimiter j keeps the literal open up to its real end.
        QTest::newRow("大端(BE)") << QByteArray("{}") << QByteArray(R"j({"canByteOrder":"大端(BE)"})j")
                                  << QByteArray(R"({"canByteOrder":"Motorola MSB","parseMode":"键值匹配"})");
        QTest::newRow("Motorola LSB stays") << QByteArray("{}") << QByteArray(R"({"canByteOrder":"Motorola LSB"})")
                                            << QByteArray(R"({"canByteOrder":"Motorola LSB","parseMode":"键值匹配"})");
        // The mode is derived from the merged result. Were it derived before the null takes
        // jsonPath away, this binding would end in the JSON mode instead of key-value matching.
        QTest::newRow("null removes a stored key") << QByteArray(R"({"key":"a","jsonPath":"$"})")
                                                   << QByteArray(R"({"jsonPath":null})")
                                                   << QByteArray(R"({"key":"a","parseMode":"键值匹配"})");
    }
    void bindingsMoveAliasesAndGainAParseMode()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, proposed);
        QFETCH(QByteArray, expected);
        COMPARE_JSON(mergeBindingObject(objectFromJson(stored), objectFromJson(proposed)), objectFromJson(expected));
    }

    // Chart properties carry their curves as flat keys with a number in the name. Numbers 0 to 31
    // are normalised for the two chart types, and other types pass through unchanged.
    void chartCurvesZeroToThirtyOneAreNormalised_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QByteArray>("expected");
        // Curve 0 holds a plain x, so its expression key vanishes, and curve 1 becomes value*2.
        // Curve 31 is the last one handled; the same json mode under curve 32 stays as it is. The
        // key curveExpression has no curve number and is left alone too.
        const QByteArray curves = R"({"_curve_0_expression":"x","_curve_1_expression":"x*2","_curve_31_parseMode":"json",
                                      "_curve_32_parseMode":"json","_curve_32_expression":"x","curveExpression":"x"})";
        const QByteArray normalised = R"({"_curve_1_expression":"value*2","_curve_31_parseMode":"JSON路径",
                                          "_curve_32_parseMode":"json","_curve_32_expression":"x","curveExpression":"x"})";
        QTest::newRow("RealtimeChart") << "RealtimeChart" << curves << normalised;
        QTest::newRow("DigitalTimingChart") << "DigitalTimingChart" << curves << normalised;
        QTest::newRow("other type") << "GaugeMeter" << curves << curves;
        // Unlike a binding, a curve with an expression but no mode gets none added. Only keys that
        // are already there are rewritten.
        QTest::newRow("no mode added") << "RealtimeChart" << QByteArray(R"({"_curve_2_expression":"x+1"})")
                                       << QByteArray(R"({"_curve_2_expression":"value+1"})");
    }
    void chartCurvesZeroToThirtyOneAreNormalised()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, properties);
        QFETCH(QByteArray, expected);
        COMPARE_JSON(normalizeCurveProperties(type, objectFromJson(properties)), objectFromJson(expected));
    }

    // The lines depend on each other: each call adds the id it gives out to the set, so moving one
    // changes the numbers in those after it.
    void newWidgetsGetFreeIdsAndSlotPositions()
    {
        QSet<QString> ids{QStringLiteral("gaugeMeter")};
        const WidgetMeta &gauge = metaOf("GaugeMeter");
        // The number starts at 1 even when the bare name would be free, as lEDIndicator1 shows
        // further down. Slot 5 is column 1 in row 1, which gives x = 30 + 220 = 250 and y = 30 +
        // 160 = 190.
        const QJsonObject first = newNode(R"({"type":"GaugeMeter"})", ids, 5);
        QCOMPARE(first.value(QLatin1String("id")).toString(), QStringLiteral("gaugeMeter1"));
        // The inner parentheses are needed because the preprocessor does not treat braces as a
        // group: without them, each comma in the initialiser would start a new macro argument.
        COMPARE_JSON(first.value(QLatin1String("geometry")).toObject(),
                     (QJsonObject{{"x", 250}, {"y", 190}, {"w", gauge.width}, {"h", gauge.height}}));
        QCOMPARE(newNode(R"({"type":"GaugeMeter","id":"  "})", ids, 0).value(QLatin1String("id")).toString(),
                 QStringLiteral("gaugeMeter2"));
        // Only the first letter of the type is put in lower case, so LEDIndicator gives
        // lEDIndicator and not ledIndicator. Saved ids depend on this spelling.
        QCOMPARE(newNode(R"({"type":"LEDIndicator"})", ids).value(QLatin1String("id")).toString(),
                 QStringLiteral("lEDIndicator1"));
        // A proposed id is trimmed; a taken one is replaced.
        QCOMPARE(newNode(R"({"type":"Label","id":" temp "})", ids).value(QLatin1String("id")).toString(),
                 QStringLiteral("temp"));
        QCOMPARE(newNode(R"({"type":"Label","id":"temp"})", ids).value(QLatin1String("id")).toString(),
                 QStringLiteral("label1"));
        // The replacement is built from the widget's own type, not from the id that was refused. A
        // label that asks for gaugeMeter1 becomes label2, as label1 went to the call before.
        QCOMPARE(newNode(R"({"type":"Label","id":"gaugeMeter1"})", ids).value(QLatin1String("id")).toString(),
                 QStringLiteral("label2"));
        // The set must hold exactly the ids handed out plus the one it began with. A refused or
        // blank proposal leaves no entry of its own.
        QCOMPARE(ids, (QSet<QString>{"gaugeMeter", "gaugeMeter1", "gaugeMeter2", "lEDIndicator1", "temp", "label1",
                                     "label2"}));
    }

    // Columns are 220 apart and rows 160 apart, both starting at 30. Slot 11 is column 3 in row 2,
    // so x = 30 + 3 * 220 = 690 and y = 30 + 2 * 160 = 350. A negative slot must be raised to 0
    // before the division: in C++, -3 % 4 is -3, which would put the widget at x = -630.
    void slotsFillFourColumns_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("0") << 0 << 30 << 30;
        QTest::newRow("3") << 3 << 690 << 30;
        QTest::newRow("4") << 4 << 30 << 190;
        QTest::newRow("11") << 11 << 690 << 350;
        QTest::newRow("negative as 0") << -3 << 30 << 30;
    }
    void slotsFillFourColumns()
    {
        QFETCH(int, slot);
        QFETCH(int, x);
        QFETCH(int, y);
        QSet<QString> ids;
        const QJsonObject geometry = newNode(R"({"type":"Label"})", ids, slot).value(QLatin1String("geometry")).toObject();
        // Comparing JSON values also checks the kind: a position stored as the text "30" would
        // fail here, where a conversion to int could hide it.
        QCOMPARE(geometry.value(QLatin1String("x")), QJsonValue(x));
        QCOMPARE(geometry.value(QLatin1String("y")), QJsonValue(y));
    }

    // Each of the four numbers is judged by itself, so a missing x takes the slot position even if
    // w is given. The sizes are written out as numbers, so a change to the GaugeMeter defaults in
    // the registry needs a change here too.
    void onlyNumbersCountAsGivenGeometry_data()
    {
        QTest::addColumn<QByteArray>("geometry");
        QTest::addColumn<QByteArray>("expected");
        // GaugeMeter: 180 x 180 by default, at least 80 x 80; slot 1.
        QTest::newRow("none") << QByteArray("null") << QByteArray(R"({"x":250,"y":30,"w":180,"h":180})");
        QTest::newRow("not an object") << QByteArray("[1,2]") << QByteArray(R"({"x":250,"y":30,"w":180,"h":180})");
        // Given positions are not rounded or pulled back into view: 12.5 and -4 stay. The height
        // of 81 lies just above the minimum of 80 and shows that the limit does not touch allowed
        // sizes.
        QTest::newRow("given unchanged") << QByteArray(R"({"x":12.5,"y":-4,"w":300,"h":81})")
                                         << QByteArray(R"({"x":12.5,"y":-4,"w":300,"h":81})");
        // Zero is a number and so counts as given. It is raised to the minimum of 80 and does not
        // fall back to the default of 180.
        QTest::newRow("below minimum") << QByteArray(R"({"w":5,"h":0})")
                                       << QByteArray(R"({"x":250,"y":30,"w":80,"h":80})");
        QTest::newRow("texts count as absent") << QByteArray(R"({"x":"10","w":"200","h":true})")
                                               << QByteArray(R"({"x":250,"y":30,"w":180,"h":180})");
        QTest::newRow("other keys dropped") << QByteArray(R"({"x":1,"rotation":90})")
                                            << QByteArray(R"({"x":1,"y":30,"w":180,"h":180})");
    }
    void onlyNumbersCountAsGivenGeometry()
    {
        QFETCH(QByteArray, geometry);
        QFETCH(QByteArray, expected);
        QSet<QString> ids;
        // The entry is put together as text so that a row can supply any JSON value, null and
        // arrays included, without a case of its own.
        const QJsonObject node = newNode(R"({"type":"GaugeMeter","geometry":)" + geometry + "}", ids, 1);
        COMPARE_JSON(node.value(QLatin1String("geometry")).toObject(), objectFromJson(expected));
    }

    // A new node is built from a fixed list of keys, so parentId or unknown keys in the proposal
    // never reach the document. An empty expected text in these rows means that the key must be
    // absent.
    void newWidgetNodesHoldOnlyTheirKeys_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<QByteArray>("tabIndex");
        QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("binding null") << QByteArray(R"("binding":null)") << QByteArray() << QByteArray();
        QTest::newRow("binding text") << QByteArray(R"("binding":"temp")") << QByteArray() << QByteArray();
        // An empty binding object is kept as one, while null and text give no binding key at all.
        QTest::newRow("binding empty") << QByteArray(R"("binding":{})") << QByteArray("{}") << QByteArray();
        QTest::newRow("binding register") << QByteArray(R"("binding":{"regIndex":3})")
                                          << QByteArray(R"({"mbRegIndex":3,"parseMode":"Modbus"})") << QByteArray();
        QTest::newRow("tabIndex text") << QByteArray(R"("tabIndex":"abc")") << QByteArray() << QByteArray("0");
        QTest::newRow("tabIndex 2.0") << QByteArray(R"("tabIndex":2.0)") << QByteArray() << QByteArray("2");
        // A tab index that is present but is no whole number within the int range becomes 0. Null
        // counts as present here, unlike for the binding, where it means no key.
        QTest::newRow("tabIndex 2.5") << QByteArray(R"("tabIndex":2.5)") << QByteArray() << QByteArray("0");
        QTest::newRow("tabIndex too big") << QByteArray(R"("tabIndex":4294967296)") << QByteArray() << QByteArray("0");
        QTest::newRow("tabIndex null") << QByteArray(R"("tabIndex":null)") << QByteArray() << QByteArray("0");
        QTest::newRow("foreign keys") << QByteArray(R"("parentId":"g","extra":1)") << QByteArray() << QByteArray();
    }
    void newWidgetNodesHoldOnlyTheirKeys()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QByteArray, binding);
        QFETCH(QByteArray, tabIndex);
        QSet<QString> ids;
        const QJsonObject node = newNode(R"({"type":"Label")" + (extra.isEmpty() ? QByteArray() : "," + extra) + "}", ids);
        QStringList keys{"geometry", "id", "properties", "type"};
        if (!binding.isEmpty()) {
            keys.append(QStringLiteral("binding"));
            COMPARE_JSON(node.value(QLatin1String("binding")).toObject(), objectFromJson(binding));
        }
        if (!tabIndex.isEmpty()) {
            keys.append(QStringLiteral("tabIndex"));
            QCOMPARE(node.value(QLatin1String("tabIndex")), valueFromJson(tabIndex));
        }
        // QJsonObject returns its keys sorted, so the expected list has to be sorted before the
        // comparison. Comparing the whole list catches surplus keys as well as missing ones.
        keys.sort();
        QCOMPARE(node.keys(), keys);
    }

    void proposedPropertiesGoOverTheDefaults()
    {
        QSet<QString> ids;
        const QJsonObject node = newNode(R"({"type":"GaugeMeter","properties":{"title":null,"unit":"A","maximum":50}})", ids);
        // The expected object starts from the registry's defaults, so new default properties of
        // this type do not break the test. Null takes a default away, and other values replace or
        // extend the set.
        QJsonObject expected = metaOf("GaugeMeter").newWidgetProperties();
        expected.remove(QStringLiteral("title"));
        expected.insert(QStringLiteral("unit"), QStringLiteral("A"));
        expected.insert(QStringLiteral("maximum"), 50);
        COMPARE_JSON(node.value(QLatin1String("properties")).toObject(), expected);
        QVERIFY(!node.value(QLatin1String("properties")).toObject().contains(QLatin1String("title")));

        // Building a new widget runs the curve properties through the same normalisation, with the
        // same border between curve 31 and curve 32.
        const QJsonObject chart = newNode(R"({"type":"RealtimeChart","properties":{"_curve_31_parseMode":"json",
                                             "_curve_32_parseMode":"json"}})", ids);
        const QJsonObject properties = chart.value(QLatin1String("properties")).toObject();
        QCOMPARE(properties.value(QLatin1String("_curve_31_parseMode")).toString(), QStringLiteral("JSON路径"));
        QCOMPARE(properties.value(QLatin1String("_curve_32_parseMode")).toString(), QStringLiteral("json"));
    }

    void childrenAreBuiltWithTheSharedIdSet()
    {
        QSet<QString> ids{QStringLiteral("box")};
        // The parent gets its id before its children do. Its proposed box is taken, so it becomes
        // groupBox1; the first child keeps a, the second finds a taken and becomes label1, and the
        // third has no id and becomes label2.
        const QJsonObject node = newNode(R"({"type":"GroupBox","id":"box","children":[
            {"type":"Label","id":"a","geometry":{"x":5}},{"type":"Label","id":"a"},{"type":"Label","children":[]}]})",
                                         ids, 7);
        QCOMPARE(node.value(QLatin1String("id")).toString(), QStringLiteral("groupBox1"));
        const QJsonArray children = node.value(QLatin1String("children")).toArray();
        QCOMPARE(children.size(), 3);
        QCOMPARE(children.at(0)[QLatin1String("id")].toString(), QStringLiteral("a"));
        QCOMPARE(children.at(1)[QLatin1String("id")].toString(), QStringLiteral("label1"));
        QCOMPARE(children.at(2)[QLatin1String("id")].toString(), QStringLiteral("label2"));
        // Children are placed by their index in the parent.
        QCOMPARE(children.at(0)[QLatin1String("geometry")][QLatin1String("x")], QJsonValue(5));
        // The parent sits in slot 7, but its children start again from slot 0. Index 1 gives 30 +
        // 220 = 250 and index 2 gives 470; passing the parent's slot on would put them all at 690.
        QCOMPARE(children.at(1)[QLatin1String("geometry")][QLatin1String("x")], QJsonValue(250));
        QCOMPARE(children.at(2)[QLatin1String("geometry")][QLatin1String("x")], QJsonValue(470));
        // An empty list of children is kept as an empty list, while a widget that had no such key
        // does not gain one.
        QCOMPARE(children.at(2)[QLatin1String("children")], QJsonValue(QJsonArray()));
        QVERIFY(!children.at(0).toObject().contains(QLatin1String("children")));
    }

    // One unknown type at any depth makes the whole entry fail, so no half-built group gets into
    // the document. There are two messages: one names an unknown type, the other covers a type
    // that is missing, empty or not text.
    void unknownTypesFailTheWholeEntry_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("error");
        QTest::newRow("top level") << QByteArray(R"({"type":"Foo"})") << "未知控件类型: Foo";
        // Ids are trimmed, types are not. The message shows the type exactly as it came, which
        // explains the two blanks after the colon.
        QTest::newRow("type not trimmed") << QByteArray(R"({"type":" Label"})") << "未知控件类型:  Label";
        QTest::newRow("no type") << QByteArray(R"({"id":"a"})") << "控件缺少有效类型";
        QTest::newRow("type a number") << QByteArray(R"({"type":7})") << "控件缺少有效类型";
        QTest::newRow("empty type") << QByteArray(R"({"type":""})") << "控件缺少有效类型";
        // A type that looks like a QString::arg placeholder must appear in the message unchanged.
        // Formatting the finished message a second time would replace it.
        QTest::newRow("placeholder in the type") << QByteArray(R"({"type":"%1%2"})") << "未知控件类型: %1%2";
        QTest::newRow("second child") << QByteArray(R"({"type":"GroupBox","children":[{"type":"Label"},{"type":"Foo"}]})")
                                      << "未知控件类型: Foo";
        QTest::newRow("grandchild") << QByteArray(R"({"type":"GroupBox","children":[{"type":"GroupBox",
                                                   "children":[{"type":"Bar"}]}]})")
                                    << "未知控件类型: Bar";
        QTest::newRow("child not an object") << QByteArray(R"({"type":"GroupBox","children":["Label"]})")
                                             << "控件缺少有效类型";
    }
    void unknownTypesFailTheWholeEntry()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, error);
        QSet<QString> ids;
        QString message;
        // An empty object is the sign of failure, and the message gives the reason. The content of
        // the id set after a failure is not checked here.
        QCOMPARE(normalizeNewWidgetTree(objectFromJson(entry), ids, 0, message), QJsonObject());
        QCOMPARE(message, error);
    }

    // Keys that read as the same number name the same state: 1, 1.0 and a padded 01 are one. The
    // stored spelling is removed before the proposed one goes in, otherwise both would remain for
    // a single state. Keys that are not numbers compare as text, so on and 1 stay apart.
    void ledEffectKeysNameOneStateOnce_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("proposed");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("1.0 replaced by 1") << QByteArray(R"({"1.0":"slow","2":"fast"})") << QByteArray(R"({"1":"steady"})")
                                           << QByteArray(R"({"1":"steady","2":"fast"})");
        QTest::newRow("padded digits") << QByteArray(R"({" 01 ":"slow"})") << QByteArray(R"({"1":"off"})")
                                       << QByteArray(R"({"1":"off"})");
        QTest::newRow("other named states stay") << QByteArray(R"({"run":"steady","stop":"off"})")
                                                 << QByteArray(R"({"run":"fast"})")
                                                 << QByteArray(R"({"run":"fast","stop":"off"})");
        QTest::newRow("named and numeric differ") << QByteArray(R"({"on":"steady","1":"slow"})")
                                                  << QByteArray(R"({"on":"off"})")
                                                  << QByteArray(R"({"1":"slow","on":"off"})");
        // Removal follows the same rule: a null for 1 takes away the stored 1.0, although the
        // texts differ.
        QTest::newRow("null removes") << QByteArray(R"({"1.0":"slow","3":"fast"})") << QByteArray(R"({"1":null})")
                                      << QByteArray(R"({"3":"fast"})");
    }
    void ledEffectKeysNameOneStateOnce()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, proposed);
        QFETCH(QByteArray, expected);
        QJsonArray tree{QJsonObject{{"id", "led"}, {"type", "LEDIndicator"},
                                    {"properties", QJsonObject{{"ledEffects", objectFromJson(stored)}}}}};
        QString type;
        // The effects are merged key by key, so states the proposal does not mention survive. This
        // is one level deeper than mergeJsonObjects goes, which would replace the inner object
        // whole.
        QVERIFY(updateExistingWidgetInTree(tree, QStringLiteral("led"),
                                           QJsonObject{{"properties", QJsonObject{{"ledEffects", objectFromJson(proposed)}}}},
                                           type));
        QCOMPARE(type, QStringLiteral("LEDIndicator"));
        COMPARE_JSON(tree.at(0)[QLatin1String("properties")][QLatin1String("ledEffects")].toObject(), objectFromJson(expected));
    }

    // The id t occurs twice, first inside the group and then at the top level. The walk goes into
    // a group before it moves on to the next sibling, so only the inner widget changes.
    void updatesMergeIntoTheFirstMatch()
    {
        const QJsonArray original = arrayFromJson(R"([
            {"id":"box","type":"GroupBox","children":[
                {"id":"t","type":"Label","geometry":{"x":1,"y":2,"w":100,"h":30},"properties":{"text":"a"},
                 "binding":{"key":"old","parseMode":"键值匹配"},"tabIndex":1}]},
            {"id":"t","type":"Label","properties":{"text":"second"}}])");
        // The copy shares its data with the original until the first change, so the original stays
        // intact for the comparison further down.
        QJsonArray tree = original;
        QString type;
        QVERIFY(updateExistingWidgetInTree(tree, QStringLiteral("t"), objectFromJson(R"({"id":"renamed","parentId":"x",
            "geometry":{"w":5,"y":null},"properties":{"text":"b"},"binding":{"regIndex":3},"tabIndex":"abc",
            "children":[{"type":"Nope"}]})"), type));
        QCOMPARE(type, QStringLiteral("Label"));
        const QJsonObject changed = tree.at(0)[QLatin1String("children")][0].toObject();
        // The id, parent and children in the patch are ignored, so an update can neither rename
        // nor move a widget. The values for new widgets do not apply either: the width of 5 is not
        // raised to a minimum, a null y is removed without a replacement, and the tab index stays
        // the text abc, where a new widget would get 0.
        COMPARE_JSON(changed, objectFromJson(R"({"id":"t","type":"Label","geometry":{"x":1,"w":5,"h":30},
            "properties":{"text":"b"},"binding":{"key":"old","mbRegIndex":3,"parseMode":"键值匹配"},"tabIndex":"abc"})"));
        QCOMPARE(tree.at(1), original.at(1));

        QVERIFY(updateExistingWidgetInTree(tree, QStringLiteral("t"), objectFromJson(R"({"binding":null})"), type));
        QVERIFY(!tree.at(0)[QLatin1String("children")][0].toObject().contains(QLatin1String("binding")));
        // A geometry that is not an object leaves the stored one alone. The expected values are
        // those left by the first update, not the ones from the original text.
        QVERIFY(updateExistingWidgetInTree(tree, QStringLiteral("t"), objectFromJson(R"({"binding":"x","geometry":7})"), type));
        QCOMPARE(tree.at(0)[QLatin1String("children")][0][QLatin1String("geometry")],
                 valueFromJson(R"({"x":1,"w":5,"h":30})"));

        // Ids are compared exactly, with case and blanks. When nothing matches, neither the tree
        // nor the type argument may change; the text kept is put in beforehand to make a stray
        // write visible.
        const QJsonArray before = tree;
        type = QStringLiteral("kept");
        QVERIFY(!updateExistingWidgetInTree(tree, QStringLiteral("T"), objectFromJson(R"({"type":"Label"})"), type));
        QVERIFY(!updateExistingWidgetInTree(tree, QStringLiteral(" t"), objectFromJson(R"({"type":"Label"})"), type));
        QCOMPARE(tree, before);
        QCOMPARE(type, QStringLiteral("kept"));
    }

    // After a type change the old properties stay, and defaults are not filled in. The curve keys
    // are normalised by the new type: kv is translated although the stored widget was a label.
    void typeChangeAddsNoDefaultsOfTheNewType()
    {
        QJsonArray tree = arrayFromJson(R"([{"id":"g","type":"Label","properties":{"text":"a"}}])");
        QString type;
        QVERIFY(updateExistingWidgetInTree(tree, QStringLiteral("g"),
                                           objectFromJson(R"({"type":"RealtimeChart","properties":{"_curve_0_parseMode":"kv"}})"),
                                           type));
        QCOMPARE(type, QStringLiteral("RealtimeChart"));
        COMPARE_JSON(tree.at(0).toObject(), objectFromJson(R"({"id":"g","type":"RealtimeChart",
            "properties":{"text":"a","_curve_0_parseMode":"键值匹配"}})"));

        // The type is not looked up here, and a non-text type keeps the stored one.
        QVERIFY(updateExistingWidgetInTree(tree, QStringLiteral("g"), objectFromJson(R"({"type":7})"), type));
        QCOMPARE(type, QStringLiteral("RealtimeChart"));
        QVERIFY(updateExistingWidgetInTree(tree, QStringLiteral("g"), objectFromJson(R"({"type":""})"), type));
        // QString treats null and empty text as equal, so this accepts either. Empty text is still
        // text and replaces the stored type, whereas the number 7 before it did not.
        QCOMPARE(type, QString());
        QCOMPARE(tree.at(0)[QLatin1String("type")].toString(), QString());
    }

    // The sample mixes widgets with entries that are none: an empty id, a numeric id, plain text
    // and null. All three walks must step over these, yet still go into the children of an object
    // that has no id itself.
    void treeWalksFollowDocumentOrder()
    {
        const QJsonArray original = arrayFromJson(R"([
            {"id":"box","type":"GroupBox","children":[{"id":"a","children":[{"id":"deep"}]},{"id":""},{"type":"Label"}]},
            {"id":" a "},{"children":[{"id":"a"}]},{"id":5},"text",null])");
        QSet<QString> ids{QStringLiteral("kept")};
        collectWidgetIds(original, ids);
        // Ids are collected as they stand, so " a " is separate from a. The set is extended and
        // not cleared, which is why kept is still there.
        QCOMPARE(ids, (QSet<QString>{"kept", "box", "a", "deep", " a "}));

        QJsonArray tree = original;
        // Two widgets are called a. The child goes to the first one in document order, behind the
        // children already there, and the later one at index 2 stays as it was. The node is added
        // as given, without being normalised.
        QVERIFY(appendChildToContainer(tree, QStringLiteral("a"), QJsonObject{{"id", "new"}, {"tabIndex", 3}}));
        QCOMPARE(tree.at(0)[QLatin1String("children")][0][QLatin1String("children")],
                 valueFromJson(R"([{"id":"deep"},{"id":"new","tabIndex":3}])"));
        QCOMPARE(tree.at(2), original.at(2));
        // Any widget can act as a container: deep has no list of children, so one is created for
        // it.
        QVERIFY(appendChildToContainer(tree, QStringLiteral("deep"), QJsonObject{{"id", "n2"}}));
        QCOMPARE(tree.at(0)[QLatin1String("children")][0][QLatin1String("children")][0],
                 valueFromJson(R"({"id":"deep","children":[{"id":"n2"}]})"));

        // Removing a widget takes its whole subtree with it. The first a goes away with box, so
        // the next removal finds the second one, which has moved from index 2 to index 1.
        QVERIFY(removeWidgetFromTree(tree, QStringLiteral("box")));
        QCOMPARE(tree.size(), original.size() - 1);
        QCOMPARE(tree.at(0), original.at(1));
        QVERIFY(removeWidgetFromTree(tree, QStringLiteral("a")));
        // The last child is gone, but the parent keeps its empty list.
        QCOMPARE(tree.at(1), valueFromJson(R"({"children":[]})"));

        const QJsonArray before = tree;
        QVERIFY(!appendChildToContainer(tree, QStringLiteral("missing"), QJsonObject{{"id", "x"}}));
        QVERIFY(!removeWidgetFromTree(tree, QStringLiteral("missing")));
        // The number 5 used as an id does not match the text 5. Both widgets called a are gone by
        // now, so the append after this fails too, and the tree must come through all these
        // failures unchanged.
        QVERIFY(!removeWidgetFromTree(tree, QStringLiteral("5")));
        QVERIFY(!appendChildToContainer(tree, QStringLiteral("a"), QJsonObject{{"id", "x"}}));
        QCOMPARE(tree, before);
    }

    // A point may be sent with its binding keys beside the name. They are moved into the binding
    // object, merged by the binding rules and removed from the top level. When key-value matching
    // ends up without a usable key, the trimmed name of the point takes its place.
    void pointsTakeTopLevelBindingKeys_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("proposed");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("new point with a top-level key")
            << QByteArray("{}") << QByteArray(R"({"name":"总电流","group":"电池包","key":"current"})")
            << QByteArray(R"({"name":"总电流","group":"电池包","binding":{"key":"current","parseMode":"键值匹配"}})");
        // Only the derived key is trimmed. The name itself keeps its blanks, because changing it
        // would change how the point is referred to.
        QTest::newRow("key from the trimmed name")
            << QByteArray("{}") << QByteArray(R"({"name":" 温度 ","parseMode":"kv"})")
            << QByteArray(R"({"name":" 温度 ","binding":{"key":"温度","parseMode":"键值匹配"}})");
        QTest::newRow("no name, no key") << QByteArray("{}") << QByteArray(R"({"name":"  ","parseMode":"kv"})")
                                         << QByteArray(R"({"name":"  ","binding":{"parseMode":"键值匹配"}})");
        QTest::newRow("blank key replaced by the name")
            << QByteArray("{}") << QByteArray(R"({"name":"p","binding":{"key":" "}})")
            << QByteArray(R"({"name":"p","binding":{"key":"p","parseMode":"键值匹配"}})");
        QTest::newRow("binding value wins") << QByteArray("{}") << QByteArray(R"({"name":"p","key":"b","binding":{"key":"a"}})")
                                            << QByteArray(R"({"name":"p","binding":{"key":"a","parseMode":"键值匹配"}})");
        // No key is taken from the name here, since Modbus finds its data by register.
        QTest::newRow("modbus aliases")
            << QByteArray("{}") << QByteArray(R"({"name":"p","regIndex":4,"mbDataType":"int16","mbSlaveFilter":2})")
            << QByteArray(R"({"name":"p","binding":{"mbDataType":"int16","mbRegIndex":4,"mbSlaveFilter":2,"parseMode":"Modbus"}})");
        QTest::newRow("s7 at the top level")
            << QByteArray("{}") << QByteArray(R"({"name":"p","s7":"DB1.DBW2","s7DataType":"INT"})")
            << QByteArray(R"({"name":"p","binding":{"parseMode":"S7","s7":{"address":"DB1.DBW2","dataType":"INT"}}})");
        // An empty binding stays empty. The name is not filled in as a key, because no mode was
        // chosen that would need one.
        QTest::newRow("empty binding object") << QByteArray("{}") << QByteArray(R"({"name":"p","binding":{}})")
                                              << QByteArray(R"({"name":"p","binding":{}})");
        QTest::newRow("group alone keeps the binding")
            << QByteArray(R"({"name":"p","binding":{"key":"k","parseMode":"键值匹配"}})") << QByteArray(R"({"group":" 组 "})")
            << QByteArray(R"({"name":"p","group":"组","binding":{"key":"k","parseMode":"键值匹配"}})");
        // A blank group is the same as no group, so the stored one is removed and not kept as
        // empty text. The next row shows that a value that is not text gets no such treatment and
        // is stored as it is.
        QTest::newRow("blank group removed") << QByteArray(R"({"name":"p","group":"g"})") << QByteArray(R"({"group":"  "})")
                                             << QByteArray(R"({"name":"p"})");
        QTest::newRow("non-text group untouched") << QByteArray(R"({"name":"p","group":"g"})") << QByteArray(R"({"group":3})")
                                                  << QByteArray(R"({"name":"p","group":3})");
        QTest::newRow("binding null removes it")
            << QByteArray(R"({"name":"p","binding":{"key":"k","parseMode":"键值匹配"}})") << QByteArray(R"({"binding":null})")
            << QByteArray(R"({"name":"p"})");
        // The binding keeps its stored mode and expression although the new key is a JSON path,
        // just as in the binding table.
        QTest::newRow("binding merged over the stored one")
            << QByteArray(R"({"name":"p","binding":{"key":"k","parseMode":"键值匹配","expression":"value*2"}})")
            << QByteArray(R"({"jsonPath":"$.a"})")
            << QByteArray(R"({"name":"p","binding":{"expression":"value*2","jsonPath":"$.a","key":"k","parseMode":"键值匹配"}})");
    }
    void pointsTakeTopLevelBindingKeys()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, proposed);
        QFETCH(QByteArray, expected);
        COMPARE_JSON(mergePointObject(objectFromJson(stored), objectFromJson(proposed)), objectFromJson(expected));
    }

    // The alternative keys name, message, point, operator and threshold are turned into id, text
    // and condition, and then dropped. The level always ends as 1, 2 or 3. The names column lists
    // the known points, which are needed to recognise bare names in a condition.
    void alarmsTakeTheirStoredForm_data()
    {
        QTest::addColumn<QByteArray>("alarm");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QByteArray>("expected");
        const QStringList none;
        const QStringList known{"总电流", "温度"};
        QTest::newRow("name becomes id") << QByteArray(R"({"name":" 过流报警 "})") << none
                                         << QByteArray(R"({"id":"过流报警"})");
        QTest::newRow("id kept untrimmed") << QByteArray(R"({"id":" a ","name":"b"})") << none
                                           << QByteArray(R"({"id":" a "})");
        QTest::newRow("blank id takes the name") << QByteArray(R"({"id":"  ","name":"b"})") << none
                                                 << QByteArray(R"({"id":"b"})");
        QTest::newRow("message becomes text") << QByteArray(R"({"message":" 过流 "})") << none
                                              << QByteArray(R"({"text":" 过流 "})");
        QTest::newRow("text wins") << QByteArray(R"({"text":"t","message":"m"})") << none << QByteArray(R"({"text":"t"})");
        QTest::newRow("level 高") << QByteArray(R"({"level":"高"})") << none << QByteArray(R"({"level":3})");
        QTest::newRow("level Critical") << QByteArray(R"({"level":"Critical"})") << none << QByteArray(R"({"level":3})");
        QTest::newRow("level 紧急处理") << QByteArray(R"({"level":"紧急处理"})") << none << QByteArray(R"({"level":3})");
        QTest::newRow("level 一般") << QByteArray(R"({"level":"一般"})") << none << QByteArray(R"({"level":1})");
        QTest::newRow("level 低") << QByteArray(R"({"level":"低"})") << none << QByteArray(R"({"level":1})");
        QTest::newRow("level INFO") << QByteArray(R"({"level":"INFO"})") << none << QByteArray(R"({"level":1})");
        // Level words are not trimmed, so the leading blank makes this one unknown, and unknown
        // words give the middle level 2. Numbers outside the range are pulled to its ends: 0
        // becomes 1 and 7 becomes 3.
        QTest::newRow("level blank high") << QByteArray(R"({"level":" high"})") << none << QByteArray(R"({"level":2})");
        QTest::newRow("level empty text") << QByteArray(R"({"level":""})") << none << QByteArray(R"({"level":2})");
        QTest::newRow("level 0") << QByteArray(R"({"level":0})") << none << QByteArray(R"({"level":1})");
        QTest::newRow("level 2.5") << QByteArray(R"({"level":2.5})") << none << QByteArray(R"({"level":2})");
        QTest::newRow("level 7") << QByteArray(R"({"level":7})") << none << QByteArray(R"({"level":3})");
        QTest::newRow("level true") << QByteArray(R"({"level":true})") << none << QByteArray(R"({"level":2})");
        QTest::newRow("condition from parts") << QByteArray(R"({"point":" 总电流 ","threshold":1500})") << none
                                              << QByteArray(R"({"condition":"T[\u0022总电流\u0022] > 1500"})");
        QTest::newRow("threshold absent") << QByteArray(R"({"point":"p","operator":" <= "})") << none
                                          << QByteArray(R"({"condition":"T[\u0022p\u0022] <= 0"})");
        // Numbers are written with twelve significant digits, which hides the rounding noise of
        // doubles: 0.30000000000000004 becomes 0.3.
        QTest::newRow("threshold twelve digits") << QByteArray(R"({"point":"p","threshold":0.30000000000000004})") << none
                                                 << QByteArray(R"({"condition":"T[\u0022p\u0022] > 0.3"})");
        QTest::newRow("threshold text") << QByteArray(R"({"point":"p","threshold":"abc"})") << none
                                        << QByteArray(R"({"condition":"T[\u0022p\u0022] > abc"})");
        QTest::newRow("operator not text") << QByteArray(R"({"point":"p","operator":5,"threshold":true})") << none
                                           << QByteArray(R"({"condition":"T[\u0022p\u0022] > 0"})");
        // The three parts must be inserted in one step. With arg calls in a row, the %2 that came
        // from the point's name would be replaced by the operator in the next call.
        QTest::newRow("placeholders substituted once") << QByteArray(R"({"point":"%2","operator":"%3","threshold":"%1"})")
                                                       << none << QByteArray(R"({"condition":"T[\u0022%2\u0022] %3 %1"})");
        QTest::newRow("given condition wins") << QByteArray(R"({"condition":"T[\u0022a\u0022] > 1","point":"p","threshold":2})")
                                              << none << QByteArray(R"({"condition":"T[\u0022a\u0022] > 1"})");
        QTest::newRow("bare names wrapped") << QByteArray(R"({"condition":"总电流 > 1500 && 温度<80"})") << known
                                            << QByteArray(R"({"condition":"T[\u0022总电流\u0022] > 1500 && T[\u0022温度\u0022]<80"})");
        // With the shorter name first, the result would be 总T["电流"] > 1, which refers to the wrong
        // point. The next row adds that a name already wrapped is not searched again for the
        // shorter one.
        QTest::newRow("longest name first") << QByteArray(R"({"condition":"总电流 > 1"})") << QStringList{"电流", "总电流"}
                                            << QByteArray(R"({"condition":"T[\u0022总电流\u0022] > 1"})");
        QTest::newRow("name inside a wrapped name")
            << QByteArray(R"({"condition":"总电流值 > 电流"})") << QStringList{"电流", "总电流值"}
            << QByteArray(R"({"condition":"T[\u0022总电流值\u0022] > T[\u0022电流\u0022]"})");
        // Wrapping puts a new T in front of each name. Repeated replacement over the whole text
        // would wrap that T again, so the inserted parts must be left out of the search.
        QTest::newRow("a point named T") << QByteArray(R"({"condition":"T > 温度"})") << QStringList{"T", "温度"}
                                         << QByteArray(R"({"condition":"T[\u0022T\u0022] > T[\u0022温度\u0022]"})");
        QTest::newRow("ASCII word borders") << QByteArray(R"({"condition":"a1 + a + _a + \u0022a\u0022"})") << QStringList{"a"}
                                            << QByteArray(R"({"condition":"a1 + T[\u0022a\u0022] + _a + \u0022a\u0022"})");
        // One reference in double quotes is enough to leave the whole condition alone, so the bare
        // 总电流 behind it stays bare even though it is a known point.
        QTest::newRow("references left alone") << QByteArray(R"({"condition":"T[\u0022温度\u0022] > 1 && 总电流 > 2"})") << known
                                               << QByteArray(R"({"condition":"T[\u0022温度\u0022] > 1 && 总电流 > 2"})");
        QTest::newRow("single quotes rewritten") << QByteArray(R"({"condition":"T['总电流'] > 1 || T[''] > 0"})") << known
                                                 << QByteArray(R"({"condition":"T[\u0022总电流\u0022] > 1 || T[''] > 0"})");
        QTest::newRow("blank condition") << QByteArray(R"({"condition":"   "})") << known << QByteArray(R"({"condition":""})");
        QTest::newRow("no condition, no point") << QByteArray(R"({"id":"a","ackRequired":true})") << known
                                                << QByteArray(R"({"id":"a","ackRequired":true})");
    }
    void alarmsTakeTheirStoredForm()
    {
        QFETCH(QByteArray, alarm);
        QFETCH(QStringList, names);
        QFETCH(QByteArray, expected);
        // A set has no order, so the order of names in a row does not reach the function. It has
        // to sort by length itself for the longest-name rows to pass.
        const QSet<QString> known(names.cbegin(), names.cend());
        COMPARE_JSON(normalizeAlarmObject(objectFromJson(alarm), known), objectFromJson(expected));
    }

    void noIdIsHandedOutTwiceInOnePatch()
    {
        const QJsonArray tree = arrayFromJson(R"([{"id":"label1","type":"Label"},{"id":"label3","type":"Label"}])");
        QSet<QString> ids;
        collectWidgetIds(tree, ids);
        // A copy from before the patch. The set grows with each entry, and the checks at the end
        // need both states.
        const QSet<QString> before = ids;
        const QList<QByteArray> entries = {
            R"({"type":"Label"})",
            R"({"type":"Label","id":"label2"})",
            R"({"type":"Label","id":"label1"})",
            R"({"type":"GroupBox","id":"label4","children":[{"type":"Label","id":"label4"},{"type":"Label"},
                {"type":"Label","id":"label2"}]})",
            R"({"type":"Label","id":" fresh "})",
            R"({"type":"Label","id":"fresh"})",
        };
        QStringList handedOut;
        for (qsizetype index = 0; index < entries.size(); ++index) {
            // Walks the new nodes from the front of a queue and appends their children at the
            // back, so a parent comes before its children. With one level of nesting this is also
            // the order in which the ids are given.
            QJsonArray nodes{newNode(entries.at(index), ids, int(index))};
            while (!nodes.isEmpty()) {
                const QJsonObject node = nodes.takeAt(0).toObject();
                handedOut.append(node.value(QLatin1String("id")).toString());
                for (const QJsonValue &child : node.value(QLatin1String("children")).toArray())
                    nodes.append(child);
            }
        }
        // label1 and label3 are taken at the start, so the first entry gets label2. The second
        // asks for label2 and gets label4, because 3 is skipped. The group asks for label4, now
        // taken too, and becomes groupBox1, and its children follow with 6, 7 and 8.
        QCOMPARE(handedOut, (QStringList{"label2", "label4", "label5", "groupBox1", "label6", "label7", "label8",
                                         "fresh", "label9"}));
        const QSet<QString> unique(handedOut.cbegin(), handedOut.cend());
        QCOMPARE(unique.size(), handedOut.size());
        QVERIFY(!unique.intersects(before));
        // Nothing but the ids handed out may be added. An id reserved without being used would
        // show up here.
        QCOMPARE(ids, before | unique);
    }

    // Model output may put any JSON type anywhere; every function returns without a crash and keeps
    // its promises.
    void everyJsonTypeInEveryPositionIsAccepted()
    {
        const QStringList entryKeys{"id", "type", "geometry", "properties", "binding", "tabIndex", "children"};
        const QStringList bindingKeys{"regIndex", "mbRegIndex", "s7", "s7DataType", "parseMode", "expression",
                                      "canByteOrder", "jsonPath"};
        const QStringList pointKeys{"name", "group", "binding", "key", "s7", "parseMode"};
        const QStringList alarmKeys{"id", "name", "message", "text", "level", "condition", "point", "operator",
                                    "threshold"};
        const QJsonArray tree = arrayFromJson(R"([{"id":"g","type":"GroupBox","children":[{"id":"led","type":"LEDIndicator",
            "properties":{"ledEffects":{"1":"slow","on":"off"}}}]}])");
        for (const QByteArray &text : kEveryJsonType) {
            const QJsonValue value = valueFromJson(text);
            for (const QString &key : entryKeys) {
                QSet<QString> ids{QStringLiteral("label1")};
                QString error;
                QJsonObject entry{{"type", "Label"}};
                // For the key type this replaces Label, so most of these entries fail. The next
                // check then demands exactly one outcome: a node without an error, or an error
                // without a node.
                entry.insert(key, value);
                const QJsonObject node = normalizeNewWidgetTree(entry, ids, 0, error);
                QCOMPARE(node.isEmpty(), !error.isEmpty());
                if (!node.isEmpty())
                    QVERIFY(ids.contains(node.value(QLatin1String("id")).toString()));

                QJsonArray changed = tree;
                QString type;
                QJsonObject effects{{"properties", QJsonObject{{"ledEffects", QJsonObject{{key, value}}}}}};
                // The effects go in while the widget is still an LEDIndicator. The entry sent next
                // carries a type as well and may change it.
                QVERIFY(updateExistingWidgetInTree(changed, QStringLiteral("led"), effects, type));
                QVERIFY(updateExistingWidgetInTree(changed, QStringLiteral("led"), entry, type));
                // The entry is added as it is, so the walk that collects ids meets odd values
                // below the top level. The group is removed last, since the lines before it need
                // it in the tree.
                QVERIFY(appendChildToContainer(changed, QStringLiteral("g"), entry));
                collectWidgetIds(changed, ids);
                QVERIFY(removeWidgetFromTree(changed, QStringLiteral("g")));
            }
            for (const QString &key : bindingKeys) {
                const QJsonObject binding = mergeBindingObject(QJsonObject{{"s7", value}, {key, "x"}},
                                                               QJsonObject{{key, value}});
                QVERIFY(binding.isEmpty() || binding.value(QLatin1String("parseMode")).isString());
                // The result is not looked at; the call only has to return for odd values in curve
                // keys.
                normalizeCurveProperties(QStringLiteral("RealtimeChart"),
                                         QJsonObject{{"_curve_0_" + key, value}, {"_curve_1_expression", value}});
            }
            for (const QString &key : pointKeys) {
                const QJsonObject point = mergePointObject(QJsonObject{{"binding", value}},
                                                           QJsonObject{{key, value}, {"binding", value}});
                QVERIFY(!point.contains(QLatin1String("key")) && !point.contains(QLatin1String("s7")));
            }
            for (const QString &key : alarmKeys) {
                // The point is always p, so a condition can be built even where the sample value
                // is unusable as one, and the check for text below holds for all keys. The empty
                // and blank names are there because replacing an empty name could match at every
                // position.
                const QJsonObject alarm = normalizeAlarmObject(QJsonObject{{key, value}, {"point", "p"}},
                                                               QSet<QString>{"p", "", " "});
                QVERIFY(!alarm.contains(QLatin1String("name")) && !alarm.contains(QLatin1String("point")));
                if (alarm.contains(QLatin1String("level"))) {
                    // toInt gives 0 for a value that is not a whole number, so a level left as
                    // text would fail the range check too.
                    const int level = alarm.value(QLatin1String("level")).toInt();
                    QVERIFY(level >= 1 && level <= 3);
                }
                QVERIFY(alarm.value(QLatin1String("condition")).isString());
            }
            QJsonArray odd{value};
            QSet<QString> ids;
            collectWidgetIds(odd, ids);
            // An object without an id must not match an empty id. The sample {} would be removed
            // here if a missing id were read as empty text and compared.
            QVERIFY(!removeWidgetFromTree(odd, QString()));
            QVERIFY(!appendChildToContainer(odd, QStringLiteral("missing"), QJsonObject()));
            QString type;
            QVERIFY(!updateExistingWidgetInTree(odd, QStringLiteral("missing"), QJsonObject(), type));
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the output of moc has to be included at
// the end of it. Without that include the class has no meta-object code and the program does not
// link.
TMSL_TEST_GUILESS_MAIN(TstAiPatchNormalize)
#include "tst_ai_patch_normalize.moc"
