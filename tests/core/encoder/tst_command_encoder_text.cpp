/*
 * Checks how CommandEncoder builds text and JSON payloads: line endings, character encodings, JSON
 * templates and the JSON form of values. The tables state expected results directly, while three
 * further tests compare the encoder with slower reference functions defined here.
 * fillJsonByCharacter and jsonValueByCharacter mirror the two internal helpers, and
 * namedInputListSend combines them to predict the result of a whole button press, error text
 * included. A change to the rules for JSON must therefore be made in the encoder and in these
 * references alike, or the comparisons fail.
 */
#include "core/encoder/command_encoder.h"
#include "core/encoder/command_encoder_internal.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tmsl;
using namespace tmsl::CommandEncoder;

namespace {

// Shortens the calls below: no layout is requested, and no frame templates exist unless a test
// passes some.
CommandResult send(const QJsonObject &widget, const QString &value, const QJsonObject &templates = {})
{
    return encode(widget, value, nullptr, templates);
}

// Gives arrays nested to the stated depth and otherwise empty: a depth of 2 gives [[]]. This is
// valid JSON, so only a depth limit can reject it.
QString bracketsNested(int depth)
{
    return QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']'));
}

// The JSON fill as it was first written, one character at a time: the reference the run-wise
// copy is held to.
std::optional<QString> fillJsonByCharacter(const QString &templateText, const QHash<QString, QString> &values)
{
    QString built;
    // Both flags live outside the loop over the parts, because a string may open in one literal
    // and still be open when the next placeholder is reached.
    bool inString = false;
    bool escaping = false;
    // With no values there is nothing to replace, so the whole text is scanned as one literal.
    // jsonValueByCharacter relies on this to compact a value that happens to contain braces.
    const QList<TemplatePart> parts = values.isEmpty() ? QList<TemplatePart>{{templateText, false}} : templateParts(templateText);
    for (const TemplatePart &part : parts) {
        if (part.isVariable) {
            const auto it = values.constFind(part.text);
            if (it != values.constEnd()) {
                // A known placeholder inside a string fails the whole fill. Its value is complete
                // JSON text, possibly with quotes of its own, and would break the surrounding
                // string.
                if (inString)
                    return std::nullopt;
                // The value is added untouched, blanks included, and leaves the string state
                // alone. It must therefore be a complete JSON value: {"v": {value}} with 1 gives
                // {"v":1}.
                built += *it;
                continue;
            }
        }
        // An unknown variable goes back in as its token and is scanned like other text, so it
        // stays harmless within a string and makes the JSON invalid outside one.
        const QString literal = part.isVariable ? inputToken(part.text) : part.text;
        for (const QChar c : literal) {
            if (!inString) {
                // Only the four blanks that JSON allows between tokens are dropped. Others, such
                // as U+3000, stay in and are left for the validity check to judge.
                if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
                    continue;
                built += c;
                if (c == u'"')
                    inString = true;
                continue;
            }
            built += c;
            // The escape test has to come first. In the string "a\\" the first backslash sets the
            // flag and the second clears it, so the quote after them closes the string; after a
            // single backslash the quote would be kept as content.
            if (escaping)
                escaping = false;
            else if (c == u'\\')
                escaping = true;
            else if (c == u'"')
                inString = false;
        }
    }
    return built;
}

// A value's JSON text as first written: valid JSON compacted, anything else quoted one character
// at a time.
QString jsonValueByCharacter(const QString &text)
{
    // The fill can fail only at a known placeholder, and none is passed here, so the empty
    // fallback is not reached.
    if (detail::isJsonText(text))
        return fillJsonByCharacter(text, {}).value_or(QString());
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0x08: quoted += QLatin1String("\\b"); break;
        case 0x09: quoted += QLatin1String("\\t"); break;
        case 0x0A: quoted += QLatin1String("\\n"); break;
        case 0x0C: quoted += QLatin1String("\\f"); break;
        case 0x0D: quoted += QLatin1String("\\r"); break;
        case u'"': quoted += QLatin1String("\\\""); break;
        case u'\\': quoted += QLatin1String("\\\\"); break;
        default:
            if (c.unicode() < 0x20)
                quoted += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                quoted += c;
        }
    }
    return quoted + QLatin1Char('"');
}

