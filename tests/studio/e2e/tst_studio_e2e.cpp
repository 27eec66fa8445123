// TamselStudio end to end on a real X server: Xvfb started by the test, the built designer on the
// xcb platform with a project of the test's, and a small Xlib probe that finds the window by its
// title, photographs the screen and closes the window as a window manager would. The screenshot
// stays in the build folder for people to look at.
#include "e2e_programs.h"
#include "tests/studio/studio_process.h"
#include "tests/support/test_main.h"

#include <QImage>
#include <QScopeGuard>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <deque>
#include <optional>

using namespace tmsl::test;

namespace {

const QSize kCanvas(480, 320);
// The picture in the middle of the canvas, filling its widget's rectangle.
const QRect kPicture(160, 120, 160, 80);
const QColor kPictureColour(0x1e, 0x88, 0xe5);
// The frame line of the canvas may cover its outermost pixels or lie beside them.
constexpr int kFrameTolerance = 2;
// Guards against a hang, not speed limits: the sanitizer build beside a full parallel test run on a
// loaded machine has taken more than 60 s to show its window.
constexpr int kWindowWaitMs = 240000;
constexpr int kCloseWaitMs = 30000;

// Xvfb on a display it picks itself; the number arrives on its standard output.
class VirtualScreen {
public:
    ~VirtualScreen() { stop(); }

    bool start(QString *error)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_server.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                 QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                 QStringLiteral("tcp")});
        if (!m_server.waitForStarted(10000)) {
            *error = QStringLiteral("Xvfb does not start: ") + m_server.errorString();
            return false;
        }
        QByteArray number;
        const bool told = QTest::qWaitFor(
            [&] {
                number += m_server.readAllStandardOutput();
                return number.contains('\n') || m_server.state() == QProcess::NotRunning;
            },
            20000);
        if (!told || !number.contains('\n')) {
            *error = QStringLiteral("Xvfb named no display: ") + QString::fromUtf8(m_server.readAllStandardError());
            return false;
        }
        display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        return true;
    }

    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    QString display;

private:
    QProcess m_server;
};

struct ProbeResult {
    int code = -1;
    QString out;
    QString err;
};

ProbeResult runProbe(const QString &display, const QStringList &arguments, int timeoutMs = 30000)
{
    ProbeResult result;
#ifdef TMSL_X11_PROBE
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(TMSL_X11_PROBE), arguments);
    if (!probe.waitForFinished(timeoutMs)) {
        probe.kill();
        probe.waitForFinished(5000);
        return result;
    }
    result.code = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    result.out = QString::fromUtf8(probe.readAllStandardOutput());
    result.err = QString::fromUtf8(probe.readAllStandardError());
#else
    Q_UNUSED(display);
    Q_UNUSED(arguments);
    Q_UNUSED(timeoutMs);
#endif
    return result;
}

// One 4-connected region of pixels of exactly one colour.
struct Region {
    QRect bounds;
    qint64 pixels = 0;
};

// The regions of exactly the colour, largest first.
QList<Region> regionsOf(const QImage &image, QRgb colour)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    const int width = pixels.width();
    const int height = pixels.height();
    const auto at = [&](int x, int y) { return reinterpret_cast<const QRgb *>(pixels.constScanLine(y))[x]; };
    std::vector<bool> seen(size_t(width) * size_t(height), false);
    QList<Region> regions;
    std::deque<QPoint> pending;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (seen[size_t(y) * width + x] || at(x, y) != colour)
                continue;
            Region region;
            int left = x, right = x, top = y, bottom = y;
            seen[size_t(y) * width + x] = true;
            pending.push_back(QPoint(x, y));
            while (!pending.empty()) {
                const QPoint point = pending.front();
                pending.pop_front();
                ++region.pixels;
                left = std::min(left, point.x());
                right = std::max(right, point.x());
                top = std::min(top, point.y());
                bottom = std::max(bottom, point.y());
                for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint next = point + step;
                    if (next.x() < 0 || next.y() < 0 || next.x() >= width || next.y() >= height)
                        continue;
                    const size_t index = size_t(next.y()) * width + next.x();
                    if (seen[index] || at(next.x(), next.y()) != colour)
                        continue;
                    seen[index] = true;
                    pending.push_back(next);
                }
            }
            region.bounds = QRect(QPoint(left, top), QPoint(right, bottom));
            regions.append(region);
        }
    }
    std::sort(regions.begin(), regions.end(), [](const Region &a, const Region &b) { return a.pixels > b.pixels; });
    return regions;
}

