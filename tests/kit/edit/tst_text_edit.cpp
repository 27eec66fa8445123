/*
 * Checks what the three multi-line edits share: the overlay layer with its focus underline, the
 * scroll delegate, zooming by Control and wheel, and the context menu. Events are sent straight to
 * the viewport and handled before the call returns, so results can be compared on the next line.
 * Zoom is a whole number of steps added to the base font size, and the tests read its effect from
 * the document's default font. The arithmetic behind it is also tested alone, without a widget,
 * through Private::zoomedFont.
 */
#include "kit/color.h"
#include "kit/edit/edit_menu.h"
#include "kit/edit/text_edit.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QWheelEvent>

using namespace LumoraQt;

namespace {

// Wheel and mouse context-menu events of a scroll area arrive through its viewport.
void wheelOnViewport(QAbstractScrollArea *edit, int delta, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    // The delta is in eighths of a degree, so 120 is one notch of a common wheel. The pixel delta
    // stays empty, as with a plain mouse.
    QWheelEvent event(QPointF(10, 10), edit->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(edit->viewport(), &event);
}

// A template, because QTextEdit and QPlainTextEdit have no common base class that offers
// document(). The result is -1 for a font sized in points.
template <typename Edit>
int documentPixelSize(Edit *edit)
{
    return edit->document()->defaultFont().pixelSize();
}

} // namespace

class TstTextEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void sharedSetUp()
    {
        TextEdit text;
        PlainTextEdit plain;
        TextBrowser browser;
        QCOMPARE(text.property("lqw").toString(), QStringLiteral("TextEdit"));
        QCOMPARE(plain.property("lqw").toString(), QStringLiteral("PlainTextEdit"));
        QCOMPARE(browser.property("lqw").toString(), QStringLiteral("TextBrowser"));
        for (QWidget *layer : {text.layer(), plain.layer(), browser.layer()}) {
            QCOMPARE(layer->objectName(), QStringLiteral("editLayer"));
            QCOMPARE(layer->property("lqw").toString(), QStringLiteral("EditLayer"));
            // The layer lies over the whole edit, so without this attribute it would take the
            // clicks meant for the text.
            QVERIFY(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        QCOMPARE(text.font().pixelSize(), 14);
        QVERIFY(text.scrollDelegate());
        QVERIFY(!text.scrollDelegate()->usesAnimation());
        QCOMPARE(text.scrollDelegate()->parent(), &text);
        // The delegate must also be reachable as a property, for code that knows the edit only as
        // a QObject.
        QCOMPARE(plain.property("scrollDelegate").value<SmoothScrollDelegate *>(), plain.scrollDelegate());
    }

    void layerCoversTheEditAfterResize()
    {
        PlainTextEdit edit;
        edit.resize(240, 120);
        // Shown first because Qt holds back the resize event of a hidden widget. On a visible one,
        // resize() delivers it at once and the layer can be compared without waiting.
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QCOMPARE(edit.layer()->geometry(), QRect(0, 0, 240, 120));
        edit.resize(300, 90);
        QCOMPARE(edit.layer()->geometry(), QRect(0, 0, 300, 90));
    }

    void underlineOnlyWhileFocused()
    {
        QWidget window;
        auto *edit = new TextEdit(&window);
        auto *other = new QLineEdit(&window);
        window.resize(300, 200);
        edit->setGeometry(0, 0, 240, 120);
        other->setGeometry(0, 150, 100, 24);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A widget has keyboard focus only in the active window, so hasFocus() below depends on
        // this call.
        QApplication::setActiveWindow(&window);
        // Parks the focus on the other field, so the edit surely starts without it and the first
        // pixel shows the unfocused state.
        other->setFocus(Qt::OtherFocusReason);
        // The middle of the lowest row: the edit is 240 x 120, so its last row is 119.
        const QPoint bottom(120, 119);
        QVERIFY(!LumoraQt::test::sameColor(LumoraQt::test::pixelAt(edit, bottom), themeColor(), 8));
        edit->setFocus(Qt::OtherFocusReason);
        QVERIFY(edit->hasFocus());
        const QColor line = LumoraQt::test::pixelAt(edit, bottom);
        QVERIFY2(LumoraQt::test::sameColor(line, themeColor(), 8), qPrintable(LumoraQt::test::colorText(line)));
        // Rounded ends: the corner pixel is not fully covered, the span reaches across.
        QVERIFY(LumoraQt::test::sameColor(LumoraQt::test::pixelAt(edit, QPoint(10, 119)), themeColor(), 8));
        // Four rows above the bottom the theme colour must be gone, which limits the underline's
        // thickness.
        QVERIFY(!LumoraQt::test::sameColor(LumoraQt::test::pixelAt(edit, QPoint(120, 115)), themeColor(), 8));
    }

    void controlWheelZoomsReadOnlyContent()
    {
        TextBrowser edit;
        QCOMPARE(edit.font().pixelSize(), 14);
        wheelOnViewport(&edit, 120);
        QCOMPARE(edit.zoom(), 1);
        QCOMPARE(documentPixelSize(&edit), 15);

        // Two half notches make one step.
        wheelOnViewport(&edit, 60);
        QCOMPARE(edit.zoom(), 1);
        wheelOnViewport(&edit, 60);
        QCOMPARE(edit.zoom(), 2);
        QCOMPARE(documentPixelSize(&edit), 16);

        // Far down: never below 1 px.
        for (int i = 0; i < 30; ++i)
            wheelOnViewport(&edit, -120);
        // The step counter itself stops at the floor: 14 - 13 = 1. Unbounded, 30 notches down from
        // step 2 would have given -28.
        QCOMPARE(edit.zoom(), -13);
        QCOMPARE(documentPixelSize(&edit), 1);
    }

    void editableEditDoesNotZoom()
    {
        PlainTextEdit edit;
        const int before = documentPixelSize(&edit);
        // Two full notches with Control held, so only the missing read-only flag can stop the
        // zoom.
        wheelOnViewport(&edit, 240);
        QCOMPARE(edit.zoom(), 0);
        QCOMPARE(documentPixelSize(&edit), before);

        edit.setReadOnly(true);
        wheelOnViewport(&edit, 120, Qt::NoModifier);
        QCOMPARE(edit.zoom(), 0);
        wheelOnViewport(&edit, 120);
        // Exactly 1 also shows that the refused wheel turns above were not saved up and added
        // later.
        QCOMPARE(edit.zoom(), 1);
    }

    void fontChangeKeepsTheZoomOffset()
    {
        TextEdit edit;
        edit.setReadOnly(true);
        wheelOnViewport(&edit, 240);
        QCOMPARE(documentPixelSize(&edit), 16);
        QFont font = edit.font();
        font.setPixelSize(20);
        edit.setFont(font);
        // The two steps are applied to the new size, 20 + 2; a zoom lost with the font change
        // would give 20.
        QCOMPARE(documentPixelSize(&edit), 22);
    }

    void zoomedFontRules_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<qreal>("pointSize");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("pixelExpected");
        QTest::addColumn<qreal>("pointExpected");
        // The unit that a row does not use holds a filler. A pixel size above 0 selects pixels,
        // otherwise points count.
        QTest::newRow("pixel up") << 14 << 0.0 << 3 << 17 << -1.0;
        QTest::newRow("pixel floor") << 14 << 0.0 << -20 << 1 << -1.0;
        QTest::newRow("point up") << -1 << 10.0 << 2 << -1 << 12.0;
        QTest::newRow("point floor") << -1 << 10.0 << -9 << -1 << 1.0;
        // 10 - 30 would be -20 and is held at 1, whereas the row before reaches 1 exactly.
        QTest::newRow("point below floor") << -1 << 10.0 << -30 << -1 << 1.0;
    }