// What a JSON input-list press sends, composed from the named fill: the rows are p1…pN over the
// ids, an id without a value is missing. The error text, else the payload.
std::pair<QString, QByteArray> namedInputListSend(const QString &templateText, const QStringList &ids,
                                                  const QHash<QString, InputValue> &values)
{
    // Values are keyed by placeholder name, so a repeated {p1} is converted again to the same text
    // and fills each place alike.
    QHash<QString, QString> json;
    bool metVariable = false;
    // Placeholders are checked in template order, so the first faulty one decides which error is
    // returned, whatever comes after it.
    for (const TemplatePart &part : templateParts(templateText)) {
        if (!part.isVariable)
            continue;
        metVariable = true;
        // p1 maps to row 0. A name without a leading p gives -1, and so does one whose rest is not
        // a number, since the failed conversion yields 0.
        const qsizetype index = part.text.startsWith(u'p') ? part.text.mid(1).toLongLong() - 1 : -1;
        // Turning the index back into a name rejects other spellings: p01 also parses to row 0 but
        // is not the name of that row.
        if (index < 0 || index >= ids.size() || defaultInputVariable(index) != part.text)
            return {QStringLiteral("发送模板中的变量 {%1} 未在输入列表中定义").arg(part.text), {}};
        const auto value = values.constFind(ids.at(index));
        if (value == values.constEnd())
            return {QStringLiteral("输入列表第 %1 行没有可用的输入值（%2）").arg(index + 1).arg(ids.at(index)), {}};
        json.insert(part.text, jsonValueByCharacter(value->text()));
    }
    // This check comes before the JSON check, so a template such as {} is refused for having no
    // placeholder although it is valid JSON.
    if (!metVariable)
        return {QStringLiteral("发送模板至少需要引用一个输入列表变量，如 {p1}"), {}};
    // The template is tested with null in each place, so its validity does not depend on the
    // values of the moment.
    QHash<QString, QString> nulls;
    for (auto it = json.cbegin(); it != json.cend(); ++it)
        nulls.insert(it.key(), QStringLiteral("null"));
    // An empty probe means that a placeholder stands inside a string; that and invalid JSON share
    // one error, which quotes the template as it was written.
    const std::optional<QString> probe = fillJsonByCharacter(templateText, nulls);
    if (!probe || !detail::isJsonText(*probe))
        return {QStringLiteral("JSON 模板无效: ") + templateText, {}};
    // Values do not change the string state, so a template that passed the probe fills here as
    // well.
    return {QString(), fillJsonByCharacter(templateText, json).value_or(QString()).toUtf8()};
}

// Templates built from JSON pieces, blanks and placeholders (known, unknown, repeated, in strings).
QString generatedJsonTemplate(QRandomGenerator &random)
{
    static const QStringList pieces{
        "{", "}", "[", "]", ":", ",", " ", "\n", "\t", "\"", "\\", "\\\"", "\"k\"", "\"a b\"", "1", "-2.5e3",
        "null", "true", "{p1}", "{p2}", "{p3}", "{p4}", "{p9}", "{other}", "{p1}", "\"{p2}\"", "{ p1}", "\u00e9", "😀"};
    // Some members are faulty on purpose: they put a placeholder inside a string or name p9, for
    // which the test has no row. Others place escaped quotes and backslashes next to a
    // placeholder.
    static const QStringList members{"\"k\": {p1}", "\"v\" : {p2}", "\"w\":\t{p3}", "\"x\": [ {p1} , {p4} ]",
                                     "\"s\": \"{p2}\"", "\"t\": \"a\\\" {p1}\"", "\"u\": {\"n\": {p3}}", "\"z\": {p9}",
                                     "\"q \\\\\": {p2}", " \"r\" :\n\"  x  \""};
    QString text;
    // About half of the templates are loose runs of 1 to 11 pieces, which exercise broken input.
    // The rest are objects with up to five members, which get further into the encoder before
    // anything can fail.
    if (random.bounded(2) == 0) {
        const int count = random.bounded(1, 12);
        for (int i = 0; i < count; ++i)
            text += pieces.at(random.bounded(int(pieces.size())));
        return text;
    }
    text = QStringLiteral("{");
    const int count = random.bounded(0, 6);
    for (int i = 0; i < count; ++i) {
        // About one separator in eight lacks its comma, which makes an otherwise sound object
        // invalid.
        if (i > 0)
            text += random.bounded(8) == 0 ? QStringLiteral(" ") : QStringLiteral(", ");
        text += members.at(random.bounded(int(members.size())));
    }
    // About one object in ten ends in a trailing comma, which JSON does not allow.
    return text + (random.bounded(10) == 0 ? QStringLiteral(",}") : QStringLiteral(" }"));
}

} // namespace

