// The player's canvas shows exactly what a render of the whole canvas gives, frame after frame,
// while displays change over overlapping translucent widgets, at a scale below and above 1, when a
// widget is raised over a display and across a theme switch; the displays on top are repainted
// alone; a frame paints the changed layers up to a budget of their paints' time, the others in
// the frames after it.
#include "player/canvas_compositor.h"
#include "player/player_window.h"

#include "runtime/runtime_surface.h"
#include "tests/player/player_widgets.h"
#include "tests/runtime/runtime_harness.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/test_main.h"
#include "widgets/widget_factory.h"

#include "kit/theme.h"
#include "kit/window/title_bar.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

constexpr int kCanvasWidth = 600;
constexpr int kCanvasHeight = 400;

// Rows of translucent widgets over each other, displays among them and over them; the last
// display lies under a label placed after it.
Project overlappingProject()
{
    QJsonArray widgets;
    for (int i = 0; i < 24; ++i) {
        const QString type = i % 3 == 0 ? "PushButton" : i % 3 == 1 ? "Label" : "NumericDisplay";
        widgets.append(widgetNode(QStringLiteral("under%1").arg(i), type,
                                  geometryOf((i * 47) % 520, (i * 31) % 330, 130, 56), {},
                                  QJsonObject{{"text", QStringLiteral("标签 %1").arg(i)}}));
    }
    widgets.append(widgetNode("group", "GroupBox", geometryOf(300, 200, 260, 160), {},
                              QJsonObject{{"title", "组"}}));
    for (int i = 0; i < 6; ++i)
        widgets.append(widgetNode(QStringLiteral("top%1").arg(i), "NumericDisplay",
                                  geometryOf(20 + (i % 3) * 150, 60 + (i / 3) * 130, 140, 60)));
    widgets.append(widgetNode("covered", "NumericDisplay", geometryOf(420, 300, 140, 60)));
    widgets.append(widgetNode("over", "Label", geometryOf(450, 310, 100, 30), {}, QJsonObject{{"text", "盖住"}}));
    return projectOf(widgets, kCanvasWidth, kCanvasHeight);
}

CanvasCompositor *compositorOf(const PlayerWindow &window)
{
    for (QGraphicsItem *item : window.canvasView()->scene()->items()) {
        if (auto *proxy = dynamic_cast<QGraphicsProxyWidget *>(item)) {
            for (QObject *child : proxy->children()) {
                if (auto *compositor = dynamic_cast<CanvasCompositor *>(child))
                    return compositor;
            }
        }
    }
    return nullptr;
}

// The canvas rendered whole, as the view's cache would hold it, in the compositor's pixels.
QImage freshRender(const PlayerWindow &window, const CanvasCompositor &compositor)
{
    QImage image(compositor.shownImage().size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(painter.renderHints(), false);
    painter.setRenderHints(window.canvasView()->renderHints());
    painter.setWorldTransform(compositor.imageTransform());
    RuntimeSurface *surface = window.surface();
    surface->render(&painter, QPoint(), QRegion(surface->rect()));
    return image;
}

// Lets the view paint every change asked for.
void waitForRepaint()
{
    QTest::qWait(40);
}

} // namespace

