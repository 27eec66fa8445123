// The whole export: what the archive holds, how the start script behaves once unpacked, and that
// every failure leaves the chosen folder as it was.

#include "core/catalog/widget_tree.h"
#include "designer/export/export_internal.h"
#include "designer/export/export_service.h"
#include "tests/designer/export/export_fixture.h"
#include "tests/support/test_main.h"

#include <QBuffer>
#include <QJsonDocument>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Passed explicitly to the exports whose result depends on it, so that appearance.json has known
// content. The golden test expects exactly Dark, #0078d4 and en_US from it.
const ExportService::Appearance kDarkEnglish{LumoraQt::Theme::Dark, QColor(QStringLiteral("#0078d4")),
                                             QStringLiteral("en_US")};

// The service's messages show paths with the platform's separators, so expected texts have to be
// converted the same way before an exact comparison.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The fixture project of the golden archive: two images with the same path (one nested), a CAN
// card with DBC files of its own and per channel, a TCP card with point maps of its own and per
// target, an image by absolute path and a wide icon.
Project goldenProject(const ExportFixture &fixture)
{
    const QString project = fixture.projectFolder();
    writeImage(project + "/images/logo.png", 40, 30, Qt::blue);
    writeFile(project + "/can/a.dbc", "BU_: A\n");
    writeFile(project + "/can/b.dbc", "BU_: B\n");
    writeFile(project + "/maps/pump.mbmap.json", "{\"schema\":\"one\"}");
    // Shares its file name with the map under maps but differs in content. The export has to
    // rename one of them, and the later byte comparison tells whether each name got the right
    // bytes.
    writeFile(project + "/other/pump.mbmap.json", "{\"schema\":\"two\"}");
    // Lies outside the project folder, so the project can reach it by absolute path but not by a
    // path below its own folder.
    writeImage(fixture.root() + "/elsewhere/photo.png", 20, 20, Qt::green);
    // Twice as wide as high, so fitting it into a square icon must leave transparent bands above
    // and below.
    writeImage(project + "/icon.png", 512, 256, Qt::red);

    // The second channel has an empty path, which must stay empty and must not produce an asset.
    const QJsonArray channels{QJsonObject{{"dbcFile", "can/b.dbc"}}, QJsonObject{{"dbcFile", ""}}};
    // The second target has no map key at all, which covers an absent value as well as the empty
    // one among the channels.
    const QJsonArray targets{QJsonObject{{"host", "127.0.0.1"}, {"port", 502}, {"modbusMapFile", "other/pump.mbmap.json"}},
                             QJsonObject{{"host", "127.0.0.2"}, {"port", 502}}};
    // The widget order decides the asset names. The top-level image comes first and gets logo.png,
    // the nested one gets logo_1.png. Within a card its own file comes before those of its list,
    // so maps/pump.mbmap.json keeps its name and other/pump.mbmap.json becomes pump_1.mbmap.json.
    Project result = fixture.project(
        QStringLiteral("Panel"),
        {node("img1", "ImageDisplay", {{"imagePath", "images/logo.png"}}),
         node("group", "GroupBox", {}, {node("img2", "ImageDisplay", {{"imagePath", "images/logo.png"}})}),
         node("can", "CanConfigCard", {{"dbcFile", "can/a.dbc"}, {"canChannels", channels}}),
         node("tcp", "TcpConfigCard", {{"modbusMapFile", "maps/pump.mbmap.json"}, {"tcpTargets", targets}}),
         node("img3", "ImageDisplay", {{"imagePath", QString(fixture.root() + "/elsewhere/photo.png")}})});
    result.icon = QStringLiteral("icon.png");
    return result;
}

// Searches nested widgets too, which img2 inside the group box needs. An unknown id gives an empty
// object, so a comparison with an expected path fails instead of crashing.
QJsonObject exportedWidgetProperties(const QJsonArray &widgets, const QString &id)
{
    QJsonObject found;
    visitWidgets(widgets, [&](const QJsonObject &widget) {
        if (widget.value("id").toString() != id)
            return true;
        // The result leaves the callback through the captured variable, because the callback's
        // return value is already used to say whether the walk goes on.
        found = widget.value("properties").toObject();
        return false;
    });
    return found;
}

// Bytes that do not parse as a JSON object give an empty object, so comparisons with expected
// values fail with a readable difference.
QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(fileBytes(path)).object();
}

// Writes the lowest byte first and drops whatever does not fit into size bytes. For example 262 is
// 0x0106, and with size 2 it becomes the bytes 06 01.
void appendLittleEndian(QByteArray &bytes, quint32 value, int size)
{
    for (int index = 0; index < size; ++index)
        bytes.append(char((value >> (8 * index)) & 0xff));
}

