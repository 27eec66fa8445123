/*
 * Checks ChartHeader, which shows a chart's title and its name and value entries, by its layout,
 * size hints, mouse presses and painted pixels. Expected positions are worked out from font
 * metrics by the helpers at the top, so the numbers hold for whatever font the machine supplies.
 * places() is the common ground: a test asks it for rectangles, then sends a press or reads pixels
 * there. setEntries() has to run before that, because it also fills the remembered widths that
 * layout, drawing and hit testing go by.
 */
#include "tests/kit/support/kit_test.h"
#include "tests/support/mouse_events.h"
#include "tests/support/test_main.h"
#include "widgets/chart_header.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

using namespace tmsl;
using tmsl::test::sendMouse;
using Entry = ChartHeader::Entry;

namespace {

// Starts from a copy of the widget's own font and changes just the point size, so the measurements
// follow the font the header is given.
QFont sizedFont(const QWidget &widget, double points)
{
    QFont font = widget.font();
    font.setPointSizeF(points);
    return font;
}

// One row is as tall as the taller of the title font (10 points) and the entry font (9 points),
// rounded up to a whole pixel, plus 6. A font height of 15.2, for example, gives 16 + 6 = 22.
double lineHeightOf(const QWidget &widget)
{
    return std::ceil(std::max(QFontMetricsF(sizedFont(widget, 10)).height(), QFontMetricsF(sizedFont(widget, 9)).height()))
           + 6;
}

// This is the text alone: an entry's rectangle is 26 pixels wider, the room in front of its text.
double entryAdvance(const QWidget &widget, const QString &text)
{
    return QFontMetricsF(sizedFont(widget, 9)).horizontalAdvance(text);
}

Entry headerEntry(const QString &name, const QString &value, const QColor &color = QColor(0, 120, 212), bool visible = true)
{
    return Entry{name, value, color, false, visible};
}

// Counts the layout requests the header's geometry updates post to its parent.
class LayoutRequests : public QObject {
public:
    int count = 0;
    // The base class returns false, so the parent still receives each request and lays itself out
    // as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TstChartHeader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function, and again before each data row, so every case
    // starts from a reset kit.
    void init() { LumoraQt::test::resetKit(); }

