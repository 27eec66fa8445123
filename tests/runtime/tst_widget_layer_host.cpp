// A window whose canvas has a layer host shows on screen exactly what the same window without one
// shows, while values change over translucent widgets, something below them changes, a widget is
// raised over a value and the canvas scrolls; values on top are layers, covered ones are not, a
// value hidden with its page is a layer again once shown, one covered on and off is left to Qt
// until it stays uncovered, and a detached host leaves every widget as it was.
#include "runtime/layer_repaint.h"
#include "runtime/widget_layer_host.h"

#include "tests/support/screen_pixels.h"
#include "tests/support/test_main.h"

#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

constexpr int kValues = 6;

// A window holding a scrolled canvas larger than its viewport: translucent labels over each other,
// value labels over them, and the last value under a label placed after it.
struct CanvasWindow {
    std::unique_ptr<QWidget> window;
    QScrollArea *scroll = nullptr;
    QWidget *canvas = nullptr;
    QList<QLabel *> under;
    QList<QLabel *> values;
    QLabel *covered = nullptr;
    QLabel *over = nullptr;

    CanvasWindow()
    {
        window = std::make_unique<QWidget>();
        window->setStyleSheet(QStringLiteral("QWidget { background: #f4f1ea; }"
                                             "QLabel#under { background: rgba(40, 90, 200, 90); border: 2px solid #456; }"
                                             "QLabel#value { background: transparent; color: #822; font: bold 15px; }"
                                             "QWidget#holder { background: transparent; }"
                                             "QLabel#over { background: rgba(200, 120, 20, 140); }"));
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(6, 6, 6, 6);
        scroll = new QScrollArea(window.get());
        scroll->setWidgetResizable(false);
        layout->addWidget(scroll);
        canvas = new QWidget;
        canvas->setStyleSheet(QStringLiteral("background: transparent;"));
        canvas->setFixedSize(640, 480);
        for (int i = 0; i < 12; ++i) {
            auto *label = new QLabel(QStringLiteral("标签 %1").arg(i), canvas);
            label->setObjectName(QStringLiteral("under"));
            label->setGeometry((i * 53) % 500, (i * 37) % 380, 150, 70);
            under.append(label);
        }
        // Each value in a holder of its own, as a display holds its value.
        for (int i = 0; i < kValues; ++i) {
            auto *holder = new QWidget(canvas);
            holder->setObjectName(QStringLiteral("holder"));
            holder->setGeometry(20 + (i % 3) * 160, 40 + (i / 3) * 150, 130, 50);
            auto *label = new QLabel(QStringLiteral("0"), holder);
            label->setObjectName(QStringLiteral("value"));
            label->setAlignment(Qt::AlignCenter);
            label->setGeometry(4, 4, 122, 42);
            values.append(label);
        }
        covered = values.last();
        over = new QLabel(QStringLiteral("盖住"), canvas);
        over->setObjectName(QStringLiteral("over"));
        over->setGeometry(covered->parentWidget()->x() + 20, covered->parentWidget()->y() + 10, 80, 30);
        scroll->setWidget(canvas);
        window->resize(420, 360);
    }

    void showValues(int frame)
    {
        for (int i = 0; i < values.size(); ++i) {
            QLabel *label = values.at(i);
            const QString text = QString::number(frame * 100 + i * 7.25);
            changeLayer(label, [label, &text] { label->setText(text); });
        }
    }
};

void settle()
{
    QTest::qWait(40);
}

} // namespace