// An icon file holding the images in order, each stored as PNG.
QByteArray iconFile(const QList<QImage> &images)
{
    // Directory and image data grow separately because each directory entry needs the offset of
    // its image, which depends on the sizes of the images before it. They are joined at the end.
    QByteArray directory;
    QByteArray data;
    // The icon header has three fields of two bytes: reserved zero, type 1 for an icon, and the
    // number of images.
    appendLittleEndian(directory, 0, 2);
    appendLittleEndian(directory, 1, 2);
    appendLittleEndian(directory, quint32(images.size()), 2);
    // The data begins after the header of 6 bytes and one entry of 16 bytes per image. With three
    // images that is 6 + 48 = 54.
    const quint32 dataStart = 6 + 16 * quint32(images.size());
    for (const QImage &image : images) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // The format is named explicitly because a buffer has no file name from which Qt could
        // derive it.
        image.save(&buffer, "PNG");
        // Width and height have one byte each in an icon entry, so the images used here stay below
        // 256 pixels a side.
        appendLittleEndian(directory, quint32(image.width()), 1);
        appendLittleEndian(directory, quint32(image.height()), 1);
        // One two-byte zero fills two single-byte fields of the entry, the palette size and the
        // reserved byte.
        appendLittleEndian(directory, 0, 2);
        appendLittleEndian(directory, 1, 2);
        appendLittleEndian(directory, 32, 2);
        appendLittleEndian(directory, quint32(buffer.data().size()), 4);
        // Offsets count from the start of the file. The data size has to be read before this image
        // is appended, so that the first image lands exactly on dataStart and each later one right
        // behind its predecessor.
        appendLittleEndian(directory, dataStart + quint32(data.size()), 4);
        data += buffer.data();
    }
    return directory + data;
}

QImage filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so the colour checks depend on this fill.
    image.fill(color);
    return image;
}

// Selects the preparation in everyFailureLeavesNoArchiveAndNoStaging. The data rows carry the
// value as a test column, so a new cause needs both a row and a case in that test's switch.
enum class Cause {
    MissingNestedImage,
    IconNotAnImage,
    ExistingTarget,
    ListWithoutPlayer,
    NoTar,
    FailingTar,
    FolderForDbc,
    ReservedName,
    ClimbingEntry,
};

} // namespace

// Lets the enum travel through addColumn and QFETCH. The macro specialises a Qt template and must
// stand at global scope, which is why the unnamed namespace is closed before it.
Q_DECLARE_METATYPE(Cause)

