// The CAN sources a route reaches, the DBC cache (one parse per file content, failures kept,
// only regular files opened) and the channel checks of a binding's bit field.
#include "designer/can/can_signal_editor.h"
#include "designer/can/can_sources.h"

#include "core/can/can_signal_set.h"
#include "core/document/project.h"
#include "core/logic/can_binding.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/types.h>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// "card/channel/label/dbc/fd" per source, joined by "; ".
QString sourcesText(const QList<CanSignalSource> &sources)
{
    // Reads dbcFile and canFd from the source's merged properties, so channel overrides are
    // visible in the result. A missing canFd counts as classic. All values go into one arg call,
    // which keeps a "%1" inside a value from being expanded.
    QStringList parts;
    for (const CanSignalSource &source : sources)
        parts << QStringLiteral("%1/%2/%3/%4/%5")
                     .arg(source.cardId, source.channel, source.label,
                          source.properties.value(QLatin1String("dbcFile")).toString(),
                          source.properties.value(QLatin1String("canFd")).toBool() ? QStringLiteral("fd")
                                                                                   : QStringLiteral("classic"));
    return parts.join(QStringLiteral("; "));
}

// The first card sits inside a frame, so the search has to descend into children. Its file name
// has blanks around it that must not show up in the sources. CAN0 sets nothing of its own, and
// CAN1 replaces file, transport and FD flag.
const QByteArray twoCards = R"j([
  {"type":"Frame","id":"f","children":[
    {"type":"CanConfigCard","id":"can1","properties":{"dbcFile":" card.dbc ","canFd":true,"canTransport":"ISO-TP",
      "canChannels":[{"id":"CAN0"},{"id":"CAN1","name":"Motor","dbcFile":"motor.dbc","canTransport":"J1939","canFd":false}]}}]},
  {"type":"SerialConfigCard","id":"ser"},
  {"type":"CanConfigCard","id":"can2","properties":{"dbcFile":"plain.dbc","canFd":true}}
])j";

// Truncates, so it also serves to replace a file. A short write counts as failure, and the file is
// closed when the function returns, before a test reads it.
bool writeCanTestFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Setting a time needs an open file. ReadWrite leaves the content alone, whereas WriteOnly by
// itself would truncate it.
bool setCanTestFileTime(const QString &path, const QDateTime &time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

// Identifier 291 is 0x123. The message name appears once, which lets a test swap it for another of
// equal length.
const QByteArray classicDbc = "VERSION \"\"\n\nBO_ 291 Motor: 8 ECU\n SG_ Speed : 0|16@1+ (1,0) [0|65535] \"rpm\" ECU\n\n"
                              "VAL_ 291 Speed 0 \"Stop\" ;\n";
// Three sizes and kinds: 291 is 0x123 with 8 bytes, 1024 is 0x400 with 64 bytes, and 2566869221 is
// 0x98FF50E5. DBC files mark extended identifiers with the top bit, so the last one is 18FF50E5 on
// the bus.
const QByteArray mixedDbc = "VERSION \"\"\n\nBO_ 291 Motor: 8 ECU\n SG_ Speed : 0|16@1+ (1,0) [0|65535] \"\" ECU\n\n"
                            "BO_ 1024 Wide: 64 ECU\n SG_ Big : 0|8@1+ (1,0) [0|255] \"\" ECU\n\n"
                            "BO_ 2566869221 Engine: 8 ECU\n SG_ Load : 0|8@1+ (1,0) [0|255] \"\" ECU\n";

} // namespace

