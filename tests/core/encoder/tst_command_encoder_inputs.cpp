/*
 * Checks how command inputs are found, named and checked, and how they are put into command
 * templates. The first half passes JSON widgets to the query functions, such as commandInputs and
 * commandInputReferences, and compares lists, paths and predicates. The middle covers the template
 * splitter, which it also compares with a regular expression. The last part runs
 * buttonFromProperties with an Inputs table, whose lookup supplies the values and counts the
 * requests, so the tests see the payload as well as how often an input was read.
 */
#include "core/encoder/command_encoder.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace tmsl;
using namespace tmsl::CommandEncoder;

using Parts = QList<TemplatePart>;
using Segments = QList<qint64>;
// Makes the two list types known to Qt's meta-type system so that they can be column types. The
// declarations have to stand outside any namespace and before the first addColumn that uses them.
Q_DECLARE_METATYPE(Parts)
Q_DECLARE_METATYPE(Segments)

namespace {

// A lookup over fixed values that counts how often each id is asked for.
struct Inputs {
    // The id is the key; the entry holds the value and the label shown to the user, which may be
    // empty.
    QHash<QString, InputValue> values;
    // Ids without a value are counted as well, since the count goes up before the search.
    QHash<QString, int> asked;

    // The closure refers to this object and copies nothing, so the Inputs object must outlive the
    // lookup and must not be moved while it is in use.
    InputLookup lookup()
    {
        return [this](const QString &id) -> std::optional<InputValue> {
            ++asked[id];
            const auto it = values.constFind(id);
            if (it == values.constEnd())
                return std::nullopt;
            return *it;
        };
    }
};

// An empty variable or dataType leaves its key out, so the encoder's default applies. inputId is
// written even when empty: inputRow("") is a row with a blank id, not one without the key.
QJsonObject inputRow(const QString &inputId, const QString &variable = {}, const QString &dataType = {})
{
    QJsonObject object{{"inputId", inputId}};
    if (!variable.isEmpty())
        object.insert("variable", variable);
    if (!dataType.isEmpty())
        object.insert("dataType", dataType);
    return object;
}

QStringList variables(const QList<CommandInput> &inputs)
{
    QStringList result;
    for (const CommandInput &input : inputs)
        result.append(input.variable);
    return result;
}

} // namespace

