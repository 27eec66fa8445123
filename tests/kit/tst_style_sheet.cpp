/*
 * Tests how the kit's style sheets are chosen, rendered, composed and handed to widgets, and when
 * a registered widget is restyled. A test sets a role, source or custom text through
 * LumoraStyleSheet and then reads the effect off the widget: its sheet text, its "lqwTheme" and
 * "lqw-dirty-qss" properties, its palette or a rendered picture. The theme, the accent, the font
 * families and the register of widgets are shared by the whole process, so init() puts the first
 * three into a known state before each test. Later tests cover the helpers that rewrite colours to
 * hexadecimal, hold back style changes and resolve font names.
 */
#include "kit/color.h"
#include "kit/config.h"
#include "kit/style_change_p.h"
#include "kit/style_sheet.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QDynamicPropertyChangeEvent>
#include <QFontDatabase>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace LumoraQt;

// Every shipped sheet reads non-empty, so a missing sheet is shown by withdrawing the kit's
// compiled sheets for a while. The resource macros must stand outside any namespace.
static void withdrawSheets()
{
    // The same resource name must be used here and in restoreSheets(); otherwise the sheets would
    // stay withdrawn for the tests that run afterwards.
    Q_CLEANUP_RESOURCE(lumora_qss);
}

static void restoreSheets()
{
    Q_INIT_RESOURCE(lumora_qss);
}

namespace {

// Scope guard for the withdrawal. A failing QCOMPARE or QVERIFY returns from the test function at
// once, and the destructor still brings the sheets back for the next test. Guards must not be
// nested, because the inner one would restore the sheets while the outer one still counts on their
// absence.
struct SheetsWithdrawn {
    SheetsWithdrawn() { withdrawSheets(); }
    ~SheetsWithdrawn() { restoreSheets(); }
    // The destructor of a copy would restore the sheets too early, so the guard can't be copied.
    SheetsWithdrawn(const SheetsWithdrawn &) = delete;
    SheetsWithdrawn &operator=(const SheetsWithdrawn &) = delete;
};

StyleSheetManager *sheetManager()
{
    return StyleSheetManager::instance();
}

// Qt's style sheet style writes a matching "color" rule into the widget's palette when it polishes
// the widget. Reading the palette therefore shows which rule Qt has applied, not merely which text
// the widget carries. The widget must have been polished before the call.
QColor textColor(const QWidget &widget)
{
    return widget.palette().color(QPalette::WindowText);
}

// Runs an action the first time the widget it watches is restyled, from inside that restyle.
class ActionOnRestyle : public QObject {
public:
    explicit ActionOnRestyle(std::function<void()> action)
        : m_action(std::move(action))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The engine marks a restyled widget by setting "lqwTheme", and Qt reports this dynamic
        // property with an event, which serves as the signal here. The exchange empties m_action
        // before the call, so an action that itself causes another restyle of the same widget does
        // not run a second time.
        if (m_action && event->type() == QEvent::DynamicPropertyChange
            && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "lqwTheme")
            std::exchange(m_action, nullptr)();
        // The base filter returns false, so the watched widget still receives the event and the
        // restyle goes on normally.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

// Counts the paint events of the widgets it watches.
class WidgetPaintCounter : public QObject {
public:
    void watch(QWidget *widget)
    {
        // Starting the entry at zero makes the count begin with this call, whatever was painted
        // earlier.
        m_paints[widget] = 0;
        widget->installEventFilter(this);
    }
    // A widget that was never watched reads as 0, the same as one that was watched but not
    // painted.
    int paints(const QWidget *widget) const { return m_paints.value(widget); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Counts deliveries of the paint event. Two update requests that Qt merges into one paint
        // count once, which is what the repaint test relies on.
        if (event->type() == QEvent::Paint)
            ++m_paints[watched];
        return QObject::eventFilter(watched, event);
    }

private:
    QHash<const QObject *, int> m_paints;
};

} // namespace

// Qt Test runs each private slot as a test; a slot with the suffix "_data" fills the table whose
// rows are fed to the test of the same name. Tests compare widget counts with a count taken at
// their own start, so they do not depend on how many widgets are registered already.
class TstStyleSheet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so a theme or
    // accent changed by one row does not reach the next. The reset comes first because it would
    // otherwise undo the three settings. The expected texts below build on them: the light theme,
    // pure red as accent and one font family.
    void init()
    {
        test::resetKit();
        ThemeManager::instance()->setTheme(Theme::Light);
        ThemeManager::instance()->setAccentColor(QColor(Qt::red));
        LumoraConfig::instance()->setFontFamilies({QStringLiteral("DejaVu Sans")});
    }

    // The sources are written as numbers, so a reordered enumeration fails here even if the role
    // names still resolve. Role names are matched with regard to case: "BodyLabel" gives 2, while
    // "bodylabel" gives 0, like a name that is no role and like the empty string.
    void rolesSelectSheets_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("source");
        QTest::newRow("body label") << QStringLiteral("BodyLabel") << 2;
        QTest::newRow("round menu") << QStringLiteral("RoundMenu") << 5;
        QTest::newRow("command bar") << QStringLiteral("CommandBar") << 1;
        QTest::newRow("window") << QStringLiteral("LumoraWindow") << 30;
        QTest::newRow("picker panel") << QStringLiteral("PickerPanel") << 35;
        QTest::newRow("last role") << QStringLiteral("ExpandSettingCard") << 38;
        QTest::newRow("lower case") << QStringLiteral("bodylabel") << 0;
        QTest::newRow("slider has no role") << QStringLiteral("Slider") << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void rolesSelectSheets()
    {
        QFETCH(QString, role);
        QFETCH(int, source);
        QCOMPARE(int(styleSheetSourceForRole(role)), source);
    }

    void namesOfSheetsAndThemes()
    {
        QCOMPARE(styleSheetSourceName(LumoraStyleSheetSource(30)), QStringLiteral("lumora_window"));
        QCOMPARE(styleSheetSourceName(LumoraStyleSheetSource::ExpandSettingCard), QStringLiteral("expand_setting_card"));
        // 38 is the last valid source, so 39 and -1 probe one step beyond either end. Both must
        // give the global name instead of reading past a table. An unknown theme falls back to
        // "light" in the same way.
        QCOMPARE(styleSheetSourceName(LumoraStyleSheetSource(39)), QStringLiteral("global"));
        QCOMPARE(styleSheetSourceName(LumoraStyleSheetSource(-1)), QStringLiteral("global"));
        QCOMPARE(themeName(Theme::Light), QStringLiteral("light"));
        QCOMPARE(themeName(Theme::Dark), QStringLiteral("dark"));
        QCOMPARE(themeName(Theme::Auto), QStringLiteral("auto"));
        QCOMPARE(themeName(Theme(9)), QStringLiteral("light"));
    }

    // Walks through all sources from 0 to 38 in both themes. A new source needs a higher bound
    // here and in hexColoursAreTheColoursQtReads_data(), or its sheets go unchecked.
    void shippedSheetsComeInPairsAndRenderFully()
    {
        for (int value = 0; value <= 38; ++value) {
            const auto source = LumoraStyleSheetSource(value);
            const QString light = LumoraStyleSheet::loadSource(source, Theme::Light);
            const QString dark = LumoraStyleSheet::loadSource(source, Theme::Dark);
            QVERIFY2(!light.isEmpty() && !dark.isEmpty(), qPrintable(styleSheetSourceName(source)));
            // Tokens begin with two dashes, so any "--" left after rendering is a token that
            // render() did not replace, for example a misspelt one. Qt would be unable to read
            // such a value.
            for (const QString &text : {LumoraStyleSheet::render(light, Theme::Light), LumoraStyleSheet::render(dark, Theme::Dark)})
                QVERIFY2(!text.contains(QLatin1String("--")), qPrintable(styleSheetSourceName(source)));
        }
        // The octal escape \043 stands for "#". An octal escape ends after three digits, so the
        // hexadecimal digits that follow are ordinary characters.
        QCOMPARE(LumoraStyleSheet::load(Theme::Dark),
                 QStringLiteral("QWidget {\n    font-family: \"DejaVu Sans\";\n    color: \043f3f3f3;\n}\n"));
    }

