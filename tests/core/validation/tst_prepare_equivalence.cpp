// Preparation gives the same answer, message and prepared tree as the recorded reference: every
// fixture project, the fuzz corpus of project documents and a generated corpus (every widget type
// with each kind of binding and send setting, a large routed project) in every mode, against
// tests/core/fixtures/prepare/equivalence.txt. The reference was recorded before the passes were
// rewritten for speed; set TMSL_PREPARE_RECORD=<file> to write the lines of the present code
// instead of comparing.
#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/text/vocabulary.h"
#include "core/validation/project_prepare.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

namespace {

// One way of calling prepareProject, paired with the name it has in the reference lines. The same
// table drives the digest lines and the check that built projects match their prepared document.
struct PrepareRun {
    // Becomes the second field of a line, so a new name here no longer matches the recorded
    // reference.
    const char *name;
    // Passed to prepareProject, and in projectsHoldThePreparedDocument it also picks which Project
    // entry point is called.
    ValidationMode mode;
    DocumentScope scope;
};

// The order here is the order of the lines within a case, and the comparison goes by position.
// Adding, removing or moving a run changes the lines of each recorded case, and also the digests
// taken over groups of runs, so the reference then has to be recorded again.
constexpr PrepareRun kRuns[] = {
    {"load", ValidationMode::Load, DocumentScope::Whole},
    {"strict", ValidationMode::Strict, DocumentScope::Whole},
    {"paste", ValidationMode::Load, DocumentScope::Pasted},
    {"paste-strict", ValidationMode::Strict, DocumentScope::Pasted},
    {"editing", ValidationMode::Editing, DocumentScope::Whole},
};

// One line a run: the answer, its message and a digest of the whole prepared document.
void appendRuns(QStringList &lines, const QString &name, const QJsonObject &document)
{
    // Each run starts from the document as it was passed in. Preparation works in place, so
    // sharing one object between runs would let the result of "load" leak into "strict".
    for (const PrepareRun &run : kRuns) {
        QJsonObject prepared = document;
        QString error;
        // The answer is kept rather than checked, because a refused document is as much a part of
        // the reference as an accepted one.
        const bool ok = prepareProject(prepared, run.mode, run.scope, &error);
        // The document is digested after a refusal too, so a pass that leaves half its changes
        // behind when it fails alters the line. QJsonObject keeps its keys sorted, which makes
        // equal trees give equal bytes whatever the order of insertion.
        const QByteArray bytes = QJsonDocument(prepared).toJson(QJsonDocument::Compact);
        // Sixteen hex digits are the first 64 bits of the SHA-1, enough to notice a change while
        // the lines stay short.
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16);
        // The four-argument form of arg fills the places in one pass, so a percent sign in a file
        // name or message is not taken for another place. The tabs matter as well:
        // preparationMatchesTheReference takes the text before the first one as the name of the
        // case.
        lines.append(QStringLiteral("%1\t%2\t%3\t%4")
                         .arg(name, QLatin1String(run.name), ok ? QStringLiteral("ok") : QStringLiteral("error: ") + error,
                              QString::fromLatin1(digest)));
    }
}

// Cards of every kind, so that each binding and send setting has a card to name or to miss.
const char kCards[] =
    "[{'id': 'ser', 'type': 'SerialConfigCard', 'properties': {'defaultParser': 'modbus'}},"
    " {'id': 'tcp', 'type': 'TcpConfigCard', 'properties': {'defaultParser': 'line'}},"
    " {'id': 'tcp2', 'type': 'TcpConfigCard', 'properties': {'tcpTargets': [{'name': 'a', 'host': '10.0.0.1', 'port': 502},"
    "   {'name': 'b', 'host': '10.0.0.2', 'port': 502}]}},"
    " {'id': 'udp', 'type': 'UdpConfigCard', 'properties': {}},"
    " {'id': 'mq', 'type': 'MqttConfigCard', 'properties': {}},"
    " {'id': 'can', 'type': 'CanConfigCard', 'properties': {'canChannels': [{'id': 'CAN0'}, {'id': 'CAN1'}]}},"
    " {'id': 's7', 'type': 'S7ConfigCard', 'properties': {}},"
    " {'id': 'slave', 'type': 'TcpConfigCard', 'properties': {'defaultParser': 'modbus_tcp', 'modbusRole': '从站',"
    "   'modbusSlave': 3}}]";

