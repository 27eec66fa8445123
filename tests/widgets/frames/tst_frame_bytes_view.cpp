// The byte kinds' colours, the envelope spans, the byte grid (ownership, selection, coverage lines,
// clicks, wheel), the byte/bit diagram and the coverage text lines.
#include "widgets/frames/frame_bytes_view.h"

#include "kit/color.h"
#include "kit/label/label.h"
#include "kit/pivot/segmented_widget.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/mouse_events.h"
#include "tests/support/test_main.h"
#include "tests/support/theme_scope.h"
#include "widgets/bit_map_view.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace tmsl;
using LumoraQt::test::pixelAt;
using LumoraQt::test::sameColor;

namespace {

// Tests the drawing and text that explain a byte frame: colours per byte kind, spans for the
// frame's envelope, the clickable byte grid, the byte/bit diagram and the coverage text. A
// HexFrameLayout and the frame's length decide where header, length, checksum and footer lie; a
// list of spans, such as those made by span, says who owns each byte. The grid tests read
// ownership through displayedSpan and check the painting by sampling pixels at fixed places,
// counting on cells 60 px wide. Selecting or marking in the grid also steers the bit map, which
// FrameDiagram shows in place of the grid.
FrameByteSpan span(const QString &key, qint64 offset, qint64 length, FrameByteKind kind, int tint = 0)
{
    return {key, key.isEmpty() ? QStringLiteral("?") : key.toUpper(), offset, length, kind, tint};
}

// Header 2, a 1-byte length field at 2, checksum 2 over bytes 3.. and footer 1.
HexFrameLayout fullLayout()
{
    // In a 10-byte frame this puts the header at 0 and 1, the length at 2, the checksum at 7 and 8
    // and the footer at 9, and leaves bytes 3 to 6 as content. The envelope takes 6 bytes, so a
    // shorter frame does not fit the layout.
    HexFrameLayout layout;
    layout.headerSize = 2;
    layout.lengthOffset = 2;
    layout.lengthSize = 1;
    layout.checksumSize = 2;
    layout.checksumStart = 3;
    layout.footerSize = 1;
    layout.checksum = HexChecksum::Crc16Modbus;
    return layout;
}

// A one-byte header, then content, then a one-byte sum as the last byte. In AA 01 02 03 the sum is
// byte 3 and covers bytes 1 and 2. There is no length field, so no length coverage arises.
HexFrameLayout checksumOnlyLayout()
{
    HexFrameLayout layout;
    layout.headerSize = 1;
    layout.checksumSize = 1;
    layout.checksumStart = 1;
    layout.checksum = HexChecksum::Sum;
    return layout;
}

// A point inside byte b's cell, clear of its texts and its outline.
QPoint cellInside(int b)
{
    // Byte 3, for example, gives x = 3 * 60 + 9 = 189. This holds only while the grid is scrolled
    // to the start.
    return {b * 60 + 9, 50};
}

// Sets the width alone, because the view decides its own height and the tests check it.
void showView(FrameBytesView &view, int width)
{
    view.resize(width, view.height());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
}

QPoint cellOutline(int b)
{
    // Two pixels from the cell's left edge, where the selection outline runs: byte 1 gives (62,
    // 45). Unselected, the point shows the byte's fill.
    return {b * 60 + 2, 45};
}

} // namespace

