/*
 * Runs Qt Test cases over the ten kit spin boxes, from how a new box looks and measures to
 * stepping, focus, flyouts, menus and theme colours. One table of factories lets data rows build a
 * box by its index and reach it through the common Qt base class, with kit properties and signals
 * looked up by name. Cases on one box's own calls build that type directly. Looks are judged by
 * rendering a widget to an image and reading pixels or comparing whole pictures. Cases about
 * focus, hover or clicks need the window shown and activated before they act.
 */
#include "kit/color.h"
#include "kit/edit/edit_menu.h"
#include "kit/flyout/flyout.h"
#include "kit/spin/spin_box.h"
#include "kit/spin/spin_box_helper.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace LumoraQt;

namespace {

using SpinFactory = QAbstractSpinBox *(*)(QWidget *);

// Gives every box type the same plain function signature, so the table can hold them as function
// pointers. A box made with a parent is deleted by it; one made with nullptr belongs to the
// caller, as in errorChangedOnlyOnAChange.
template <typename Box>
QAbstractSpinBox *makeSpin(QWidget *parent)
{
    return new Box(parent);
}

// One row of the table the data-driven cases work from. The compact flag picks which set of
// expectations a box is held to: one button and a flyout, or two buttons and none.
struct SpinKind {
    // Serves both as the label of the test row and as the value expected in the box's "lqw"
    // property, so it has to match that property exactly.
    const char *name;
    SpinFactory make;
    bool compact;
};

// Several cases name boxes by position here: 0 is SpinBox, 4 DateTimeEdit, 5 CompactSpinBox, 8
// CompactDateEdit and 9 CompactDateTimeEdit. Add new kinds at the end, or adjust those numbers,
// since an insertion in the middle would silently make the rows test other boxes.
const SpinKind spinKinds[] = {
    {"SpinBox", &makeSpin<SpinBox>, false},
    {"DoubleSpinBox", &makeSpin<DoubleSpinBox>, false},
    {"TimeEdit", &makeSpin<TimeEdit>, false},
    {"DateEdit", &makeSpin<DateEdit>, false},
    {"DateTimeEdit", &makeSpin<DateTimeEdit>, false},
    {"CompactSpinBox", &makeSpin<CompactSpinBox>, true},
    {"CompactDoubleSpinBox", &makeSpin<CompactDoubleSpinBox>, true},
    {"CompactTimeEdit", &makeSpin<CompactTimeEdit>, true},
    {"CompactDateEdit", &makeSpin<CompactDateEdit>, true},
    {"CompactDateTimeEdit", &makeSpin<CompactDateTimeEdit>, true},
};

// Passes the index rather than the entry itself, because an int needs no metatype registration to
// travel through a QTest column. The test function looks the entry up again with spinKinds[kind].
void addSpinKindRows()
{
    QTest::addColumn<int>("kind");
    for (int i = 0; i < int(std::size(spinKinds)); ++i)
        QTest::newRow(spinKinds[i].name) << i;
}

// Looks at direct children only, so a line edit nested deeper, for example inside a flyout, can't
// be taken for the box's own field. Returns null when there is none.
QLineEdit *spinLineEdit(QAbstractSpinBox *box)
{
    return box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
}

// A window that really holds the keyboard focus, so focus moves emit focusChanged.
void spinActivate(QWidget *window)
{
    // The order counts: the window has to be exposed before it is made active. A failed QVERIFY
    // leaves only this helper, after recording the failure; the calling test goes on with its next
    // line.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QApplication::setActiveWindow(window);
}

// The colour of the underline band's middle, one pixel above the bottom edge.
QColor spinUnderline(QAbstractSpinBox *box)
{
    // Reads the last pixel row at half the width. For a box of 200 by 33 that is the pixel (100,
    // 32).
    const QImage image = test::renderPainted(box);
    return image.pixelColor(box->width() / 2, box->height() - 1);
}

// The strongest alpha a picture holds: the glyph's own opacity on a transparent background.
int spinMaxAlpha(const QImage &image)
{
    // Starting at 0 makes a fully transparent or empty image give 0, which the cases on blank
    // areas compare with. The result lies between 0 and 255.
    int best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, qAlpha(image.pixel(x, y)));
    return best;
}

