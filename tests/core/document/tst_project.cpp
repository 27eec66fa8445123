/*
 * Checks how a Project moves between JSON, memory and disk: which documents are accepted, what is
 * written back and which error texts come out. The loading, strict and editing checks refuse bad
 * documents with a message, while fromTrustedJson() falls back to defaults. Failure tests fill the
 * target with markedProject() and use compareProjects() to show that it was left alone; success
 * tests start from the same project to show that nothing old survives. Files go to a temporary
 * directory made inside each test, so the tests share no state.
 */
#include "core/document/project.h"
#include "tests/support/file_bytes.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A project whose every member differs from the defaults, hints included.
Project markedProject()
{
    // The path, the seen endpoints and the text samples are set as well as saved values such as
    // the name. They do not come from the document, so a reader that filled in just the JSON
    // members would leave them behind, and the tests would notice.
    Project project;
    project.appName = QStringLiteral("marked");
    project.canvasWidth = 640;
    project.filePath = QStringLiteral("/somewhere/marked.qdsn");
    project.seenEndpoints.insert(QStringLiteral("tcp1"), {QStringLiteral("10.0.0.1:502")});
    Message sample;
    sample.insert(QStringLiteral("t"), 1);
    project.textSamples.insert(QStringLiteral("tcp1"), sample);
    return project;
}

// QCOMPARE returns from the function it stands in, so a mismatch ends this helper but not the
// calling test. The failure is still recorded, and a caller's loop goes on to its next round. The
// path and the two hint members are compared on their own, next to the JSON.
void compareProjects(const Project &a, const Project &b)
{
    QCOMPARE(a.toJson(), b.toJson());
    QCOMPARE(a.filePath, b.filePath);
    QCOMPARE(a.seenEndpoints, b.seenEndpoints);
    QCOMPARE(a.textSamples, b.textSamples);
}

