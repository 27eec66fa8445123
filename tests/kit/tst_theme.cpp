/*
 * Exercises the one ThemeManager instance shared by the process and the application state it
 * drives: palette, font, style sheets and signals. Qt Test calls init() before each test and each
 * data row; it resets the kit and sets Light with a known accent, so a test may leave another
 * theme behind. The checks read the result straight after the setter returns, without running an
 * event loop, so they also require that the manager restyles and emits its signals within the
 * call.
 */
#include "kit/config.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "kit/theme_listener.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

using namespace LumoraQt;

namespace {

ThemeManager *themeManager()
{
    return ThemeManager::instance();
}

// Counts the palette changes the application announces (the event that replaced Qt 5's signal).
class PaletteChangeCounter : public QObject {
public:
    // A filter on the application object also sees events meant for other objects, which is why
    // eventFilter() compares watched with qApp. QObject drops the filter when the counter is
    // destroyed at the end of a test.
    PaletteChangeCounter() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
            ++count;
        // Returning false lets the event travel on, so counting it does not change how the
        // application reacts.
        return false;
    }
};

} // namespace

class TstTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Must run before anything installs the kit's palette.
    void platformPaletteDecidesUntilTheKitSetsOne()
    {
        SystemThemeListener before;
        // lightness() runs from 0 to 255, so 127 splits dark from light in the middle.
        const bool platformDark = QGuiApplication::palette().color(QPalette::Window).lightness() <= 127;
        QCOMPARE(before.detectSystemTheme(), platformDark ? Theme::Dark : Theme::Light);

        // The manager's listener is made before the first palette goes in; once the kit's palette
        // is installed, its window colour says nothing about the platform.
        themeManager()->setTheme(platformDark ? Theme::Light : Theme::Dark);
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window).lightness() <= 127, !platformDark);
        QCOMPARE(themeManager()->systemThemeListener()->detectSystemTheme(), before.systemTheme());
        themeManager()->setTheme(Theme::Light);
    }

    void init()
    {
        test::resetKit();
        themeManager()->setTheme(Theme::Light);
        themeManager()->setAccentColor(QColor(QStringLiteral("\u0023009faa")));
    }

    void managerStartsListening()
    {
        QVERIFY(themeManager()->systemThemeListener());
        QVERIFY(themeManager()->systemThemeListener()->isRunning());
        // As a QObject child, the listener is destroyed together with the manager.
        QCOMPARE(themeManager()->systemThemeListener()->parent(), themeManager());
        QVERIFY(!isMicaEffectAvailable());
    }

    void paletteFollowsTheTheme_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("color");
        // An octal escape takes at most three digits, so \043 ends before the 202020 that follows
        // and the string reads #202020. A hex escape would swallow those digits as well.
        const struct {
            QPalette::ColorRole role;
            const char *light;
            const char *dark;
        } rows[] = {
            {QPalette::Window, "\043f9f9f9", "\043202020"},     {QPalette::WindowText, "\043202020", "\043f3f3f3"},
            {QPalette::Base, "\043ffffff", "\0431c1c1c"},       {QPalette::AlternateBase, "\043f3f3f3", "\0432a2a2a"},
            {QPalette::Text, "\043202020", "\043f3f3f3"},       {QPalette::Button, "\043fbfbfb", "\0432d2d2d"},
            {QPalette::ButtonText, "\043202020", "\043f3f3f3"}, {QPalette::Highlight, "\043009faa", "\043009faa"},
            {QPalette::HighlightedText, "\043ffffff", "\043ffffff"},
        };
        for (const auto &row : rows) {
            // The role number in the row name keeps the names distinct; the role itself travels as
            // an int and is cast back in the test.
            QTest::addRow("light %d", int(row.role)) << Theme::Light << int(row.role) << QString::fromLatin1(row.light);
            QTest::addRow("dark %d", int(row.role)) << Theme::Dark << int(row.role) << QString::fromLatin1(row.dark);
        }
    }
    void paletteFollowsTheTheme()
    {
        QFETCH(Theme, theme);
        QFETCH(int, role);
        QFETCH(QString, color);
        themeManager()->setTheme(theme);
        const QPalette palette = QApplication::palette();
        // All three groups must hold the same colour, so the palette alone does not dim a disabled
        // widget. name() returns lower-case hex, which the table has to match.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(palette.color(group, QPalette::ColorRole(role)).name(), color);
    }

    void applicationFontTakesTheKitFamilies()
    {
        // The families are set before the theme, because it is the theme change that puts them
        // into the application font. The expected list comes from resolvedFontFamilies() and not
        // from a literal, as one of the two names is not meant to exist.
        LumoraConfig::instance()->setFontFamilies({QStringLiteral("No Such Family"), QStringLiteral("DejaVu Sans")});
        themeManager()->setTheme(Theme::Dark);
        QCOMPARE(QApplication::font().families(), Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
        LumoraConfig::instance()->reset();
    }

    void repeatedThemeOnlyFinishes()
    {
        // Dark is set once before the spies exist, so they record only the repeated call.
        themeManager()->setTheme(Theme::Dark);
        QSignalSpy changed(themeManager(), &ThemeManager::themeChanged);
        QSignalSpy effective(themeManager(), &ThemeManager::effectiveThemeChanged);
        QSignalSpy finished(themeManager(), &ThemeManager::themeChangedFinished);
        themeManager()->setTheme(Theme::Dark);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(effective.count(), 0);
        QCOMPARE(finished.count(), 1);
    }

    void changeIsAnnouncedAfterRestyling()
    {
        QLabel label;
        // The role gives the label its style sheet. The check for black below proves that it
        // starts out light, so the white seen later must come from the theme change.
        LumoraStyleSheet::setRole(&label, QStringLiteral("BodyLabel"));
        label.show();
        QVERIFY(label.styleSheet().contains(QLatin1String("color: black")));

        QStringList events;
        // The connections are direct, so this runs inside setTheme() and sees the state at the
        // moment of each signal. A failed check returns from the lambda before the append, which
        // leaves the event out of the final list too.
        const auto record = [&](const QString &name) {
            // Palette, font and sheets are in place before anybody hears of the change.
            QCOMPARE(QApplication::palette().color(QPalette::Window).name(), QStringLiteral("\043202020"));
            QVERIFY(label.styleSheet().contains(QLatin1String("color: white")));
            events.append(name);
        };
        QList<QMetaObject::Connection> connections = {
            connect(themeManager(), &ThemeManager::themeChanged, this,
                    [&](Theme theme) { record(QStringLiteral("theme %1").arg(int(theme))); }),
            connect(themeManager(), &ThemeManager::effectiveThemeChanged, this,
                    [&](Theme theme) { record(QStringLiteral("effective %1").arg(int(theme))); }),
            connect(themeManager(), &ThemeManager::themeChangedFinished, this,
                    [&] { record(QStringLiteral("finished")); }),
        };
        themeManager()->setTheme(Theme::Dark);
        // The lambdas capture locals by reference, while their context object outlives this
        // function. If they stayed connected, the next theme change would call them with dangling
        // references. Disconnecting before the last comparison matters because a failing QCOMPARE
        // returns at once.
        for (const QMetaObject::Connection &connection : connections)
            disconnect(connection);
        QCOMPARE(events, QStringList({QStringLiteral("theme 1"), QStringLiteral("effective 1"), QStringLiteral("finished")}));
    }

    void autoToSameEffectiveThemeKeepsEffective()
    {
        // Auto resolves to the listener's theme. Setting that same theme explicitly afterwards
        // changes the requested theme but not the effective one, so only themeChanged may fire.
        themeManager()->setTheme(Theme::Auto);
        const Theme platform = themeManager()->effectiveTheme();
        QCOMPARE(platform, themeManager()->systemThemeListener()->systemTheme());
        QSignalSpy changed(themeManager(), &ThemeManager::themeChanged);
        QSignalSpy effective(themeManager(), &ThemeManager::effectiveThemeChanged);
        themeManager()->setTheme(platform);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().value<Theme>(), platform);
        QCOMPARE(effective.count(), 0);
    }

    void explicitThemeSuspendsDetection()
    {
        SystemThemeListener *listener = themeManager()->systemThemeListener();
        // An explicit theme puts a colour scheme request in place, and going back to Auto has to
        // withdraw it so that the platform decides again.
        themeManager()->setTheme(Theme::Dark);
        QVERIFY(listener->isColorSchemeRequested());
        themeManager()->setTheme(Theme::Auto);
        QVERIFY(!listener->isColorSchemeRequested());
    }

    void accentChangeReappliesOnlyWhenNew()
    {
        QSignalSpy spy(themeManager(), &ThemeManager::accentColorChanged);
        PaletteChangeCounter palette;
        // An invalid colour and the accent already set by init() must both be ignored: no signal
        // and no palette change.
        themeManager()->setAccentColor(QColor());
        themeManager()->setAccentColor(QColor(QStringLiteral("\u0023009faa")));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(palette.count, 0);
        themeManager()->setAccentColor(QColor(Qt::red));
        QCOMPARE(spy.count(), 1);
        // Only the presence of a palette change is required, not how many times the application
        // announces it.
        QVERIFY(palette.count > 0);
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor(Qt::red));
        QCOMPARE(themeManager()->accentColor(), QColor(Qt::red));
    }

    void listenerStartsAndStopsOnce()
    {
        SystemThemeListener listener;
        QSignalSpy running(&listener, &SystemThemeListener::runningChanged);
        listener.start();
        // The second start() and the second stop() must be silent, so the four calls give two
        // signals, true and then false.
        listener.start();
        QVERIFY(listener.isRunning());
        listener.stop();
        listener.stop();
        QVERIFY(!listener.isRunning());
        QCOMPARE(running.count(), 2);
        QCOMPARE(running.at(0).at(0).toBool(), true);
        QCOMPARE(running.at(1).at(0).toBool(), false);
    }

    void themeNamesReadAsWords()
    {
        // The conversion yields the enumerator's name only while the enum is registered with Qt's
        // meta-object system.
        QCOMPARE(QVariant::fromValue(Theme::Dark).toString(), QStringLiteral("Dark"));
        QCOMPARE(QVariant::fromValue(Theme::Auto).toString(), QStringLiteral("Auto"));
        QCOMPARE(themeManager()->property("theme").value<Theme>(), Theme::Light);
    }
};

TMSL_TEST_MAIN(TstTheme)
#include "tst_theme.moc"