class TstWidgetLayerHost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theWindowShowsWhatAPlainOneShows()
    {
        CanvasWindow hosted;
        CanvasWindow plain;
        auto *host = new WidgetLayerHost(hosted.canvas);
        hosted.window->show();
        plain.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(hosted.window.get()));
        QVERIFY(QTest::qWaitForWindowExposed(plain.window.get()));
        host->attach();
        settle();

        // What changes below a value only at its edge shows a frame later.
        const auto compare = [&](const char *step, int frame) {
            QVERIFY(!onScreen(*hosted.window).isNull());
            QTRY_VERIFY2_WITH_TIMEOUT(onScreen(*hosted.window) == onScreen(*plain.window),
                                      qPrintable(QStringLiteral("%1, frame %2: %3")
                                                     .arg(QLatin1String(step))
                                                     .arg(frame)
                                                     .arg(firstDifference(onScreen(*hosted.window),
                                                                          onScreen(*plain.window)))),
                                      2000);
        };
        const auto both = [&](const std::function<void(CanvasWindow &)> &change) {
            change(hosted);
            change(plain);
            settle();
        };
        compare("start", 0);
        for (int frame = 1; frame <= 4; ++frame) {
            both([frame](CanvasWindow &window) { window.showValues(frame); });
            compare("values", frame);
        }
        // The values in the viewport are layers, painted opaque over their backdrops; the one under a
        // later label never is.
        const QList<QWidget *> layers = host->layers();
        QVERIFY(layers.contains(hosted.values.first()));
        QVERIFY(!layers.contains(hosted.covered));
        for (QWidget *layer : layers)
            QVERIFY(layer->testAttribute(Qt::WA_OpaquePaintEvent));

        // What lies below a value changes (Qt repaints it around the value alone), then the value
        // changes again.
        both([](CanvasWindow &window) {
            for (QLabel *label : std::as_const(window.under)) {
                label->setText(label->text() + QStringLiteral("·"));
                label->setStyleSheet(QStringLiteral("background: rgba(20, 160, 90, 120);"));
            }
        });
        compare("below", 5);
        both([](CanvasWindow &window) { window.showValues(6); });
        compare("below, values", 6);

        // A label raised over a value: the value is painted with everything again.
        both([](CanvasWindow &window) {
            window.under.first()->move(window.values.first()->parentWidget()->pos());
            window.under.first()->raise();
        });
        both([](CanvasWindow &window) { window.showValues(7); });
        compare("raised", 7);
        QVERIFY(!host->layers().contains(hosted.values.first()));

        // The canvas scrolls: the values keep showing what lies below them where they are now.
        both([](CanvasWindow &window) {
            window.scroll->verticalScrollBar()->setValue(90);
            window.scroll->horizontalScrollBar()->setValue(60);
        });
        compare("scrolled", 8);
        for (int frame = 9; frame <= 10; ++frame) {
            both([frame](CanvasWindow &window) { window.showValues(frame); });
            compare("scrolled values", frame);
        }
    }

    void aValueIsALayerAgainEachTimeItsPageIsShownAgain()
    {
        CanvasWindow hosted;
        auto *host = new WidgetLayerHost(hosted.canvas);
        hosted.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(hosted.window.get()));
        host->attach();
        QLabel *value = hosted.values.first();
        // More often than a covered value is tried again.
        for (int shown = 1; shown <= 6; ++shown) {
            hosted.showValues(shown);
            QTRY_VERIFY(host->layers().contains(value));
            hosted.scroll->hide();
            hosted.showValues(shown);
            QTRY_VERIFY(!host->layers().contains(value));
            hosted.scroll->show();
            settle();
        }
        QVERIFY(!value->testAttribute(Qt::WA_OpaquePaintEvent));
        hosted.showValues(7);
        QTRY_VERIFY(host->layers().contains(value));
        QVERIFY(value->testAttribute(Qt::WA_OpaquePaintEvent));
    }

    void aValueCoveredOnAndOffIsLeftToQtUntilItStaysUncovered()
    {
        CanvasWindow hosted;
        auto *host = new WidgetLayerHost(hosted.canvas);
        hosted.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(hosted.window.get()));
        host->attach();
        QLabel *value = hosted.values.first();
        auto *notice = new QLabel(QStringLiteral("通知"), hosted.canvas);
        notice->setGeometry(value->parentWidget()->geometry().adjusted(10, 10, -10, -10));
        notice->hide();
        int frame = 0;
        const auto showValues = [&] {
            hosted.showValues(++frame);
            settle();
        };
        // Four times a layer, then covered.
        for (int covered = 1; covered <= 4; ++covered) {
            QTest::qWait(300);
            showValues();
            QVERIFY(host->layers().contains(value));
            notice->show();
            showValues();
            QTRY_VERIFY(!host->layers().contains(value));
            notice->hide();
        }
        QTest::qWait(300);
        showValues();
        QVERIFY(!host->layers().contains(value));
        // Two seconds without a cover.
        QTest::qWait(2100);
        showValues();
        QVERIFY(host->layers().contains(value));
    }

    void aDetachedHostLeavesEveryWidgetToQt()
    {
        CanvasWindow hosted;
        auto *host = new WidgetLayerHost(hosted.canvas);
        hosted.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(hosted.window.get()));
        host->attach();
        hosted.showValues(1);
        settle();
        const QList<QWidget *> layers = host->layers();
        QVERIFY(!layers.isEmpty());

        host->detach();
        QVERIFY(host->layers().isEmpty());
        for (QWidget *layer : layers)
            QVERIFY(!layer->testAttribute(Qt::WA_OpaquePaintEvent));
        // Changes go to Qt alone now: nothing becomes a layer again.
        hosted.showValues(2);
        settle();
        QVERIFY(host->layers().isEmpty());
        QCOMPARE(hosted.values.first()->text(), QStringLiteral("200"));
    }
};

TMSL_TEST_MAIN(TstWidgetLayerHost)
#include "tst_widget_layer_host.moc"
