// Tables with wrapped texts and row heights that follow them, wheel scrolling of tables and
// scroll areas, combo box values, colour choice, icons from files, editor cells, square buttons
// and the repeat filter of connection errors.
#include "widgets/ui_helpers.h"

#include "core/text/vocabulary.h"
#include "kit/combo/combo_box.h"
#include "kit/dialog/color_dialog.h"
#include "kit/scroll/smooth_scroll_delegate.h"
#include "kit/view/item_views.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QtEndian>

using namespace tmsl;

namespace {

// The font the cells use, given to every item so the expectations can measure it.
QFont cellFont()
{
    // The size is set in pixels rather than points, so the measured line heights do not change
    // with the screen's DPI.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    return font;
}

// A shown list table from configureTablePanel with the given cell texts in one column.
struct TableGround {
    // The table is a child of this window and is deleted with it when the struct goes out of
    // scope.
    QWidget window;
    LumoraQt::TableWidget *table = nullptr;

    // Rows, texts and column widths are in place before configureTablePanel runs, and the window
    // is shown and settled last. When the constructor returns, the first measurement is done, so a
    // test can read row heights straight away.
    explicit TableGround(const QStringList &texts, int minimumRowHeight = 30, int columns = 1)
    {
        window.resize(600, 500);
        table = new LumoraQt::TableWidget(&window);
        table->setGeometry(0, 0, 600, 500);
        table->setColumnCount(columns);
        // The rows must exist before setText runs: QTableWidget::setItem ignores a cell outside
        // the current row and column count.
        table->setRowCount(int(texts.size()));
        for (int row = 0; row < texts.size(); ++row)
            setText(row, 0, texts.at(row));
        // A fixed width makes the wrapping depend on text and font alone, not on the default
        // section size of the style.
        for (int column = 0; column < columns; ++column)
            table->setColumnWidth(column, 300);
        configureTablePanel(table, minimumRowHeight);
        window.show();
        settle();
    }

    // Puts a new item into the cell. The table owns it and deletes the item that was there before,
    // so an item pointer fetched earlier must not be used after this call.
    void setText(int row, int column, const QString &text)
    {
        auto *item = new QTableWidgetItem(text);
        item->setFont(cellFont());
        table->setItem(row, column, item);
    }

