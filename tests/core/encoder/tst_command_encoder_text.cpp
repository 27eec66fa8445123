#include "core/encoder/command_encoder.h"
#include "core/encoder/command_encoder_internal.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace tmsl;
using namespace tmsl::CommandEncoder;

namespace {

CommandResult send(const QJsonObject &widget, const QString &value, const QJsonObject &templates = {})
{
    return encode(widget, value, nullptr, templates);
}

QString nested(int depth)
{
    return QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']'));
}

// The JSON fill as it was first written, one character at a time: the reference the run-wise
// copy is held to.
std::optional<QString> fillJsonByCharacter(const QString &templateText, const QHash<QString, QString> &values)
{
    QString built;
    bool inString = false;
    bool escaping = false;
    const QList<TemplatePart> parts = values.isEmpty() ? QList<TemplatePart>{{templateText, false}} : templateParts(templateText);
    for (const TemplatePart &part : parts) {
        if (part.isVariable) {
            const auto it = values.constFind(part.text);
            if (it != values.constEnd()) {
                if (inString)
                    return std::nullopt;
                built += *it;
                continue;
            }
        }
        const QString literal = part.isVariable ? inputToken(part.text) : part.text;
        for (const QChar c : literal) {
            if (!inString) {
                if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
                    continue;
                built += c;
                if (c == u'"')
                    inString = true;
                continue;
            }
            built += c;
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

} // namespace

class TstCommandEncoderText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textLineEndings_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("absent") << QJsonObject() << QByteArray::fromHex("4F4E0D0A");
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
        const QJsonObject templates{{"t", QJsonObject{{"name", "L"}, {"parser", "line"},
                                                      {"parserConfig", QJsonObject{{"terminator", ";"}, {"encoding", "GBK"}}}}}};
        const QJsonObject widget{{"sendFrameTemplateId", "t"}, {"commandNewline", "无"}};
        const CommandResult result = send(widget, QStringLiteral("温度"), templates);
        QVERIFY2(result.command, qPrintable(result.error));
        QCOMPARE(result.command->payload, QByteArray::fromHex("CEC2B6C83B"));
        QCOMPARE(result.command->textEncoding, QStringLiteral("gbk"));
        const QJsonObject asciiTemplates{{"t", QJsonObject{{"name", "L"}, {"parser", "line"},
                                                           {"parserConfig", QJsonObject{{"encoding", "ascii"}}}}}};
        QCOMPARE(send(widget, QStringLiteral("温度"), asciiTemplates).error,
                 QStringLiteral("发送内容或行结束符包含 ASCII 无法编码的字符"));
    }

    // The JSON template "{value}" sends the value's JSON text alone.
    void jsonValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("json");
        QTest::newRow("12") << "12" << "12";
        QTest::newRow("-0.50") << "-0.50" << "-0.50";
        QTest::newRow("1e5") << "1e5" << "1e5";
        QTest::newRow("true") << "true" << "true";
        QTest::newRow("null") << " null " << "null";
        QTest::newRow("object spaces") << "{ \"a\" : [1, 2] , \"b c\": \" x \" }" << "{\"a\":[1,2],\"b c\":\" x \"}";
        QTest::newRow("abc") << "abc" << "\"abc\"";
        QTest::newRow("empty") << "" << "\"\"";
        QTest::newRow("12abc") << "12abc" << "\"12abc\"";
        QTest::newRow("1,2") << "1,2" << "\"1,2\"";
        QTest::newRow("01") << "01" << "\"01\"";
        QTest::newRow(".5") << ".5" << "\".5\"";
        QTest::newRow("NaN") << "NaN" << "\"NaN\"";
        QTest::newRow("-") << "-" << "\"-\"";
        QTest::newRow("1.") << "1." << "\"1.\"";
        QTest::newRow("mismatched brackets") << "[1}" << "\"[1}\"";
        QTest::newRow("escapes") << QStringLiteral("a\"b\tc\u0001d\\e/\u007f") << "\"a\\\"b\\tc\\u0001d\\\\e/\u007f\"";
        QTest::newRow("controls") << QStringLiteral("\b\f\n\r\u001f") << "\"\\b\\f\\n\\r\\u001f\"";
        QTest::newRow("bad escape") << "\"\\x\"" << "\"\\\"\\\\x\\\"\"";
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
        QTest::addColumn<QJsonValue>("templateText");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("error");
        QTest::newRow("number") << QJsonValue("{\"temp\": {value}}") << "25" << "{\"temp\":25}" << "";
        QTest::newRow("text") << QJsonValue("{\"temp\": {value}}") << "hot" << "{\"temp\":\"hot\"}" << "";
        QTest::newRow("inside quotes") << QJsonValue("{\"temp\": \"{value}\"}") << "25" << ""
                                       << "JSON 模板无效: {\"temp\": \"{value}\"}";
        QTest::newRow("unknown name in string") << QJsonValue("{\"t\": \"{other}\", \"v\": {value}}") << "1"
                                                << "{\"t\":\"{other}\",\"v\":1}" << "";
        QTest::newRow("unknown name outside") << QJsonValue("{\"t\": {other}}") << "1" << "" << "JSON 模板无效: {\"t\": {other}}";
        QTest::newRow("escaped quote keeps string") << QJsonValue("[\"a\\\"{value}\"]") << "1" << ""
                                                    << "JSON 模板无效: [\"a\\\"{value}\"]";
        QTest::newRow("blank") << QJsonValue(" \u001c ") << "7" << "7" << "";
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "x" << "\"x\"" << "";
        QTest::newRow("spaces in strings kept") << QJsonValue("{ \"a b\" :\n [ {value} ] }") << "1" << "{\"a b\":[1]}" << "";
        QTest::newRow("trailing comma array") << QJsonValue("[{value},]") << "1" << "" << "JSON 模板无效: [{value},]";
        QTest::newRow("trailing comma object") << QJsonValue("{\"a\":{value},}") << "1" << "" << "JSON 模板无效: {\"a\":{value},}";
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
        const QList<QHash<QString, QString>> valueSets{
            {}, {{"value", "1"}}, {{"value", "\"a b\""}, {"other", "null"}}, {{"other", " x "}}};
        for (const QHash<QString, QString> &values : valueSets)
            QCOMPARE(detail::fillJson(templateText, values), fillJsonByCharacter(templateText, values));
    }

    void jsonNesting()
    {
        QJsonObject widget{{"commandMode", "JSON"}, {"commandTemplate", nested(512)}};
        QVERIFY(send(widget, "1").command);
        widget.insert("commandTemplate", nested(513));
        QCOMPARE(send(widget, "1").error, QStringLiteral("JSON 模板无效: ") + nested(513));
        // A deep value is sent as a string, never parsed without bound.
        const CommandResult deep = send(QJsonObject{{"commandMode", "JSON"}}, nested(100000));
        QVERIFY(deep.command);
        QVERIFY(deep.command->payload.startsWith("\"[[["));
    }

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

TMSL_TEST_APPLESS_MAIN(TstCommandEncoderText)
#include "tst_command_encoder_text.moc"
