// How a registered widget looks, family by family and theme by theme: exactly like a twin that
// carries its family's rendered sheet (and its custom text) as its own sheet, whether it was just
// registered or got a custom sheet (before or after Qt first polished it), moved to another window
// or lived through a theme switch.
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace LumoraQt;

namespace {

using Maker = std::function<QWidget *(QWidget *parent)>;

// Each value picks an order for the same few steps: make, register, set a custom sheet, show,
// move, switch theme. The expected picture is the same kind of twin each time, so a failing row
// points at the order that broke the look.
enum class Situation {
    Registered,
    RegisteredBeforeShown,
    CustomSheet,
    CustomSheetBeforeShown,
    CustomSheetAfterQtStyledIt,
    RegisteredAfterQtStyledIt,
    MovedToAnotherWindow,
    ThemeSwitched,
};

// One row of the look table. For a family with a role, source only feeds the twin, because
// registration passes the role alone. It therefore has to name the sheet that setRole picks for
// that role, or the widget and its twin are built from different rules.
struct Family {
    const char *name;
    QString role; // empty: registered by its sheet, without a role
    LumoraStyleSheetSource source;
    QString selector; // picks the widget in a custom sheet as precisely as its family's rules
    Maker make;
    // The widget's palette takes its text colour from its sheet (a tab bar and a bare surface
    // do not: Qt reads "color" for their tabs or children only).
    bool colourInPalette = true;
};

// The list is built afresh on every call, and the test rows carry only an index into it. The data
// function and the test body both call this function, so its order and length must not depend on
// anything that changes between the two calls.
QList<Family> families()
{
    using S = LumoraStyleSheetSource;
    // Two rows with the second one current give a picture holding both a plain and a selected
    // item. The makers capture this lambda by value because they are called after families() has
    // returned.
    const auto item = [](QListWidget *list) {
        list->addItems({QStringLiteral("One"), QStringLiteral("Two")});
        list->setCurrentRow(1);
    };
    return {
        {"push button", QStringLiteral("PushButton"), S::Button, QStringLiteral("QPushButton[lqw=\"PushButton\"]"),
         [](QWidget *p) { return new QPushButton(QStringLiteral("Button"), p); }},
        {"primary button", QStringLiteral("PrimaryPushButton"), S::Button,
         QStringLiteral("QPushButton[lqw=\"PrimaryPushButton\"]"),
         [](QWidget *p) { return new QPushButton(QStringLiteral("Primary"), p); }},
        {"body label", QStringLiteral("BodyLabel"), S::Label, QStringLiteral("QLabel[lqw=\"BodyLabel\"]"),
         [](QWidget *p) { return new QLabel(QStringLiteral("Label text"), p); }},
        {"line edit", QStringLiteral("LineEdit"), S::LineEdit, QStringLiteral("QLineEdit[lqw=\"LineEdit\"]"),
         [](QWidget *p) { return new QLineEdit(QStringLiteral("Edit"), p); }},
        {"card", QStringLiteral("CardWidget"), S::CardWidget, QStringLiteral("QFrame[lqw=\"CardWidget\"]"),
         [](QWidget *p) { return new QFrame(p); }},
        {"combo box", QStringLiteral("ComboBox"), S::ComboBox, QStringLiteral("QPushButton[lqw=\"ComboBox\"]"),
         [](QWidget *p) { return new QPushButton(QStringLiteral("Choice"), p); }},
        {"check box", QStringLiteral("CheckBox"), S::CheckBox, QStringLiteral("QCheckBox[lqw=\"CheckBox\"]"),
         [](QWidget *p) {
             auto *box = new QCheckBox(QStringLiteral("Check"), p);
             // Checked, so that the picture covers the rules for the checked indicator and not
             // just the empty box.
             box->setChecked(true);
             return box;
         }},
        {"slider", QString(), S::Slider, QStringLiteral("QSlider"),
         [](QWidget *p) {
             auto *slider = new QSlider(Qt::Horizontal, p);
             // With the default range of 0 to 99, 40 puts the handle between the ends, so groove
             // shows on both sides of it.
             slider->setValue(40);
             return slider;
         }},
        {"spin box", QStringLiteral("SpinBox"), S::SpinBox, QStringLiteral("QSpinBox[lqw=\"SpinBox\"]"),
         [](QWidget *p) { return new QSpinBox(p); }},
        {"scroll bar", QStringLiteral("ScrollBar"), S::ScrollBar, QStringLiteral("QScrollBar[lqw=\"ScrollBar\"]"),
         [](QWidget *p) { return new QScrollBar(Qt::Horizontal, p); }},
        {"tab bar", QStringLiteral("TabBar"), S::TabView, QStringLiteral("QTabBar[lqw=\"TabBar\"]"),
         [](QWidget *p) {
             auto *tabs = new QTabBar(p);
             // A tab bar makes its first tab current, so the two tabs show the selected and the
             // unselected look side by side.
             tabs->addTab(QStringLiteral("First"));
             tabs->addTab(QStringLiteral("Second"));
             return tabs;
         },
         false},
        {"list", QStringLiteral("ListWidget"), S::ListView, QStringLiteral("QListView[lqw=\"ListWidget\"]"),
         [item](QWidget *p) {
             auto *list = new QListWidget(p);
             item(list);
             return list;
         }},
        {"menu list", QStringLiteral("MenuActionListWidget"), S::Menu,
         QStringLiteral("QListWidget[lqw=\"MenuActionListWidget\"]"),
         [item](QWidget *p) {
             auto *list = new QListWidget(p);
             item(list);
             return list;
         }},
        {"table", QStringLiteral("TableWidget"), S::TableView, QStringLiteral("QTableView[lqw=\"TableWidget\"]"),
         [](QWidget *p) {
             auto *table = new QTableWidget(2, 2, p);
             // The table takes ownership of the item. The other three cells stay empty, so filled
             // and empty cells are both drawn.
             table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Cell")));
             return table;
         }},
        {"tree", QStringLiteral("TreeWidget"), S::TreeView, QStringLiteral("QTreeView[lqw=\"TreeWidget\"]"),
         [](QWidget *p) {
             auto *tree = new QTreeWidget(p);
             // The item adds itself to the tree given as its parent, and the tree deletes it, so
             // the pointer needs no keeping.
             new QTreeWidgetItem(tree, {QStringLiteral("Node")});
             return tree;
         }},
        {"setting card", QStringLiteral("SettingCard"), S::SettingCard, QStringLiteral("QFrame[lqw=\"SettingCard\"]"),
         [](QWidget *p) { return new QFrame(p); }},
        {"window surface", QStringLiteral("LumoraWidget"), S::LumoraWindow,
         QStringLiteral("QWidget[lqw=\"LumoraWidget\"]"), [](QWidget *p) { return new QWidget(p); }, false},
        {"global", QString(), S::Global, QStringLiteral("QWidget"),
         [](QWidget *p) { return new QLabel(QStringLiteral("Plain"), p); }},
    };
}

// Distinct per theme, so a custom text of the wrong theme shows.
QString customSheet(const QString &selector, Theme theme)
{
    // For the selector QSlider in the dark theme this gives "QSlider { color: #50c010;
    // background-color: #203040; }". The three texts go into a single arg() call, so a percent
    // sign in the selector would not be taken for a later placeholder.
    return QStringLiteral("%1 { color: %2; background-color: %3; }")
        .arg(selector, theme == Theme::Dark ? QStringLiteral("#50c010") : QStringLiteral("#c01050"),
             theme == Theme::Dark ? QStringLiteral("#203040") : QStringLiteral("#e0d0c0"));
}

// The caller owns the window, and through Qt's parent link the window owns the widgets put in it.
// Its size of 420 by 200 holds two placed widgets next to each other.
std::unique_ptr<QWidget> shownWindow()
{
    auto window = std::make_unique<QWidget>();
    window->resize(420, 200);
    window->show();
    return window;
}

// Gives the widget and its twin the same size and state, as the pixel comparison demands. Without
// a focus policy neither can take the keyboard focus by click or tab and draw itself differently.
// The explicit show() matters because a child added to a visible window, or given a new parent,
// stays hidden until it is shown.
QWidget *placed(QWidget *widget)
{
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setGeometry(10, 10, 180, 90);
    widget->show();
    return widget;
}

// The widget as a page of today's engine would have shown it: its properties and its rendered
// sheet set on itself.
QWidget *twin(const Family &family, QWidget *window, Theme theme, bool custom)
{
    QWidget *widget = family.make(window);
    // The properties go on before the sheet. Selectors such as [lqw="SpinBox"] are matched when Qt
    // works out the widget's rules, and setting a dynamic property later does not make Qt match
    // them again.
    if (!family.role.isEmpty())
        widget->setProperty("lqw", family.role);
    widget->setProperty("lqwTheme", themeName(theme));
    QString text = LumoraStyleSheet::loadSource(family.source, theme);
    // The custom text is appended, since between rules of equal specificity the later one wins. It
    // joins the family's text before rendering, so both go through render() together.
    if (custom)
        text += QLatin1Char('\n') + customSheet(family.selector, theme);
    widget->setStyleSheet(LumoraStyleSheet::render(text, theme));
    // The registered widget covers x from 10 to 190, so a twin starting at 220 leaves a gap of 30
    // and neither covers the other.
    placed(widget)->move(220, 10);
    return widget;
}

// The two ways into the kit: a family without a role hands over its sheet directly, the others are
// known by their role. Going through the wrong one would leave a roleless slider with an empty
// role instead of a sheet.
void registerAs(const Family &family, QWidget *widget)
{
    if (family.role.isEmpty())
        LumoraStyleSheet::apply(widget, family.source);
    else
        LumoraStyleSheet::setRole(widget, family.role);
}

// Turns nine palette roles into one line, so that a failed QCOMPARE prints both lists and the
// position of the odd colour tells its role. HexArgb keeps the alpha, so colours that differ only
// in opacity count as different. This also catches colours that the rendered picture happens not
// to use.
QString paletteText(const QPalette &palette)
{
    QStringList colours;
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Window, QPalette::Base, QPalette::Text,
                                           QPalette::Button, QPalette::ButtonText, QPalette::Highlight,
                                           QPalette::HighlightedText, QPalette::PlaceholderText})
        colours.append(palette.color(role).name(QColor::HexArgb));
    return colours.join(QLatin1Char(' '));
}