// The points that the tables below refer to by name. They differ in what a write or a reading can
// do with them: p1 is a holding register marked RW, p2 one marked R, p4 a coil, p3 and p5 are
// matched by key, p6 is Modbus over a card whose default parser is "line", s7p is an S7 address.
// The points par, per and calc have no binding at all. No point and no card is called ghost, so
// that name stands for a missing reference throughout.
const char kLogic[] =
    "{'points': ["
    " {'name': 'p1', 'binding': {'parseMode': 'Modbus', 'sourceCardId': 'ser', 'mbArea': '保持寄存器', 'mbRegIndex': 4,"
    "   'mbAccess': 'RW'}},"
    " {'name': 'p2', 'binding': {'parseMode': 'Modbus', 'sourceCardId': 'ser', 'mbArea': '保持寄存器', 'mbRegIndex': 5,"
    "   'mbAccess': 'R'}},"
    " {'name': 'p3', 'binding': {'parseMode': '键值匹配', 'key': 'k3', 'sourceCardId': 'tcp'}},"
    " {'name': 'p4', 'binding': {'parseMode': 'Modbus', 'sourceCardId': 'ser', 'mbArea': '线圈', 'mbRegIndex': 1, 'mbAccess': 'RW'}},"
    " {'name': 'p5', 'binding': {'parseMode': '键值匹配', 'key': 'k5', 'sourceCardId': 'udp'}},"
    " {'name': 'p6', 'binding': {'parseMode': 'Modbus', 'sourceCardId': 'tcp', 'mbArea': '保持寄存器', 'mbRegIndex': 9}},"
    " {'name': 's7p', 'binding': {'parseMode': 'S7', 'sourceCardId': 's7', 's7': {'address': 'DB1.DBW0', 'dataType': 'INT'}}},"
    " {'name': 'par', 'initialValue': false},"
    " {'name': 'per', 'initialValue': 500},"
    " {'name': 'calc', 'expression': 'T[\\'p3\\'] * 2'}]}";

// Bindings, one at a time, on every widget type.
const char *const kBindings[] = {
    "{}",
    "{'parseMode': 'Modbus', 'sourceCardId': 'ser', 'mbArea': '保持寄存器', 'mbRegIndex': 3, 'mbDataType': 'float32', "
    "'mbPeriod': 500}",
    "{'parseMode': 'Modbus', 'mbArea': '保持寄存器', 'mbRegIndex': 3}",
    "{'parseMode': 'Modbus', 'sourceCardId': 'tcp', 'mbRegIndex': 3}",
    "{'parseMode': 'Modbus', 'sourceCardId': 'ser', 'mbPeriod': 70000}",
    "{'parseMode': 'Modbus', 'sourceCardId': 'ser', 'mbPollEnableParameter': 'par', 'mbPollPeriodParameter': 'per'}",
    "{'parseMode': 'Modbus', 'sourceCardId': 'ser', 'mbPollEnableParameter': 'per'}",
    "{'parseMode': '键值匹配', 'key': 'k', 'sourceCardId': 'tcp'}",
    "{'parseMode': '键值匹配', 'key': 'k', 'sourceCardId': 'ghost'}",
    "{'parseMode': '键值匹配', 'key': 'k', 'sourceCardId': 'tcp2', 'sourceEndpoint': 'a'}",
    "{'parseMode': '键值匹配', 'key': 'k', 'sourceCardId': 's7'}",
    "{'parseMode': '工程数据点', 'key': 'p1'}",
    "{'parseMode': '工程数据点', 'key': 'ghost'}",
    "{'parseMode': 'S7', 'sourceCardId': 's7', 's7': {'address': 'DB1.DBW0', 'dataType': 'INT'}}",
    "{'parseMode': 'S7', 'sourceCardId': 'ser', 's7': {'address': 'DB1.DBW0', 'dataType': 'INT'}}",
    "{'parseMode': 'CAN信号', 'canId': '123', 'canStartBit': 0, 'canBitLength': 8, 'sourceCardId': 'can', "
    "'sourceEndpoint': 'CAN1'}",
    "{'parseMode': 'CAN信号', 'canId': '123', 'canStartBit': 0, 'canBitLength': 8, 'sourceCardId': 'can', "
    "'sourceEndpoint': 'CAN7'}",
    "{'parseMode': 'CAN信号', 'canId': '123', 'canStartBit': 0, 'canBitLength': 8}",
    "{'parseMode': 'Modbus', 'sourceCardId': 'slave', 'mbRegIndex': 1}",
};

