#include "comm/can/can_link.h"
#include "tests/comm/support/link_recorder.h"
#include "tests/comm/support/test_can_link.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;
using tmsl::test::TestCanLink;

// Holds a real wait past the repeat window of failure reports.
class TestCanLinkFailures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameFailureIsReportedOncePerTwoSeconds()
    {
        TestCanLink link;
        CanSettings settings;
        settings.adapter = QStringLiteral("fake");
        settings.channel = QStringLiteral("fake0");
        QVERIFY(link.open(settings, {}, {}, {}));
        LinkRecorder events(&link);
        link.fake()->failSend(QStringLiteral("发送缓冲区满"));
        link.fake()->failSend(QStringLiteral("发送缓冲区满"));
        QCOMPARE(events.events, QStringList{QStringLiteral("error:发送缓冲区满@")});
        events.events.clear();
        QTest::qWait(2100);
        link.fake()->failSend(QStringLiteral("发送缓冲区满"));
        link.fake()->failSend(QStringLiteral("发送缓冲区满"));
        QCOMPARE(events.events, QStringList{QStringLiteral("error:发送缓冲区满@")});
        // Another text is reported at once.
        link.fake()->failSend(QStringLiteral("适配器错误"));
        QCOMPARE(events.events,
                 (QStringList{QStringLiteral("error:发送缓冲区满@"), QStringLiteral("error:适配器错误@")}));
    }
};

TMSL_TEST_GUILESS_MAIN(TestCanLinkFailures)
#include "tst_can_link_failures.moc"