    void renderReplacesEveryToken()
    {
        // The primary token appears twice, at the start and at the end, so replacing just the
        // first occurrence would fail. The neighbouring names Dark1 and Dark3 share a long prefix
        // and must still get different colours.
        const QString sheet = QStringLiteral("a{color:--ThemeColorPrimary;x:--ThemeColorDark1;y:--ThemeColorDark3}"
                                             "b{z:--ThemeColorLight2;font:14px --FontFamilies;w:--ThemeColorPrimary}");
        const QString light = LumoraStyleSheet::render(sheet, Theme::Light);
        // With the red accent the channel 255 stays ff for Primary, becomes 191 (bf) for Dark1 and
        // 102 (66) for Dark3. Light2 keeps red at ff and raises the other two channels to 64 (40).
        // The font token becomes a quoted family name.
        QCOMPARE(light, QStringLiteral("a{color:\043ff0000;x:\043bf0000;y:\043660000}"
                                       "b{z:\043ff4040;font:14px \"DejaVu Sans\";w:\043ff0000}"));
        // Theme::Auto must be resolved to the manager's current theme. After the switch to dark
        // the primary colour is #ff2929 instead of #ff0000, so the result shows which theme was
        // used.
        ThemeManager::instance()->setTheme(Theme::Dark);
        const QString automatic = LumoraStyleSheet::render(QStringLiteral("--ThemeColorPrimary"), Theme::Auto);
        QCOMPARE(automatic, QStringLiteral("\043ff2929"));
        // Text without tokens comes back unchanged, spaces included.
        QCOMPARE(LumoraStyleSheet::render(QStringLiteral("p { margin: 0 }"), Theme::Dark), QStringLiteral("p { margin: 0 }"));
    }

    // The unknown name is kept in the "lqw" property, so selectors in other sheets can still match
    // it; only the choice of the source falls back to the global sheet.
    void unknownRoleGetsTheGlobalSheet()
    {
        QLabel label;
        LumoraStyleSheet::setRole(&label, QStringLiteral("NoSuchRole"));
        QCOMPARE(label.property("lqw").toString(), QStringLiteral("NoSuchRole"));
        QCOMPARE(sheetManager()->sourceForWidget(&label), LumoraStyleSheetSource::Global);
        QCOMPARE(label.styleSheet(), LumoraStyleSheet::load(Theme::Light));
        QCOMPARE(label.property("lqwTheme").toString(), QStringLiteral("light"));
    }

    void secondRoleSwitchesTheSheetOnce()
    {
        const int before = sheetManager()->registeredWidgetCount();
        QLabel label;
        LumoraStyleSheet::setRole(&label, QStringLiteral("BodyLabel"));
        QVERIFY(label.styleSheet().contains(QLatin1String("QLabel[lqw=\"BodyLabel\"]")));
        LumoraStyleSheet::setRole(&label, QStringLiteral("InfoBar"));
        QVERIFY(label.styleSheet().contains(QLatin1String("QFrame[lqw=\"InfoBar\"]")));
        // The second role replaces the entry of the first: one widget adds one to the count,
        // however many roles it is given in turn.
        QCOMPARE(sheetManager()->registeredWidgetCount(), before + 1);
        QVERIFY(sheetManager()->isRegistered(&label));
    }

    // Each widget parses only the rules its role can use: the family's rules for its other roles
    // are left to the widgets of those roles, which carry them on themselves.
    void aWidgetCarriesOnlyItsOwnRolesRules()
    {
        QWidget button;
        LumoraStyleSheet::setRole(&button, QStringLiteral("PushButton"));
        const QString sheet = button.styleSheet();
        QVERIFY(sheet.contains(QLatin1String("QPushButton[lqw=\"PushButton\"]")));
        QVERIFY(!sheet.contains(QLatin1String("[lqw=\"Chip\"]")));
        QVERIFY(!sheet.contains(QLatin1String("[lqw=\"PrimaryToolButton\"]")));
        // With a null widget compose() returns the whole family's sheet, since there is no role to
        // filter by. The sheet of a single role must be less than a quarter of it, which would
        // fail if the filter let most of the other roles through.
        QVERIFY(sheet.size() < LumoraStyleSheet::compose(nullptr, LumoraStyleSheetSource::Button, Theme::Light).size() / 4);

        // A role set as a plain property still brings its own rules.
        button.setProperty("lqw", QStringLiteral("PrimaryPushButton"));
        // The property change alone triggers the new sheet, before setProperty() returns; no
        // setRole() call and no event loop is needed. The rules of the former role must go at the
        // same time.
        QVERIFY(button.styleSheet().contains(QLatin1String("QPushButton[lqw=\"PrimaryPushButton\"]")));
        QVERIFY(!button.styleSheet().contains(QLatin1String("QPushButton[lqw=\"PushButton\"]")));
    }

    void foreignSheetSurvivesAnEmptyRender()
    {
        const QString foreign = QStringLiteral("QLabel { color: blue; }");
        QLabel label;
        label.setStyleSheet(foreign);
        {
            // The inner block limits the withdrawal, so the sheets are available again for the
            // next apply(). The first check inside it proves that the withdrawal works; without it
            // the test could pass for the wrong reason.
            const SheetsWithdrawn withdrawn;
            QVERIFY(LumoraStyleSheet::loadSource(LumoraStyleSheetSource::Slider, Theme::Light).isEmpty());
            LumoraStyleSheet::apply(&label, LumoraStyleSheetSource::Slider);
            // An empty result must not wipe out a sheet that the application set itself before the
            // engine had anything to offer.
            QCOMPARE(label.styleSheet(), foreign);
        }
        // A result with text does replace the foreign sheet. From here on the sheet counts as the
        // engine's own, which is what lets the last step clear it.
        LumoraStyleSheet::apply(&label, LumoraStyleSheetSource::Label);
        QVERIFY(!label.styleSheet().isEmpty());
        QVERIFY(label.styleSheet() != foreign);
        // A sheet the manager set itself is cleared by an empty result.
        const SheetsWithdrawn withdrawn;
        LumoraStyleSheet::apply(&label, LumoraStyleSheetSource::Slider);
        QCOMPARE(label.styleSheet(), QString());
    }

    void customTextIsAppendedPerTheme()
    {
        QLabel label;
        // The first text is for the light theme, the second for the dark one. Tokens in custom
        // text are rendered like those in the kit's sheets, so Dark1 turns into #bf0000 with the
        // red accent. The widget has no role yet, so this call also registers it, with the global
        // source.
        LumoraStyleSheet::setCustomStyleSheet(&label, QStringLiteral("QLabel{color:--ThemeColorDark1}"),
                                              QStringLiteral("QLabel{color:white}"));
        QVERIFY(sheetManager()->isRegistered(&label));
        QCOMPARE(sheetManager()->sourceForWidget(&label), LumoraStyleSheetSource::Global);
        // The custom text comes after the family's rules, separated by a line break. Qt lets the
        // later of two equally specific rules win, so the order is what allows custom text to
        // override the kit.
        QCOMPARE(label.styleSheet(), LumoraStyleSheet::load(Theme::Light) + QStringLiteral("\nQLabel{color:\043bf0000}"));
        QCOMPARE(sheetManager()->customStyleSheet(&label, Theme::Dark), QStringLiteral("QLabel{color:white}"));

        // The same texts again change nothing, not even the theme mark.
        label.setProperty("lqwTheme", QStringLiteral("untouched"));
        LumoraStyleSheet::setCustomStyleSheet(&label, QStringLiteral("QLabel{color:--ThemeColorDark1}"),
                                              QStringLiteral("QLabel{color:white}"));
        // The made-up mark serves as a probe: a restyle would overwrite it with "light", so its
        // survival shows that no restyle took place.
        QCOMPARE(label.property("lqwTheme").toString(), QStringLiteral("untouched"));

        const SheetsWithdrawn withdrawn;
        QLabel bare;
        LumoraStyleSheet::apply(&bare, LumoraStyleSheetSource::Slider);
        LumoraStyleSheet::setCustomStyleSheet(&bare, QStringLiteral("QLabel{margin:1px}"), QString());
        // With no family text to stand behind, the custom text appears alone, without a leading
        // line break. The source chosen earlier stays Slider and does not fall back to Global.
        QCOMPARE(bare.styleSheet(), QStringLiteral("QLabel{margin:1px}"));
        QCOMPARE(sheetManager()->sourceForWidget(&bare), LumoraStyleSheetSource::Slider);
    }