// The first pixel where the two pictures differ, or an empty text.
QString firstDifference(const QImage &actual, const QImage &expected)
{
    // The loops take their bounds from the actual picture and read the expected one at the same
    // coordinates, so unequal sizes have to be ruled out first.
    if (actual.size() != expected.size())
        return QStringLiteral("size differs");
    // Scans row by row from the top, so the reported pixel is the topmost difference and, within
    // that row, the leftmost. One position with both colours is enough to find the rule at fault.
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("pixel (%1, %2) is %3, the twin's %4")
                    .arg(x)
                    .arg(y)
                    .arg(test::colorText(actual.pixelColor(x, y)), test::colorText(expected.pixelColor(x, y)));
        }
    }
    return QString();
}


// Widgets whose sheet depends on their shape: an object name that rules of their family ask
// for, or child widgets that such rules style.
enum class Moment { BeforeRegistering, BeforeShown, AfterShown };

// Says when the name and the children arrive relative to registering, showing and switching the
// theme. Values that do not speak of shaping give the shape after registering but before the
// widget is shown, and then put it through the named event.
enum class Shaping {
    ShapedBeforeRegistering,
    ShapedBeforeShown,
    ShapedAfterShownThenWindowRestyled,
    ShapedAfterAThemeSwitch,
    ThemeSwitchedTwice,
    LazyWhileHidden,
    MovedToAnotherWindow,
    CustomSheet,
};