    void emptyHeaderHasNoHeight()
    {
        ChartHeader header;
        QCOMPARE(header.places(500).height, 0);
        QVERIFY(header.places(500).title.isEmpty());
        // The right margin of 8 is added even when there is no content to the left of it.
        QCOMPARE(header.sizeHint(), QSize(8, 0));
        QCOMPARE(header.minimumSizeHint(), QSize(0, 0));
        QCOMPARE(header.textColor, QColor(0x20, 0x20, 0x20));
        QCOMPARE(header.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(header.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
        QVERIFY(header.sizePolicy().hasHeightForWidth());
        QVERIFY(header.hasHeightForWidth());
    }

    void titleAloneStartsAtEightTwo()
    {
        ChartHeader header;
        header.title = QStringLiteral("温度曲线");
        const double lineHeight = lineHeightOf(header);
        const ChartHeader::Layout layout = header.places(500);
        QCOMPARE(layout.title.topLeft(), QPointF(8, 2));
        QCOMPARE(layout.title.height(), lineHeight);
        QCOMPARE(layout.title.width(), QFontMetricsF(sizedFont(header, 10)).horizontalAdvance(header.title));
        QVERIFY(layout.entries.isEmpty());
        // The single row has 2 pixels above it and 2 below, hence the 4.
        QCOMPARE(layout.height, int(lineHeight + 4));
        QCOMPARE(header.heightForWidth(500), layout.height);
        // The left margin of 8 is repeated on the right, after the text's edge is rounded up so
        // that no fraction is cut off. A right edge of 70.3 gives 71 + 8 = 79.
        QCOMPARE(header.sizeHint().width(), int(std::ceil(layout.title.right())) + 8);
    }

    void entriesFollowTheTitleWithTheirGaps()
    {
        ChartHeader header;
        header.title = QStringLiteral("Chart");
        header.setEntries({headerEntry(QStringLiteral("温度"), QStringLiteral("25.30")),
                           headerEntry(QStringLiteral("Pressure"), QStringLiteral("-1234567.125"))});
        // The first width leaves room for a typical value; a longer value widens it.
        QCOMPARE(header.widths.at(0), entryAdvance(header, QStringLiteral("温度 -0000.00")));
        QCOMPARE(header.widths.at(1), entryAdvance(header, QStringLiteral("Pressure -1234567.125")));
        // 2000 pixels keep both entries on the first row, which the gap checks below rely on.
        const ChartHeader::Layout layout = header.places(2000);
        QCOMPARE(layout.entries.size(), 2);
        QCOMPARE(layout.entries.at(0).left(), layout.title.right() + 20);
        QCOMPARE(layout.entries.at(0).width(), 26 + header.widths.at(0));
        QCOMPARE(layout.entries.at(1).left(), layout.entries.at(0).right() + 14);
        QCOMPARE(layout.entries.at(1).top(), 2.0);
        QCOMPARE(header.sizeHint().width(), int(std::ceil(layout.entries.at(1).right())) + 8);
    }

    // At 40 pixels not even the first entry fits. It stays on the first row all the same, as
    // moving it down would leave an empty row and gain no room; the second entry then wraps to the
    // left margin.
    void overWideFirstItemStaysOnTheFirstRow()
    {
        ChartHeader header;
        header.setEntries({headerEntry(QStringLiteral("a very long curve name indeed"), QStringLiteral("1")),
                           headerEntry(QStringLiteral("b"), QStringLiteral("2"))});
        const double lineHeight = lineHeightOf(header);
        const ChartHeader::Layout layout = header.places(40);
        QCOMPARE(layout.entries.at(0).topLeft(), QPointF(8, 2));
        QCOMPARE(layout.entries.at(1).topLeft(), QPointF(8, 2 + lineHeight));
        QCOMPARE(layout.height, int(2 * lineHeight + 4));
    }

    // Follows one header through a real layout. A longer value must widen its entry, push the next
    // one to a second row and make the parent lay out again; a shorter value afterwards must
    // change nothing, so the entries do not jump about as values change length.
    void longerValueWidensAndWrapsShorterKeepsTheWidth()
    {
        QWidget parent;
        auto *column = new QVBoxLayout(&parent);
        auto *header = new ChartHeader(&parent);
        column->addWidget(header);
        // The stretch takes up the spare height, so the header gets just the height it asks for at
        // its width.
        column->addStretch();
        header->setEntries({headerEntry(QStringLiteral("A"), QStringLiteral("1.00")), headerEntry(QStringLiteral("B"), QStringLiteral("2.00"))});
        // Room for both entries on one row and a little more.
        const ChartHeader::Layout oneRow = header->places(100000);
        // 8 is the right margin and 10 the slack, little enough for the longer value below to use
        // up.
        const int width = int(std::ceil(oneRow.entries.at(1).right())) + 8 + 10;
        // The column's margins are added so that the header itself ends up exactly this wide.
        parent.resize(width + column->contentsMargins().left() + column->contentsMargins().right(), 300);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QCOMPARE(header->width(), width);
        const int oneRowHeight = header->height();
        QCOMPARE(oneRowHeight, oneRow.height);

        LayoutRequests requests;
        parent.installEventFilter(&requests);
        const double before = header->widths.at(0);
        header->setEntries({headerEntry(QStringLiteral("A"), QStringLiteral("123456789.123")), headerEntry(QStringLiteral("B"), QStringLiteral("2.00"))});
        QVERIFY(header->widths.at(0) > before);
        QCOMPARE(header->places(width).entries.at(1).topLeft(), QPointF(8, 2 + lineHeightOf(*header)));
        // Layout requests are posted, not handled at once, so the request and the new height are
        // both waited for.
        QTRY_VERIFY(requests.count > 0);
        QTRY_VERIFY(header->height() > oneRowHeight);

        const double widened = header->widths.at(0);
        // Drains requests still queued from the widening, so that the next count belongs to the
        // shorter value alone.
        QApplication::processEvents();
        requests.count = 0;
        header->setEntries({headerEntry(QStringLiteral("A"), QStringLiteral("1")), headerEntry(QStringLiteral("B"), QStringLiteral("2.00"))});
        // Delivers a request if one was posted; without this the count would be 0 whatever the
        // header did.
        QApplication::processEvents();
        QCOMPARE(header->widths.at(0), widened);
        QCOMPARE(requests.count, 0);
        parent.removeEventFilter(&requests);
    }

    // The number of widths, not of entries, decides how many entries take part. With two widths
    // for three entries, the third must drop out of layout, drawing and hit testing alike.
    void trimmedWidthsLayOutDrawAndHitOnlyTheFirstEntries()
    {
        ChartHeader header;
        header.resize(2000, 40);
        const QColor third(0, 200, 0);
        header.setEntries({headerEntry(QStringLiteral("A"), QStringLiteral("1"), QColor(200, 0, 0)),
                           headerEntry(QStringLiteral("B"), QStringLiteral("2"), QColor(0, 0, 200)),
                           headerEntry(QStringLiteral("C"), QStringLiteral("3"), third)});
        // Taken before the cut, since places() no longer reports this rectangle afterwards.
        const QRectF thirdRect = header.places(2000).entries.at(2);
        QList<int> toggled;
        header.onToggle = [&](int index) { toggled.append(index); };

        header.widths.resize(2);
        QCOMPARE(header.places(2000).entries.size(), 2);
        sendMouse(&header, QEvent::MouseButtonPress, thirdRect.center(), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(toggled.isEmpty());
        const QImage image = LumoraQt::test::renderPainted(&header);
        // A QColor built from a QRgb drops the alpha, so alpha is looked at separately and fully
        // transparent pixels pass.
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y)
                QVERIFY(QColor(image.pixel(x, y)) != third || qAlpha(image.pixel(x, y)) == 0);
        }
        // The next setEntries remembers them again.
        header.setEntries(header.entries);
        QCOMPARE(header.places(2000).entries.size(), 3);
    }

    void pressesAreAcceptedAndOnlyEntriesToggle_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("button");
        QTest::addColumn<QList<int>>("toggled");
        QTest::newRow("left on entry 1") << QStringLiteral("entry 1") << int(Qt::LeftButton) << QList<int>{1};
        QTest::newRow("left on entry 0") << QStringLiteral("entry 0") << int(Qt::LeftButton) << QList<int>{0};
        QTest::newRow("left between entries") << QStringLiteral("gap") << int(Qt::LeftButton) << QList<int>{};
        QTest::newRow("left on the title") << QStringLiteral("title") << int(Qt::LeftButton) << QList<int>{};
        QTest::newRow("right on entry 1") << QStringLiteral("entry 1") << int(Qt::RightButton) << QList<int>{};
        QTest::newRow("left below everything") << QStringLiteral("below") << int(Qt::LeftButton) << QList<int>{};
    }