// Send, source and reference settings, one at a time, on every widget type.
const char *const kProperties[] = {
    "{}",
    "{'commandMode': 'HEX', 'command': 'AA 55', 'commandTargetId': 'tcp'}",
    "{'commandMode': 'HEX', 'command': 'AA 55', 'commandTargetId': 'ghost'}",
    "{'commandMode': 'HEX', 'command': 'AA 55'}",
    "{'commandMode': 'HEX', 'command': 'AA 55', 'commandTargetId': 'tcp2', 'commandEndpoint': 'b'}",
    "{'commandMode': 'HEX', 'command': 'AA 55', 'commandTargetId': '@all'}",
    "{'commandMode': 'Modbus', 'mbFunc': '16 写多个寄存器', 'mbWritePoint': 'p1'}",
    "{'commandMode': 'Modbus', 'mbFunc': '06 写单个寄存器', 'mbWritePoint': 'p2'}",
    "{'commandMode': 'Modbus', 'mbWritePoint': 'p4'}",
    "{'commandMode': 'Modbus', 'mbWritePoint': 'p3'}",
    "{'commandMode': 'Modbus', 'mbWritePoint': 'ghost'}",
    "{'commandMode': 'Modbus', 'mbFunc': '06 写单个寄存器', 'commandTargetId': 'ser', 'mbAddress': 1}",
    "{'commandMode': 'Modbus', 'mbFunc': '06 写单个寄存器', 'commandTargetId': 'slave', 'mbSlave': 3}",
    "{'commandMode': 'Modbus', 'mbFunc': '06 写单个寄存器'}",
    "{'commandMode': 'S7', 'commandTargetId': 's7', 's7Command': {'address': 'DB1.DBW2', 'dataType': 'INT', 'value': '1'}}",
    "{'commandMode': 'S7', 'commandTargetId': 's7', 's7Command': {'address': 'IW0', 'dataType': 'INT', 'value': '1'}}",
    "{'commandMode': 'S7', 's7WritePoint': 's7p', 's7Command': {'value': '2'}}",
    "{'commandMode': 'S7', 'commandTargetId': 'ser', 's7Command': {'address': 'DB1.DBW2', 'dataType': 'INT'}}",
    "{'commandMode': 'CAN', 'canId': '100', 'command': '01 02', 'commandTargetId': 'can', 'commandEndpoint': 'CAN0'}",
    "{'commandMode': 'CAN', 'canId': '100', 'command': '01 02', 'commandTargetId': 'can'}",
    "{'sourceCardId': 'tcp'}",
    "{'sourceCardId': 'ghost'}",
    "{'sourceCardId': 'can', 'sourceEndpoint': 'CAN1'}",
    "{'parameterName': 'par'}",
    "{'parameterName': 'per'}",
    "{'parameterName': 'ghost'}",
    "{'commandMode': 'HEX', 'command': 'AA', 'commandTargetId': 'tcp', 'commandInputs': [{'inputId': '@point:p3'}]}",
    "{'commandMode': 'HEX', 'command': 'AA', 'commandTargetId': 'tcp', 'commandInputs': [{'inputId': '@point:ghost'}]}",
    "{'commandMode': 'HEX', 'command': 'AA', 'commandTargetId': 'tcp', 'commandInputs': [{'inputId': '@data:p3'}]}",
    "{'commandMode': 'HEX', 'command': 'AA', 'commandTargetId': 'tcp', 'commandInputs': [{'inputId': '@data:edit'}]}",
    "{'curveCount': 2, '_curve_0_parseMode': '键值匹配', '_curve_0_key': 'a', '_curve_0_sourceCardId': 'tcp', "
    "'_curve_1_parseMode': '工程数据点', '_curve_1_key': 'ghost'}",
    "{'curveCount': 2, '_curve_1_parseMode': 'Modbus', '_curve_1_sourceCardId': 'tcp'}",
    "{'curveCount': 1, '_curve_0_parseMode': 'S7', '_curve_0_sourceCardId': 's7', "
    "'_curve_0_s7': {'address': 'DB1.DBW0', 'dataType': 'INT'}}",
    "{'timingSource': '逐路绑定', 'curveCount': 1, '_curve_0_parseMode': '工程数据点', '_curve_0_key': 'ghost'}",
    "{'recordSource': 'points', 'recordTriggerPoint': 'ghost'}",
    "{'recordSource': 'points', 'recordColumns': [{'field': '@time'}, {'field': 'p3'}, {'field': 'ghost'}]}",
    "{'triggerMode': '双击'}",
    "{'commandMode': 'HEX', 'command': 'AA', 'commandTargetId': 'tcp', 'sendValueExpression': 'value*('}",
};