// The mean row of the ink of a glyph rendered large: the up chevron's apex sits high, the down
// chevron's low, so the up glyph's ink is heavier towards the bottom of its box.
double spinInkApexRow(const QString &path)
{
    // Rendering without a target rectangle fills the whole 64 by 64 image, so a view box of 2048
    // units is drawn at 32 units to the pixel. The returned value is the first row, counted from
    // the top, whose pixel in column 32 is more than half opaque.
    QSvgRenderer renderer(path);
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this fill the alpha test below could find
    // ink that was never drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    // The topmost row with ink in the middle column.
    for (int y = 0; y < image.height(); ++y)
        if (qAlpha(image.pixel(32, y)) > 128)
            return y;
    // Reached when the middle column has no pixel above the threshold, as with a file that fails
    // to load. Callers have to rule out -1 before comparing rows.
    return -1;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data runs first and fills the table
// for the slot of the same name, which is then called once for each row and reads its columns with
// QFETCH.
class TstSpinBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and again before every data row. Cases switch to the dark
    // theme and don't switch back, and light rows such as "light accent" set no theme, so each one
    // counts on this reset.
    void init() { test::resetKit(); }

    void glyphFilesAreTheKitsChevrons_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fill");
        QTest::newRow("Up black") << ":/qlumorawidgets/images/spin_box/Up_black.svg" << "#797979";
        QTest::newRow("Down black") << ":/qlumorawidgets/images/spin_box/Down_black.svg" << "#797979";
        QTest::newRow("Up white") << ":/qlumorawidgets/images/spin_box/Up_white.svg" << "#ffffff";
        QTest::newRow("Down white") << ":/qlumorawidgets/images/spin_box/Down_white.svg" << "#ffffff";
    }
    // Reads each file twice: as text for the view box, the fill and the number of paths, and
    // through the renderer for validity and size.
    void glyphFilesAreTheKitsChevrons()
    {
        QFETCH(QString, path);
        QFETCH(QString, fill);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray svg = file.readAll();
        QVERIFY(svg.contains(R"(viewBox="0 0 2048 2048")"));
        QVERIFY(svg.contains(QStringLiteral("fill=\"%1\"").arg(fill).toUtf8()));
        // Counts the opening tag without its closing bracket, so a path is counted whatever
        // attributes follow. Exactly one means the fill checked above is that of the whole glyph.
        QCOMPARE(svg.count("<path"), 1);
        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        // The default size comes from the document's declared width and height, so 16 by 16 here
        // goes together with the 2048-unit view box checked above.
        QCOMPARE(renderer.defaultSize(), QSize(16, 16));
    }

    void upChevronPointsUpDownChevronDown()
    {
        const double up = spinInkApexRow(QStringLiteral(":/qlumorawidgets/images/spin_box/Up_black.svg"));
        const double down = spinInkApexRow(QStringLiteral(":/qlumorawidgets/images/spin_box/Down_black.svg"));
        // Has to come before the comparison: a blank up glyph gives -1, and with a down row of 12
        // the test below would pass as 9 < 12.
        QVERIFY(up >= 0 && down >= 0);
        // The up chevron's apex is the highest ink of the middle column; the down chevron's
        // middle column starts lower, at its bent arm.
        QVERIFY2(up + 10 < down, qPrintable(QStringLiteral("up %1, down %2").arg(up).arg(down)));
    }

    void freshBoxesTakeTheKitLook_data() { addSpinKindRows(); }
    // Checks what the constructor alone sets up. The box is never shown, so nothing here may
    // depend on a show event or a layout pass.
    void freshBoxesTakeTheKitLook()
    {
        QFETCH(int, kind);
        const SpinKind &spin = spinKinds[kind];
        QWidget window;
        QAbstractSpinBox *box = spin.make(&window);
        // Height, minimum and maximum all being 33 means the box has a fixed height that a layout
        // can't stretch or shrink.
        QCOMPARE(box->height(), 33);
        QCOMPARE(box->minimumHeight(), 33);
        QCOMPARE(box->maximumHeight(), 33);
        QCOMPARE(box->buttonSymbols(), QAbstractSpinBox::NoButtons);
        QCOMPARE(box->property("lqw").toString(), QString::fromLatin1(spin.name));
        QCOMPARE(box->property("transparent").toBool(), true);
        QCOMPARE(box->property("isError").toBool(), false);
        QCOMPARE(box->property("symbolVisible").toBool(), true);
        QCOMPARE(box->font().pixelSize(), 14);
        QCOMPARE(box->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(StyleSheetManager::instance()->sourceForWidget(box), LumoraStyleSheetSource::SpinBox);
        QVERIFY(!box->isAccelerated());
        auto *layout = qobject_cast<QHBoxLayout *>(box->layout());
        QVERIFY(layout);
        if (spin.compact) {
            QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
            // This search goes through all descendants, so the count of one also rules out a
            // second such button anywhere below the box.
            const auto buttons = box->findChildren<CompactSpinButton *>();
            QCOMPARE(buttons.size(), 1);
            QCOMPARE(buttons.first()->size(), QSize(26, 33));
            QCOMPARE(buttons.first()->cursor().shape(), Qt::IBeamCursor);
            QCOMPARE(buttons.first()->property("lqw").toString(), QStringLiteral("CompactSpinButton"));
            QVERIFY(box->findChildren<SpinButton *>().isEmpty());
            auto *flyout = box->findChild<Flyout *>();
            QVERIFY(flyout);
            QVERIFY(!flyout->isVisible());
            // The flyout exists from construction but stays hidden. Being no popup and not deleted
            // on close are what let it open without taking the box's focus and be shown again
            // after it was hidden.
            QVERIFY(!flyout->isPopupMode());
            QVERIFY(!flyout->isDeleteOnClose());
            QVERIFY(qobject_cast<SpinFlyoutView *>(flyout->view()));
        } else {
            QCOMPARE(layout->contentsMargins(), QMargins(0, 4, 4, 4));
            QCOMPARE(layout->spacing(), 5);
            const auto buttons = box->findChildren<SpinButton *>();
            // findChildren lists children in the order the parent holds them, so the two indices
            // below also pin down that the up button comes before the down button.
            QCOMPARE(buttons.size(), 2);
            QCOMPARE(buttons.at(0)->iconType(), SpinIconType::Up);
            QCOMPARE(buttons.at(1)->iconType(), SpinIconType::Down);
            for (SpinButton *button : buttons) {
                QCOMPARE(button->size(), QSize(31, 23));
                QCOMPARE(button->iconSize(), QSize(10, 10));
                QCOMPARE(button->property("lqw").toString(), QStringLiteral("SpinButton"));
                QVERIFY(!button->autoRepeat());
            }
            QVERIFY(!box->findChild<Flyout *>());
        }
    }

    // A box is styled by its first polish alone: its size, its field and its picture are those a
    // style change and a full repolish give it afterwards.
    void boxesMeasureAsAfterAStyleChange_data()
    {
        // Ten kinds in two themes make twenty rows, each with the theme in its label.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("dark");
        for (int i = 0; i < int(std::size(spinKinds)); ++i) {
            for (const bool dark : {false, true})
                QTest::addRow("%s %s", spinKinds[i].name, dark ? "dark" : "light") << i << dark;
        }
    }
    // Records position, size hint, field and picture after the first polish, then forces the style
    // to be applied again and expects the same numbers and the same pixels. A box that only
    // settles on its second polish would fail here.
    void boxesMeasureAsAfterAStyleChange()
    {
        QFETCH(int, kind);
        QFETCH(bool, dark);
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        QAbstractSpinBox *box = spinKinds[kind].make(&window);
        layout->addWidget(box);
        window.show();
        // Lets events still queued after show() run, so the recorded values are settled ones.
        QCoreApplication::processEvents();
        auto *field = box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(field);
        const QRect placed = box->geometry();
        const QSize hint = box->sizeHint();
        const QRect fieldRect = field->geometry();
        const QImage built = test::renderWidget(box);
        // Sends the event straight to the box and to its field, which makes both go through their
        // style-change handling without a real change of style.
        for (QWidget *each : QList<QWidget *>{box, field}) {
            QEvent styleChange(QEvent::StyleChange);
            QCoreApplication::sendEvent(each, &styleChange);
        }
        QCOMPARE(test::renderFullyRepolished(box), built);
        QCOMPARE(box->sizeHint(), hint);
        QCOMPARE(field->geometry(), fieldRect);
        // Makes the window's layout compute again at once. Had the size hint or the limits
        // changed, the box would move here and no longer match its recorded place.
        layout->activate();
        QCOMPARE(box->geometry(), placed);
    }

    // The buttons take their rules from the box's sheet; once the box's sheet stops carrying them
    // (a custom text of its own) they get sheets of their own, and nothing looks different, resting
    // or under the mouse.
    void buttonsLookTheSameByTheBoxSheetOrTheirOwn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("hovered");
        // Takes the first and the last kind of each family: SpinBox and DateTimeEdit with two
        // buttons, CompactSpinBox and CompactDateTimeEdit with one. With two themes and two hover
        // states that makes sixteen rows.
        for (const int kind : {0, 4, 5, 9}) {
            for (const bool dark : {false, true}) {
                for (const bool hovered : {false, true})
                    QTest::addRow("%s %s%s", spinKinds[kind].name, dark ? "dark" : "light", hovered ? " hovered" : "")
                        << kind << dark << hovered;
            }
        }
    }
    // Takes the picture three times: with the box's sheet carrying the buttons, with a custom text
    // on the box, and after that text is cleared. All three have to be identical, while the
    // buttons' own sheets go from empty to filled and back to empty.
    void buttonsLookTheSameByTheBoxSheetOrTheirOwn()
    {
        QFETCH(int, kind);
        QFETCH(bool, dark);
        QFETCH(bool, hovered);
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        QWidget window;
        window.resize(240, 50);
        QAbstractSpinBox *box = spinKinds[kind].make(&window);
        box->setGeometry(4, 8, 220, 33);
        spinActivate(&window);
        // Direct children only, which leaves out the tool buttons inside a compact box's flyout;
        // otherwise the count of one would not hold.
        const QList<QToolButton *> buttons = box->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(buttons.size(), spinKinds[kind].compact ? 1 : 2);
        for (const QToolButton *button : buttons)
            QVERIFY(button->styleSheet().isEmpty());
        // The pointer is set by hand: it may rest where an earlier row's window had its button.
        for (QToolButton *button : buttons)
            button->setAttribute(Qt::WA_UnderMouse, false);
        // A reference with no button hovered. It gives the check below something to differ from,
        // so a hover state that was never drawn can't let the row pass.
        const QImage resting = test::renderWidget(&window);
        buttons.first()->setAttribute(Qt::WA_UnderMouse, hovered);
        const QImage carried = test::renderWidget(&window);
        // Only the two-button boxes' buttons have a hover background.
        if (hovered && !spinKinds[kind].compact)
            QVERIFY(carried != resting);

        // The selector names an object that no widget here has, so the text paints nothing itself.
        // Any pixel that differs afterwards comes from the way the buttons get their rules.
        const QString nothing = QStringLiteral("QWidget#noSuchWidget { color: #c01050; }");
        LumoraStyleSheet::setCustomStyleSheet(box, nothing, nothing);
        // The buttons' sheets are looked at only after pending events have run, so work that was
        // queued by the change counts too.
        QCoreApplication::processEvents();
        for (const QToolButton *button : buttons)
            QVERIFY(!button->styleSheet().isEmpty());
        QCOMPARE(test::renderWidget(&window), carried);

        // Checks the way back: with the custom text gone the buttons have to drop their own
        // sheets, not keep them beside the box's rules.
        LumoraStyleSheet::setCustomStyleSheet(box, QString(), QString());
        QCoreApplication::processEvents();
        for (const QToolButton *button : buttons)
            QVERIFY(button->styleSheet().isEmpty());
        QCOMPARE(test::renderWidget(&window), carried);
    }

    // The field sits inside the border and the sheet's padding: 80 px on the right beside two
    // buttons, 26 px beside the compact button, 10 px with the buttons hidden.
    void editFieldFollowsTheSheetPadding_data()
    {
        // The last column is the right padding in pixels. It depends on the buttons showing, not
        // on the box's type: both hidden rows expect 10, whether the box has two buttons or one.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("rightPadding");
        QTest::newRow("normal") << 0 << false << 80;
        QTest::newRow("normal read-only") << 0 << true << 10;
        QTest::newRow("date-time") << 4 << false << 80;
        QTest::newRow("compact") << 5 << false << 26;
        QTest::newRow("compact read-only") << 5 << true << 10;
        QTest::newRow("compact date") << 8 << false << 26;
    }
    void editFieldFollowsTheSheetPadding()
    {
        QFETCH(int, kind);
        QFETCH(bool, readOnly);
        QFETCH(int, rightPadding);
        QWidget window;
        QAbstractSpinBox *box = spinKinds[kind].make(&window);
        box->setGeometry(0, 0, 240, 33);
        if (readOnly)
            box->setProperty("symbolVisible", false); // the meta-object route of the boxes
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The border takes 1 px on each side and the left padding 10, so x is 11 and the height 33
        // - 2 = 31. The width is 240 - 2 - 10 - 80 = 148 beside two buttons, 202 beside the
        // compact one and 218 with none.
        QCOMPARE(spinLineEdit(box)->geometry(), QRect(11, 1, 240 - 2 - 10 - rightPadding, 31));
    }

    // The same box as in the left-to-right case, with its paddings swapped: x becomes 1 + 80 = 81,
    // the width stays 148, and the field ends 11 px before the right edge. The 120 below is half
    // of the box's width.
    void rightToLeftMirrorsTheEditField()
    {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto *box = new SpinBox(&window);
        box->setGeometry(0, 0, 240, 33);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(spinLineEdit(box)->geometry(), QRect(81, 1, 148, 31));
        // The button row moves to the other end with the layout.
        QVERIFY(box->upButton()->geometry().right() < 120);
    }

    // Ties three things together: the read-only flag, the visibility of the buttons and the width
    // of the field. The field grows from 148 to 218 px as its right padding drops from 80 to 10,
    // and has to shrink back once the box is editable.
    void readOnlyHidesTheButtonsUntilEditableAgain()
    {
        QWidget window;
        auto *box = new SpinBox(&window);
        box->setGeometry(0, 0, 240, 33);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->setReadOnly(true);
        QVERIFY(box->isReadOnly());
        QVERIFY(!box->isSymbolVisible());
        QVERIFY(!box->upButton()->isVisible());
        QVERIFY(!box->downButton()->isVisible());
        // The 20 is the left and right padding of 10 each; the 90 further down is 10 on the left
        // and 80 beside the buttons.
        QCOMPARE(spinLineEdit(box)->geometry().width(), 240 - 2 - 20);
        box->setReadOnly(false);
        QVERIFY(!box->isReadOnly());
        QVERIFY(box->upButton()->isVisible());
        QVERIFY(box->downButton()->isVisible());
        QCOMPARE(spinLineEdit(box)->geometry().width(), 240 - 2 - 90);

        // Qt's own function through a base pointer changes only the flag.
        static_cast<QAbstractSpinBox *>(box)->setReadOnly(true);
        QVERIFY(box->isReadOnly());
        // QAbstractSpinBox::setReadOnly isn't virtual, so the call through the base pointer never
        // reaches the kit's function, and the buttons stay.
        QVERIFY(box->upButton()->isVisible());
    }

    void errorChangedOnlyOnAChange_data() { addSpinKindRows(); }
    void errorChangedOnlyOnAChange()
    {
        QFETCH(int, kind);
        QAbstractSpinBox *box = spinKinds[kind].make(nullptr);
        // The box was made without a parent, so this pointer deletes it, also when a failing check
        // leaves the function early.
        QScopedPointer<QAbstractSpinBox> owner(box);
        // The base class has no errorChanged to point at, so the signal is looked up by its text
        // at run time. A misspelt or missing signal gives an invalid spy instead of a compile
        // error, which is why isValid() is checked next.
        QSignalSpy spy(box, SIGNAL(errorChanged(bool)));
        QVERIFY(spy.isValid());
        QVERIFY(QMetaObject::invokeMethod(box, [box] { box->setProperty("isError", true); }));
        QCOMPARE(spy.size(), 1);
        // takeFirst() also removes the entry, so the spy is empty again and each later count
        // covers only the step before it.
        QCOMPARE(spy.takeFirst().at(0).toBool(), true);
        QCOMPARE(box->property("isError").toBool(), true);
        box->setProperty("isError", true);
        QCOMPARE(spy.size(), 0);
        box->setProperty("isError", false);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.takeFirst().at(0).toBool(), false);
    }

    void setErrorTwiceEmitsOnce()
    {
        SpinBox box;
        QSignalSpy spy(&box, &SpinBox::errorChanged);
        box.setError(true);
        box.setError(true);
        QCOMPARE(spy.size(), 1);
        QVERIFY(box.isError());
        box.setError(false);
        // Nothing was taken from the spy, so the count runs on: one from the first setError(true),
        // none from the repeated one and one from setError(false).
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(1).at(0).toBool(), false);
    }

    void underlineColourByStateAndTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("error");
        // An invalid QColor stands for no custom colour. Only the light one varies by row; the
        // test passes an invalid colour for dark, so a custom light colour has to leave the dark
        // theme on its accent.
        QTest::addColumn<QColor>("customLight");
        QTest::addColumn<QString>("expected"); // empty: the accent
        QTest::newRow("light accent") << false << false << QColor() << QString();
        QTest::newRow("light error") << false << true << QColor() << "#c42b1c";
        QTest::newRow("dark error") << true << true << QColor() << "#ff99a4";
        QTest::newRow("light custom") << false << false << QColor("#123456") << "#123456";
        QTest::newRow("light-only custom in dark") << true << false << QColor("#123456") << QString();
        // Both are set here, and the error colour has to win over the custom one.
        QTest::newRow("error beats custom") << false << true << QColor("#123456") << "#c42b1c";
    }
    void underlineColourByStateAndTheme()
    {
        QFETCH(bool, dark);
        QFETCH(bool, error);
        QFETCH(QColor, customLight);
        QFETCH(QString, expected);
        if (dark)
            ThemeManager::instance()->setTheme(Theme::Dark);
        QWidget window;
        auto *box = new SpinBox(&window);
        auto *other = new QLineEdit(&window);
        box->setGeometry(0, 0, 200, 33);
        other->setGeometry(0, 40, 100, 30);
        box->setCustomFocusedBorderColor(customLight, QColor());
        box->setError(error);
        spinActivate(&window);
        // The accent is asked for after the theme is set, so the expected value belongs to the
        // theme of this row.
        const QColor want = expected.isEmpty() ? themeColor() : QColor(expected);
        QCOMPARE(box->focusedBorderColor(), want);

        // Focus goes to the other field first, to show that the colour is missing while the box is
        // unfocused. Without this step an underline that was always drawn in that colour would
        // pass the check below.
        other->setFocus();
        const QColor unfocused = spinUnderline(box);
        QVERIFY2(!test::sameColor(unfocused, want, 8), qPrintable(test::colorText(unfocused)));
        box->setFocus();
        QVERIFY(box->hasFocus());
        const QColor focused = spinUnderline(box);
        QVERIFY2(test::sameColor(focused, want, 8), qPrintable(test::colorText(focused)));
    }

    // The sheet's focus background: white in light; in dark the "transparent" property the helper
    // always sets picks the see-through fill, and only without it the solid one shows.
    void focusedBackgroundBySheet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("light") << false << true << QColor(255, 255, 255);
        // An alpha of 179 out of 255 is about 70 per cent, so this fill lets what lies behind show
        // through; the solid row below is fully opaque.
        QTest::newRow("dark transparent") << true << true << QColor(30, 30, 30, 179);
        QTest::newRow("dark solid") << true << false << QColor(31, 31, 31);
    }
    void focusedBackgroundBySheet()
    {
        QFETCH(bool, dark);
        QFETCH(bool, transparent);
        QFETCH(QColor, expected);
        if (dark)
            ThemeManager::instance()->setTheme(Theme::Dark);
        QWidget window;
        auto *box = new SpinBox(&window);
        box->setGeometry(0, 0, 200, 33);
        box->setProperty("transparent", transparent);
        // Qt doesn't match style sheet selectors again when a dynamic property changes, so the box
        // has to be polished again before the new "transparent" value can choose another rule.
        LumoraStyleSheet::polish(box);
        spinActivate(&window);
        box->setFocus();
        QVERIFY(box->hasFocus());
        // Right of the field, left of the buttons: only the box's own background is there.
        const QColor actual = test::renderPainted(box).pixelColor(130, 16);
        QVERIFY2(test::sameColor(actual, expected, 3), qPrintable(test::colorText(actual)));
    }

    void tabIntoCompactBoxOpensTheFlyoutUntilFocusMovesOn()
    {
        QWidget window;
        // Tab follows the order in which the widgets are created, so these three lines set the
        // path before, box, after. Creating them in another order would send the key presses below
        // elsewhere.
        auto *before = new QLineEdit(&window);
        auto *box = new CompactSpinBox(&window);
        auto *after = new QLineEdit(&window);
        before->setGeometry(0, 0, 100, 30);
        box->setGeometry(0, 40, 200, 33);
        after->setGeometry(0, 80, 100, 30);
        spinActivate(&window);
        before->setFocus();
        // Taken before the flyout first opens, so the later comparison shows that the box goes on
        // using this same object.
        Flyout *flyout = box->spinFlyout();
        QVERIFY(!flyout->isVisible());

        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(box->hasFocus());
        QVERIFY(flyout->isVisible());
        QCOMPARE(flyout->view(), box->spinFlyoutView());
        // The box keeps the keyboard focus while the flyout shows.
        QVERIFY(box->hasFocus());

        // Focus moving into the flyout keeps it open.
        box->spinFlyoutView()->upButtonWidget()->setFocus();
        QVERIFY(flyout->isVisible());
        box->setFocus();
        QVERIFY(flyout->isVisible());

        // The next stop has to be the field after the box, not a button inside the open flyout.
        // That move of the focus is also what closes the flyout.
        QTest::keyClick(box, Qt::Key_Tab);
        QVERIFY(after->hasFocus());
        QVERIFY(!flyout->isVisible());
        QVERIFY(flyout); // hidden, never deleted
        QCOMPARE(box->spinFlyout(), flyout);

        // Back again: it opens once more.
        box->setFocus(Qt::BacktabFocusReason);
        QVERIFY(flyout->isVisible());
    }

    // A single Tab has to reach the second field, so neither of the two buttons may be a Tab stop
    // in between.
    void tabLeavesANormalBoxForTheNextField()
    {
        QWidget window;
        auto *box = new SpinBox(&window);
        auto *after = new QLineEdit(&window);
        box->setGeometry(0, 0, 200, 33);
        after->setGeometry(0, 40, 100, 30);
        spinActivate(&window);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Tab);
        QVERIFY(after->hasFocus());
    }

    void flyoutButtonsStepAndKeepTheFlyoutOpen()
    {
        QWidget window;
        auto *box = new CompactSpinBox(&window);
        box->setGeometry(0, 0, 200, 33);
        // The start value of 5 is well inside the range, so none of the three steps below is cut
        // off at an end: one up gives 6, two down give 4.
        box->setRange(0, 10);
        box->setValue(5);
        spinActivate(&window);
        box->setFocus();
        QVERIFY(box->spinFlyout()->isVisible());
        SpinFlyoutView *view = box->spinFlyoutView();
        // The two buttons of 36 px fill 72 of the 84 px in height and 36 of the 48 in width, which
        // leaves 12 px each way for margins and spacing.
        QCOMPARE(view->size(), QSize(48, 84));
        QCOMPARE(view->upButtonWidget()->size(), QSize(36, 36));
        QCOMPARE(view->upButtonWidget()->iconSize(), QSize(13, 13));
        QCOMPARE(view->upButtonWidget()->cursor().shape(), Qt::PointingHandCursor);
        // Comparing the meta-objects asks for ToolButton itself; qobject_cast would accept a
        // subclass as well.
        QCOMPARE(view->upButtonWidget()->metaObject(), &ToolButton::staticMetaObject);
        QCOMPARE(view->vBoxLayout()->indexOf(view->upButtonWidget()), 0);
        QCOMPARE(view->vBoxLayout()->indexOf(view->downButtonWidget()), 1);
        QTest::mouseClick(view->upButtonWidget(), Qt::LeftButton);
        QCOMPARE(box->value(), 6);
        QTest::mouseClick(view->downButtonWidget(), Qt::LeftButton);
        QTest::mouseClick(view->downButtonWidget(), Qt::LeftButton);
        QCOMPARE(box->value(), 4);
        QVERIFY(box->spinFlyout()->isVisible());
    }

    void compactButtonOpensTheFlyoutBesideIt()
    {
        QWidget window;
        auto *box = new CompactSpinBox(&window);
        box->setGeometry(0, 0, 200, 33);
        spinActivate(&window);
        CompactSpinButton *button = box->compactSpinButton();
        QTest::mouseClick(button, Qt::LeftButton);
        Flyout *flyout = box->spinFlyout();
        QVERIFY(flyout->isVisible());
        QCOMPARE(flyout->animationType(), FlyoutAnimationType::FadeIn);
        // Placed at (-12, -29) of the button, unless the screen's edge pushes it inside.
        const QPoint anchor = button->mapToGlobal(QPoint(-12, -29));
        // The expected place is worked out with the kit's own screen area and clamp functions, so
        // the check holds on any screen size and also when the window opens near an edge.
        const QRect screen = Private::flyoutScreenArea(anchor);
        QCOMPARE(flyout->pos(), Private::flyoutClamp(anchor, flyout->size(), screen));
    }

    void readOnlyCompactBoxNeverOpensItsFlyout()
    {
        QWidget window;
        auto *before = new QLineEdit(&window);
        auto *box = new CompactDoubleSpinBox(&window);
        before->setGeometry(0, 0, 100, 30);
        box->setGeometry(0, 40, 200, 33);
        box->setReadOnly(true);
        spinActivate(&window);
        QVERIFY(!box->compactSpinButton()->isVisible());
        before->setFocus();
        // Read-only is not disabled: the box still takes the focus by Tab. What must not happen is
        // that gaining it opens the flyout.
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(box->hasFocus());
        QVERIFY(!box->spinFlyout()->isVisible());
        // The click is sent to the button even though it is hidden, to show that the flyout stays
        // shut by more than the button being out of reach.
        QTest::mouseClick(box->compactSpinButton(), Qt::LeftButton);
        QVERIFY(!box->spinFlyout()->isVisible());
        box->setReadOnly(false);
        QVERIFY(box->compactSpinButton()->isVisible());
    }

    void hidingTheSymbolsClosesTheFlyoutAndWidensTheField()
    {
        QWidget window;
        auto *box = new CompactSpinBox(&window);
        box->setGeometry(0, 0, 200, 33);
        spinActivate(&window);
        box->setFocus();
        QVERIFY(box->spinFlyout()->isVisible());
        // The 36 is the left padding of 10 and the 26 beside the compact button, giving 162 px.
        // Once the symbols are hidden both sides have 10, and the field is 178 px wide.
        QCOMPARE(spinLineEdit(box)->width(), 200 - 2 - 36);
        box->setSymbolVisible(false);
        QVERIFY(!box->spinFlyout()->isVisible());
        QVERIFY(!box->compactSpinButton()->isVisible());
        // At once, not after the next layout pass.
        QCOMPARE(spinLineEdit(box)->width(), 200 - 2 - 20);
        QCOMPARE(box->property("symbolVisible").toBool(), false);
        // With its buttons hidden the box opens no flyout when it gains the focus again.
        window.setFocus();
        // Setting the focus on a widget that already has it does nothing, so the window takes it
        // first and this call is a real focus gain.
        box->setFocus();
        QVERIFY(!box->spinFlyout()->isVisible());
    }

    void focusLeavingTheApplicationLeavesTheFlyout()
    {
        QWidget window;
        auto *box = new CompactTimeEdit(&window);
        box->setGeometry(0, 0, 200, 33);
        spinActivate(&window);
        box->setFocus();
        QVERIFY(box->spinFlyout()->isVisible());
        // Qt reports a null new widget when the focus leaves the application. Emitting the signal
        // by hand gives the box that case without another program having to come to the front; the
        // flyout must not take it for a move to another widget.
        Q_EMIT qApp->focusChanged(box, nullptr);
        QVERIFY(box->spinFlyout()->isVisible());
    }

    void destroyingAFocusedCompactBoxIsSafe()
    {
        QWidget window;
        auto *other = new QLineEdit(&window);
        // QPointer turns null when the object is deleted, which the check after the delete relies
        // on.
        QPointer<CompactDateTimeEdit> box = new CompactDateTimeEdit(&window);
        box->setGeometry(0, 40, 200, 33);
        spinActivate(&window);
        box->setFocus();
        QVERIFY(box->spinFlyout()->isVisible());
        // Deleted at the most awkward moment, with the focus on it and its flyout open. Moving the
        // focus afterwards emits focusChanged again, so a handler still tied to the deleted box
        // would be run.
        delete box.data();
        QVERIFY(!box);
        other->setFocus();
        QVERIFY(other->hasFocus());
    }

    // Through the custom policy the helper sets, and through contextMenuEvent when a caller puts
    // the default policy back: the same menu either way.
    void rightClickShowsTheEditMenuOfTheField_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("defaultPolicy");
        QTest::newRow("spin box, custom policy") << 0 << false;
        QTest::newRow("spin box, default policy") << 0 << true;
        QTest::newRow("compact date, custom policy") << 8 << false;
        QTest::newRow("compact date, default policy") << 8 << true;
    }
    // The event is sent to the field, the widget under the point, and the menu has to appear under
    // either policy of the box.
    void rightClickShowsTheEditMenuOfTheField()
    {
        QFETCH(int, kind);
        QFETCH(bool, defaultPolicy);
        QWidget window;
        QAbstractSpinBox *box = spinKinds[kind].make(&window);
        box->setGeometry(0, 0, 220, 33);
        spinActivate(&window);
        box->setFocus();
        if (defaultPolicy)
            box->setContextMenuPolicy(Qt::DefaultContextMenu);
        QLineEdit *field = spinLineEdit(box);
        const QPoint click(20, 10);
        // The event needs the point twice: in the field's own coordinates and on the screen. The
        // field starts at (11, 1), so (20, 10) in the box is (9, 9) in the field.
        QContextMenuEvent event(QContextMenuEvent::Mouse, field->mapFrom(box, click), box->mapToGlobal(click));
        QApplication::sendEvent(field, &event);
        // The menu is looked for among the field's children, and there has to be exactly one: two
        // would mean that both routes had answered the same event.
        const QList<LineEditMenu *> menus = field->findChildren<LineEditMenu *>();
        QCOMPARE(menus.size(), 1);
        QPointer<LineEditMenu> menu = menus.first();
        QCOMPARE(menu->editor(), field);
        QVERIFY(menu->isVisible());
        QVERIFY(menu->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!menu->actions().isEmpty());
        menu->close();
        // Delete-on-close frees the menu through the event loop, not inside close(), so the check
        // is tried again while events run until the pointer is null.
        QTRY_VERIFY(!menu);
    }

    void autoRepeatOnlyWhenAccelerated()
    {
        SpinBox box;
        QVERIFY(!box.upButton()->autoRepeat());
        box.setAccelerated(true);
        QVERIFY(box.isAccelerated());
        QVERIFY(box.upButton()->autoRepeat());
        QVERIFY(box.downButton()->autoRepeat());
        box.setAccelerated(false);
        QVERIFY(!box.downButton()->autoRepeat());

        CompactSpinBox compact;
        // A compact box does its stepping in the flyout, so acceleration has to be passed on to
        // the two buttons there and not to the one inside the box.
        QVERIFY(!compact.spinFlyoutView()->upButtonWidget()->autoRepeat());
        compact.setAccelerated(true);
        QVERIFY(compact.isAccelerated());
        QVERIFY(compact.spinFlyoutView()->upButtonWidget()->autoRepeat());
        QVERIFY(compact.spinFlyoutView()->downButtonWidget()->autoRepeat());
    }

    void heldButtonRepeatsOnlyWhenAccelerated()
    {
        QWidget window;
        auto *box = new SpinBox(&window);
        box->setGeometry(0, 0, 200, 33);
        box->setRange(0, 1000);
        spinActivate(&window);
        SpinButton *up = box->upButton();
        QTest::mousePress(up, Qt::LeftButton);
        QVERIFY(up->isPressed());
        // Holds the button long enough for several repeats. With Qt's default delay of 300 ms and
        // interval of 100 ms this is 700 ms.
        QTest::qWait(up->autoRepeatDelay() + 4 * up->autoRepeatInterval());
        QTest::mouseRelease(up, Qt::LeftButton);
        QVERIFY(!up->isPressed());
        // Without auto-repeat the whole press counts as one click, however long it was held, so
        // the value goes from 0 to 1. The wide range keeps an upper limit from hiding extra steps.
        QCOMPARE(box->value(), 1);

        box->setAccelerated(true);
        QTest::mousePress(up, Qt::LeftButton);
        // The value starts from 1, so passing 3 takes at least three steps while the button is
        // still held down.
        QTRY_VERIFY(box->value() > 3);
        QTest::mouseRelease(up, Qt::LeftButton);
    }

    void buttonsStepWithinRangeAndWrapping_data()
    {
        QTest::addColumn<bool>("wrapping");
        QTest::addColumn<int>("afterUp");
        QTest::addColumn<int>("afterDown");
        // Each row tries both ends of the range -3 to 3. Bounded, a step up from 3 stays at 3 and
        // a step down from -3 stays there; wrapping, each lands on the opposite end.
        QTest::newRow("bounded") << false << 3 << -3;
        QTest::newRow("wrapping") << true << -3 << 3;
    }
    void buttonsStepWithinRangeAndWrapping()
    {
        QFETCH(bool, wrapping);
        QFETCH(int, afterUp);
        QFETCH(int, afterDown);
        QWidget window;
        auto *box = new SpinBox(&window);
        box->setGeometry(0, 0, 200, 33);
        box->setRange(-3, 3);
        box->setWrapping(wrapping);
        box->setValue(3);
        spinActivate(&window);
        QTest::mouseClick(box->upButton(), Qt::LeftButton);
        QCOMPARE(box->value(), afterUp);
        box->setValue(-3);
        QTest::mouseClick(box->downButton(), Qt::LeftButton);
        QCOMPARE(box->value(), afterDown);
    }

    void dateEditButtonsStepTheSectionUnderTheCursor()
    {
        QWidget window;
        auto *edit = new DateEdit(&window);
        edit->setGeometry(0, 0, 240, 33);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setDate(QDate(2026, 3, 14));
        spinActivate(&window);
        edit->setFocus();
        // The buttons step the current section, so with the day chosen the date goes 14, 15, 14,
        // 13 while the month and the year stay as they are.
        edit->setCurrentSection(QDateTimeEdit::DaySection);
        QTest::mouseClick(edit->upButton(), Qt::LeftButton);
        QCOMPARE(edit->date(), QDate(2026, 3, 15));
        QTest::mouseClick(edit->downButton(), Qt::LeftButton);
        QTest::mouseClick(edit->downButton(), Qt::LeftButton);
        QCOMPARE(edit->date(), QDate(2026, 3, 13));
    }

    void disabledGlyphsAreFaded()
    {
        QWidget window;
        auto *box = new SpinBox(&window);
        box->setGeometry(0, 0, 200, 33);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The thin chevron never covers a whole pixel, so the faded glyph is compared with the
        // plain one.
        const int enabled = spinMaxAlpha(test::renderPainted(box->upButton()));
        // Makes sure the plain glyph is clearly drawn; with nothing painted, both alphas would be
        // 0 and the ratio below would hold for a blank button.
        QVERIFY(enabled > 150);
        // Disabling the box disables its child buttons too, so this checks the fading they get
        // from their parent. The flyout button further down is disabled directly.
        box->setEnabled(false);
        const int disabled = spinMaxAlpha(test::renderPainted(box->upButton()));
        // The faded glyph has 36 per cent of the plain one's alpha, give or take 3 for rounding. A
        // plain alpha of 200 gives 72, so 69 to 75 passes.
        QVERIFY2(qAbs(disabled - qRound(0.36 * enabled)) <= 3, qPrintable(QString::number(disabled)));

        SpinFlyoutView view;
        const int flyoutEnabled = spinMaxAlpha(test::renderPainted(view.downButtonWidget()));
        QVERIFY(flyoutEnabled > 150);
        view.downButtonWidget()->setEnabled(false);
        const int flyoutDisabled = spinMaxAlpha(test::renderPainted(view.downButtonWidget()));
        QVERIFY2(qAbs(flyoutDisabled - qRound(0.36 * flyoutEnabled)) <= 3,
                 qPrintable(QString::number(flyoutDisabled)));
    }

    void glyphsFollowTheTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("ink");
        QTest::newRow("light") << false << QColor("#797979");
        QTest::newRow("dark") << true << QColor("#ffffff");
    }
    void glyphsFollowTheTheme()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, ink);
        // Both buttons are built before the theme is switched, so the dark row also shows that a
        // button already made changes its glyph.
        CompactSpinButton button;
        SpinButton up(SpinIconType::Up);
        if (dark)
            ThemeManager::instance()->setTheme(Theme::Dark);
        for (QWidget *widget : {static_cast<QWidget *>(&button), static_cast<QWidget *>(&up)}) {
            const QImage image = test::renderPainted(widget);
            // One pixel of the right ink is enough. The expected colour takes its alpha from the
            // pixel itself, so only red, green and blue can differ, and pixels with an alpha of
            // 100 or less are passed over.
            bool found = false;
            for (int y = 0; y < image.height() && !found; ++y)
                for (int x = 0; x < image.width() && !found; ++x)
                    found = qAlpha(image.pixel(x, y)) > 100
                        && test::sameColor(image.pixelColor(x, y), QColor(ink.red(), ink.green(), ink.blue(),
                                                                          qAlpha(image.pixel(x, y))), 3);
            QVERIFY2(found, widget->metaObject()->className());
        }
    }

    void compactButtonDrawsBothChevronsAndNoBackground()
    {
        CompactSpinButton button;
        const QImage image = test::renderPainted(&button);
        // Up glyph in (8, 8.5, 9, 9), down glyph in (8, 16.5, 9, 9); nothing outside them.
        QVERIFY(spinMaxAlpha(image.copy(8, 8, 10, 9)) > 100);
        // The two glyph boxes overlap by one pixel in height, from 16.5 to 17.5. The first crop
        // ends with row 16 and this one starts at row 17, so no row is counted for both.
        QVERIFY(spinMaxAlpha(image.copy(8, 17, 10, 9)) > 100);
        // The button is 26 by 33, so these three crops cover the rows above the glyphs, the rows
        // from 27 down and the columns from 19 on. An alpha of exactly 0 there means that not even
        // a faint background is painted.
        QCOMPARE(spinMaxAlpha(image.copy(0, 0, 26, 8)), 0);
        QCOMPARE(spinMaxAlpha(image.copy(0, 27, 26, 6)), 0);
        QCOMPARE(spinMaxAlpha(image.copy(19, 0, 7, 33)), 0);
    }

    void flyoutPanelColoursByTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("light") << false << QColor(249, 249, 249);
        QTest::newRow("dark") << true << QColor(46, 46, 46);
    }
    void flyoutPanelColoursByTheme()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, fill);
        if (dark)
            ThemeManager::instance()->setTheme(Theme::Dark);
        SpinFlyoutView view;
        // The view stands alone without a flyout or a layout to size it, so it gets the size it
        // has inside one. The pixel read below is then near the left edge, half way down.
        view.resize(48, 84);
        const QImage image = test::renderPainted(&view);
        QVERIFY(test::sameColor(image.pixelColor(3, 42), fill));
        // Rounded corners of radius 8 leave the very corner empty.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the generated moc code has to be included
// after it; without that the meta-object would be missing when the test is linked.
TMSL_TEST_MAIN(TstSpinBox)
#include "tst_spin_box.moc"