    void zoomedFontRules()
    {
        QFETCH(int, pixelSize);
        QFETCH(qreal, pointSize);
        QFETCH(int, delta);
        QFETCH(int, pixelExpected);
        QFETCH(qreal, pointExpected);
        QFont font;
        if (pixelSize > 0)
            font.setPixelSize(pixelSize);
        else
            font.setPointSizeF(pointSize);
        // A QFont holds one unit at a time and reports -1 for the other, so the zoomed font has to
        // keep the unit it was given.
        const QFont zoomed = Private::zoomedFont(font, delta);
        if (pixelExpected > 0)
            QCOMPARE(zoomed.pixelSize(), pixelExpected);
        else
            QCOMPARE(zoomed.pointSizeF(), pointExpected);
    }

    void contextMenuIsTheTextEditMenu()
    {
        QWidget window;
        auto *plain = new PlainTextEdit(&window);
        auto *browser = new TextBrowser(&window);
        plain->setPlainText(QStringLiteral("abc"));
        browser->setPlainText(QStringLiteral("abc"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Both casts are needed, since a braced list must have a single element type.
        for (QAbstractScrollArea *edit : {static_cast<QAbstractScrollArea *>(plain), static_cast<QAbstractScrollArea *>(browser)}) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(edit->viewport(), &event);
            const QList<TextEditMenu *> menus = edit->findChildren<TextEditMenu *>();
            QCOMPARE(menus.size(), 1);
            QCOMPARE(menus.first()->isPlainTextEdit(), edit == plain);
            // Still visible after sendEvent has returned, so the handler shows the menu without
            // blocking until it is closed.
            QVERIFY(menus.first()->isVisible());
            QVERIFY(menus.first()->testAttribute(Qt::WA_DeleteOnClose));
            menus.first()->close();
        }
    }
};

TMSL_TEST_MAIN(TstTextEdit)
#include "tst_text_edit.moc"