// Puts one widget under test into an otherwise constant 1.5 project, so a difference between two
// rows comes from that widget alone. The cards and the logic are part of the digested document, so
// any edit to kCards or kLogic changes the digests of all widget types.
QJsonObject smallProject(const QJsonObject &widget)
{
    QJsonArray widgets = arrayFromSingleQuotedJson(kCards);
    // Gives '@data:edit' in kProperties a widget to name, next to '@data:p3', which names a point.
    widgets.append(objectFromSingleQuotedJson("{'id': 'edit', 'type': 'LineEdit'}"));
    // An empty object is appended like any other; the one caller that passes one replaces the
    // whole list afterwards.
    widgets.append(widget);
    return QJsonObject{{QStringLiteral("version"), QStringLiteral("1.5")},
                       {QStringLiteral("widgets"), widgets},
                       {QStringLiteral("logic"), objectFromSingleQuotedJson(kLogic)}};
}

// A routed project in the shape of a designed one: cards, Modbus and key-value displays, HEX and
// point-writing buttons, point displays, legacy input rows and group boxes of children.
QJsonObject largeProject(const QString &version)
{
    // The same cards and input field as in smallProject, so the ids ser, tcp and edit used below
    // exist.
    QJsonArray widgets = arrayFromSingleQuotedJson(kCards);
    widgets.append(objectFromSingleQuotedJson("{'id': 'edit', 'type': 'LineEdit'}"));
    // Builds the widget for a running index, which gives both its id and its kind. For index 8 the
    // id is w8 and 8 % 6 is 2, so it is a HEX button.
    const auto widgetAt = [](int index) {
        QJsonObject widget{{QStringLiteral("id"), QStringLiteral("w%1").arg(index)}};
        QJsonObject properties;
        switch (index % 6) {
        case 0:
            widget.insert(QStringLiteral("type"), QStringLiteral("NumericDisplay"));
            // The register follows the index, so the Modbus displays read registers 0, 6, 12 and
            // so on instead of sharing one.
            widget.insert(QStringLiteral("binding"),
                          QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("Modbus")},
                                      {QStringLiteral("sourceCardId"), QStringLiteral("ser")},
                                      {QStringLiteral("mbRegIndex"), index}});
            break;
        case 1:
            widget.insert(QStringLiteral("type"), QStringLiteral("Label"));
            widget.insert(QStringLiteral("binding"), QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("键值匹配")},
                                                                 {QStringLiteral("key"), QStringLiteral("k%1").arg(index)},
                                                                 {QStringLiteral("sourceCardId"), QStringLiteral("tcp")}});
            break;
        case 2:
            widget.insert(QStringLiteral("type"), QStringLiteral("PushButton"));
            // Both rows use the '@data:' form, but p3 is a point and edit is a widget. A pass that
            // rewrites such ids has to tell the two apart, in every button of this kind.
            properties = objectFromSingleQuotedJson("{'commandMode': 'HEX', 'command': 'AA 55', 'commandTargetId': 'tcp', "
                                "'commandInputs': [{'inputId': '@data:p3'}, {'inputId': '@data:edit'}]}");
            break;
        case 3:
            widget.insert(QStringLiteral("type"), QStringLiteral("PushButton"));
            // The button and the toggle switch below write the same point p1, one with function 16
            // and one with function 06, so the large project resolves one point many times by two
            // ways.
            properties = objectFromSingleQuotedJson("{'commandMode': 'Modbus', 'mbFunc': '16 写多个寄存器', 'mbWritePoint': 'p1'}");
            break;
        case 4:
            widget.insert(QStringLiteral("type"), QStringLiteral("ToggleSwitch"));
            properties = objectFromSingleQuotedJson("{'commandMode': 'Modbus', 'mbFunc': '06 写单个寄存器', 'mbWritePoint': 'p1'}");
            break;
        default:
            widget.insert(QStringLiteral("type"), QStringLiteral("NumericDisplay"));
            // Reads point p3 by its name. In the versions built without a logic section there is
            // no such point, and the runs record whatever answer that gives.
            widget.insert(QStringLiteral("binding"), QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("工程数据点")},
                                                                 {QStringLiteral("key"), QStringLiteral("p3")}});
            break;
        }
        // Inserted for the displays as well, where it is an empty object.
        widget.insert(QStringLiteral("properties"), properties);
        return widget;
    };
    // Declared outside the loop because the children of the groups go on counting from it. The top
    // level takes w0 to w119 and the four groups w120 to w159, so no id is used twice.
    int index = 0;
    for (; index < 120; ++index)
        widgets.append(widgetAt(index));
    // Nested widgets take the same kinds as the top level, so passes that go down into children
    // meet bindings, sends and point references there too. Group g0 holds w120 to w129.
    for (int group = 0; group < 4; ++group) {
        QJsonArray children;
        for (int child = 0; child < 10; ++child)
            children.append(widgetAt(index++));
        widgets.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("g%1").arg(group)},
                                   {QStringLiteral("type"), QStringLiteral("GroupBox")},
                                   {QStringLiteral("children"), children}});
    }
    QJsonObject document{{QStringLiteral("version"), version}, {QStringLiteral("widgets"), widgets}};
    // Formats before 1.3 refuse a document with a logic section outright. Leaving it out lets the
    // 1.0 and 1.2 projects get past that check and reach later ones.
    if (version == u"1.5" || version == u"1.4" || version == u"1.3")
        document.insert(QStringLiteral("logic"), objectFromSingleQuotedJson(kLogic));
    return document;
}