    // Each press must be accepted, even with the right button or where it hits nothing, while
    // onToggle gets an index just for a left press on an entry.
    void pressesAreAcceptedAndOnlyEntriesToggle()
    {
        QFETCH(QString, target);
        QFETCH(int, button);
        QFETCH(QList<int>, toggled);
        ChartHeader header;
        header.resize(1000, 100);
        header.title = QStringLiteral("Chart");
        header.setEntries({headerEntry(QStringLiteral("A"), QStringLiteral("1")), headerEntry(QStringLiteral("B"), QStringLiteral("2"))});
        const ChartHeader::Layout layout = header.places(1000);
        // The gap case aims 7 pixels past entry 0, the middle of the 14 between entries. The last
        // case aims at y 90, far below the single row.
        QPointF point;
        if (target == QLatin1String("entry 0"))
            point = layout.entries.at(0).center();
        else if (target == QLatin1String("entry 1"))
            point = layout.entries.at(1).center();
        else if (target == QLatin1String("gap"))
            point = QPointF(layout.entries.at(0).right() + 7, layout.entries.at(0).center().y());
        else if (target == QLatin1String("title"))
            point = layout.title.center();
        else
            point = QPointF(50, 90);
        QList<int> calls;
        header.onToggle = [&](int index) { calls.append(index); };
        const auto pressed = Qt::MouseButton(button);
        QVERIFY(sendMouse(&header, QEvent::MouseButtonPress, point, pressed, pressed));
        QCOMPARE(calls, toggled);
        // Without a toggle set, a click on an entry is harmless.
        header.onToggle = nullptr;
        QVERIFY(sendMouse(&header, QEvent::MouseButtonPress, layout.entries.at(0).center(), Qt::LeftButton,
                          Qt::LeftButton));
    }