// Slots that need values create their own Inputs, so the request counts start from zero for each
// test row.
class TstCommandEncoderInputs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- input lists ----

    void inputListModes_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        // The enum is stored as an int, so the body has to cast the result in the same way before
        // it compares.
        QTest::addColumn<int>("mode");
        // A widget without a commandMode is a text command.
        QTest::newRow("text") << QJsonObject() << int(InputListMode::Text);
        QTest::newRow("json") << QJsonObject{{"commandMode", "JSON"}} << int(InputListMode::Json);
        // Without mbFunc a Modbus widget writes a single value; the function text in the next row
        // switches it to a list of registers.
        QTest::newRow("modbus default") << QJsonObject{{"commandMode", "Modbus"}} << int(InputListMode::ModbusSingle);
        QTest::newRow("modbus 16") << QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "16 写多个寄存器"}}
                                   << int(InputListMode::ModbusRegisters);
        QTest::newRow("s7") << QJsonObject{{"commandMode", "S7"}} << int(InputListMode::S7Single);
        // Mode names are case-sensitive. "hex" is not HEX, and it doesn't fall back to text
        // either.
        QTest::newRow("other") << QJsonObject{{"commandMode", "hex"}} << int(InputListMode::None);
    }
    void inputListModes()
    {
        QFETCH(QJsonObject, widget);
        QTEST(int(inputListMode(widget)), "mode");
        // Names the widget key that holds the one input of a single-value mode. Hex has no such
        // key and gets an empty text.
        QCOMPARE(singleInputProperty(InputListMode::ModbusSingle), QStringLiteral("mbInputId"));
        QCOMPARE(singleInputProperty(InputListMode::Hex), QString());
        // Registers take a list of inputs but no template, so having a list doesn't imply having a
        // template.
        QVERIFY(usesTemplate(InputListMode::Can));
        QVERIFY(!usesTemplate(InputListMode::ModbusRegisters));
    }

    void inputReferences_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("paths");
        const QJsonObject modbus{{"commandMode", "Modbus"}, {"mbInputId", "edit1"}};
        // Bit 3 is written without an input value, so the reference disappears although mbInputId
        // is still set. 16 and -1 lie outside the bits 0 to 15 of a register and are handled as if
        // no bit had been chosen.
        QJsonObject bit3 = modbus;
        bit3.insert("mbBit", 3);
        QJsonObject bit16 = modbus;
        bit16.insert("mbBit", 16);
        QJsonObject bitMinus = modbus;
        bitMinus.insert("mbBit", -1);
        QTest::newRow("single modbus") << modbus << QStringList{"edit1"} << QStringList{"mbInputId"};
        QTest::newRow("bit 3 takes no value") << bit3 << QStringList{} << QStringList{};
        QTest::newRow("bit 16") << bit16 << QStringList{"edit1"} << QStringList{"mbInputId"};
        QTest::newRow("bit -1") << bitMinus << QStringList{"edit1"} << QStringList{"mbInputId"};
        // The id is passed on with its "@point:" prefix.
        QTest::newRow("s7") << QJsonObject{{"commandMode", "S7"}, {"s7InputId", "@point:T"}} << QStringList{"@point:T"}
                            << QStringList{"s7InputId"};
        // mbWriteInputs is read when commandInputs is missing, and the path names the key that was
        // really used.
        const QJsonObject fc16{{"commandMode", "Modbus"}, {"mbFunc", "16 写多个寄存器"}, {"mbWriteInputs", QJsonArray{inputRow("a")}}};
        QTest::newRow("old list") << fc16 << QStringList{"a"} << QStringList{"mbWriteInputs[0].inputId"};
        QJsonObject fc16Null = fc16;
        // What counts is whether the key is present, not what it holds: a null commandInputs gives
        // an empty list and keeps mbWriteInputs hidden.
        fc16Null.insert("commandInputs", QJsonValue());
        QTest::newRow("null list hides old") << fc16Null << QStringList{} << QStringList{};
        // With both keys filled the rows are not merged; commandInputs alone is used.
        QJsonObject fc16New = fc16;
        fc16New.insert("commandInputs", QJsonArray{inputRow("b")});
        QTest::newRow("new list") << fc16New << QStringList{"b"} << QStringList{"commandInputs[0].inputId"};
        // In JSON mode the list is ignored until jsonUseInputs is set, even when it has rows.
        QTest::newRow("json without flag") << QJsonObject{{"commandMode", "JSON"}, {"commandInputs", QJsonArray{inputRow("a")}}}
                                           << QStringList{} << QStringList{};
        QTest::newRow("json with flag") << QJsonObject{{"commandMode", "JSON"}, {"jsonUseInputs", true}, {"commandInputs", QJsonArray{inputRow("a")}}}
                                        << QStringList{"a"} << QStringList{"commandInputs[0].inputId"};
        // A plain list keeps its repeats, and a row without an id shows up as an empty text, so
        // positions in the result match the rows of the list.
        QTest::newRow("list repeats kept") << QJsonObject{{"commandInputs", QJsonArray{inputRow("a"), inputRow("a"), QJsonObject()}}}
                                           << QStringList{"a", "a", ""}
                                           << QStringList{"commandInputs[0].inputId", "commandInputs[1].inputId",
                                                          "commandInputs[2].inputId"};
        // Rows 0 and 2 share the input a, and row 1 has none. The ids come out as a single a,
        // while the paths name both places. Row 1 is skipped but still counts, so the second path
        // has index 2 and not 1.
        const QJsonArray bindings{QJsonObject{{"field", "x"}, {"inputId", "a"}}, QJsonObject{{"field", "y"}},
                                  QJsonObject{{"field", "z"}, {"inputId", "a"}}};
        QTest::newRow("frame fields dedupe")
            << QJsonObject{{"commandMode", "CAN"}, {"sendUseTemplateFields", true}, {"sendFrameFieldBindings", bindings}}
            << QStringList{"a"} << QStringList{"sendFrameFieldBindings[0].inputId", "sendFrameFieldBindings[2].inputId"};
        // The first step is empty and adds nothing, yet the path of the second one starts with
        // index 1.
        QTest::newRow("frame sequence")
            << QJsonObject{{"commandMode", "HEX"},
                           {"sendFrameSequence", QJsonArray{QJsonObject(), QJsonObject{{"sendFrameFieldBindings", bindings}}}}}
            << QStringList{"a"}
            << QStringList{"sendFrameSequence[1].sendFrameFieldBindings[0].inputId",
                           "sendFrameSequence[1].sendFrameFieldBindings[2].inputId"};
    }
    void inputReferences()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(QStringList, paths);
        QStringList found;
        QStringList referenced;
        // Collects paths and ids side by side, so both can be compared with what commandInputIds
        // returns for the same widget.
        for (const CommandInputReference &reference : commandInputReferences(widget)) {
            found.append(reference.path);
            referenced.append(reference.inputId);
        }
        QCOMPARE(found, paths);
        // For frame templates this list has no repeats, as in [a] for the references [a, a]. That
        // is why the comparison below leaves those widgets out.
        QTEST(commandInputIds(widget), "ids");
        // Outside frame templates the ids are the references' own, in order and with repeats.
        if (!usesFrameSequence(widget) && !usesFrameFields(widget))
            QCOMPARE(commandInputIds(widget), referenced);
    }

    void inputRowsDefaults()
    {
        // The default name comes from the row's position, not from a count of unnamed rows: row 2
        // is called x, and row 3 is still p3. Blanks around a name are trimmed, and the 5, which
        // isn't an object, still takes up a row as p4.
        const QJsonObject widget{{"commandInputs", QJsonArray{inputRow("a"), inputRow("", " x "), QJsonObject(), 5}}};
        const QList<CommandInput> inputs = commandInputs(widget);
        QCOMPARE(variables(inputs), (QStringList{"p1", "x", "p3", "p4"}));
        for (const CommandInput &input : inputs)
            QCOMPARE(input.dataType, QStringLiteral("uint16"));
        // A missing expression stays undefined, which differs from the null kept further down:
        // valueExpressionProblem accepts a missing one and rejects a null.
        QVERIFY(inputs.at(0).valueExpression.isUndefined());
        // An empty dataType is text and is kept as it is, whereas the number 3 isn't text and
        // falls back to uint16.
        const QJsonObject typed{{"commandInputs", QJsonArray{QJsonObject{{"dataType", ""}}, QJsonObject{{"dataType", 3}},
                                                             QJsonObject{{"valueExpression", QJsonValue()}}}}};
        const QList<CommandInput> typedInputs = commandInputs(typed);
        QCOMPARE(typedInputs.at(0).dataType, QString());
        QCOMPARE(typedInputs.at(1).dataType, QStringLiteral("uint16"));
        QVERIFY(typedInputs.at(2).valueExpression.isNull());
    }

    void framePredicates()
    {
        // A sequence needs the mode HEX in exactly this spelling and at least one step. The three
        // widgets break one condition each: another mode, lower case, and an empty list.
        QVERIFY(!usesFrameSequence(QJsonObject{{"commandMode", "CAN"}, {"sendFrameSequence", QJsonArray{QJsonObject()}}}));
        QVERIFY(!usesFrameSequence(QJsonObject{{"commandMode", "hex"}, {"sendFrameSequence", QJsonArray{QJsonObject()}}}));
        QVERIFY(!usesFrameSequence(QJsonObject{{"commandMode", "HEX"}, {"sendFrameSequence", QJsonArray()}}));
        // Template fields work in CAN mode, but the flag must be the boolean true. The number 1 is
        // not enough, and JSON mode ignores the flag.
        QVERIFY(usesFrameFields(QJsonObject{{"commandMode", "CAN"}, {"sendUseTemplateFields", true}}));
        QVERIFY(!usesFrameFields(QJsonObject{{"commandMode", "CAN"}, {"sendUseTemplateFields", 1}}));
        QVERIFY(!usesFrameFields(QJsonObject{{"commandMode", "JSON"}, {"sendUseTemplateFields", true}}));
    }

    void periodicInputs()
    {
        // Two things are needed: an interval and at least one row that names an input. This widget
        // has the row but no interval.
        const QJsonObject reads{{"commandInputs", QJsonArray{inputRow("a")}}};
        QVERIFY(!supportsPeriodicInputs(reads));
        QJsonObject periodic = reads;
        periodic.insert("sendIntervalMs", 100);
        QVERIFY(supportsPeriodicInputs(periodic));
        // The interval is still set, but one row has a blank id and the other none, so there is no
        // input left to read periodically.
        periodic.insert("commandInputs", QJsonArray{inputRow(""), QJsonObject()});
        QVERIFY(!supportsPeriodicInputs(periodic));
    }

    void conversionProblems_data()
    {
        QTest::addColumn<QJsonValue>("expression");
        QTest::addColumn<QString>("problem");
        // A null is present but isn't text, so it is an error. The "missing" row below has no
        // value at all and is fine.
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "数值换算表达式必须是文本";
        QTest::newRow("number") << QJsonValue(10) << "数值换算表达式必须是文本";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "";
        // Blanks alone mean that no conversion is wanted, not that the expression is broken.
        QTest::newRow("blanks") << QJsonValue("   ") << "";
        QTest::newRow("value * 10") << QJsonValue("value * 10") << "";
        // This expression is well formed, so it gets the message about foreign references instead
        // of the one for invalid syntax.
        QTest::newRow("point") << QJsonValue("value + T[\"a\"]") << "数值换算表达式只支持用 value 引用当前输入值";
        QTest::newRow("broken") << QJsonValue("value *") << "数值换算表达式无效";
    }
    void conversionProblems()
    {
        QFETCH(QJsonValue, expression);
        QTEST(valueExpressionProblem(expression), "problem");
    }

    void mapInputIdsRewrites()
    {
        // Puts the id "old" in four kinds of places: a single-input key, the input list, the frame
        // bindings and the bindings inside a sequence. No commandMode is set, so the rewrite has
        // to go by the keys present and not by the mode in use.
        const QJsonObject widget{{"mbInputId", "old"},
                                 {"commandInputs", QJsonArray{inputRow("old"), inputRow(""), 7, inputRow("keep")}},
                                 {"sendFrameFieldBindings", QJsonArray{QJsonObject{{"inputId", "old"}}}},
                                 {"sendFrameSequence", QJsonArray{QJsonObject{{"sendFrameFieldBindings", QJsonArray{QJsonObject{{"inputId", "old"}}}}}}}};
        QStringList asked;
        QJsonObject renamed = widget;
        // Records the ids in the order of the calls, which makes skipped places visible as well.
        mapInputIds(renamed, [&asked](const QString &id) {
            asked.append(id);
            return id == u"old" ? QStringLiteral("new") : id;
        });
        // Five calls: the single key, two list rows, the binding and the sequence. The blank id
        // and the row 7 are never offered to the callback.
        QCOMPARE(asked, (QStringList{"old", "old", "keep", "old", "old"}));
        QCOMPARE(renamed.value("mbInputId").toString(), QStringLiteral("new"));
        QCOMPARE(renamed.value("commandInputs").toArray().at(0).toObject().value("inputId").toString(), QStringLiteral("new"));
        // A row that isn't an object must survive in place, or the rows after it would shift.
        QCOMPARE(renamed.value("commandInputs").toArray().at(2), QJsonValue(7));
        QCOMPARE(renamed.value("sendFrameFieldBindings").toArray().at(0).toObject().value("inputId").toString(), QStringLiteral("new"));
        QCOMPARE(renamed.value("sendFrameSequence").toArray().at(0).toObject().value("sendFrameFieldBindings").toArray().at(0)
                     .toObject().value("inputId").toString(),
                 QStringLiteral("new"));
        // Keys that the widget didn't have must not appear as a result of the rewrite.
        QVERIFY(!renamed.contains("s7InputId"));

        // A callback that changes nothing must leave the whole widget as it was. Comparing the
        // JSON text covers the keys that the checks above don't look at.
        QJsonObject same = widget;
        mapInputIds(same, [](const QString &id) { return id; });
        QCOMPARE(QJsonDocument(same).toJson(), QJsonDocument(widget).toJson());
    }

    void configuredSendRoutes_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("configured");
        // Some types count without any send setting in the widget: a DataSendCard with an empty
        // object, and a LineEdit once inputOnly is false.
        QTest::newRow("line edit") << QJsonObject{{"inputOnly", false}} << "LineEdit" << true;
        QTest::newRow("data send card") << QJsonObject() << "DataSendCard" << true;
        // For a button a command made of blanks counts as none.
        QTest::newRow("blank command") << QJsonObject{{"command", "  "}} << "PushButton" << false;
        QTest::newRow("command") << QJsonObject{{"command", "ON"}} << "PushButton" << true;
        // One setting is enough: a mode, a target or an input row makes a route even without a
        // command text.
        QTest::newRow("can mode") << QJsonObject{{"commandMode", "CAN"}} << "PushButton" << true;
        QTest::newRow("target") << QJsonObject{{"commandTargetId", "c"}} << "PushButton" << true;
        // The row's id is blank and still counts here, while supportsPeriodicInputs asks for a row
        // with an id.
        QTest::newRow("inputs") << QJsonObject{{"commandInputs", QJsonArray{inputRow("")}}} << "PushButton" << true;
        QTest::newRow("nothing") << QJsonObject() << "Label" << false;
    }
    void configuredSendRoutes()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(QString, type);
        QTEST(hasConfiguredSendRoute(widget, type), "configured");
    }

    // ---- template syntax ----

    void templateSplitting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Parts>("parts");
        // The flag is true for a variable, whose braces are dropped, and false for literal text.
        QTest::newRow("two variables") << "A{p1}B{p2}" << Parts{{"A", false}, {"p1", true}, {"B", false}, {"p2", true}};
        // Adjacent variables have no empty literal between them.
        QTest::newRow("twice") << "{p1}{p1}" << Parts{{"p1", true}, {"p1", true}};
        // Doubling is not an escape: the inner {p1} is still a variable, and the outer braces stay
        // as literals around it.
        QTest::newRow("doubled braces") << "{{p1}}" << Parts{{"{", false}, {"p1", true}, {"}", false}};
        // A brace pair without a valid name is ordinary text and is not an error. Blanks inside
        // the braces already make it so.
        QTest::newRow("spaces") << "{ p1 }" << Parts{{"{ p1 }", false}};
        QTest::newRow("digit first") << "{1x}" << Parts{{"{1x}", false}};
        QTest::newRow("empty braces") << "a{}" << Parts{{"a{}", false}};
        // Empty text gives no parts at all, not one empty literal.
        QTest::newRow("empty") << "" << Parts{};
    }
    void templateSplitting()
    {
        QFETCH(QString, text);
        QTEST(templateParts(text), "parts");
    }

    // The hand-written splitter and name check against the patterns they replaced, over
    // spellings that stress the edges: braces, non-ASCII letters, lone surrogates, controls.
    void templateSplittingMatchesPattern_data()
    {
        QTest::addColumn<QString>("text");
        const QString loneHigh(QChar(0xD800));
        const QString loneLow(QChar(0xDC00));
        const QStringList corpus{
            "", "{", "}", "{}", "{{}}", "{p1", "p1}", "{p1}", "{{p1}}", "{p1}}", "{{p1}", "{p{1}}", "{p1}{p2}",
            "{_}", "{_1a_}", "{a b}", "{a-b}", "{1a}", "{ a}", "{a }", "{ä}", "{aä}", "{a}ä{b}", "x{A_Z09}y",
            "{a\n}", "{a}\n", "{\u00e9t\u00e9}", "{𝔸}", "{a}😀{b}", "{\t}", "\"k\": {p1}, \"s\": \"{p2}\"",
            "{" + loneHigh + "}{p1}", loneLow + "{p1}", "{p1}" + loneHigh, "{p" + loneLow + "}", "{p1}{" + loneHigh,
            QString(QChar(0)) + "{p1}" + QChar(0), "{Ａ}", "{ı}", "{ſ}", "{K}", "{a}{b}{c}{d}{e}{f}{g}{h}",
        };
        // Percent-encoding turns control characters and non-ASCII text into a printable row name.
        // The column next to it keeps the text unchanged.
        for (const QString &text : corpus)
            QTest::newRow(qPrintable(text.toUtf8().toPercentEncoding())) << text;
    }
    void templateSplittingMatchesPattern()
    {
        QFETCH(QString, text);
        // Static, so the patterns are compiled once and not again for each row.
        static const QRegularExpression token(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
        // anchoredPattern ties the match to the very start and end of the text. A plain $ would
        // also match before a final newline and accept "p1\n" as a name.
        static const QRegularExpression name(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
        Parts expected;
        // The end of the last variable found, which is where the next literal starts. For "A{p1}B"
        // the match covers 1 to 5, so A is added, then p1, and position 5 leaves B as the rest.
        qsizetype position = 0;
        QRegularExpressionMatchIterator it = token.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            // Skips the empty literal that would otherwise appear before a leading variable or
            // between two adjacent ones.
            if (match.capturedStart() > position)
                expected.append({text.mid(position, match.capturedStart() - position), false});
            expected.append({match.captured(1), true});
            position = match.capturedEnd();
        }
        // Text after the last variable, or the whole text if there was none. An empty text adds
        // nothing.
        if (position < text.size())
            expected.append({text.mid(position), false});
        QCOMPARE(templateParts(text), expected);
        // Every piece of the text as a name, and the text whole.
        QCOMPARE(validInputVariable(text), name.match(text).hasMatch());
        for (qsizetype from = 0; from < text.size(); ++from) {
            // Takes the pieces of up to four characters from each start, so "{p1}" alone yields
            // ten. They include names cut in the middle and pieces that begin or end with half a
            // surrogate pair.
            for (qsizetype length = 1; from + length <= text.size() && length <= 4; ++length) {
                const QString piece = text.mid(from, length);
                QCOMPARE(validInputVariable(piece), name.match(piece).hasMatch());
            }
        }
        // Steps of 37 reach names with one, two and three digits. The index starts at 0 and the
        // name at 1, so 37 gives p38.
        for (qsizetype index = 0; index < 1000; index += 37)
            QCOMPARE(defaultInputVariable(index), QStringLiteral("p%1").arg(index + 1));
    }

    void variableNames()
    {
        QVERIFY(validInputVariable(u"p1"));
        QVERIFY(validInputVariable(u"_x"));
        QVERIFY(!validInputVariable(u"1p"));
        QVERIFY(!validInputVariable(u"p-1"));
        QVERIFY(!validInputVariable(u""));
        // A trailing newline makes the name invalid, as nothing may follow the last letter, digit
        // or underscore.
        QVERIFY(!validInputVariable(u"p1\n"));
        QCOMPARE(defaultInputVariable(0), QStringLiteral("p1"));
        // Wraps the name in braces, the form in which templateParts recognises a variable.
        QCOMPARE(inputToken("x"), QStringLiteral("{x}"));
    }

    // ---- command templates ----

    void templateSends_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<QByteArray>("payload"); // hex; compared only when error is empty
        QTest::addColumn<Segments>("segments");
        QTest::addColumn<QString>("error");
        // The rows set no variable, so they go by their positions: p1 reads a and p2 reads b.
        const QJsonArray p1p2{inputRow("a"), inputRow("b")};
        // This commandNewline value switches the line ending off. Without the key the payload ends
        // in CR LF, see rowReadOnceAndListedInListOrder.
        const QJsonObject text{{"commandTemplate", "SET {p1},{p2}"}, {"commandInputs", p1p2}, {"commandNewline", "无"}};
        QTest::newRow("text") << text << QByteArray("SET 5,abc").toHex() << Segments{} << "";
        // The template uses p1 alone, but the name in the second row is refused all the same: the
        // list is checked as a whole before anything is sent.
        QTest::newRow("bad variable unused") << QJsonObject{{"commandTemplate", "{p1}"}, {"commandInputs", QJsonArray{inputRow("a"), inputRow("b", "1x")}}}
                                             << QByteArray() << Segments{} << "输入列表第 2 行的模板变量无效或重复";
        QTest::newRow("p-1") << QJsonObject{{"commandTemplate", "{p1}"}, {"commandInputs", QJsonArray{inputRow("a", "p-1")}}}
                             << QByteArray() << Segments{} << "输入列表第 1 行的模板变量无效或重复";
        // Of two rows with the same name the later one is reported.
        QTest::newRow("duplicate p1") << QJsonObject{{"commandTemplate", "{p1}"}, {"commandInputs", QJsonArray{inputRow("a", "p1"), inputRow("b", "p1")}}}
                                      << QByteArray() << Segments{} << "输入列表第 2 行的模板变量无效或重复";
        // Names that differ in case are different variables: {P1} gives abc from b and {p1} gives
        // 5 from a.
        QTest::newRow("P1 differs") << QJsonObject{{"commandTemplate", "{P1}{p1}"}, {"commandNewline", "无"},
                                                   {"commandInputs", QJsonArray{inputRow("a", "p1"), inputRow("b", "P1")}}}
                                    << QByteArray("abc5").toHex() << Segments{} << "";
        QTest::newRow("undefined") << QJsonObject{{"commandTemplate", "{p3}"}, {"commandInputs", p1p2}} << QByteArray() << Segments{}
                                   << "发送模板中的变量 {p3} 未在输入列表中定义";
        // This input exists and holds null, which becomes empty text. An input that can't be found
        // is an error, as the next row shows.
        QTest::newRow("null value is empty") << QJsonObject{{"commandTemplate", "<{p1}>"}, {"commandNewline", "无"},
                                                            {"commandInputs", QJsonArray{inputRow("null")}}}
                                             << QByteArray("<>").toHex() << Segments{} << "";
        // The message shows the id without its "@widget:" prefix. A missing data point has a
        // message of its own.
        QTest::newRow("missing widget") << QJsonObject{{"commandTemplate", "{p1}"}, {"commandInputs", QJsonArray{inputRow("@widget:gone")}}}
                                        << QByteArray() << Segments{} << "输入列表第 1 行没有可用的输入值（gone）";
        QTest::newRow("missing point") << QJsonObject{{"commandTemplate", "{p1}"}, {"commandInputs", QJsonArray{inputRow("@point:T1")}}}
                                       << QByteArray() << Segments{} << "第 1 行的工程数据点 T1 没有有效值";
        // AA BB would be valid HEX, but once inputs are listed the template has to use at least
        // one of them.
        QTest::newRow("only literals") << QJsonObject{{"commandMode", "HEX"}, {"commandTemplate", "AA BB"}, {"commandInputs", p1p2}}
                                       << QByteArray() << Segments{} << "发送模板至少需要引用一个输入列表变量，如 {p1}";
        QTest::newRow("empty template") << QJsonObject{{"commandTemplate", ""}, {"commandInputs", p1p2}} << QByteArray() << Segments{}
                                        << "发送模板至少需要引用一个输入列表变量，如 {p1}";
        // The row has no data type, so uint16 applies and 258 becomes 01 02. The segments give the
        // bytes of each template part: 1 for AA, 2 for the value, 1 for 55.
        QTest::newRow("hex packing") << QJsonObject{{"commandMode", "HEX"}, {"commandTemplate", "AA {p1} 55"},
                                                    {"commandInputs", QJsonArray{inputRow("n258")}}}
                                     << QByteArray("AA010255") << Segments{1, 2, 1} << "";
        QTest::newRow("hex little endian") << QJsonObject{{"commandMode", "HEX"}, {"commandTemplate", "{p1}"}, {"byteOrder", "小端(LE)"},
                                                          {"commandInputs", QJsonArray{inputRow("n258")}}}
                                           << QByteArray("0201") << Segments{2} << "";
        QTest::newRow("hex bad literal") << QJsonObject{{"commandMode", "HEX"}, {"commandTemplate", "ZZ {p1}"},
                                                        {"commandInputs", QJsonArray{inputRow("n258")}}}
                                         << QByteArray() << Segments{} << "HEX 格式错误，请检查内容、帧头和帧尾";
        // The literal ZZ is wrong as well, but the unknown variable is reported first, because
        // variables are checked before the HEX text.
        QTest::newRow("undefined after bad literal") << QJsonObject{{"commandMode", "HEX"}, {"commandTemplate", "ZZ {p9}"},
                                                                    {"commandInputs", QJsonArray{inputRow("n258")}}}
                                                     << QByteArray() << Segments{} << "发送模板中的变量 {p9} 未在输入列表中定义";
        // 258 is over the uint8 limit of 255. The message names the input by its label, not by its
        // id or variable.
        QTest::newRow("hex value out of range") << QJsonObject{{"commandMode", "HEX"}, {"commandTemplate", "{p1}"},
                                                               {"commandInputs", QJsonArray{inputRow("n258", "", "uint8")}}}
                                                << QByteArray() << Segments{} << "数 无法按 uint8 编码，请检查输入值";
        // 258 * 2 is 516, so the conversion itself works and the result then fails to fit uint8.
        // The message gives the row, the label and the converted number.
        QJsonObject converted = inputRow("n258", "", "uint8");
        converted.insert("valueExpression", "value * 2");
        QTest::newRow("hex conversion error") << QJsonObject{{"commandMode", "HEX"}, {"commandTemplate", "{p1}"},
                                                             {"commandInputs", QJsonArray{converted}}}
                                              << QByteArray() << Segments{}
                                              << "输入列表第 1 行（数）：换算结果 516 无法按 uint8 编码，请检查整数要求和取值范围";
        // With this type the text is read as HEX digits, so A0B1 becomes two bytes and no number
        // is packed.
        QTest::newRow("hex raw text") << QJsonObject{{"commandMode", "HEX"}, {"commandTemplate", "{p1}"},
                                                     {"commandInputs", QJsonArray{inputRow("hex", "", "HEX字符串")}}}
                                      << QByteArray("A0B1") << Segments{2} << "";
        // The value 1,2 holds the comma that separates signals in a CAN text. Inserted as it is,
        // it would be read as two signals, so it is refused.
        QTest::newRow("can separator") << QJsonObject{{"commandMode", "CAN"}, {"canId", "123"}, {"commandTemplate", "{p1}"},
                                                      {"commandInputs", QJsonArray{inputRow("list")}}}
                                       << QByteArray() << Segments{} << "列表 的输入值包含 CAN 信号分隔符";
    }
    void templateSends()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(QByteArray, payload);
        QFETCH(Segments, segments);
        QFETCH(QString, error);
        Inputs inputs;
        // Fixed inputs for all rows. b has no label, and "null" is present with a null value,
        // which keeps it apart from ids that aren't in the table.
        inputs.values = {{"a", {5, "A"}},
                         {"b", {QStringLiteral("abc"), ""}},
                         {"null", {QVariant::fromValue(nullptr), "N"}},
                         {"n258", {258, QStringLiteral("数")}},
                         {"hex", {QStringLiteral("A0B1"), "H"}},
                         {"list", {QStringLiteral("1,2"), QStringLiteral("列表")}}};
        BinaryFrameLayout layout;
        const CommandResult result = buttonFromProperties(widget, inputs.lookup(), &layout, QJsonObject());
        QCOMPARE(result.error, error);
        QCOMPARE(result.command.has_value(), error.isEmpty());
        if (!result.command)
            return;
        // Both sides are put in upper case, since the text rows build their column with toHex,
        // which writes lower case.
        QCOMPARE(result.command->payload.toHex().toUpper(), payload.toUpper());
        // Text rows expect an empty list, as segments are recorded for templates that turn into
        // bytes.
        QCOMPARE(layout.segmentLengths, segments);
    }

    void rowReadOnceAndListedInListOrder()
    {
        Inputs inputs;
        inputs.values = {{"a", {5, "A"}}, {"b", {6, ""}}};
        // p2 comes first and appears twice, so the order and number of uses in the template differ
        // from those in the list.
        const QJsonObject widget{{"commandTemplate", "{p2}{p1}{p2}"}, {"commandInputs", QJsonArray{inputRow("a"), inputRow("b")}}};
        const CommandResult result = buttonFromProperties(widget, inputs.lookup(), nullptr, QJsonObject());
        QVERIFY(result.command);
        // 6, 5, 6 follow the template, and CR LF is added because commandNewline isn't set.
        QCOMPARE(result.command->payload, QByteArray("656\r\n"));
        QCOMPARE(inputs.asked.value("a"), 1);
        QCOMPARE(inputs.asked.value("b"), 1);
        // Two entries for three uses, and a comes first as in the list. b has no label, so its id
        // is shown instead.
        QCOMPARE(result.command->inputValues.size(), 2);
        QCOMPARE(result.command->inputValues.at(0).label, QStringLiteral("A"));
        QCOMPARE(result.command->inputValues.at(1).label, QStringLiteral("b"));
        QCOMPARE(result.command->inputValues.at(1).text, QStringLiteral("6"));
    }

    void canTemplates()
    {
        Inputs inputs;
        inputs.values = {{"speed", {12, "S"}}, {"two", {2, "T"}}, {"raw", {QStringLiteral("A0B1"), "R"}}};
        const QJsonObject signalWidget{{"commandMode", "CAN"}, {"canId", "EngineCmd"}, {"commandTemplate", "speed={p1}"},
                                       {"commandInputs", QJsonArray{inputRow("speed")}}};
        const CommandResult signal = buttonFromProperties(signalWidget, inputs.lookup(), nullptr, QJsonObject());
        QVERIFY2(signal.command, qPrintable(signal.error));
        QCOMPARE(signal.command->kind, EncodedCommand::Can);
        QCOMPARE(signal.command->can.signalText, QStringLiteral("speed=12"));
        // "speed=" isn't HEX, so there are no bytes, but the text may still name signals of a
        // known message. The reason is therefore kept in payloadError, and the send itself
        // succeeds.
        QVERIFY(!signal.command->can.payload);
        QCOMPARE(signal.command->can.payloadError, QStringLiteral("CAN 数据不是有效的 HEX: speed="));
        // The cycle is set to 0 here, not left unset, although the widget has no canCycle.
        QCOMPARE(signal.command->can.cycleMs, std::optional<qint32>(0));

        const QJsonObject rawWidget{{"commandMode", "CAN"}, {"canId", "123"}, {"commandTemplate", "01 {p1} {p2}"},
                                    {"commandInputs", QJsonArray{inputRow("two", "", "uint8"), inputRow("raw", "", "HEX字符串")}}};
        BinaryFrameLayout layout;
        const CommandResult raw = buttonFromProperties(rawWidget, inputs.lookup(), &layout, QJsonObject());
        QVERIFY2(raw.command, qPrintable(raw.error));
        QCOMPARE(raw.command->can.payload, std::optional<QByteArray>(QByteArray::fromHex("0102A0B1")));
        // Four template parts: "01 " gives 1 byte, 2 as uint8 gives 1, the blank between the
        // variables gives 0, and A0B1 gives 2. The blank keeps its entry so that lengths and parts
        // stay aligned.
        QCOMPARE(layout.segmentLengths, (Segments{1, 1, 0, 2}));
        QCOMPARE(raw.command->inputValues.size(), 2);
    }

    void jsonTemplateValues()
    {
        Inputs inputs;
        inputs.values = {{"a", {25, "A"}}, {"b", {QStringLiteral("hot"), "B"}}};
        // The variables stand without quotes, and the value's type decides how they are written:
        // the number 25 stays bare, the text hot gets quotes.
        const QJsonObject widget{{"commandMode", "JSON"}, {"jsonUseInputs", true},
                                 {"commandTemplate", "{\"t\": {p1}, \"s\": {p2}, \"again\": {p1}}"},
                                 {"commandInputs", QJsonArray{inputRow("a"), inputRow("b")}}};
        const CommandResult result = buttonFromProperties(widget, inputs.lookup(), nullptr, QJsonObject());
        QVERIFY2(result.command, qPrintable(result.error));
        // Blanks between the tokens are gone, but the keys keep the order of the template.
        // Building this through a QJsonObject would sort them as again, s, t.
        QCOMPARE(result.command->payload, QByteArray("{\"t\":25,\"s\":\"hot\",\"again\":25}"));
        // p1 is used twice but read once, so both places are sure to show the same value.
        QCOMPARE(inputs.asked.value("a"), 1);
    }
};

TMSL_TEST_APPLESS_MAIN(TstCommandEncoderInputs)
#include "tst_command_encoder_inputs.moc"