// Gathers all cases in a fixed order: fixtures, fuzz seeds, widget types, large projects, then the
// project with points only. The order has to be the same on each machine and in each run, since
// the result is compared with the recorded file line by line.
QStringList referenceLines()
{
    QStringList lines;
    // Every project among the fixtures.
    const QString root = QFINDTESTDATA(QStringLiteral("fixtures"));
    // The paths are collected first and sorted before use, because QDirIterator promises no order
    // and the file system would otherwise decide the order of the lines.
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.json"), QStringLiteral("*.qdsn")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    for (const QString &path : std::as_const(files)) {
        QFile file(path);
        // A file that can't be read adds no line. If it was recorded, the comparison fails for
        // lack of its lines, so it does not go unnoticed.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        // Fixtures that are not a JSON object, or not JSON at all, are no projects and are left
        // out. The fuzz seeds below are treated differently.
        if (!document.isObject())
            continue;
        // The path relative to the fixtures folder keeps the place of the checkout out of the case
        // name. Renaming or moving a fixture gives it a new name and leaves its recorded lines
        // without a match.
        appendRuns(lines, QStringLiteral("fixture:") + QDir(root).relativeFilePath(path), document.object());
    }
    // The fuzz corpus of project documents, a digest of the runs of each.
    const QDir corpus(QDir(root).filePath(QStringLiteral("../../../fuzz/corpus/project_prepare")));
    // Sorted by name by the call itself, for the same reason as the fixtures above.
    for (const QString &name : corpus.entryList(QDir::Files, QDir::Name)) {
        QFile file(corpus.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList runs;
        // A seed that is not a JSON object gives an empty one here and is still run, so each
        // readable seed has a line.
        appendRuns(runs, name, QJsonDocument::fromJson(file.readAll()).object());
        // The five lines of a seed become one digest. When it differs, printing runs for that seed
        // shows which mode changed.
        const QByteArray digest = QCryptographicHash::hash(runs.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1);
        lines.append(QStringLiteral("corpus:%1\t%2").arg(name.left(12), QString::fromLatin1(digest.toHex().left(16))));
    }
    // Every widget type with each binding, then with each send and reference setting. The runs of
    // one type are kept as a digest of their lines, which keeps the reference file small.
    for (const WidgetMeta &meta : WidgetRegistry::instance().all()) {
        // Holds the lines of 19 bindings and 38 property rows in five runs each, 285 lines that
        // end up as a single digest. A mismatch names only the widget type; to find the row,
        // compare these lines between the two builds.
        QStringList typeLines;
        // The row number is written into the line, so inserting a row in the middle renumbers
        // those after it. Appending one changes the digest too, and either way each type has to be
        // recorded again.
        for (qsizetype row = 0; row < qsizetype(std::size(kBindings)); ++row) {
            // Only a binding and no properties here, and the reverse in the loop below, so the two
            // settings are never mixed in one widget.
            const QJsonObject widget{{QStringLiteral("id"), QStringLiteral("x")},
                                     {QStringLiteral("type"), meta.type},
                                     {QStringLiteral("binding"), objectFromSingleQuotedJson(kBindings[row])}};
            appendRuns(typeLines, QStringLiteral("binding %1").arg(row), smallProject(widget));
        }
        for (qsizetype row = 0; row < qsizetype(std::size(kProperties)); ++row) {
            const QJsonObject widget{{QStringLiteral("id"), QStringLiteral("x")},
                                     {QStringLiteral("type"), meta.type},
                                     {QStringLiteral("properties"), objectFromSingleQuotedJson(kProperties[row])}};
            appendRuns(typeLines, QStringLiteral("properties %1").arg(row), smallProject(widget));
        }
        // Messages can hold Chinese text, so the bytes are taken as UTF-8 and do not depend on the
        // locale of the machine.
        const QByteArray digest = QCryptographicHash::hash(typeLines.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1);
        lines.append(QStringLiteral("type:%1\t%2").arg(meta.type, QString::fromLatin1(digest.toHex().left(16))));
    }
    // One project under four format versions: 1.0 and 1.2 come without logic, 1.4 and 1.5 with it.
    for (const QString &version : {QStringLiteral("1.0"), QStringLiteral("1.2"), QStringLiteral("1.4"), QStringLiteral("1.5")})
        appendRuns(lines, QStringLiteral("large:") + version, largeProject(version));
    // A 1.5 project whose widgets still name p1 and p3 while the section defining them is gone. It
    // goes through all five runs, not only the pasting ones.
    QJsonObject pasted = largeProject(QStringLiteral("1.5"));
    pasted.remove(QStringLiteral("logic"));
    appendRuns(lines, QStringLiteral("large:no logic"), pasted);
    // The reverse case. Replacing the list also drops the cards, so the points keep bindings to
    // ser, tcp, udp and s7 that no longer name anything.
    QJsonObject pointsOnly = smallProject(QJsonObject());
    pointsOnly.insert(QStringLiteral("widgets"), QJsonArray());
    appendRuns(lines, QStringLiteral("points without widgets"), pointsOnly);
    return lines;
}

