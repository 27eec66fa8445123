/*
 * Checks the item views and their delegates on two levels: the plain numbers behind row tints,
 * insets and cell shapes, and the pixels, selection and events of live views. The pixel tests
 * either let a delegate paint one cell onto a transparent image, or render a whole viewport twice,
 * with the delegates' text cache on and off, and demand equal images. The cache switch, the
 * current theme and the application's style sheet are shared by the whole process, so a test that
 * changes the switch or the application sheet puts it back. Views must be shown, or polished off
 * screen, before their cell rectangles and colours can be read.
 */
#include "kit/color.h"
#include "kit/edit/line_edit.h"
#include "kit/scroll/smooth_scroll_delegate.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "kit/view/item_views.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QMetaProperty>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

using namespace LumoraQt;
using LumoraQt::test::colorText;
using LumoraQt::test::PaintCounter;
using LumoraQt::test::sameColor;

namespace {

// One cell painted by the view's delegate alone onto a transparent viewport-sized image.
QImage viewsPaintCell(QAbstractItemView *view, const QModelIndex &index, bool selected = false)
{
    // The image is as large as the viewport, not the cell, so a point from visualRect() or
    // cellCentre() can be used on it directly. Pixels outside the painted cell stay fully
    // transparent.
    QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QStyleOptionViewItem option;
    // initFrom() takes the palette, font and direction from the viewport, but also its rectangle
    // and state. Both are overwritten below, so that a viewport which happens to be hovered or
    // focused does not change what is painted.
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.widget = view;
    option.state = QStyle::State_Enabled;
    if (selected)
        option.state |= QStyle::State_Selected;
    QPainter painter(&image);
    view->itemDelegate()->paint(&painter, option, index);
    // The painter has to let go of the image before it is returned; otherwise the image would be
    // handed out while it is still a device being painted on.
    painter.end();
    return image;
}

// A table of empty cells, so probes never meet text.
TableWidget *viewsTable(int rows, int columns)
{
    // The caller owns the table, and the tests put it into a unique_ptr. The cell items belong to
    // the table once setItem() has taken them.
    auto *table = new TableWidget;
    table->setRowCount(rows);
    table->setColumnCount(columns);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            table->setItem(row, column, new QTableWidgetItem);
    table->resize(600, 400);
    return table;
}

// The centre is in viewport coordinates and depends on the present layout and scroll position. Ask
// for it after the view is shown and again after a scroll, not once in advance.
QPoint cellCentre(QAbstractItemView *view, int row, int column)
{
    return view->visualRect(view->model()->index(row, column)).center();
}

void viewsClick(QWidget *viewport, Qt::MouseButton button, QPoint at, QEvent::Type type)
{
    // A mouse event names the button that changed and the buttons still held. During a press the
    // button counts as held; on its release nothing is held any more. The viewport is the receiver
    // because a scroll area handles the mouse events of its viewport.
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    // sendEvent() delivers at once, so a test can check the pressed row or the selection on the
    // next line without running the event loop.
    QCoreApplication::sendEvent(viewport, &event);
}

// The view's viewport as drawn now, with the delegates' text cache on or off.
QImage viewsGrab(QAbstractItemView *view, bool cached)
{
    // The switch works for all delegates, not just for this view's. It is turned on again before
    // returning, so each call leaves the cache on, whatever it was asked to draw with.
    Private::setCellTextCacheEnabled(cached);
    QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view->viewport()->render(&image);
    Private::setCellTextCacheEnabled(true);
    return image;
}

// Texts that fit, wrap into two lines, wrap past the cell, elide, or break lines themselves.
QString viewsSampleText(int row, int column)
{
    // Neighbouring cells get different texts because the index is row plus column. Row 4, column 3
    // gives 7 % 7 = 0 and so "R4 C3 温度". The mix of Latin and Chinese text also needs more than
    // one line-breaking rule.
    static const QStringList texts = {
        QStringLiteral("R%1 C%2 温度"),
        QStringLiteral("%1"),
        QStringLiteral("Pump %1 outlet pressure at station %2 over the limit"),
        QStringLiteral("温度%1传感器%2读数超出范围请检查"),
        QStringLiteral("Line %1\nsecond %2"),
        QStringLiteral("Averyveryverylongsingleword%1%2"),
        QStringLiteral("  %1 · %2  "),
    };
    // arg() fills the lowest numbered marker left. The text "%1" takes the row and has no marker
    // for the column, so the second call leaves it as it is, apart from a warning in the output.
    return texts.at((row + column) % texts.size()).arg(row).arg(column);
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data runs first and fills
// the table for its namesake, which then runs once for each row. QFETCH finds a column by its name
// and type, so both must match the addColumn() call.
class TstItemViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // init() runs before each test function and again before each of its data rows, so no row
    // starts from the kit state the previous one left.
    void init() { LumoraQt::test::resetKit(); }

    void indicatorInsetFollowsRowHeight_data()
    {
        // The heights are 4 px less than the rows they are named after, since a cell is painted 2
        // px in at its top and bottom. The bar is what two insets leave: 34 − 2 × 9 = 16 at rest,
        // 34 − 2 × 12 = 10 pressed and 46 − 2 × 12 = 22 in the taller row.
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<int>("inset");
        QTest::addColumn<int>("bar");
        QTest::newRow("38 px row at rest") << 34 << false << 9 << 16;
        QTest::newRow("38 px row pressed") << 34 << true << 12 << 10;
        QTest::newRow("50 px row") << 46 << false << 12 << 22;
    }
    void indicatorInsetFollowsRowHeight()
    {
        QFETCH(int, height);
        QFETCH(bool, pressed);
        QFETCH(int, inset);
        QFETCH(int, bar);
        QCOMPARE(Private::indicatorInset(height, pressed), inset);
        QCOMPARE(height - 2 * Private::indicatorInset(height, pressed), bar);
    }

    void rowTintFirstMatchingStateWins_data()
    {
        // The expected order is selected, pressed, hovered, alternate. The alternate flag stays
        // set in all rows but the last, so each stronger state is shown to win over it. Within the
        // selected rows pressed beats hovered: with all flags set the alpha is 9 or 15, not the 25
        // of a selected hovered row.
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("alternate");
        QTest::addColumn<int>("light");
        QTest::addColumn<int>("dark");
        QTest::newRow("selected pressed hovered") << true << true << true << true << 9 << 15;
        QTest::newRow("selected hovered") << true << false << true << true << 25 << 25;
        QTest::newRow("selected") << true << false << false << true << 17 << 17;
        QTest::newRow("pressed hovered") << false << true << true << true << 6 << 9;
        QTest::newRow("hovered alternate") << false << false << true << true << 12 << 12;
        QTest::newRow("alternate") << false << false << false << true << 5 << 5;
        QTest::newRow("plain") << false << false << false << false << 0 << 0;
    }
    void rowTintFirstMatchingStateWins()
    {
        QFETCH(bool, selected);
        QFETCH(bool, pressed);
        QFETCH(bool, hovered);
        QFETCH(bool, alternate);
        QFETCH(int, light);
        QFETCH(int, dark);
        // The last argument asks for the dark theme's value. Both are asked for directly, so the
        // theme set in the kit plays no part here.
        QCOMPARE(Private::rowTintAlpha(selected, pressed, hovered, alternate, false), light);
        QCOMPARE(Private::rowTintAlpha(selected, pressed, hovered, alternate, true), dark);
    }

    void tableCellShapesFormOneRow_data()
    {
        // The shape's outer ends lie 4 or 5 px inside the cell, at x 104 and 195, while its inner
        // ends pass the cell's edges. The first of several runs from 104 to 205, beyond the cell's
        // end at 200, and the last starts at 94, before 100. Their rounded inner corners thus fall
        // outside the cell, and the row looks like one piece.
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("lastColumn");
        QTest::addColumn<QRectF>("shape");
        QTest::addColumn<bool>("rounded");
        // A cell from x 100 to 199, shrunk to y 2 … 35.
        QTest::newRow("only column") << 0 << 0 << QRectF(104, 2, 91, 34) << true;
        QTest::newRow("first of several") << 0 << 3 << QRectF(104, 2, 101, 34) << true;
        QTest::newRow("last of several") << 3 << 3 << QRectF(94, 2, 101, 34) << true;
        QTest::newRow("middle") << 1 << 3 << QRectF(99, 2, 101, 34) << false;
    }
    void tableCellShapesFormOneRow()
    {
        QFETCH(int, column);
        QFETCH(int, lastColumn);
        QFETCH(QRectF, shape);
        QFETCH(bool, rounded);
        // The flag starts as the opposite of what is expected, so a function that forgot to write
        // it would fail instead of passing by luck.
        bool isRounded = !rounded;
        QCOMPARE(Private::tableCellShape(QRect(100, 2, 100, 34), column, lastColumn, &isRounded), shape);
        QCOMPARE(isRounded, rounded);
    }

    void alternateRowsAreTheEvenOnes()
    {
        std::unique_ptr<TableWidget> table(viewsTable(3, 1));
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
        // Only the delegate paints here, so a pixel's alpha is the row tint itself. Row 0 must
        // show black at alpha 5, the alternate value from the tint table, and row 1 must stay at
        // the alpha of 0 the image was filled with.
        const QImage row0 = viewsPaintCell(table.get(), table->model()->index(0, 0));
        const QImage row1 = viewsPaintCell(table.get(), table->model()->index(1, 0));
        const QPoint at0 = cellCentre(table.get(), 0, 0);
        const QPoint at1 = cellCentre(table.get(), 1, 0);
        QVERIFY2(sameColor(row0.pixelColor(at0), QColor(0, 0, 0, 5), 1), qPrintable(colorText(row0.pixelColor(at0))));
        QCOMPARE(row1.pixelColor(at1).alpha(), 0);
    }

    void selectedRowShowsAccentBarUnlessScrolled_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("scrolled");
        QTest::addColumn<bool>("bar");
        QTest::newRow("light") << int(Theme::Light) << false << true;
        QTest::newRow("dark") << int(Theme::Dark) << false << true;
        QTest::newRow("scrolled sideways") << int(Theme::Light) << true << false;
    }
    void selectedRowShowsAccentBarUnlessScrolled()
    {
        QFETCH(int, theme);
        QFETCH(bool, scrolled);
        QFETCH(bool, bar);
        ThemeManager::instance()->setTheme(Theme(theme));
        std::unique_ptr<TableWidget> table(viewsTable(5, 8));
        // Eight columns of 200 px need 1600 px in a table 600 px wide, which gives the horizontal
        // bar a range to scroll in.
        table->horizontalHeader()->setDefaultSectionSize(200);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
        table->selectRow(1);
        if (scrolled) {
            // Without a range setValue() would be clamped to 0, and the scrolled row would
            // silently test the unscrolled case.
            QVERIFY(table->horizontalScrollBar()->maximum() > 0);
            table->horizontalScrollBar()->setValue(10);
        }
        // The selected state is passed by hand because the painting goes past the view, which
        // would otherwise put it into the option.
        const QImage image = viewsPaintCell(table.get(), table->model()->index(1, 0), true);
        const int middle = cellCentre(table.get(), 1, 0).y();
        // The bar covers x 4 to 6. Each of the three pixels is compared with the expected answer,
        // so the scrolled case requires that none of them shows the accent, not just that the bar
        // is incomplete.
        for (int x = 4; x <= 6; ++x) {
            const QColor pixel = image.pixelColor(x, middle);
            QCOMPARE(sameColor(pixel, themeColor(), 3), bar);
        }
    }