    // Entry 0 is hidden and red, entry 1 shown and blue, so a swatch in the text colour shows that
    // the hidden entry has given up its own.
    void hiddenEntryIsGreyedWhateverItsColour()
    {
        ChartHeader header;
        header.resize(600, 40);
        header.textColor = QColor(0x20, 0x20, 0x20);
        header.setEntries({headerEntry(QStringLiteral("MMMM"), QStringLiteral("8888"), QColor(255, 0, 0), false),
                           headerEntry(QStringLiteral("NNNN"), QStringLiteral("8888"), QColor(0, 0, 255), true)});
        const ChartHeader::Layout layout = header.places(600);
        const QImage image = LumoraQt::test::renderPainted(&header);
        // Reads one pixel inside the swatch, in the row that holds the vertical middle or ends at
        // it: a middle of 13.5 gives row 13, a middle of 13 gives row 12.
        const auto swatchPixel = [&](const QRectF &rect) {
            const double middle = rect.y() + rect.height() / 2;
            return image.pixelColor(int(rect.x()) + 10, int(std::ceil(middle)) - 1);
        };
        const QColor hiddenSwatch = swatchPixel(layout.entries.at(0));
        QCOMPARE(hiddenSwatch.alpha(), 82);
        QVERIFY2(LumoraQt::test::sameColor(QColor(hiddenSwatch.red(), hiddenSwatch.green(), hiddenSwatch.blue()),
                                           QColor(0x20, 0x20, 0x20), 3),
                 qPrintable(LumoraQt::test::colorText(hiddenSwatch)));
        QCOMPARE(swatchPixel(layout.entries.at(1)), QColor(0, 0, 255));

        // The fully covered pixels of the hidden entry's text carry alpha 86, the shown one's 255.
        const auto strongestAlpha = [&](const QRectF &rect) {
            int strongest = 0;
            for (int x = int(rect.x()) + 26; x < int(rect.right()); ++x) {
                for (int y = int(rect.top()); y < int(rect.bottom()); ++y)
                    strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
            }
            return strongest;
        };
        QCOMPARE(strongestAlpha(layout.entries.at(0)), 86);
        QCOMPARE(strongestAlpha(layout.entries.at(1)), 255);
    }

    // Goes by the ink: the rightmost painted column has to lie about as far out as the typed text
    // is long.
    void markupIsDrawnAsTyped()
    {
        ChartHeader header;
        header.resize(1000, 40);
        const QString name = QStringLiteral("<b>A</b>&amp;<br>");
        header.setEntries({headerEntry(name, QStringLiteral("1"))});
        const QRectF rect = header.places(1000).entries.at(0);
        const QImage image = LumoraQt::test::renderPainted(&header);
        int rightmost = 0;
        for (int x = int(rect.x()) + 26; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (qAlpha(image.pixel(x, y)) > 0)
                    rightmost = x;
            }
        }
        // Rendered as rich text it would be "A&" and a line break: far narrower.
        const double typed = entryAdvance(header, name + QStringLiteral(" 1"));
        // The factor 0.9 leaves room for the last glyph's ink ending short of its advance.
        QVERIFY2(rightmost - (rect.x() + 26) > 0.9 * typed, QByteArray::number(rightmost));
    }
};

// A Q_OBJECT class declared in a source file needs its moc output included after it, which the
// last line does.
TMSL_TEST_MAIN(TstChartHeader)
#include "tst_chart_header.moc"
