/*
 * Exercises the ordered key-value Message that parsers return, and the default behaviour of the
 * Parser base class. A Message keeps its fields as pairs in insertion order along with an index
 * from key to position, and the tests check that both still agree after inserts, copies, moves and
 * relocation inside containers. Further tests cover the reuse of freed field memory and the direct
 * appending of numbers. A minimal parser that reports frame sizes stands in for a real one.
 */
#include "core/protocol/parser.h"
#include "tests/support/test_main.h"

#include <QTest>

#include <limits>
#include <thread>
#include <vector>

using namespace tmsl;

namespace {

// Keeps every base behaviour; each frame decodes to one record holding its size.
class SizeParser final : public Parser {
public:
    QList<DecodedRecord> decodeRecords(const QByteArray &frame) override
    {
        // The base class passes an empty chunk on as one empty frame, so a parser has to decide
        // for itself that it holds no record.
        if (frame.isEmpty())
            return {};
        Message message;
        message.insert(QStringLiteral("size"), frame.size());
        return {DecodedRecord{message, frame.size(), {}}};
    }
    // Nothing is carried over between frames, so there is nothing to reset.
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
        // Inserting a again overwrites its value and keeps its place, so the order stays a, b and
        // the size stays 2.
        message.insert(QStringLiteral("a"), 3);
        const MessagePairs expected{{QStringLiteral("a"), 3}, {QStringLiteral("b"), 2}};
        QCOMPARE(message.pairs, expected);
        QCOMPARE(message.size(), 2);
        QVERIFY(message.contains(QStringLiteral("b")));
        // Keys are matched with regard to case.
        QVERIFY(!message.contains(QStringLiteral("A")));
        QCOMPARE(message.keyAt(1), QStringLiteral("b"));
    }

    void messageValueKeepsStoredNull()
    {
        Message message;
        // A stored null is a value, and the default applies just to keys that are absent. Choosing
        // the default by testing the variant for null would wrongly return 7 for n.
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
            // Checked after every insert and not once at the end, so the step at which the message
            // changes its way of looking up keys is covered too. Looking up k0 each time shows
            // that earlier entries survive that step.
            QCOMPARE(*message.index.constFind(QStringLiteral("k%1").arg(i)), qsizetype(i));
            QCOMPARE(*message.index.constFind(QStringLiteral("k0")), qsizetype(0));
        }
        // Overwriting in a message of this size must find the old entry at position 15 and not
        // append a twenty-first.
        message.insert(QStringLiteral("k15"), 99);
        QCOMPARE(message.size(), 20);
        QCOMPARE(message.pairs.at(15).second, QVariant(99));
        QVERIFY(message.index.constFind(QStringLiteral("k20")) == message.index.constEnd());

