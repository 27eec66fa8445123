/*
 * Data-driven Qt tests that put the bundled style sheets through loading, theme rendering and
 * painting on real widgets. Functions ending in _data build the rows, and the slot of the same
 * name without the suffix runs once per row, with the kit reset before each run. The tests first
 * check sheet text alone, then give widgets a role and check the colours or painting that result.
 * Enum values travel through the rows as int and are cast back on fetch.
 */
#include "kit/style_sheet.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace LumoraQt;

namespace {

// A widget of the Qt class a sheet selects on, so its type selectors take effect.
std::unique_ptr<QWidget> widgetOfClass(const QString &className)
{
    if (className == QLatin1String("QLabel"))
        return std::make_unique<QLabel>(QStringLiteral("text"));
    if (className == QLatin1String("QFrame"))
        return std::make_unique<QFrame>();
    if (className == QLatin1String("QPushButton"))
        return std::make_unique<QPushButton>(QStringLiteral("text"));
    if (className == QLatin1String("QToolButton"))
        return std::make_unique<QToolButton>();
    if (className == QLatin1String("QListWidget"))
        return std::make_unique<QListWidget>();
    if (className == QLatin1String("QScrollArea"))
        return std::make_unique<QScrollArea>();
    if (className == QLatin1String("QSlider"))
        return std::make_unique<QSlider>();
    // A class without a branch above ends up as a plain QWidget, on which a selector for a
    // subclass such as QLabel does not match. A sheet that selects on a new class therefore needs
    // a branch here, or its rules go unexercised.
    return std::make_unique<QWidget>();
}

} // namespace