// Unlike a Family it has no maker and no selector: makeShaped() derives the widget class from
// source, and the custom sheet's selector is built from role.
struct Shape {
    const char *name;
    QString role;
    LumoraStyleSheetSource source;
    QString objectName;
    // Adds the child widgets; null for a widget without any.
    std::function<void(QWidget *)> furnish;
};

// Rows with neither a name nor children are the plain cases, for which giveShape() does nothing.
// One row gives a push button the name of a split tool button, so a rule that asks for both a name
// and a type is tried on a widget that fits only the name. As with families(), the rows index into
// this list, so its order must be stable.
QList<Shape> shapes()
{
    using S = LumoraStyleSheetSource;
    const auto messageBoxParts = [](QWidget *box) {
        auto *group = new QFrame(box);
        group->setObjectName(QStringLiteral("buttonGroup"));
        // Fits the box's placed size of 180 by 90: the group fills the bottom 40 pixels, and the
        // button inside it ends at x 170 and y 35 of the group.
        group->setGeometry(0, 50, 180, 40);
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), group);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        cancel->setGeometry(90, 5, 80, 30);
        // Needed when the box is already visible, because children added then stay hidden until
        // shown. The button comes up with the group. If the box is still hidden, this only lets
        // the group appear along with it.
        group->show();
    };
    return {
        {"push button", QStringLiteral("PushButton"), S::Button, QString(), nullptr},
        {"split push button", QStringLiteral("PushButton"), S::Button, QStringLiteral("splitPushButton"), nullptr},
        {"primary split push button", QStringLiteral("PrimaryPushButton"), S::Button,
         QStringLiteral("primarySplitPushButton"), nullptr},
        {"split button named for a tool button", QStringLiteral("PushButton"), S::Button,
         QStringLiteral("primarySplitToolButton"), nullptr},
        {"message box with its parts", QStringLiteral("MessageBox"), S::Dialog, QString(), messageBoxParts},
        {"setting card", QStringLiteral("SettingCard"), S::SettingCard, QString(), nullptr},
    };
}