class TestExportService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Exports the golden project once and checks the result from outside to inside: the target
    // folder, the member list, then the unpacked files, the rewritten paths, the copied bytes, the
    // drawn icon and the appearance.
    void theArchiveHoldsTheApplicationFolderOnly()
    {
        const ExportFixture fixture;
        const Project project = goldenProject(fixture);
        QString error;
        const QString archive =
            ExportService::exportApplication(project, fixture.targetFolder(), &error, false, kDarkEnglish);
        // Prints the service's own message on failure, which says more than an empty archive path
        // would.
        QVERIFY2(!archive.isEmpty(), qPrintable(error));
        QCOMPARE(archive, fixture.targetFolder() + "/Panel.tar.gz");
        // The archive must be the sole content of the target folder, so a staging folder left
        // behind fails here.
        QCOMPARE(folderListing(fixture.targetFolder()), QStringList{"Panel.tar.gz"});

        // The player appears under the application's name. The project icon occurs twice:
        // unchanged as assets/icon.png, and redrawn as Panel.png beside the player.
        QStringList golden{"Panel/",
                           "Panel/Panel",
                           "Panel/Panel.png",
                           "Panel/appearance.json",
                           "Panel/assets/",
                           "Panel/assets/a.dbc",
                           "Panel/assets/b.dbc",
                           "Panel/assets/icon.png",
                           "Panel/assets/logo.png",
                           "Panel/assets/logo_1.png",
                           "Panel/assets/photo.png",
                           "Panel/assets/pump.mbmap.json",
                           "Panel/assets/pump_1.mbmap.json",
                           "Panel/licenses/",
                           "Panel/licenses/README.txt",
                           "Panel/project.qdsn",
                           "Panel/start.sh"};
        // The listing is compared as an ordered list, so the expected names are put into string
        // order and do not depend on how they are written above.
        golden.sort();
        QCOMPARE(archiveListing(archive), golden);

        const QString unpacked = fixture.root() + "/unpacked";
        QVERIFY(extractArchive(archive, unpacked));
        const QString app = unpacked + "/Panel";
        QCOMPARE(fileBytes(app + "/Panel"), kFakePlayerScript);
        // Both files must still be executable after unpacking, since start.sh launches the player
        // directly.
        QCOMPARE(modeOf(app + "/Panel"), 0755u);
        QCOMPARE(modeOf(app + "/start.sh"), 0755u);

        // The saved project names the copies in walk order; the project in memory is untouched.
        const QJsonObject saved = readJson(app + "/project.qdsn");
        const QJsonArray widgets = saved.value("widgets").toArray();
        QCOMPARE(saved.value("icon").toString(), QStringLiteral("assets/icon.png"));
        QCOMPARE(exportedWidgetProperties(widgets, "img1").value("imagePath").toString(), QStringLiteral("assets/logo.png"));
        QCOMPARE(exportedWidgetProperties(widgets, "img2").value("imagePath").toString(), QStringLiteral("assets/logo_1.png"));
        const QJsonObject can = exportedWidgetProperties(widgets, "can");
        QCOMPARE(can.value("dbcFile").toString(), QStringLiteral("assets/a.dbc"));
        QCOMPARE(can.value("canChannels").toArray().at(0).toObject().value("dbcFile").toString(),
                 QStringLiteral("assets/b.dbc"));
        // An empty path is carried over as empty and not turned into a bare assets/ prefix.
        QCOMPARE(can.value("canChannels").toArray().at(1).toObject().value("dbcFile").toString(), QString());
        const QJsonObject tcp = exportedWidgetProperties(widgets, "tcp");
        QCOMPARE(tcp.value("modbusMapFile").toString(), QStringLiteral("assets/pump.mbmap.json"));
        QCOMPARE(tcp.value("tcpTargets").toArray().at(0).toObject().value("modbusMapFile").toString(),
                 QStringLiteral("assets/pump_1.mbmap.json"));
        QCOMPARE(exportedWidgetProperties(widgets, "img3").value("imagePath").toString(), QStringLiteral("assets/photo.png"));
        // The export must rewrite its own copy of the project. If it changed the caller's, the
        // open project would point at assets that exist only in the package.
        QCOMPARE(exportedWidgetProperties(project.widgets, "img1").value("imagePath").toString(),
                 QStringLiteral("images/logo.png"));

        const QString source = fixture.projectFolder();
        // Both logo names map to the same source, because each use of an image gets a copy of its
        // own, while the two pump maps come from different sources.
        const QList<std::pair<QString, QString>> copies{
            {"logo.png", source + "/images/logo.png"},    {"logo_1.png", source + "/images/logo.png"},
            {"a.dbc", source + "/can/a.dbc"},             {"b.dbc", source + "/can/b.dbc"},
            {"pump.mbmap.json", source + "/maps/pump.mbmap.json"},
            {"pump_1.mbmap.json", source + "/other/pump.mbmap.json"},
            {"photo.png", fixture.root() + "/elsewhere/photo.png"}, {"icon.png", source + "/icon.png"}};
        for (const auto &[name, original] : copies)
            QCOMPARE(fileBytes(app + "/assets/" + name), fileBytes(original));

        // A 512 x 256 icon is drawn 256 x 128 at y = 64 on a transparent square.
        const QImage icon(app + "/Panel.png");
        QCOMPARE(icon.size(), QSize(256, 256));
        for (int y = 0; y < 256; ++y) {
            // The drawn part covers rows 64 to 191, since 64 + 128 = 192. Rows outside it must be
            // fully transparent.
            const int expected = y >= 64 && y < 192 ? 255 : 0;
            // The left edge, the middle and the right edge together show that the image spans the
            // full width without side margins.
            for (int x : {0, 128, 255})
                QCOMPARE(qAlpha(icon.pixel(x, y)), expected);
        }

        // Comparing the whole object also catches additional keys. The extra parentheses keep the
        // commas inside the braces from splitting the macro's arguments.
        QCOMPARE(readJson(app + "/appearance.json"),
                 (QJsonObject{{"Language", "en_US"}, {"ThemeColor", "#0078d4"}, {"ThemeMode", "Dark"}}));
    }

    void withoutAProjectIconTheLogoBecomesTheIcon()
    {
        const ExportFixture fixture;
        QString error;
        const QString archive = ExportService::exportApplication(fixture.project("Plain"), fixture.targetFolder(),
                                                                 &error, false, kDarkEnglish);
        QVERIFY2(!archive.isEmpty(), qPrintable(error));
        QVERIFY(extractArchive(archive, fixture.root() + "/unpacked"));
        const QString app = fixture.root() + "/unpacked/Plain";
        QVERIFY(!readJson(app + "/project.qdsn").contains("icon"));
        // Without an icon and without widgets that name files there is nothing to copy, so not
        // even an empty assets folder may appear.
        QVERIFY(!QFileInfo::exists(app + "/assets"));
        QCOMPARE(QImage(app + "/Plain.png").size(), QSize(256, 256));
    }

    void theStrictlyLargestImageOfAnIconFileWins()
    {
        QTemporaryDir dir;
        const QString equalAreas = dir.path() + "/equal.ico";
        // The areas are 16 x 16 = 256, 32 x 8 = 256 and 8 x 8 = 64. The second image ties with the
        // first but does not exceed it, so the first must stay chosen.
        QVERIFY(writeFile(equalAreas, iconFile({filled(16, 16, Qt::red), filled(32, 8, Qt::green), filled(8, 8, Qt::white)})));
        const QImage first = exporting::largestImage(equalAreas);
        QCOMPARE(first.size(), QSize(16, 16));
        QCOMPARE(first.pixelColor(0, 0), QColor(Qt::red));

        // Text under an image's name and, below, a folder both have to give a null image, which
        // callers can test for.
        QVERIFY(writeFile(dir.path() + "/text.png", "no image"));
        QVERIFY(exporting::largestImage(dir.path() + "/text.png").isNull());
        QVERIFY(exporting::largestImage(dir.path()).isNull());

        // Exported, the largest image becomes the application icon and the file travels unchanged.
        const ExportFixture fixture;
        // The largest image, 24 x 24 = 576 pixels, stands in the middle, so that simply taking the
        // first or the last image would give the wrong colour.
        const QByteArray icon = iconFile({filled(16, 16, Qt::red), filled(24, 24, Qt::blue), filled(20, 20, Qt::green)});
        QVERIFY(writeFile(fixture.projectFolder() + "/app.ico", icon));
        Project project = fixture.project("Panel");
        project.icon = QStringLiteral("app.ico");
        QString error;
        const QString archive =
            ExportService::exportApplication(project, fixture.targetFolder(), &error, false, kDarkEnglish);
        QVERIFY2(!archive.isEmpty(), qPrintable(error));
        QVERIFY(extractArchive(archive, fixture.root() + "/unpacked"));
        QCOMPARE(fileBytes(fixture.root() + "/unpacked/Panel/assets/app.ico"), icon);
        // A square image fills the icon without bands, so the centre pixel carries the colour of
        // the image that was chosen.
        QCOMPARE(QImage(fixture.root() + "/unpacked/Panel/Panel.png").pixelColor(128, 128), QColor(Qt::blue));
    }

    // Starts the unpacked application through a link in another folder, with arguments that are
    // sensitive to quoting. The fake player answers with its folder, its arguments and the
    // platform setting, one per line.
    void theStartScriptRunsThePlayerFromItsOwnFolder()
    {
        const ExportFixture fixture;
        QString error;
        // The apostrophe and the space in the name test the quoting inside the generated script.
        const QString archive = ExportService::exportApplication(fixture.project("Bob's Panel"),
                                                                 fixture.targetFolder(), &error, false, kDarkEnglish);
        QVERIFY2(!archive.isEmpty(), qPrintable(error));
        const QString unpacked = fixture.root() + "/unpacked";
        QVERIFY(extractArchive(archive, unpacked));
        // Links are resolved so that the path equals the folder the player reports, even when the
        // temporary folder itself lies behind a link.
        const QString app = QFileInfo(unpacked + "/Bob's Panel").canonicalFilePath();
        // Index 6 is the seventh line of the script. A single-quoted shell string cannot contain
        // an apostrophe, so the quote is closed, an escaped apostrophe follows, and the quote is
        // opened again. The quoted $@ hands on each argument unchanged.
        QCOMPARE(fileBytes(app + "/start.sh").split('\n').at(6), QByteArray("exec './Bob'\\''s Panel' \"$@\""));

        const QString elsewhere = fixture.root() + "/elsewhere";
        QVERIFY(QDir().mkpath(elsewhere));
        // The script has to follow this link to its real location. Taking the folder of the link
        // instead would lead to elsewhere, where there is no player.
        QVERIFY(QFile::link(app + "/start.sh", elsewhere + "/start"));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A platform inherited from the test run would hide the choice that the script makes by
        // itself.
        environment.remove("QT_QPA_PLATFORM");
        environment.insert("DISPLAY", ":99");
        // One argument contains a space and must arrive in one piece. The other must arrive as the
        // literal text $HOME, without being expanded.
        const QStringList arguments{elsewhere + "/start", "arg1", "a b", "$HOME"};
        int code = -1;
        // With a display and no platform set, the script chooses xcb. Skipping empty parts drops
        // the piece after the last line break.
        QCOMPARE(runTool("/bin/sh", arguments, &code, environment).split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{app, "arg1", "a b", "$HOME", "QT_QPA_PLATFORM=xcb"}));
        QCOMPARE(code, 0);

        // Without a display the script must leave the platform unset, so the player reports an
        // empty value.
        environment.remove("DISPLAY");
        QCOMPARE(runTool("/bin/sh", arguments, &code, environment).split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{app, "arg1", "a b", "$HOME", "QT_QPA_PLATFORM="}));

        environment.insert("DISPLAY", ":99");
        // A platform the user has already chosen wins over xcb, even though a display is present.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        QCOMPARE(runTool("/bin/sh", arguments, &code, environment).split(u'\n', Qt::SkipEmptyParts).last(),
                 QStringLiteral("QT_QPA_PLATFORM=offscreen"));
    }

    // The messages contain placeholders because the fixture's paths do not exist yet when the rows
    // are built; the test fills them in. The last column marks failures that must come before
    // anything is written, and for those the whole fixture folder is compared.
    void everyFailureLeavesNoArchiveAndNoStaging_data()
    {
        QTest::addColumn<Cause>("cause");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("nothingWritten");
        QTest::newRow("missing nested image")
            << Cause::MissingNestedImage << "图片不存在或不可读: {project}/images/missing.png" << true;
        QTest::newRow("icon that is no image") << Cause::IconNotAnImage << "图标不存在或不可读: {project}/icon.png" << true;
        QTest::newRow("existing target") << Cause::ExistingTarget << "目标已存在: {out}/Panel.tar.gz" << true;
        QTest::newRow("runtime list without the player") << Cause::ListWithoutPlayer << "无法重命名程序" << false;
        QTest::newRow("no tar on the path") << Cause::NoTar << "无法打包应用: {probe}" << false;
        QTest::newRow("tar fails") << Cause::FailingTar << "无法打包应用: boom" << false;
        QTest::newRow("folder where a DBC file belongs")
            << Cause::FolderForDbc << "DBC 文件不存在或不可读: {project}/can/a.dbc" << true;
        QTest::newRow("name of a package file")
            << Cause::ReservedName << "应用名称与导出包中的固定文件重名: project.qdsn" << true;
        QTest::newRow("runtime entry outside the player folder")
            << Cause::ClimbingEntry << "运行文件清单条目无效: ../x" << false;
    }
    // Prepares one cause, exports, and then checks the exact message, that neither archive nor
    // staging folder remains, and that an earlier archive keeps its bytes.
    void everyFailureLeavesNoArchiveAndNoStaging()
    {
        QFETCH(Cause, cause);
        QFETCH(QString, message);
        QFETCH(bool, nothingWritten);

        const ExportFixture fixture;
        const QString project = fixture.projectFolder();
        QVERIFY(writeImage(project + "/images/logo.png", 8, 8));
        // A valid path by default, so that the nested image is the problem in one row and harmless
        // in the others.
        QString nestedPath = QStringLiteral("images/logo.png");
        Project panel = fixture.project("Panel");
        const QString tools = fixture.root() + "/tools";
        QVERIFY(QDir().mkpath(tools));
        // Rows that have nothing to do with tar keep the real search path.
        QString searchPath = QString::fromLocal8Bit(qgetenv("PATH"));

        switch (cause) {
        case Cause::MissingNestedImage:
            nestedPath = QStringLiteral("images/missing.png");
            break;
        case Cause::IconNotAnImage:
            // The file exists and can be read, but it does not decode as an image, which has to be
            // reported like a missing icon.
            QVERIFY(writeFile(project + "/icon.png", "not an image"));
            panel.icon = QStringLiteral("icon.png");
            break;
        case Cause::ExistingTarget:
            QVERIFY(writeFile(fixture.targetFolder() + "/Panel.tar.gz", "previous"));
            break;
        case Cause::ListWithoutPlayer:
            fixture.setRuntimeList("licenses\n");
            break;
        // The braces give the probe and the search path a scope of their own. Without them the
        // later case labels would jump over their initialisation, which C++ does not allow.
        case Cause::NoTar: {
            searchPath = tools;
            const SearchPathScope path(tools);
            QProcess probe;
            // Starting tar under the same empty search path yields the text Qt uses for a program
            // that cannot be started. The expected message takes it from here, so it does not
            // depend on Qt's wording.
            probe.start("tar", {});
            probe.waitForFinished();
            message.replace("{probe}", probe.errorString());
            break;
        }
        case Cause::FailingTar:
            // The script needs nothing from the search path: its interpreter has an absolute path,
            // and echo and exit are built into the shell. Its output must turn up in the error
            // message.
            QVERIFY(writeFile(tools + "/tar", "#!/bin/sh\necho boom\nexit 2\n", kExecutable));
            searchPath = tools;
            break;
        case Cause::FolderForDbc:
            // Creates a folder with the name of the DBC file, so a check for mere existence would
            // pass and the export must ask for a file.
            QVERIFY(QDir().mkpath(project + "/can/a.dbc"));
            panel.widgets.append(node("can", "CanConfigCard", {{"dbcFile", "can/a.dbc"}}));
            break;
        case Cause::ReservedName:
            // The player would be renamed to the name under which the project itself is saved in
            // the package.
            panel.appName = QStringLiteral("project.qdsn");
            break;
        case Cause::ClimbingEntry:
            // The file is really created, so that the entry is refused for leaving the player
            // folder and not for being absent.
            QVERIFY(writeFile(fixture.root() + "/x", "outside"));
            fixture.setRuntimeList("TamselRuntime\n../x\n");
            break;
        }
        // The group goes in first and img1 is then put before it. A readable image thus precedes
        // the missing one, and the export must check all files before it copies the first.
        panel.widgets.prepend(
            node("group", "GroupBox", {}, {node("img2", "ImageDisplay", {{"imagePath", nestedPath}})}));
        panel.widgets.prepend(node("img1", "ImageDisplay", {{"imagePath", "images/logo.png"}}));
        message.replace("{project}", native(project)).replace("{out}", native(fixture.targetFolder()));

        // Taken after all preparations, so that a difference later can come only from the export.
        const QStringList before = folderListing(fixture.root());
        QString error;
        QString archive;
        {
            // The changed search path covers just the export; the checks that follow run outside
            // its scope.
            const SearchPathScope path(searchPath);
            archive = ExportService::exportApplication(panel, fixture.targetFolder(), &error, false, kDarkEnglish);
        }
        QVERIFY(archive.isEmpty());
        QCOMPARE(error, message);
        // The staging folder is named after the target with .partial appended, so both names
        // follow from this path.
        const QString target = ExportService::targetPath(panel, fixture.targetFolder());
        QVERIFY(!exporting::pathTaken(target + ".partial"));
        if (cause == Cause::ExistingTarget)
            QCOMPARE(fileBytes(target), QByteArray("previous"));
        else
            QVERIFY(!exporting::pathTaken(target));
        // The folder is empty in all rows but the one that placed an archive there beforehand.
        // Both sides are booleans and are compared for equality.
        QCOMPARE(folderListing(fixture.targetFolder()).isEmpty(), cause != Cause::ExistingTarget);
        if (nothingWritten)
            QCOMPARE(folderListing(fixture.root()), before);
    }

    void namesOfPackageFilesAreRefusedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QString>("appName");
        QTest::addColumn<bool>("refused");
        QTest::newRow("start script") << "start.sh" << true;
        QTest::newRow("assets") << "assets" << true;
        QTest::newRow("appearance") << "appearance.json" << true;
        // The runtime list names just licenses/README.txt, yet its folder is taken as well: a file
        // and a folder cannot share that name.
        QTest::newRow("runtime folder") << "licenses" << true;
        // The name itself is free, but the application icon would be written as Logo.png and
        // replace the runtime file of that name.
        QTest::newRow("icon over a runtime file") << "Logo" << true;
        // Renaming the player to its own name collides with nothing else, so this name is allowed.
        QTest::newRow("the player's own name") << "TamselRuntime" << false;
        // Names are compared with regard to case, so Licenses and licenses can stand side by side.
        QTest::newRow("differs in case") << "Licenses" << false;
    }
    void namesOfPackageFilesAreRefusedBeforeAnythingIsWritten()
    {
        QFETCH(QString, appName);
        QFETCH(bool, refused);
        const ExportFixture fixture;
        QVERIFY(writeImage(fixture.playerFolder() + "/Logo.png", 4, 4));
        fixture.setRuntimeList("TamselRuntime\nlicenses/README.txt\nLogo.png\n");
        const QStringList before = folderListing(fixture.root());
        QString error;
        const QString archive =
            ExportService::exportApplication(fixture.project(appName), fixture.targetFolder(), &error, false, kDarkEnglish);
        if (refused) {
            QCOMPARE(error, QStringLiteral("应用名称与导出包中的固定文件重名: %1").arg(appName));
            QCOMPARE(folderListing(fixture.root()), before);
        } else {
            QVERIFY2(!archive.isEmpty(), qPrintable(error));
            QVERIFY(archiveListing(archive).contains(appName + "/" + appName));
        }
    }

    // With this name the rename has source and destination alike, so it could pass for done
    // although no player was copied. The export must still notice that the file is absent.
    void aRuntimeListWithoutThePlayerFailsEvenUnderThePlayersName()
    {
        const ExportFixture fixture;
        fixture.setRuntimeList("licenses\n");
        QString error;
        QVERIFY(ExportService::exportApplication(fixture.project("TamselRuntime"), fixture.targetFolder(), &error, false,
                                                 kDarkEnglish)
                    .isEmpty());
        QCOMPARE(error, QStringLiteral("无法重命名程序"));
        QVERIFY(folderListing(fixture.targetFolder()).isEmpty());
    }

    void aRuntimeEntryThroughALinkedFolderIsRefused()
    {
        const ExportFixture fixture;
        QVERIFY(writeFile(fixture.root() + "/outside/secret.so", "outside"));
        // The entry lib/secret.so contains no step upwards and looks harmless as text. The link
        // takes it out of the player folder, so checking the text alone is not enough.
        QVERIFY(QFile::link(fixture.root() + "/outside", fixture.playerFolder() + "/lib"));
        fixture.setRuntimeList("TamselRuntime\nlib/secret.so\n");
        QString error;
        QVERIFY(ExportService::exportApplication(fixture.project("Panel"), fixture.targetFolder(), &error, false,
                                                 kDarkEnglish)
                    .isEmpty());
        QCOMPARE(error, QStringLiteral("运行文件清单条目无效: lib/secret.so"));
        QVERIFY(folderListing(fixture.targetFolder()).isEmpty());

        // The link itself is a runtime file like any other and arrives as a link.
        fixture.setRuntimeList("TamselRuntime\nlib\n");
        const QString archive =
            ExportService::exportApplication(fixture.project("Panel"), fixture.targetFolder(), &error, false, kDarkEnglish);
        QVERIFY2(!archive.isEmpty(), qPrintable(error));
        QVERIFY(archiveListing(archive).contains("Panel/lib"));
        // A member below lib would mean that the link was followed and outside files were packed.
        QVERIFY(!archiveListing(archive).contains("Panel/lib/secret.so"));
    }

    void replacingKeepsOlderBackupsAndDeletesItsOwn()
    {
        const ExportFixture fixture;
        const QString archive = fixture.targetFolder() + "/X.tar.gz";
        QVERIFY(writeFile(archive, "previous"));
        QVERIFY(writeFile(archive + ".old", "older"));
        // With .old and .old.1 both taken, the next free backup name is .old.2.
        QVERIFY(writeFile(archive + ".old.1", "oldest"));
        QStringList destinations;
        // Records each destination and then performs the real move, so the export runs as usual
        // while the order of its moves becomes visible.
        exporting::exportOverrides().archiveMove = [&](const QString &source, const QString &destination) {
            destinations.append(QFileInfo(destination).fileName());
            return exporting::movePath(source, destination);
        };
        QString error;
        // The argument true permits replacing an existing archive; with false the same situation
        // is refused.
        QCOMPARE(ExportService::exportApplication(fixture.project("X"), fixture.targetFolder(), &error, true, kDarkEnglish),
                 archive);
        // The previous archive is moved aside before the new one takes its place, so at no point
        // is it overwritten.
        QCOMPARE(destinations, (QStringList{"X.tar.gz.old.2", "X.tar.gz"}));
        // The export deletes the backup it made itself, .old.2, and leaves the two that were there
        // before.
        QCOMPARE(folderListing(fixture.targetFolder()), (QStringList{"X.tar.gz", "X.tar.gz.old", "X.tar.gz.old.1"}));
        QCOMPARE(fileBytes(archive + ".old"), QByteArray("older"));
        QCOMPARE(fileBytes(archive + ".old.1"), QByteArray("oldest"));
        QVERIFY(archiveListing(archive).contains("X/project.qdsn"));
    }

    void aFailedFinalMoveBringsThePreviousArchiveBack()
    {
        const ExportFixture fixture;
        const QString archive = fixture.targetFolder() + "/X.tar.gz";
        QVERIFY(writeFile(archive, "previous"));
        // Refuses just the move out of the staging folder. Moving the previous archive aside and
        // bringing it back have sources without .partial/ and go through, which makes the
        // restoring step observable.
        exporting::exportOverrides().archiveMove = [](const QString &source, const QString &destination) {
            return !source.contains(".partial/") && exporting::movePath(source, destination);
        };
        QString error;
        QVERIFY(ExportService::exportApplication(fixture.project("X"), fixture.targetFolder(), &error, true, kDarkEnglish)
                    .isEmpty());
        QCOMPARE(error, QStringLiteral("无法写入 %1").arg(native(archive)));
        // Neither the backup nor the staging folder may remain once the previous archive is back
        // under its name.
        QCOMPARE(folderListing(fixture.targetFolder()), QStringList{"X.tar.gz"});
        QCOMPARE(fileBytes(archive), QByteArray("previous"));
    }

    void aFolderInsideThePlayerFolderIsNotCopiedIntoItself()
    {
        const ExportFixture fixture;
        // Blank lines only: the whole player folder is copied, the designer left out.
        fixture.setRuntimeList("\n   \r\n");
        QVERIFY(writeFile(fixture.playerFolder() + "/TamselStudio", "designer", kExecutable));
        // The list for a build tree would leave out runtime-files.txt. Its presence in the package
        // shows that the whole folder was copied despite this file.
        QVERIFY(writeFile(fixture.playerFolder() + "/CMakeCache.txt", "build tree"));
        // The staging folder is created here, inside the tree being copied. Unless it is skipped,
        // the copy would take in its own output.
        const QString chosen = fixture.playerFolder() + "/exports";
        QString error;
        const QString archive =
            ExportService::exportApplication(fixture.project("Panel"), chosen, &error, false, kDarkEnglish);
        QVERIFY2(!archive.isEmpty(), qPrintable(error));
        const QStringList members = archiveListing(archive);
        QVERIFY(members.contains("Panel/Panel"));
        QVERIFY(members.contains("Panel/runtime-files.txt"));
        QVERIFY(members.contains("Panel/licenses/README.txt"));
        QVERIFY(!members.contains("Panel/TamselStudio"));
        QVERIFY(!members.contains("Panel/TamselRuntime"));
        // Searching the full member path finds staging content at any depth.
        for (const QString &member : members)
            QVERIFY2(!member.contains(".partial"), qPrintable(member));
        QCOMPARE(folderListing(chosen), QStringList{"Panel.tar.gz"});
    }

    // The guide's examples beside a built player go into the package beside the renamed player.
    void theBuildTreeListTakesTheExamples()
    {
        const ExportFixture fixture;
        // Without a list file, and with a CMake cache in place, runtimeFileList puts the list
        // together from what lies beside the player.
        fixture.removeRuntimeList();
        QVERIFY(writeFile(fixture.root() + "/CMakeCache.txt", "build tree"));
        QVERIFY(writeFile(fixture.playerFolder() + "/examples/tcp_round_trip.qdsn", "{}"));
        QVERIFY(writeFile(fixture.playerFolder() + "/examples/README.md", "# Examples"));
        // The examples enter the list as one folder name, and the export then copies what the
        // folder contains.
        QCOMPARE(exporting::runtimeFileList(fixture.playerPath()),
                 (QStringList{"TamselRuntime", "licenses", "examples"}));
        QString error;
        const QString archive =
            ExportService::exportApplication(fixture.project("Panel"), fixture.targetFolder(), &error, false, kDarkEnglish);
        QVERIFY2(!archive.isEmpty(), qPrintable(error));
        const QStringList members = archiveListing(archive);
        QVERIFY(members.contains("Panel/examples/tcp_round_trip.qdsn"));
        QVERIFY(members.contains("Panel/examples/README.md"));
        QVERIFY(members.contains("Panel/Panel"));
    }

    void theBuildTreeListTakesThePlayerSnap7AndLicences()
    {
        const ExportFixture fixture;
        fixture.removeRuntimeList();
        QVERIFY(writeFile(fixture.root() + "/CMakeCache.txt", "build tree"));
        QVERIFY(writeFile(fixture.playerFolder() + "/libsnap7.so", "snap7"));
        // The prefix is matched without regard to case, so this spelling has to be found too.
        QVERIFY(writeFile(fixture.playerFolder() + "/LIBSNAP7.so.1", "snap7 too"));
        QVERIFY(writeFile(fixture.playerFolder() + "/unrelated.txt", "left out"));
        // A folder whose name matches the prefix must not be listed, since libraries are files.
        QVERIFY(QDir().mkpath(fixture.playerFolder() + "/libsnap7.so.d"));
        // The library names are ordered without regard to case: libsnap7.so comes before
        // LIBSNAP7.so.1 as the shorter one, whereas plain character order would put the capital
        // letters first.
        QCOMPARE(exporting::runtimeFileList(fixture.playerPath()),
                 (QStringList{"TamselRuntime", "libsnap7.so", "LIBSNAP7.so.1", "licenses"}));
        QString error;
        const QString archive =
            ExportService::exportApplication(fixture.project("Panel"), fixture.targetFolder(), &error, false, kDarkEnglish);
        QVERIFY2(!archive.isEmpty(), qPrintable(error));
        const QStringList members = archiveListing(archive);
        QVERIFY(members.contains("Panel/libsnap7.so"));
        QVERIFY(!members.contains("Panel/unrelated.txt"));
    }

    void aLeftoverStagingFolderIsClearedWithoutFollowingALink()
    {
        const ExportFixture fixture;
        const QString staging = fixture.targetFolder() + "/Panel.tar.gz.partial";
        // Stands for an interrupted export. If its content stayed, the stale file would be packed
        // along with the new application.
        QVERIFY(writeFile(staging + "/Panel/stale", "stale"));
        QString error;
        QVERIFY2(!ExportService::exportApplication(fixture.project("Panel"), fixture.targetFolder(), &error, false,
                                                   kDarkEnglish)
                      .isEmpty(),
                 qPrintable(error));
        QVERIFY(!archiveListing(fixture.targetFolder() + "/Panel.tar.gz").contains("Panel/stale"));
        QCOMPARE(folderListing(fixture.targetFolder()), QStringList{"Panel.tar.gz"});

        QVERIFY(writeFile(fixture.root() + "/precious/file", "keep"));
        // Here the staging name is a link to a foreign folder. Clearing must remove the link
        // itself, because deleting through it would empty that folder.
        QVERIFY(QFile::link(fixture.root() + "/precious", fixture.targetFolder() + "/Other.tar.gz.partial"));
        QVERIFY2(!ExportService::exportApplication(fixture.project("Other"), fixture.targetFolder(), &error, false,
                                                   kDarkEnglish)
                      .isEmpty(),
                 qPrintable(error));
        QCOMPARE(fileBytes(fixture.root() + "/precious/file"), QByteArray("keep"));
        // The file survived, and nothing was staged in the linked folder either.
        QCOMPARE(folderListing(fixture.root() + "/precious"), QStringList{"file"});
    }

    void aPlayerMissingEverywhereIsReported()
    {
        const ExportFixture fixture;
        exporting::exportOverrides().runtimeCandidates = QStringList{fixture.root() + "/none/TamselRuntime"};
        QCOMPARE(ExportService::runtimePath(), QString());
        QString error;
        QVERIFY(ExportService::exportApplication(fixture.project("Panel"), fixture.targetFolder(), &error).isEmpty());
        QCOMPARE(error, QStringLiteral("找不到 Tamsel Runtime，请确认它与 Studio 一同安装"));

        // The first candidate does not exist, so the second is used. Its detour through .. and .
        // must be cleaned away for the result to equal the plain player path.
        exporting::exportOverrides().runtimeCandidates =
            QStringList{fixture.root() + "/none/TamselRuntime", fixture.playerFolder() + "/../install/./TamselRuntime"};
        QCOMPARE(ExportService::runtimePath(), fixture.playerPath());
    }

    void aProjectThePlayerWouldRefuseIsNotExported()
    {
        const ExportFixture fixture;
        // The project has two defects, an unknown widget type and a repeated id.
        Project broken = fixture.project("Panel", {node("a", "NoSuchWidget"), node("a", "Label")});
        QString error;
        QVERIFY(ExportService::exportApplication(broken, fixture.targetFolder(), &error, false, kDarkEnglish).isEmpty());
        QString expected;
        // The expected text comes from loading the same project, which ties the export to the
        // check made on loading and keeps the test independent of the wording.
        QVERIFY(!Project::fromJson(broken.toJson(), nullptr, &expected));
        QCOMPARE(error, expected);
        QVERIFY(folderListing(fixture.targetFolder()).isEmpty());
    }

    void aDriverBesideTheDesignerTravelsWithTheApplication()
    {
        const ExportFixture fixture;
        // The driver lies in the designer's folder and not in the player's, and still has to
        // arrive directly beside the renamed player.
        QVERIFY(writeFile(fixture.designerFolder() + "/PCANBasic.dll", "pcan"));
        QString error;
        const QString archive =
            ExportService::exportApplication(fixture.project("Panel"), fixture.targetFolder(), &error, false, kDarkEnglish);
        QVERIFY2(!archive.isEmpty(), qPrintable(error));
        QVERIFY(archiveListing(archive).contains("Panel/PCANBasic.dll"));
    }
};

// The test class is defined in this source file, so the moc output for it is included below, after
// the class is complete.
TMSL_TEST_MAIN(TestExportService)
#include "tst_export_service.moc"
