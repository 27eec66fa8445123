// The kit tests' own ground: the recorder must keep the order across objects and signals, and
// the pixel helper must read what the screen would show.
#include "kit/config.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QTest>
#include <QWidget>

using namespace LumoraQt;

// Checks the shared test helpers against real objects: a recorder attached to the settings, the
// theme manager or a bare object has its list of emissions read back, and a rendered widget has
// single pixels compared with a known colour. Settings and theme manager are shared by the whole
// process, so each test starts from a reset, and the last one proves that the reset undoes
// changes.
class TstKitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { test::resetKit(); }

    void recorderKeepsOrderAcrossObjects()
    {
        test::SignalRecorder recorder;
        // The settings are attached first although their signal is expected last, so a list sorted
        // by attachment instead of by emission would fail.
        QVERIFY(recorder.record(LumoraConfig::instance(), &LumoraConfig::themeModeChanged));
        QVERIFY(recorder.record(ThemeManager::instance(), &ThemeManager::themeChanged));
        QVERIFY(recorder.record(ThemeManager::instance(), &ThemeManager::themeChangedFinished));
        LumoraConfig::instance()->setThemeMode(Theme::Dark);
        // The settings pass the mode on to the theme manager before they announce it.
        QCOMPARE(recorder.names(), QStringList({QStringLiteral("themeChanged"), QStringLiteral("themeChangedFinished"),
                                                QStringLiteral("themeModeChanged")}));
        const test::SignalRecorder::Emission &first = recorder.emissions().first();
        QCOMPARE(first.sender, ThemeManager::instance());
        QCOMPARE(first.arguments.value(0).value<Theme>(), Theme::Dark);
        QCOMPARE(recorder.emissions().last().sender, LumoraConfig::instance());
        recorder.clear();
        QVERIFY(recorder.emissions().isEmpty());
    }

    void recorderRefusesWhatIsNoSignal()
    {
        test::SignalRecorder recorder;
        QVERIFY(!recorder.record(nullptr, QMetaMethod()));
        const QMetaObject *meta = ThemeManager::instance()->metaObject();
        const QMetaMethod slot = meta->method(meta->indexOfSlot("setTheme(LumoraQt::Theme)"));
        // A signature that does not match gives an invalid method, which would be refused for the
        // wrong reason. This check makes sure the refusal below concerns a real slot.
        QVERIFY(slot.isValid());
        QVERIFY(!recorder.record(ThemeManager::instance(), slot));
    }

    void recordAllSeesEverySignalOfAnObject()
    {
        test::SignalRecorder recorder;
        QObject object;
        recorder.recordAll(&object);
        object.setObjectName(QStringLiteral("named"));
        QCOMPARE(recorder.names(), QStringList{QStringLiteral("objectNameChanged")});
        QCOMPARE(recorder.emissions().first().arguments.value(0).toString(), QStringLiteral("named"));
    }

    void pixelsAreReadAtRatioOne()
    {
        QWidget widget;
        widget.resize(20, 10);
        widget.setAutoFillBackground(true);
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, QColor(10, 200, 30));
        widget.setPalette(palette);
        const QImage image = test::renderWidget(&widget);
        QCOMPARE(image.size(), QSize(20, 10));
        // (19, 9) is the last pixel of a 20 by 10 widget. With tolerance 0 the colour must match
        // exactly.
        QVERIFY(test::sameColor(test::pixelAt(&widget, QPoint(19, 9)), QColor(10, 200, 30), 0));
        // The tolerance holds per channel and is inclusive: 12 against 10 and 198 against 200 both
        // differ by 2 and pass, while 13 against 10 differs by 3 and fails.
        QVERIFY(test::sameColor(QColor(12, 198, 30), QColor(10, 200, 30), 2));
        QVERIFY(!test::sameColor(QColor(13, 200, 30), QColor(10, 200, 30), 2));
        QVERIFY(!test::pixelAt(&widget, QPoint(20, 0)).isValid());
        // The text puts alpha last, unlike QColor's own HexArgb name, which would give #04010203
        // here.
        QCOMPARE(test::colorText(QColor(1, 2, 3, 4)), QStringLiteral("#01020304"));
    }

    void resetRestoresTheKnownStart()
    {
        // All three values are moved away from their start first, so a reset that did nothing
        // would fail.
        ThemeManager::instance()->setTheme(Theme::Dark);
        ThemeManager::instance()->setAccentColor(QColor(Qt::red));
        LumoraConfig::instance()->setAcrylicBlurRadius(3);
        test::resetKit();
        QCOMPARE(ThemeManager::instance()->theme(), Theme::Light);
        QCOMPARE(ThemeManager::instance()->accentColor(), QColor(QStringLiteral("#009faa")));
        QCOMPARE(LumoraConfig::instance()->acrylicBlurRadius(), 15);
    }
};

TMSL_TEST_MAIN(TstKitTest)
#include "tst_kit_test.moc"