QWidget *makeShaped(const Shape &shape, QWidget *parent)
{
    // The button sheet needs a real push button for its type selectors to match; the dialog and
    // setting card sheets are tried on a plain frame.
    if (shape.source == LumoraStyleSheetSource::Button)
        return new QPushButton(QStringLiteral("Button"), parent);
    return new QFrame(parent);
}

// Runs exactly once per widget, at a moment the test chooses. An empty name is skipped, so a
// nameless shape keeps the empty object name that the test compares with at the end.
void giveShape(const Shape &shape, QWidget *widget)
{
    if (!shape.objectName.isEmpty())
        widget->setObjectName(shape.objectName);
    if (shape.furnish)
        shape.furnish(widget);
}

// The shaped widget as it would carry its whole family's rendered sheet on itself.
QWidget *shapedTwin(const Shape &shape, QWidget *window, Theme theme, bool custom)
{
    QWidget *widget = makeShaped(shape, window);
    widget->setProperty("lqw", shape.role);
    widget->setProperty("lqwTheme", themeName(theme));
    // The twin has its name and children before its sheet is set, so Qt matches the whole family's
    // rules against the finished shape at once.
    giveShape(shape, widget);
    QString text = LumoraStyleSheet::loadSource(shape.source, theme);
    // The selector asks for the role without a widget type, since a shape may be a button or a
    // frame. The test body must build the same selector for the registered widget, or the two
    // would carry different custom rules.
    if (custom)
        text += QLatin1Char('\n') + customSheet(QStringLiteral("[lqw=\"%1\"]").arg(shape.role), theme);
    widget->setStyleSheet(LumoraStyleSheet::render(text, theme));
    placed(widget)->move(220, 10);
    return widget;
}

} // namespace

// QTest::addColumn and QFETCH pass these enums through QVariant, which needs them declared as
// metatypes. The macro has to stand at global scope and before the first use.
Q_DECLARE_METATYPE(Situation)
Q_DECLARE_METATYPE(Shaping)