    void backgroundRoleWinsOverEveryTint()
    {
        std::unique_ptr<TableWidget> table(viewsTable(3, 2));
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
        // setBackground() stores a brush in the background role, while the next line stores a bare
        // colour. The delegate has to understand both kinds of value.
        table->item(1, 0)->setBackground(QColor(200, 0, 0));
        table->item(1, 1)->setData(Qt::BackgroundRole, QColor(0, 0, 200));
        table->selectRow(1);
        // Row 1 is now selected, hovered and pressed together, so each tint that could cover the
        // background is in play. The press comes after the selection because setSelectedRows()
        // clears a pressed row that it contains.
        table->lumoraItemDelegate()->setHoverRow(1);
        table->lumoraItemDelegate()->setPressedRow(1);
        const QImage first = viewsPaintCell(table.get(), table->model()->index(1, 0), true);
        const QImage second = viewsPaintCell(table.get(), table->model()->index(1, 1), true);
        QVERIFY2(sameColor(first.pixelColor(cellCentre(table.get(), 1, 0)), QColor(200, 0, 0)),
                 qPrintable(colorText(first.pixelColor(cellCentre(table.get(), 1, 0)))));
        QVERIFY(sameColor(second.pixelColor(cellCentre(table.get(), 1, 1)), QColor(0, 0, 200)));
        // The selected row keeps its bar.
        QVERIFY(sameColor(first.pixelColor(5, cellCentre(table.get(), 1, 0).y()), themeColor(), 3));
    }

