#include "core/protocol/parser.h"
#include "tests/support/test_main.h"

#include <QTest>

#include <vector>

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
        const MessagePairs expected{{QStringLiteral("a"), 3}, {QStringLiteral("b"), 2}};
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

    void indexFindsKeysInSmallAndLargeMessages()
    {
        Message message;
        for (int i = 0; i < 20; ++i) {
            message.insert(QStringLiteral("k%1").arg(i), i);
            QCOMPARE(*message.index.constFind(QStringLiteral("k%1").arg(i)), qsizetype(i));
            QCOMPARE(*message.index.constFind(QStringLiteral("k0")), qsizetype(0));
        }
        message.insert(QStringLiteral("k15"), 99);
        QCOMPARE(message.size(), 20);
        QCOMPARE(message.pairs.at(15).second, QVariant(99));
        QVERIFY(message.index.constFind(QStringLiteral("k20")) == message.index.constEnd());

        Message copy = message;
        copy.insert(QStringLiteral("extra"), 1);
        QVERIFY(!message.contains(QStringLiteral("extra")));
        QCOMPARE(copy.index.value(QStringLiteral("extra")), qsizetype(20));
        Message small;
        small.insert(QStringLiteral("a"), 1);
        Message moved = std::move(small);
        moved.insert(QStringLiteral("b"), 2);
        QCOMPARE(moved.index.value(QStringLiteral("b")), qsizetype(1));
        copy = moved;
        QCOMPARE(copy.size(), 2);
        QVERIFY(!copy.contains(QStringLiteral("k3")));
        copy.insert(QStringLiteral("a"), 5);
        QCOMPARE(copy.value(QStringLiteral("a")), QVariant(5));
        QCOMPARE(moved.value(QStringLiteral("a")), QVariant(1));
    }

    // Containers move messages as raw memory; each must still find its own keys afterwards.
    void messagesSurviveRelocationCopyAndMove()
    {
        const auto make = [](int id, int keys) {
            Message message;
            for (int k = 0; k < keys; ++k)
                message.insert(QStringLiteral("k%1").arg(k), id * 100 + k);
            return message;
        };
        const auto intact = [](const Message &message, int id, int keys) {
            if (message.size() != keys)
                return false;
            for (int k = 0; k < keys; ++k) {
                const QString key = QStringLiteral("k%1").arg(k);
                if (message.value(key) != QVariant(id * 100 + k) || message.index.value(key) != k)
                    return false;
            }
            return !message.contains(QStringLiteral("k%1").arg(keys));
        };

        QList<Message> list;
        QList<DecodedRecord> records;
        std::vector<Message> vector;
        for (int id = 0; id < 300; ++id) {
            const int keys = id % 20; // below and above the size where the hash takes over
            list.append(make(id, keys));
            list.prepend(make(-id, keys)); // shifts every element in memory
            records.append({make(id, keys), id, {}});
            vector.push_back(make(id, keys));
        }
        for (int id = 0; id < 300; ++id) {
            const int keys = id % 20;
            QVERIFY(intact(list.at(300 + id), id, keys));
            QVERIFY(intact(list.at(299 - id), -id, keys));
            QVERIFY(intact(records.at(id).message, id, keys));
            QVERIFY(intact(vector.at(id), id, keys));
        }
        list.remove(0, 150); // moves the tail down
        QVERIFY(intact(list.at(150), 0, 0));
        QVERIFY(intact(list.last(), 299, 299 % 20));

        Message large = make(7, 15);
        const QVariant wrapped = QVariant::fromValue(large);
        const Message unwrapped = wrapped.value<Message>();
        QVERIFY(intact(unwrapped, 7, 15));

        Message moved = std::move(large);
        QVERIFY(intact(moved, 7, 15));
        QCOMPARE(large.size(), 0); // a moved-from message is empty and still usable
        QVERIFY(!large.contains(QStringLiteral("k0")));
        large.insert(QStringLiteral("k0"), 700);
        QVERIFY(intact(large, 7, 1));

        Message assigned = make(1, 3);
        assigned = moved;
        QVERIFY(intact(assigned, 7, 15));
        assigned = make(2, 12);
        QVERIFY(intact(assigned, 2, 12));
        QVERIFY(intact(moved, 7, 15));
        const Message &self = assigned;
        assigned = self;
        QVERIFY(intact(assigned, 2, 12));
        std::swap(assigned, moved);
        QVERIFY(intact(assigned, 7, 15));
        QVERIFY(intact(moved, 2, 12));

        // Assignments between messages that hold their fields in themselves and on the heap,
        // every way round (a lost block shows as a leak).
        for (const int from : {0, 3, 8, 9, 15}) {
            for (const int to : {0, 3, 8, 9, 15}) {
                Message target = make(1, to);
                target = make(2, from);
                QVERIFY(intact(target, 2, from));
                Message copied = make(3, to);
                const Message source = make(4, from);
                copied = source;
                QVERIFY(intact(copied, 4, from));
                QVERIFY(intact(source, 4, from));
            }
        }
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

TMSL_TEST_APPLESS_MAIN(TstParser)
#include "tst_parser.moc"