// Exact text of a saved default project. Keys are in alphabetical order because QJsonObject keeps
// them sorted, an empty array takes two lines, and the text ends in a newline. A changed default,
// or a new key that toJson() writes for a plain project, has to be entered here at its sorted
// place.
const char kGoldenDefault[] = R"({
    "appName": "上位机",
    "canvas": {
        "gridSize": 10,
        "height": 800,
        "width": 1200
    },
    "serial": {
        "baudRate": 115200,
        "dataBits": 8,
        "parity": "None",
        "parser": "line",
        "parserConfig": {
            "separator": ","
        },
        "stopBits": 1
    },
    "version": "1.0",
    "widgets": [
    ]
}
)";

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name without the ending, which then runs once per
// row.
class TstProject : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void documentRoundTrip_data()
    {
        QTest::addColumn<QJsonObject>("document");
        QTest::addColumn<QJsonObject>("expected");
        const QJsonObject serial = Project::defaultSerial();
        const QJsonObject canvas = objectFromJson(R"({"width": 1200, "height": 800, "gridSize": 10})");
        // Builds the full expected document from the parts that differ from a default project. A
        // key given in extra replaces the default one: base({{"version", "1.3"}, ...}) swaps "1.0"
        // for "1.3" and keeps canvas, serial and widgets.
        const auto base = [&](QJsonObject extra) {
            QJsonObject document{{"version", "1.0"}, {"appName", "上位机"}, {"canvas", canvas},
                                 {"serial", serial}, {"widgets", QJsonArray()}};
            for (auto it = extra.begin(); it != extra.end(); ++it)
                document.insert(it.key(), it.value());
            return document;
        };
        QTest::newRow("default project") << QJsonObject() << base({});
        // The input row names just the parser, yet the expected serial object still has the baud
        // rate, data bits and the other defaults, so the merge goes key by key.
        QJsonObject hexSerial = serial;
        hexSerial.insert("parser", "hex");
        QTest::newRow("serial merged over defaults") << objectFromJson(R"({"serial": {"parser": "hex"}})")
                                                     << base({{"serial", hexSerial}});
        QTest::newRow("canvas width as text") << objectFromJson(R"({"canvas": {"width": "wide"}})") << base({});
        // 1e300 does not fit an int and 3.5 is not whole, so both fall back, to 1200 and 800. The
        // checked readers refuse such a width instead; see the "width fraction" row of
        // preparationChecks_data().
        QTest::newRow("canvas width huge") << objectFromJson(R"({"canvas": {"width": 1e300, "height": 3.5}})") << base({});
        // Parts without content are not written back, so opening and saving a plain project adds
        // no empty keys to the file.
        QTest::newRow("empty parts omitted")
            << objectFromJson(R"({"logic": {}, "frameTemplates": {}, "enumTables": {}, "bitProfiles": {}, "icon": ""})") << base({});
        // The written version follows from the content, not from the input: "1.5" goes in and
        // "1.3" comes out, because logic is present. An empty points list is enough for that,
        // while the empty logic object in the row above is dropped and leaves "1.0".
        QTest::newRow("version ignored, logic raises it")
            << objectFromJson(R"({"version": "1.5", "logic": {"points": []}})")
            << base({{"version", "1.3"}, {"logic", objectFromJson(R"({"points": []})")}});
        QTest::newRow("enum tables need 1.4") << objectFromJson(R"({"enumTables": {"t": "1=a"}})")
                                              << base({{"version", "1.4"}, {"enumTables", objectFromJson(R"({"t": "1=a"})")}});
    }
    void documentRoundTrip()
    {
        QFETCH(QJsonObject, document);
        QFETCH(QJsonObject, expected);
        // This reader returns the project itself and has no error to report, so unusable values
        // have to show as defaults in the result.
        const Project project = Project::fromTrustedJson(document);
        QCOMPARE(project.toJson(), expected);
        QVERIFY(project.filePath.isEmpty());
    }

    void defaultProjectSavesGoldenFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.qdsn"));
        QString error;
        QVERIFY2(Project().save(path, &error), qPrintable(error));
        // Compared as text rather than bytes, so that a mismatch prints readable characters for
        // the Chinese app name.
        QCOMPARE(QString::fromUtf8(fileBytes(path)), QString::fromUtf8(kGoldenDefault));

        // Loading into a marked project shows that load() replaces the whole target: an endpoint
        // or sample left from before would fail the two isEmpty() checks below.
        Project loaded = markedProject();
        QVERIFY2(Project::load(path, &loaded, &error), qPrintable(error));
        QCOMPARE(loaded.toJson(), QJsonDocument::fromJson(fileBytes(path)).object());
        QCOMPARE(loaded.filePath, QFileInfo(path).absoluteFilePath());
        QVERIFY(loaded.seenEndpoints.isEmpty());
        QVERIFY(loaded.textSamples.isEmpty());
    }

    void relativeLoadRecordsAbsolutePath()
    {
        QTemporaryDir dir;
        QVERIFY(Project().saveForEditing(dir.filePath(QStringLiteral("p.qdsn"))));
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        Project project;
        const bool loaded = Project::loadForEditing(QStringLiteral("p.qdsn"), &project);
        // Restored before the result is checked, because a failing QVERIFY returns at once and
        // would leave later tests in a directory that is about to be deleted. It also makes the
        // last check meaningful: the base directory must have been fixed while loading, not worked
        // out from the current directory afterwards.
        QDir::setCurrent(previous);
        QVERIFY(loaded);
        QCOMPARE(project.assetBaseDir(), QFileInfo(dir.path()).absoluteFilePath());
    }

    void loadFailuresLeaveTargetUntouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Just the start of the message is compared, as the rest may hold a path or the parser's
        // own wording.
        QTest::addColumn<QString>("messageStart");
        // Empty content means that no file is written at all. An existing file of zero bytes can
        // therefore not be described in this table.
        QTest::newRow("missing file") << QByteArray() << QStringLiteral("无法读取 ");
        QTest::newRow("syntax error") << QByteArray(R"({"appName": )") << QStringLiteral("JSON 格式错误: ");
        QTest::newRow("array root") << QByteArray("[]") << QStringLiteral("项目根节点必须是对象");
        QTest::newRow("future version") << QByteArray(R"({"version": "1.6"})") << QStringLiteral("不支持的项目版本");
        QTest::newRow("version 2.0") << QByteArray(R"({"version": "2.0"})") << QStringLiteral("不支持的项目版本");
    }
    void loadFailuresLeaveTargetUntouched()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, messageStart);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.qdsn"));
        if (!content.isEmpty())
            QVERIFY(writeBytes(path, content));
        // Both loaders must refuse with the same text. The target is made anew in each round, so
        // the second loader is not judged by what the first one did.
        for (const bool editing : {false, true}) {
            Project target = markedProject();
            QString error;
            QVERIFY(!(editing ? Project::loadForEditing(path, &target, &error) : Project::load(path, &target, &error)));
            QVERIFY2(error.startsWith(messageStart), qPrintable(error));
            compareProjects(target, markedProject());
        }
        // With a null target the call still has to report its error. The message shows the path
        // with native separators, hence the conversion before comparing.
        if (content.isEmpty()) {
            QString error;
            Project::load(path, nullptr, &error);
            QVERIFY(error.contains(QDir::toNativeSeparators(path)));
        }
    }

    // The size is 256 MiB plus one byte, 268435457 bytes. The expected text is the "too large"
    // one: the file holds zero bytes, which are not JSON, so reading and parsing it would end in
    // the JSON format message instead.
    void hugeProjectsAreRefusedBeforeReading()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.qdsn"));
        QFile file(path);
        // Sparse: the size is there without the disk space or the time to write it.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(256) * 1024 * 1024 + 1));
        file.close();
        for (const bool editing : {false, true}) {
            Project target = markedProject();
            QString error;
            QVERIFY(!(editing ? Project::loadForEditing(path, &target, &error) : Project::load(path, &target, &error)));
            QCOMPARE(error, QStringLiteral("无法读取 %1: 文件太大").arg(QDir::toNativeSeparators(path)));
            compareProjects(target, markedProject());
        }
    }

    // A null target asks for the verdict alone. The return value must be the same as with a
    // target, both for an acceptable document and for the unsupported version "9".
    void nullTargetOnlyChecks()
    {
        QString error;
        QVERIFY(Project::fromJson(QJsonObject(), nullptr, &error));
        QVERIFY(!Project::fromJson(objectFromJson(R"({"version": "9"})"), nullptr, &error));
        QVERIFY(Project::validate(QJsonObject(), nullptr, &error));
        QVERIFY(Project::fromJsonForEditing(QJsonObject(), nullptr, &error));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.qdsn"));
        QVERIFY(Project().saveForEditing(path));
        QVERIFY(Project::load(path, nullptr, &error));
    }

    void preparedJsonReplacesTargetWhole()
    {
        Project target = markedProject();
        // The document holds just a name. The path and the hints must come out empty rather than
        // keep the marked values, so a member without a counterpart in the JSON is reset too. The
        // error pointer is left out here, which callers may do.
        QVERIFY(Project::fromJson(objectFromJson(R"({"appName": "x"})"), &target));
        QCOMPARE(target.appName, QStringLiteral("x"));
        QVERIFY(target.filePath.isEmpty());
        QVERIFY(target.seenEndpoints.isEmpty());
        QVERIFY(target.textSamples.isEmpty());
    }

    void saveFailuresKeepOldFile()
    {
        QTemporaryDir dir;
        QString error;
        // None of the parent folders exist, and save() is expected to fail rather than create
        // them.
        const QString missing = dir.filePath(QStringLiteral("no/such/folder/p.qdsn"));
        QVERIFY(!Project().save(missing, &error));
        QVERIFY2(error.startsWith(QStringLiteral("无法写入 %1: ").arg(QDir::toNativeSeparators(missing))), qPrintable(error));

        const QString path = dir.filePath(QStringLiteral("p.qdsn"));
        QVERIFY(writeBytes(path, "old bytes"));
        Project refused;
        // Zero is refused as a width, so both ways of saving must stop at the check. The old bytes
        // are compared after both attempts: the file may not be opened for writing before the
        // project has passed.
        refused.canvasWidth = 0;
        QVERIFY(!refused.save(path, &error));
        QCOMPARE(error, QStringLiteral("无效画布参数: width"));
        QVERIFY(!refused.saveForEditing(path, &error));
        QCOMPARE(fileBytes(path), QByteArray("old bytes"));
    }

    void preparationChecks_data()
    {
        // An empty error column means that the document is accepted; otherwise the message must
        // match in full.
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("mode"); // 0 Load, 1 Strict, 2 Editing
        QTest::addColumn<QString>("error");
        // The same document is judged by mode: a version given as a number passes when loading,
        // but editing insists on the field's type. The two baud rate rows further down show the
        // same difference.
        QTest::newRow("numeric version loads as 1.0") << QByteArray(R"({"version": 1.5})") << 0 << QString();
        QTest::newRow("numeric version refused when editing")
            << QByteArray(R"({"version": 1.5})") << 2 << QStringLiteral("QDSN 的字段 version 类型错误");
        QTest::newRow("icon type when editing") << QByteArray(R"({"icon": 3})") << 2 << QStringLiteral("QDSN 的字段 icon 类型错误");
        // A key that is present with null counts as a wrong type, not as a missing name.
        QTest::newRow("app name null") << QByteArray(R"({"appName": null})") << 1 << QStringLiteral("应用名称必须是文本");
        QTest::newRow("bit profiles array") << QByteArray(R"({"bitProfiles": []})") << 0 << QStringLiteral("bitProfiles 必须是对象");
        QTest::newRow("canvas array") << QByteArray(R"({"canvas": []})") << 0 << QStringLiteral("画布配置必须是对象");
        QTest::newRow("width fraction") << QByteArray(R"({"canvas": {"width": 1200.5}})") << 0 << QStringLiteral("无效画布参数: width");
        QTest::newRow("width zero") << QByteArray(R"({"canvas": {"width": 0}})") << 0 << QStringLiteral("无效画布参数: width");
        QTest::newRow("width 10000") << QByteArray(R"({"canvas": {"width": 10000}})") << 0 << QStringLiteral("无效画布参数: width");
        // This pair fixes the upper bound of the grid: 1000 is still accepted and 1001 is not.
        QTest::newRow("grid 1000") << QByteArray(R"({"canvas": {"gridSize": 1000}})") << 0 << QString();
        QTest::newRow("grid 1001") << QByteArray(R"({"canvas": {"gridSize": 1001}})") << 0 << QStringLiteral("无效画布参数: gridSize");
        // Missing canvas fields are no error; wrong ones are.
        QTest::newRow("empty canvas") << QByteArray(R"({"canvas": {}})") << 0 << QString();
        QTest::newRow("serial text") << QByteArray(R"({"serial": "COM1"})") << 0 << QStringLiteral("串口配置必须是对象");
        QTest::newRow("serial baud text when editing")
            << QByteArray(R"({"serial": {"baudRate": "9600"}})") << 2 << QStringLiteral("serial 的字段 baudRate 类型错误");
        QTest::newRow("serial baud text when loading") << QByteArray(R"({"serial": {"baudRate": "9600"}})") << 0 << QString();
        QTest::newRow("templates array") << QByteArray(R"({"frameTemplates": []})") << 0 << QStringLiteral("帧格式模板列表必须是对象");
        QTest::newRow("enum tables array") << QByteArray(R"({"version": "1.4", "enumTables": []})") << 0 << QStringLiteral("工程枚举表必须是对象");
        // A declared version lower than the content needs is refused here, whereas toJson() raises
        // the version by itself. The logic rows do the same one step lower, and the row without
        // any version counts as too old for logic.
        QTest::newRow("enum tables in 1.3")
            << QByteArray(R"({"version": "1.3", "enumTables": {"t": "1=a"}})") << 0 << QStringLiteral("此工程需要使用 QDSN 1.4 格式");
        QTest::newRow("logic array") << QByteArray(R"({"version": "1.3", "logic": []})") << 0 << QStringLiteral("工程数据与报警配置必须是对象");
        QTest::newRow("logic in 1.2")
            << QByteArray(R"({"version": "1.2", "logic": {"points": []}})") << 0 << QStringLiteral("此工程需要使用 QDSN 1.3 格式");
        QTest::newRow("logic without version")
            << QByteArray(R"({"logic": {"points": []}})") << 2 << QStringLiteral("此工程需要使用 QDSN 1.3 格式");
        QTest::newRow("logic in 1.3") << QByteArray(R"({"version": "1.3", "logic": {"points": []}})") << 0 << QString();
        QTest::newRow("groups not a list")
            << QByteArray(R"({"version": "1.3", "logic": {"dataPointGroups": "A"}})") << 0 << QStringLiteral("工程分类名单必须是字符串列表");
        // " A " becomes "A" once trimmed and then repeats the first entry. Blank and repeated
        // names share one message.
        QTest::newRow("groups repeat after trimming")
            << QByteArray(R"({"version": "1.3", "logic": {"dataPointGroups": ["A", " A "]}})") << 0 << QStringLiteral("分类名称不能为空或重复");
        QTest::newRow("groups distinct") << QByteArray(R"({"version": "1.3", "logic": {"dataPointGroups": ["A", "B"]}})") << 0 << QString();
    }
    void preparationChecks()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, mode);
        QFETCH(QString, error);
        const QJsonObject json = QJsonDocument::fromJson(document).object();
        QString message;
        bool accepted = false;
        switch (mode) {
        case 0: accepted = Project::fromJson(json, nullptr, &message); break;
        case 1: accepted = Project::validate(json, nullptr, &message); break;
        default: accepted = Project::fromJsonForEditing(json, nullptr, &message); break;
        }
        QCOMPARE(accepted, error.isEmpty());
        // The message is looked at after a refusal only; what it holds after an accepted document
        // is left open.
        if (!accepted)
            QCOMPARE(message, error);
    }

    void absentWidgetsStayAbsent()
    {
        Project project;
        QVERIFY(Project::fromJson(objectFromJson(R"({"appName": "x"})"), &project));
        QVERIFY(project.widgets.isEmpty());
    }

    void receiveFormats_data()
    {
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QStringList>("templateIds");
        // The project's own parser is "line" and template t1 uses "hex", so the resulting parser
        // tells which of the two was used.
        const QByteArray withTemplate = R"({"parser": "line", "receiveFrameTemplateId": "t1"})";
        QTest::newRow("project template wins over parser") << withTemplate << QByteArray("{}") << "hex" << QStringList{"t1"};
        // The id "nope" is in no template list: the format falls back to the project parser, but
        // the id is still reported as it was set.
        QTest::newRow("missing template falls back")
            << QByteArray(R"({"parser": "line", "receiveFrameTemplateId": "nope"})") << QByteArray("{}") << "line" << QStringList{"nope"};
        QTest::newRow("card inherits with project setting")
            << withTemplate << QByteArray(R"({"defaultParser": "项目设置"})") << "hex" << QStringList{"t1"};
        // Naming the project's effective parser is not enough to leave its template, as the next
        // row shows. An own parserConfig is: "hex" stays, but the template id list becomes empty.
        QTest::newRow("card with project parser and own config")
            << withTemplate << QByteArray(R"({"defaultParser": "hex", "parserConfig": {"header": "AA"}})") << "hex" << QStringList{};
        QTest::newRow("card with project parser, no config")
            << withTemplate << QByteArray(R"({"defaultParser": "hex"})") << "hex" << QStringList{"t1"};
        QTest::newRow("card with other parser")
            << withTemplate << QByteArray(R"({"defaultParser": "modbus"})") << "modbus" << QStringList{};
        // Two templates on the card replace the project's one, and the parser becomes "hex_group"
        // rather than that of either template.
        QTest::newRow("card with own templates")
            << withTemplate << QByteArray(R"({"receiveFrameTemplateIds": ["t1", "t2"]})") << "hex_group" << QStringList{"t1", "t2"};
    }
    void receiveFormats()
    {
        QFETCH(QByteArray, serial);
        QFETCH(QByteArray, card);
        QFETCH(QString, parser);
        QFETCH(QStringList, templateIds);
        Project project;
        project.serial = QJsonDocument::fromJson(serial).object();
        project.frameTemplates = objectFromJson(R"({"t1": {"name": "A", "parser": "hex", "parserConfig": {"header": "55"}},
                                            "t2": {"name": "B", "parser": "hex", "parserConfig": {"header": "66"}}})");
        const QJsonObject cardProperties = QJsonDocument::fromJson(card).object();
        QCOMPARE(project.linkReceiveFormat(cardProperties).parser, parser);
        QCOMPARE(project.linkReceiveTemplateIds(cardProperties), templateIds);
        // The single-id call gives an id when the list has exactly one entry. For no entry and for
        // two, as with t1 and t2, it gives an empty string.
        QCOMPARE(project.linkReceiveTemplateId(cardProperties), templateIds.size() == 1 ? templateIds.first() : QString());
    }

    void iconPaths()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.qdsn"));
        // Relative icons are resolved against the folder of the project file, so the project has
        // to be saved and loaded first to have one.
        QVERIFY(Project().saveForEditing(path));
        Project project;
        QVERIFY(Project::loadForEditing(path, &project));
        // No icon gives a null string, which is stricter than an empty one.
        QVERIFY(project.iconPath().isNull());
        project.icon = QStringLiteral("img/a.png");
        QCOMPARE(project.iconPath(), QFileInfo(dir.path()).absoluteFilePath() + QStringLiteral("/img/a.png"));
        project.icon = QStringLiteral("/abs/b.png");
        QCOMPARE(project.iconPath(), QStringLiteral("/abs/b.png"));
    }
};

// The class has Q_OBJECT but is declared in a .cpp file, so the code that moc generates for it is
// included at the end, after the class is complete.
TMSL_TEST_GUILESS_MAIN(TstProject)
#include "tst_project.moc"