bool canvasSized(const QRect &bounds)
{
    return std::abs(bounds.width() - kCanvas.width()) <= kFrameTolerance
           && std::abs(bounds.height() - kCanvas.height()) <= kFrameTolerance;
}

// The region of the canvas colour with the canvas's size, if the screen shows one.
std::optional<Region> canvasRegion(const QImage &image, QRgb colour)
{
    for (const Region &region : regionsOf(image, colour)) {
        if (canvasSized(region.bounds))
            return region;
    }
    return std::nullopt;
}

// The share of the rectangle's pixels that are exactly the colour.
double share(const QImage &image, const QRect &rect, QRgb colour)
{
    qint64 matching = 0;
    qint64 all = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            ++all;
            matching += image.pixel(x, y) == colour;
        }
    }
    return all ? double(matching) / double(all) : 0.0;
}

// The share of pixels of the colour on the outline of the rectangle.
double outlineShare(const QImage &image, const QRect &rect, QRgb colour)
{
    qint64 matching = 0;
    qint64 all = 0;
    const auto count = [&](int x, int y) {
        ++all;
        matching += image.pixel(x, y) == colour;
    };
    for (int x = rect.left(); x <= rect.right(); ++x) {
        count(x, rect.top());
        count(x, rect.bottom());
    }
    for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
        count(rect.left(), y);
        count(rect.right(), y);
    }
    return all ? double(matching) / double(all) : 0.0;
}

QString regionsText(const QList<Region> &regions)
{
    QStringList parts;
    for (const Region &region : regions.mid(0, 3))
        parts.append(QStringLiteral("%1×%2 at %3,%4 (%5 px)")
                         .arg(region.bounds.width())
                         .arg(region.bounds.height())
                         .arg(region.bounds.x())
                         .arg(region.bounds.y())
                         .arg(region.pixels));
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral("; "));
}

QJsonObject e2eProject()
{
    const QJsonObject picture{
        {"id", "picture"},
        {"type", "ImageDisplay"},
        {"geometry", QJsonObject{{"x", kPicture.x()}, {"y", kPicture.y()}, {"w", kPicture.width()}, {"h", kPicture.height()}}},
        {"properties", QJsonObject{{"imagePath", "fill.png"}, {"scaleMode", "拉伸"}}}};
    return QJsonObject{{"version", "1.5"},
                       {"appName", "E2E"},
                       {"canvas", QJsonObject{{"width", kCanvas.width()}, {"height", kCanvas.height()}}},
                       {"widgets", QJsonArray{picture}}};
}

} // namespace

class TstStudioEndToEnd : public QObject {
    Q_OBJECT