    // Lets deferred work finish. Two rounds are run because what the first one handles, such as a
    // resize, may start a timer or post an event that comes due in the second.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Finds the timer that delays the measuring, by way of the watcher object kept as a direct
    // child of the table. It gives null when the table has no watcher. Tests use the timer to see
    // whether a measurement is pending or to count how many took place.
    QTimer *reflowTimer() const
    {
        QObject *watcher = table->findChild<QObject *>(QStringLiteral("_tmslWordWrapWatcher"), Qt::FindDirectChildrenOnly);
        return watcher ? watcher->findChild<QTimer *>() : nullptr;
    }
};

// Holds no line break, so a row that grows taller with this text does so through wrapping alone.
// The two scripts cover breaking at spaces as well as between Chinese characters.
QString longText()
{
    return QStringLiteral("The outlet pressure of the inlet pump; above 3.0 bar the second pump starts. "
                          "进水泵出口压力，超过 3.0 bar 时启动第二台泵。");
}

// Sends one wheel event to the middle of the target. Delivery is synchronous, so scroll bars can
// be read right after the call. A negative y angle scrolls down, and 120 units are one notch of an
// ordinary wheel. The accepted flag tells whether the target kept the event or left it for its
// parents.
void sendWheel(QWidget *target, const QPoint &angle, const QPoint &pixel = QPoint(),
               Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool *accepted = nullptr)
{
    const QPointF position(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(position, target->mapToGlobal(position), pixel, angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
    if (accepted)
        *accepted = event.isAccepted();
}

// A Windows icon file with one 32-bit image of each size.
QByteArray icoFile(const QList<int> &sizes)
{
    // The file starts with a 6-byte header: a reserved zero, type 1 for icons, and the number of
    // images.
    QByteArray header(6, '\0');
    qToLittleEndian<quint16>(1, header.data() + 2);
    qToLittleEndian<quint16>(quint16(sizes.size()), header.data() + 4);
    QByteArray entries;
    QByteArray images;
    // Images follow the header and all 16-byte directory entries. For sizes 16 and 32 the first
    // one starts at 6 + 2 × 16 = 38. It takes 40 + 1024 + 64 = 1128 bytes, so the second starts at
    // 1166.
    int offset = 6 + 16 * int(sizes.size());
    for (const int size : sizes) {
        QByteArray image(40, '\0');
        qToLittleEndian<quint32>(40, image.data());
        qToLittleEndian<qint32>(size, image.data() + 4);
        // The height in an icon's bitmap header counts the colour rows and the mask rows together,
        // so a 16 px image states 32.
        qToLittleEndian<qint32>(2 * size, image.data() + 8);
        qToLittleEndian<quint16>(1, image.data() + 12);
        qToLittleEndian<quint16>(32, image.data() + 14);
        // Pixels are stored as blue, green, red, alpha. These four bytes therefore give the opaque
        // colour (0xc0, 0x80, 0x20) that the icon test reads back.
        for (int pixel = 0; pixel < size * size; ++pixel)
            image.append(QByteArray::fromHex("2080c0ff"));
        // The mask has one bit per pixel and each of its rows is padded to 4 bytes: 16 px wide
        // gives (47 / 32) × 4 = 4 bytes a row, 64 in all. Zero bits leave the pixels visible.
        image.append(QByteArray(((size + 31) / 32) * 4 * size, '\0'));
        QByteArray entry(16, '\0');
        // Width and height have one byte each. Sizes up to 255 are stored as they are; 256 would
        // wrap to 0, which is how the format writes 256.
        entry[0] = char(size);
        entry[1] = char(size);
        qToLittleEndian<quint16>(1, entry.data() + 4);
        qToLittleEndian<quint16>(32, entry.data() + 6);
        qToLittleEndian<quint32>(quint32(image.size()), entry.data() + 8);
        qToLittleEndian<quint32>(quint32(offset), entry.data() + 12);
        // Advanced after the entry has taken the old value, so the entry points at its own image
        // and the next one at the byte behind it.
        offset += int(image.size());
        entries.append(entry);
        images.append(image);
    }
    return header + entries + images;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row and reads its values with QFETCH. The checks
// go through the public helpers, the watcher's object name and its timer, so renaming the watcher
// breaks several tests at once.
class TstUiHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before each test and each data row, so the kit is reset in between and no
    // test depends on the order in which they run.
    void init() { LumoraQt::test::resetKit(); }

    // Each helper must take a null view without doing anything, and a repeated call must neither
    // replace the delegate nor add more helper objects.
    void preparingATableHappensOnce()
    {
        installWrappingTableDelegate(nullptr);
        enableTableWordWrap(nullptr, 30);
        configureTablePanel(nullptr, 30);

        QTableView view;
        // Created before the install so that the call has a scroll delegate to find on the view;
        // its mode is expected to be NoSmooth afterwards.
        auto *smooth = new LumoraQt::SmoothScrollDelegate(&view);
        installWrappingTableDelegate(&view);
        QAbstractItemDelegate *delegate = view.itemDelegate();
        QVERIFY(dynamic_cast<LumoraQt::TableItemDelegate *>(delegate));
        QVERIFY(view.property("_tmslWrapDelegateInstalled").toBool());
        QVERIFY(view.wordWrap());
        QCOMPARE(view.textElideMode(), Qt::ElideNone);
        QCOMPARE(view.verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
        QCOMPARE(smooth->smoothMode(), LumoraQt::SmoothMode::NoSmooth);
        QCOMPARE(view.horizontalHeader()->defaultAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
        QVERIFY(view.horizontalHeader()->styleSheet().contains(
            QStringLiteral("QHeaderView::section:horizontal { padding-left: 12px; padding-right: 8px; }")));
        // The number of children stands in for everything a second install could add to the view,
        // such as another delegate or event filter object. The pointer comparison alone would miss
        // a leftover helper.
        const qsizetype helpers = view.children().size();
        installWrappingTableDelegate(&view);
        QCOMPARE(view.itemDelegate(), delegate);
        QCOMPARE(view.children().size(), helpers);

        // A second word-wrap call only changes the minimum row height.
        enableTableWordWrap(&view, 30);
        // Counted after the first word-wrap call, because that one may add the watcher. The second
        // call, with 40 instead of 30, has to reuse it.
        const qsizetype withWatcher = view.children().size();
        enableTableWordWrap(&view, 40);
        QCOMPARE(view.children().size(), withWatcher);
        QCOMPARE(view.verticalHeader()->defaultSectionSize(), 40);
        QCOMPARE(view.verticalHeader()->minimumSectionSize(), 40);
        QCOMPARE(view.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    }

    void aTablePanelHasTheListLook()
    {
        // The table is never shown and no events are processed, so these properties must be set by
        // the call itself and not by a later show or timer.
        LumoraQt::TableWidget table;
        configureTablePanel(&table, 36);
        QVERIFY(table.isBorderVisible());
        QVERIFY(!table.showGrid());
        QCOMPARE(table.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(table.selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(table.verticalHeader()->isHidden());
        QCOMPARE(table.verticalHeader()->defaultSectionSize(), 36);
        QVERIFY(table.findChild<QObject *>(QStringLiteral("_tmslWordWrapWatcher"), Qt::FindDirectChildrenOnly));
    }

    void anEmptyLineAddsOneLineSpacing()
    {
        // A minimum height of 1 keeps the floor out of play, so both heights come from the text.
        // Subtracting them cancels the cell's padding and leaves the one extra line.
        TableGround ground({QStringLiteral("a\nb"), QStringLiteral("a\n\nb")}, 1);
        const int plain = ground.table->rowHeight(0);
        QCOMPARE(ground.table->rowHeight(1) - plain, QFontMetrics(cellFont()).lineSpacing());
        // Two lines plus the cell's padding: more than two line heights.
        QVERIFY(plain > 2 * QFontMetrics(cellFont()).height());
    }

    // Follows the rows by content through inserts and removals. Changes are noted by row and
    // measured later, so a removal in between has to shift or drop the noted rows; otherwise the
    // wrong row would be measured.
    void rowsAddedRemovedOrChangedKeepTheirWrappedHeights()
    {
        TableGround ground({QStringLiteral("a"), longText(), QStringLiteral("b"), QStringLiteral("c")}, 30);
        QTableWidget *table = ground.table;
        // The two reference heights for the whole test: wrapped text at column width 300, and a
        // single short line.
        const int tall = table->rowHeight(1);
        const int low = table->rowHeight(2);
        QVERIFY(tall > low);

        // A record table: the oldest row goes and a new one comes in the same pass.
        table->removeRow(0);
        // No events run between these calls, so all changes are pending together. From a, long, b,
        // c the removal leaves long, b, c; the insert adds an empty row 3, and the two texts make
        // it long, b, long, long. The expected heights are tall, low, tall, tall.
        table->insertRow(3);
        ground.setText(3, 0, longText());
        ground.setText(2, 0, longText());
        TableGround::settle();
        QCOMPARE(table->rowHeight(0), tall);
        QCOMPARE(table->rowHeight(1), low);
        QCOMPARE(table->rowHeight(2), tall);
        QCOMPARE(table->rowHeight(3), tall);

        // A change marked before a removal above it moves up with its row.
        ground.setText(3, 0, QStringLiteral("d"));
        // The rows are long, b, long, d with row 3 marked. Removing row 0 leaves b, long, d, so
        // the mark must now mean row 2. Left at 3 it would lie past the end, and the row of d
        // would keep its tall height.
        table->removeRow(0);
        TableGround::settle();
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->rowHeight(1), tall);
        QCOMPARE(table->rowHeight(2), low);

        // A change marked inside a removed block is dropped with it; the rows around keep theirs.
        ground.setText(1, 0, QStringLiteral("e"));
        // The rows are b, e, d with row 1 marked. After the removal, row 1 is d, which did not
        // change.
        table->removeRow(1);
        TableGround::settle();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->rowHeight(0), low);
        QCOMPARE(table->rowHeight(1), low);
    }

    // A changed cell is measured again; the others of its row keep the heights they had.
    void aRowKeepsTheHeightsOfItsUnchangedCells_data()
    {
        // The long text starts in column 0 of row 0. The fields are the column to change, whether
        // it gets the long text or a short one, and whether the row is tall afterwards.
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("longCell");
        QTest::addColumn<bool>("tallAfter");
        QTest::newRow("a short text beside the tall cell") << 1 << false << true;
        // The sole long text of the row goes, so the row has to fall to the height of its short
        // cells. A height that could only grow would fail here.
        QTest::newRow("the tall cell shortened") << 0 << false << false;
        QTest::newRow("a second tall cell") << 2 << true << true;
    }
    void aRowKeepsTheHeightsOfItsUnchangedCells()
    {
        QFETCH(int, column);
        QFETCH(bool, longCell);
        QFETCH(bool, tallAfter);
        // Row 1 has a short text in its first column and is never touched, so it supplies the low
        // height and shows that the change in row 0 does not spread.
        TableGround ground({longText(), QStringLiteral("b")}, 30, 3);
        ground.setText(0, 1, QStringLiteral("x"));
        ground.setText(0, 2, QStringLiteral("y"));
        TableGround::settle();
        const int tall = ground.table->rowHeight(0);
        const int low = ground.table->rowHeight(1);
        QVERIFY(tall > low);

        // Changes the existing item instead of placing a new one, so one cell of the row is
        // reported as changed while the other two stay as they were measured.
        ground.table->item(0, column)->setText(longCell ? longText() : QStringLiteral("z"));
        TableGround::settle();
        QCOMPARE(ground.table->rowHeight(0), tallAfter ? tall : low);
        QCOMPARE(ground.table->rowHeight(1), low);
    }

    // Tells changes that can alter a cell's height from those that cannot, by watching whether the
    // timer is started.
    void aNewColourOrToolTipMeasuresNothing()
    {
        TableGround ground({longText()}, 30);
        const int tall = ground.table->rowHeight(0);
        QTimer *reflow = ground.reflowTimer();
        // The timer has to be idle at the start. If the constructor's own measurement were still
        // pending, the later checks of isActive would say nothing about the item changes.
        QVERIFY(reflow && !reflow->isActive());
        QTableWidgetItem *item = ground.table->item(0, 0);
        // These setters reach the model as data changes just as setText does, so an idle timer
        // afterwards means the changed role was taken into account. The check comes before any
        // events run, since a timer that had started could already have fired by then.
        item->setForeground(Qt::red);
        item->setBackground(Qt::blue);
        item->setToolTip(QStringLiteral("tip"));
        QVERIFY(!reflow->isActive());
        item->setText(QStringLiteral("short"));
        QVERIFY(reflow->isActive());
        TableGround::settle();
        QVERIFY(ground.table->rowHeight(0) < tall);
    }

    // The minimum of 44 is a floor and not a fixed height: the short row stays on it at each
    // width, while the long row grows at 150 and comes back down to it at 2000, where its text
    // needs no wrapping.
    void rowHeightsFollowTheColumnWidth()
    {
        TableGround ground({longText(), QStringLiteral("短")}, 44);
        const int atWidth300 = ground.table->rowHeight(0);
        QVERIFY(atWidth300 > 44);
        QCOMPARE(ground.table->rowHeight(1), 44);

        ground.table->setColumnWidth(0, 150);
        TableGround::settle();
        const int atWidth150 = ground.table->rowHeight(0);
        QVERIFY2(atWidth150 > atWidth300, qPrintable(QStringLiteral("%1 vs %2").arg(atWidth150).arg(atWidth300)));

        ground.table->setColumnWidth(0, 2000);
        TableGround::settle();
        QVERIFY(ground.table->rowHeight(0) < atWidth300);
        QCOMPARE(ground.table->rowHeight(0), 44);
        QCOMPARE(ground.table->rowHeight(1), 44);
    }

    void hiddenRowsAndEmptyColumnsDoNotCount()
    {
        // Two columns here: the first is for the hidden row, the second for a long text in a
        // column that is then closed.
        TableGround ground({QStringLiteral("短"), QStringLiteral("短")}, 44, 2);
        ground.table->setRowHidden(1, true);
        ground.setText(1, 0, longText());
        TableGround::settle();
        // The height is read before events run again, so it is the one the row kept while it was
        // hidden, although its text had become long in the meantime.
        ground.table->setRowHidden(1, false);
        QCOMPARE(ground.table->rowHeight(1), 44);

        ground.setText(0, 1, longText());
        TableGround::settle();
        QVERIFY(ground.table->rowHeight(0) > 44);
        // A column of width 0 gives the text no room to wrap into. If it were counted, the row
        // would be very tall instead of going back to 44.
        ground.table->setColumnWidth(1, 0);
        TableGround::settle();
        QCOMPARE(ground.table->rowHeight(0), 44);
        // The width is restored and the column hidden before events run, so the measurement finds
        // a column that is 300 wide but hidden. That separates this case from the zero width
        // above.
        ground.table->setColumnWidth(1, 300);
        ground.table->setColumnHidden(1, true);
        TableGround::settle();
        QCOMPARE(ground.table->rowHeight(0), 44);
    }

    void aCellWithAWidgetFitsIt()
    {
        TableGround ground({QStringLiteral("短")}, 44, 2);
        // Five lines make the label taller than the 44 px minimum, which is verified below so that
        // the comparison with its size hint means something.
        auto *editor = new QLabel(QStringLiteral("1\n2\n3\n4\n5"));
        ground.table->setIndexWidget(ground.table->model()->index(0, 1), editor);
        // Placing an index widget changes no model data, so no data signal announces it. The
        // resize from 600 to 590 is an event that can bring on a new measurement.
        ground.table->resize(590, 500);
        TableGround::settle();
        QVERIFY(editor->sizeHint().height() > 44);
        // The row must hold the widget's own height plus 4 px of room.
        QVERIFY(ground.table->rowHeight(0) >= editor->sizeHint().height() + 4);
    }

    // 500 inserts, each followed by a new item, have to be gathered into a single run of the
    // timer. Measuring after each change would make filling a table far slower.
    void aBurstOfInsertsCostsOneReflow()
    {
        TableGround ground({QStringLiteral("短")}, 44);
        QTimer *timer = ground.reflowTimer();
        QVERIFY(timer);
        // Attached after the constructor has settled, so the table's first measurement is not
        // counted.
        QSignalSpy reflows(timer, &QTimer::timeout);
        for (int row = 0; row < 500; ++row) {
            ground.table->insertRow(ground.table->rowCount());
            ground.setText(ground.table->rowCount() - 1, 0, row % 50 == 0 ? longText() : QStringLiteral("x"));
        }
        TableGround::settle();
        QCOMPARE(reflows.size(), 1);
        // The table already had one row, so the loop's row 0, a long one, is table row 1, and the
        // loop's row 1, a short one, is table row 2.
        QVERIFY(ground.table->rowHeight(1) > 44);
        QCOMPARE(ground.table->rowHeight(2), 44);
    }

    void aTableFilledInOneGoMeasuresTheRowsWhereTheyAreSeen()
    {
        TableGround ground({QStringLiteral("短")}, 30);
        QTableWidget *table = ground.table;
        const int low = table->rowHeight(0);
        // A shown table given 3,000 rows at once, every tenth long: the rows on screen and those
        // scrolled to take their wrapped heights, the short ones stay low.
        table->setRowCount(3000);
        // Row 0 is overwritten as well, so its earlier low height has to give way to the wrapped
        // one.
        for (int row = 0; row < 3000; ++row)
            ground.setText(row, 0, row % 10 == 0 ? longText() : QStringLiteral("x"));
        TableGround::settle();
        QVERIFY(table->rowHeight(0) > low);
        QCOMPARE(table->rowHeight(1), low);
        // Jumps close to the end first and then back to the middle, so both stops land on rows
        // that were far from the screen when the table was filled.
        for (const int row : {2990, 1500}) {
            table->scrollTo(table->model()->index(row, 0), QAbstractItemView::PositionAtTop);
            TableGround::settle();
            // The check starts at the row that is really at the top. Near the end, ten rows may
            // not fill the viewport, so row 2990 need not get there. The loop then runs down the
            // table's 500 px height, which covers the rows in view.
            const int top = table->rowAt(0);
            QVERIFY(top >= 0);
            for (int seen = top; seen >= 0 && seen < table->rowCount() && table->rowViewportPosition(seen) < 500; ++seen) {
                if (seen % 10 == 0)
                    QVERIFY2(table->rowHeight(seen) > low, qPrintable(QString::number(seen)));
                else
                    QCOMPARE(table->rowHeight(seen), low);
            }
        }
    }

    void rowsOfALongTableTakeTheirWrappedHeightsWhereTheyAreSeen()
    {
        TableGround ground(QStringList(3000, longText()), 30);
        QTableWidget *table = ground.table;
        // The names wide and narrow refer to the column, not the row: wide is the row height at
        // column width 300, and narrow, at 150, is the larger of the two.
        const int wide = table->rowHeight(0);
        QVERIFY(wide > 30);

        // Narrower: every row seen afterwards, wherever it lies, has the narrower height.
        table->setColumnWidth(0, 150);
        TableGround::settle();
        const int narrow = table->rowHeight(0);
        QVERIFY(narrow > wide);
        // Stops in the middle, at the last row and in between, so a height that was refreshed just
        // around the earlier position would be caught.
        for (const int row : {1500, 2999, 700}) {
            table->scrollTo(table->model()->index(row, 0), QAbstractItemView::PositionAtTop);
            TableGround::settle();
            const int top = table->rowAt(0);
            QVERIFY(top >= 0);
            for (int seen = top; seen >= 0 && seen < table->rowCount() && table->rowViewportPosition(seen) < 500; ++seen)
                QCOMPARE(table->rowHeight(seen), narrow);
        }

        // Wider again: rows that scroll in, near or far, take the wider height, and the rows on
        // screen move by exactly the distance scrolled.
        table->scrollTo(table->model()->index(1000, 0), QAbstractItemView::PositionAtTop);
        // Settled here while the column is still 150 wide, so the rows around 1000 have the narrow
        // height before the column is widened. Rows further up may then still carry the old height
        // when they scroll in.
        TableGround::settle();
        table->setColumnWidth(0, 300);
        TableGround::settle();
        QScrollBar *bar = table->verticalScrollBar();
        // The bar moves up by each distance, which pushes the rows on screen down by the same
        // amount. Rows entering at the top may shrink from the narrow to the wide height at that
        // moment; without a correction, the rows below them would jump.
        for (const int distance : {10, 2000, 10}) {
            const int top = table->rowAt(0);
            const int position = table->rowViewportPosition(top);
            bar->setValue(bar->value() - distance);
            TableGround::settle();
            // After 2000 px the former top row is far outside the 500 px viewport, and rows in
            // between may have changed height, so its exact position is checked for the short
            // steps alone.
            if (distance < 500)
                QCOMPARE(table->rowViewportPosition(top), position + distance);
            for (int seen = qMax(0, table->rowAt(0)); seen < table->rowCount() && table->rowViewportPosition(seen) < 500; ++seen)
                QCOMPARE(table->rowHeight(seen), wide);
        }
    }

    // The watcher must let go of the old model and listen to the new one when the view is given
    // another.
    void aReplacedModelIsFollowed()
    {
        QWidget window;
        window.resize(500, 400);
        auto *view = new QTableView(&window);
        view->setGeometry(0, 0, 400, 400);
        // Both models are children of the view, and a view does not delete a model it is no longer
        // using. The first one therefore stays alive and can still send signals after the swap.
        auto *first = new QStandardItemModel(1, 1, view);
        view->setModel(first);
        enableTableWordWrap(view, 30);
        window.show();
        TableGround::settle();
        auto *second = new QStandardItemModel(1, 1, view);
        view->setModel(second);
        // A view has no signal for a replaced model. The resize gives the watcher an event through
        // which it can notice the second one before data goes into it.
        view->resize(420, 400);
        TableGround::settle();
        second->setItem(0, 0, new QStandardItem(longText()));
        TableGround::settle();
        QVERIFY(view->rowHeight(0) > 30);
        // The old model no longer reaches the watcher.
        QTimer *timer = view->findChild<QObject *>(QStringLiteral("_tmslWordWrapWatcher"))->findChild<QTimer *>();
        // The spy starts after the second model's change has been measured, so a timeout counted
        // here could only come from the first model's item.
        QSignalSpy reflows(timer, &QTimer::timeout);
        first->setItem(0, 0, new QStandardItem(longText()));
        TableGround::settle();
        QCOMPARE(reflows.size(), 0);
    }

    // Emits the view's signals directly instead of moving a real pointer, which keeps the test
    // independent of the platform's mouse handling. A row of -1 means none.
    void hoverAndPressedRowsFollowThePointer()
    {
        TableGround ground({QStringLiteral("a"), QStringLiteral("b")}, 30);
        auto *delegate = dynamic_cast<LumoraQt::TableItemDelegate *>(ground.table->itemDelegate());
        QVERIFY(delegate);
        const QModelIndex second = ground.table->model()->index(1, 0);
        Q_EMIT ground.table->entered(second);
        QCOMPARE(delegate->hoverRow(), 1);
        Q_EMIT ground.table->pressed(second);
        QCOMPARE(delegate->pressedRow(), 1);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        // The release goes to the viewport, where a view receives its mouse events, whereas the
        // leave event below goes to the table itself. The two reach different objects, so both
        // have to be watched.
        QApplication::sendEvent(ground.table->viewport(), &release);
        QCOMPARE(delegate->pressedRow(), -1);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(ground.table, &leave);
        QCOMPARE(delegate->hoverRow(), -1);

        // With selection switched off, a press must not mark a row, so pressedRow stays at the -1
        // the release left behind.
        ground.table->setSelectionMode(QAbstractItemView::NoSelection);
        Q_EMIT ground.table->pressed(second);
        QCOMPARE(delegate->pressedRow(), -1);
    }

    void wheelStepsCarryTheirFractions()
    {
        // Rows of 40 px, a viewport of 211 px: a notch scrolls 70 px, a 40-unit step 23⅓ px.
        QStringList texts;
        for (int row = 0; row < 100; ++row)
            texts.append(QString::number(row));
        TableGround ground(texts, 40);
        // The difference between the table and its viewport is the header and the frame. Adding it
        // to 211 gives the viewport exactly that height in any style, and the expected distances
        // rest on it.
        const int frame = ground.table->height() - ground.table->viewport()->height();
        ground.table->resize(600, 211 + frame);
        TableGround::settle();
        QCOMPARE(ground.table->viewport()->height(), 211);
        QScrollBar *bar = ground.table->verticalScrollBar();
        QWidget *viewport = ground.table->viewport();

        bool accepted = false;
        sendWheel(viewport, QPoint(0, -40), QPoint(), Qt::NoModifier, &accepted);
        QVERIFY(accepted);
        sendWheel(viewport, QPoint(0, -40));
        sendWheel(viewport, QPoint(0, -40));
        // Three steps of 23⅓ add up to 70. Cutting each one to 23 would give 69, so the fraction
        // must be carried over.
        QCOMPARE(bar->value(), 70);

        // Two steps leave two thirds behind; a pause drops them.
        sendWheel(viewport, QPoint(0, -40));
        sendWheel(viewport, QPoint(0, -40));
        // 46⅔ px on top of 70 show as 116, with ⅔ px still owed.
        QCOMPARE(bar->value(), 116);
        QTest::qWait(350);
        sendWheel(viewport, QPoint(0, -40));
        // 23⅓ px from a fresh start move 23, from 116 to 139. Had the ⅔ survived the pause, the
        // step would have come to 24 and the bar to 140.
        QCOMPARE(bar->value(), 139);

        // So does a change of direction.
        sendWheel(viewport, QPoint(0, -40));
        QCOMPARE(bar->value(), 162);
        sendWheel(viewport, QPoint(0, 40));
        // The step down left ⅔ px over, as ⅓ + 23⅓ = 23⅔ moved 23. The step up then moves a full
        // 23, from 162 to 139; with the old remainder still counted it would move 22⅔, cut to 22,
        // and stop at 140.
        QCOMPARE(bar->value(), 139);

        // Pixel deltas scroll by themselves; a tiny angle step is taken and carried.
        sendWheel(viewport, QPoint(0, -120), QPoint(0, -17));
        // The bar moves by the 17 px given, from 139 to 156. The angle in the same event is a full
        // notch and would have meant 70 px, so it is not added.
        QCOMPARE(bar->value(), 156);
        accepted = false;
        // One unit is 70 / 120 of a pixel, too little to move the bar. The event still has to be
        // accepted, or an enclosing area would scroll on such small steps while the table seems to
        // stand still.
        sendWheel(viewport, QPoint(0, -1), QPoint(), Qt::NoModifier, &accepted);
        QVERIFY(accepted);
        QCOMPARE(bar->value(), 156);
        // The kit's overlay bar shows the same place.
        auto *smooth = ground.table->findChild<LumoraQt::SmoothScrollDelegate *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(smooth);
        QCOMPARE(smooth->verticalScrollBar()->value(), 156);
    }

    void theEndOfATableIsLeftToTheEnclosingArea()
    {
        // Both can scroll: 50 rows of 40 px in a table 250 px high, and content of 900 px in an
        // area of 300. At the table's end there is thus still something left for the area to do.
        QScrollArea area;
        area.resize(400, 300);
        auto *content = new QWidget;
        content->resize(380, 900);
        auto *table = new LumoraQt::TableWidget(content);
        table->setGeometry(0, 0, 380, 250);
        table->setColumnCount(1);
        table->setRowCount(50);
        configureTablePanel(table, 40);
        area.setWidget(content);
        area.show();
        TableGround::settle();
        QScrollBar *bar = table->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        bool accepted = true;
        // The event is sent straight to the viewport, so the accepted flag is what is checked here
        // and not the area's own bar.
        sendWheel(table->viewport(), QPoint(0, -120), QPoint(), Qt::NoModifier, &accepted);
        // Ignored: Qt hands a wheel event from the platform on to the parents, so the area scrolls.
        QVERIFY(!accepted);
        QCOMPARE(bar->value(), bar->maximum());
        // Going back up is the table's own again.
        sendWheel(table->viewport(), QPoint(0, 120), QPoint(), Qt::NoModifier, &accepted);
        QVERIFY(accepted);
        QVERIFY(bar->value() < bar->maximum());
    }

    void shiftWheelScrollsSideways_data()
    {
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<int>("singleStep");
        QTest::addColumn<int>("moved");
        // A notch moves three single steps, but at least 60 px: 3 × 5 = 15 is raised to 60, while
        // 3 × 30 = 90 stands. Half a notch moves half of that, 30 px for a step of 20.
        QTest::newRow("notch, small steps") << QPoint(0, -120) << QPoint() << 5 << 60;
        QTest::newRow("notch, large steps") << QPoint(0, -120) << QPoint() << 30 << 90;
        QTest::newRow("half notch") << QPoint(0, -60) << QPoint() << 20 << 30;
        // One unit is 60 / 120, half a pixel, yet the bar moves a whole one, so a very fine wheel
        // is not left without effect.
        QTest::newRow("tiny step") << QPoint(0, -1) << QPoint() << 20 << 1;
        QTest::newRow("horizontal angle") << QPoint(-120, 0) << QPoint() << 20 << 60;
        // Where pixel deltas are present they count as they are, on either axis, and the notch in
        // the angle is ignored.
        QTest::newRow("pixels") << QPoint(0, -120) << QPoint(0, -7) << 20 << 7;
        QTest::newRow("horizontal pixels") << QPoint(0, -120) << QPoint(-9, 0) << 20 << 9;
    }
    void shiftWheelScrollsSideways()
    {
        QFETCH(QPoint, angle);
        QFETCH(QPoint, pixel);
        QFETCH(int, singleStep);
        QFETCH(int, moved);
        QScrollArea area;
        area.resize(300, 300);
        auto *content = new QWidget;
        content->resize(2000, 2000);
        area.setWidget(content);
        enableHorizontalWheelScroll(&area);
        area.show();
        TableGround::settle();
        // Set after the area has been shown and settled, when the bar has its range. A scroll bar
        // clamps its value, so 500 set too early could end up as 0.
        area.horizontalScrollBar()->setSingleStep(singleStep);
        area.horizontalScrollBar()->setValue(500);
        sendWheel(area.viewport(), angle, pixel, Qt::ShiftModifier);
        QCOMPARE(area.horizontalScrollBar()->value(), 500 + moved);
        QCOMPARE(area.verticalScrollBar()->value(), 0);
        // Without Shift or Ctrl the wheel is the area's own.
        sendWheel(area.viewport(), QPoint(0, -120));
        QCOMPARE(area.horizontalScrollBar()->value(), 500 + moved);
        QVERIFY(area.verticalScrollBar()->value() > 0);
    }

    void shiftWheelWithNothingToScrollIsSwallowed()
    {
        enableHorizontalWheelScroll(nullptr);
        QScrollArea outer;
        // Neither area has anything to scroll sideways, since 200 px of content sit in 250 and 280
        // in 300, but both can scroll vertically. An event that slipped through as an ordinary
        // wheel would therefore show in one of the vertical bars.
        outer.resize(300, 300);
        auto *content = new QWidget;
        content->resize(280, 2000);
        auto *inner = new QScrollArea(content);
        inner->setGeometry(0, 0, 250, 200);
        auto *innerContent = new QWidget;
        innerContent->resize(200, 1000);
        inner->setWidget(innerContent);
        enableHorizontalWheelScroll(inner);
        outer.setWidget(content);
        outer.show();
        TableGround::settle();
        bool accepted = false;
        sendWheel(inner->viewport(), QPoint(0, -120), QPoint(), Qt::ShiftModifier, &accepted);
        QVERIFY(accepted);
        sendWheel(inner->viewport(), QPoint(0, -120), QPoint(), Qt::ControlModifier);
        QCOMPARE(inner->verticalScrollBar()->value(), 0);
        QCOMPARE(outer.verticalScrollBar()->value(), 0);
        QCOMPARE(outer.horizontalScrollBar()->value(), 0);
    }

    void comboBoxesKeepValuesAsItemData()
    {
        // A null box gives an empty value, a failed selection and an add that does nothing, so
        // callers need no check of their own.
        QCOMPARE(selectedValue(nullptr), QString());
        QVERIFY(!selectValue(nullptr, QStringLiteral("x")));
        addValueItems(nullptr, {QStringLiteral("x")});

        LumoraQt::ComboBox combo;
        // The result is compared as a null string, not merely an empty one, which keeps "nothing
        // selected" apart from an entry whose value is empty.
        QVERIFY(selectedValue(&combo).isNull());
        addValueItems(&combo, {QStringLiteral("标准"), QStringLiteral("描边"), QStringLiteral("透明")});
        QCOMPARE(combo.count(), 3);
        QCOMPARE(combo.itemText(1), QStringLiteral("描边"));
        QCOMPARE(combo.itemData(1).toString(), QStringLiteral("描边"));
        QVERIFY(combo.itemIcon(1).isNull());
        QCOMPARE(selectedValue(&combo), QStringLiteral("标准"));

        QVERIFY(selectValue(&combo, QStringLiteral("透明")));
        QCOMPARE(combo.currentIndex(), 2);
        QCOMPARE(selectedValue(&combo), QStringLiteral("透明"));
        // An unknown value reports failure and leaves the current choice alone, so index 2
        // remains.
        QVERIFY(!selectValue(&combo, QStringLiteral("阴影")));
        QCOMPARE(combo.currentIndex(), 2);
        combo.setCurrentIndex(-1);
        QVERIFY(selectedValue(&combo).isNull());
    }

    // The label puts the parser's display name in the brackets: hex appears unchanged, while the
    // stored word line appears as 文本.
    void theProjectParserChoiceNamesTheProjectsParser_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("label");
        QTest::newRow("hex") << QStringLiteral("hex") << QStringLiteral("跟随工程（hex）");
        QTest::newRow("modbus") << QStringLiteral("modbus") << QStringLiteral("跟随工程（Modbus RTU）");
        QTest::newRow("modbus_tcp") << QStringLiteral("modbus_tcp") << QStringLiteral("跟随工程（Modbus TCP）");
        QTest::newRow("modbus_ascii") << QStringLiteral("modbus_ascii") << QStringLiteral("跟随工程（Modbus ASCII）");
        QTest::newRow("line") << QStringLiteral("line") << QStringLiteral("跟随工程（文本）");
    }
    void theProjectParserChoiceNamesTheProjectsParser()
    {
        QFETCH(QString, mode);
        QFETCH(QString, label);
        LumoraQt::ComboBox combo;
        combo.addItem(QStringLiteral("文本"), QIcon(), QStringLiteral("line"));
        // The entry is placed second so that it has to be found by its data and not by its
        // position. Its text is replaced, but its data must stay, since that is what gets stored.
        combo.addItem(QStringLiteral("项目设置"), QIcon(), QString(LinkParser::Inherit));
        showInheritedParser(&combo, mode);
        QCOMPARE(combo.itemText(1), label);
        QCOMPARE(combo.itemText(0), QStringLiteral("文本"));
        QCOMPARE(combo.itemData(1).toString(), QString(LinkParser::Inherit));

        // A list without the inherit entry must come through unchanged, although its one item is
        // the same parser that the mode may name.
        LumoraQt::ComboBox without;
        without.addItem(QStringLiteral("文本"), QIcon(), QStringLiteral("line"));
        showInheritedParser(&without, mode);
        QCOMPARE(without.itemText(0), QStringLiteral("文本"));
        showInheritedParser(nullptr, mode);
    }

    // The parse-mode list names the modes; what is stored stays the mode word.
    void parserItemsShowNamesAndKeepTheStoredMode()
    {
        LumoraQt::ComboBox combo;
        addParserItems(&combo, {QString(LinkParser::Inherit), QStringLiteral("line"), QStringLiteral("hex"),
                                QStringLiteral("modbus"), QStringLiteral("modbus_tcp"), QStringLiteral("modbus_ascii")});
        QStringList texts;
        QStringList data;
        for (int index = 0; index < combo.count(); ++index) {
            texts.append(combo.itemText(index));
            data.append(combo.itemData(index).toString());
        }
        // Comparing whole lists checks the order and the count as well as the words. The inherit
        // entry is the one whose text and data are both 项目设置; modbus, for instance, shows as
        // Modbus RTU but is stored as modbus.
        QCOMPARE(texts, (QStringList{"项目设置", "文本", "hex", "Modbus RTU", "Modbus TCP", "Modbus ASCII"}));
        QCOMPARE(data, (QStringList{"项目设置", "line", "hex", "modbus", "modbus_tcp", "modbus_ascii"}));
        QVERIFY(selectValue(&combo, QStringLiteral("modbus_tcp")));
        QCOMPARE(selectedValue(&combo), QStringLiteral("modbus_tcp"));
        QCOMPARE(combo.currentText(), QStringLiteral("Modbus TCP"));
        addParserItems(nullptr, {QStringLiteral("line")});
    }

    void theColourPickerGivesTheChosenColour_data()
    {
        QTest::addColumn<QColor>("initial");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QColor>("result");
        QTest::newRow("accepted") << QColor(255, 120, 0) << true << QColor(255, 120, 0);
        // An invalid start colour opens the dialog on white, so accepting without a change gives
        // white. Cancelling gives an invalid colour, which callers can tell from a chosen one with
        // isValid.
        QTest::newRow("accepted, no start colour") << QColor() << true << QColor(Qt::white);
        QTest::newRow("cancelled") << QColor(255, 120, 0) << false << QColor();
    }
    void theColourPickerGivesTheChosenColour()
    {
        QFETCH(QColor, initial);
        QFETCH(bool, accept);
        QFETCH(QColor, result);
        QWidget window;
        window.resize(700, 900);
        // The picker is given this inner widget, yet the dialog is looked up below the window,
        // whose area it can then cover.
        auto *inner = new QWidget(&window);
        window.show();
        // A QPointer turns null when its object is deleted, which is how the end of the test sees
        // that the dialog is gone.
        QPointer<LumoraQt::ColorDialog> seen;
        bool okIsDefaultWithFocus = false;
        QString texts;
        // chooseColor does not return until the dialog is closed, so the click has to be scheduled
        // beforehand and runs inside that call. The captured locals are still alive then. Button
        // state and texts are copied out here because the dialog no longer exists afterwards.
        QTimer::singleShot(100, &window, [&] {
            seen = window.findChild<LumoraQt::ColorDialog *>();
            if (!seen)
                return;
            okIsDefaultWithFocus = seen->yesButton()->isDefault() && seen->focusWidget() == seen->yesButton();
            texts = seen->yesButton()->text() + u'|' + seen->cancelButton()->text();
            QTest::mouseClick(accept ? seen->yesButton() : seen->cancelButton(), Qt::LeftButton);
        });
        const QColor chosen = chooseColor(initial, QStringLiteral("选择颜色"), inner);
        QCOMPARE(chosen, result);
        QCOMPARE(texts, QStringLiteral("确定|取消"));
        QVERIFY(okIsDefaultWithFocus);
        // The dialog does not outlive the call.
        QVERIFY(seen.isNull());
        QVERIFY(!window.findChild<LumoraQt::ColorDialog *>());
    }

    void iconsTakeEveryImageOfTheFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // An empty path and a missing file both give a null icon instead of an error.
        QVERIFY(iconFromFile(QString()).isNull());
        QVERIFY(iconFromFile(dir.filePath(QStringLiteral("missing.ico"))).isNull());

        const QString two = dir.filePath(QStringLiteral("app.png")); // the content decides, not the name
        QFile file(two);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(icoFile({16, 32}));
        file.close();
        QList<QSize> sizes = iconFromFile(two).availableSizes();
        // Sorted by width, so the test does not depend on the order in which the icon lists its
        // sizes.
        std::sort(sizes.begin(), sizes.end(), [](const QSize &a, const QSize &b) { return a.width() < b.width(); });
        QCOMPARE(sizes, (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
        // The bytes 20 80 c0 of the file are blue, green and red, so the pixel reads as red 0xc0,
        // green 0x80, blue 0x20. Asking for 32 × 32 takes the larger image without scaling.
        QCOMPARE(iconFromFile(two).pixmap(QSize(32, 32)).toImage().pixelColor(5, 5), QColor(0xc0, 0x80, 0x20));

        const QString text = dir.filePath(QStringLiteral("notes.ico"));
        // The opposite case: a name that promises an icon over content that is plain text must
        // give a null icon.
        QFile notes(text);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not an image\n");
        notes.close();
        QVERIFY(iconFromFile(text).isNull());
    }

    void editorCellsHaveTheStandardMargins_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QMargins>("margins");
        // The outer edges get more room: 12 px on the left of the first column and 8 px on the
        // right of the last, the same as the header's padding, with 4 px on inner sides and 3 px
        // above and below. With three columns, the last is column 2.
        QTest::newRow("first") << 0 << QMargins(12, 3, 4, 3);
        QTest::newRow("middle") << 1 << QMargins(4, 3, 4, 3);
        QTest::newRow("last") << 2 << QMargins(4, 3, 8, 3);
    }
    void editorCellsHaveTheStandardMargins()
    {
        QFETCH(int, column);
        QFETCH(QMargins, margins);
        LumoraQt::TableWidget table;
        table.setColumnCount(3);
        table.setRowCount(2);
        auto *editor = new QLineEdit;
        setEditorTableCell(&table, 1, column, editor, Qt::AlignVCenter);
        QCOMPARE(editorTableCell(&table, 1, column), editor);
        // The cell holds a container whose layout carries the margins and the alignment. Code that
        // wants the editor has to use editorTableCell, since cellWidget returns the container.
        QWidget *container = table.cellWidget(1, column);
        QVERIFY(container && container != editor);
        QCOMPARE(container->layout()->contentsMargins(), margins);
        QCOMPARE(container->layout()->itemAt(0)->alignment(), Qt::AlignVCenter);
        // An empty cell and a null table both give null. The cast makes both sides of QCOMPARE the
        // same type.
        QCOMPARE(editorTableCell(&table, 0, column), static_cast<QWidget *>(nullptr));
        QCOMPARE(editorTableCell(nullptr, 0, column), static_cast<QWidget *>(nullptr));
    }

    void aButtonStaysSquareBesideItsWidget()
    {
        keepSquareBeside(nullptr, nullptr);
        QWidget window;
        auto *edit = new QLineEdit(&window);
        auto *button = new QToolButton(&window);
        button->setProperty("lqw", QStringLiteral("ToolButton"));
        keepSquareBeside(button, edit);
        QVERIFY(button->styleSheet().contains(QStringLiteral("padding: 0px")));
        // The height is fixed after the two were tied together and changed again while they are
        // shown, so the button must follow later resizes and not just copy the height it found at
        // the start.
        edit->setFixedHeight(33);
        window.show();
        TableGround::settle();
        QCOMPARE(button->size(), QSize(33, 33));
        edit->setFixedHeight(40);
        TableGround::settle();
        QCOMPARE(button->size(), QSize(40, 40));
        // The button goes first while the edit lives on. The resize that follows must not reach
        // the deleted button; there is nothing to compare, and the test passes by getting through
        // it.
        delete button;
        edit->setFixedHeight(44);
        TableGround::settle();
    }

    void identicalConnectionErrorsShowOncePerInterval()
    {
        ConnectionErrorNotice notice;
        QVERIFY(notice.shouldShow(QStringLiteral("A"), 10000));
        QVERIFY(!notice.shouldShow(QStringLiteral("A"), 10000));
        QVERIFY(notice.shouldShow(QStringLiteral("B"), 10000));
        // Only the last text is remembered: B replaced A, so A shows again although its 10 seconds
        // have not passed.
        QVERIFY(notice.shouldShow(QStringLiteral("A"), 10000));

        // A separate notice keeps its own memory, so the A shown by the first one does not hold
        // this one back.
        ConnectionErrorNotice quick;
        QVERIFY(quick.shouldShow(QStringLiteral("A"), 50));
        QVERIFY(!quick.shouldShow(QStringLiteral("A"), 50));
        QTest::qWait(80);
        // After 80 ms the 50 ms interval is over and the text shows again. Showing it starts a new
        // interval, so the repeat right after it is held back.
        QVERIFY(quick.shouldShow(QStringLiteral("A"), 50));
        QVERIFY(!quick.shouldShow(QStringLiteral("A"), 50));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included below
// for the slots to be found and the program to link.
TMSL_TEST_MAIN(TstUiHelpers)
#include "tst_ui_helpers.moc"
