// The bit grid of a frame: texts of headers and cells, range colours, clicks and keys, and what a
// repeated setBits keeps.
#include "widgets/bit_map_view.h"

#include "core/can/can_signal.h"
#include "kit/theme.h"
#include "tests/support/test_main.h"
#include "tests/support/theme_scope.h"

#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace tmsl;

namespace {

QString viewCell(const BitMapView &view, int row, int column, int role = Qt::DisplayRole)
{
    return view.model()->index(row, column).data(role).toString();
}

// A cell without a background yields a default brush, whose colour is black. Tests for an
// uncoloured cell therefore check that the variant is invalid instead of calling this.
QColor cellBackground(const BitMapView &view, int row, int column)
{
    return view.model()->index(row, column).data(Qt::BackgroundRole).value<QBrush>().color();
}

} // namespace

// The expected numbers rest on one mapping: row r, column c shows bit r * 8 + 7 - c, so each row
// runs from its highest bit on the left to its lowest on the right.
class TstBitMapView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test, also a failed one, so a dark theme set in one test does not change the
    // colours expected in the next.
    void cleanup() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    void headersAndCellsShowTheBytes()
    {
        BitMapView view;
        QCOMPARE(view.accessibleName(), QStringLiteral("报文位图"));
        const QByteArray data = QByteArray::fromHex("1F80");
        // Three rows but only two bytes of data: the last row has no value, so its header drops
        // the hex part and its cells show a dash.
        view.setBits(3, &data, {}, -1);
        QAbstractItemModel *model = view.model();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->columnCount(), 8);
        // A cell has no children; the model is a flat table.
        QCOMPARE(model->rowCount(model->index(0, 0)), 0);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("B7"));
        QCOMPARE(model->headerData(7, Qt::Horizontal).toString(), QStringLiteral("B0"));
        QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("字节 0 · 1F"));
        QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("字节 1 · 80"));
        QCOMPARE(model->headerData(2, Qt::Vertical).toString(), QStringLiteral("字节 2"));
        QVERIFY(!model->headerData(0, Qt::Vertical, Qt::ToolTipRole).isValid());
        // 0x1F: columns B7..B0 read 0 0 0 1 1 1 1 1.
        QCOMPARE(viewCell(view, 0, 0), QStringLiteral("0"));
        QCOMPARE(viewCell(view, 0, 3), QStringLiteral("1"));
        QCOMPARE(viewCell(view, 1, 0), QStringLiteral("1"));
        QCOMPARE(viewCell(view, 1, 7), QStringLiteral("0"));
        for (int column = 0; column < 8; ++column)
            QCOMPARE(viewCell(view, 2, column), QStringLiteral("—"));
        // Row 1, column 0 is bit 1 * 8 + 7 = 15, which is set in 0x80.
        QCOMPARE(viewCell(view, 1, 0, Qt::ToolTipRole), QStringLiteral("第 15 位 · 1"));
        QCOMPARE(model->index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

        // No data at all differs from data that is too short: each cell then shows its bit number
        // instead of a dash. Row 1, column 2 is bit 8 + 5 = 13.
        view.setBits(2, nullptr, {}, -1);
        QCOMPARE(viewCell(view, 1, 2), QStringLiteral("13"));
        QCOMPARE(viewCell(view, 1, 2, Qt::ToolTipRole), QStringLiteral("第 13 位 · 13"));
        QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("字节 0"));
    }

    void firstRangeColoursSharedBits()
    {
        BitMapView view;
        // The ranges cover bits 4 to 11 and 8 to 15, so they share 8 to 11. The earlier entry wins
        // there: bit 11 is red, and blue starts at bit 12.
        view.setBits(2, nullptr, {{4, 8, Qt::red}, {8, 8, Qt::blue}}, -1);
        QVERIFY(!view.model()->index(0, 4).data(Qt::BackgroundRole).isValid()); // bit 3
        QCOMPARE(cellBackground(view, 0, 3), QColor(Qt::red));                      // bit 4
        QCOMPARE(cellBackground(view, 1, 4), QColor(Qt::red));                      // bit 11
        QCOMPARE(cellBackground(view, 1, 3), QColor(Qt::blue));                     // bit 12
    }

    void clicksAndKeysReportTheBit()
    {
        BitMapView view;
        // The clicks are aimed with visualRect, so the view needs a size and must be on screen
        // before cell positions mean anything.
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setBits(2, nullptr, {}, -1);
        QSignalSpy bits(&view, &BitMapView::bitClicked);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(view.model()->index(1, 0)).center());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(view.model()->index(0, 7)).center());
        QCOMPARE(bits.count(), 2);
        QCOMPARE(bits.at(0).first().toInt(), 15);
        QCOMPARE(bits.at(1).first().toInt(), 0);

        // Keys act on the current cell, here bit 8 + 6 = 14. Making it current must not report a
        // bit by itself: the count rises from 2 to 4 through the two keys alone.
        view.setCurrentIndex(view.model()->index(1, 1));
        QTest::keyClick(&view, Qt::Key_Space);
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(bits.count(), 4);
        QCOMPARE(bits.at(2).first().toInt(), 14);
    }

    void sameByteCountKeepsTheCurrentCell()
    {
        BitMapView view;
        view.setBits(4, nullptr, {}, -1);
        view.setCurrentIndex(view.model()->index(2, 3));
        const QByteArray data = QByteArray::fromHex("00112233");
        // Still four rows, only with data now, so the current cell has to survive the update.
        view.setBits(4, &data, {}, -1);
        QCOMPARE(view.currentIndex(), view.model()->index(2, 3));
        // With a fifth row the old current cell must be gone; whether none or another cell is
        // current is left open.
        view.setBits(5, &data, {}, -1);
        QVERIFY(!view.currentIndex().isValid() || view.currentIndex() != view.model()->index(2, 3));
    }

    void focusBitScrollsOnlyInsideTheFrame()
    {
        BitMapView view;
        view.resize(400, 120);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Forty bytes hold bits 0 to 319, so 320 is the first one past the end. Like the negative
        // number below, it must leave the view at the top.
        view.setBits(40, nullptr, {}, 40 * 8);
        QCOMPARE(view.verticalScrollBar()->value(), 0);
        view.setBits(40, nullptr, {}, -5);
        QCOMPARE(view.verticalScrollBar()->value(), 0);
        // Bit 312 lies in byte 39, the last row, which a view 120 pixels high cannot show without
        // scrolling.
        view.setBits(40, nullptr, {}, 39 * 8);
        QVERIFY(view.verticalScrollBar()->value() > 0);
        // Bit 3 has no cell in an empty grid, so the request to show it must be ignored.
        view.setBits(0, nullptr, {}, 3);
        QCOMPARE(view.model()->rowCount(), 0);
        view.setBits(-2, nullptr, {}, 0);
        QCOMPARE(view.model()->rowCount(), 0);
    }

    void motorolaSignalColoursItsBits()
    {
        CanSignalDef signal;
        // Motorola order starts at the most significant bit and goes on at the top of the next
        // byte. From bit 7, twelve bits are 7 to 0 and then 15 to 12: all of row 0 and columns 0
        // to 3 of row 1.
        signal.startBit = 7;
        signal.length = 12;
        signal.motorola = true;
        BitMapView view;
        view.setCanSignal(2, nullptr, &signal, -1);
        const QColor field(0xCFEFE9);
        for (int column = 0; column < 8; ++column)
            QCOMPARE(cellBackground(view, 0, column), field);
        for (int column = 0; column < 4; ++column)
            QCOMPARE(cellBackground(view, 1, column), field);
        QVERIFY(!view.model()->index(1, 4).data(Qt::BackgroundRole).isValid());

        // A null signal must also remove the colours left by the previous call.
        view.setCanSignal(2, nullptr, nullptr, -1);
        QVERIFY(!view.model()->index(0, 0).data(Qt::BackgroundRole).isValid());

        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Dark);
        // The signal is set again after the theme change, so this checks the colour chosen at the
        // call, not that a view recolours itself.
        view.setCanSignal(2, nullptr, &signal, -1);
        QCOMPARE(cellBackground(view, 1, 0), QColor(0x214B49));
        // A negative byte count is an empty grid, never a negative row count.
        view.setCanSignal(-3, nullptr, &signal, 0);
        QCOMPARE(view.model()->rowCount(), 0);
    }

    void paintedCellsShowTheRangeColour_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void paintedCellsShowTheRangeColour()
    {
        QFETCH(bool, dark);
        // Set before the view is built, so that it is created and painted under the theme being
        // tested; cleanup() returns to the light one.
        tmsl::test::setKitTheme(dark);
        BitMapView view;
        view.resize(420, 160);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QColor colour(0x3366CC);
        view.setBits(2, nullptr, {BitRange{8, 8, colour}}, -1);
        // Looks at real pixels, because a correct background role in the model does not prove that
        // the cell is painted with it.
        const QImage image = view.viewport()->grab().toImage();
        const QRect first = view.visualRect(view.model()->index(1, 2));
        // Three pixels from the left edge at mid-height lies in the cell's background, clear of
        // the centred text. This cell is bit 13, inside the range 8 to 15; the plain one below is
        // bit 5.
        QCOMPARE(image.pixelColor(first.left() + 3, first.center().y()), colour);
        const QRect plain = view.visualRect(view.model()->index(0, 2));
        QVERIFY(image.pixelColor(plain.left() + 3, plain.center().y()) != colour);
    }
};

TMSL_TEST_MAIN(TstBitMapView)
#include "tst_bit_map_view.moc"
