// The studio's notification function: which bar a level word shows, how long, and where.

#include "designer/notice/show_info_bar.h"
#include "tests/support/test_main.h"

#include "kit/notice/info_bar.h"

#include <QWidget>

using namespace tmsl;
using LumoraQt::InfoBar;
using LumoraQt::InfoBarIcon;


// Calls the notification function with a window as parent, finds the bar among that window's
// children and checks its kind, time, texts and corner. Two further tests cover the bar's deletion
// when its time is up and a call without a parent. The level is matched as an exact word, with
// information as the fallback.
class TestShowInfoBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theLevelWordChoosesTheBarAndShortDurationsBecomeTwoSeconds_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<InfoBarIcon>("kind");
        QTest::addColumn<int>("effectiveMs");
        // Zero and negative durations become 2000 ms, while the rows below keep 1 ms as given: the
        // limit is zero, not two seconds.
        QTest::newRow("success, no duration") << "成功" << 0 << InfoBarIcon::Success << 2000;
        QTest::newRow("warning, negative") << "警告" << -5 << InfoBarIcon::Warning << 2000;
        QTest::newRow("error") << "错误" << 3000 << InfoBarIcon::Error << 3000;
        QTest::newRow("information") << "信息" << 1 << InfoBarIcon::Information << 1;
        // An English word, an empty string or a leading space does not match a level, so these
        // rows fall back to information.
        QTest::newRow("English word") << "warning" << 1 << InfoBarIcon::Information << 1;
        QTest::newRow("empty") << "" << 1 << InfoBarIcon::Information << 1;
        QTest::newRow("padded level") << " 错误" << 1 << InfoBarIcon::Information << 1;
    }
    void theLevelWordChoosesTheBarAndShortDurationsBecomeTwoSeconds()
    {
        QFETCH(QString, type);
        QFETCH(int, durationMs);
        QFETCH(InfoBarIcon, kind);
        QFETCH(int, effectiveMs);

        QWidget window;
        window.resize(640, 480);
        window.show();
        showInfoBar(&window, QStringLiteral("标题"), QStringLiteral("内容"), type, durationMs);
        auto *bar = window.findChild<InfoBar *>();
        QVERIFY(bar);
        QCOMPARE(bar->iconType(), kind);
        QCOMPARE(bar->duration(), effectiveMs);
        QCOMPARE(bar->title(), QStringLiteral("标题"));
        QCOMPARE(bar->content(), QStringLiteral("内容"));
        QCOMPARE(bar->orient(), Qt::Horizontal);
        QVERIFY(bar->isClosable());
        QCOMPARE(bar->position(), LumoraQt::InfoBarPosition::TopRight);
        QCOMPARE(bar->parentWidget(), &window);
        // The bar may reach its place after the call returns, so visibility and the upper right
        // quarter are polled.
        QTRY_VERIFY(bar->isVisible() && bar->geometry().center().x() > window.width() / 2
                    && bar->geometry().center().y() < window.height() / 2);
    }

    void theBarClosesItselfWhenItsTimeIsUp()
    {
        QWidget window;
        window.resize(640, 480);
        window.show();
        showInfoBar(&window, QStringLiteral("标题"), QStringLiteral("内容"), QStringLiteral("成功"), 50);
        // QPointer turns null when the object is deleted, so the wait below needs the bar
        // destroyed, not just hidden.
        QPointer<InfoBar> bar = window.findChild<InfoBar *>();
        QVERIFY(bar);
        QTRY_VERIFY_WITH_TIMEOUT(bar.isNull(), 5000);
    }

    void withoutAParentNothingIsShown()
    {
        // There is nothing to compare; the test passes if the call returns without crashing.
        showInfoBar(nullptr, QStringLiteral("标题"), QStringLiteral("内容"), QStringLiteral("错误"), 100);
    }
};

TMSL_TEST_MAIN(TestShowInfoBar)
#include "tst_show_info_bar.moc"
