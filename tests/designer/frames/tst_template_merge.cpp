// Templates pasted with widgets: which are reused, which get new ids or names, and how the pasted
// widgets follow.
#include "designer/frames/template_merge.h"

#include "core/document/project.h"
#include "core/protocol/hex_frame.h"
#include "tests/designer/support/widget_lookup.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// One hex template with a single field. The tests use the header to make content differ: "A1"
// against "B2" is another template, while a different name alone is not.
QJsonObject headedTemplate(const QString &name, const QString &header, const QString &field = QStringLiteral("temp"))
{
    QJsonObject config{{"header", header}, {"fields", QJsonArray{QJsonArray{field, 0, 2, "uint16", "大端(BE)"}}}};
    return QJsonObject{{"name", name}, {"parser", "hex"}, {"parserConfig", config}};
}

bool isUuidText(const QString &id)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return pattern.match(id).hasMatch();
}

// Widgets naming template T in every place a template id is stored, one of them nested.
Project pastedUsingT(const QJsonObject &templates)
{
    // X appears next to T so a test can tell a remap of T from one that rewrites every id. T is
    // listed twice in one array because both entries have to follow.
    Project project = Project::fromTrustedJson(objectFromJson(R"J({"widgets": [
      {"id": "tcp1", "type": "TcpConfigCard", "properties": {"receiveFrameTemplateId": "T"}},
      {"id": "tcp2", "type": "TcpConfigCard", "properties": {"receiveFrameTemplateIds": ["T", "X", "T"]}},
      {"id": "box", "type": "GroupBox", "properties": {}, "children": [
        {"id": "send", "type": "PushButton", "properties": {"sendFrameTemplateId": "T",
         "sendFrameSequence": [{"sendFrameTemplateId": "X"}, {"sendFrameTemplateId": "T"}]}}
      ]}
    ]})J"));
    // Set after loading, as the JSON above holds widgets only.
    project.frameTemplates = templates;
    return project;
}

// Every node written back, whether an id changed or not: the plain form the remap must agree with.
void remapEveryNode(QJsonArray &widgets, const QHash<QString, QString> &idMap, int depth = 0)
{
    // A missing key reads as an empty string. If the map has an entry for the empty id, the key is
    // therefore added to objects that never had it; the "the empty id" row depends on this.
    const auto remapKey = [&idMap](QJsonObject &object, const char *key) {
        const QString id = object.value(QLatin1String(key)).toString();
        if (idMap.contains(id))
            object.insert(QLatin1String(key), idMap.value(id));
    };
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        // Strings, numbers and null between the nodes stay where they are, so the positions of the
        // others do not shift.
        if (!widgets.at(i).isObject())
            continue;
        QJsonObject node = widgets.at(i).toObject();
        QJsonObject properties = node.value("properties").toObject();
        remapKey(properties, "receiveFrameTemplateId");
        remapKey(properties, "sendFrameTemplateId");
        QJsonArray sequence;
        // A step that is not an object becomes an empty object. In the mixed tree "odd" turns into
        // {}, so that sequence is rewritten under every mapping, even one whose id no widget
        // names.
        for (const QJsonValue &value : properties.value("sendFrameSequence").toArray()) {
            QJsonObject step = value.toObject();
            remapKey(step, "sendFrameTemplateId");
            sequence.append(step);
        }
        // Without a sequence both sides are empty arrays, and the node does not gain an empty key.
        if (sequence != properties.value("sendFrameSequence").toArray())
            properties.insert("sendFrameSequence", sequence);
        if (properties.value("receiveFrameTemplateIds").isArray()) {
            QJsonArray ids = properties.value("receiveFrameTemplateIds").toArray();
            // Each matching string is replaced in place; order, duplicates and other values are
            // kept. Mapping U to X turns ["T", 3, "X", "U"] into ["T", 3, "X", "X"], with no
            // merging of the two X entries.
            for (qsizetype k = 0; k < ids.size(); ++k)
                if (ids.at(k).isString() && idMap.contains(ids.at(k).toString()))
                    ids.replace(k, idMap.value(ids.at(k).toString()));
            properties.insert("receiveFrameTemplateIds", ids);
        }
        // Properties that are missing or not an object read as empty. Comparing against that same
        // reading leaves such a node alone unless a key was really added.
        if (properties != node.value("properties").toObject())
            node.insert("properties", properties);
        // Levels 0 to 64 are visited and anything deeper keeps its old ids. Children that are not
        // an array are left untouched.
        if (node.value("children").isArray() && depth + 1 < 65) {
            QJsonArray children = node.value("children").toArray();
            remapEveryNode(children, idMap, depth + 1);
            node.insert("children", children);
        }
        // QJsonArray hands out copies, so the node has to be put back; the same holds for its
        // properties and children above.
        widgets.replace(i, node);
    }
}

