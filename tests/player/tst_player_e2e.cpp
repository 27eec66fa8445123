// TamselRuntime end to end: the built program runs a project for its screenshot against real
// peers on loopback.
#include "tests/comm/support/snap7_server.h"
#include "tests/player/player_process.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/test_main.h"
#include "widgets/widget_factory.h"

#include "kit/window/lumora_window.h"
#include "kit/window/title_bar.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QTest>
#include <QUuid>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Every file below the folder, as paths relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    return files;
}

const QColor kLowBlue(0x1e, 0x88, 0xe5);
const QColor kHighRed(0xe5, 0x39, 0x35);
const QRect kDisplay(470, 40, 300, 160);

// A PLC card that connects by itself and a large value display of DB1.DBW0, blue below 500 and
// red from 500, on an 800 × 600 canvas.
QJsonObject plcProject(quint16 port)
{
    const QJsonObject card{{"host", "127.0.0.1"}, {"port", int(port)}, {"autoConnect", true},
                           {"period", 100},       {"timeout", 1000},    {"reconnectInterval", 300}};
    const QJsonObject display{
        {"id", "word"},
        {"type", "NumericDisplay"},
        {"geometry", QJsonObject{{"x", kDisplay.x()}, {"y", kDisplay.y()}, {"w", kDisplay.width()}, {"h", kDisplay.height()}}},
        {"properties", QJsonObject{{"displayStyle", "数值"},
                                   {"fontSize", 72},
                                   {"decimals", "0"},
                                   {"colorRanges", QJsonArray{QJsonObject{{"color", kLowBlue.name()}},
                                                              QJsonObject{{"min", 500}, {"color", kHighRed.name()}}}}}},
        {"binding", QJsonObject{{"parseMode", "S7"},
                                {"sourceCardId", "plc"},
                                {"s7", QJsonObject{{"address", "DB1.DBW0"}, {"dataType", "INT"}}}}}};
    return QJsonObject{
        {"version", "1.5"},
        {"appName", "PLC"},
        {"canvas", QJsonObject{{"width", 800}, {"height", 600}}},
        {"widgets", QJsonArray{QJsonObject{{"id", "plc"},
                                           {"type", "S7ConfigCard"},
                                           {"geometry", QJsonObject{{"x", 20}, {"y", 20}, {"w", 360}, {"h", 200}}},
                                           {"properties", card}},
                               display}}};
}

// The canvas rectangle as the screenshot shows it: the canvas scaled into the window below the
// title bar and centred there.
QRect onScreenshot(const QSize &image, const QRect &canvasRect)
{
    const int titleBar = LumoraQt::LumoraWidget().titleBar()->height();
    const QSizeF viewport(image.width(), image.height() - titleBar);
    const qreal scale = std::min(viewport.width() / 800, viewport.height() / 600);
    const QPointF origin((viewport.width() - 800 * scale) / 2, titleBar + (viewport.height() - 600 * scale) / 2);
    return QRectF(origin + QPointF(canvasRect.topLeft()) * scale, QSizeF(canvasRect.size()) * scale).toAlignedRect();
}

bool dataBlockRead(Snap7Server &server)
{
    for (const Snap7Server::Event &event : server.events()) {
        if (!event.write)
            return true;
    }
    return false;
}

} // namespace

