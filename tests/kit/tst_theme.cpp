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

ThemeManager *manager()
{
    return ThemeManager::instance();
}

// Counts the palette changes the application announces (the event that replaced Qt 5's signal).
class PaletteChangeCounter : public QObject {
public:
    PaletteChangeCounter() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
            ++count;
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
        const bool platformDark = QGuiApplication::palette().color(QPalette::Window).lightness() <= 127;
        QCOMPARE(before.detectSystemTheme(), platformDark ? Theme::Dark : Theme::Light);

        // The manager's listener is made before the first palette goes in; once the kit's palette
        // is installed, its window colour says nothing about the platform.
        manager()->setTheme(platformDark ? Theme::Light : Theme::Dark);
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window).lightness() <= 127, !platformDark);
        QCOMPARE(manager()->systemThemeListener()->detectSystemTheme(), before.systemTheme());
        manager()->setTheme(Theme::Light);
    }

    void init()
    {
        test::resetKit();
        manager()->setTheme(Theme::Light);
        manager()->setAccentColor(QColor(QStringLiteral("\u0023009faa")));
    }

    void managerStartsListening()
    {
        QVERIFY(manager()->systemThemeListener());
        QVERIFY(manager()->systemThemeListener()->isRunning());
        QCOMPARE(manager()->systemThemeListener()->parent(), manager());
        QVERIFY(!isMicaEffectAvailable());
    }

    void paletteFollowsTheTheme_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("color");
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
            QTest::addRow("light %d", int(row.role)) << Theme::Light << int(row.role) << QString::fromLatin1(row.light);
            QTest::addRow("dark %d", int(row.role)) << Theme::Dark << int(row.role) << QString::fromLatin1(row.dark);
        }
    }
    void paletteFollowsTheTheme()
    {
        QFETCH(Theme, theme);
        QFETCH(int, role);
        QFETCH(QString, color);
        manager()->setTheme(theme);
        const QPalette palette = QApplication::palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(palette.color(group, QPalette::ColorRole(role)).name(), color);
    }

    void applicationFontTakesTheKitFamilies()
    {
        LumoraConfig::instance()->setFontFamilies({QStringLiteral("No Such Family"), QStringLiteral("DejaVu Sans")});
        manager()->setTheme(Theme::Dark);
        QCOMPARE(QApplication::font().families(), Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
        LumoraConfig::instance()->reset();
    }

    void repeatedThemeOnlyFinishes()
    {
        manager()->setTheme(Theme::Dark);
        QSignalSpy changed(manager(), &ThemeManager::themeChanged);
        QSignalSpy effective(manager(), &ThemeManager::effectiveThemeChanged);
        QSignalSpy finished(manager(), &ThemeManager::themeChangedFinished);
        manager()->setTheme(Theme::Dark);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(effective.count(), 0);
        QCOMPARE(finished.count(), 1);
    }

    void changeIsAnnouncedAfterRestyling()
    {
        QLabel label;
        LumoraStyleSheet::setRole(&label, QStringLiteral("BodyLabel"));
        label.show();
        QVERIFY(label.styleSheet().contains(QLatin1String("color: black")));

        QStringList events;
        const auto record = [&](const QString &name) {
            // Palette, font and sheets are in place before anybody hears of the change.
            QCOMPARE(QApplication::palette().color(QPalette::Window).name(), QStringLiteral("\043202020"));
            QVERIFY(label.styleSheet().contains(QLatin1String("color: white")));
            events.append(name);
        };
        QList<QMetaObject::Connection> connections = {
            connect(manager(), &ThemeManager::themeChanged, this,
                    [&](Theme theme) { record(QStringLiteral("theme %1").arg(int(theme))); }),
            connect(manager(), &ThemeManager::effectiveThemeChanged, this,
                    [&](Theme theme) { record(QStringLiteral("effective %1").arg(int(theme))); }),
            connect(manager(), &ThemeManager::themeChangedFinished, this,
                    [&] { record(QStringLiteral("finished")); }),
        };
        manager()->setTheme(Theme::Dark);
        for (const QMetaObject::Connection &connection : connections)
            disconnect(connection);
        QCOMPARE(events, QStringList({QStringLiteral("theme 1"), QStringLiteral("effective 1"), QStringLiteral("finished")}));
    }

    void autoToSameEffectiveThemeKeepsEffective()
    {
        manager()->setTheme(Theme::Auto);
        const Theme platform = manager()->effectiveTheme();
        QCOMPARE(platform, manager()->systemThemeListener()->systemTheme());
        QSignalSpy changed(manager(), &ThemeManager::themeChanged);
        QSignalSpy effective(manager(), &ThemeManager::effectiveThemeChanged);
        manager()->setTheme(platform);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().value<Theme>(), platform);
        QCOMPARE(effective.count(), 0);
    }

    void explicitThemeSuspendsDetection()
    {
        SystemThemeListener *listener = manager()->systemThemeListener();
        manager()->setTheme(Theme::Dark);
        QVERIFY(listener->isColorSchemeRequested());
        manager()->setTheme(Theme::Auto);
        QVERIFY(!listener->isColorSchemeRequested());
    }

    void accentChangeReappliesOnlyWhenNew()
    {
        QSignalSpy spy(manager(), &ThemeManager::accentColorChanged);
        PaletteChangeCounter palette;
        manager()->setAccentColor(QColor());
        manager()->setAccentColor(QColor(QStringLiteral("\u0023009faa")));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(palette.count, 0);
        manager()->setAccentColor(QColor(Qt::red));
        QCOMPARE(spy.count(), 1);
        QVERIFY(palette.count > 0);
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor(Qt::red));
        QCOMPARE(manager()->accentColor(), QColor(Qt::red));
    }

    void listenerStartsAndStopsOnce()
    {
        SystemThemeListener listener;
        QSignalSpy running(&listener, &SystemThemeListener::runningChanged);
        listener.start();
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
        QCOMPARE(QVariant::fromValue(Theme::Dark).toString(), QStringLiteral("Dark"));
        QCOMPARE(QVariant::fromValue(Theme::Auto).toString(), QStringLiteral("Auto"));
        QCOMPARE(manager()->property("theme").value<Theme>(), Theme::Light);
    }
};

TMSL_TEST_MAIN(TstTheme)
#include "tst_theme.moc"