    VirtualScreen m_screen;

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is missing (tools/setup installs the package xvfb)");
#ifndef TMSL_X11_PROBE
        QSKIP("the X11 probe is not built: the Xlib headers were missing at configure time (libx11-dev)");
#endif
        QString error;
        QVERIFY2(m_screen.start(&error), qPrintable(error));
    }

    void cleanupTestCase() { m_screen.stop(); }

    void theWindowShowsTheCanvasAndClosesWithoutAQuestion_data()
    {
        QTest::addColumn<QString>("themeMode");
        QTest::addColumn<QColor>("canvas");
        QTest::addColumn<QColor>("around");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("light") << "Light" << QColor(0xfb, 0xfb, 0xfb) << QColor(0xe9, 0xec, 0xf0) << "studio_e2e.png";
        QTest::newRow("dark") << "Dark" << QColor(0x2b, 0x2b, 0x2b) << QColor(0x20, 0x20, 0x20)
                              << "studio_e2e_dark.png";
    }
    // The project given on the command line opens at its own size in the middle of the design
    // page, in the theme of the kit settings; the window manager's close ends the process cleanly,
    // with nothing to ask about an unmodified project.
    void theWindowShowsTheCanvasAndClosesWithoutAQuestion()
    {
        QFETCH(QString, themeMode);
        QFETCH(QColor, canvas);
        QFETCH(QColor, around);
        QFETCH(QString, screenshot);

        StudioSandbox box;
        box.platform = QStringLiteral("xcb");
        box.display = m_screen.display;
        QVERIFY(box.writeKitSettings({{"ThemeMode", themeMode}, {"LocaleName", "zh_CN"}}));
        QVERIFY(box.writeNoStartupCheck());
        QVERIFY(box.writeJson(QStringLiteral("work/e2e.qdsn"), e2eProject()));
        QImage fill(kPicture.size(), QImage::Format_RGB32);
        fill.fill(kPictureColour);
        QVERIFY(fill.save(box.work(QStringLiteral("fill.png")), "PNG"));

        QProcess studio;
        box.start(studio, {QStringLiteral("e2e.qdsn")});
        QVERIFY(studio.waitForStarted(10000));
        const auto stopStudio = qScopeGuard([&studio] {
            if (studio.state() != QProcess::NotRunning) {
                studio.kill();
                studio.waitForFinished(5000);
            }
        });

        const ProbeResult found =
            runProbe(m_screen.display, {QStringLiteral("find"), QStringLiteral("e2e.qdsn — Tamsel Studio"),
                                        QString::number(kWindowWaitMs)},
                     kWindowWaitMs + 10000);
        QVERIFY2(found.code == 0, qPrintable(found.err + QString::fromUtf8(studio.readAllStandardError())));
        const QString window = found.out.trimmed();

        // The title comes with the loaded project; the canvas is painted a moment later.
        const QString shot = QStringLiteral(TMSL_E2E_SCREENSHOT_FOLDER "/") + screenshot;
        QImage image;
        const bool painted = QTest::qWaitFor(
            [&] {
                if (runProbe(m_screen.display, {QStringLiteral("grab"), shot}).code != 0)
                    return false;
                image = QImage(shot);
                return !image.isNull() && canvasRegion(image, canvas.rgb()).has_value();
            },
            15000);
        QVERIFY2(!image.isNull(), qPrintable(shot));
        const std::optional<Region> canvasFound = canvasRegion(image, canvas.rgb());
        QVERIFY2(painted && canvasFound, qPrintable(QStringLiteral("regions of %1: %2").arg(canvas.name(),
                                                                                  regionsText(regionsOf(image, canvas.rgb())))));
        const QRect bounds = canvasFound->bounds;

        // The canvas colour fills the canvas but for the picture (and the grid's dots).
        const QRect picture = kPicture.translated(bounds.topLeft());
        const double canvasShare =
            double(canvasFound->pixels) / double(qint64(bounds.width()) * bounds.height() - qint64(kPicture.width()) * kPicture.height());
        QVERIFY2(canvasShare >= 0.9, qPrintable(QString::number(canvasShare)));
        // The view's background all around, just beyond the frame line.
        const QRect ring = bounds.adjusted(-kFrameTolerance - 2, -kFrameTolerance - 2, kFrameTolerance + 2,
                                           kFrameTolerance + 2);
        const double aroundShare = outlineShare(image, ring, around.rgb());
        QVERIFY2(aroundShare >= 0.98, qPrintable(QString::number(aroundShare)));
        // The picture covers its rectangle: no canvas colour shows through.
        const QRect inner = picture.adjusted(kFrameTolerance + 1, kFrameTolerance + 1, -kFrameTolerance - 1,
                                             -kFrameTolerance - 1);
        QCOMPARE(share(image, inner, canvas.rgb()), 0.0);
        QVERIFY2(share(image, inner, kPictureColour.rgb()) >= 0.95,
                 qPrintable(QString::number(share(image, inner, kPictureColour.rgb()))));

        const ProbeResult closed = runProbe(m_screen.display, {QStringLiteral("close"), window});
        QVERIFY2(closed.code == 0, qPrintable(closed.err));
        QVERIFY2(QTest::qWaitFor([&studio] { return studio.state() == QProcess::NotRunning; }, kCloseWaitMs),
                 "the window did not close: a question may be waiting for an answer");
        const QByteArray errors = studio.readAllStandardError();
        QVERIFY2(studio.exitStatus() == QProcess::NormalExit && studio.exitCode() == 0, errors.constData());
        QVERIFY2(!errors.contains("Sanitizer") && !errors.contains("runtime error:"), errors.constData());
    }
};

TMSL_TEST_GUILESS_MAIN(TstStudioEndToEnd)
#include "tst_studio_e2e.moc"
