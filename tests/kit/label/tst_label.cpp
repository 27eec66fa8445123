/*
 * Tests text labels in several typographic roles, plus a hyperlink label, for font, colour, theme,
 * context menu and URL handling. A recurring pattern is to build two labels by different routes
 * and demand equal properties, palette and rendered pixels. The tests also pin down when a label
 * is coloured by its palette alone, with an empty style sheet, and when it must carry its role's
 * sheet. Theme, configuration and style manager are shared singletons, so the kit is reset before
 * a test runs, and URL handlers are removed after it.
 */
#include "kit/config.h"
#include "kit/label/label.h"
#include "kit/menu/label_context_menu.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <memory>
#include <type_traits>

using namespace LumoraQt;

namespace {

// Takes the place of the desktop's URL opener and keeps what it is given. QDesktopServices calls
// the handler by method name, so open() has to be a slot taking one QUrl.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

// True when some pixel of the rendered label is close to the colour (anti-aliasing aside).
bool labelShowsColor(QWidget *label, const QColor &color)
{
    // Many labels here are rendered without being shown, so their style is brought up to date by
    // hand, above all after a theme switch.
    StyleSheetManager::instance()->ensureUpdated(label);
    const QImage image = LumoraQt::test::renderWidget(label);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Blended edge pixels drift away from the colour, so one nearly opaque pixel within 40
            // on each channel is enough. The tests use "MMMM" to get plenty of strokes that can
            // supply it.
            if (pixel.alpha() > 200 && std::abs(pixel.red() - color.red()) < 40
                && std::abs(pixel.green() - color.green()) < 40 && std::abs(pixel.blue() - color.blue()) < 40)
                return true;
        }
    }
    return false;
}

} // namespace