class TstStyleSheetLooks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Both run around every data row. The theme manager is shared by all rows, so cleanup() puts
    // the light theme back even when a failed check left the test body early; by then the row's
    // windows have been destroyed.
    void init() { test::resetKit(); }
    void cleanup() { ThemeManager::instance()->setTheme(Theme::Light); }

    void registeredWidgetLooksLikeItsSheetOnItself_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<Situation>("situation");
        const QList<Family> all = families();
        const std::pair<const char *, Situation> situations[] = {
            {"registered", Situation::Registered},
            {"registered before Qt polished it", Situation::RegisteredBeforeShown},
            {"custom sheet", Situation::CustomSheet},
            {"custom sheet before Qt polished it", Situation::CustomSheetBeforeShown},
            {"custom sheet after Qt styled it, before Qt polished it", Situation::CustomSheetAfterQtStyledIt},
            {"registered after Qt styled it under a window's sheet", Situation::RegisteredAfterQtStyledIt},
            {"moved to another window", Situation::MovedToAnotherWindow},
            {"theme switched", Situation::ThemeSwitched},
        };
        // 18 families, two themes and eight situations make 288 rows, with names like "slider,
        // dark, theme switched". The row stores the family's index because a plain int needs no
        // metatype of its own.
        for (int index = 0; index < all.size(); ++index) {
            for (const bool dark : {false, true}) {
                for (const auto &[name, situation] : situations)
                    QTest::addRow("%s, %s, %s", all.at(index).name, dark ? "dark" : "light", name)
                        << index << dark << situation;
            }
        }
    }
    void registeredWidgetLooksLikeItsSheetOnItself()
    {
        QFETCH(int, family);
        QFETCH(bool, dark);
        QFETCH(Situation, situation);
        // Copied, because the list returned by families() is gone at the end of this statement and
        // a reference into it would dangle.
        const Family kind = families().at(family);
        const Theme theme = dark ? Theme::Dark : Theme::Light;
        const Theme other = dark ? Theme::Light : Theme::Dark;

        // A switch row starts in the opposite theme so that the later setTheme() is a real change.
        // Its dark variant registers the widget under Light and compares it under Dark.
        ThemeManager::instance()->setTheme(situation == Situation::ThemeSwitched ? other : theme);
        const auto first = shownWindow();
        const bool custom = situation == Situation::CustomSheet || situation == Situation::CustomSheetBeforeShown
            || situation == Situation::CustomSheetAfterQtStyledIt;
        // A kit widget registers in its constructor, before Qt has polished it.
        const bool early = situation == Situation::RegisteredBeforeShown || situation == Situation::CustomSheetBeforeShown
            || situation == Situation::CustomSheetAfterQtStyledIt || situation == Situation::RegisteredAfterQtStyledIt;
        if (situation == Situation::RegisteredAfterQtStyledIt) {
            // A sheet over the widget that matches nothing, so Qt styles the widget as soon as it
            // is asked, as a kit widget's Qt base constructor asks it inside a styled parent.
            first->setStyleSheet(QStringLiteral("#noSuchWidget { color: red; }"));
        }
        QWidget *widget = kind.make(first.get());
        if (situation == Situation::RegisteredAfterQtStyledIt) {
            widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
            // These checks pin down the state the row is about: Qt has already computed style
            // rules for the widget, but has not polished it. Without them the row could quietly
            // turn into a repeat of the one registered before Qt polished it.
            QVERIFY(widget->testAttribute(Qt::WA_StyleSheet));
            QVERIFY(!widget->testAttribute(Qt::WA_WState_Polished));
        }
        // Showing the widget makes Qt polish it, so here registration meets a widget that is
        // already polished. The early situations are shown further down, after registering.
        if (!early)
            placed(widget);
        registerAs(kind, widget);
        if (situation == Situation::CustomSheetAfterQtStyledIt) {
            // Qt computes the widget's rules from its first sheet before the custom text replaces it.
            widget->sizeHint();
            // No sheet lies on the window here, so the attribute checked next can only come from
            // the sheet that registering gave the widget.
            widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
            QVERIFY(widget->testAttribute(Qt::WA_StyleSheet));
        }
        // Both themes' texts are handed over and the kit has to choose. Their colours differ, so
        // choosing the wrong one changes the palette and the picture.
        if (custom)
            LumoraStyleSheet::setCustomStyleSheet(widget, customSheet(kind.selector, Theme::Light),
                                                  customSheet(kind.selector, Theme::Dark));
        if (early)
            placed(widget);
        QApplication::processEvents();
        // Declared outside the branch because it must live until the comparison: after setParent()
        // it owns the widget. The twin then goes into the same window, so both inherit from the
        // same parent.
        std::unique_ptr<QWidget> second;
        QWidget *window = first.get();
        if (situation == Situation::MovedToAnotherWindow) {
            second = shownWindow();
            widget->setParent(second.get());
            placed(widget);
            window = second.get();
        }
        if (situation == Situation::ThemeSwitched)
            ThemeManager::instance()->setTheme(theme);
        QApplication::processEvents();

        // Made last, after the move or switch. The twin is not registered with the kit, so its
        // sheet is rendered once for the given theme and would not follow a later change.
        QWidget *reference = twin(kind, window, theme, custom);
        QApplication::processEvents();
        QCOMPARE(widget->property("lqwTheme").toString(), themeName(theme));
        QCOMPARE(paletteText(widget->palette()), paletteText(reference->palette()));
        const QString difference = firstDifference(test::renderWidget(widget), test::renderWidget(reference));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // Comparing with the twin alone would also pass if the custom text had no effect on either
        // widget, so this checks the colour itself. The tab bar and the window surface are left
        // out, as their palettes do not take it.
        if (custom && kind.colourInPalette) {
            // The custom text comes after the family's rules, so its colour is the one in force.
            const QColor customColour(dark ? QStringLiteral("#50c010") : QStringLiteral("#c01050"));
            QCOMPARE(widget->palette().color(QPalette::WindowText), customColour);
        }
    }

    // A widget without child widgets carries only the rules that ask for its own object name, so
    // a name or a first child must bring the rest before Qt styles them with its sheet.
    void shapedWidgetLooksLikeItsSheetOnItself_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<Shaping>("shaping");
        const std::pair<const char *, Shaping> shapings[] = {
            {"shaped before registering", Shaping::ShapedBeforeRegistering},
            {"shaped before Qt polished it", Shaping::ShapedBeforeShown},
            {"registered when shown, shaped, then its window restyled", Shaping::ShapedAfterShownThenWindowRestyled},
            {"shaped after a theme switch", Shaping::ShapedAfterAThemeSwitch},
            {"theme switched twice", Shaping::ThemeSwitchedTwice},
            {"theme switched while hidden", Shaping::LazyWhileHidden},
            {"moved to another window", Shaping::MovedToAnotherWindow},
            {"custom sheet", Shaping::CustomSheet},
        };
        const QList<Shape> all = shapes();
        // Six shapes, two themes and eight shapings make 96 rows.
        for (int index = 0; index < all.size(); ++index) {
            for (const bool dark : {false, true}) {
                for (const auto &[name, shaping] : shapings)
                    QTest::addRow("%s, %s, %s", all.at(index).name, dark ? "dark" : "light", name)
                        << index << dark << shaping;
            }
        }
    }
    void shapedWidgetLooksLikeItsSheetOnItself()
    {
        QFETCH(int, shape);
        QFETCH(bool, dark);
        QFETCH(Shaping, shaping);
        const Shape kind = shapes().at(shape);
        const Theme theme = dark ? Theme::Dark : Theme::Light;
        const Theme other = dark ? Theme::Light : Theme::Dark;
        const bool custom = shaping == Shaping::CustomSheet;
        // Read as a chain: the first shaping gives BeforeRegistering, the next two give
        // AfterShown, and the remaining five fall through to BeforeShown. For AfterShown nothing
        // is shaped before the switch statement below, which then calls giveShape() itself.
        const Moment moment = shaping == Shaping::ShapedBeforeRegistering ? Moment::BeforeRegistering
            : shaping == Shaping::ShapedAfterShownThenWindowRestyled || shaping == Shaping::ShapedAfterAThemeSwitch
            ? Moment::AfterShown
            : Moment::BeforeShown;

        // These four shapings change the theme after registering, so they must begin in the
        // opposite one. A new shaping that switches the theme belongs in this list, or its switch
        // would change nothing.
        const bool switched = shaping == Shaping::ThemeSwitchedTwice || shaping == Shaping::LazyWhileHidden
            || shaping == Shaping::MovedToAnotherWindow || shaping == Shaping::ShapedAfterAThemeSwitch;
        ThemeManager::instance()->setTheme(switched ? other : theme);
        const auto first = shownWindow();
        QWidget *widget = makeShaped(kind, first.get());
        if (moment == Moment::BeforeRegistering)
            giveShape(kind, widget);
        // Registered once Qt polished it, as a widget that was not built by the kit.
        if (shaping == Shaping::ShapedAfterShownThenWindowRestyled)
            placed(widget);
        LumoraStyleSheet::setRole(widget, kind.role);
        if (custom) {
            const QString selector = QStringLiteral("[lqw=\"%1\"]").arg(kind.role);
            LumoraStyleSheet::setCustomStyleSheet(widget, customSheet(selector, Theme::Light), customSheet(selector, Theme::Dark));
        }
        if (moment == Moment::BeforeShown)
            giveShape(kind, widget);
        // Hidden explicitly, so the coming theme switch meets a widget that is not on screen.
        if (shaping == Shaping::LazyWhileHidden)
            widget->hide();
        else
            placed(widget);
        QApplication::processEvents();
        std::unique_ptr<QWidget> second;
        QWidget *window = first.get();
        switch (shaping) {
        case Shaping::ShapedAfterShownThenWindowRestyled:
            giveShape(kind, widget);
            // Lets the kit finish any work it put off when the name or the children arrived,
            // before the window's new sheet makes Qt compute the rules again.
            QApplication::processEvents();
            // Qt styles every widget in the window anew, from the sheets they carry now.
            first->setStyleSheet(QStringLiteral("#noSuchWidget { color: red; }"));
            break;
        case Shaping::ShapedAfterAThemeSwitch:
            ThemeManager::instance()->setTheme(theme);
            QApplication::processEvents();
            // The shape arrives after the new theme is in force, so the rules added for it must
            // come from that theme and not from the one the widget was registered under.
            giveShape(kind, widget);
            break;
        case Shaping::ThemeSwitchedTwice:
            // The dark row goes from Light to Dark, Light and Dark again, without handling events
            // in between. Work queued for an earlier step must not overwrite the last theme.
            ThemeManager::instance()->setTheme(theme);
            ThemeManager::instance()->setTheme(other);
            ThemeManager::instance()->setTheme(theme);
            break;
        case Shaping::LazyWhileHidden:
            ThemeManager::instance()->setTheme(theme);
            // For a hidden widget the switch only marks the sheet as out of date. Showing it in
            // the next step has to bring the sheet up to date, and the mark must be gone by the
            // checks at the end.
            QVERIFY(widget->property("lqw-dirty-qss").toBool());
            placed(widget);
            break;
        case Shaping::MovedToAnotherWindow:
            // The move comes before the switch, so the widget has to be reached by the theme
            // change in its new window.
            second = shownWindow();
            widget->setParent(second.get());
            placed(widget);
            window = second.get();
            ThemeManager::instance()->setTheme(theme);
            break;
        // The shapings without a case were finished before the widget was shown and need no
        // further step.
        default:
            break;
        }
        QApplication::processEvents();

        QWidget *reference = shapedTwin(kind, window, theme, custom);
        if (shaping == Shaping::ShapedAfterShownThenWindowRestyled)
            reference->ensurePolished();
        QApplication::processEvents();
        QCOMPARE(widget->objectName(), kind.objectName);
        QCOMPARE(widget->property("lqwTheme").toString(), themeName(theme));
        QVERIFY(!widget->property("lqw-dirty-qss").toBool());
        // Equal pictures would not reveal a widget that carries too few or too many rules without
        // visible effect. The sheet text is therefore compared with what compose() gives for the
        // widget in its present shape.
        QCOMPARE(widget->styleSheet(), LumoraStyleSheet::compose(widget, kind.source, theme));
        QCOMPARE(paletteText(widget->palette()), paletteText(reference->palette()));
        const QString difference = firstDifference(test::renderWidget(widget), test::renderWidget(reference));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

// The moc file is included below because the class with Q_OBJECT is defined in this .cpp, and the
// generated code needs its full definition.
TMSL_TEST_MAIN(TstStyleSheetLooks)
#include "tst_style_sheet_looks.moc"
