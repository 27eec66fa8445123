// A repeated connection error comes back once its 4 s of silence have passed.
#include "widgets/cards/link_cards.h"

#include "tests/support/test_main.h"
#include "tests/widgets/cards/card_fixture.h"

#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

class ExpiryProbeCard : public LinkCardBase {
public:
    explicit ExpiryProbeCard(const WidgetMeta &meta) : LinkCardBase(meta) {}
    // Detaches while this class still exists. From the base destructor a virtual call would no
    // longer reach the overrides here.
    ~ExpiryProbeCard() override { detach(); }
    Link *currentLink() const override { return nullptr; }
    using LinkCardBase::notifyError;

protected:
    void apply() override {}
};

} // namespace

class TstLinkCardNoticeExpiry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameTextShowsAgainAfterFourSeconds()
    {
        CardRun run;
        run.start(QJsonArray());
        ExpiryProbeCard card(*WidgetRegistry::instance().find(QStringLiteral("SerialConfigCard")));
        card.attach(run.context());
        card.notifyError("串口错误", "gone", 4000);
        // Together with the later 2100 ms this makes 4.1 s since the first notice but only 2.1 s
        // since the suppressed one. If the repeat restarted the 4 s, the third call would stay
        // silent and the final list would hold one text.
        QTest::qWait(2000);
        // A suppressed repeat does not restart the clock.
        card.notifyError("串口错误", "gone", 4000);
        QCOMPARE(run.notices.size(), 1);
        QTest::qWait(2100);
        card.notifyError("串口错误", "gone", 4000);
        QCOMPARE(run.noticeTexts(), (QStringList{"gone", "gone"}));
        card.detach();
    }
};

TMSL_TEST_MAIN(TstLinkCardNoticeExpiry)
#include "tst_link_card_notice_expiry.moc"