class TstLabel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }
    // URL handlers are global to the process while the recorder lives in one test. Qt Test runs
    // cleanup() after failed tests as well, so a handler does not stay behind for the next one.
    void cleanup()
    {
        for (const QString &scheme : {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                      QStringLiteral("file"), QStringLiteral("javascript")})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    void typographyStyles_data()
    {
        // A data column holds values, not types, so a row carries a number which the test's switch
        // turns into a label class.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        // A base label with no styling of its own choosing starts in the body role, with the same
        // size and weight as the "body" row.
        QTest::newRow("base") << 0 << QStringLiteral("BodyLabel") << 14 << int(QFont::Normal);
        QTest::newRow("caption") << 1 << QStringLiteral("CaptionLabel") << 12 << int(QFont::Normal);
        QTest::newRow("body") << 2 << QStringLiteral("BodyLabel") << 14 << int(QFont::Normal);
        QTest::newRow("strong body") << 3 << QStringLiteral("StrongBodyLabel") << 14 << int(QFont::DemiBold);
        QTest::newRow("subtitle") << 4 << QStringLiteral("SubtitleLabel") << 20 << int(QFont::DemiBold);
        QTest::newRow("title") << 5 << QStringLiteral("TitleLabel") << 28 << int(QFont::DemiBold);
        QTest::newRow("large title") << 6 << QStringLiteral("LargeTitleLabel") << 40 << int(QFont::DemiBold);
        QTest::newRow("display") << 7 << QStringLiteral("DisplayLabel") << 68 << int(QFont::DemiBold);
    }
    void typographyStyles()
    {
        QFETCH(int, kind);
        QFETCH(QString, role);
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        // The label has no parent, so the smart pointer frees it, also when a failing QCOMPARE
        // leaves the test early.
        std::unique_ptr<LumoraLabelBase> label;
        const QString text = QStringLiteral("温度 Aa");
        switch (kind) {
        case 0: label = std::make_unique<LumoraLabelBase>(text); break;
        case 1: label = std::make_unique<CaptionLabel>(text); break;
        case 2: label = std::make_unique<BodyLabel>(text); break;
        case 3: label = std::make_unique<StrongBodyLabel>(text); break;
        case 4: label = std::make_unique<SubtitleLabel>(text); break;
        case 5: label = std::make_unique<TitleLabel>(text); break;
        case 6: label = std::make_unique<LargeTitleLabel>(text); break;
        default: label = std::make_unique<DisplayLabel>(text); break;
        }
        QCOMPARE(label->text(), text);
        QCOMPARE(label->pixelFontSize(), pixelSize);
        QCOMPARE(int(label->font().weight()), weight);
        QCOMPARE(label->property("lqw").toString(), role);
        QCOMPARE(label->lightColor(), QColor(0, 0, 0, 255));
        QCOMPARE(label->darkColor(), QColor(255, 255, 255, 255));
        // Black on light and white on dark are the role's own colours, so a label that keeps them
        // has no custom sheet text for either theme.
        QVERIFY(StyleSheetManager::instance()->customStyleSheet(label.get(), Theme::Light).isEmpty());
        QVERIFY(StyleSheetManager::instance()->customStyleSheet(label.get(), Theme::Dark).isEmpty());
        // The expected list is resolved from the current configuration instead of being written
        // out, so the test does not depend on particular font names.
        QCOMPARE(label->font().families(),
                 Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    }

    // A typography label is styled once in its own role, and ends as a base label restyled into
    // that role: same properties in the same order, same sheet, same font.
    void typographyLabelsMatchABaseLabelRestyled_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withText");
        const char *names[] = {"caption", "body", "strong body", "subtitle", "title", "large title", "display"};
        // Kind 0, the base label, is left out because it is the other side of the comparison.
        // Kinds start at 1, hence names[kind - 1]: kind 4 is "subtitle".
        for (int kind = 1; kind <= 7; ++kind) {
            for (const bool withText : {true, false})
                QTest::addRow("%s, %s", names[kind - 1], withText ? "with text" : "without text") << kind << withText;
        }
    }
    void typographyLabelsMatchABaseLabelRestyled()
    {
        QFETCH(int, kind);
        QFETCH(bool, withText);
        QWidget parent;
        // The parent gets a role of its own first, so both labels are built below a widget that
        // already has a style role.
        LumoraStyleSheet::setRole(&parent, QStringLiteral("SettingCard"));
        const QString text = QStringLiteral("温度 Aa");
        // The argument is an empty tag that carries a label class, so no label has to be built
        // just to name its type. The parent owns what is returned.
        const auto build = [&](auto type) -> QWidget * {
            using Label = typename decltype(type)::type;
            return withText ? new Label(text, &parent) : new Label(&parent);
        };
        QWidget *label = nullptr;
        switch (kind) {
        case 1: label = build(std::type_identity<CaptionLabel>()); break;
        case 2: label = build(std::type_identity<BodyLabel>()); break;
        case 3: label = build(std::type_identity<StrongBodyLabel>()); break;
        case 4: label = build(std::type_identity<SubtitleLabel>()); break;
        case 5: label = build(std::type_identity<TitleLabel>()); break;
        case 6: label = build(std::type_identity<LargeTitleLabel>()); break;
        default: label = build(std::type_identity<DisplayLabel>()); break;
        }
        const QString role = label->property("lqw").toString();
        // The role must equal the class name without its namespace: the last section of
        // "LumoraQt::CaptionLabel" is "CaptionLabel". A label class without Q_OBJECT would report
        // its base class's name here.
        QCOMPARE(role, QString::fromLatin1(label->metaObject()->className()).section(QStringLiteral("::"), -1));
        auto *base = withText ? new LumoraLabelBase(text, &parent) : new LumoraLabelBase(&parent);
        const QFont font = label->font();
        // Size and weight are read from the finished label, so this test checks that the two
        // routes agree, while the typography table checks the numbers themselves.
        base->setLumoraTextStyle(role, font.pixelSize(), QFont::Weight(font.weight()));
        // Qt lists dynamic properties in the order they were added, so comparing the lists
        // unsorted checks the order too.
        QCOMPARE(label->dynamicPropertyNames(), base->dynamicPropertyNames());
        for (const QByteArray &name : base->dynamicPropertyNames())
            QCOMPARE(label->property(name.constData()), base->property(name.constData()));
        QCOMPARE(label->styleSheet(), base->styleSheet());
        QCOMPARE(label->font(), base->font());
        // QFont's equality ignores the resolve mask, which records the attributes that were set
        // explicitly and so are not inherited from a parent. It needs a check of its own.
        QCOMPARE(label->font().resolveMask(), base->font().resolveMask());
        QVERIFY(StyleSheetManager::instance()->isRegistered(label));
        QCOMPARE(qobject_cast<QLabel *>(label)->text(), withText ? text : QString());
        // Both get the same size, and the base label starts at x = 240, past the other's 220, so
        // they do not overlap in the parent.
        for (QWidget *each : {label, static_cast<QWidget *>(base)})
            each->resize(220, 90);
        parent.resize(480, 120);
        base->move(240, 0);
        // Showing the parent and handling events lets Qt polish both labels, so palettes and size
        // hints are compared in their final state.
        parent.show();
        QApplication::processEvents();
        QCOMPARE(label->palette(), base->palette());
        QCOMPARE(label->sizeHint(), base->sizeHint());
        QCOMPARE(LumoraQt::test::renderWidget(label), LumoraQt::test::renderWidget(base));
    }

    // A label made in its colours is styled once and ends as its twin that was made and then
    // given the colours: same properties, sheet, palette, size and pixels, in both themes, outside
    // any sheet and under a parent's, also after a theme switch.
    void labelsMadeInTheirColoursMatchOnesColouredAfter_data()
    {
        QTest::addColumn<bool>("caption");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("underSheet");
        for (const bool caption : {true, false}) {
            for (const bool dark : {false, true}) {
                for (const bool underSheet : {false, true})
                    QTest::addRow("%s, %s%s", caption ? "caption" : "body", dark ? "dark" : "light",
                                  underSheet ? ", under a sheet" : "")
                        << caption << dark << underSheet;
            }
        }
    }
    void labelsMadeInTheirColoursMatchOnesColouredAfter()
    {
        QFETCH(bool, caption);
        QFETCH(bool, dark);
        QFETCH(bool, underSheet);
        // The theme is set before the labels are built, so that the first styling already happens
        // in the row's theme.
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        QWidget parent;
        if (underSheet)
            parent.setStyleSheet(QStringLiteral("QWidget { background: transparent; }"));
        const QColor light(0x60, 0x60, 0x60);
        // The alpha of 200 makes sure that transparency survives both routes as well as the three
        // colour channels.
        const QColor darkColour(0xb3, 0xb3, 0xb3, 200);
        LumoraLabelBase *made = nullptr;
        LumoraLabelBase *twin = nullptr;
        if (caption) {
            made = new CaptionLabel(light, darkColour, &parent);
            twin = new CaptionLabel(&parent);
        } else {
            made = new BodyLabel(light, darkColour, &parent);
            twin = new BodyLabel(&parent);
        }
        // The twin was built in its role's default colours and gets its own only now, which is the
        // longer route that the constructor with colours must match.
        twin->setTextColor(light, darkColour);
        // QCOMPARE returns from the function it stands in, here just the lambda, so callers have
        // to ask whether the test has failed before going on.
        const auto compareTwins = [&] {
            QCOMPARE(made->lightColor(), twin->lightColor());
            QCOMPARE(made->darkColor(), twin->darkColor());
            QList<QByteArray> names = made->dynamicPropertyNames();
            QList<QByteArray> twinNames = twin->dynamicPropertyNames();
            // The two routes may add their properties in a different order, so names are sorted;
            // only the set and the values have to agree.
            std::sort(names.begin(), names.end());
            std::sort(twinNames.begin(), twinNames.end());
            QCOMPARE(names, twinNames);
            for (const QByteArray &name : std::as_const(names))
                QCOMPARE(made->property(name.constData()), twin->property(name.constData()));
            QCOMPARE(made->styleSheet(), twin->styleSheet());
            QCOMPARE(made->palette(), twin->palette());
            // QPalette's equality leaves out the resolve mask, yet the mask decides which roles a
            // later palette change from the parent may replace.
            QCOMPARE(made->palette().resolveMask(), twin->palette().resolveMask());
            QCOMPARE(made->font(), twin->font());
            QCOMPARE(made->sizeHint(), twin->sizeHint());
            QCOMPARE(LumoraQt::test::renderWidget(made), LumoraQt::test::renderWidget(twin));
        };
        for (LumoraLabelBase *each : {made, twin}) {
            each->setText(QStringLiteral("温度 °C 0.00"));
            each->resize(140, 30);
        }
        twin->move(0, 40);
        parent.resize(160, 80);
        parent.show();
        QApplication::processEvents();
        // Outside a sheet both labels must do without one, and below the parent's sheet they must
        // have one, so the rows cover both ways of styling.
        QCOMPARE(made->styleSheet().isEmpty(), !underSheet);
        compareTwins();
        if (QTest::currentTestFailed())
            return;
        // Switches to the opposite theme and compares again, which catches a label that took over
        // its first colour but lost the one for the other theme.
        ThemeManager::instance()->setTheme(dark ? Theme::Light : Theme::Dark);
        QApplication::processEvents();
        compareTwins();
    }

    void bodyTextIsBlackThenWhite()
    {
        BodyLabel label(QStringLiteral("MMMM"));
        label.resize(80, 30);
        QVERIFY(labelShowsColor(&label, Qt::black));
        ThemeManager::instance()->setTheme(Theme::Dark);
        QVERIFY(labelShowsColor(&label, Qt::white));
        // The old colour has to be gone too; finding white alone would not prove that the black
        // text was replaced.
        QVERIFY(!labelShowsColor(&label, Qt::black));
    }

    void customColoursFollowTheTheme()
    {
        CaptionLabel label(QStringLiteral("MMMM"));
        label.resize(80, 30);
        label.setTextColor(QColor(255, 0, 0, 128), QColor(0, 255, 0));
        auto *manager = StyleSheetManager::instance();
        // Custom colours are kept as sheet text per theme. The selector names the role, and alpha
        // is written as a number up to 255, so 128 stays 128.
        QCOMPARE(manager->customStyleSheet(&label, Theme::Light),
                 QStringLiteral("QLabel[lqw=\"CaptionLabel\"]{color:rgba(255, 0, 0, 128)}"));
        QCOMPARE(manager->customStyleSheet(&label, Theme::Dark),
                 QStringLiteral("QLabel[lqw=\"CaptionLabel\"]{color:rgba(0, 255, 0, 255)}"));
        // Opaque colours for the pixel checks: text drawn in half-transparent red would not come
        // within the limits of labelShowsColor().
        label.setTextColor(QColor(255, 0, 0), QColor(0, 255, 0));
        QVERIFY(labelShowsColor(&label, QColor(255, 0, 0)));
        QVERIFY(!labelShowsColor(&label, QColor(0, 255, 0)));
        ThemeManager::instance()->setTheme(Theme::Dark);
        QVERIFY(labelShowsColor(&label, QColor(0, 255, 0)));
        QVERIFY(!labelShowsColor(&label, QColor(255, 0, 0)));
    }

    void singleColourSettersKeepTheOther()
    {
        CaptionLabel label;
        label.setTextColor(QColor(1, 2, 3), QColor(4, 5, 6));
        // Changing one colour must leave the other alone and also reach the custom sheet text, not
        // merely the getter.
        label.setLightColor(QColor(7, 8, 9));
        QCOMPARE(label.darkColor(), QColor(4, 5, 6));
        QCOMPARE(StyleSheetManager::instance()->customStyleSheet(&label, Theme::Light),
                 QStringLiteral("QLabel[lqw=\"CaptionLabel\"]{color:rgba(7, 8, 9, 255)}"));
        label.setDarkColor(QColor(10, 11, 12));
        QCOMPARE(label.lightColor(), QColor(7, 8, 9));
        QCOMPARE(StyleSheetManager::instance()->customStyleSheet(&label, Theme::Dark),
                 QStringLiteral("QLabel[lqw=\"CaptionLabel\"]{color:rgba(10, 11, 12, 255)}"));
    }

    // Outside any sheet a typography label goes without one and looks as a label that carries its
    // role's sheet: in both themes, with colours of its own, disabled too.
    void labelsOutsideAnySheetLookAsTheirRoleSheet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("ownColours");
        QTest::addColumn<bool>("disabled");
        for (const bool dark : {false, true}) {
            for (const bool ownColours : {false, true}) {
                for (const bool disabled : {false, true})
                    QTest::addRow("%s%s%s", dark ? "dark" : "light", ownColours ? ", own colours" : "",
                                  disabled ? ", disabled" : "")
                        << dark << ownColours << disabled;
            }
        }
    }
    void labelsOutsideAnySheetLookAsTheirRoleSheet()
    {
        QFETCH(bool, dark);
        QFETCH(bool, ownColours);
        QFETCH(bool, disabled);
        QWidget window;
        auto *label = new CaptionLabel(QStringLiteral("温度 Aa"), &window);
        auto *sheeted = new QLabel(QStringLiteral("温度 Aa"), &window);
        // A plain QLabel would otherwise use the default font. With the font copied, the way of
        // styling is the difference left between the two.
        sheeted->setFont(label->font());
        LumoraStyleSheet::setRole(sheeted, QStringLiteral("CaptionLabel"));
        if (ownColours) {
            label->setTextColor(QColor(255, 0, 0, 128), QColor(0, 160, 0));
            // The plain label takes the custom text that the manager holds for the other one, so
            // both are described by the same colours.
            auto *manager = StyleSheetManager::instance();
            LumoraStyleSheet::setCustomStyleSheet(sheeted, manager->customStyleSheet(label, Theme::Light),
                                                  manager->customStyleSheet(label, Theme::Dark));
        }
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        for (QLabel *each : {static_cast<QLabel *>(label), sheeted}) {
            each->resize(120, 30);
            each->setEnabled(!disabled);
        }
        sheeted->move(0, 40);
        window.show();
        QApplication::processEvents();
        // Confirms the setup: one label is styled without a sheet and the other with one. If both
        // had taken the same route, the pixel comparison would prove nothing.
        QVERIFY(label->styleSheet().isEmpty());
        QVERIFY(!sheeted->styleSheet().isEmpty());
        const QColor expected = ownColours ? (dark ? QColor(0, 160, 0) : QColor(255, 0, 0, 128))
                                           : (dark ? QColor(Qt::white) : QColor(Qt::black));
        // A disabled widget draws from the Disabled palette group, which is usually greyed. The
        // role's sheet gives its colour to disabled labels too, so that group must hold the full
        // colour.
        QCOMPARE(label->palette().color(QPalette::Disabled, QPalette::WindowText), expected);
        QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), expected);
        QCOMPARE(LumoraQt::test::renderWidget(label), LumoraQt::test::renderWidget(sheeted));
    }

    // New colours of a label styled by its palette never give it a sheet, not even for a moment:
    // each sheet would be a style change and a parse of its own.
    void newColoursNeverGiveTheLabelASheet()
    {
        CaptionLabel label(QStringLiteral("MMMM"));
        label.resize(80, 30);
        int styleChanges = 0;
        // Counts style changes and returns false so that the label still gets its events. The
        // struct has no signals, slots or Q_OBJECT, which is what allows it to be local to the
        // function.
        struct Counter : QObject {
            int *count;
            explicit Counter(int *c) : count(c) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::StyleChange)
                    ++*count;
                return false;
            }
        } filter(&styleChanges);
        // Installed after the label is built, so style changes during construction do not count.
        // The filter is declared later than the label and is therefore destroyed first; Qt drops a
        // destroyed filter by itself.
        label.installEventFilter(&filter);
        // The first call goes from default colours to custom ones and the second from custom to
        // custom; neither step may cause a style change.
        label.setTextColor(QColor(200, 0, 0), QColor(0, 200, 0));
        label.setTextColor(QColor(0, 0, 200), QColor(0, 200, 0));
        QCOMPARE(styleChanges, 0);
        QVERIFY(label.styleSheet().isEmpty());
        QVERIFY(labelShowsColor(&label, QColor(0, 0, 200)));
        ThemeManager::instance()->setTheme(Theme::Dark);
        QVERIFY(labelShowsColor(&label, QColor(0, 200, 0)));
        // The count covers the theme switch as well, which must recolour the label through its
        // palette.
        QCOMPARE(styleChanges, 0);
    }

    // A label the manager lets go and takes back is styled by its palette in its own colours
    // again, as when it was first made.
    void aLabelTakenBackKeepsItsColours()
    {
        CaptionLabel label(QColor(200, 0, 0), QColor(0, 200, 0), nullptr);
        label.setText(QStringLiteral("MMMM"));
        label.resize(80, 30);
        auto *manager = StyleSheetManager::instance();
        // After this the manager no longer looks after the label. Setting the role registers it
        // again, and its colours must come back without a new setTextColor() call.
        manager->deregisterWidget(&label);
        LumoraStyleSheet::setRole(&label, QStringLiteral("CaptionLabel"));
        QVERIFY(manager->isRegistered(&label));
        QVERIFY(label.styleSheet().isEmpty());
        QVERIFY(labelShowsColor(&label, QColor(200, 0, 0)));
        // The theme switch shows that the colour for the other theme survived too, and that the
        // label is following the theme again.
        ThemeManager::instance()->setTheme(Theme::Dark);
        QVERIFY(label.styleSheet().isEmpty());
        QVERIFY(labelShowsColor(&label, QColor(0, 200, 0)));
    }

    // A sheet set above a label, or a parent with one, ranks above a palette colour: the label
    // takes its role's sheet again, whose colour outranks the sheet above as before.
    void aSheetAboveBringsBackTheRoleSheet_data()
    {
        QTest::addColumn<bool>("moved");
        QTest::newRow("sheet set on the parent") << false;
        QTest::newRow("moved into a parent with a sheet") << true;
    }
    void aSheetAboveBringsBackTheRoleSheet()
    {
        QFETCH(bool, moved);
        QWidget window;
        auto *plain = new QWidget(&window);
        auto *sheeted = new QWidget(&window);
        sheeted->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
        auto *label = new BodyLabel(QStringLiteral("MMMM"), plain);
        label->resize(80, 30);
        window.show();
        QApplication::processEvents();
        // The starting point: a sheet on a sibling does not count, because style sheets reach down
        // from ancestors only.
        QVERIFY(label->styleSheet().isEmpty());
        if (moved) {
            // setParent() hides a widget even if it was visible, so it has to be shown again
            // before it is styled and drawn in its new place.
            label->setParent(sheeted);
            label->show();
        } else {
            plain->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
        }
        QApplication::processEvents();
        // The label's own sheet outranks one on an ancestor in Qt, so the role's black must beat
        // the parent's red.
        QVERIFY(label->styleSheet().contains(QLatin1String("color: black")));
        QVERIFY(labelShowsColor(label, Qt::black));
        QVERIFY(!labelShowsColor(label, Qt::red));
        // Back on a sheet, the label must still follow the theme: the sheet has to be renewed with
        // white while the red one above stays in place.
        ThemeManager::instance()->setTheme(Theme::Dark);
        QVERIFY(labelShowsColor(label, Qt::white));
        QVERIFY(!labelShowsColor(label, Qt::red));
    }

    // A custom text that is more than a colour needs the role's sheet beside it.
    void customTextBeyondAColourKeepsTheRoleSheet()
    {
        BodyLabel custom(QStringLiteral("MMMM"));
        ThemeManager::instance()->setTheme(Theme::Dark);
        // A margin cannot be expressed by a palette, so this text needs a real sheet. Both themes
        // get the same text, and the role's white has to stand beside it in the label's sheet.
        LumoraStyleSheet::setCustomStyleSheet(&custom, QStringLiteral("QLabel { margin: 2px; }"),
                                              QStringLiteral("QLabel { margin: 2px; }"));
        QVERIFY(custom.styleSheet().contains(QLatin1String("color: white")));
        QVERIFY(custom.styleSheet().contains(QLatin1String("margin: 2px")));
    }

    void fontSettersKeepTheRest()
    {
        StrongBodyLabel label(QStringLiteral("x"));
        // The families are noted before the size changes, so the comparison also catches a setter
        // that builds a new font from scratch.
        const QStringList families = label.font().families();
        label.setPixelFontSize(18);
        QCOMPARE(label.pixelFontSize(), 18);
        QCOMPARE(int(label.font().weight()), int(QFont::DemiBold));
        QCOMPARE(label.font().families(), families);
        // These two setters must in turn keep the pixel size of 18 that was set before them.
        label.setStrikeOut(true);
        label.setUnderline(true);
        QVERIFY(label.strikeOut() && label.underline());
        QCOMPARE(label.pixelFontSize(), 18);
    }

    void selectableLabelsOpenTheLabelMenu()
    {
        BodyLabel plain(QStringLiteral("plain"));
        // The label's text is not selectable, so the same kind of event that opens a menu further
        // down must open none here.
        QContextMenuEvent plainEvent(QContextMenuEvent::Mouse, QPoint(2, 2), QPoint(40, 40));
        QCoreApplication::sendEvent(&plain, &plainEvent);
        QVERIFY(plain.findChildren<LabelContextMenu *>().isEmpty());

        BodyLabel selectable(QStringLiteral("selectable"));
        selectable.setTextInteractionFlags(Qt::TextSelectableByMouse);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), QPoint(40, 40));
        QCoreApplication::sendEvent(&selectable, &event);
        const QList<LabelContextMenu *> menus = selectable.findChildren<LabelContextMenu *>();
        QCOMPARE(menus.size(), 1);
        // The menu is a child of the label and deletes itself after closing. A QPointer turns null
        // at that moment, whereas a plain pointer would dangle.
        QPointer<LabelContextMenu> menu = menus.first();
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->animationType(), MenuAnimationType::FadeInDropDown);
        // Nothing is selected in the label, and the action list then holds just the select-all
        // action.
        QCOMPARE(menu->menuActions(), QList<QAction *>{menu->selectAllAction()});
        menu->close();
        // Deletion comes some time after close(), so this keeps the event loop running and checks
        // again until the pointer is null or the wait times out.
        QTRY_VERIFY(menu.isNull());
    }

    void hyperlinkLooks()
    {
        HyperlinkLabel link(QUrl(QStringLiteral("https://example.com")), QStringLiteral("link"));
        QCOMPARE(link.property("lqw").toString(), QStringLiteral("HyperlinkLabel"));
        // The underline shows up twice, as a dynamic property and in the font, and the setter must
        // change both together.
        QCOMPARE(link.property("underline").toBool(), false);
        QVERIFY(link.isFlat());
        QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(link.font().pixelSize(), 14);
        link.setUnderlineVisible(true);
        QCOMPARE(link.property("underline").toBool(), true);
        QVERIFY(link.font().underline());
        QVERIFY(link.underlineVisible());
    }

    void hyperlinkOpensOnlyAllowedUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("extraSchemes");
        QTest::addColumn<int>("calls");
        QTest::newRow("http") << QStringLiteral("http://example.com/a") << QStringList() << 1;
        QTest::newRow("https") << QStringLiteral("https://example.com/b") << QStringList() << 1;
        QTest::newRow("mailto") << QStringLiteral("mailto:ops@example.com") << QStringList() << 1;
        // The scheme is matched without regard to case; QUrl itself turns "HTTP" into "http" when
        // it parses the address.
        QTest::newRow("upper-case scheme") << QStringLiteral("HTTP://example.com") << QStringList() << 1;
        QTest::newRow("empty") << QString() << QStringList() << 0;
        // Invalid on two counts: a space in the host name, and a port far above the limit of
        // 65535.
        QTest::newRow("invalid") << QStringLiteral("http://exa mple.com:99999999") << QStringList() << 0;
        QTest::newRow("file refused") << QStringLiteral("file:///etc/passwd") << QStringList() << 0;
        QTest::newRow("script refused") << QStringLiteral("javascript:alert(1)") << QStringList() << 0;
        // The scheme is allowed as "File" while the URL says "file", so names added by the caller
        // are also matched without regard to case.
        QTest::newRow("file opted in") << QStringLiteral("file:///usr/share/doc/help.html")
                                       << QStringList{QStringLiteral("File")} << 1;
    }
    void hyperlinkOpensOnlyAllowedUrls()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, extraSchemes);
        QFETCH(int, calls);
        UrlRecorder recorder;
        // The recorder is registered for the refused schemes as well. A URL that slipped through
        // would then be counted and fail the row, instead of opening a program on the machine.
        for (const QString &scheme : {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                      QStringLiteral("file"), QStringLiteral("javascript")})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
        HyperlinkLabel link(QStringLiteral("link"));
        link.setUrl(url);
        // The extra schemes are joined to the current list before it is set, so the default
        // schemes stay allowed.
        if (!extraSchemes.isEmpty())
            link.setAllowedUrlSchemes(link.allowedUrlSchemes() + extraSchemes);
        link.click();
        QCOMPARE(int(recorder.urls.size()), calls);
        link.click();
        // A second click must behave as the first: an allowed link goes from 1 call to 2, and a
        // refused one stays at 0.
        QCOMPARE(int(recorder.urls.size()), calls * 2);
    }
};

TMSL_TEST_MAIN(TstLabel)
#include "tst_label.moc"