class TstCanvasCompositor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installHmiWidgetFactory(); }

    void cleanup() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    void theShownCanvasIsAWholeRenderFrameAfterFrame_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("0.84") << 0.84;
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.5") << 1.5;
    }
    void theShownCanvasIsAWholeRenderFrameAfterFrame()
    {
        QFETCH(double, scale);
        PlayerWindow window(overlappingProject(), nullptr, false);
        window.show();
        window.resize(int(kCanvasWidth * scale), window.titleBar()->height() + int(kCanvasHeight * scale));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        waitForRepaint();
        QCOMPARE(window.canvasView()->transform().m11(), scale);
        CanvasCompositor *compositor = compositorOf(window);
        QVERIFY(compositor);

        QList<HmiWidget *> displays;
        for (int i = 0; i < 24; ++i) {
            if (i % 3 == 2)
                displays.append(playerWidget(window, QStringLiteral("under%1").arg(i)));
        }
        for (int i = 0; i < 6; ++i)
            displays.append(playerWidget(window, QStringLiteral("top%1").arg(i)));
        HmiWidget *covered = playerWidget(window, "covered");
        displays.append(covered);
        QVERIFY(!displays.contains(nullptr));

        const auto compare = [&](const char *step, int frame) {
            // The change shows at the compositor's next frame, which a loaded machine may delay
            // past the settle; a frame that is never made whole still fails.
            QImage fresh;
            (void)QTest::qWaitFor([&] {
                fresh = freshRender(window, *compositor);
                return compositor->shownImage() == fresh;
            }, 10000);
            const QImage &shown = compositor->shownImage();
            QVERIFY2(shown == fresh, qPrintable(QStringLiteral("%1, frame %2: %3")
                                                    .arg(QLatin1String(step))
                                                    .arg(frame)
                                                    .arg(firstDifference(shown, fresh))));
        };
        compare("start", 0);
        for (int frame = 1; frame <= 6; ++frame) {
            for (int d = 0; d < displays.size(); ++d)
                displays[d]->applyBoundValue(frame * 100 + d * 7.25, BindingEntry());
            waitForRepaint();
            compare("values", frame);
        }
        // The displays on top are repainted alone; one under a later widget never is.
        const QList<QWidget *> layers = compositor->layers();
        QVERIFY(!layers.isEmpty());
        for (QWidget *layer : layers)
            QVERIFY(!covered->isAncestorOf(layer));

        // A widget raised over a display: the display is painted with everything again.
        HmiWidget *under = playerWidget(window, "under0");
        under->move(20, 60);
        under->raise();
        for (int frame = 7; frame <= 9; ++frame) {
            for (int d = 0; d < displays.size(); ++d)
                displays[d]->applyBoundValue(frame * 100 + d, BindingEntry());
            waitForRepaint();
            compare("raised", frame);
        }

        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Dark);
        waitForRepaint();
        compare("dark", 10);
        for (int frame = 11; frame <= 13; ++frame) {
            for (int d = 0; d < displays.size(); ++d)
                displays[d]->applyBoundValue(-frame * 3.5 - d, BindingEntry());
            waitForRepaint();
            compare("dark values", frame);
        }
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        waitForRepaint();
        compare("light again", 14);
    }

    void theViewShowsTheComposedCanvas()
    {
        PlayerWindow window(overlappingProject(), nullptr, false);
        window.show();
        window.resize(int(kCanvasWidth * 0.84), window.titleBar()->height() + int(kCanvasHeight * 0.84));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        waitForRepaint();
        CanvasCompositor *compositor = compositorOf(window);
        QVERIFY(compositor);
        HmiWidget *display = playerWidget(window, "top0");
        QVERIFY(display);
        display->applyBoundValue(123.5, BindingEntry());
        waitForRepaint();
        QVERIFY(compositor->layers().size() == 1);
        // The viewport's pixels inside the canvas are the composed image's.
        const QImage viewport = window.canvasView()->viewport()->grab().toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
        const QImage &shown = compositor->shownImage();
        const QPointF origin = window.canvasView()->viewportTransform().map(QPointF())
                               - compositor->imageTransform().map(QPointF());
        const QPoint at(qRound(origin.x()), qRound(origin.y()));
        const QRect inside = compositor->imageTransform()
                                 .mapRect(QRectF(display->geometry()))
                                 .toAlignedRect()
                                 .adjusted(2, 2, -2, -2);
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x)
                QCOMPARE(viewport.pixel(at + QPoint(x, y)), shown.pixel(x, y));
        }
    }

    void aFramePaintsItsLayersWithinTheBudget_data()
    {
        // Layers as "x:cost" in the order they asked, 10-pixel squares at x; a budget of 10.
        QTest::addColumn<QString>("layers");
        QTest::addColumn<QString>("painted");
        QTest::newRow("none") << "" << "";
        QTest::newRow("the first always, over the budget") << "0:50 20:1" << "10";
        QTest::newRow("all within the budget") << "0:4 20:3 40:3" << "111";
        QTest::newRow("unknown costs go") << "0:0 20:0 40:0" << "111";
        QTest::newRow("one over, the next fits") << "0:6 20:6 40:4" << "101";
        QTest::newRow("one touching a chosen one goes over the budget") << "0:8 5:50" << "11";
        QTest::newRow("one touching one left for later waits") << "0:8 20:50 25:1" << "100";
        QTest::newRow("one left for later touching a later chosen one goes") << "0:8 15:50 6:1" << "111";
    }
    void aFramePaintsItsLayersWithinTheBudget()
    {
        QFETCH(QString, layers);
        QFETCH(QString, painted);
        QList<WaitingLayer> waiting;
        for (const QString &layer : layers.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList parts = layer.split(QLatin1Char(':'));
            waiting.append({QRegion(parts.at(0).toInt(), 0, 10, 10), parts.at(1).toLongLong()});
        }
        QString chosen;
        for (const bool now : chooseFrameLayers(waiting, 10))
            chosen += now ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(chosen, painted);
    }
};

TMSL_TEST_MAIN(TstCanvasCompositor)
#include "tst_canvas_compositor.moc"