// The database tests compare pointers, because an equal pointer means the cached parse was handed
// out again. The tests that write DBC files do so in a temporary folder of their own, so a cached
// entry from one cannot answer for another. The bit field tests first check one channel directly
// and then the whole path from a binding through its route.
class CanSourcesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Expected texts use the format of sourcesText. An empty field between slashes is a real
    // result: a card without channels gives one source with empty channel and label.
    void routesReachCardsAndChannels_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QString>("linkId");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("expected");

        const QString all = QStringLiteral("can1/CAN0/CAN0/card.dbc/fd; can1/CAN1/CAN1 · Motor/motor.dbc/classic; "
                                           "can2///plain.dbc/fd");
        QTest::newRow("no widgets") << QByteArray("[]") << QString() << QString() << QString();
        QTest::newRow("a serial card's id") << twoCards << QStringLiteral("ser") << QString() << QString();
        QTest::newRow("broadcast") << twoCards << QStringLiteral("@all") << QString() << all;
        QTest::newRow("empty route") << twoCards << QString() << QString() << all;
        // Naming an endpoint requires a channel with that id. The card has no channels, so the
        // result is empty and does not fall back to the card itself.
        QTest::newRow("card without channels, endpoint") << twoCards << QStringLiteral("can2") << QStringLiteral("CAN0")
                                                         << QString();
        QTest::newRow("endpoint CAN1") << twoCards << QStringLiteral("can1") << QStringLiteral("CAN1")
                                       << QStringLiteral("can1/CAN1/CAN1 · Motor/motor.dbc/classic");
        // Channel and card ids are compared with case, so "can1" does not find CAN1, and in the
        // next row "CAN2" does not find can2.
        QTest::newRow("endpoint in other case") << twoCards << QStringLiteral("can1") << QStringLiteral("can1")
                                                << QString();
        QTest::newRow("card id in other case") << twoCards << QStringLiteral("CAN2") << QString() << QString();
        // A list this long is ignored as a whole. The card then gives a single source without a
        // channel instead of nine.
        QTest::newRow("nine channels count as none")
            << QByteArray(R"j([{"type":"CanConfigCard","id":"c","properties":{"canFd":true,
                 "canChannels":[{},{},{},{},{},{},{},{},{}]}}])j")
            << QString() << QString() << QStringLiteral("c////fd");
        // The card asks for FD, but with this adapter the resulting property reads as off. Later
        // checks can therefore rely on the source's flag alone.
        QTest::newRow("adapter without FD") << QByteArray(R"j([{"type":"CanConfigCard","id":"c",
                 "properties":{"defaultAdapter":"SLCAN","canFd":true}}])j")
                                            << QString() << QString() << QStringLiteral("c////classic");
    }

    void routesReachCardsAndChannels()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QString, linkId);
        QFETCH(QString, endpoint);
        QFETCH(QString, expected);
        QCOMPARE(sourcesText(designerCanSources(arrayFromJson(widgets), DataRoute{linkId, endpoint})), expected);
    }

    void channelOverridesOnlyTransportAndFiles()
    {
        const QList<CanSignalSource> sources = designerCanSources(arrayFromJson(twoCards), DataRoute{});
        // Two channels of can1 and one source for can2. The count is checked first because the
        // lines below index into the list.
        QCOMPARE(sources.size(), 3);
        // CAN0 keeps the card's transport, CAN1 brings its own; other keys stay the card's.
        QCOMPARE(sources[0].properties.value(QLatin1String("canTransport")).toString(), QStringLiteral("ISO-TP"));
        QCOMPARE(sources[1].properties.value(QLatin1String("canTransport")).toString(), QStringLiteral("J1939"));
        // The card's channel list is still present in a channel's properties, which shows that
        // keys without an override are carried over.
        QCOMPARE(sources[1].properties.value(QLatin1String("canChannels")).toArray().size(), 2);
        QCOMPARE(sources[2].properties.value(QLatin1String("dbcFile")).toString(), QStringLiteral("plain.dbc"));
    }

    void databaseIsParsedOncePerContent()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.dbc"));
        QVERIFY(writeCanTestFile(path, classicDbc));
        // Puts the file's time in the past, so that it is a known stamp that can be set again
        // after the file is rewritten. It is then read back, because the file system may store it
        // with less precision.
        QVERIFY(setCanTestFileTime(path, QDateTime::currentDateTime().addSecs(-100)));
        const QDateTime stamp = QFileInfo(path).lastModified();

        // Filled beforehand to show that a successful call clears an old message.
        QString error = QStringLiteral("stale");
        const CanDatabasePtr first = designerCanDatabase(nullptr, path, &error);
        QVERIFY(first);
        QVERIFY(error.isEmpty());
        // Blanks around the path are removed before the lookup, so this finds the same entry.
        QCOMPARE(designerCanDatabase(nullptr, QStringLiteral("  %1  ").arg(path)), first);

        // Same size and time: the cache cannot tell, and must not read the file.
        QByteArray same = classicDbc;
        // Both names have five letters, so the file size stays the same. Rewriting moves the
        // modification time, hence the reset to the old stamp.
        same.replace("Motor", "Rotor");
        QVERIFY(writeCanTestFile(path, same));
        QVERIFY(setCanTestFileTime(path, stamp));
        QCOMPARE(designerCanDatabase(nullptr, path), first);

        // A time ten seconds later is enough to cause a new parse. The first pointer must keep the
        // old message name, since holders of a database may not see it change under them.
        QVERIFY(setCanTestFileTime(path, stamp.addSecs(10)));
        const CanDatabasePtr second = designerCanDatabase(nullptr, path);
        QVERIFY(second);
        QVERIFY(second != first);
        QVERIFY(second->nameIndex.contains(QStringLiteral("Rotor")));
        QVERIFY(first->nameIndex.contains(QStringLiteral("Motor")));
    }

    void relativePathsFollowTheCurrentFolderWithoutProject()
    {
        QTemporaryDir dir;
        QVERIFY(writeCanTestFile(dir.filePath(QStringLiteral("rel.dbc")), classicDbc));
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const CanDatabasePtr database = designerCanDatabase(nullptr, QStringLiteral("rel.dbc"));
        // The current folder belongs to the whole process. It goes back before the check, because
        // a failing QVERIFY would return with the temporary folder still set.
        QDir::setCurrent(previous);
        QVERIFY(database);
    }

    void relativePathsFollowTheProjectFolder()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("dbc")));
        QVERIFY(writeCanTestFile(dir.filePath(QStringLiteral("dbc/proj.dbc")), classicDbc));
        Project project;
        // The project file itself is not created. Its path serves only to give the folder that
        // dbc/proj.dbc is resolved against.
        project.filePath = dir.filePath(QStringLiteral("panel.qdsn"));
        QString error;
        const CanDatabasePtr database = designerCanDatabase(&project, QStringLiteral("dbc/proj.dbc"), &error);
        QVERIFY2(database, qPrintable(error));
        // A link is not followed for the key: it is an entry of its own, parsed once more.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("dbc/proj.dbc")), dir.filePath(QStringLiteral("link.dbc"))));
        const CanDatabasePtr linked = designerCanDatabase(&project, QStringLiteral("link.dbc"));
        QVERIFY(linked);
        QVERIFY(linked != database);
        // Parsing the link must not replace the entry of the file it points to.
        QCOMPARE(designerCanDatabase(&project, QStringLiteral("dbc/proj.dbc")), database);
    }

    void missingFileReportsOnEveryCallUntilItExists()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("late.dbc"));
        const QString expected = QStringLiteral("无法读取 DBC 文件: %1").arg(path);
        // Two calls, so that a remembered failure is shown to report its message again. After that
        // the file appears, and the same path must succeed and clear the error.
        for (int call = 0; call < 2; ++call) {
            QString error;
            QVERIFY(!designerCanDatabase(nullptr, path, &error));
            QCOMPARE(error, expected);
        }
        QVERIFY(writeCanTestFile(path, classicDbc));
        QString error = QStringLiteral("stale");
        QVERIFY(designerCanDatabase(nullptr, path, &error));
        QVERIFY(error.isEmpty());
    }

    void brokenFileKeepsItsParserMessage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.dbc"));
        QVERIFY(writeCanTestFile(path, "VERSION \"\"\nBO_ 3221225472 X: 0 E\n SG_ A : 0|8@1+ E\n"));
        QString first;
        QVERIFY(!designerCanDatabase(nullptr, path, &first));
        QVERIFY(!first.isEmpty());
        // A fresh string, so the message has to come from the second call and cannot be left over
        // from the first.
        QString second;
        QVERIFY(!designerCanDatabase(nullptr, path, &second));
        QCOMPARE(second, first);
    }

    // A blank path means no file is chosen, which is not an error. It returns no database and,
    // unlike a success, leaves the caller's string as it was.
    void blankPathLeavesErrorUntouched()
    {
        QString error = QStringLiteral("kept");
        QVERIFY(!designerCanDatabase(nullptr, QStringLiteral("   "), &error));
        QCOMPARE(error, QStringLiteral("kept"));
    }

    // Opening a pipe for reading waits for a writer, and /dev/zero has no end. Trying either one
    // would hang the designer, so the kind of file has to be checked before opening.
    void onlyRegularFilesAreOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << QStringLiteral("fifo");
        QTest::newRow("device") << QStringLiteral("/dev/zero");
        QTest::newRow("folder") << QStringLiteral("folder");
    }

    void onlyRegularFilesAreOpened()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        // The device row holds its path directly. The other two kinds are replaced by an entry
        // made in the temporary folder.
        QString path = kind;
        if (kind == QLatin1String("fifo")) {
            path = dir.filePath(QStringLiteral("pipe.dbc"));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            path = dir.filePath(QStringLiteral("sub.dbc"));
            QVERIFY(QDir().mkdir(path));
        }
        QString error;
        QVERIFY(!designerCanDatabase(nullptr, path, &error));
        QCOMPARE(error, QStringLiteral("无法读取 DBC 文件: %1").arg(path));
    }

    // The lastByte column counts from one and places an 8-bit field in that byte: 9 gives start
    // bit 64, one past an 8-byte message. An empty expected text means the field is accepted.
    void bitFieldMustFitTheChannel_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<QString>("canId");
        QTest::addColumn<bool>("withDbc");
        QTest::addColumn<int>("lastByte");
        QTest::addColumn<QString>("expected");

        const QString past8 = QStringLiteral("CAN1 · Motor 的信号位域超出 8 字节的报文范围");
        // The channel allows FD, but the DBC message is 8 bytes long, and its size is the limit.
        QTest::newRow("8-byte message, byte 9") << QString() << true << "123" << true << 9 << past8;
        QTest::newRow("8-byte message, byte 8") << QString() << false << "123" << true << 8 << QString();
        // Byte 1 would fit into either frame size. The report is about the message, which a
        // classic channel cannot carry.
        QTest::newRow("FD message on a classic channel")
            << QString() << false << "400" << true << 1
            << QStringLiteral("报文 Wide 是 CAN FD 报文，请在 CAN 卡片上勾选 CAN FD 后重新连接");
        QTest::newRow("FD message on an FD channel") << QString() << true << "400" << true << 64 << QString();
        // Identifier 0x200 is not in the DBC file, so the channel sets the limit: 8 bytes here, 64
        // in the FD row that follows.
        QTest::newRow("no message, classic") << QString() << false << "200" << true << 9 << past8;
        QTest::newRow("no message, FD") << QString() << true << "200" << false << 65
                                        << QStringLiteral("CAN1 · Motor 的信号位域超出 64 字节的报文范围");
        // With ISO-TP, 7E8 is treated as a reassembled response, so a single frame's size does not
        // apply. An identifier such as 123 is outside that handling and gets the channel's limit
        // again.
        QTest::newRow("ISO-TP managed response") << QStringLiteral("ISO-TP") << false << "7E8" << true << 100 << QString();
        QTest::newRow("ISO-TP unmanaged, classic") << QStringLiteral("ISO-TP") << false << "123" << false << 9 << past8;
        QTest::newRow("ISO-TP unmanaged, FD") << QStringLiteral("ISO-TP") << true << "123" << false << 64 << QString();
        QTest::newRow("ISO-TP managed, long field") << QStringLiteral("ISO-TP") << false << "7E8" << false << 4095
                                                   << QString();
        QTest::newRow("J1939 extended") << QStringLiteral("J1939") << false << "18FEF1E6" << true << 100 << QString();
        // The extended identifier alone would lift the limit, as in the row before. Here the DBC
        // file describes the message with 8 bytes, and that takes precedence.
        QTest::newRow("J1939 extended DBC message") << QStringLiteral("J1939") << false << "18FF50E5" << true << 100
                                                    << past8;
        QTest::newRow("GB/T 27930 extended") << QStringLiteral("GB/T 27930") << false << "18FEF1E6" << false << 1785
                                             << QString();
        // A standard identifier gets no multi-frame handling under J1939, so byte 100 is checked
        // against the classic 8 bytes.
        QTest::newRow("J1939 standard") << QStringLiteral("J1939") << false << "123" << false << 100 << past8;
    }

    void bitFieldMustFitTheChannel()
    {
        QFETCH(QString, transport);
        QFETCH(bool, fd);
        QFETCH(QString, canId);
        QFETCH(bool, withDbc);
        QFETCH(int, lastByte);
        QFETCH(QString, expected);

        // Stays empty in rows without a DBC file, and the check then receives a null pointer. That
        // is a different case from a set that lacks the message.
        std::optional<CanSignalSet> set;
        if (withDbc) {
            QString error;
            const std::optional<CanDatabase> database = Dbc::parse(mixedDbc, &error);
            QVERIFY2(database, qPrintable(error));
            set = CanSignalSet::build(std::make_shared<const CanDatabase>(*database), QString(), &error);
            QVERIFY2(set, qPrintable(error));
        }
        QJsonObject properties{{QStringLiteral("canFd"), fd}};
        if (!transport.isEmpty())
            properties.insert(QStringLiteral("canTransport"), transport);
        const CanSignalSource source{QStringLiteral("c"), QStringLiteral("CAN1"), properties,
                                     QStringLiteral("CAN1 · Motor")};
        const QJsonObject binding{{QStringLiteral("canId"), canId},
                                  {QStringLiteral("canStartBit"), (lastByte - 1) * 8},
                                  {QStringLiteral("canBitLength"), 8}};
        QCOMPARE(channelBitFieldProblem(binding, source, set ? &*set : nullptr), expected);
    }

    // Start bit 800 lies in byte 101, far beyond a classic frame. It still passes, because the
    // source has an empty channel id.
    void cardWithoutChannelsIsNotChecked()
    {
        const CanSignalSource source{QStringLiteral("c"), QString(), QJsonObject{{QStringLiteral("canFd"), false}},
                                     QString()};
        const QJsonObject binding{{QStringLiteral("canId"), QStringLiteral("123")},
                                  {QStringLiteral("canStartBit"), 800},
                                  {QStringLiteral("canBitLength"), 8}};
        QCOMPARE(channelBitFieldProblem(binding, source, nullptr), QString());
    }

    void projectCheckReportsFirstProblem()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("missing.dbc"));
        // CAN0 points to a file that does not exist, CAN1 has no file, and card b has inline text
        // that cannot be built. Each route thus leads to one distinct problem.
        const QJsonArray widgets = arrayFromJson(QStringLiteral(R"j([
          {"type":"CanConfigCard","id":"a","properties":{"canChannels":[{"id":"CAN0","dbcFile":"%1"},{"id":"CAN1"}]}},
          {"type":"CanConfigCard","id":"b","properties":{"canSignals":"this is no signal",
              "canChannels":[{"id":"CAN2"}]}}
        ])j").arg(missing).toUtf8());
        const auto bindingFor = [](const char *card, const char *endpoint, const char *id, int startBit) {
            return QJsonObject{{QStringLiteral("sourceCardId"), QString::fromLatin1(card)},
                               {QStringLiteral("sourceEndpoint"), QString::fromLatin1(endpoint)},
                               {QStringLiteral("canId"), QString::fromLatin1(id)},
                               {QStringLiteral("canStartBit"), startBit},
                               {QStringLiteral("canBitLength"), 8}};
        };

        const QJsonObject badId = bindingFor("a", "CAN0", "zz", 0);
        QVERIFY(!canSignalProblem(badId).isEmpty());
        // The binding's own fault is reported first, although the route also leads to the missing
        // file.
        QCOMPARE(canSignalProblem(nullptr, widgets, badId), canSignalProblem(badId));
        QCOMPARE(canSignalProblem(nullptr, widgets, bindingFor("a", "CAN0", "123", 0)),
                 QStringLiteral("无法读取 DBC 文件: %1").arg(missing));

        QString buildError;
        QVERIFY(!CanSignalSet::build(nullptr, QStringLiteral("this is no signal"), &buildError));
        // No endpoint is given, but card b has a single channel, so the route is still definite
        // and its build error is reported.
        QCOMPARE(canSignalProblem(nullptr, widgets, bindingFor("b", "", "123", 0)), buildError);

        // Start bit 64 begins the ninth byte and fails, while 56 in the next check fills bits 56
        // to 63, the eighth byte, and passes. The channel has no name, so its label is just the
        // id.
        QCOMPARE(canSignalProblem(nullptr, widgets, bindingFor("a", "CAN1", "123", 64)),
                 QStringLiteral("CAN1 的信号位域超出 8 字节的报文范围"));
        QCOMPARE(canSignalProblem(nullptr, widgets, bindingFor("a", "CAN1", "123", 56)), QString());
        // Two channels reached: which frame size applies is not known.
        QCOMPARE(canSignalProblem(nullptr, widgets, bindingFor("a", "", "123", 64)), QString());
        // Without widgets the route reaches nothing, so there is no channel to measure the field
        // against.
        QCOMPARE(canSignalProblem(nullptr, QJsonArray(), bindingFor("a", "", "123", 64)), QString());
    }
};

TMSL_TEST_MAIN(CanSourcesTest)
#include "tst_can_sources.moc"