    // Composing reuses the family's rendered text; it must still follow every input of rendering.
    void composedSheetFollowsAccentFontsAndTheme()
    {
        // Renders directly from the resource and goes round the text that compose() reuses, so it
        // gives the value expected at the current accent and fonts.
        const auto fresh = [](Theme theme) {
            return LumoraStyleSheet::render(LumoraStyleSheet::loadSource(LumoraStyleSheetSource::Button, theme), theme);
        };
        // This first call gives compose() a rendered text to keep. Without it the call after the
        // accent change would have nothing outdated to return by mistake.
        QCOMPARE(LumoraStyleSheet::compose(nullptr, LumoraStyleSheetSource::Button, Theme::Light), fresh(Theme::Light));
        ThemeManager::instance()->setAccentColor(QColor(Qt::blue));
        QCOMPARE(LumoraStyleSheet::compose(nullptr, LumoraStyleSheetSource::Button, Theme::Light), fresh(Theme::Light));
        LumoraConfig::instance()->setFontFamilies({QStringLiteral("No Such Font"), QStringLiteral("DejaVu Serif")});
        // The fonts are checked on the global sheet, whose rule names the font family. The first
        // family in the new list is an invented name, so the list also passes through the
        // resolving of missing families.
        QCOMPARE(LumoraStyleSheet::compose(nullptr, LumoraStyleSheetSource::Global, Theme::Light),
                 LumoraStyleSheet::load(Theme::Light));
        QCOMPARE(LumoraStyleSheet::compose(nullptr, LumoraStyleSheetSource::Button, Theme::Dark), fresh(Theme::Dark));
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(LumoraStyleSheet::compose(nullptr, LumoraStyleSheetSource::Button, Theme::Auto), fresh(Theme::Dark));
        const SheetsWithdrawn withdrawn;
        // The same family and theme were composed just before with text. The withdrawn resource
        // must still win over the text kept from then.
        QCOMPARE(LumoraStyleSheet::compose(nullptr, LumoraStyleSheetSource::Button, Theme::Dark), QString());
    }

    // Inside a lookup batch each family's resource is found once; a new accent or new fonts still
    // reach the next widget, and a sheet withdrawn once the batch is over reaches the next one too.
    void aLookupBatchStillFollowsTheSheetsInputs()
    {
        QPushButton before;
        QPushButton afterAccent;
        QPushButton afterFonts;
        QLabel insideBatch;
        {
            const SheetLookupBatch batch;
            // Two batches are alive at once and end together at the closing brace, the inner one
            // first. Lookups after that must behave as if there had been no batch.
            const SheetLookupBatch nested;
            LumoraStyleSheet::setRole(&before, QStringLiteral("PrimaryPushButton"));
            // Looks up the Slider sheet within the batch. If that lookup were remembered beyond
            // the end of the batch, afterBatch would receive this sheet below although the
            // resource is gone.
            LumoraStyleSheet::apply(&insideBatch, LumoraStyleSheetSource::Slider);
            QVERIFY(!insideBatch.styleSheet().isEmpty());
            ThemeManager::instance()->setAccentColor(QColor(Qt::blue));
            LumoraStyleSheet::setRole(&afterAccent, QStringLiteral("PrimaryPushButton"));
            LumoraConfig::instance()->setFontFamilies({QStringLiteral("DejaVu Serif")});
            LumoraStyleSheet::setRole(&afterFonts, QStringLiteral("PrimaryPushButton"));
        }
        QPushButton fresh;
        LumoraStyleSheet::setRole(&fresh, QStringLiteral("PrimaryPushButton"));
        // None of these buttons is ever shown, so the later changes leave an earlier button with
        // the sheet it got at its setRole() call. The three sheets are thus snapshots: red accent,
        // blue accent, and blue accent with other fonts. The last must equal one made after the
        // batch.
        QVERIFY(before.styleSheet() != afterAccent.styleSheet());
        QVERIFY(afterAccent.styleSheet() != afterFonts.styleSheet());
        QCOMPARE(afterFonts.styleSheet(), fresh.styleSheet());

        const SheetsWithdrawn withdrawn;
        QLabel afterBatch;
        LumoraStyleSheet::apply(&afterBatch, LumoraStyleSheetSource::Slider);
        QCOMPARE(afterBatch.styleSheet(), QString());
    }