class TstFrameBytesView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test, also a failed one, so a dark theme does not leak into the next.
    void cleanup() { tmsl::test::setKitTheme(false); }

    void kindColoursFollowTheTable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("tint");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("colour");
        // Kind 4, the field, is missing here because its colour depends on the tint; it has its
        // own rows below.
        const struct {
            int kind;
            const char *light;
            const char *dark;
        } kinds[] = {{0, "#e8ecef", "#393e44"}, {1, "#d7effa", "#244956"}, {2, "#f9e9a9", "#544825"},
                     {3, "#ede1f8", "#4b3a5d"}, {5, "#fbe1d3", "#593d33"}, {6, "#e0e7fa", "#384463"},
                     {7, "#ebebeb", "#414144"}};
        for (const auto &row : kinds) {
            QTest::addRow("kind %d light", row.kind) << row.kind << 0 << false << QString(row.light);
            QTest::addRow("kind %d dark", row.kind) << row.kind << 0 << true << QString(row.dark);
        }
        QTest::newRow("field tint 0 light") << 4 << 0 << false << "#d6eedd";
        QTest::newRow("field tint 5 light") << 4 << 5 << false << "#e7e1fa";
        // Six field colours are used in turn: tint 6 gives 6 % 6 = 0 and tint 13 gives 13 % 6 = 1.
        QTest::newRow("field tint 6 wraps to 0") << 4 << 6 << false << "#d6eedd";
        QTest::newRow("field tint 13 wraps to 1") << 4 << 13 << false << "#cfefe9";
        QTest::newRow("field tint 0 dark") << 4 << 0 << true << "#2c493d";
        QTest::newRow("field tint 5 dark") << 4 << 5 << true << "#463d5d";
        QTest::newRow("field tint 6 dark") << 4 << 6 << true << "#2c493d";
        QTest::newRow("field tint 13 dark") << 4 << 13 << true << "#214b49";
        QTest::newRow("non-field kinds ignore the tint") << 1 << 3 << false << "#d7effa";
        // A negative tint gets the colour of kind 0. It has to be caught before the wrap, since -7
        // % 6 is -1 in C++ and no valid index.
        QTest::newRow("field without a place is neutral light") << 4 << -1 << false << "#e8ecef";
        QTest::newRow("field without a place is neutral dark") << 4 << -7 << true << "#393e44";
    }
    void kindColoursFollowTheTable()
    {
        QFETCH(int, kind);
        QFETCH(int, tint);
        QFETCH(bool, dark);
        QFETCH(QString, colour);
        tmsl::test::setKitTheme(dark);
        const QColor actual = frameByteColor(FrameByteKind(kind), tint);
        QCOMPARE(actual.name(), colour);
        // QColor::name leaves out the alpha, so opacity needs its own check.
        QCOMPARE(actual.alpha(), 255);
    }

    void markerCarriesItsKindAndFollowsTheTheme()
    {
        QWidget parent;
        QLabel *marker = frameByteMarker(&parent, FrameByteKind::Field, 1);
        QCOMPARE(marker->size(), QSize(10, 10));
        QCOMPARE(marker->styleSheet(), QStringLiteral("background: #cfefe9; border-radius: 2px;"));
        // A later re-colouring is what the theme follow-up keeps.
        setFrameByteMarker(marker, FrameByteKind::Checksum, 0);
        // Kind and tint are kept on the label as integer properties, and the second call replaces
        // both.
        QCOMPARE(marker->property("byteKind").toInt(), 5);
        QCOMPARE(marker->property("byteTint").toInt(), 0);
        tmsl::test::setKitTheme(true);
        // The dark checksum colour. The dark field colour here would mean that the theme change
        // went back to the kind given at creation.
        QCOMPARE(marker->styleSheet(), QStringLiteral("background: #593d33; border-radius: 2px;"));
    }

    void envelopeSpansSitAtTheLayoutsPlaces()
    {
        // Footer and checksum are placed from the end of the frame: 10 - 1 = 9 for the footer,
        // then 9 - 2 = 7 for the checksum.
        const QList<FrameByteSpan> spans = frameEnvelopeSpans(fullLayout(), 10);
        QCOMPARE(spans.size(), 4);
        const QList<std::pair<qint64, qint64>> places{{0, 2}, {2, 1}, {7, 2}, {9, 1}};
        const QStringList keys{"header", "length", "checksum", "footer"};
        const QStringList labels{"帧头", "长度", "校验", "帧尾"};
        const QList<FrameByteKind> kinds{FrameByteKind::Header, FrameByteKind::Length, FrameByteKind::Checksum,
                                         FrameByteKind::Footer};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(spans[i].key, keys[i]);
            QCOMPARE(spans[i].label, labels[i]);
            // The extra brackets are needed because the macro would split the braces' content at
            // its comma.
            QCOMPARE((std::pair{spans[i].offset, spans[i].length}), places[i]);
            QCOMPARE(spans[i].kind, kinds[i]);
            QCOMPARE(spans[i].tint, 0);
        }

        // A layout without parts still yields four spans, of length 0, so a part's index does not
        // depend on the layout.
        const QList<FrameByteSpan> bare = frameEnvelopeSpans(HexFrameLayout(), 6);
        QCOMPARE(bare.size(), 4);
        for (const FrameByteSpan &part : bare)
            QCOMPARE(part.length, 0);
    }

    void earlierSpanOwnsAnOverlappedByte()
    {
        FrameBytesView view;
        showView(view, 600);
        // "a" covers bytes 1 and 2 and "b" covers 2 to 4. Byte 2 lies in both and goes to "a", the
        // earlier in the list.
        view.setFrame(QByteArray(6, '\x11'),
                      {span("a", 1, 2, FrameByteKind::Length), span("b", 2, 3, FrameByteKind::Footer)}, HexFrameLayout());
        QCOMPARE(view.displayedSpan(2), 0);
        QCOMPARE(view.displayedSpan(3), 1);
        QCOMPARE(view.displayedSpan(0), -1);
        QVERIFY(sameColor(pixelAt(view.viewport(), cellInside(2)), frameByteColor(FrameByteKind::Length, 0)));
        QVERIFY(sameColor(pixelAt(view.viewport(), cellInside(3)), frameByteColor(FrameByteKind::Footer, 0)));
        // A byte without a span, index -1, is painted like plain data.
        QVERIFY(sameColor(pixelAt(view.viewport(), cellInside(0)), frameByteColor(FrameByteKind::Data, 0)));
    }

    void spansAreClippedToTheFrame()
    {
        FrameBytesView view;
        // "neg" covers -3 to 1 and is cut to bytes 0 and 1. "huge" starts at 1 with the largest
        // qint64 as its length, so adding offset and length would overflow; the clipping has to
        // manage without that sum.
        view.setFrame(QByteArray(4, '\0'),
                      {span("neg", -3, 5, FrameByteKind::Header), span("far", 3, 100, FrameByteKind::Footer),
                       span("huge", 1, std::numeric_limits<qint64>::max(), FrameByteKind::Padding)},
                      HexFrameLayout());
        QCOMPARE(view.displayedSpan(0), 0);
        QCOMPARE(view.displayedSpan(1), 0);
        // "huge" also reaches bytes 1 and 3, but earlier spans own them, which leaves it byte 2.
        QCOMPARE(view.displayedSpan(2), 2);
        QCOMPARE(view.displayedSpan(3), 1);
        QCOMPARE(view.displayedSpan(4), -1);
    }

    void selectedFieldInsideTheHeaderOnlyOutlinesIt()
    {
        FrameBytesView view;
        showView(view, 600);
        view.setFrame(QByteArray::fromHex("AA55010203"),
                      {span("header", 0, 2, FrameByteKind::Header), span("f", 1, 3, FrameByteKind::Field, 2)},
                      HexFrameLayout());
        // Parts are selected by their span's key. displayedSpan tells who colours a byte,
        // selectedSpan whether the selection outlines it, and the two may differ.
        view.selectPart("f");
        // Byte 1 belongs to the header: its colour stays, the selection only outlines it.
        QCOMPARE(view.displayedSpan(1), 0);
        QCOMPARE(view.selectedSpan(1), 1);
        QVERIFY(sameColor(pixelAt(view.viewport(), cellInside(1)), frameByteColor(FrameByteKind::Header, 0)));
        QVERIFY(sameColor(pixelAt(view.viewport(), cellOutline(1)), LumoraQt::themeColor()));
        // Byte 2 is the field's own: field colour and outline.
        QCOMPARE(view.displayedSpan(2), 1);
        QVERIFY(sameColor(pixelAt(view.viewport(), cellInside(2)), frameByteColor(FrameByteKind::Field, 2)));
        // Byte 0 is not selected: no outline.
        QVERIFY(sameColor(pixelAt(view.viewport(), cellOutline(0)), frameByteColor(FrameByteKind::Header, 0)));
    }

    void selectingPaintsOverPlainDataBytes()
    {
        FrameBytesView view;
        // "d" comes first and covers the whole frame, so by list order alone "f" would never show.
        view.setFrame(QByteArray(4, '\0'), {span("d", 0, 4, FrameByteKind::Data), span("f", 1, 2, FrameByteKind::Field, 3)},
                      HexFrameLayout());
        QCOMPARE(view.displayedSpan(1), 0);
        view.selectPart("f");
        // Plain data gives way to the selected part, unlike the header in the test above. Byte 3
        // lies outside "f" and stays data.
        QCOMPARE(view.displayedSpan(1), 1);
        QCOMPARE(view.displayedSpan(3), 0);
        // A new frame keeps the selection and the mark.
        view.markRange(2, 1);
        // The view's own spans are passed back in, so the key "f" still exists in the new frame.
        view.setFrame(QByteArray(4, '\1'), view.spans(), HexFrameLayout());
        QCOMPARE(view.selectedPart(), QStringLiteral("f"));
        // With both a selection and a mark set, the selection is the one highlighted.
        QCOMPARE(view.highlightedSpan().key, QStringLiteral("f"));
        // An empty key clears the selection, which brings the mark from before the new frame to
        // the front.
        view.selectPart(QString());
        const FrameByteSpan mark = view.highlightedSpan();
        QCOMPARE((std::pair{mark.offset, mark.length}), (std::pair<qint64, qint64>{2, 1}));
        QCOMPARE(mark.kind, FrameByteKind::Field);
        QCOMPARE(mark.tint, 1);
    }

    void heightAndCoverageLines()
    {
        FrameBytesView view;
        QCOMPARE(view.height(), 78);
        QCOMPARE(view.objectName(), QStringLiteral("frameBytesView"));
        QCOMPARE(view.accessibleName(), QStringLiteral("字节布局"));
        showView(view, 800);
        QSignalSpy changed(&view, &FrameBytesView::diagramChanged);
        view.setFrame(QByteArray::fromHex("AA5507010203040506FF"), {}, fullLayout());
        // One setFrame call announces one change, although spans, layout and height change
        // together.
        QCOMPARE(changed.count(), 1);
        // 7 px more than the empty view: both coverages are present, and the second line needs its
        // own room.
        QCOMPARE(view.height(), 85);
        QCOMPARE(view.accessibleDescription(), QStringLiteral("AA 55 07 01 02 03 04 05 06 FF"));
        // The range is offset 3 with length 4, so bytes 3 to 6. It ends before the checksum at
        // byte 7.
        QCOMPARE(view.lengthCoverage(), (FrameByteRange{3, 4}));
        QCOMPARE(view.checksumCoverage(), (FrameByteRange{3, 4}));

        view.setFrame(QByteArray::fromHex("AA010203"), {}, checksumOnlyLayout());
        // A single coverage line fits into the basic height.
        QCOMPARE(view.height(), 78);
        QVERIFY(!view.lengthCoverage());
        // The checksum covers bytes 1 and 2; with no length line it takes the upper line.
        const QColor pen = QColor(0xBB571F);
        // x = 90 is the middle of byte 1's cell (60 + 30). The upper line lies at y = 67 and the
        // lower at 74, the same 7 px by which two lines raise the height.
        QVERIFY2(sameColor(pixelAt(view.viewport(), {90, 67}), pen),
                 qPrintable(LumoraQt::test::colorText(pixelAt(view.viewport(), {90, 67}))));
        QVERIFY(!sameColor(pixelAt(view.viewport(), {90, 74}), pen));

        // A frame too short for its layout has no coverages.
        view.setFrame(QByteArray::fromHex("AA55"), {}, fullLayout());
        QVERIFY(!view.lengthCoverage());
        QVERIFY(!view.checksumCoverage());
        // The height returns to the basic one too, so nothing of the longer frame before it
        // lingers.
        QCOMPARE(view.height(), 78);
    }

    void clickActivatesTheDisplayedPart()
    {
        FrameBytesView view;
        showView(view, 600);
        view.setFrame(QByteArray(4, '\0'), {span("", 0, 1, FrameByteKind::Padding), span("f", 2, 2, FrameByteKind::Field)},
                      HexFrameLayout());
        // The recorder notes the order across different signals; the spies further down count them
        // and hold their arguments.
        LumoraQt::test::SignalRecorder recorder;
        recorder.record(&view, &FrameBytesView::byteClicked);
        recorder.record(&view, &FrameBytesView::partClicked);
        recorder.record(&view, &FrameBytesView::diagramChanged);
        // x = 30 hits byte 0, whose span has an empty key. The byte is reported, but there is no
        // part to select, so neither partClicked nor diagramChanged follows.
        test::pressLeft(view.viewport(), {30, 40});
        QCOMPARE(recorder.names(), QStringList{"byteClicked"});
        recorder.clear();

        QSignalSpy bytes(&view, &FrameBytesView::byteClicked);
        QSignalSpy parts(&view, &FrameBytesView::partClicked);
        // 190 / 60 gives byte 3, the second byte of "f", so the whole part is selected.
        test::pressLeft(view.viewport(), {190, 10});
        QCOMPARE(bytes.count(), 1);
        QCOMPARE(bytes.first().first().toInt(), 3);
        QCOMPARE(parts.count(), 1);
        QCOMPARE(parts.first().first().toString(), QStringLiteral("f"));
        QCOMPARE(view.selectedPart(), QStringLiteral("f"));
        // diagramChanged comes before partClicked: the selection is already in place when a slot
        // of partClicked runs.
        QCOMPARE(recorder.names(), (QStringList{"byteClicked", "diagramChanged", "partClicked"}));

        // Below the cells and past the frame's end nothing is clicked.
        test::pressLeft(view.viewport(), {190, 70});
        // 400 / 60 gives byte 6, but the frame ends at byte 3.
        test::pressLeft(view.viewport(), {400, 30});
        QCOMPARE(bytes.count(), 1);
    }

    void wheelScrollsOnlyALongFrame()
    {
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *view = new FrameBytesView(&page);
        layout->addWidget(view);
        page.resize(300, 100);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        QWheelEvent empty(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &empty);
        // With nothing to scroll the event must stay unaccepted, so that the page around the view
        // can use it.
        QVERIFY(!empty.isAccepted());

        // 100 cells of 60 px make 6000 px, far more than the 300 px page.
        view->setFrame(QByteArray(100, '\0'), {}, HexFrameLayout());
        QVERIFY(view->horizontalScrollBar()->maximum() > 0);
        view->horizontalScrollBar()->setValue(600);
        QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &up);
        QVERIFY(up.isAccepted());
        // One notch of 120 moves the view 120 px back: 600 - 120 = 480.
        QCOMPARE(view->horizontalScrollBar()->value(), 480);
        // The pixel delta's x goes first.
        QWheelEvent pixels(QPointF(10, 10), QPointF(10, 10), QPoint(-30, 7), QPoint(0, 120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &pixels);
        // 480 + 30 = 510: the horizontal pixel delta is used, and neither its y nor the angle
        // delta counts.
        QCOMPARE(view->horizontalScrollBar()->value(), 510);
    }

    void selectingScrollsToThePart()
    {
        FrameBytesView view;
        showView(view, 300);
        view.setFrame(QByteArray(50, '\0'), {span("late", 40, 2, FrameByteKind::Field)}, HexFrameLayout());
        QCOMPARE(view.horizontalScrollBar()->maximum(), 50 * 60 - view.viewport()->width());
        view.selectPart("late");
        // Byte 40 starts at 40 * 60 = 2400. That is below the maximum for a view 300 px wide, so
        // the part stands at the left edge.
        QCOMPARE(view.horizontalScrollBar()->value(), 2400);
        // A visible range moves nothing; marking never scrolls until asked.
        view.scrollToRange(41, 1);
        QCOMPARE(view.horizontalScrollBar()->value(), 2400);
        view.markRange(1, 2);
        QCOMPARE(view.horizontalScrollBar()->value(), 2400);
        view.locateMarkedRange();
        // Byte 1 starts at 60. The mark set earlier is remembered until this call goes to it.
        QCOMPARE(view.horizontalScrollBar()->value(), 60);
    }

    void diagramSwitchesBetweenBytesAndBits()
    {
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *diagram = new FrameDiagram(&page);
        layout->addWidget(diagram);
        page.resize(500, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        BitMapView *bits = diagram->bitMap();
        QCOMPARE(bits->objectName(), QStringLiteral("hexFrameBits"));
        QCOMPARE(diagram->modeSwitch()->objectName(), QStringLiteral("frameDiagramMode"));
        QVERIFY(bits->isHidden());

        diagram->bytesView()->setFrame(QByteArray(40, '\x5a'), {span("tail", 30, 2, FrameByteKind::Field, 3)},
                                       HexFrameLayout());
        // Selected while the bytes are showing, so the bit map has to pick the selection up when
        // it appears.
        diagram->bytesView()->selectPart("tail");
        diagram->modeSwitch()->setCurrentItem("bits");
        QVERIFY(diagram->bytesView()->isHidden());
        QVERIFY(!bits->isHidden());
        // One row per byte.
        QCOMPARE(bits->model()->rowCount(), 40);
        QCOMPARE(bits->verticalHeader()->defaultSectionSize(), 22);
        // The map shows nine rows of 22 px and scrolls the rest, so row 30 cannot be seen from the
        // top.
        QCOMPARE(bits->height(), bits->horizontalHeader()->sizeHint().height() + 2 * bits->frameWidth() + 22 * 9);
        QCOMPARE(bits->model()->index(30, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
                 frameByteColor(FrameByteKind::Field, 3));
        const int scrolled = bits->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);

        // The same span again does not scroll the map back.
        bits->verticalScrollBar()->setValue(0);
        // The selection outranks the mark, so the highlighted span is still "tail" although the
        // diagram was told of a change.
        diagram->bytesView()->markRange(0, 1);
        QCOMPARE(bits->verticalScrollBar()->value(), 0);

        diagram->modeSwitch()->setCurrentItem("bytes");
        QVERIFY(bits->isHidden());
        diagram->modeSwitch()->setCurrentItem("bits");
        // Switching back to the bits scrolls to the part again, even though the span is the same
        // as before.
        QVERIFY(bits->verticalScrollBar()->value() > 0);

        // A click on the cell of bit 13 activates byte 1.
        QSignalSpy bytes(diagram->bytesView(), &FrameBytesView::byteClicked);
        // Bits are numbered across the whole frame, eight to a byte, so 13 / 8 gives byte 1.
        // Emitting the signal directly avoids depending on where the cell is drawn.
        Q_EMIT bits->bitClicked(13);
        QCOMPARE(bytes.count(), 1);
        QCOMPARE(bytes.first().first().toInt(), 1);
    }

    void switchGoesIntoTheOwnersRow()
    {
        QWidget page;
        auto *outer = new QVBoxLayout(&page);
        auto *row = new QHBoxLayout;
        outer->addLayout(row);
        // Given a row, the diagram puts its switch into the caller's layout and not its own; the
        // diagram itself is still added by the caller.
        auto *diagram = new FrameDiagram(&page, row);
        outer->addWidget(diagram);
        QCOMPARE(row->count(), 1);
        QCOMPARE(row->itemAt(0)->widget(), diagram->modeSwitch());
    }

    void coverageTexts_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("checksumLine");
        // Header 2, length at 2, checksum over 3.. before 2 checksum bytes and 1 footer byte.
        QTest::newRow("eight bytes") << QByteArray::fromHex("AA550801020304050607085A5AFF")
                                     << "参与校验 · 整帧字节 3–10 · 01 02 03 04 05 06 07 08";
        QTest::newRow("one byte") << QByteArray::fromHex("AA5501015A5AFF") << "参与校验 · 整帧字节 3 · 01";
        // The range names the full coverage, bytes 3 to 15, but no more than 12 values are listed
        // before the ellipsis.
        QTest::newRow("thirteen bytes") << QByteArray::fromHex("AA550D0102030405060708090A0B0C0D5A5AFF")
                                        << "参与校验 · 整帧字节 3–15 · 01 02 03 04 05 06 07 08 09 0A 0B 0C …";
        // Exactly the 6 bytes of the envelope: long enough for the layout, with nothing between
        // length and checksum.
        QTest::newRow("no bytes") << QByteArray::fromHex("AA55005A5AFF") << "参与校验 · 0 字节";
    }
    void coverageTexts()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, checksumLine);
        FrameCoveragePreview preview;
        // The empty last argument means that no computed checksum is given, so nothing is
        // compared.
        preview.setFrame(frame, fullLayout(), QByteArray());
        QVERIFY(!preview.isHidden());
        auto *line = preview.findChild<QLabel *>("frameChecksumCoverage");
        QCOMPARE(line->text(), checksumLine);
        QVERIFY(preview.findChild<QLabel *>("frameLengthCoverage")->text().startsWith("长度覆盖 · "));
    }

    void checksumValuesLine()
    {
        const QByteArray frame = QByteArray::fromHex("AA5503010203C0DEFF");
        FrameCoveragePreview preview;
        auto *values = preview.findChild<LumoraQt::BodyLabel *>("frameChecksumValues");
        preview.setFrame(frame, fullLayout(), QByteArray());
        // Nine bytes put the checksum at 9 - 1 - 2 = 6. Without a computed value the line reports
        // the bytes as written and says where they are.
        QCOMPARE(values->text(), QStringLiteral("CRC16-Modbus · 写入校验值 C0 DE · 整帧字节 6–7"));
        QCOMPARE(values->lightColor(), QColor(0x16663B));
        QCOMPARE(values->darkColor(), QColor(0x72D499));

        preview.setFrame(frame, fullLayout(), QByteArray::fromHex("C0DE"));
        // The preview compares the frame's bytes with the value it is handed. C0 DE is accepted
        // because the two are equal, whatever the CRC of the content would be.
        QCOMPARE(values->text(), QStringLiteral("CRC16-Modbus · 报文值 C0 DE · 计算值 C0 DE · 校验通过"));
        QCOMPARE(values->lightColor(), QColor(0x16663B));

        preview.setFrame(frame, fullLayout(), QByteArray::fromHex("C0DF"));
        // A difference in the last byte is enough for the mismatch text and the other colour pair.
        QCOMPARE(values->text(), QStringLiteral("CRC16-Modbus · 报文值 C0 DE · 计算值 C0 DF · 校验值不匹配"));
        QCOMPARE(values->lightColor(), QColor(0xC42B1C));
        QCOMPARE(values->darkColor(), QColor(0xFF99A4));

        HexFrameLayout sum = checksumOnlyLayout();
        preview.setFrame(QByteArray::fromHex("AA0102"), sum, QByteArray());
        QCOMPARE(values->text(), QStringLiteral("和校验 · 写入校验值 02 · 整帧字节 2"));
        // The parent widget, which holds the whole length row, is hidden, not just the label. The
        // checksum row next to it must stay.
        QVERIFY(preview.findChild<QLabel *>("frameLengthCoverage")->parentWidget()->isHidden());
        QVERIFY(!preview.findChild<QLabel *>("frameChecksumCoverage")->parentWidget()->isHidden());
    }

    void shortFrameHidesThePreview()
    {
        FrameCoveragePreview preview;
        QVERIFY(preview.isHidden());
        // A frame that fits comes first, so the short one has visible content to take away.
        preview.setFrame(QByteArray::fromHex("AA5503010203C0DEFF"), fullLayout(), QByteArray());
        QVERIFY(!preview.isHidden());
        preview.setFrame(QByteArray::fromHex("AA55"), fullLayout(), QByteArray());
        QVERIFY(preview.isHidden());
        // The rows are hidden one by one as well as the preview, so showing it again cannot bring
        // back old text.
        QVERIFY(preview.findChild<QLabel *>("frameLengthCoverage")->parentWidget()->isHidden());
        QVERIFY(preview.findChild<QLabel *>("frameChecksumCoverage")->parentWidget()->isHidden());
        QVERIFY(preview.findChild<QLabel *>("frameChecksumValues")->isHidden());
    }
};

TMSL_TEST_MAIN(TstFrameBytesView)
#include "tst_frame_bytes_view.moc"
