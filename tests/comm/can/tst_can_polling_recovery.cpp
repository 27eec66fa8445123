#include "comm/can/can_polling_backend.h"
#include "tests/comm/support/fake_polling_backend.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace tmsl;
using tmsl::test::FakePollingBackend;
using Call = FakePollingBackend::Call;

// Recovery runs on the poll thread's own clock, once a second, so these cases take seconds.
class TestCanPollingRecovery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failingRecoveryIsReportedAboutOnceASecond();
    void undeliveredRecoveryErrorsStopAtEight();
    void noRecoveryWithoutTheFlag();
};

namespace {

void startBusOff(FakePollingBackend &driver, bool autoRecover)
{
    driver.setRecoverError(QStringLiteral("恢复失败"));
    driver.setBusState(CanBusState::BusOff);
    CanSettings settings;
    settings.autoRecover = autoRecover;
    driver.open(settings);
}

} // namespace

void TestCanPollingRecovery::failingRecoveryIsReportedAboutOnceASecond()
{
    FakePollingBackend driver;
    QSignalSpy errors(&driver, &CanBackend::sendFailed);
    startBusOff(driver, true);
    QTest::qWait(3300);
    // Attempts at about 0, 1, 2 and 3 seconds.
    QVERIFY2(errors.size() >= 3 && errors.size() <= 4, qPrintable(QString::number(errors.size())));
    QCOMPARE(errors.first().first().toString(), QStringLiteral("恢复失败"));
    QCOMPARE(driver.calls(Call::Recover), int(errors.size()));
}

void TestCanPollingRecovery::undeliveredRecoveryErrorsStopAtEight()
{
    FakePollingBackend driver;
    QSignalSpy errors(&driver, &CanBackend::sendFailed);
    startBusOff(driver, true);
    // This thread processes no event, so nothing is delivered while ten attempts fail.
    QVERIFY(driver.waitForCalls(Call::Recover, 10, 15000));
    // One delivery, at once: a wait here could let the next attempt's failure in after it.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(errors.size(), 8);
    for (const QList<QVariant> &arguments : std::as_const(errors))
        QCOMPARE(arguments.first().toString(), QStringLiteral("恢复失败"));
}

void TestCanPollingRecovery::noRecoveryWithoutTheFlag()
{
    FakePollingBackend driver;
    QSignalSpy errors(&driver, &CanBackend::sendFailed);
    QSignalSpy states(&driver, &CanBackend::busStateChanged);
    startBusOff(driver, false);
    QTRY_COMPARE(states.size(), 1);
    QTest::qWait(1200);
    QCOMPARE(driver.calls(Call::Recover), 0);
    QVERIFY(errors.isEmpty());
}

TMSL_TEST_GUILESS_MAIN(TestCanPollingRecovery)
#include "tst_can_polling_recovery.moc"