    // A restyle renders each family's sheet once for all its widgets; whatever changes while one
    // widget is restyled (a new accent restyles everything again, a widget gets custom text, is
    // shown or moves in) must leave no widget in the former theme or accent.
    void changeAmidARestyleReachesEveryWidget_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("accent changed") << QStringLiteral("accent");
        QTest::newRow("custom text given to a later widget") << QStringLiteral("custom");
        QTest::newRow("hidden widget shown") << QStringLiteral("shown");
        QTest::newRow("widget moved in from a hidden window") << QStringLiteral("moved");
    }
    void changeAmidARestyleReachesEveryWidget()
    {
        QFETCH(QString, change);
        QWidget window;
        QWidget away;
        // The widgets are registered in the order first, middle, last, hidden, outside. The action
        // hangs on the middle one, so there is a button registered before it and others registered
        // after it. The buttons share one role and so one family's sheet, the text that a restyle
        // might reuse although the accent has changed.
        auto *first = new QPushButton(QStringLiteral("First"), &window);
        auto *middle = new QLabel(QStringLiteral("Middle"), &window);
        auto *last = new QPushButton(QStringLiteral("Last"), &window);
        auto *hidden = new QPushButton(QStringLiteral("Hidden"), &window);
        auto *outside = new QPushButton(QStringLiteral("Outside"), &away);
        LumoraStyleSheet::setRole(first, QStringLiteral("PrimaryPushButton"));
        LumoraStyleSheet::setRole(middle, QStringLiteral("BodyLabel"));
        for (QWidget *button : {last, hidden, outside})
            LumoraStyleSheet::setRole(button, QStringLiteral("PrimaryPushButton"));
        // Showing the window also shows its children, so the one meant to be hidden must be hidden
        // afterwards. The button called outside stays invisible because its own window is never
        // shown.
        window.show();
        hidden->hide();
        const QString custom = QStringLiteral("QPushButton { margin: 1px; }");
        ActionOnRestyle action([&] {
            if (change == QLatin1String("accent")) {
                ThemeManager::instance()->setAccentColor(QColor(Qt::blue));
            } else if (change == QLatin1String("custom")) {
                LumoraStyleSheet::setCustomStyleSheet(last, custom, custom);
            } else if (change == QLatin1String("shown")) {
                hidden->show();
            } else {
                // setParent() leaves a widget hidden, so it needs an explicit show() to become
                // visible in the new window.
                outside->setParent(&window);
                outside->show();
            }
        });
        // Installed only after the roles are set, because setRole() also writes the "lqwTheme"
        // mark and would use up the one-time action too early.
        middle->installEventFilter(&action);

        // The visible widgets are restyled within this call, and the action runs inside it as
        // well. The checks can follow directly, without the event loop.
        ThemeManager::instance()->setTheme(Theme::Dark);
        const QColor accent = ThemeManager::instance()->accentColor();
        QCOMPARE(accent, change == QLatin1String("accent") ? QColor(Qt::blue) : QColor(Qt::red));
        // The hidden and the outside button are checked only in the rows that make them visible.
        // Otherwise they keep their old sheet until they are shown.
        QList<QWidget *> shown{first, middle, last};
        if (change == QLatin1String("shown"))
            shown.append(hidden);
        if (change == QLatin1String("moved"))
            shown.append(outside);
        // The accent as it appears in the dark theme. The buttons' sheets must contain it, so a
        // sheet rendered with the former accent fails in the accent row. The label is left out of
        // this check below because its role need not use the accent.
        const QString primary = derivedThemeColor(accent, ThemeColor::Primary, Theme::Dark).name();
        for (QWidget *widget : std::as_const(shown)) {
            QVERIFY(widget->isVisible());
            QCOMPARE(widget->property("lqwTheme").toString(), QStringLiteral("dark"));
            QVERIFY(!widget->property("lqw-dirty-qss").toBool());
            QCOMPARE(widget->styleSheet(), LumoraStyleSheet::compose(widget, sheetManager()->sourceForWidget(widget), Theme::Dark));
            if (widget != middle)
                QVERIFY(widget->styleSheet().contains(primary));
        }
        // Custom text comes last in a sheet, so testing the end is enough. In the other rows the
        // button must not carry it.
        QCOMPARE(last->styleSheet().endsWith(custom), change == QLatin1String("custom"));
    }

    // A theme change does not rewrite the sheet of a hidden widget; it only sets the
    // "lqw-dirty-qss" mark. The sheet therefore still says black after three changes, and showing
    // the window brings it to the last theme in a single step.
    void hiddenWidgetsUpdateWhenShown()
    {
        QWidget window;
        auto *label = new QLabel(&window);
        LumoraStyleSheet::setRole(label, QStringLiteral("BodyLabel"));
        QVERIFY(label->styleSheet().contains(QLatin1String("color: black")));

        ThemeManager::instance()->setTheme(Theme::Dark);
        ThemeManager::instance()->setTheme(Theme::Light);
        ThemeManager::instance()->setTheme(Theme::Dark);
        QVERIFY(label->property("lqw-dirty-qss").toBool());
        QVERIFY(label->styleSheet().contains(QLatin1String("color: black")));

        window.show();
        // These checks come directly after show(), without the event loop: the update must be done
        // by the time the widget becomes visible, or it would first appear in the old colours.
        // Updates of the window must be enabled again afterwards, since otherwise it would no
        // longer paint.
        QVERIFY(!label->property("lqw-dirty-qss").toBool());
        QVERIFY(label->styleSheet().contains(QLatin1String("color: white")));
        QCOMPARE(label->property("lqwTheme").toString(), QStringLiteral("dark"));
        QVERIFY(window.updatesEnabled());
    }

    // Deferred, widgets built hidden get nothing until first shown, and then look as widgets
    // styled at once once laid out; a widget shown meanwhile is styled at once as before.
    void deferredStylingWaitsForTheFirstShow()
    {
        // Builds the same content for the deferred and the direct window, so any difference in
        // geometry or picture comes from the time of styling alone.
        const auto build = [](QWidget *window) {
            auto *layout = new QVBoxLayout(window);
            auto *label = new QLabel(QStringLiteral("温度 Aa"), window);
            LumoraStyleSheet::setRole(label, QStringLiteral("BodyLabel"));
            auto *button = new QPushButton(QStringLiteral("Start"), window);
            LumoraStyleSheet::setRole(button, QStringLiteral("PushButton"));
            layout->addWidget(label);
            layout->addWidget(button);
            return std::pair{label, button};
        };
        QWidget shown;
        shown.resize(160, 80);
        shown.show();
        QWidget deferredWindow;
        deferredWindow.resize(160, 80);
        // Deferral applies to the whole process and is switched off again before the first check.
        // A check that fails returns from the function and would otherwise leave it on.
        LumoraStyleSheet::setStylingDeferred(true);
        const auto [label, button] = build(&deferredWindow);
        // This label is visible before it gets its role, so it can't wait for a first show and
        // must be styled although deferral is on.
        auto *visible = new QLabel(&shown);
        visible->show();
        LumoraStyleSheet::setRole(visible, QStringLiteral("BodyLabel"));
        LumoraStyleSheet::setStylingDeferred(false);
        // Switching deferral off does not style the waiting widgets after the fact. They stay
        // without a sheet until their window is shown.
        QVERIFY(label->styleSheet().isEmpty());
        QVERIFY(button->styleSheet().isEmpty());
        QVERIFY(visible->styleSheet().contains(QLatin1String("color: black")));

        QWidget direct;
        direct.resize(160, 80);
        const auto [directLabel, directButton] = build(&direct);
        direct.show();
        deferredWindow.show();
        // Lets the pending layout and style events run in both windows. Before that the geometries
        // could differ merely because one layout had not finished.
        QCoreApplication::processEvents();
        // Rendered once shown, a childless widget may go without the rules for other names.
        QVERIFY(label->styleSheet().contains(QLatin1String("color: black")));
        QVERIFY(button->styleSheet().contains(QLatin1String("border-radius: 5px")));
        QVERIFY(!label->property("lqw-dirty-qss").toBool());
        QCOMPARE(button->geometry(), directButton->geometry());
        QCOMPARE(test::renderWidget(&deferredWindow), test::renderWidget(&direct));
    }

    void restyledWindowPaintsEachWidgetOnce_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("theme") << QStringLiteral("theme");
        QTest::newRow("accent") << QStringLiteral("accent");
        QTest::newRow("restyle") << QStringLiteral("restyle");
    }

    void restyledWindowPaintsEachWidgetOnce()
    {
        QFETCH(QString, change);
        QWidget window;
        LumoraStyleSheet::setRole(&window, QStringLiteral("LumoraWindow"));
        auto *content = new QWidget(&window);
        (new QVBoxLayout(&window))->addWidget(content);
        auto *contentLayout = new QVBoxLayout(content);
        QList<QWidget *> widgets{&window, content};
        for (const QString &role : {QStringLiteral("BodyLabel"), QStringLiteral("CaptionLabel"), QStringLiteral("PushButton")}) {
            // The casts give both branches the common type QWidget *, which the conditional
            // expression needs, as a button and a label pointer do not convert to each other.
            QWidget *widget = role == QLatin1String("PushButton") ? static_cast<QWidget *>(new QPushButton(role, content))
                                                                 : static_cast<QWidget *>(new QLabel(role, content));
            LumoraStyleSheet::setRole(widget, role);
            contentLayout->addWidget(widget);
            widgets.append(widget);
        }
        window.resize(300, 200);
        window.show();
        // The first paints must be over before counting starts, so the test waits for the exposed
        // window and handles the remaining events. The counter is attached only after that.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();

        WidgetPaintCounter counter;
        for (QWidget *widget : std::as_const(widgets))
            counter.watch(widget);
        if (change == QLatin1String("theme"))
            ThemeManager::instance()->setTheme(Theme::Dark);
        else if (change == QLatin1String("accent"))
            ThemeManager::instance()->setAccentColor(QColor(0, 120, 212));
        else
            sheetManager()->updateAll(Theme::Dark, false);
        // The changes only request repaints; the paint events are delivered here. A count of 0
        // would mean a widget was left in its old look, and 2 that the restyle let a paint through
        // halfway.
        QCoreApplication::processEvents();
        for (QWidget *widget : std::as_const(widgets))
            QCOMPARE(counter.paints(widget), 1);
        QVERIFY(window.updatesEnabled());
    }

    void paintOfDirtyWidgetUpdatesAfterwards()
    {
        QLabel label(QStringLiteral("x"));
        LumoraStyleSheet::setRole(&label, QStringLiteral("BodyLabel"));
        label.show();
        // Sets up by hand a visible widget that is still marked dirty. The made-up theme mark
        // shows when the engine gets round to updating it.
        label.setProperty("lqw-dirty-qss", true);
        label.setProperty("lqwTheme", QStringLiteral("stale"));
        // repaint() paints before it returns, and the mark is still the old one right after it:
        // the widget is not restyled during its own painting. The update follows from the event
        // loop, which QTRY_COMPARE keeps running until the mark changes.
        label.repaint();
        QCOMPARE(label.property("lqwTheme").toString(), QStringLiteral("stale"));
        QTRY_COMPARE(label.property("lqwTheme").toString(), QStringLiteral("light"));
        QVERIFY(!label.property("lqw-dirty-qss").toBool());
    }

    void ensureUpdatedReachesDescendants()
    {
        QWidget parent;
        auto *child = new QLabel(&parent);
        LumoraStyleSheet::setRole(&parent, QStringLiteral("CardWidget"));
        LumoraStyleSheet::setRole(child, QStringLiteral("BodyLabel"));
        // The second argument decides about hidden widgets. With true, as here, they are only
        // marked dirty; with false, as in the tests further down, they are restyled at once.
        LumoraStyleSheet::updateAll(Theme::Dark, true);
        QVERIFY(child->property("lqw-dirty-qss").toBool());
        sheetManager()->ensureUpdated(&parent);
        QVERIFY(!parent.property("lqw-dirty-qss").toBool());
        QVERIFY(!child->property("lqw-dirty-qss").toBool());
        // updateAll() was given the dark theme, yet the catch-up uses the theme that the manager
        // holds at that time, which init() set to light.
        QCOMPARE(child->property("lqwTheme").toString(), QStringLiteral("light"));
    }

    // Qt does not evaluate property selectors again when a dynamic property changes, so the engine
    // has to polish the widget. Properties with the engine's prefix "lqw" and Qt's own with "_q_"
    // are left out.
    void propertyChangesRepolish_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<bool>("repolished");
        QTest::newRow("state property") << QByteArray("hasIcon") << true;
        QTest::newRow("engine property") << QByteArray("lqwState") << false;
        QTest::newRow("qt internal") << QByteArray("_q_state") << false;
    }
    void propertyChangesRepolish()
    {
        QFETCH(QByteArray, property);
        QFETCH(bool, repolished);
        QLabel label;
        const QString rule = QStringLiteral("QLabel[%1=\"true\"] { color: \043ff0000; }").arg(QString::fromLatin1(property));
        LumoraStyleSheet::setCustomStyleSheet(&label, rule, rule);
        // Polishing first makes sure that the custom rule has been read, so the text is known not
        // to be red before the property is set.
        label.ensurePolished();
        QVERIFY(textColor(label) != QColor(Qt::red));
        label.setProperty(property.constData(), true);
        // Compares two truth values. In the rows that expect false the rule does match by now, but
        // the colour stays as it was because nothing polished the widget.
        QCOMPARE(textColor(label) == QColor(Qt::red), repolished);
    }

    // A polish that finds nothing changed since the engine's last one is skipped; Qt restyling the
    // widget on its own in between (at another value of a selected property) must not leave the
    // engine believing Qt still holds the rules of its last polish.
    void polishAfterQtRestyledMeanwhile_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("meanwhile");
        // Four rows from two kinds of label and two detours. In the second kind the rules sit on
        // the parent and the label itself is not registered.
        for (const bool registered : {true, false}) {
            const char *kind = registered ? "registered" : "inside a registered widget";
            QTest::addRow("%s, a sheet over it set and taken back", kind) << registered << QStringLiteral("sheet");
            QTest::addRow("%s, moved away and back", kind) << registered << QStringLiteral("moved");
        }
    }
    void polishAfterQtRestyledMeanwhile()
    {
        QFETCH(bool, registered);
        QFETCH(QString, meanwhile);
        // The label is red, and blue while its wordWrap property is true; the second rule has the
        // extra selector and wins when both match. Its colour thus tells at which property value
        // Qt last evaluated the rules.
        const QString rules = QStringLiteral("QLabel#probe { color: \043ff0000; } QLabel#probe[wordWrap=\"true\"] { color: \0430000ff; }");
        QWidget window;
        window.resize(200, 100);
        auto *holder = new QWidget(&window);
        auto *label = new QLabel(QStringLiteral("Text"), holder);
        label->setObjectName(QStringLiteral("probe"));
        LumoraStyleSheet::setCustomStyleSheet(registered ? static_cast<QWidget *>(label) : holder, rules, rules);
        window.show();
        // The engine's first polish, at wordWrap false, is the state it may remember and later
        // compare with.
        LumoraStyleSheet::polish(label);
        QCOMPARE(textColor(*label), QColor(Qt::red));

        // A declared property changes no dynamic property, so nothing polishes on its own.
        label->setWordWrap(true);
        if (meanwhile == QLatin1String("sheet")) {
            // Setting a sheet on the window makes Qt restyle the widgets below it by itself,
            // without the engine. The label turns blue because wordWrap is true by now.
            window.setStyleSheet(QStringLiteral("QFrame { margin: 1px; }"));
            QCOMPARE(textColor(*label), QColor(Qt::blue));
            window.setStyleSheet(QString());
        } else {
            QWidget other;
            // The label must return to its holder before the block ends, because the temporary
            // parent deletes its children when it is destroyed. It is shown again since
            // setParent() hides it.
            label->setParent(&other);
            label->setParent(holder);
            label->show();
            label->ensurePolished();
        }
        QCOMPARE(textColor(*label), QColor(Qt::blue));
        // Now wordWrap has the same value as at the engine's last polish, while Qt still holds
        // blue from the detour. A polish skipped because nothing seems to have changed would leave
        // the label blue; it has to become red.
        label->setWordWrap(false);
        LumoraStyleSheet::polish(label);
        QCOMPARE(textColor(*label), QColor(Qt::red));
    }

    void destroyedWidgetsDropOut()
    {
        const int before = sheetManager()->registeredWidgetCount();
        auto label = std::make_unique<QLabel>();
        // The pointer is kept only as a key for the lookup after the label is gone. It must not be
        // dereferenced there.
        QWidget *address = label.get();
        LumoraStyleSheet::setRole(label.get(), QStringLiteral("BodyLabel"));
        QCOMPARE(sheetManager()->registeredWidgetCount(), before + 1);
        label.reset();
        QCOMPARE(sheetManager()->registeredWidgetCount(), before);
        QVERIFY(!sheetManager()->isRegistered(address));
        // A null widget counts as not registered, with the global source and empty custom text.
        // The calls below that would change something must simply do nothing.
        QVERIFY(!sheetManager()->isRegistered(nullptr));
        QCOMPARE(sheetManager()->sourceForWidget(nullptr), LumoraStyleSheetSource::Global);
        QCOMPARE(sheetManager()->customStyleSheet(nullptr, Theme::Dark), QString());
        LumoraStyleSheet::setRole(nullptr, QStringLiteral("BodyLabel"));
        LumoraStyleSheet::polish(nullptr);
        sheetManager()->updateWidget(nullptr);
    }

    // Dead entries are compacted in batches; counts and restyling must not notice.
    void manyDestructionsKeepTheRegisterExact()
    {
        const int before = sheetManager()->registeredWidgetCount();
        QLabel survivor;
        LumoraStyleSheet::setRole(&survivor, QStringLiteral("BodyLabel"));
        {
            std::vector<std::unique_ptr<QLabel>> labels;
            for (int index = 0; index < 300; ++index) {
                labels.push_back(std::make_unique<QLabel>());
                LumoraStyleSheet::setRole(labels.back().get(), QStringLiteral("BodyLabel"));
            }
            // 300 labels and the survivor make 301. Erasing half of the labels leaves 150 and the
            // survivor, 151, and the end of the block leaves 1. The count must be right at each
            // step, whether or not the dead entries have been removed yet.
            QCOMPARE(sheetManager()->registeredWidgetCount(), before + 301);
            labels.erase(labels.begin(), labels.begin() + 150);
            QCOMPARE(sheetManager()->registeredWidgetCount(), before + 151);
        }
        QCOMPARE(sheetManager()->registeredWidgetCount(), before + 1);
        // Walks the register after the mass destruction. The survivor was registered first and is
        // never shown, so false is needed for it to be restyled at once.
        LumoraStyleSheet::updateAll(Theme::Dark, false);
        QCOMPARE(survivor.property("lqwTheme").toString(), QStringLiteral("dark"));
        QVERIFY(sheetManager()->isRegistered(&survivor));
    }

    void deregisteredWidgetKeepsItsSheet()
    {
        QLabel label;
        LumoraStyleSheet::setRole(&label, QStringLiteral("BodyLabel"));
        const QString sheet = label.styleSheet();
        // Deregistering ends the engine's updates but takes nothing away: the widget keeps its
        // light sheet and its role name, even when all others turn dark.
        sheetManager()->deregisterWidget(&label);
        QVERIFY(!sheetManager()->isRegistered(&label));
        LumoraStyleSheet::updateAll(Theme::Dark, false);
        QCOMPARE(label.styleSheet(), sheet);
        QCOMPARE(label.property("lqw").toString(), QStringLiteral("BodyLabel"));
    }

    // A part registered to take its rules from its parent (a combo box's drop-down list) has no
    // sheet of its own only while the parent carries them, and looks as a part with its own sheet
    // after every change.
    void aPartTakesItsRulesFromACarryingParent_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("carried");
        QTest::newRow("as built") << QStringLiteral("none") << true;
        QTest::newRow("theme switched") << QStringLiteral("dark") << true;
        QTest::newRow("parent takes another role") << QStringLiteral("parent role") << false;
        QTest::newRow("parent takes its role back") << QStringLiteral("role back") << true;
        QTest::newRow("parent gets a custom sheet") << QStringLiteral("parent custom") << false;
        QTest::newRow("part gets a custom sheet") << QStringLiteral("part custom") << false;
        QTest::newRow("part moved elsewhere") << QStringLiteral("moved") << false;
    }

    void aPartTakesItsRulesFromACarryingParent()
    {
        QFETCH(QString, change);
        QFETCH(bool, carried);
        const QString listRole = QStringLiteral("MenuActionListWidget");
        // The window owns the other widgets as its children, so the three plain pointers become
        // invalid as soon as the window is reset.
        struct Parts {
            std::unique_ptr<QWidget> window;
            QWidget *menu = nullptr;
            QListWidget *list = nullptr;
            QWidget *other = nullptr;
        };
        // Builds the same widgets twice, differing only in how the list gets its rules: from its
        // parent or with a sheet of its own. The parent has its role before the list is
        // registered, so it already carries rules that the list can take.
        const auto build = [&](bool fromParent) {
            Parts parts;
            parts.window = std::make_unique<QWidget>();
            parts.window->resize(240, 200);
            parts.menu = new QWidget(parts.window.get());
            parts.menu->setGeometry(0, 0, 240, 100);
            LumoraStyleSheet::setRole(parts.menu, QStringLiteral("ComboBoxMenu"));
            parts.list = new QListWidget(parts.menu);
            parts.list->setGeometry(4, 4, 200, 90);
            parts.list->setObjectName(QStringLiteral("comboListWidget"));
            if (fromParent)
                LumoraStyleSheet::setRoleFromParent(parts.list, listRole);
            else
                LumoraStyleSheet::setRole(parts.list, listRole);
            parts.list->addItems({QStringLiteral("First row"), QStringLiteral("Second row 温度")});
            parts.list->setCurrentRow(1);
            parts.other = new QWidget(parts.window.get());
            parts.other->setGeometry(0, 100, 240, 100);
            return parts;
        };
        // Carries out the change of the current row. It is applied to both builds in the same way,
        // so they have to end up looking the same.
        const auto apply = [&](Parts &parts) {
            if (change == QLatin1String("dark")) {
                LumoraStyleSheet::updateAll(Theme::Dark, false);
            } else if (change == QLatin1String("parent role")) {
                LumoraStyleSheet::setRole(parts.menu, QStringLiteral("RoundMenu"));
            } else if (change == QLatin1String("role back")) {
                LumoraStyleSheet::setRole(parts.menu, QStringLiteral("RoundMenu"));
                LumoraStyleSheet::setRole(parts.menu, QStringLiteral("ComboBoxMenu"));
            } else if (change == QLatin1String("parent custom")) {
                LumoraStyleSheet::setCustomStyleSheet(parts.menu, QStringLiteral("QWidget { color: #c01050; }"),
                                                      QStringLiteral("QWidget { color: #50c010; }"));
            } else if (change == QLatin1String("part custom")) {
                LumoraStyleSheet::setCustomStyleSheet(parts.list, QStringLiteral("QListWidget { color: #c01050; }"),
                                                      QStringLiteral("QListWidget { color: #50c010; }"));
            } else if (change == QLatin1String("moved")) {
                // The new parent has no role and no rules for the list, so the list must receive a
                // sheet of its own. Moving it hides it, hence the show().
                parts.list->setParent(parts.other);
                parts.list->show();
            }
        };

        Parts fromParent = build(true);
        fromParent.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fromParent.window.get()));
        QVERIFY(fromParent.list->styleSheet().isEmpty());
        apply(fromParent);
        QCoreApplication::processEvents();
        const Theme theme = change == QLatin1String("dark") ? Theme::Dark : Theme::Light;
        QCOMPARE(fromParent.list->styleSheet().isEmpty(), carried);
        // compose() must agree with what the widget carries, which includes returning an empty
        // text while the parent carries the rules.
        QCOMPARE(fromParent.list->styleSheet(), LumoraStyleSheet::compose(fromParent.list, LumoraStyleSheetSource::Menu, theme));
        // Picture, palette and font are kept as values, because the first window is destroyed
        // before the second is built.
        const QImage picture = LumoraQt::test::renderWidget(fromParent.window.get());
        const QPalette palette = fromParent.list->palette();
        const QFont font = fromParent.list->font();
        fromParent.window.reset();
        // The row that switches the theme left the register dark. This brings it back to light, so
        // the second build starts from the same state as the first.
        LumoraStyleSheet::updateAll(Theme::Light, false);

        Parts own = build(false);
        own.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(own.window.get()));
        QVERIFY(!own.list->styleSheet().isEmpty());
        apply(own);
        QCoreApplication::processEvents();
        // The build with its own sheet is the yardstick. The first build has to match it in
        // palette, font and picture, not just in its sheet text.
        QVERIFY(palette == own.list->palette());
        QCOMPARE(font, own.list->font());
        QCOMPARE(picture, LumoraQt::test::renderWidget(own.window.get()));
    }

    // A part of one of Qt's own classes gets the style changes that came before its first polish
    // once it is polished and never before, wherever it sits by then and however it is polished;
    // once polished, a style change reaches it at once.
    void aPartGetsItsStyleChangesOncePolished_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("polished with its parent") << QStringLiteral("parent");
        QTest::newRow("polished alone") << QStringLiteral("alone");
        QTest::newRow("moved to another parent first") << QStringLiteral("moved");
    }
    void aPartGetsItsStyleChangesOncePolished()
    {
        QFETCH(QString, path);
        // Whether the part was polished at each style change its class saw.
        class Part : public QLabel {
        public:
            using QLabel::QLabel;
            QList<bool> styleChanges;

        protected:
            bool event(QEvent *event) override
            {
                // Records the state at the moment of delivery. A false in the list means that a
                // style change reached the part before it was polished.
                if (event->type() == QEvent::StyleChange)
                    styleChanges.append(testAttribute(Qt::WA_WState_Polished));
                return QLabel::event(event);
            }
        };
        QWidget window;
        window.resize(200, 100);
        auto *owner = new QWidget(&window);
        auto *other = new QWidget(&window);
        auto *part = new Part(QStringLiteral("温度"), owner);
        new Private::PartStyleChangeKeeper(part);
        const QString colour = QStringLiteral("QWidget { color: #c01050; }");
        // Both the parent and the part receive a sheet while the part is still unpolished. Each
        // would normally send it a style change, and the checks below show that none has arrived
        // so far.
        LumoraStyleSheet::setCustomStyleSheet(owner, colour, colour);
        LumoraStyleSheet::apply(part, LumoraStyleSheetSource::SwitchButton);
        QVERIFY(!owner->styleSheet().isEmpty());
        QVERIFY(!part->styleSheet().isEmpty());
        QVERIFY(part->styleChanges.isEmpty());
        if (path == QLatin1String("moved"))
            part->setParent(other);
        if (path == QLatin1String("alone")) {
            // In this row the window is never shown, so the part is polished by itself and not
            // along with its parent.
            part->ensurePolished();
        } else {
            window.show();
            QCoreApplication::processEvents();
        }
        QVERIFY(part->testAttribute(Qt::WA_WState_Polished));
        // The first check proves that the held changes were delivered at all; without it an empty
        // list would satisfy the second one.
        QVERIFY(!part->styleChanges.isEmpty());
        QVERIFY(!part->styleChanges.contains(false));
        const qsizetype before = part->styleChanges.size();
        const QString margin = QStringLiteral("QLabel { margin: 1px; }");
        LumoraStyleSheet::setCustomStyleSheet(part, margin, margin);
        // After polishing nothing may be held back, so the change has to arrive within the call,
        // before any event is processed.
        QVERIFY(part->styleChanges.size() > before);
        QVERIFY(!part->styleChanges.contains(false));
    }

    // Qt's own reading of a colour, through a sheet's text colour.
    void hexColoursAreTheColoursQtReads_data()
    {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("hex");
        QTest::newRow("opaque") << QStringLiteral("rgb(222, 222, 222)") << QStringLiteral("#ffdedede");
        QTest::newRow("no blanks") << QStringLiteral("rgba(1,2,3,0.5)") << QStringLiteral("#7f010203");
        // 0.053 of 255 is 13.5: Qt truncates.
        QTest::newRow("fraction truncated") << QStringLiteral("rgba(255, 255, 255, 0.053)") << QStringLiteral("#0dffffff");
        QTest::newRow("fraction without a leading zero") << QStringLiteral("rgba(0, 0, 0, .5)") << QStringLiteral("#7f000000");
        QTest::newRow("alpha one is opaque") << QStringLiteral("rgba(10, 20, 30, 1)") << QStringLiteral("#ff0a141e");
        QTest::newRow("alpha zero") << QStringLiteral("rgba(10, 20, 30, 0)") << QStringLiteral("#000a141e");
        QTest::newRow("alpha 1.0") << QStringLiteral("rgba(10, 20, 30, 1.0)") << QStringLiteral("#ff0a141e");
        QTest::newRow("integer alpha") << QStringLiteral("rgba(10, 20, 30, 153)") << QStringLiteral("#990a141e");
        // Every colour the kit's sheets write.
        const QRegularExpression function(QStringLiteral("rgba?\\([^()]*\\)"));
        // Many sheets repeat the same colours; the set keeps each spelling to a single row.
        QSet<QString> seen;
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            for (int value = 0; value <= 38; ++value) {
                const QString sheet = LumoraStyleSheet::loadSource(LumoraStyleSheetSource(value), theme);
                for (const QRegularExpressionMatch &match : function.globalMatch(sheet)) {
                    // These rows leave the expected text empty. The test then skips the exact
                    // comparison and only checks that Qt reads both spellings as the same colour.
                    if (!seen.contains(match.captured()))
                        QTest::newRow(qPrintable(match.captured())) << match.captured() << QString();
                    seen.insert(match.captured());
                }
            }
        }
        // If the sheets could not be loaded, their rows would be missing without any failure. This
        // check makes that visible.
        QVERIFY(seen.size() > 100);
    }
    void hexColoursAreTheColoursQtReads()
    {
        QFETCH(QString, colour);
        QFETCH(QString, hex);
        const QString sheet = QStringLiteral("QLabel { color: %1; }").arg(colour);
        const QString rewritten = Private::withHexColours(sheet);
        QVERIFY2(!rewritten.contains(QLatin1String("rgb")), qPrintable(rewritten));
        if (!hex.isEmpty())
            QCOMPARE(rewritten, QStringLiteral("QLabel { color: %1; }").arg(hex));
        // A colour no sheet writes, so a sheet that was not read shows.
        QPalette unstyled;
        unstyled.setColor(QPalette::WindowText, QColor(1, 35, 69, 7));
        QLabel asWritten;
        // Both labels start from the same unusual text colour, which a sheet that Qt rejects would
        // leave in place.
        asWritten.setPalette(unstyled);
        asWritten.setStyleSheet(sheet);
        asWritten.ensurePolished();
        QLabel asHex;
        asHex.setPalette(unstyled);
        asHex.setStyleSheet(rewritten);
        asHex.ensurePolished();
        const QColor read = asWritten.palette().color(QPalette::WindowText);
        // Must come before the comparison: if Qt could read neither spelling, both labels would
        // keep the preset colour and compare as equal.
        QVERIFY(read != unstyled.color(QPalette::WindowText));
        QCOMPARE(asHex.palette().color(QPalette::WindowText), read);
    }

    // Each row must come back character for character. They cover places where the text is no
    // plain property value, such as a selector, a string, a comment or a gradient, and spellings
    // with an unexpected form or range, such as 300 for a channel or 1.5 for alpha.
    void uncertainColoursStayAsWritten_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("gradient stop") << QStringLiteral(
            "QLabel { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgb(1, 2, 3), stop:1 rgba(4, 5, 6, 0.5)); }");
        QTest::newRow("selector") << QStringLiteral("QLabel[tone=\"rgb(1, 2, 3)\"] { margin: 1px; }");
        QTest::newRow("quoted") << QStringLiteral("QLabel { font-family: \"rgb(1, 2, 3)\"; }");
        QTest::newRow("comment") << QStringLiteral("QLabel { /* rgb(1, 2, 3) */ margin: 1px; }");
        QTest::newRow("outside a block") << QStringLiteral("rgb(1, 2, 3) QLabel { margin: 1px; }");
        QTest::newRow("fractional channel") << QStringLiteral("QLabel { color: rgba(1.5, 2, 3, 0.5); }");
        QTest::newRow("alpha above one") << QStringLiteral("QLabel { color: rgba(1, 2, 3, 1.5); }");
        QTest::newRow("channel above 255") << QStringLiteral("QLabel { color: rgb(300, 2, 3); }");
        QTest::newRow("alpha above 255") << QStringLiteral("QLabel { color: rgba(1, 2, 3, 256); }");
        QTest::newRow("percent") << QStringLiteral("QLabel { color: rgb(10%, 2, 3); }");
        QTest::newRow("alpha without rgba") << QStringLiteral("QLabel { color: rgb(1, 2, 3, 4); }");
        QTest::newRow("rgba without alpha") << QStringLiteral("QLabel { color: rgba(1, 2, 3); }");
        QTest::newRow("signed") << QStringLiteral("QLabel { color: rgb(+1, 2, 3); }");
        QTest::newRow("part of a longer name") << QStringLiteral("QLabel { color: xrgb(1, 2, 3); }");
        QTest::newRow("upper case") << QStringLiteral("QLabel { color: RGB(1, 2, 3); }");
        QTest::newRow("hsv") << QStringLiteral("QLabel { color: hsv(10, 20, 30); }");
        // Input that breaks off in the middle must neither be completed nor shortened.
        QTest::newRow("unclosed") << QStringLiteral("QLabel { color: rgb(1, 2, 3");
        QTest::newRow("unclosed comment") << QStringLiteral("QLabel { /* color: rgb(1, 2, 3); }");
        QTest::newRow("empty") << QString();
    }
    void uncertainColoursStayAsWritten()
    {
        QFETCH(QString, sheet);
        QCOMPARE(Private::withHexColours(sheet), sheet);
    }

    // The colours of a widget's own sheet are the family's, written in hexadecimal.
    void aWidgetsSheetWritesItsColoursInHex_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << int(Theme::Light);
        QTest::newRow("dark") << int(Theme::Dark);
    }
    void aWidgetsSheetWritesItsColoursInHex()
    {
        QFETCH(int, theme);
        ThemeManager::instance()->setTheme(Theme(theme));
        QPushButton button;
        LumoraStyleSheet::setRole(&button, QStringLiteral("PushButton"));
        const QString family = LumoraStyleSheet::compose(nullptr, LumoraStyleSheetSource::Button, Theme(theme));
        // Makes sure that the family's text has such colours to begin with; otherwise their
        // absence from the widget's sheet would prove nothing.
        QVERIFY(family.contains(QLatin1String("rgba(")));
        QVERIFY(!button.styleSheet().contains(QLatin1String("rgb")));
        QVERIFY(button.styleSheet().contains(QLatin1String("border: 1px solid #")));
        // compose() returns the hexadecimal form when it is given a widget, and the spelling of
        // the sheet when it is given null.
        QCOMPARE(button.styleSheet(), LumoraStyleSheet::compose(&button, LumoraStyleSheetSource::Button, Theme(theme)));
    }

    // Without child widgets a shown widget keeps only the rules that can match itself by name; a
    // new name or a first child brings back the others.
    void rulesForOtherNamesFollowTheWidgetsShape()
    {
        QWidget window;
        window.show();
        auto *button = new QPushButton(QStringLiteral("Split"), &window);
        // The button is visible before it gets its role, so its very first sheet can already leave
        // out the rules for other names.
        button->show();
        QVERIFY(button->isVisible());
        LumoraStyleSheet::setRole(button, QStringLiteral("PushButton"));
        QVERIFY(button->styleSheet().contains(QLatin1String("QPushButton[lqw=\"PushButton\"]")));
        QVERIFY(!button->styleSheet().contains(QLatin1String("#splitPushButton")));
        QVERIFY(!button->styleSheet().contains(QLatin1String("#primarySplitToolButton")));
        // The sheet follows the new name at once and gains the rules for that name only. Taking
        // the name away removes them again.
        button->setObjectName(QStringLiteral("splitPushButton"));
        QVERIFY(button->styleSheet().contains(QLatin1String("#splitPushButton")));
        QVERIFY(!button->styleSheet().contains(QLatin1String("#primarySplitToolButton")));
        QCOMPARE(button->styleSheet(), LumoraStyleSheet::compose(button, LumoraStyleSheetSource::Button, Theme::Light));
        button->setObjectName(QString());
        QVERIFY(!button->styleSheet().contains(QLatin1String("#splitPushButton")));

        // A rule for another name could match a child, so with the first child the button has to
        // carry them all, whatever its own name is.
        auto *child = new QLabel(button);
        child->show();
        QVERIFY(button->styleSheet().contains(QLatin1String("#splitPushButton")));
        QVERIFY(button->styleSheet().contains(QLatin1String("#primarySplitToolButton")));
        QCOMPARE(button->styleSheet(), LumoraStyleSheet::compose(button, LumoraStyleSheetSource::Button, Theme::Light));

        // A kit widget registers before it builds its children, so until it is shown, and then
        // until its sheet changes anyway, it carries every rule of its role.
        auto *early = new QPushButton(&window);
        early->ensurePolished();
        LumoraStyleSheet::setRole(early, QStringLiteral("PushButton"));
        QVERIFY(early->styleSheet().contains(QLatin1String("#primarySplitToolButton")));
        early->show();
        // Showing the button and updating it in the same theme leave the full sheet in place, so
        // no extra restyle is spent on making it shorter. The change to dark replaces the text
        // anyway, and then the rules for other names are dropped.
        sheetManager()->updateWidget(early, Theme::Light);
        QVERIFY(early->styleSheet().contains(QLatin1String("#primarySplitToolButton")));
        sheetManager()->updateWidget(early, Theme::Dark);
        QVERIFY(!early->styleSheet().contains(QLatin1String("#primarySplitToolButton")));
        QCOMPARE(early->styleSheet(), LumoraStyleSheet::compose(early, LumoraStyleSheetSource::Button, Theme::Dark));

        // A sheet other code set stays.
        auto *foreign = new QPushButton(&window);
        foreign->show();
        LumoraStyleSheet::setRole(foreign, QStringLiteral("PushButton"));
        // Replaces the engine's sheet from outside. A new name and a first child, which would
        // otherwise cause a new sheet, must then leave this one alone.
        foreign->setStyleSheet(QStringLiteral("QPushButton { margin: 1px; }"));
        foreign->setObjectName(QStringLiteral("splitPushButton"));
        (new QLabel(foreign))->show();
        QCOMPARE(foreign->styleSheet(), QStringLiteral("QPushButton { margin: 1px; }"));
    }

    void fontFamiliesResolveAgainstInstalledFonts()
    {
        const QStringList installed = QFontDatabase::families();
        QVERIFY(!installed.isEmpty());
        const QString family = installed.first();
        // Blanks around a name are trimmed and a family that is not installed is dropped. As one
        // name remains, no fallback is added.
        QCOMPARE(Private::resolvedFontFamilies({QStringLiteral("  ") + family + QStringLiteral(" "),
                                                QStringLiteral("No Such Family 42")}),
                 QList<QString>({family}));
        // Installed families are found regardless of case, but the given spelling is kept, and
        // only an exact repeat is dropped: the lower-case name and the family given twice result
        // in two entries.
        QCOMPARE(Private::resolvedFontFamilies({family.toLower(), family, family}),
                 QList<QString>({family.toLower(), family}));

        // Works out the expected fallback step by step: the first of the four names that is
        // installed, then the application's font, then a generic family. The order matters, since
        // several of the names may be installed together.
        QString fallback;
        for (const char *name : {"Noto Sans", "Ubuntu", "Arial", "DejaVu Sans"}) {
            if (installed.contains(QLatin1String(name), Qt::CaseInsensitive)) {
                fallback = QLatin1String(name);
                break;
            }
        }
        if (fallback.isEmpty())
            fallback = QGuiApplication::font().family().trimmed();
        if (fallback.isEmpty())
            fallback = QStringLiteral("sans-serif");
        QCOMPARE(Private::resolvedFontFamilies({QStringLiteral("No Such Family 42")}), QList<QString>({fallback}));
        // An empty list is treated like one with only unknown names, so the result has at least
        // one family in either case.
        QCOMPARE(Private::resolvedFontFamilies({}), QList<QString>({fallback}));
    }
};

// Qt Test finds the test slots through the class's meta-object. As the class is defined in a
// source file, the moc output has to be included below it.
TMSL_TEST_MAIN(TstStyleSheet)
#include "tst_style_sheet.moc"