    void checkBoxesShowTheirMark_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("state");
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            const char *name = theme == Theme::Dark ? "dark" : "light";
            QTest::addRow("%s checked", name) << int(theme) << int(Qt::Checked);
            QTest::addRow("%s partial", name) << int(theme) << int(Qt::PartiallyChecked);
        }
    }
    void checkBoxesShowTheirMark()
    {
        QFETCH(int, theme);
        QFETCH(int, state);
        ThemeManager::instance()->setTheme(Theme(theme));
        std::unique_ptr<TableWidget> table(viewsTable(2, 2));
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
        table->item(0, 1)->setCheckState(Qt::CheckState(state));
        const QImage image = viewsPaintCell(table.get(), table->model()->index(0, 1));
        const QRect cell = table->visualRect(table->model()->index(0, 1));
        // The box is centred in the painted part of the cell. For a cell from y 0 to 37 the centre
        // is (2 + 35) / 2 = 18, which puts the 19 px box at y 9 to 27.
        const int centreY = (cell.top() + 2 + cell.bottom() - 2) / 2;
        const QRect box(cell.left() + 15, centreY - 9, 19, 19);
        // The mark has the opposite brightness of the text in its theme: black on the dark theme's
        // accent, white on the light one's.
        const QColor mark = theme == int(Theme::Dark) ? QColor(Qt::black) : QColor(Qt::white);
        // The box's corner area is the accent fill; the mark crosses its middle row.
        QVERIFY2(sameColor(image.pixelColor(box.left() + 4, box.top() + 4), themeColor(), 3),
                 qPrintable(colorText(image.pixelColor(box.left() + 4, box.top() + 4))));
        // Both counts are needed to tell the two marks apart by shape: all mark pixels of the box,
        // and those within one pixel of its middle row. The wide tolerance of 40 also lets in
        // softened edge pixels of the mark.
        int markPixels = 0;
        int markRowPixels = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (sameColor(image.pixelColor(x, y), mark, 40)) {
                    ++markPixels;
                    if (std::abs(y - box.center().y()) <= 1)
                        ++markRowPixels;
                }
        // Without this check a partly checked box with no mark at all would pass below, because 0
        // equals 0.
        QVERIFY(markPixels > 0);
        if (state == Qt::PartiallyChecked)
            // The dash lies across the middle only.
            QCOMPARE(markRowPixels, markPixels);
        else
            QVERIFY(markRowPixels < markPixels);
    }

    void checkedColorFallsBackToTheAccent()
    {
        TableItemDelegate delegate;
        // The first colour is for the light theme, the second for the dark one. An invalid colour
        // means that none is set, and then the accent is used.
        delegate.setCheckedColor(QColor(Qt::red), QColor());
        QCOMPARE(delegate.checkedColor(Theme::Light), QColor(Qt::red));
        QCOMPARE(delegate.checkedColor(Theme::Dark), themeColor());
        // With the dark theme set, Theme::Auto has to look up the dark entry and fall back to the
        // accent. Had it taken the light entry, the answer would be red.
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(delegate.checkedColor(Theme::Auto), themeColor());
    }

    void selectedRowsClearThePressedRowAndRepaintOnChange()
    {
        QStandardItemModel model(5, 1);
        TableView view;
        view.setModel(&model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        TableItemDelegate *delegate = view.delegate();
        // The paints caused by showing the view are used up before the counter is installed, so
        // that it starts from a quiet view.
        QCoreApplication::processEvents();
        PaintCounter counter;
        view.viewport()->installEventFilter(&counter);
        // The selection is empty already, so this call changes nothing and must not cause a
        // repaint. Repaints are posted, not immediate, which is why the events are processed
        // before each look at the counter.
        delegate->setSelectedRows({});
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        delegate->setPressedRow(3);
        QCoreApplication::processEvents();
        QVERIFY(counter.paints > 0);
        counter.paints = 0;
        // Row 3 was pressed and is now among the selected rows, so the press is dropped and
        // pressedRow() returns to −1.
        delegate->setSelectedRows({model.index(3, 0), model.index(1, 0)});
        QCOMPARE(delegate->pressedRow(), -1);
        QCOMPARE(delegate->selectedRows(), (QSet<int>{1, 3}));
        QCoreApplication::processEvents();
        QVERIFY(counter.paints > 0);
        counter.paints = 0;
        // These are the same rows in another order. The delegate keeps them as a set, so {1, 3}
        // equals {3, 1} and no repaint follows.
        delegate->setSelectedRows({model.index(1, 0), model.index(3, 0)});
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
    }

    void delegateWithoutViewKeepsStateSilently()
    {
        // This delegate has no parent, and so no viewport to repaint. The setters must do without
        // one and still keep the rows they are given.
        TableItemDelegate delegate;
        delegate.setHoverRow(2);
        delegate.setPressedRow(4);
        QVERIFY(delegate.isRowHovered(2));
        QVERIFY(delegate.isRowPressed(4));
        QStandardItemModel model(5, 1);
        // Row 4 was pressed above, so selecting it clears the press here too. Clearing it belongs
        // to the delegate's own state and does not need a view.
        delegate.setSelectedRows({model.index(4, 0)});
        QVERIFY(delegate.isRowSelected(4));
        QVERIFY(delegate.isIndexRowSelected(model.index(4, 0)));
        QCOMPARE(delegate.pressedRow(), -1);
    }

    void sizeHintAddsTheMargins()
    {
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), QStringLiteral("Text"));
        QStyleOptionViewItem option;
        TableItemDelegate table;
        TreeItemDelegate tree;
        // Both kit delegates use the kit font, so compare against the tree, which adds nothing.
        const QSize base = tree.sizeHint(option, model.index(0, 0));
        // The extra 4 px are the 2 px left free above and below the painted row; the width gets
        // nothing added.
        QCOMPARE(table.sizeHint(option, model.index(0, 0)), base + QSize(0, 4));
    }

    void numericCellsGetTheBaseEditor()
    {
        QStandardItemModel model(1, 1);
        // The value is stored as an int, not as text, and the type decides the editor: Qt's
        // standard factory offers a spin box for an int.
        model.setData(model.index(0, 0), 42);
        TableView view;
        view.setModel(&model);
        QStyleOptionViewItem option;
        // The editor is a child of the viewport and is held by the unique_ptr as well. It is
        // declared after the view and so destroyed first, when it leaves its parent, and is not
        // deleted twice.
        std::unique_ptr<QWidget> editor(view.delegate()->createEditor(view.viewport(), option, model.index(0, 0)));
        QVERIFY(qobject_cast<QSpinBox *>(editor.get()));
    }

    void textCellsGetTheKitLineEdit_data()
    {
        QTest::addColumn<QVariant>("data");
        QTest::newRow("string") << QVariant(QStringLiteral("Pump 1"));
        QTest::newRow("no data") << QVariant();
    }
    void textCellsGetTheKitLineEdit()
    {
        QFETCH(QVariant, data);
        QStandardItemModel model(1, 1);
        // For the "no data" row nothing is written, so the model answers with an invalid value.
        // Such a cell counts as text and gets the line edit too.
        if (data.isValid())
            model.setData(model.index(0, 0), data);
        TableView view;
        view.setModel(&model);
        QStyleOptionViewItem option;
        // The option's text differs from the model's value on purpose: it shows which of the two
        // the editor holds at each step.
        option.text = QStringLiteral("shown");
        std::unique_ptr<QWidget> editor(view.delegate()->createEditor(view.viewport(), option, model.index(0, 0)));
        auto *edit = qobject_cast<LineEdit *>(editor.get());
        QVERIFY(edit);
        QCOMPARE(edit->parentWidget(), view.viewport());
        QCOMPARE(edit->property("transparent"), QVariant(false));
        QVERIFY(edit->isClearButtonEnabled());
        QCOMPARE(edit->text(), QStringLiteral("shown"));
        // The base delegate then moves the model's value in.
        view.delegate()->setEditorData(edit, model.index(0, 0));
        // For an invalid value toString() is empty, so the text "shown" must have been removed and
        // not merely left when the model has nothing to offer.
        QCOMPARE(edit->text(), data.toString());
    }

    // A shown table widens a column too narrow for its title, fixed ones included, and never
    // narrows one.
    void shownTableWidensColumnsToTheirTitles_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("widened");
        // The 40 px columns are too narrow for "Variable name" and must grow in both modes. The
        // 400 px column has room to spare and must keep exactly that width.
        QTest::newRow("fixed, narrow") << int(QHeaderView::Fixed) << 40 << true;
        QTest::newRow("interactive, narrow") << int(QHeaderView::Interactive) << 40 << true;
        QTest::newRow("fixed, wide") << int(QHeaderView::Fixed) << 400 << false;
    }
    void shownTableWidensColumnsToTheirTitles()
    {
        QFETCH(int, mode);
        QFETCH(int, width);
        QFETCH(bool, widened);
        TableWidget table;
        table.setColumnCount(2);
        table.setHorizontalHeaderLabels({QStringLiteral("Variable name"), QStringLiteral("Rest")});
        QHeaderView *header = table.horizontalHeader();
        header->setSectionResizeMode(0, QHeaderView::ResizeMode(mode));
        table.setColumnWidth(0, width);
        table.resize(700, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // The title is measured in the header's font at 13 px. The column must be wider than the
        // bare text, not just equal to it, so some padding is needed for the test to pass.
        QFont font = header->font();
        font.setPixelSize(13);
        const int text = QFontMetrics(font).horizontalAdvance(QStringLiteral("Variable name"));
        if (widened)
            QVERIFY2(header->sectionSize(0) > text, qPrintable(QString::number(header->sectionSize(0))));
        else
            QCOMPARE(header->sectionSize(0), width);
        // Widening a column must not be done by switching its mode for good: a fixed column is
        // still fixed afterwards.
        QCOMPARE(int(header->sectionResizeMode(0)), mode);
    }

    void toolTipDelegateFollowsTheView()
    {
        TableView table;
        TableWidget tableWidget;
        ListView list;
        ListWidget listWidget;
        TreeView tree;
        TreeWidget treeWidget;
        // The list and tree delegates are stored as TableItemDelegate pointers, which works
        // because they derive from it. One loop can therefore check all six views.
        const QList<std::pair<TableItemDelegate *, ItemViewToolTipType>> cases{
            {table.delegate(), ItemViewToolTipType::Table},     {tableWidget.delegate(), ItemViewToolTipType::Table},
            {list.delegate(), ItemViewToolTipType::List},       {listWidget.delegate(), ItemViewToolTipType::List},
            {tree.delegate(), ItemViewToolTipType::Tree},       {treeWidget.delegate(), ItemViewToolTipType::Tree}};
        for (const auto &[delegate, type] : cases) {
            ItemViewToolTipDelegate *tips = delegate->toolTipDelegate();
            QVERIFY(tips);
            // The tool tip delegate has the same parent as the item delegate, namely the view, so
            // its lifetime follows the view and not the item delegate.
            QCOMPARE(tips->parent(), delegate->parent());
            QCOMPARE(tips->toolTipDelay(), 100);
            QCOMPARE(int(tips->toolTipType()), int(type));
        }
        // A list delegate given to a table is placed as for a table: the parent decides.
        QCOMPARE(ListItemDelegate(&table).toolTipDelegate()->toolTipType(), ItemViewToolTipType::Table);
        // With no parent there is no view to place a tip for, so no tool tip delegate is made.
        // Code that uses toolTipDelegate() must expect null for such a delegate.
        TableItemDelegate orphan;
        QVERIFY(!orphan.toolTipDelegate());
    }

    void helpEventsGoThroughTheToolTipDelegate()
    {
        TableWidget table;
        table.setRowCount(2);
        table.setColumnCount(1);
        auto *tipped = new QTableWidgetItem(QStringLiteral("A"));
        tipped->setToolTip(QStringLiteral("Pressure in bar"));
        table.setItem(0, 0, tipped);
        table.setItem(1, 0, new QTableWidgetItem(QStringLiteral("B")));
        table.resize(300, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        ItemViewToolTipDelegate *tips = table.delegate()->toolTipDelegate();
        QStyleOptionViewItem option;
        const QModelIndex first = table.model()->index(0, 0);
        const QPoint at = table.visualRect(first).center();
        QHelpEvent event(QEvent::ToolTip, at, table.viewport()->mapToGlobal(at));
        // A true answer means that the event was handled here. The timer is checked at once,
        // before the event loop can run and let it fire.
        QVERIFY(table.delegate()->helpEvent(&event, &table, option, first));
        QVERIFY(tips->showTimer()->isActive());
        QCOMPARE(tips->showTimer()->interval(), 100);
        // The tip appears only after the 100 ms delay, so the test has to keep the event loop
        // running until it is visible. The null check comes first because the tip may not exist
        // before then.
        QTRY_VERIFY(tips->toolTip() && tips->toolTip()->isVisible());
        QCOMPARE(tips->toolTip()->text(), QStringLiteral("Pressure in bar"));
        // A cell without a tip hides the shown one, and the base delegate answers.
        const QModelIndex second = table.model()->index(1, 0);
        // The second event keeps the position of the first cell but is passed with the index of
        // the second. The index must decide, since the position alone would still find a cell with
        // a tip.
        QHelpEvent other(QEvent::ToolTip, at, table.viewport()->mapToGlobal(at));
        table.delegate()->helpEvent(&other, &table, option, second);
        QVERIFY(!tips->toolTip()->isVisible());
        // Hiding the tip is not enough: a timer left running would bring it back a moment later.
        QVERIFY(!tips->showTimer()->isActive());
    }

    void editorGeometryIsCentredInTheCell_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QRect>("cell");
        QTest::addColumn<QRect>("geometry");
        // In column 0 at x 0 the editor moves 8 px to the right and loses the same from its width:
        // 0 + 8 = 8 and 120 − 8 = 112. Its right edge thus still meets the cell's. Column 1 starts
        // at x 120 and keeps its full 100 px.
        QTest::newRow("column 0 at x 0") << 0 << QRect(0, 40, 120, 38) << QRect(8, 42, 112, 38);
        QTest::newRow("column 1") << 1 << QRect(120, 40, 100, 38) << QRect(120, 42, 100, 38);
    }
    void editorGeometryIsCentredInTheCell()
    {
        QFETCH(int, column);
        QFETCH(QRect, cell);
        QFETCH(QRect, geometry);
        QStandardItemModel model(1, 2);
        TableItemDelegate delegate;
        QWidget editor;
        // The height of 33 goes into the centring below. The width of 50 is replaced by the
        // cell's, so its value does not matter.
        editor.resize(50, 33);
        QStyleOptionViewItem option;
        option.rect = cell;
        delegate.updateEditorGeometry(&editor, option, model.index(0, column));
        // y = top + (38 − 33) / 2 = top + 2, then the full cell height.
        QCOMPARE(editor.geometry(), geometry);
    }

    void newTableWidgetDefaults()
    {
        TableWidget table;
        QVERIFY(!table.showGrid());
        QCOMPARE(table.verticalHeader()->defaultSectionSize(), 38);
        QCOMPARE(table.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(table.selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(table.alternatingRowColors());
        QVERIFY(table.hasMouseTracking());
        QCOMPARE(table.property("isBorderVisible"), QVariant(false));
        QVERIFY(!table.isBorderVisible());
        // The table has a policy setter of its own for the overlay bars, so the base class is
        // named here to read the policy of Qt's native bars. Those must stay off, or both kinds
        // would show.
        QCOMPARE(table.QAbstractScrollArea::verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(table.QAbstractScrollArea::horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!table.horizontalHeader()->highlightSections());
        // The lqw property names the view's role. Style sheets select on it, as in
        // QTableView[lqw="TableWidget"], so changing the string would cut the view off from such
        // rules.
        QCOMPARE(table.property("lqw").toString(), QStringLiteral("TableWidget"));
        QCOMPARE(table.itemDelegate(), table.delegate());
        QVERIFY(!table.isSelectRightClickedRow());
    }

    void viewsCarryTheirRoleAndDelegate()
    {
        ListView listView;
        ListWidget listWidget;
        TableView tableView;
        TreeView treeView;
        TreeWidget treeWidget;
        QCOMPARE(listView.property("lqw").toString(), QStringLiteral("ListView"));
        QCOMPARE(listWidget.property("lqw").toString(), QStringLiteral("ListWidget"));
        QCOMPARE(tableView.property("lqw").toString(), QStringLiteral("TableView"));
        QCOMPARE(treeView.property("lqw").toString(), QStringLiteral("TreeView"));
        QCOMPARE(treeWidget.property("lqw").toString(), QStringLiteral("TreeWidget"));
        // A list differs from the tables in these defaults: it has no alternating rows and selects
        // a single item at a time.
        QVERIFY(!listView.alternatingRowColors());
        QCOMPARE(listView.selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(qobject_cast<ListItemDelegate *>(listWidget.itemDelegate()));
        QVERIFY(qobject_cast<TreeItemDelegate *>(treeWidget.itemDelegate()));
        QCOMPARE(treeView.iconSize(), QSize(16, 16));
        QVERIFY(treeView.header()->stretchLastSection());
        QCOMPARE(treeView.QAbstractScrollArea::verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void listBorderAddsViewportMargins()
    {
        ListView view;
        view.resize(200, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The margins are read through the viewport's place inside the frame.
        const auto margins = [&view] {
            // Both rectangles are in the view's coordinates. Their right and bottom edges are
            // inclusive in the same way, so the differences need no correction by one.
            const QRect inner = view.contentsRect();
            const QRect port = view.viewport()->geometry();
            return QMargins(port.left() - inner.left(), port.top() - inner.top(), inner.right() - port.right(),
                            inner.bottom() - port.bottom());
        };
        const QMargins plain = margins();
        view.setBorderVisible(true);
        QVERIFY(view.isBorderVisible());
        // The border adds 3 px at the top and bottom and nothing at the sides. The comparison
        // starts from the plain margins, so space that the view reserves for other reasons does
        // not disturb it.
        QCOMPARE(margins(), plain + QMargins(0, 3, 0, 3));
        view.setBorderVisible(false);
        QCOMPARE(margins(), plain);
        QCOMPARE(view.property("isBorderVisible"), QVariant(false));
    }

    void policyOnlyForceHidesTheOverlayBar()
    {
        TableWidget table;
        ScrollBar *bar = table.scrollDelegate()->verticalScrollBar();
        QVERIFY(bar);
        table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Asking for bars that are always on must not reach the native bar. The request is applied
        // to the overlay bar, which ScrollBarAlwaysOff alone hides by force.
        QCOMPARE(table.QAbstractScrollArea::verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!bar->isForceHidden());
        table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QVERIFY(bar->isForceHidden());
        // Going back to ScrollBarAsNeeded has to lift the forced hiding again; otherwise a bar
        // once turned off would stay away.
        table.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        QVERIFY(!bar->isForceHidden());
        table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QVERIFY(table.scrollDelegate()->horizontalScrollBar()->isForceHidden());
        QCOMPARE(table.QAbstractScrollArea::horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void rightPressTintsWithoutSelecting_data()
    {
        QTest::addColumn<bool>("selectRightClickedRow");
        QTest::newRow("flag off") << false;
        QTest::newRow("flag on") << true;
    }
    void rightPressTintsWithoutSelecting()
    {
        QFETCH(bool, selectRightClickedRow);
        std::unique_ptr<TableWidget> table(viewsTable(5, 2));
        table->setSelectRightClickedRow(selectRightClickedRow);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
        // Row 0 is selected first, so the test can see both what the right press selects and
        // whether it takes the old selection away.
        table->selectRow(0);
        const QPoint at = cellCentre(table.get(), 2, 0);
        viewsClick(table->viewport(), Qt::RightButton, at, QEvent::MouseButtonPress);
        // The press tint sits on row 2 in both cases. With the flag on, row 2 becomes selected as
        // well, and a selection that contains the pressed row clears the press, so the press must
        // be set after the selection has changed.
        QCOMPARE(table->delegate()->pressedRow(), 2);
        // With the flag off the selection stays on row 0. With it on, row 2 replaces row 0 and is
        // not added to it.
        QCOMPARE(table->selectionModel()->isRowSelected(2, QModelIndex()), selectRightClickedRow);
        QCOMPARE(table->selectionModel()->isRowSelected(0, QModelIndex()), !selectRightClickedRow);
        viewsClick(table->viewport(), Qt::RightButton, at, QEvent::MouseButtonRelease);
        QCOMPARE(table->delegate()->pressedRow(), -1);
    }

    void rightPressOnEmptyViewChangesNothing()
    {
        TableView view;
        view.resize(300, 200);
        // The view has no model, so there is no cell under the mouse. The pressed row must stay at
        // −1, its value for no row.
        viewsClick(view.viewport(), Qt::RightButton, QPoint(20, 20), QEvent::MouseButtonPress);
        QCOMPARE(view.delegate()->pressedRow(), -1);
    }

    void leaveClearsTheHover()
    {
        TableWidget table;
        // The table has no rows, yet the delegate takes row 3: it stores the number without
        // checking it against a model.
        table.delegate()->setHoverRow(3);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&table, &leave);
        QCOMPARE(table.delegate()->hoverRow(), -1);
        TreeWidget tree;
        auto *item = new QTreeWidgetItem(&tree, {QStringLiteral("a")});
        // A tree tracks the hovered item by its index instead of a row number, because rows under
        // different parents share the same numbers. Leaving the view must clear this index too.
        tree.delegate()->setHoverIndex(tree.model()->index(0, 0));
        QVERIFY(tree.delegate()->isIndexHovered(tree.model()->index(0, 0)));
        QCoreApplication::sendEvent(&tree, &leave);
        QVERIFY(!tree.delegate()->isIndexHovered(tree.model()->index(0, 0)));
        Q_UNUSED(item);
    }

    void treeViewBandTogglesParentsOnly()
    {
        QStandardItemModel model;
        auto *parent = new QStandardItem(QStringLiteral("Parent"));
        parent->appendRow(new QStandardItem(QStringLiteral("Child")));
        model.appendRow(parent);
        model.appendRow(new QStandardItem(QStringLiteral("Leaf")));
        TreeView view;
        view.setModel(&model);
        view.resize(300, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int parentY = view.visualRect(model.index(0, 0)).center().y();
        // The presses at x 21 and 29 lie at the two ends tried for the expand band. Each one
        // toggles the parent and is used up by that, so the selection does not change.
        viewsClick(view.viewport(), Qt::LeftButton, QPoint(21, parentY), QEvent::MouseButtonPress);
        QVERIFY(view.isExpanded(model.index(0, 0)));
        QVERIFY(!view.selectionModel()->isSelected(model.index(0, 0)));
        viewsClick(view.viewport(), Qt::LeftButton, QPoint(29, parentY), QEvent::MouseButtonPress);
        QVERIFY(!view.isExpanded(model.index(0, 0)));
        QVERIFY(!view.selectionModel()->isSelected(model.index(0, 0)));
        // x 20 lies before the band: an ordinary press that selects.
        viewsClick(view.viewport(), Qt::LeftButton, QPoint(20, parentY), QEvent::MouseButtonPress);
        QVERIFY(!view.isExpanded(model.index(0, 0)));
        QVERIFY(view.selectionModel()->isSelected(model.index(0, 0)));
        const int leafY = view.visualRect(model.index(1, 0)).center().y();
        // A leaf has nothing to expand, so in a TreeView a press in the band is passed on and
        // selects it. The TreeWidget in the next test behaves differently here.
        viewsClick(view.viewport(), Qt::LeftButton, QPoint(25, leafY), QEvent::MouseButtonPress);
        QVERIFY(view.selectionModel()->isSelected(model.index(1, 0)));
    }

    void treeWidgetBandConsumesLeafPresses()
    {
        TreeWidget tree;
        tree.setColumnCount(1);
        auto *leaf = new QTreeWidgetItem(&tree, {QStringLiteral("Leaf")});
        auto *parent = new QTreeWidgetItem(&tree, {QStringLiteral("Parent")});
        new QTreeWidgetItem(parent, {QStringLiteral("Child")});
        tree.resize(300, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        const int leafY = tree.visualItemRect(leaf).center().y();
        // In a TreeWidget the band uses up the press even on a leaf. The press at x 60 then shows
        // that the leaf can be selected, so it was the band that stopped the first one.
        viewsClick(tree.viewport(), Qt::LeftButton, QPoint(25, leafY), QEvent::MouseButtonPress);
        QVERIFY(!leaf->isSelected());
        viewsClick(tree.viewport(), Qt::LeftButton, QPoint(60, leafY), QEvent::MouseButtonPress);
        QVERIFY(leaf->isSelected());
        // The band of a child lies one indentation further right.
        tree.expandItem(parent);
        // The child's rectangle is read after expanding, since an item inside a collapsed parent
        // has no visible rectangle. The band point is 25, as for a top-level item, plus one
        // indentation.
        QTreeWidgetItem *child = parent->child(0);
        const int childY = tree.visualItemRect(child).center().y();
        const int band = tree.indentation() + 25;
        viewsClick(tree.viewport(), Qt::LeftButton, QPoint(band, childY), QEvent::MouseButtonPress);
        QVERIFY(!child->isSelected());
    }

    void borderRadiusIsTheSameSheetForBothThemes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sheet");
        // The rule is written for the Qt base class and not for the kit's class, so a TableWidget
        // gets a QTableView rule and a ListWidget a QListView rule.
        QTest::newRow("table") << "table" << "QTableView { border-radius: 6px; }";
        QTest::newRow("list") << "list" << "QListView { border-radius: 6px; }";
        QTest::newRow("tree") << "tree" << "QTreeView { border-radius: 6px; }";
    }
    void borderRadiusIsTheSameSheetForBothThemes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sheet);
        std::unique_ptr<QWidget> view;
        if (kind == QLatin1String("table")) {
            // setBorderRadius() is called through the concrete type, which a QWidget pointer does
            // not offer. The view is handed to the unique_ptr right afterwards.
            auto *table = new TableWidget;
            table->setBorderRadius(6);
            view.reset(table);
        } else if (kind == QLatin1String("list")) {
            auto *list = new ListWidget;
            list->setBorderRadius(6);
            view.reset(list);
        } else {
            auto *tree = new TreeView;
            tree->setBorderRadius(6);
            view.reset(tree);
        }
        // One radius is stored for both themes, so a theme switch finds the same rule under either
        // property. The last check makes sure that it also reached the active sheet.
        QCOMPARE(view->property("lqw-light-qss").toString(), sheet);
        QCOMPARE(view->property("lqw-dark-qss").toString(), sheet);
        QVERIFY(view->styleSheet().contains(sheet));
    }

    void cachedCellTextsDrawTheStylesPixels_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("wordWrap");
        QTest::addColumn<int>("columnWidth");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("elideMode");
        // The list rows leave the column width and row height at 0, because the test reads those
        // two only when it builds a table.
        QTest::addColumn<bool>("list");
        const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
        const int centre = int(Qt::AlignCenter);
        const int right = int(Qt::AlignRight | Qt::AlignVCenter);
        const int top = int(Qt::AlignLeft | Qt::AlignTop);
        const int bottom = int(Qt::AlignRight | Qt::AlignBottom);
        for (const bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("%s default cells", theme) << dark << true << 100 << 38 << left << int(Qt::ElideRight) << false;
            QTest::addRow("%s wide cells", theme) << dark << true << 220 << 38 << left << int(Qt::ElideRight) << false;
            QTest::addRow("%s narrow cells", theme) << dark << true << 60 << 38 << left << int(Qt::ElideRight) << false;
            QTest::addRow("%s tall rows", theme) << dark << true << 100 << 70 << centre << int(Qt::ElideRight) << false;
            QTest::addRow("%s short rows", theme) << dark << true << 100 << 24 << left << int(Qt::ElideRight) << false;
            QTest::addRow("%s odd rows", theme) << dark << true << 97 << 41 << right << int(Qt::ElideRight) << false;
            QTest::addRow("%s top aligned", theme) << dark << true << 100 << 52 << top << int(Qt::ElideRight) << false;
            QTest::addRow("%s bottom aligned", theme) << dark << true << 130 << 45 << bottom << int(Qt::ElideRight) << false;
            QTest::addRow("%s unwrapped", theme) << dark << false << 100 << 38 << left << int(Qt::ElideRight) << false;
            QTest::addRow("%s unwrapped middle", theme) << dark << false << 90 << 38 << centre << int(Qt::ElideMiddle) << false;
            QTest::addRow("%s unwrapped left", theme) << dark << false << 120 << 33 << right << int(Qt::ElideLeft) << false;
            QTest::addRow("%s unwrapped unelided", theme) << dark << false << 80 << 38 << left << int(Qt::ElideNone) << false;
            // Wrapped texts that the style cuts after the lines that fit, each elision mode.
            QTest::addRow("%s wrapped middle", theme) << dark << true << 100 << 38 << centre << int(Qt::ElideMiddle) << false;
            QTest::addRow("%s wrapped left", theme) << dark << true << 110 << 44 << right << int(Qt::ElideLeft) << false;
            QTest::addRow("%s wrapped unelided", theme) << dark << true << 100 << 38 << left << int(Qt::ElideNone) << false;
            QTest::addRow("%s three lines shown", theme) << dark << true << 120 << 64 << left << int(Qt::ElideRight) << false;
            QTest::addRow("%s list", theme) << dark << true << 0 << 0 << left << int(Qt::ElideRight) << true;
            QTest::addRow("%s unwrapped list", theme) << dark << false << 0 << 0 << centre << int(Qt::ElideMiddle) << true;
        }
    }

    void cachedCellTextsDrawTheStylesPixels()
    {
        QFETCH(bool, dark);
        QFETCH(bool, wordWrap);
        QFETCH(int, columnWidth);
        QFETCH(int, rowHeight);
        QFETCH(int, alignment);
        QFETCH(int, elideMode);
        QFETCH(bool, list);
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        std::unique_ptr<QAbstractItemView> view;
        if (list) {
            auto *widget = new ListWidget;
            for (int row = 0; row < 60; ++row) {
                // A list has a single column, so row % 3 stands in for one to vary the order of
                // the texts: row 3 takes text 3 + 0 = 3 and row 4 takes text 4 + 1 = 5. The item
                // adds itself to the widget, which then owns it.
                auto *item = new QListWidgetItem(viewsSampleText(row, row % 3), widget);
                item->setTextAlignment(Qt::Alignment(alignment));
            }
            widget->setWordWrap(wordWrap);
            view.reset(widget);
            view->resize(260, 400);
        } else {
            auto *table = new TableWidget;
            table->setColumnCount(5);
            table->setRowCount(60);
            for (int row = 0; row < 60; ++row) {
                for (int column = 0; column < 5; ++column) {
                    auto *item = new QTableWidgetItem(viewsSampleText(row, column));
                    item->setTextAlignment(Qt::Alignment(alignment));
                    table->setItem(row, column, item);
                }
            }
            table->setWordWrap(wordWrap);
            table->horizontalHeader()->setDefaultSectionSize(columnWidth);
            table->verticalHeader()->setDefaultSectionSize(rowHeight);
            view.reset(table);
            view->resize(700, 420);
        }
        view->setTextElideMode(Qt::TextElideMode(elideMode));
        // The view is laid out and polished as if visible, but no window appears. There is thus no
        // exposure to wait for, and processing the pending events is enough.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        QCoreApplication::processEvents();

        // QCOMPARE and QFAIL leave only this lambda, not the test function. A difference in one
        // state is recorded as a failure, and the states after it are still drawn.
        auto sameBothWays = [&view](const char *state) {
            const QImage cached = viewsGrab(view.get(), true);
            // Twice cached: the second draw comes from laid-out texts only.
            QCOMPARE(viewsGrab(view.get(), true), cached);
            if (viewsGrab(view.get(), false) != cached)
                QFAIL(qPrintable(QStringLiteral("the cached texts differ from the style's %1").arg(QLatin1String(state))));
        };
        sameBothWays("at the top");
        // The cast holds for both views built above, since the list's delegate derives from the
        // table's.
        auto *delegate = static_cast<TableItemDelegate *>(view->itemDelegate());
        // A hovered and a selected row change the colours a text is drawn with while the text
        // itself stays the same, so a kept layout must not bring its old colour along.
        delegate->setHoverRow(2);
        view->selectionModel()->select(view->model()->index(3, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        sameBothWays("with hover and selection");
        // After scrolling the same texts stand at other places and new rows come into view. Kept
        // layouts must be drawn where their cell is now.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + 77);
        sameBothWays("after a scroll step");
        // Row 4 was drawn before, so its old text may still be kept. The view then goes back to
        // the top, where the edited row is visible and a stale text would show up as a difference.
        view->model()->setData(view->model()->index(4, 0), QStringLiteral("edited 温度 text that is longer"));
        view->verticalScrollBar()->setValue(0);
        sameBothWays("after an edit");
        // A switch to the other theme changes the text colours of all rows at once, so texts kept
        // from the first theme must not be drawn as they were.
        ThemeManager::instance()->setTheme(dark ? Theme::Light : Theme::Dark);
        QCoreApplication::processEvents();
        sameBothWays("after a theme switch");
    }

    // A sheet that colours or sets the font of items reaches the text only through the style's
    // own item drawing; the cache must leave such cells to it.
    void cachedCellTextsFollowSheetsThatStyleItems_data()
    {
        // The sheet can come from three places: the view itself, its parent or the application. In
        // the font case ITEM is in capitals, which the style accepts, so a search for such rules
        // must not depend on case.
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("sheet");
        const QString colour = QStringLiteral("QTableView::item { color: #d00000; }");
        QTest::addRow("own custom colour") << "own" << colour;
        QTest::addRow("own custom selected colour")
            << "own" << QStringLiteral("QTableView::item:selected { color: #00a000; }");
        QTest::addRow("own custom font") << "own" << QStringLiteral("QTableView::ITEM { font: bold 15px; }");
        QTest::addRow("parent colour") << "parent" << colour;
        QTest::addRow("application colour") << "application" << colour;
    }

    void cachedCellTextsFollowSheetsThatStyleItems()
    {
        QFETCH(QString, where);
        QFETCH(QString, sheet);
        QWidget parent;
        auto *table = new TableWidget(&parent);
        table->setColumnCount(3);
        table->setRowCount(12);
        for (int row = 0; row < 12; ++row) {
            for (int column = 0; column < 3; ++column)
                table->setItem(row, column, new QTableWidgetItem(QStringLiteral("R%1 C%2").arg(row).arg(column)));
        }
        // The application's sheet is kept so that it can be put back, since it would otherwise
        // apply to each later test.
        const QString appSheet = qApp->styleSheet();
        if (where == QLatin1String("own"))
            StyleSheetManager::instance()->setCustomStyleSheet(table, sheet, sheet);
        else if (where == QLatin1String("parent"))
            parent.setStyleSheet(sheet);
        else
            qApp->setStyleSheet(sheet);
        parent.resize(420, 300);
        table->resize(420, 300);
        parent.setAttribute(Qt::WA_DontShowOnScreen);
        parent.show();
        // One selected row is needed for the rule on selected items, which would otherwise match
        // nothing and prove nothing.
        table->selectRow(1);
        QCoreApplication::processEvents();
        const QImage cached = viewsGrab(table, true);
        const QImage styled = viewsGrab(table, false);
        // The sheet is put back before the check, because a failing QVERIFY returns at once and
        // would skip the line. For the same reason both images are drawn earlier.
        qApp->setStyleSheet(appSheet);
        QVERIFY(cached == styled);
    }

    // Plain text cells draw their texts from the cache and leave out the style's panel where it
    // stays empty; under every sheet, row state, font and direction they show the style's pixels.
    void cachedCellsShowTheStylesPixels_data()
    {
        // The sheets differ in whether the style has an item panel to paint. The blank rule gives
        // padding and a transparent background but nothing visible, while others paint in all
        // states or only when selected or hovered. One hides a semicolon in a comment, which would
        // mislead a simple split at semicolons, and one has a second rule add the border.
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("itemFonts");
        QTest::addColumn<bool>("rightToLeft");
        // The table's own rules name its role, as the role sheet does, so that they win over it.
        const QList<std::pair<const char *, std::pair<QString, QString>>> sheets = {
            {"role sheet only", {"own", QString()}},
            {"own blank item rule",
             {"own", QStringLiteral("QTableView[lqw=\"TableWidget\"]::item { padding-left: 4px; padding-right: 24px; "
                                    "border: none; background: transparent; border-radius: 3px; margin-top: 1px; }")}},
            {"own item background",
             {"own", QStringLiteral("QTableView[lqw=\"TableWidget\"]::item { background: rgba(200, 0, 0, 60); }")}},
            {"own item border",
             {"own", QStringLiteral("QTableView[lqw=\"TableWidget\"]::item { border: 1px solid #3080ff; }")}},
            {"own selected item background",
             {"own", QStringLiteral("QTableView[lqw=\"TableWidget\"]::item:selected { background: rgba(0, 160, 0, 90); }")}},
            {"own hovered item border",
             {"own", QStringLiteral("QTableView[lqw=\"TableWidget\"]::item:hover { border-left: 3px solid #a000a0; }")}},
            {"own commented item rule",
             {"own", QStringLiteral("QTableView[lqw=\"TableWidget\"]::item { padding: 2px; /* ; */ "
                                    "background: rgba(0, 0, 200, 70); }")}},
            {"own item rules in turn",
             {"own", QStringLiteral("QTableView[lqw=\"TableWidget\"]::item, QListView::item { padding: 2px; } "
                                    "QTableView[lqw=\"TableWidget\"]::item { border-top: 2px solid #3080ff; }")}},
            {"parent item border", {"parent", QStringLiteral("QTableView::item { border-bottom: 2px solid #a0a000; }")}},
            {"application item background",
             {"application", QStringLiteral("QAbstractItemView::item { background-color: #30ff8000; }")}},
        };
        // Two themes, ten sheets, two font settings and two directions give 80 rows. All
        // combinations run, because a panel wrongly left out may show in just one of them.
        for (const bool dark : {false, true}) {
            for (const auto &[name, sheet] : sheets) {
                for (const bool itemFonts : {false, true}) {
                    for (const bool rightToLeft : {false, true}) {
                        QTest::addRow("%s, %s, %s, %s", dark ? "dark" : "light", name,
                                      itemFonts ? "item fonts" : "kit font", rightToLeft ? "right to left" : "left to right")
                            << dark << sheet.first << sheet.second << itemFonts << rightToLeft;
                    }
                }
            }
        }
    }

    void cachedCellsShowTheStylesPixels()
    {
        QFETCH(bool, dark);
        QFETCH(QString, where);
        QFETCH(QString, sheet);
        QFETCH(bool, itemFonts);
        QFETCH(bool, rightToLeft);
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        QWidget parent;
        auto *table = new TableWidget(&parent);
        table->setColumnCount(5);
        table->setRowCount(16);
        // Both fonts differ from each other in size and style. Column 1 gets the bold one and
        // column 3 the italic one, so cells with their own font always stand beside cells without.
        QFont bold;
        bold.setPixelSize(15);
        bold.setBold(true);
        QFont italic;
        italic.setPixelSize(11);
        italic.setItalic(true);
        for (int row = 0; row < 16; ++row) {
            for (int column = 0; column < 5; ++column) {
                auto *item = new QTableWidgetItem(viewsSampleText(row, column));
                if (itemFonts && column % 2 == 1)
                    item->setFont(column == 1 ? bold : italic);
                table->setItem(row, column, item);
            }
        }
        // Cells the style draws whole or in part beside the plain ones.
        table->item(9, 0)->setBackground(QColor(0, 120, 200, 80));
        table->item(9, 2)->setCheckState(Qt::Checked);
        table->item(10, 1)->setIcon(QIcon(Private::checkBoxIconPath(Qt::Checked)));
        if (rightToLeft)
            table->setLayoutDirection(Qt::RightToLeft);
        const QString appSheet = qApp->styleSheet();
        // The rows without a sheet of their own set no custom sheet here and so show the table
        // under its role sheet alone.
        if (where == QLatin1String("own") && !sheet.isEmpty())
            StyleSheetManager::instance()->setCustomStyleSheet(table, sheet, sheet);
        else if (where == QLatin1String("parent"))
            parent.setStyleSheet(sheet);
        else if (where == QLatin1String("application"))
            qApp->setStyleSheet(sheet);
        parent.resize(560, 420);
        table->resize(560, 420);
        parent.setAttribute(Qt::WA_DontShowOnScreen);
        parent.show();
        // The window is not shown on screen, so nothing else would make it active. The table needs
        // an active window to have the focus, and with it the look of the current cell.
        QApplication::setActiveWindow(&parent);
        table->setFocus();
        // Selected, hovered, pressed and current rows, each also beside the others.
        table->selectRow(1);
        table->selectionModel()->select(table->model()->index(2, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The delegate holds one hovered row, so the later call with row 6 replaces row 2. At the
        // first drawing rows 1 and 2 are selected, 5 is pressed, 6 is hovered and 7 holds the
        // current cell.
        table->delegate()->setHoverRow(2);
        table->delegate()->setPressedRow(5);
        table->delegate()->setHoverRow(6);
        // NoUpdate moves the current cell without touching the selection, so row 7 is current but
        // not selected.
        table->selectionModel()->setCurrentIndex(table->model()->index(7, 1), QItemSelectionModel::NoUpdate);
        QCoreApplication::processEvents();
        const QImage cached = viewsGrab(table, true);
        const QImage styled = viewsGrab(table, false);
        table->delegate()->setPressedRow(-1);
        // The second pair of images puts the hover on row 1, which is selected too. This gives the
        // combined state that the first pair did not have.
        table->delegate()->setHoverRow(1);
        QCoreApplication::processEvents();
        const QImage cachedHover = viewsGrab(table, true);
        const QImage styledHover = viewsGrab(table, false);
        // All four images are finished by now, so the application's sheet can be put back before a
        // check has the chance to end the test.
        qApp->setStyleSheet(appSheet);
        QVERIFY(cached == styled);
        QVERIFY(cachedHover == styledHover);
    }

    void bothScrollDelegateNamesAnswerTheSameObject()
    {
        TableView tableView;
        TreeWidget treeWidget;
        ListWidget listWidget;
        // The views answer to two spellings of this getter, and both must give the same object.
        // Code and properties may use either one, so neither can be renamed alone.
        QCOMPARE(tableView.scrollDelagate(), tableView.scrollDelegate());
        QCOMPARE(treeWidget.scrollDelagate(), treeWidget.scrollDelegate());
        // For an undeclared property, property() gives an invalid value, which converts to a null
        // pointer. The comparison therefore also proves that the property exists under this
        // spelling.
        QCOMPARE(tableView.property("scrollDelagate").value<SmoothScrollDelegate *>(), tableView.scrollDelegate());
        QCOMPARE(treeWidget.property("scrollDelagate").value<SmoothScrollDelegate *>(), treeWidget.scrollDelegate());
        QCOMPARE(listWidget.property("scrollDelegate").value<SmoothScrollDelegate *>(), listWidget.scrollDelegate());
        // The comparisons above would also hold between two null pointers. This line rules that
        // out for the table view.
        QVERIFY(tableView.scrollDelegate());
        QCOMPARE(tableView.scrollDelegate()->parent(), &tableView);
        QCOMPARE(tableView.property("delegate").value<TableItemDelegate *>(), tableView.delegate());
        // The table view declares its property under the other spelling alone, so a lookup of this
        // one must find nothing, while the list widget does have it.
        QCOMPARE(tableView.metaObject()->indexOfProperty("scrollDelegate"), -1);
    }
};

// The test class is defined in a source file and uses Q_OBJECT, so the moc output has to be
// included below it; without that the class would lack its meta-object and fail to link.
TMSL_TEST_MAIN(TstItemViews)
#include "tst_item_views.moc"