class TstCommandEncoderText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The bytes 4F4E are the text ON, and what follows them is the line ending. A missing setting
    // and an unrecognised one both give CR LF, and only 无 removes the ending.
    void textLineEndings_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("absent") << QJsonObject() << QByteArray::fromHex("4F4E0D0A");
        // The setting holds a backslash and the letter n as two characters, not a real line feed.
        QTest::newRow("lf") << QJsonObject{{"commandNewline", "\\n"}} << QByteArray::fromHex("4F4E0A");
        QTest::newRow("none") << QJsonObject{{"commandNewline", "无"}} << QByteArray::fromHex("4F4E");
        QTest::newRow("unrecognised") << QJsonObject{{"commandNewline", "LF"}} << QByteArray::fromHex("4F4E0D0A");
    }
    void textLineEndings()
    {
        QFETCH(QJsonObject, widget);
        const CommandResult result = send(widget, "ON");
        QVERIFY(result.command);
        QTEST(result.command->payload, "payload");
        // Without a frame template no encoding is reported, although the text is sent as UTF-8.
        QVERIFY(result.command->textEncoding.isEmpty());
    }

    void textIsUtf8WithoutTemplate()
    {
        const CommandResult result = send(QJsonObject{{"commandNewline", "无"}, {"commandTargetId", "tcp1"}}, QStringLiteral("温度"));
        QVERIFY(result.command);
        QCOMPARE(result.command->payload, QStringLiteral("温度").toUtf8());
        QCOMPARE(result.command->target.linkId, QStringLiteral("tcp1"));
    }

    void textThroughLineTemplate()
    {
        // The terminator ";" is the final byte 3B, and it is added although the widget itself asks
        // for no line ending. The encoding is configured as GBK but reported in lower case.
        const QJsonObject templates{{"t", QJsonObject{{"name", "L"}, {"parser", "line"},
                                                      {"parserConfig", QJsonObject{{"terminator", ";"}, {"encoding", "GBK"}}}}}};
        const QJsonObject widget{{"sendFrameTemplateId", "t"}, {"commandNewline", "无"}};
        const CommandResult result = send(widget, QStringLiteral("温度"), templates);
        QVERIFY2(result.command, qPrintable(result.error));
        QCOMPARE(result.command->payload, QByteArray::fromHex("CEC2B6C83B"));
        QCOMPARE(result.command->textEncoding, QStringLiteral("gbk"));
        const QJsonObject asciiTemplates{{"t", QJsonObject{{"name", "L"}, {"parser", "line"},
                                                           {"parserConfig", QJsonObject{{"encoding", "ascii"}}}}}};
        // Characters that the chosen encoding lacks give an error and are not replaced by a
        // substitute.
        QCOMPARE(send(widget, QStringLiteral("温度"), asciiTemplates).error,
                 QStringLiteral("发送内容或行结束符包含 ASCII 无法编码的字符"));
    }

    // The JSON template "{value}" sends the value's JSON text alone.
    void jsonValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("json");
        QTest::newRow("12") << "12" << "12";
        // A number keeps the digits the user typed: it is checked, not converted, so -0.50 keeps
        // its final zero.
        QTest::newRow("-0.50") << "-0.50" << "-0.50";
        QTest::newRow("1e5") << "1e5" << "1e5";
        QTest::newRow("true") << "true" << "true";
        // Blanks around a valid value are dropped before sending, while the object row below shows
        // that those inside strings are kept.
        QTest::newRow("null") << " null " << "null";
        QTest::newRow("object spaces") << "{ \"a\" : [1, 2] , \"b c\": \" x \" }" << "{\"a\":[1,2],\"b c\":\" x \"}";
        QTest::newRow("abc") << "abc" << "\"abc\"";
        // Empty text is not valid JSON, so it is sent as an empty string, which keeps the payload
        // valid.
        QTest::newRow("empty") << "" << "\"\"";
        QTest::newRow("12abc") << "12abc" << "\"12abc\"";
        QTest::newRow("1,2") << "1,2" << "\"1,2\"";
        // A leading zero is not allowed in a JSON number, so the text is quoted. The rows for .5,
        // 1. and a lone minus follow the same rule.
        QTest::newRow("01") << "01" << "\"01\"";
        QTest::newRow(".5") << ".5" << "\".5\"";
        QTest::newRow("NaN") << "NaN" << "\"NaN\"";
        QTest::newRow("-") << "-" << "\"-\"";
        QTest::newRow("1.") << "1." << "\"1.\"";
        QTest::newRow("mismatched brackets") << "[1}" << "\"[1}\"";
        QTest::newRow("escapes") << QStringLiteral("a\"b\tc\u0001d\\e/\u007f") << "\"a\\\"b\\tc\\u0001d\\\\e/\u007f\"";
        QTest::newRow("controls") << QStringLiteral("\b\f\n\r\u001f") << "\"\\b\\f\\n\\r\\u001f\"";
        // \x is not a JSON escape, so the quoted text is not valid JSON. It is then treated as
        // plain text: its own quotes and the backslash are escaped and a new pair of quotes goes
        // around it.
        QTest::newRow("bad escape") << "\"\\x\"" << "\"\\\"\\\\x\\\"\"";
        // A valid escape is passed on as written and is not decoded to the character.
        QTest::newRow("unicode escape") << "\"\\u00e9\"" << "\"\\u00e9\"";
    }
    void jsonValues()
    {
        QFETCH(QString, value);
        QFETCH(QString, json);
        const CommandResult result = send(QJsonObject{{"commandMode", "JSON"}}, value);
        QVERIFY2(result.command, qPrintable(result.error));
        QCOMPARE(QString::fromUtf8(result.command->payload), json);
    }

    void jsonTemplates_data()
    {
        // The column holds a QJsonValue so that one row can be Undefined, which stands for a
        // widget without the key.
        QTest::addColumn<QJsonValue>("templateText");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("error");
        QTest::newRow("number") << QJsonValue("{\"temp\": {value}}") << "25" << "{\"temp\":25}" << "";
        QTest::newRow("text") << QJsonValue("{\"temp\": {value}}") << "hot" << "{\"temp\":\"hot\"}" << "";
        // Quotes around the placeholder are refused even for a number. The value brings its own
        // quotes when it needs them, as the text row above shows.
        QTest::newRow("inside quotes") << QJsonValue("{\"temp\": \"{value}\"}") << "25" << ""
                                       << "JSON 模板无效: {\"temp\": \"{value}\"}";
        // Only {value} is known here. Another name within a string is ordinary text and is sent
        // unchanged, while the next row has it outside a string, where it is invalid JSON.
        QTest::newRow("unknown name in string") << QJsonValue("{\"t\": \"{other}\", \"v\": {value}}") << "1"
                                                << "{\"t\":\"{other}\",\"v\":1}" << "";
        QTest::newRow("unknown name outside") << QJsonValue("{\"t\": {other}}") << "1" << "" << "JSON 模板无效: {\"t\": {other}}";
        // The escaped quote does not close the string, so the placeholder still counts as inside
        // it.
        QTest::newRow("escaped quote keeps string") << QJsonValue("[\"a\\\"{value}\"]") << "1" << ""
                                                    << "JSON 模板无效: [\"a\\\"{value}\"]";
        // A template made up of blanks and U+001C counts as empty, so the value is sent alone, as
        // when the key is absent.
        QTest::newRow("blank") << QJsonValue(" \u001c ") << "7" << "7" << "";
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "x" << "\"x\"" << "";
        QTest::newRow("spaces in strings kept") << QJsonValue("{ \"a b\" :\n [ {value} ] }") << "1" << "{\"a b\":[1]}" << "";
        QTest::newRow("trailing comma array") << QJsonValue("[{value},]") << "1" << "" << "JSON 模板无效: [{value},]";
        QTest::newRow("trailing comma object") << QJsonValue("{\"a\":{value},}") << "1" << "" << "JSON 模板无效: {\"a\":{value},}";
        // Each value is valid, but a payload may hold only one JSON value at its top level.
        QTest::newRow("two values") << QJsonValue("{value} {value}") << "1" << "" << "JSON 模板无效: {value} {value}";
    }
    void jsonTemplates()
    {
        QFETCH(QJsonValue, templateText);
        QFETCH(QString, value);
        QFETCH(QString, payload);
        QFETCH(QString, error);
        QJsonObject widget{{"commandMode", "JSON"}};
        if (!templateText.isUndefined())
            widget.insert("commandTemplate", templateText);
        const CommandResult result = send(widget, value);
        QCOMPARE(result.error, error);
        QCOMPARE(result.command.has_value(), error.isEmpty());
        if (result.command)
            QCOMPARE(QString::fromUtf8(result.command->payload), payload);
    }

    void jsonFillMatchesCharacterFill_data()
    {
        QTest::addColumn<QString>("templateText");
        // The texts aim at the places where copying whole runs could go wrong: strings that open
        // or end at a placeholder, escapes just before one, strings left open, neighbouring
        // placeholders and characters outside ASCII.
        const QStringList corpus{
            "", " ", "{value}", " {value} ", "{ \"a b\" :\n [ {value} ] }", "{\"t\": \"{value}\"}",
            "[\"a\\\"{value}\"]", "[\"a\\\\\", {value}]", "{\"t\": {other}, \"v\":\t{value}}",
            "\r\n{\"k\" : \"  spaced  \" , \"v\" : {value}}\r\n", "\"unterminated {value}", "\\\" {value}",
            "{value}{other}{value}", "{\"\u00e9 \": {value}, \"😀 \": \" {other} \"}", "\u3000{value}\u00a0",
        };
        for (const QString &text : corpus)
            QTest::newRow(qPrintable(text.toUtf8().toPercentEncoding())) << text;
    }
    void jsonFillMatchesCharacterFill()
    {
        QFETCH(QString, templateText);
        // The sets cover no values at all, one known name, both names, and a set without "value",
        // where {value} has to stay as text. The entry " x " shows that inserted values keep their
        // blanks.
        const QList<QHash<QString, QString>> valueSets{
            {}, {{"value", "1"}}, {{"value", "\"a b\""}, {"other", "null"}}, {{"other", " x "}}};
        for (const QHash<QString, QString> &values : valueSets)
            QCOMPARE(detail::fillJson(templateText, values), fillJsonByCharacter(templateText, values));
    }

    // The run-wise quoting against the character one, over every control character and the
    // texts that are valid JSON only with their blanks.
    void jsonValueMatchesCharacterQuoting()
    {
        QStringList corpus{"", "abc", "a\"b", "\\", "\\\"", "1.5", " 1.5 ", "1e+21", "nan", "-inf", "text 2",
                           " { \"a\" : [1, 2] } ", "[1}", "\"\\x\"", QStringLiteral("\u00e9😀\u007f\u2028"),
                           QString(QChar(0xD800)) + QLatin1String("x")};
        // Each control character is tried alone and between letters, with a quote at the end, so
        // that copying has to resume correctly after an escape.
        for (char16_t c = 0; c < 0x20; ++c)
            corpus << QString(QChar(c)) << QStringLiteral("a") + QChar(c) + QStringLiteral("b\"");
        for (const QString &text : std::as_const(corpus))
            QCOMPARE(detail::jsonValue(text), jsonValueByCharacter(text));
    }

    // A JSON input-list press sends what the named fill of the same template and values gives, for
    // the fixed templates and generated ones: missing ids, repeated and unknown placeholders,
    // placeholders in strings, escapes, and numbers in each of their text forms.
    void jsonInputListMatchesNamedFill()
    {
        // Four rows exist, so p1 to p4 are defined, while p5 and p9 lead to the error for an
        // undefined variable.
        const QStringList ids{"in1", "in2", "in3", "in4"};
        // The sets mix texts with numbers that are awkward to print: very large and very small
        // ones, negative zero, NaN and infinity. One set has no entry for in4, which produces the
        // error for a missing input, and another holds an invalid QVariant.
        const QList<QHash<QString, InputValue>> valueSets{
            {{"in1", {1.5, ""}}, {"in2", {QStringLiteral("text \"q\" \\ \n"), ""}}, {"in3", {qint64(7), ""}},
             {"in4", {QStringLiteral(" { \"a\" : [1, 2] } "), ""}}},
            {{"in1", {1e21, ""}}, {"in2", {-0.0, ""}}, {"in3", {std::nan(""), ""}}, {"in4", {true, ""}}},
            {{"in1", {3.0, ""}}, {"in2", {std::numeric_limits<double>::infinity(), ""}}, {"in3", {1e-7, ""}}},
            {{"in1", {QStringLiteral("\u0001\u001f"), ""}}, {"in2", {123456789012345678.0, ""}},
             {"in3", {QString(), ""}}, {"in4", {QVariant(), ""}}},
            {{"in1", {-2.5e-300, ""}}, {"in2", {0.1 + 0.2, ""}}, {"in3", {QStringLiteral("null"), ""}},
             {"in4", {QStringLiteral("\"\\u00e9\""), ""}}},
        };
        QStringList templates{"{p1}", " {p1} ", "{ \"a b\" :\n [ {p1} ] }", "{\"t\": \"{p1}\"}", "[\"a\\\"{p1}\"]",
                              "[\"a\\\\\", {p1}]", "{\"t\": {p2}, \"v\":\t{p1}}", "\"unterminated {p1}", "\\\" {p1}",
                              "{p1}{p2}{p1}", "[{p1},{p2},{p1}]", "{\"\u00e9 \": {p1}, \"😀 \": \" {p2} \"}",
                              "\u3000{p1}\u00a0", "{\"k\": {p5}}", "[{p4}, {p3}]", "{}", " \u001c "};
        // The fixed seed yields the same 400 templates in each run, so a failure can be repeated.
        QRandomGenerator random(35);
        for (int i = 0; i < 400; ++i)
            templates << generatedJsonTemplate(random);
        QJsonArray rows;
        for (const QString &id : ids)
            rows.append(QJsonObject{{"inputId", id}});
        for (const QString &templateText : std::as_const(templates)) {
            const QJsonObject widget{{"commandMode", "JSON"}, {"jsonUseInputs", true}, {"commandTemplate", templateText},
                                     {"commandInputs", rows}};
            for (const QHash<QString, InputValue> &values : valueSets) {
                // The lookup refers to the current value set by reference, which is enough because
                // it is used only within this pass of the loop.
                const InputLookup lookup = [&values](const QString &id) -> std::optional<InputValue> {
                    const auto it = values.constFind(id);
                    return it == values.constEnd() ? std::nullopt : std::optional<InputValue>(*it);
                };
                const CommandResult result = buttonFromProperties(widget, lookup, nullptr, QJsonObject());
                const auto [error, payload] = namedInputListSend(templateText, ids, values);
                const QByteArray context = templateText.toUtf8();
                // One slot covers all combinations, so the template is printed as the failure
                // message; a plain comparison would not tell which one broke.
                QVERIFY2(result.error == error, context.constData());
                QVERIFY2(result.command.has_value() == error.isEmpty(), context.constData());
                if (result.command)
                    QVERIFY2(result.command->payload == payload, context.constData());
            }
        }
    }

    void jsonNesting()
    {
        // 512 levels are the deepest that a template may have, and the pair 512 and 513 pins that
        // limit exactly. The template has no placeholder, which is allowed here, unlike in an
        // input-list press.
        QJsonObject widget{{"commandMode", "JSON"}, {"commandTemplate", bracketsNested(512)}};
        QVERIFY(send(widget, "1").command);
        widget.insert("commandTemplate", bracketsNested(513));
        QCOMPARE(send(widget, "1").error, QStringLiteral("JSON 模板无效: ") + bracketsNested(513));
        // A deep value is sent as a string, never parsed without bound.
        const CommandResult deep = send(QJsonObject{{"commandMode", "JSON"}}, bracketsNested(100000));
        QVERIFY(deep.command);
        // The payload starts with a quote, so the brackets were sent as the content of a string
        // and not as nested arrays.
        QVERIFY(deep.command->payload.startsWith("\"[[["));
    }

    // JSON has its own line-ending key and adds nothing by default. An unrecognised setting such
    // as CRLF also adds nothing, whereas text mode falls back to CR LF.
    void jsonLineEndings()
    {
        QJsonObject widget{{"commandMode", "JSON"}};
        QCOMPARE(send(widget, "1").command->payload, QByteArray("1"));
        widget.insert("commandJsonNewline", "\\r\\n");
        QCOMPARE(send(widget, "1").command->payload, QByteArray("1\r\n"));
        widget.insert("commandJsonNewline", "CRLF");
        QCOMPARE(send(widget, "1").command->payload, QByteArray("1"));
    }
};

// As the class is declared in a .cpp file, its moc output has to be included here, after the
// class, for the test slots to be known at run time.
TMSL_TEST_APPLESS_MAIN(TstCommandEncoderText)
#include "tst_command_encoder_text.moc"