// The documents a project is built from in the check below: the fixture projects and the large ones.
QList<QJsonObject> projectDocuments()
{
    // Not sorted, unlike the files in referenceLines: each document is checked on its own and
    // nothing depends on its position.
    QList<QJsonObject> documents;
    QDirIterator it(QFINDTESTDATA(QStringLiteral("fixtures")), {QStringLiteral("*.json"), QStringLiteral("*.qdsn")},
                    QDir::Files, QDirIterator::Subdirectories);
    // A file that is not a JSON object contributes an empty object, which is a valid document to
    // build a project from.
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            documents.append(QJsonDocument::fromJson(file.readAll()).object());
    }
    for (const QString &version : {QStringLiteral("1.0"), QStringLiteral("1.2"), QStringLiteral("1.5")})
        documents.append(largeProject(version));
    // A button in the save form, which the preparation turns back into the memory form.
    QJsonObject saved = smallProject(objectFromSingleQuotedJson(
        "{'id': 'b', 'type': 'PushButton', 'properties': {'commandMode': 'requiresSendConfiguration',"
        " 'sendConfiguration': {'commandMode': 'HEX', 'commandTargetId': 'tcp'}, 'command': 'AA'}}"));
    documents.append(saved);
    return documents;
}

} // namespace

// The tests share no members and can run alone or in any order; their input comes from the tables
// and builders above. Only the first one depends on a recorded file. The others compare two ways
// of reaching the same result within the present code, so they need no new recording when a
// message or a rule changes.
class TstPrepareEquivalence : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void preparationMatchesTheReference()
    {
        const QStringList lines = referenceLines();
        // Unset and empty are the same here, and both mean comparing.
        const QByteArray record = qgetenv("TMSL_PREPARE_RECORD");
        if (!record.isEmpty()) {
            QFile out(QString::fromLocal8Bit(record));
            // Truncating matters when the file exists already, since a shorter result would leave
            // old lines at the end.
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The closing newline gives an empty last part when the file is split again, which
            // SkipEmptyParts drops.
            out.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
            // QSKIP leaves the function and reports the test as skipped, so a recording run can't
            // be mistaken for a passed comparison.
            QSKIP("reference written");
        }
        // QFINDTESTDATA gives an empty path when the file is not found, and opening that fails in
        // the next line.
        QFile file(QFINDTESTDATA(QStringLiteral("fixtures/prepare/equivalence.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList expected = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Inputs added since the reference was recorded (fixtures, fuzz seeds) have no line in it;
        // every recorded case must still be there and give its lines.
        QSet<QString> recordedCases;
        // The five lines of a fixture share one first field, so the set holds cases and not lines.
        for (const QString &line : expected)
            recordedCases.insert(line.section(QLatin1Char('\t'), 0, 0));
        // New inputs have to be dropped before comparing by position. A fixture that sorts between
        // two recorded ones would otherwise shift all lines after it and fail cases that did not
        // change.
        QStringList compared;
        for (const QString &line : lines) {
            if (recordedCases.contains(line.section(QLatin1Char('\t'), 0, 0)))
                compared.append(line);
        }
        // Line by line, so a difference names its case and run.
        for (qsizetype row = 0; row < std::min(compared.size(), expected.size()); ++row)
            QCOMPARE(compared.at(row), expected.at(row));
        // The loop above stops at the shorter list, so lines missing at the end are noticed only
        // here. A case lost in the middle fails earlier: with a, b, c recorded and a, c present,
        // row 1 compares c with b.
        QCOMPARE(compared.size(), expected.size());
    }

    // A project built by the public entry points holds the prepared document exactly as building
    // it from that document does, widgets included.
    void projectsHoldThePreparedDocument()
    {
        // Counts the projects compared. Without the check at the end the test would pass with
        // nothing compared if all documents were refused.
        int built = 0;
        for (const QJsonObject &document : projectDocuments()) {
            for (const PrepareRun &run : kRuns) {
                QJsonObject prepared = document;
                // Refused combinations are skipped, since they leave no prepared document to
                // compare with. The result in prepared is needed again below.
                if (!prepareProject(prepared, run.mode, run.scope, nullptr))
                    continue;
                Project project;
                // The project is built from the document as it was, not from the prepared copy, so
                // the entry point has to do its own preparation. The mode picks the call; the
                // editing one takes no scope, which fits because the editing run covers the whole
                // document.
                const bool ok = run.mode == ValidationMode::Editing ? Project::fromJsonForEditing(document, &project)
                    : run.mode == ValidationMode::Strict            ? Project::validate(document, &project, nullptr, run.scope)
                                                                    : Project::fromJson(document, &project, nullptr, run.scope);
                QVERIFY(ok);
                // Built from the copy prepared above, this is what the entry point should have
                // arrived at by itself.
                const Project expected = Project::fromTrustedJson(prepared);
                // The widgets are compared apart from the written JSON, so a difference in the
                // tree held in memory shows even where both projects would write the same
                // document.
                QCOMPARE(project.widgets, expected.widgets);
                QCOMPARE(project.toJson(), expected.toJson());
                ++built;
            }
        }
        QVERIFY2(built > 0, "no document was prepared");
    }

    // A pass that looks points up in an index, with bindings parsed once, completes every write
    // exactly as a single look-up in the list does.
    void indexedPointWritesMatchSingleLookUps()
    {
        // Both sides start from the same logic, cards and default parser. One is given them raw on
        // each call, the other through an index and a resolver that are built once and reused for
        // all rows.
        const QJsonObject logic = objectFromSingleQuotedJson(kLogic);
        const QJsonArray widgets = arrayFromSingleQuotedJson(kCards);
        const QString parser = QStringLiteral("line");
        const DataPointIndex points(logic);
        const RouteResolver resolver(widgets, parser);
        // All rows take part, also those that are not point writes, so both forms have to agree on
        // when there is nothing to complete.
        for (const char *text : kProperties) {
            const QJsonObject properties = objectFromSingleQuotedJson(text);
            for (const QString &type : {WidgetType::PushButton.toString(), WidgetType::ToggleSwitch.toString()}) {
                // With 38 rows, two widget types and two parser choices this makes 152
                // comparisons.
                for (const ModbusParserChoice choice : {ModbusParserChoice::Configured, ModbusParserChoice::ChooseAtConnect}) {
                    QString single;
                    QString indexed;
                    const auto expected = resolvePointWrite(properties, logic, widgets, parser, &single, type, choice);
                    const auto actual = resolvePointWrite(properties, points, resolver, &indexed, type, choice);
                    QCOMPARE(actual, expected);
                    // The message counts as well as the result, since it is what a user gets to
                    // read.
                    QCOMPARE(indexed, single);
                }
            }
        }
        const QJsonArray list = logic.value(QLatin1String("points")).toArray();
        // The index is asked by position, so row has to mean the same point in the index and in
        // the list. The points without a binding are asked too; the list side gives an empty
        // object for them.
        for (qsizetype row = 0; row < list.size(); ++row) {
            const QJsonObject binding = list.at(row).toObject().value(QLatin1String("binding")).toObject();
            DataRoute single;
            DataRoute indexed;
            // Compares the problem text and has both calls fill in a route, which is compared
            // field by field afterwards.
            QCOMPARE(dataPointSourceProblem(points.readingBinding(row), resolver, ModbusParserChoice::ChooseAtConnect, &indexed),
                     dataPointSourceProblem(binding, widgets, parser, ModbusParserChoice::ChooseAtConnect, &single));
            QCOMPARE(indexed.linkId, single.linkId);
            QCOMPARE(indexed.endpoint, single.endpoint);
        }
    }

    // The logic check with bindings parsed by an index answers as the one that only asks whether
    // each binding reads.
    void indexedLogicCheckMatchesTheListCheck()
    {
        // Points with sound, incomplete, malformed and absent bindings, down to one that is text
        // instead of an object. The test expects no particular answer for a row, only the same one
        // from both forms of the check.
        const char *const pointRows[] = {
            "{'name': 'a', 'binding': {'parseMode': 'Modbus', 'sourceCardId': 'ser'}}",
            "{'name': 'a', 'binding': {'parseMode': '工程数据点', 'key': 'b'}}",
            "{'name': 'a', 'binding': {'parseMode': '键值匹配'}}",
            "{'name': 'a', 'binding': {'parseMode': 'S7', 's7': {'address': 'DB1.DBW0', 'dataType': 'INT'}}}",
            "{'name': 'a', 'binding': {'parseMode': 'S7', 's7': {'address': 'nonsense'}}}",
            "{'name': 'a', 'binding': {'parseMode': 'CAN信号', 'canId': '123', 'canStartBit': 0, 'canBitLength': 8}}",
            "{'name': 'a', 'binding': {'parseMode': 'Modbus', 'mbPollEnableParameter': 3}}",
            "{'name': 'a', 'binding': {'key': 'x', 'expression': 'value*('}}",
            "{'name': 'a'}",
            "{'name': 'a', 'binding': 'text'}",
        };
        // One row at a time in a fresh copy of the logic, because a check that stops at its first
        // problem would hide the rows after it.
        for (const char *row : pointRows) {
            QJsonObject logic = objectFromSingleQuotedJson(kLogic);
            QJsonArray list = logic.value(QLatin1String("points")).toArray();
            // Placed between p2 and p3, so points stand before and after it and the later ones
            // move up by one position. The name a is not used in kLogic, so a repeated name can't
            // be what decides the answer.
            list.insert(2, objectFromSingleQuotedJson(row));
            // toArray gave a copy, so the longer list has to be put back into the logic.
            logic.insert(QStringLiteral("points"), list);
            QCOMPARE(projectLogicProblem(logic, DataPointIndex(logic)), projectLogicProblem(logic));
        }
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, below the class.
TMSL_TEST_GUILESS_MAIN(TstPrepareEquivalence)
#include "tst_prepare_equivalence.moc"