class TstSheets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each data row, not just once per function, so a row that switches
    // to the dark theme does not affect the next one.
    void init() { test::resetKit(); }

    void everySheetReadsAndRendersInBothThemes_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("theme");
        // The bound is the last enum value, inclusive: 0 to 38 is 39 sheets, giving 78 rows over
        // two themes. It must move together with the enum, as must the same loop in
        // everyRoleSelectorParses_data.
        for (int value = 0; value <= 38; ++value) {
            const QString name = styleSheetSourceName(LumoraStyleSheetSource(value));
            QTest::addRow("%s light", qPrintable(name)) << value << int(Theme::Light);
            QTest::addRow("%s dark", qPrintable(name)) << value << int(Theme::Dark);
        }
    }
    void everySheetReadsAndRendersInBothThemes()
    {
        QFETCH(int, source);
        QFETCH(int, theme);
        const QString sheet = LumoraStyleSheet::loadSource(LumoraStyleSheetSource(source), Theme(theme));
        // Checked first because an empty sheet would pass the check for leftover "--" below.
        QVERIFY(!sheet.isEmpty());
        const QString rendered = LumoraStyleSheet::render(sheet, Theme(theme));
        QVERIFY2(!rendered.contains(QLatin1String("--")), qPrintable(rendered));
    }

    // The manager restyles these by re-polishing only, so their text must not change with the theme.
    void sameTextSheetsAreIdenticalInBothThemes_data()
    {
        QTest::addColumn<int>("source");
        for (const auto source : {LumoraStyleSheetSource::CardWidget, LumoraStyleSheetSource::FlipView,
                                  LumoraStyleSheetSource::IconWidget, LumoraStyleSheetSource::PipsPager,
                                  LumoraStyleSheetSource::TabView, LumoraStyleSheetSource::LumoraWindow,
                                  LumoraStyleSheetSource::NavigationInterface})
            QTest::addRow("%s", qPrintable(styleSheetSourceName(source))) << int(source);
    }
    void sameTextSheetsAreIdenticalInBothThemes()
    {
        QFETCH(int, source);
        // The raw resources are read instead of going through loadSource, so the comparison is
        // byte for byte and even a whitespace difference fails.
        QFile light(QStringLiteral(":/qlumorawidgets/qss/light/%1.qss").arg(styleSheetSourceName(LumoraStyleSheetSource(source))));
        QFile dark(QStringLiteral(":/qlumorawidgets/qss/dark/%1.qss").arg(styleSheetSourceName(LumoraStyleSheetSource(source))));
        QVERIFY(light.open(QIODevice::ReadOnly));
        QVERIFY(dark.open(QIODevice::ReadOnly));
        QCOMPARE(light.readAll(), dark.readAll());
    }

    void windowSheetsPickTheThemeByProperty_data()
    {
        QTest::addColumn<QString>("role");
        QTest::newRow("window") << QStringLiteral("LumoraWindow");
        QTest::newRow("navigation") << QStringLiteral("NavigationInterface");
        QTest::newRow("tab bar") << QStringLiteral("TabBar");
    }
    void windowSheetsPickTheThemeByProperty()
    {
        QFETCH(QString, role);
        QLabel widget(QStringLiteral("text"));
        LumoraStyleSheet::setRole(&widget, role);
        const QString lightSheet = widget.styleSheet();
        // A widget that was never shown is not polished yet, and its palette would still hold the
        // default text colour instead of the sheet's. The light colour expected next relies on the
        // theme left by init, as this function sets none before it.
        widget.ensurePolished();
        QCOMPARE(widget.palette().color(QPalette::WindowText), QColor(QStringLiteral("#1f1f1f")));
        ThemeManager::instance()->setTheme(Theme::Dark);
        StyleSheetManager::instance()->updateWidget(&widget, Theme::Dark);
        // With the text unchanged, the move from #1f1f1f to #f3f3f3 has to come from selectors on
        // the lqwTheme property.
        QCOMPARE(widget.styleSheet(), lightSheet);
        QCOMPARE(widget.property("lqwTheme").toString(), QStringLiteral("dark"));
        QCOMPARE(widget.palette().color(QPalette::WindowText), QColor(QStringLiteral("#f3f3f3")));
    }

    // Every selector of every sheet, on a widget of its class and role: Qt reports a sheet it
    // cannot parse with a warning, which fails the test (see resetKit).
    void everyRoleSelectorParses_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("theme");
        // Capture 1 is the class and capture 2 the role: QLabel[lqw="TabBar"] gives QLabel and
        // TabBar. The lqw attribute must directly follow the class name to match.
        const QRegularExpression selector(QStringLiteral("(Q[A-Za-z]+)\\[lqw=\"([A-Za-z]+)\"\\]"));
        QSet<QString> seen;
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            for (int value = 0; value <= 38; ++value) {
                const QString sheet = LumoraStyleSheet::loadSource(LumoraStyleSheetSource(value), theme);
                for (const QRegularExpressionMatch &match : selector.globalMatch(sheet)) {
                    const QString row = match.captured(1) + QLatin1Char(' ') + match.captured(2) + QLatin1Char(' ') + themeName(theme);
                    // The same class and role recur in a sheet, for instance with different
                    // pseudo-states, and one row per theme covers them all.
                    if (!seen.contains(row)) {
                        seen.insert(row);
                        QTest::newRow(qPrintable(row)) << match.captured(1) << match.captured(2) << int(theme);
                    }
                }
            }
        }
        // Requires at least 190 rows, so a pattern that stops matching or sheets that load empty
        // fail here instead of quietly leaving little to test.
        QVERIFY(seen.size() > 189);
    }
    void everyRoleSelectorParses()
    {
        QFETCH(QString, className);
        QFETCH(QString, role);
        QFETCH(int, theme);
        // Set before setRole, which takes no theme argument of its own.
        ThemeManager::instance()->setTheme(Theme(theme));
        const std::unique_ptr<QWidget> widget = widgetOfClass(className);
        LumoraStyleSheet::setRole(widget.get(), role);
        QVERIFY(!widget->styleSheet().isEmpty());
        QVERIFY(!widget->styleSheet().contains(QLatin1String("--")));
        widget->resize(80, 30);
        test::renderWidget(widget.get());
    }

    // The slider sheet has no role; it styles Qt's sliders by type.
    void sliderSheetStylesSlidersByType()
    {
        QSlider slider;
        LumoraStyleSheet::apply(&slider, LumoraStyleSheetSource::Slider);
        QVERIFY(slider.styleSheet().contains(QLatin1String("QSlider")));
        test::renderWidget(&slider);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included here, after the
// definition.
TMSL_TEST_MAIN(TstSheets)
#include "tst_sheets.moc"
