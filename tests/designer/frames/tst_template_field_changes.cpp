// Field matching of a receive format before and after a change: what each format publishes, and
// where one stored reference goes with which review text.
#include "designer/frames/template_references.h"

#include "core/protocol/frame_templates.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

QJsonObject hexConfig(const char *header, const QJsonArray &fields)
{
    return QJsonObject{{"header", header}, {"fields", fields}};
}

// Each row is two bytes wide, so offsets 0, 2 and 4 place fields side by side without overlap.
QJsonArray u16(const char *name, int offset)
{
    return QJsonArray{name, offset, 2, "uint16", "大端(BE)"};
}

// T "Boiler" publishes temp and rpm; U "Pump" publishes x.
QJsonObject libraryOf(const QJsonArray &boilerFields)
{
    return QJsonObject{
        {"T", QJsonObject{{"name", "Boiler"}, {"parser", "hex"}, {"parserConfig", hexConfig("A1", boilerFields)}}},
        {"U", QJsonObject{{"name", "Pump"}, {"parser", "hex"},
                          {"parserConfig", hexConfig("B2", QJsonArray{QJsonArray{"x", 0, 1, "uint8"}})}}},
    };
}

// The unchanged field list of T, used wherever a side does not bring its own.
const QJsonArray kBoiler{u16("temp", 0), u16("rpm", 2)};

// One side of a before/after pair. The number of ids picks the kind of format: none is a plain hex
// format, one is a single template, two are a group.
struct Side {
    QStringList ids; // template ids of the card; none uses the plain "hex" format of the library's T
    QJsonArray boilerFields = kBoiler;
};

// Builds the format as a card with these ids would receive it, then asks what it publishes. Only
// T's fields vary between sides; U is the same in all of them.
PublishedFields publishedOf(const Side &side)
{
    const QJsonObject library = libraryOf(side.boilerFields);
    // The plain format goes in with an empty id, so its fields get no template key even though the
    // library holds a T with the same fields.
    if (side.ids.isEmpty())
        return publishedFields({"hex", hexConfig("A1", side.boilerFields)}, QString(), library);
    const LinkParser::Format format = FrameTemplates::linkFormat(library, side.ids, QString(), {}, {"line", {}});
    // The id is passed for a single template only. In a group, each field name already carries its
    // template, as in "U.x".
    return publishedFields(format, side.ids.size() == 1 ? side.ids.first() : QString(), library);
}

} // namespace

// Needed so that a Side can travel through a test data column. It has to stand at global scope,
// after the complete type and before the first addColumn<Side>.
Q_DECLARE_METATYPE(Side)

class TemplateFieldChangesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void publishedFieldsNameSingleTemplatesPlainAndGroupsByTemplateKey()
    {
        const PublishedFields single = publishedOf({{"T"}});
        // The names come out sorted, not in frame order: rpm is listed before temp although temp
        // comes first in the frame.
        QCOMPARE(single.fields.keys(), (QStringList{"rpm", "temp"}));
        QCOMPARE(single.fields.value("temp").key, QStringLiteral("T.temp"));
        QCOMPARE(single.fields.value("temp").label, QStringLiteral("Boiler · temp"));
        // For one template the alias leads from the template key to the plain name; in a group
        // below, the published name is the template key, so the alias points to itself.
        QCOMPARE(single.aliases.value("T.temp"), QStringLiteral("temp"));

        const PublishedFields group = publishedOf({{"T", "U"}});
        QCOMPARE(group.fields.keys(), (QStringList{"T.rpm", "T.temp", "U.x"}));
        QCOMPARE(group.fields.value("U.x").label, QStringLiteral("Pump · x"));
        QCOMPARE(group.aliases.value("U.x"), QStringLiteral("U.x"));

        const PublishedFields plain = publishedOf({});
        QCOMPARE(plain.fields.value("temp").key, QString());
        QCOMPARE(plain.fields.value("temp").label, QStringLiteral("temp"));
        QVERIFY(plain.aliases.isEmpty());

        // An id that names no template publishes plain names.
        QCOMPARE(publishedFields({"hex", hexConfig("A1", kBoiler)}, "gone", libraryOf(kBoiler)).fields.value("rpm").key,
                 QString());
    }

    void formatsWithoutUsableHexFieldsPublishNothing_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QJsonObject>("config");
        // The config has a field list that hex could use, but the line parser does not publish it.
        QTest::newRow("line") << "line" << objectFromJson(R"({"fields": [["t", 0, 1, "uint8"]]})");
        QTest::newRow("modbus") << "modbus" << QJsonObject();
        QTest::newRow("unparsable hex") << "hex" << objectFromJson(R"({"header": "ZZ", "fields": [["t", 0, 1, "uint8"]]})");
        QTest::newRow("hex_group of one template")
            << "hex_group"
            << objectFromJson(R"({"templates": [{"id": "T", "parser": "hex", "parserConfig": {"fields": [["t", 0, 1, "uint8"]]}}]})");
        QTest::newRow("hex_group not a list") << "hex_group" << objectFromJson(R"({"templates": 5})");
    }
    void formatsWithoutUsableHexFieldsPublishNothing()
    {
        QFETCH(QString, parser);
        QFETCH(QJsonObject, config);
        // The id and library given here do describe a usable T, so empty results show that fields
        // are taken from the format and not looked up by id.
        const PublishedFields published = publishedFields({parser, config}, "T", libraryOf(kBoiler));
        QVERIFY(published.fields.isEmpty());
        QVERIFY(published.aliases.isEmpty());
    }

    void referenceFollowsItsField_data()
    {
        QTest::addColumn<Side>("before");
        QTest::addColumn<Side>("after");
        QTest::addColumn<QJsonObject>("explicitChanges"); // template field key -> {key, label, unavailable}
        // reference is the stored key, migrated is the key expected afterwards, and text is the
        // review line. An empty text means the reference is unaffected.
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("migrated");
        QTest::addColumn<QString>("text");

        const Side boiler{{"T"}};
        const Side withoutTemp{{"T"}, QJsonArray{u16("rpm", 2)}};
        const Side renamed{{"T"}, QJsonArray{u16("temperature", 0), u16("rpm", 2)}};
        const Side both{{"T"}, QJsonArray{u16("temp", 0), u16("temperature", 4), u16("rpm", 2)}};
        const QJsonObject none;
        // Explicit changes are written in template keys, while the binding holds a plain name. So
        // "temp" is first matched to "T.temp", then led to "T.temperature", and finally written as
        // "temperature", the name the single template publishes.
        const QJsonObject rename{{"T.temp", QJsonObject{{"key", "T.temperature"}}}};

        QTest::newRow("template against itself keeps a plain name") << boiler << boiler << none << "temp" << "temp" << "";
        QTest::newRow("template against itself: template key back to the plain name")
            << boiler << boiler << none << "T.temp" << "temp" << "Boiler · temp · 自动迁移";
        // The deleted field's reference is parked under its template key, which still identifies
        // it should the field return. The plain format in the next row has no such key, so its
        // reference stays as it is.
        QTest::newRow("removed from a project template: moves to its template key")
            << boiler << withoutTemp << none << "temp" << "T.temp" << "Boiler · temp · 切换后不可用";
        QTest::newRow("removed from a plain format: no write")
            << Side{} << Side{{}, QJsonArray{u16("rpm", 2)}} << none << "temp" << "temp" << "temp · 切换后不可用";
        QTest::newRow("unaffected neighbour") << boiler << withoutTemp << none << "rpm" << "rpm" << "";
        QTest::newRow("unknown reference") << boiler << withoutTemp << none << "pressure" << "pressure" << "";
        QTest::newRow("explicit rename") << boiler << renamed << rename << "temp" << "temperature" << "temp → temperature";
        QTest::newRow("explicit rename with a label")
            << boiler << renamed << QJsonObject{{"T.temp", QJsonObject{{"key", "T.temperature"}, {"label", "Boiler · 温度"}}}}
            << "temp" << "temperature" << "Boiler · 温度 · 自动迁移";
        // temp is still there on the after side, so matching by name alone would have kept it; the
        // explicit change has to be looked at first.
        QTest::newRow("explicit change wins over a still published old key")
            << boiler << both << rename << "temp" << "temperature" << "temp → temperature";
        QTest::newRow("explicit removal")
            << boiler << both << QJsonObject{{"T.temp", QJsonObject{{"unavailable", true}, {"label", "Boiler · temp"}}}}
            << "temp" << "T.temp" << "Boiler · temp · 切换后不可用";
        // The two fields share offset 0 and type, but position is not used to guess a rename.
        // Without an explicit change, temp counts as removed.
        QTest::newRow("renamed without an explicit change is gone")
            << boiler << renamed << none << "temp" << "T.temp" << "Boiler · temp · 切换后不可用";
        // Joining a group changes the published name from "temp" to "T.temp", so the binding has
        // to follow although the field itself is the same. The next row is the way back.
        QTest::newRow("single template joins a group") << boiler << Side{{"T", "U"}} << none << "temp" << "T.temp"
                                                       << "Boiler · temp · 自动迁移";
        QTest::newRow("group back to one template") << Side{{"T", "U"}} << boiler << none << "T.rpm" << "rpm"
                                                    << "Boiler · rpm · 自动迁移";
        // The reference already is a template key, so nothing is rewritten and only the text
        // reports the loss.
        QTest::newRow("group loses a template") << Side{{"T", "U"}} << boiler << none << "U.x" << "U.x"
                                                << "Pump · x · 切换后不可用";
        QTest::newRow("group order swapped") << Side{{"T", "U"}} << Side{{"U", "T"}} << none << "U.x" << "U.x" << "";
    }
    void referenceFollowsItsField()
    {
        QFETCH(Side, before);
        QFETCH(Side, after);
        QFETCH(QJsonObject, explicitChanges);
        QFETCH(QString, reference);
        QFETCH(QString, migrated);
        QFETCH(QString, text);

        QHash<QString, FieldChange> given;
        // Members left out of the JSON become an empty string or false, so a rename row needs only
        // its "key".
        for (auto it = explicitChanges.begin(); it != explicitChanges.end(); ++it) {
            const QJsonObject change = it.value().toObject();
            given.insert(it.key(), {change.value("key").toString(), change.value("label").toString(),
                                    change.value("unavailable").toBool()});
        }
        const FieldChanges changes = receiveFieldChanges(publishedOf(before), publishedOf(after), given, true);
        QVERIFY(changes.formatChanged);
        // The extra member shows that updating the reference leaves the rest of the binding alone.
        QJsonObject binding{{"key", reference}, {"other", 1}};
        // This call both returns the text and edits the binding in place, so the comparison of the
        // binding has to come after it.
        QCOMPARE(changes.updateReference(binding, "key"), text);
        QCOMPARE(binding, (QJsonObject{{"key", migrated}, {"other", 1}}));
    }

    void templateAgainstItselfHasOnlyAliasEntries()
    {
        const FieldChanges changes = receiveFieldChanges(publishedOf({{"T"}}), publishedOf({{"T"}}), {}, false);
        // The two entries are T.rpm and T.temp, leading back to the plain names. The plain names
        // themselves need no entry, because they do not change.
        QCOMPARE(changes.changes.size(), 2);
        QCOMPARE(changes.changes.value("T.rpm"), (FieldChange{"rpm", "Boiler · rpm", false}));
        QVERIFY(!changes.formatChanged);
    }

    void referenceWithoutTextOrChangesReadsAsUnaffected()
    {
        // A key that is not a string reads as no reference at all and gives no text.
        QJsonObject binding{{"key", 5}};
        QCOMPARE(FieldChanges{}.updateReference(binding, "key"), QString());
        FieldChanges labelled;
        // Without a new key, the label alone becomes the text and the binding keeps "a".
        labelled.changes.insert("a", {QString(), "A 字段", false});
        // An entry with neither key nor label falls back to showing the reference itself.
        labelled.changes.insert("b", {});
        QJsonObject a{{"key", "a"}};
        QJsonObject b{{"key", "b"}};
        QCOMPARE(labelled.updateReference(a, "key"), QStringLiteral("A 字段"));
        QCOMPARE(labelled.updateReference(b, "key"), QStringLiteral("b"));
        QCOMPARE(a.value("key").toString(), QStringLiteral("a"));
    }
};

TMSL_TEST_MAIN(TemplateFieldChangesTest)
#include "tst_template_field_changes.moc"
