/*
 * Checks how frame template entries are read from a JSON library, how cards and widgets refer to
 * them by id, and which link format or error text follows. Most cases turn JSON text into objects,
 * call a FrameTemplates function and compare the result; mapSendFrames is instead checked through
 * the widget it edits in place. Slots ending in _data supply rows that Qt Test feeds to the slot
 * of the same base name, one run per row. The lookup, format and group cases share one constant
 * library, so changing an entry there can alter expectations in several of them.
 */
#include "core/protocol/frame_templates.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The entries are chosen to contrast: h1 and h3 share header B1 and so collide in a group, h2
// differs with B2, l1 is not a hex template, and bad is not an object at all.
const char *const kLibrary = R"J({
    "h1": {"name": "Boiler", "parser": "hex", "parserConfig": {"header": "B1", "fields": [["t", 0, 1, "uint8"]]}, "extra": 1},
    "h2": {"name": "Pump", "parser": "hex", "parserConfig": {"header": "B2"}},
    "h3": {"name": "Same", "parser": "hex", "parserConfig": {"header": "B1"}},
    "l1": {"name": "Lines", "parser": "line", "parserConfig": {"separator": ";"}, "sample": "a=1"},
    "bad": 5
})J";

} // namespace

class TstFrameTemplates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findReadsEntries()
    {
        const QJsonObject library = objectFromJson(kLibrary);
        const auto entry = FrameTemplates::find(library, "l1");
        QVERIFY(entry);
        QCOMPARE(entry->name, QStringLiteral("Lines"));
        QCOMPARE(entry->parser, QStringLiteral("line"));
        QCOMPARE(entry->parserConfig, objectFromJson(R"J({"separator": ";"})J"));
        QCOMPARE(entry->sample, QStringLiteral("a=1"));
        QVERIFY(!FrameTemplates::find(library, "bad"));
        QVERIFY(!FrameTemplates::find(library, "none"));
        // An entry that is an object is found even when its members have the wrong type. The
        // numeric name and the array parserConfig read as defaults, so the result equals a
        // default-built Entry.
        const auto loose = FrameTemplates::find(objectFromJson(R"J({"x": {"name": 3, "parserConfig": []}})J"), "x");
        QVERIFY(loose);
        QCOMPARE(*loose, FrameTemplates::Entry());
    }

    void entryToJsonWritesSampleOnlyWhenSet()
    {
        FrameTemplates::Entry entry{"n", "hex", objectFromJson(R"J({"header":"01"})J"), QString()};
        // QJsonObject returns its keys sorted, so this list must stay alphabetical. The exact
        // match also proves that an empty sample adds no key.
        QCOMPARE(entry.toJson().keys(), (QStringList{"name", "parser", "parserConfig"}));
        entry.sample = "AA";
        QCOMPARE(entry.toJson().value("sample").toString(), QStringLiteral("AA"));
    }

    void receiveIdsPreferTheList_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("list wins") << QByteArray(R"J({"receiveFrameTemplateIds":["a"],"receiveFrameTemplateId":"b"})J")
                                   << QStringList{"a"};
        // A list holding one empty id is still a non-empty list, so it wins and "b" is not used.
        QTest::newRow("list of one empty id") << QByteArray(R"J({"receiveFrameTemplateIds":[""],"receiveFrameTemplateId":"b"})J")
                                              << QStringList{""};
        QTest::newRow("empty list falls back") << QByteArray(R"J({"receiveFrameTemplateIds":[],"receiveFrameTemplateId":"b"})J")
                                               << QStringList{"b"};
        // The number becomes an empty id instead of being dropped, so positions hold, and the
        // second "a" stays because receive ids are not deduplicated.
        QTest::newRow("non-text elements kept") << QByteArray(R"J({"receiveFrameTemplateIds":["a",5,"a"]})J")
                                                << QStringList{"a", "", "a"};
        QTest::newRow("nothing") << QByteArray(R"J({"receiveFrameTemplateId":""})J") << QStringList();
    }
    void receiveIdsPreferTheList()
    {
        QFETCH(QByteArray, card);
        QFETCH(QStringList, ids);
        QCOMPARE(FrameTemplates::receiveIds(objectFromJson(card)), ids);
    }

    void sendIdsAreDistinct()
    {
        // The widget's own id comes first, then the sequence in order. The second "a", the number
        // 5 and the empty id drop out, while "b" and "B" both stay because ids are case-sensitive.
        const QJsonObject widget = objectFromJson(R"J({"sendFrameTemplateId":"a","sendFrameSequence":[{"sendFrameTemplateId":"a"},
            5, {"sendFrameTemplateId":"b"}, {"sendFrameTemplateId":""}, {"sendFrameTemplateId":"B"}]})J");
        QCOMPARE(FrameTemplates::sendIds(widget), (QStringList{"a", "b", "B"}));
        QCOMPARE(FrameTemplates::sendIds(QJsonObject()), QStringList());
    }

    void linkFormatRules_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("resultParser");
        QTest::addColumn<QByteArray>("resultConfig");
        const QByteArray lineDefault = R"J({"separator":"|"})J";
        QTest::newRow("one template wins over the card") << QStringList{"l1"} << "hex" << QByteArray(R"J({"header":"01"})J")
                                                         << "line" << QByteArray(R"J({"separator":";"})J");
        // The id matches no library entry, so the card's parser and config apply as if no template
        // were chosen.
        QTest::newRow("unknown single id: card's own") << QStringList{""} << "hex" << QByteArray(R"J({"header":"01"})J")
                                                       << "hex" << QByteArray(R"J({"header":"01"})J");
        // This parser text selects the fallback format as a whole, so the card's own header 01 is
        // ignored.
        QTest::newRow("inherit") << QStringList() << "项目设置" << QByteArray(R"J({"header":"01"})J") << "line" << lineDefault;
        QTest::newRow("empty parser inherits") << QStringList() << "" << QByteArray("{}") << "line" << lineDefault;
        // An empty config takes the fallback's config only when the parsers match: line gets the
        // "|" separator here, while hex in the next row keeps an empty config.
        QTest::newRow("default's parser without config") << QStringList() << "line" << QByteArray("{}") << "line"
                                                         << lineDefault;
        QTest::newRow("other parser without config") << QStringList() << "hex" << QByteArray("{}") << "hex" << QByteArray("{}");
        QTest::newRow("own config") << QStringList() << "line" << QByteArray(R"J({"separator":","})J") << "line"
                                    << QByteArray(R"J({"separator":","})J");
        // Two ids make a group whatever the card's parser is. Each template is its stored object
        // plus its id, and an unknown id stays as an object with only that id.
        QTest::newRow("group keeps stored objects")
            << QStringList{"h2", "missing"} << "line" << QByteArray("{}") << "hex_group"
            << QByteArray(R"J({"templates":[{"id":"h2","name":"Pump","parser":"hex","parserConfig":{"header":"B2"}},{"id":"missing"}]})J");
    }
    void linkFormatRules()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, parser);
        QFETCH(QByteArray, config);
        QFETCH(QString, resultParser);
        QFETCH(QByteArray, resultConfig);
        // Must equal lineDefault in the data slot, or the inheriting rows fail.
        const LinkParser::Format fallback{"line", objectFromJson(R"J({"separator":"|"})J")};
        const LinkParser::Format format = FrameTemplates::linkFormat(objectFromJson(kLibrary), ids, parser, objectFromJson(config), fallback);
        QCOMPARE(format.parser, resultParser);
        QCOMPARE(format.config, objectFromJson(resultConfig));
        // Ties the literal used in the group row to the constant.
        QCOMPARE(LinkParser::HexGroup, QStringLiteral("hex_group"));
    }

    void receiveGroupProblems_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("problem");
        const QString atLeastTwo = QStringLiteral("请选择至少两个 HEX 接收模板");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QString();
        QTest::newRow("empty list") << QJsonValue(QJsonArray()) << QString();
        QTest::newRow("one id") << QJsonValue(QJsonArray{"h1"}) << atLeastTwo;
        // A default-built QJsonValue is null, not undefined. Null therefore counts as a bad value,
        // while an absent key or an empty list means no group and gives no problem.
        QTest::newRow("null") << QJsonValue() << atLeastTwo;
        QTest::newRow("number") << QJsonValue(3) << atLeastTwo;
        QTest::newRow("text") << QJsonValue("h1,h2") << atLeastTwo;
        QTest::newRow("two HEX templates") << QJsonValue(QJsonArray{"h1", "h2"}) << QString();
        QTest::newRow("missing template") << QJsonValue(QJsonArray{"h1", "nope"})
                                          << QStringLiteral("接收模板组仅接受已定义的 HEX 模板 · nope");
        QTest::newRow("line template") << QJsonValue(QJsonArray{"l1", "h1"})
                                       << QStringLiteral("接收模板组仅接受已定义的 HEX 模板 · l1");
        // The number reads as empty text, so the message ends right after its separator.
        QTest::newRow("non-text id") << QJsonValue(QJsonArray{"h1", 4}) << QStringLiteral("接收模板组仅接受已定义的 HEX 模板 · ");
        QTest::newRow("overlapping") << QJsonValue(QJsonArray{"h1", "h3"})
                                     << QStringLiteral("模板 Boiler 与 Same 的匹配规则重叠，请用不同帧头或同一位置的不同命令字区分");
        // A repeated template also shares its header with itself, so this row requires the
        // duplicate id message to win over the overlap one.
        QTest::newRow("repeated id") << QJsonValue(QJsonArray{"h1", "h1"}) << QStringLiteral("接收模板 ID 不能为空或重复");
    }
    void receiveGroupProblems()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, problem);
        QCOMPARE(FrameTemplates::receiveGroupProblem(objectFromJson(kLibrary), value), problem);
    }

    void mapSendFramesWalksEveryFrame()
    {
        QJsonObject plain = objectFromJson(R"J({"sendFrameTemplateId":"a"})J");
        FrameTemplates::mapSendFrames(plain, [](QJsonObject &) {});
        QVERIFY(!plain.contains("sendFrameSequence"));

        QJsonObject widget = objectFromJson(R"J({"sendFrameTemplateId":"a","sendFrameSequence":[{"sendFrameTemplateId":"a"},7]})J");
        FrameTemplates::mapSendFrames(widget, [](QJsonObject &) {});
        // Even a callback that does nothing causes a rewrite: the 7 becomes an empty object, and
        // the array keeps its length.
        QCOMPARE(widget.value("sendFrameSequence").toArray(), (QJsonArray{QJsonObject{{"sendFrameTemplateId", "a"}}, QJsonObject()}));

        QStringList seen;
        // The widget itself is visited first, then each sequence frame, including the empty object
        // left by the previous call. Edits made through the reference are stored back, so both "a"
        // ids become "z" and sendIds reports one.
        FrameTemplates::mapSendFrames(widget, [&seen](QJsonObject &frame) {
            seen.append(frame.value("sendFrameTemplateId").toString());
            if (frame.value("sendFrameTemplateId").toString() == u"a")
                frame.insert("sendFrameTemplateId", "z");
        });
        QCOMPARE(seen, (QStringList{"a", "a", ""}));
        QCOMPARE(FrameTemplates::sendIds(widget), QStringList{"z"});
    }
};

// The Q_OBJECT class is defined in a .cpp file, so moc's output is included at the end, after the
// class definition it needs.
TMSL_TEST_APPLESS_MAIN(TstFrameTemplates)
#include "tst_frame_templates.moc"
