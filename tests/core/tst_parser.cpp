#include "core/parser.h"

#include <QTest>

using namespace tmsl;

namespace {

// Keeps every base behaviour; each frame decodes to one record holding its size.
class SizeParser final : public Parser {
public:
    QList<DecodedRecord> decodeRecords(const QByteArray &frame) override
    {
        if (frame.isEmpty())
            return {};
        Message message;
        message.insert(QStringLiteral("size"), frame.size());
        return {DecodedRecord{message, frame.size(), {}}};
    }
    void reset() override {}
};

} // namespace

class TstParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messageReplacesRepeatedKeyInPlace()
    {
        Message message;
        message.insert(QStringLiteral("a"), 1);
        message.insert(QStringLiteral("b"), 2);
        message.insert(QStringLiteral("a"), 3);
        const QList<QPair<QString, QVariant>> expected{{QStringLiteral("a"), 3}, {QStringLiteral("b"), 2}};
        QCOMPARE(message.pairs, expected);
        QCOMPARE(message.size(), 2);
        QVERIFY(message.contains(QStringLiteral("b")));
        QVERIFY(!message.contains(QStringLiteral("A")));
        QCOMPARE(message.keyAt(1), QStringLiteral("b"));
    }

    void messageValueKeepsStoredNull()
    {
        Message message;
        message.insert(QStringLiteral("n"), QVariant::fromValue(nullptr));
        QCOMPARE(message.value(QStringLiteral("missing"), 7), QVariant(7));
        const QVariant stored = message.value(QStringLiteral("n"), 7);
        QCOMPARE(stored.metaType(), QMetaType::fromType<std::nullptr_t>());
    }

    void recordTypesAreMetaTypes()
    {
        QVERIFY(QMetaType::fromType<Message>().isValid());
        QVERIFY(QMetaType::fromType<FrameNotice>().isValid());
        const QVariant notice = QVariant::fromValue(FrameNotice{2, QByteArray("ab"), 2, 4});
        QCOMPARE(notice.value<FrameNotice>().declared, 4);
    }

    void baseBehaviourFramesEachChunkWhole()
    {
        SizeParser parser;
        QCOMPARE(parser.frames(QByteArray("abc")), QList<QByteArray>{QByteArray("abc")});
        QCOMPARE(parser.frames(QByteArray()), QList<QByteArray>{QByteArray()});
        QVERIFY(parser.flush().isEmpty());
        QCOMPARE(parser.idleTimeout(), 0);
        QVERIFY(!parser.flushOnMessage());
        QVERIFY(!parser.takeFrameNotice());
        QCOMPARE(parser.frameProgress(), FrameProgress());
    }

    void parseAndFeedReturnMessagesInOrder()
    {
        SizeParser parser;
        QVERIFY(parser.parse(QByteArray()).isEmpty());
        const QList<Message> messages = parser.feed(QByteArray("four"));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().value(QStringLiteral("size")), QVariant(4));
    }
};

QTEST_APPLESS_MAIN(TstParser)
#include "tst_parser.moc"
