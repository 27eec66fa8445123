// The canvas as a person sees it: a selected widget with its handles, containers with children and
// a drop target, rendered in both themes. Each run leaves canvas-<theme>.png beside the test program
// for a person to look at; the handles keep their colours whatever the theme.
#include "designer/canvas/canvas_item.h"

#include "kit/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "tests/designer/canvas/canvas_fixture.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

class TstCanvasPicture : public QObject {
    Q_OBJECT

    std::unique_ptr<CanvasFactoryScope> factory;

private Q_SLOTS:
    void initTestCase() { factory = std::make_unique<CanvasFactoryScope>(); }
    void cleanupTestCase()
    {
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        factory.reset();
    }

    void handlesKeepTheirColoursInBothThemes_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << int(LumoraQt::Theme::Light);
        QTest::newRow("dark") << int(LumoraQt::Theme::Dark);
    }
    void handlesKeepTheirColoursInBothThemes()
    {
        QFETCH(int, theme);
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme(theme));
        const bool dark = theme == int(LumoraQt::Theme::Dark);
        QGraphicsScene scene(0, 0, 820, 420);
        scene.setBackgroundBrush(dark ? QColor(32, 32, 32) : QColor(249, 249, 249));

        auto *button = placeItem(QStringLiteral("PushButton"), 30, 30, 120, 40);
        scene.addItem(button);
        button->setSelected(true);

        auto *column = placeItem(QStringLiteral("VBoxLayout"), 200, 30, 220, 170);
        scene.addItem(column);
        placeItem(QStringLiteral("PushButton"), 0, 0, 100, 36, column);
        auto *stacked = placeItem(QStringLiteral("SpinBox"), 0, 0, 100, 36, column);
        stacked->setSelected(true);

        auto *tabs = placeItem(QStringLiteral("TabWidget"), 450, 30, 340, 220);
        scene.addItem(tabs);
        placeItem(QStringLiteral("Label"), 30, 80, 120, 30, tabs);
        placeItem(QStringLiteral("ToggleSwitch"), 30, 130, 140, 30, tabs);

        auto *card = placeItem(QStringLiteral("CardContainer"), 30, 230, 380, 160);
        card->setPropertyValue(QStringLiteral("title"), QStringLiteral("参数"));
        scene.addItem(card);
        placeItem(QStringLiteral("LineEdit"), 20, 50, 200, 36, card);
        card->setDropHighlight(true);
        QCoreApplication::processEvents();

        QImage picture(scene.sceneRect().size().toSize(), QImage::Format_RGB32);
        picture.fill(Qt::black);
        {
            QPainter painter(&picture);
            scene.render(&painter, QRectF(), scene.sceneRect());
        }
        const QString file = QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QStringLiteral("canvas-%1.png").arg(dark ? "dark" : "light"));
        QVERIFY(picture.save(file));

        const QColor accent(0, 120, 212);
        // The bottom-right handle of the button: accent inside, white on its border.
        QCOMPARE(picture.pixelColor(30 + 120, 30 + 40), accent);
        QCOMPARE(picture.pixelColor(30 + 120 - 4, 30 + 40 - 4), QColor(Qt::white));
        // The selection outline between two handles.
        QCOMPARE(picture.pixelColor(30 + 30, 30), accent);
        // A child of a vertical stack shows its top and bottom handles only.
        const QPointF stackedAt = stacked->scenePos();
        QCOMPARE(picture.pixelColor((stackedAt + QPointF(50, 0)).toPoint()), accent);
        QVERIFY(picture.pixelColor((stackedAt + QPointF(stacked->itemSize.width(), 0)).toPoint()) != QColor(Qt::white));
    }
};

TMSL_TEST_MAIN(TstCanvasPicture)
#include "tst_canvas_picture.moc"