// Groups holding one leaf below more levels than a tree may have.
QJsonArray nestedDeeperThanTheLimit(const QJsonObject &leaf)
{
    // Built from the inside out: g0 wraps the leaf and g69 ends up outermost, at level 0. The leaf
    // lies at level 70, so a walk that ends at level 64 changes groups down to g5 and leaves g4 to
    // g0 and the leaf alone. Odd groups name T and even ones Q.
    QJsonArray level{leaf};
    for (int depth = 0; depth < 70; ++depth)
        level = QJsonArray{QJsonObject{{"id", QString("g%1").arg(depth)}, {"type", "Group"},
                                       {"properties", QJsonObject{{"receiveFrameTemplateId", depth % 2 ? "T" : "Q"}}},
                                       {"children", level}}};
    return level;
}

} // namespace

// Three functions are tested. mergeFrameTemplateLibrary adds pasted templates to a library and
// returns the ids that had to change, remapClipboardTemplates applies such a map to widgets, and
// importClipboardFrameTemplates does the whole import on a pasted project, including the keys of
// bindings to template fields.
class TemplateMergeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mergeReusesAddsOrRenames_data()
    {
        QTest::addColumn<QJsonObject>("library");
        QTest::addColumn<QJsonObject>("incoming");
        QTest::addColumn<bool>("mapsToNewId");
        QTest::addColumn<QString>("addedName"); // name the library holds for the pasted template
        QTest::addColumn<int>("librarySize");

        const QJsonObject boiler = headedTemplate("Boiler", "A1");
        // Nothing is added: the library already holds this template under this id.
        QTest::newRow("same id and template") << QJsonObject{{"T", boiler}} << QJsonObject{{"T", boiler}} << false
                                              << QString("Boiler") << 1;
        // U is free, so the template keeps its id and no map entry is needed; only its name has to
        // give way.
        QTest::newRow("free id, taken name") << QJsonObject{{"T", boiler}}
                                             << QJsonObject{{"U", headedTemplate("Boiler", "B2")}} << false
                                             << QString("Boiler (2)") << 2;
        // "Boiler (2)" is already held by V, so the count goes on to 3.
        QTest::newRow("next free number")
            << QJsonObject{{"T", boiler}, {"V", headedTemplate("Boiler (2)", "C3")}}
            << QJsonObject{{"U", headedTemplate("Boiler", "B2")}} << false << QString("Boiler (3)") << 3;
        // The name is not part of the comparison. The library's template is reused with its own
        // name, and "Kessel" is dropped.
        QTest::newRow("only the name differs") << QJsonObject{{"T", boiler}}
                                               << QJsonObject{{"T", headedTemplate("Kessel", "A1")}} << false
                                               << QString("Boiler") << 1;
        // T stands for something else in the library, so the pasted template gets a new id.
        // "Boiler" is still free there, so the name stays.
        QTest::newRow("id clash with other content")
            << QJsonObject{{"T", headedTemplate("Pump", "B2")}} << QJsonObject{{"T", boiler}} << true
            << QString("Boiler") << 2;
        QTest::newRow("id clash, same name") << QJsonObject{{"T", headedTemplate("Boiler", "B2")}}
                                             << QJsonObject{{"T", boiler}} << true << QString("Boiler (2)") << 2;
        // An additional key makes the content different, although name, parser and config agree.
        // The two rows that follow put it on either side, so comparing only the keys of one of the
        // templates would miss one case.
        QJsonObject noted = boiler;
        noted.insert("note", "spare");
        QTest::newRow("a key more is other content") << QJsonObject{{"T", boiler}} << QJsonObject{{"T", noted}} << true
                                                     << QString("Boiler (2)") << 2;
        QTest::newRow("a key fewer is other content") << QJsonObject{{"T", noted}} << QJsonObject{{"T", boiler}} << true
                                                      << QString("Boiler (2)") << 2;
        QJsonObject renamedNote = noted;
        renamedNote.insert("name", "Kessel");
        // The counterpart to the two rows before: with the extra key on both sides, only the name
        // differs and the template is reused.
        QTest::newRow("the same extra key, another name") << QJsonObject{{"T", noted}}
                                                          << QJsonObject{{"T", renamedNote}} << false
                                                          << QString("Boiler") << 1;
    }

    void mergeReusesAddsOrRenames()
    {
        QFETCH(QJsonObject, library);
        QFETCH(QJsonObject, incoming);
        QFETCH(bool, mapsToNewId);
        QFETCH(QString, addedName);
        QFETCH(int, librarySize);

        // Every row pastes a single template, so the first key is the whole input.
        const QString pastedId = incoming.constBegin().key();
        // The library is changed in place, while the returned map holds only ids that changed; an
        // empty map means the pasted widgets can stay as they are.
        const QHash<QString, QString> idMap = mergeFrameTemplateLibrary(library, incoming);
        QCOMPARE(library.size(), librarySize);
        if (mapsToNewId) {
            QCOMPARE(idMap.size(), 1);
            QVERIFY(isUuidText(idMap.value(pastedId)));
        } else {
            QVERIFY(idMap.isEmpty());
        }
        // An id missing from the map stands for itself, which is why it is also the default here.
        const QString libraryId = idMap.value(pastedId, pastedId);
        QCOMPARE(library.value(libraryId).toObject().value("name").toString(), addedName);
        // Holds for reused and added templates alike: under the resulting id, the widgets find the
        // config they were copied with.
        QCOMPARE(library.value(libraryId).toObject().value("parserConfig"),
                 incoming.constBegin()->toObject().value("parserConfig"));
    }

    void pastingTwiceReusesTheFirstCopy()
    {
        QJsonObject library{{"T", headedTemplate("Boiler", "B2")}};
        const QJsonObject clipboard{{"T", headedTemplate("Boiler", "A1")}};
        const QHash<QString, QString> first = mergeFrameTemplateLibrary(library, clipboard);
        // T clashes again, but its content now exists under the id from the first paste. That copy
        // is called "Boiler (2)" and must still be recognised; otherwise each paste would add
        // another one.
        const QHash<QString, QString> second = mergeFrameTemplateLibrary(library, clipboard);
        QCOMPARE(library.size(), 2);
        QCOMPARE(second, first);
        QCOMPARE(library.value(first.value("T")).toObject().value("name").toString(), QString("Boiler (2)"));
    }

    void twoNewTemplatesOfOneNameInKeyOrder()
    {
        QJsonObject library;
        // Written with b first, but QJsonObject iterates in key order, so a is merged first and
        // keeps the plain name. Both ids are free, so the map stays empty.
        const QHash<QString, QString> idMap = mergeFrameTemplateLibrary(
            library, QJsonObject{{"b", headedTemplate("Same", "B2")}, {"a", headedTemplate("Same", "A1")}});
        QVERIFY(idMap.isEmpty());
        QCOMPARE(library.value("a").toObject().value("name").toString(), QString("Same"));
        QCOMPARE(library.value("b").toObject().value("name").toString(), QString("Same (2)"));
    }

    void unusablePastedValuesAreMendedOrSkipped()
    {
        // Takes the first default name, so the nameless template E has to move on to number 2.
        QJsonObject library{{"T", headedTemplate("帧模板 1", "A1")}};
        QJsonObject badParser = headedTemplate("Odd", "A1");
        badParser.insert("parser", "json");
        const QJsonObject incoming{{"", headedTemplate("NoId", "C3")},
                                   {"N", "not an object"},
                                   {"E", headedTemplate("", "B2")},
                                   {"J", badParser}};
        const QHash<QString, QString> idMap = mergeFrameTemplateLibrary(library, incoming);
        // The template without an id is stored under a new one, yet the map does not mention it.
        // An entry for the empty id would match every widget that has no template id, because a
        // missing key reads as an empty string.
        QVERIFY(idMap.isEmpty());
        QVERIFY(!library.contains("N"));
        QVERIFY(!library.contains("J"));
        QVERIFY(!library.contains(""));
        QCOMPARE(library.value("E").toObject().value("name").toString(), QString("帧模板 2"));
        // T, E and the one that was given an id; N is no object and J has a parser that is not
        // accepted, so both are left out.
        QCOMPARE(library.size(), 3);
        for (auto it = library.constBegin(); it != library.constEnd(); ++it) {
            if (it.key() != "T" && it.key() != "E") {
                QVERIFY(isUuidText(it.key()));
                QCOMPARE(it->toObject().value("name").toString(), QString("NoId"));
            }
        }
        // The library with the pasted values still passes the project check.
        Project project;
        project.frameTemplates = library;
        QString error;
        QVERIFY2(Project::fromJsonForEditing(project.toJson(), nullptr, &error), qPrintable(error));
    }

    void importIntoTheSameProjectChangesNothing()
    {
        const QJsonObject templates{{"T", headedTemplate("Boiler", "A1")}, {"X", headedTemplate("Pump", "B2", "x")}};
        Project pasted = pastedUsingT(templates);
        // Kept as a separate value before the import, which works on the pasted project in place.
        const QJsonArray widgets = pasted.widgets;
        QCOMPARE(importClipboardFrameTemplates(pasted, templates), templates);
        QCOMPARE(pasted.widgets, widgets);
    }

    void importRemapsEveryStoredTemplateId()
    {
        const QJsonObject templates{{"T", headedTemplate("Boiler", "A1")}, {"X", headedTemplate("Pump", "B2", "x")}};
        Project pasted = pastedUsingT(templates);
        // Only T clashes. X has the same content on both sides, so its id must survive everywhere
        // it is used.
        const QJsonObject library{{"T", headedTemplate("Other", "C3")}, {"X", headedTemplate("Pump", "B2", "x")}};
        const QJsonObject merged = importClipboardFrameTemplates(pasted, library);
        QCOMPARE(merged.size(), 3);
        // The new id is random, so it is found as the one key that is neither T nor X.
        QString newId;
        for (auto it = merged.constBegin(); it != merged.constEnd(); ++it)
            if (it.key() != "T" && it.key() != "X")
                newId = it.key();
        QVERIFY(isUuidText(newId));
        // The merged library is not only returned but also stored in the pasted project, so its
        // widgets and templates match again.
        QCOMPARE(pasted.frameTemplates, merged);
        QCOMPARE(propertiesAt(pasted.widgets, 0).value("receiveFrameTemplateId").toString(), newId);
        QCOMPARE(propertiesAt(pasted.widgets, 1).value("receiveFrameTemplateIds").toArray(),
                 (QJsonArray{newId, "X", newId}));
        const QJsonObject send = propertiesAt(pasted.widgets.at(2).toObject().value("children").toArray(), 0);
        QCOMPARE(send.value("sendFrameTemplateId").toString(), newId);
        QCOMPARE(send.value("sendFrameSequence").toArray(),
                 (QJsonArray{QJsonObject{{"sendFrameTemplateId", "X"}}, QJsonObject{{"sendFrameTemplateId", newId}}}));
    }

    void remapWritesBackOnlyChangedNodes_data()
    {
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<QStringList>("mapping");
        const QJsonObject leaf{{"id", "leaf"}, {"type", "Label"},
                               {"properties", QJsonObject{{"receiveFrameTemplateId", "T"}}}};
        // Besides each place that stores an id, the tree has values of the wrong type at every
        // level: entries that are no nodes, a number in an id list, a string as a sequence step,
        // and strings for children, properties and the id list. The text "T" in f31 is no template
        // id and must stay.
        const QJsonArray mixed = QJsonDocument::fromJson(R"J([
          {"id": "a", "type": "Label", "properties": {"text": "x"}},
          "not a node", 7, null,
          {"id": "b", "type": "TcpConfigCard", "properties": {"receiveFrameTemplateId": "T"}},
          {"id": "c", "type": "TcpConfigCard", "properties": {"receiveFrameTemplateIds": ["T", 3, "X", "U"]}},
          {"id": "d", "type": "PushButton", "properties": {"sendFrameTemplateId": "U",
            "sendFrameSequence": [{"sendFrameTemplateId": "T"}, "odd", {"sendFrameTemplateId": "X"}]}},
          {"id": "e", "type": "PushButton", "properties": {"sendFrameSequence": [{"sendFrameTemplateId": "X"}]}},
          {"id": "f", "type": "Group", "properties": {}, "children": [
            {"id": "f1", "type": "Label"},
            {"id": "f2", "type": "Group", "children": [
              {"id": "f21", "type": "TcpConfigCard", "properties": {"receiveFrameTemplateId": "U"}}]},
            {"id": "f3", "type": "Group", "children": [{"id": "f31", "type": "Label", "properties": {"text": "T"}}]}]},
          {"id": "g", "type": "Group", "children": "not children"},
          {"id": "h", "type": "Label", "properties": "not properties"},
          {"id": "i", "type": "TcpConfigCard", "properties": {"receiveFrameTemplateIds": "T"}}
        ])J").array();
        QTest::newRow("one id") << mixed << QStringList{"T", "N1"};
        QTest::newRow("two ids") << mixed << QStringList{"T", "N1", "U", "N2"};
        QTest::newRow("an id no widget names") << mixed << QStringList{"Z", "N1"};
        // X is already in use in the tree, so two different ids end up as one.
        QTest::newRow("to a held id") << mixed << QStringList{"U", "X"};
        QTest::newRow("the empty id") << mixed << QStringList{"", "N1"};
        QTest::newRow("below the depth limit") << nestedDeeperThanTheLimit(leaf) << QStringList{"T", "N1"};
        // Maps the id of the even groups only. g68 down to g6 change, while g4, g2 and g0 lie
        // below the last visited level and keep Q.
        QTest::newRow("only the outer groups") << nestedDeeperThanTheLimit(leaf) << QStringList{"Q", "N1"};
        QTest::newRow("no widgets") << QJsonArray() << QStringList{"T", "N1"};
    }

    void remapWritesBackOnlyChangedNodes()
    {
        QFETCH(QJsonArray, widgets);
        QFETCH(QStringList, mapping);
        QHash<QString, QString> idMap;
        // The mapping is a flat list of old and new ids in turn: "T", "N1", "U", "N2" gives T to
        // N1 and U to N2.
        for (qsizetype i = 0; i + 1 < mapping.size(); i += 2)
            idMap.insert(mapping.at(i), mapping.at(i + 1));
        QJsonArray expected = widgets;
        // The expected tree comes from the plain version above, so its rules for odd values and
        // depth are the ones the tested function has to match.
        remapEveryNode(expected, idMap);
        QJsonArray remapped = widgets;
        remapClipboardTemplates(remapped, idMap);
        QCOMPARE(remapped, expected);
    }

    void groupCardBindingsFollowTheNewIds()
    {
        Project pasted = Project::fromTrustedJson(objectFromJson(R"J({"widgets": [
          {"id": "tcp1", "type": "TcpConfigCard", "properties": {"receiveFrameTemplateIds": ["T", "U"]}},
          {"id": "lbl", "type": "Label", "properties": {},
           "binding": {"parseMode": "键值匹配", "key": "", "sourceCardId": "tcp1"}},
          {"id": "plain", "type": "Label", "properties": {},
           "binding": {"parseMode": "键值匹配", "key": "temp", "sourceCardId": "tcp1"}}
        ]})J"));
        pasted.frameTemplates = QJsonObject{{"T", headedTemplate("Boiler", "A1")}, {"U", headedTemplate("Pump", "B2", "x")}};
        QJsonObject binding = pasted.widgets.at(1).toObject().value("binding").toObject();
        // The key is built by the function the program itself uses, so the test does not repeat
        // its format. It contains the template id, so it has to change along with the card's list.
        binding.insert("key", hexTemplateFieldKey("T", "temp"));
        QJsonObject label = pasted.widgets.at(1).toObject();
        label.insert("binding", binding);
        // binding and label are copies, so each has to be put back into its parent before the
        // project sees the key.
        pasted.widgets.replace(1, label);

        // Both ids clash with other content, so both entries of the card's list are replaced.
        const QJsonObject library{{"T", headedTemplate("Other", "C3")}, {"U", headedTemplate("Fan", "D4", "x")}};
        const QJsonObject merged = importClipboardFrameTemplates(pasted, library);
        const QJsonArray ids = propertiesAt(pasted.widgets, 0).value("receiveFrameTemplateIds").toArray();
        QCOMPARE(ids.size(), 2);
        QVERIFY(isUuidText(ids.at(0).toString()));
        QVERIFY(isUuidText(ids.at(1).toString()));
        // The list keeps its order: the first entry is still Boiler, and the first binding is
        // expected to point at it.
        QCOMPARE(merged.value(ids.at(0).toString()).toObject().value("name").toString(), QString("Boiler"));
        QCOMPARE(pasted.widgets.at(1).toObject().value("binding").toObject().value("key").toString(),
                 hexTemplateFieldKey(ids.at(0).toString(), "temp"));
        // A bare field name carries no template id, so there is nothing to replace, even though it
        // reads from the same card.
        QCOMPARE(pasted.widgets.at(2).toObject().value("binding").toObject().value("key").toString(), QString("temp"));
    }

    // The review reaches every depth, below the levels the template walk descends to as well.
    void bindingsAtAnyDepthFollowTheNewIds_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("inChart");
        QTest::newRow("top level") << 0 << false;
        QTest::newRow("nested") << 3 << false;
        // Depth is the number of groups around the reader, so 64 puts it on the last level the
        // walk visits and 70 puts it beyond.
        QTest::newRow("at the walk's last level") << 64 << false;
        QTest::newRow("below the walk's levels") << 70 << false;
        QTest::newRow("a chart curve below the walk's levels") << 70 << true;
    }
    void bindingsAtAnyDepthFollowTheNewIds()
    {
        QFETCH(int, depth);
        QFETCH(bool, inChart);
        const QString oldKey = hexTemplateFieldKey("T", "temp");
        QJsonObject reader{{"id", "reader"}, {"type", inChart ? "RealtimeChart" : "Label"}};
        if (inChart) {
            // A chart keeps the key and the source card of each curve in its properties, where a
            // label has a binding object.
            reader.insert("properties", QJsonObject{{"_curve_0_key", oldKey}, {"_curve_0_sourceCardId", "tcp1"}});
        } else {
            reader.insert("properties", QJsonObject());
            reader.insert("binding", QJsonObject{{"parseMode", "键值匹配"}, {"key", oldKey}, {"sourceCardId", "tcp1"}});
        }
        QJsonArray level{reader};
        // Wraps the reader in one more group per round; at depth 0 it stays a top-level widget
        // itself.
        for (int d = 0; d < depth; ++d)
            level = QJsonArray{QJsonObject{{"id", QString("g%1").arg(d)}, {"type", "GroupBox"}, {"children", level}}};
        // The card stays at the top level, so its own list is within reach of the walk however
        // deep the reader is.
        QJsonArray widgets{QJsonObject{{"id", "tcp1"}, {"type", "TcpConfigCard"},
                                       {"properties", QJsonObject{{"receiveFrameTemplateIds", QJsonArray{"T", "U"}}}}}};
        widgets.append(level.at(0));
        Project pasted = Project::fromTrustedJson(QJsonObject{{"widgets", widgets}});
        // Assigned again after loading, so the import works on exactly the tree built here,
        // whatever loading does with very deep levels.
        pasted.widgets = widgets;
        pasted.frameTemplates = QJsonObject{{"T", headedTemplate("Boiler", "A1")}, {"U", headedTemplate("Pump", "B2", "x")}};

        // Only T clashes; U is identical and keeps its id, so the card still lists two templates
        // and one of them is new.
        const QJsonObject library{{"T", headedTemplate("Other", "C3")}, {"U", headedTemplate("Pump", "B2", "x")}};
        importClipboardFrameTemplates(pasted, library);
        const QString newId = propertiesAt(pasted.widgets, 0).value("receiveFrameTemplateIds").toArray().at(0).toString();
        QVERIFY(isUuidText(newId));
        QJsonObject node = pasted.widgets.at(1).toObject();
        // Goes down through the first child once per group, undoing the wrapping above.
        for (int d = 0; d < depth; ++d)
            node = node.value("children").toArray().at(0).toObject();
        // Makes sure the descent ended at the reader; a group has no key, and the comparison below
        // would then fail for the wrong reason.
        QCOMPARE(node.value("id").toString(), QString("reader"));
        const QString key = inChart ? node.value("properties").toObject().value("_curve_0_key").toString()
                                    : node.value("binding").toObject().value("key").toString();
        QCOMPARE(key, hexTemplateFieldKey(newId, "temp"));
    }
};

TMSL_TEST_MAIN(TemplateMergeTest)
#include "tst_template_merge.moc"