class TstPlayerE2e : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The PLC card connects by itself, so the screenshot of a second shows the PLC's word; the
    // picture stays beside the test program for a person to look at.
    void aPlcWordShowsInTheScreenshot()
    {
        std::unique_ptr<HmiWidget> card(buildHmiWidget("S7ConfigCard", {}, nullptr, {}));
        if (!card || dynamic_cast<PlaceholderWidget *>(card.get()))
            QSKIP("this runtime has no S7 card class");
        card.reset();

        Snap7Server server;
        server.set(Snap7Server::DataBlock, 0, QByteArray::fromHex("03e8"));
        QVERIFY(server.start());
        PlayerSandbox box;
        QVERIFY(box.writeJson("work/plc.qdsn", plcProject(server.port())));

        // A check builds the widgets and connects nothing.
        PlayerResult result = box.run({"--check", "plc.qdsn"});
        QCOMPARE(QString::fromUtf8(result.out), QStringLiteral("ok: PLC\n"));
        QCOMPARE(result.code, 0);
        QVERIFY(server.events().isEmpty());

        const QString shot = QCoreApplication::applicationDirPath() + QStringLiteral("/player_s7_e2e.png");
        QFile::remove(shot);
        result = box.run({"--screenshot", shot, "plc.qdsn"});
        QCOMPARE(result.code, 0);
        QCOMPARE(QString::fromUtf8(result.out), QStringLiteral("saved %1\n").arg(shot));
        const QImage image(shot);
        QVERIFY(!image.isNull());
        const QRect display = onScreenshot(image.size(), kDisplay);
        QVERIFY2(pixelsNear(image, display, kHighRed) > 200, qPrintable(QString::number(pixelsNear(image, display, kHighRed))));
        QVERIFY(dataBlockRead(server));

        // Without the PLC the display never turns red, and the screenshot is still taken.
        server.stop();
        const QString control = box.path("control.png");
        result = box.run({"--screenshot", control, "plc.qdsn"});
        QCOMPARE(result.code, 0);
        const QImage controlImage(control);
        QVERIFY(!controlImage.isNull());
        QCOMPARE(pixelsNear(controlImage, onScreenshot(controlImage.size(), kDisplay), kHighRed), 0);
    }

    // The appName names the settings and alarm folders; one that climbs out of them stays inside.
    void anAppNameCannotMoveFilesOutOfTheirFolders()
    {
        PlayerSandbox box;
        const QString unique = QStringLiteral("tmsl-") + QUuid::createUuid().toString(QUuid::Id128);
        const QString appName = QStringLiteral("../../../") + unique + QStringLiteral("/evil");
        const QJsonObject logic{
            {"points", QJsonArray{QJsonObject{{"name", "p"}, {"initialValue", 1}}}},
            {"alarms", QJsonArray{QJsonObject{{"id", "A1"}, {"text", "过温"}, {"level", 3}, {"condition", "T['p'] > 0"}}}}};
        QVERIFY(box.writeJson("work/evil.qdsn",
                              QJsonObject{{"version", "1.5"},
                                          {"appName", appName},
                                          {"canvas", QJsonObject{{"width", 300}, {"height", 200}}},
                                          {"widgets", QJsonArray()},
                                          {"logic", logic}}));
        const PlayerResult result = box.run({"--screenshot", "shot.png", "evil.qdsn"});
        QCOMPARE(result.code, 0);
        QCOMPARE(QString::fromUtf8(result.out), QStringLiteral("saved shot.png\n"));

        // The alarm history is under the data folder, in the name made safe.
        const QStringList written = filesBelow(box.dataHome());
        QVERIFY2(!written.isEmpty(), "no alarm history written");
        for (const QString &file : written)
            QVERIFY2(file.startsWith(QStringLiteral("Tamsel/_.._.._") + unique + QStringLiteral("_evil/alarms/")),
                     qPrintable(file));
        // Nothing reached a folder the raw name would have led to.
        for (const QString &base : {box.dataHome(), box.configHome(), box.path("work")}) {
            for (const QString &climb : {QStringLiteral("/Tamsel/../../../"), QStringLiteral("/../../../"),
                                         QStringLiteral("/Tamsel/../../"), QStringLiteral("/../../")}) {
                const QString escaped = QDir::cleanPath(base + climb + unique);
                QVERIFY2(!QFileInfo::exists(escaped), qPrintable(escaped));
            }
        }
    }
};

TMSL_TEST_MAIN(TstPlayerE2e)
#include "tst_player_e2e.moc"