        Message copy = message;
        // Writes to the copy must not reach the original. The new key gets position 20, after k0
        // to k19.
        copy.insert(QStringLiteral("extra"), 1);
        QVERIFY(!message.contains(QStringLiteral("extra")));
        QCOMPARE(copy.index.value(QStringLiteral("extra")), qsizetype(20));
        Message small;
        small.insert(QStringLiteral("a"), 1);
        Message moved = std::move(small);
        moved.insert(QStringLiteral("b"), 2);
        QCOMPARE(moved.index.value(QStringLiteral("b")), qsizetype(1));
        // Replaces 21 fields by 2, so no old key may still be found through the index.
        copy = moved;
        QCOMPARE(copy.size(), 2);
        QVERIFY(!copy.contains(QStringLiteral("k3")));
        // After the assignment the two messages are independent: a is 5 in one and remains 1 in
        // the other.
        copy.insert(QStringLiteral("a"), 5);
        QCOMPARE(copy.value(QStringLiteral("a")), QVariant(5));
        QCOMPARE(moved.value(QStringLiteral("a")), QVariant(1));
    }

    // Containers move messages as raw memory; each must still find its own keys afterwards.
    void messagesSurviveRelocationCopyAndMove()
    {
        // Values encode both the message and the field, so a mix-up shows: message 7 holds 703
        // under k3. Negative ids tell the prepended messages from the appended ones.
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
                // Looks up by value and by index, because the fields could have survived a move
                // while the index still points at the old place.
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
            // The list holds 600 messages. Those appended start at 300 in rising order; those
            // prepended lie before them in reverse, with id 0 at 299 and id 299 at 0.
            QVERIFY(intact(list.at(300 + id), id, keys));
            QVERIFY(intact(list.at(299 - id), -id, keys));
            QVERIFY(intact(records.at(id).message, id, keys));
            QVERIFY(intact(vector.at(id), id, keys));
        }
        list.remove(0, 150); // moves the tail down
        // Element 300, the appended message with id 0, is now at 150. It has no keys, so this also
        // covers an empty message that was moved.
        QVERIFY(intact(list.at(150), 0, 0));
        QVERIFY(intact(list.last(), 299, 299 % 20));

        Message large = make(7, 15);
        // Passing through a QVariant copies the message out and back, and its lookups must work in
        // the result.
        const QVariant wrapped = QVariant::fromValue(large);
        const Message unwrapped = wrapped.value<Message>();
        QVERIFY(intact(unwrapped, 7, 15));

        Message moved = std::move(large);
        QVERIFY(intact(moved, 7, 15));
        QCOMPARE(large.size(), 0); // a moved-from message is empty and still usable
        QVERIFY(!large.contains(QStringLiteral("k0")));
        large.insert(QStringLiteral("k0"), 700);
        QVERIFY(intact(large, 7, 1));

        // First a larger message is copied over a smaller one, then a temporary is moved in over
        // that. The source of the copy must remain intact after its target is overwritten.
        Message assigned = make(1, 3);
        assigned = moved;
        QVERIFY(intact(assigned, 7, 15));
        assigned = make(2, 12);
        QVERIFY(intact(assigned, 2, 12));
        QVERIFY(intact(moved, 7, 15));
        const Message &self = assigned;
        // Assigning a message to itself must not release its fields before they are read.
        assigned = self;
        QVERIFY(intact(assigned, 2, 12));
        // std::swap makes one move construction and two move assignments, so it also assigns to
        // messages that were just moved from.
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

    // A large message hands its field block to the next message of about its size, on the same
    // thread; values of every kind are released exactly once either way (a lost or doubly freed
    // value shows under the sanitizers).
    void freedFieldBlocksServeTheNextMessageOfTheirSize()
    {
        const auto make = [](int keys) {
            Message message;
            // Room for all fields is asked for up front, so the block has its final size before
            // the first append and is not replaced while filling.
            message.reserve(keys);
            for (int k = 0; k < keys; ++k) {
                const QString key = QStringLiteral("k%1").arg(k);
                // The fields go round four kinds of value: a number, a string, a nested list and a
                // byte array of 300 bytes. Kinds that own memory are needed to show a value that
                // is released twice or not at all.
                switch (k % 4) {
                case 0:
                    message.appendNew(key, qlonglong(k));
                    break;
                case 1:
                    message.appendNew(key, QStringLiteral("text %1").arg(k));
                    break;
                case 2:
                    message.appendNew(key, QVariantList{k, QStringLiteral("nested")});
                    break;
                default:
                    message.appendNew(key, QByteArray(300, char('a' + k % 26)));
                    break;
                }
            }
            return message;
        };
        const auto intact = [](const Message &message, int keys) {
            if (message.size() != keys)
                return false;
            for (int k = 0; k < keys; ++k) {
                const QVariant value = message.pairs.at(k).second;
                const QVariant expected = k % 4 == 0   ? QVariant(qlonglong(k))
                                          : k % 4 == 1 ? QVariant(QStringLiteral("text %1").arg(k))
                                          : k % 4 == 2 ? QVariant(QVariantList{k, QStringLiteral("nested")})
                                                       : QVariant(QByteArray(300, char('a' + k % 26)));
                if (message.keyAt(k) != QStringLiteral("k%1").arg(k) || value != expected
                    || value.metaType() != expected.metaType())
                    return false;
            }
            return true;
        };

        const void *block = nullptr;
        {
            // The inner scope destroys this message, and so frees its block, before the next one
            // is built. Only the address is kept, to be compared and not read through.
            const Message first = make(23);
            QVERIFY(intact(first, 23));
            block = first.pairs.constData();
        }
        Message second = make(23);
        QVERIFY(intact(second, 23));
        // The same address shows that the block was handed on. This holds as long as no other
        // large message is made in between on this thread.
        QCOMPARE(static_cast<const void *>(second.pairs.constData()), block);
        // A message much smaller than the spare block does not hold it.
        second = Message();
        const Message small = make(9);
        QVERIFY(intact(small, 9));
        QVERIFY(static_cast<const void *>(small.pairs.constData()) != block);
        // 40 fields don't fit in a block made for 23, so this message needs a larger one.
        Message third = make(40);
        QVERIFY(intact(third, 40));
        // Moving in over a large message gives its block back rather than losing it.
        third = make(30);
        QVERIFY(intact(third, 30));
        // Goes from a large message down to three fields, so the old block has to be released
        // although the new content may not need one.
        third = make(3);
        QVERIFY(intact(third, 3));

        // A thread that ends with a spare block frees it.
        bool madeThere = false;
        std::thread other([&] { madeThere = intact(make(50), 50); });
        // madeThere is written by the other thread, so it may be read only after the join.
        other.join();
        QVERIFY(madeThere);
    }

    void numbersAppendedInPlaceEqualQtsOwn()
    {
        Message message;
        // The numbers include the lowest 64-bit value, whose sign is easily lost. The name comes
        // from the size before the append, giving n0 to n3.
        for (const qint64 number : {qint64(0), qint64(-1), qint64(65535), std::numeric_limits<qint64>::min()})
            message.pairs.appendNumber(QStringLiteral("n%1").arg(message.size()), number);
        const QList<qint64> numbers{0, -1, 65535, std::numeric_limits<qint64>::min()};
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            const QVariant &value = message.pairs.at(i).second;
            QCOMPARE(value, QVariant(qlonglong(numbers.at(i))));
            // An appended number must match a QVariant built by Qt in type, null state and text as
            // well as in value, so that callers can't tell which way it was added.
            QCOMPARE(value.metaType(), QMetaType::fromType<qlonglong>());
            QVERIFY(!value.isNull());
            QCOMPARE(value.toString(), QString::number(numbers.at(i)));
            // The number was appended to pairs directly and not through insert, yet it must be
            // found by key.
            QCOMPARE(message.value(QStringLiteral("n%1").arg(i)), QVariant(qlonglong(numbers.at(i))));
        }
        const Message copy = message;
        QCOMPARE(copy, message);
    }

    void recordTypesAreMetaTypes()
    {
        QVERIFY(QMetaType::fromType<Message>().isValid());
        QVERIFY(QMetaType::fromType<FrameNotice>().isValid());
        const QVariant notice = QVariant::fromValue(FrameNotice{2, QByteArray("ab"), 2, 4});
        // The four fields are distinct enough for this: 4 is given just once, so reading it back
        // shows that the fields kept their places.
        QCOMPARE(notice.value<FrameNotice>().declared, 4);
    }

    void baseBehaviourFramesEachChunkWhole()
    {
        SizeParser parser;
        QCOMPARE(parser.frames(QByteArray("abc")), QList<QByteArray>{QByteArray("abc")});
        // An empty chunk gives one empty frame, not an empty list.
        QCOMPARE(parser.frames(QByteArray()), QList<QByteArray>{QByteArray()});
        // The defaults describe a parser that buffers nothing: no rest to flush, no idle time-out,
        // no notice and no progress to report.
        QVERIFY(parser.flush().isEmpty());
        QCOMPARE(parser.idleTimeout(), 0);
        QVERIFY(!parser.flushOnMessage());
        QVERIFY(!parser.takeFrameNotice());
        QCOMPARE(parser.frameProgress(), FrameProgress());
    }

    void parseAndFeedReturnMessagesInOrder()
    {
        SizeParser parser;
        // The empty frame reaches decodeRecords, which returns no record, so no message results.
        QVERIFY(parser.parse(QByteArray()).isEmpty());
        const QList<Message> messages = parser.feed(QByteArray("four"));
        QCOMPARE(messages.size(), 1);
        // The size was stored as a qsizetype and is compared with an int; QVariant compares the
        // two by value, so the types needn't match.
        QCOMPARE(messages.first().value(QStringLiteral("size")), QVariant(4));
    }
};

TMSL_TEST_APPLESS_MAIN(TstParser)
#include "tst_parser.moc"
