/*
 * Decodes CAN frames with both decode and decodeKeyByKey and reports the first difference in keys,
 * order, values or lookups. compareSet picks a set's identifiers, payloadsFor supplies their
 * bytes, and compareDecodes hands both resulting messages to decodeDifference. The comparing
 * helpers return a text that is empty on success, so callers can prefix their own context to a
 * problem. The sets come from fixture files, fuzz seeds, databases generated per Profile and one
 * small database with hand-worked indexes.
 */
#include "core/can/can_signal_set.h"

#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cstring>

using namespace tmsl;

// decode builds its messages from the plan's key table; decodeKeyByKey inserts key by key. Both
// must give the same pairs, answer every lookup alike and take later inserts alike.

namespace {

// Same type and same bits: a NaN equals itself, 0.0 differs from -0.0.
bool sameVariant(const QVariant &a, const QVariant &b)
{
    // Types are compared first because QVariant's own == may convert between numeric types and so
    // accept an int 1 for a double 1.0.
    if (a.isValid() != b.isValid() || a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::Double) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    // Lists are walked element by element so that doubles inside them get the bitwise test too,
    // instead of a numeric ==.
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameVariant(x.at(i), y.at(i)))
                return false;
        }
        return true;
    }
    return a == b;
}

// The first difference between two messages, pairs and every lookup; empty when none.
QString decodeDifference(const Message &fast, const Message &reference, const QStringList &absentKeys)
{
    if (fast.size() != reference.size() || fast.isEmpty() != reference.isEmpty()
        || fast.index.size() != reference.index.size() || fast.index.isEmpty() != reference.index.isEmpty())
        return QStringLiteral("size %1, expected %2").arg(fast.size()).arg(reference.size());
    QStringList keys = absentKeys;
    for (qsizetype i = 0; i < reference.size(); ++i) {
        const QString &key = reference.keyAt(i);
        if (fast.keyAt(i) != key)
            return QStringLiteral("key %1 at %2, expected %3").arg(fast.keyAt(i)).arg(i).arg(key);
        if (!sameVariant(fast.pairs.at(i).second, reference.pairs.at(i).second))
            return QStringLiteral("value of %1").arg(key);
        // Besides the key itself, near misses are asked for: Speed gives Speedx, Spee and SPEED.
        // One may happen to be a real key; the two messages only have to agree.
        keys << key << key + u'x' << key.left(key.size() - 1) << key.toUpper();
    }
    const QVariant fallback(QStringLiteral("absent"));
    for (const QString &key : std::as_const(keys)) {
        if (fast.contains(key) != reference.contains(key) || fast.index.contains(key) != reference.index.contains(key))
            return QStringLiteral("contains %1").arg(key);
        if (fast.index.value(key) != reference.index.value(key) || fast.index.value(key, 99) != reference.index.value(key, 99))
            return QStringLiteral("index of %1").arg(key);
        const bool foundFast = fast.index.constFind(key) != fast.index.constEnd();
        const bool foundReference = reference.index.constFind(key) != reference.index.constEnd();
        // Both iterators are valid when dereferenced: unequal flags end the condition first, so
        // foundFast then speaks for both.
        if (foundFast != foundReference || (foundFast && *fast.index.constFind(key) != *reference.index.constFind(key)))
            return QStringLiteral("constFind %1").arg(key);
        if (!sameVariant(fast.value(key, fallback), reference.value(key, fallback)) || !sameVariant(fast.value(key), reference.value(key)))
            return QStringLiteral("value %1").arg(key);
    }
    return {};
}

// Decodes the frame both ways and checks the messages, their copies and moves, and later inserts
// of an existing key, of new keys (enough to need a table) and of a key once absent.
QString compareDecodes(const CanSignalSet &set, const CanFrame &frame)
{
    const Message fast = set.decode(frame);
    const Message reference = set.decodeKeyByKey(frame);
    const QStringList absent{QString(), QStringLiteral("nope"), QStringLiteral(".text"), QStringLiteral("x.text")};
    QString problem = decodeDifference(fast, reference, absent);
    if (!problem.isEmpty())
        return problem;

    Message copied(fast);
    Message assigned;
    assigned = fast;
    Message moved(std::move(copied));
    for (const Message *other : {&assigned, &moved}) {
        problem = decodeDifference(*other, reference, absent);
        if (!problem.isEmpty())
            return QStringLiteral("copy: ") + problem;
    }

    Message laterFast = fast;
    Message laterReference = reference;
    // The first and last keys overwrite pairs already present; with a single pair they are the
    // same key. An empty message has no keyAt(0), so plain names stand in.
    const QList<QString> inserted{reference.isEmpty() ? QStringLiteral("first") : reference.keyAt(0),
                                  reference.isEmpty() ? QStringLiteral("last") : reference.keyAt(reference.size() - 1),
                                  QStringLiteral("nope")};
    QStringList added = inserted;
    // Three keys plus twelve make 15 inserts. The messages are compared after inserts 0 to 3 and
    // 14; 4 to 13 are skipped.
    for (int i = 0; i < 12; ++i)
        added << QStringLiteral("added%1").arg(i);
    for (qsizetype i = 0; i < added.size(); ++i) {
        laterFast.insert(added.at(i), QVariant(int(i)));
        laterReference.insert(added.at(i), QVariant(int(i)));
        // The first inserts change the index of a decoded message, the last one needs a table.
        if (i > 3 && i + 1 < added.size())
            continue;
        problem = decodeDifference(laterFast, laterReference, absent + added);
        if (!problem.isEmpty())
            return QStringLiteral("after inserting %1: %2").arg(added.at(i), problem);
    }
    // A decoder's append of a new key takes the same index as an insert.
    Message appendedFast = fast;
    Message appendedReference = reference;
    appendedFast.appendNew(QStringLiteral("appended"), 1);
    appendedReference.insert(QStringLiteral("appended"), 1);
    problem = decodeDifference(appendedFast, appendedReference, absent);
    if (!problem.isEmpty())
        return QStringLiteral("after an append: ") + problem;
    // The decoded message itself still answers as before the copies took inserts.
    problem = decodeDifference(fast, reference, absent + added);
    // A difference here means that a write to a copy reached the message it was copied from.
    return problem.isEmpty() ? QString() : QStringLiteral("original after inserts: ") + problem;
}

// Payloads for a message of that length: shorter ones (so signals past the end are missing),
// zeros, ones, and random bytes.
QList<QByteArray> payloadsFor(int length, QRandomGenerator &random)
{
    QList<QByteArray> payloads;
    const int full = std::clamp(length, 0, 64);
    // Steps by one up to 8 bytes, then by eight: length 64 gives 0 to 8, 16, 24 and on to 64.
    // Length 12 stops at 8 here and gets its full size from the payloads below.
    for (int n = 0; n <= full; n += n < 8 ? 1 : 8) {
        QByteArray bytes(n, '\0');
        for (char &byte : bytes)
            byte = char(random.bounded(256));
        payloads << bytes;
    }
    // The last two are 8 bytes whatever the length, so shorter messages also see surplus bytes.
    payloads << QByteArray(full, '\0') << QByteArray(full, '\xff') << QByteArray(8, '\x01') << QByteArray(8, '\x03');
    for (int i = 0; i < 6; ++i) {
        QByteArray bytes(full, '\0');
        // Small values land in partial value tables more often.
        for (char &byte : bytes)
            byte = char(random.bounded(i < 3 ? 4 : 256));
        payloads << bytes;
    }
    return payloads;
}

// Every payload for every message and inline identifier of the set; the first problem found.
QString compareSet(const CanSignalSet &set, QRandomGenerator &random)
{
    QList<QPair<CanId, int>> targets;
    if (set.database()) {
        for (const CanMessageDef &message : set.database()->messages)
            targets.append({message.id, message.length});
    }
    // No message length is at hand for inline identifiers, so 16 is used, which covers classic and
    // FD sizes. An identifier also in the database is tested under both lengths.
    for (const CanId &id : set.inlineIds())
        targets.append({id, 16});
    for (const auto &[id, length] : std::as_const(targets)) {
        for (const QByteArray &payload : payloadsFor(length, random)) {
            CanFrame frame;
            frame.id = id.value;
            frame.extended = id.extended;
            frame.data = payload;
            frame.fd = payload.size() > 8;
            const QString problem = compareDecodes(set, frame);
            if (!problem.isEmpty())
                return QStringLiteral("%1 [%2]: %3").arg(Can::idText(id.value, id.extended), QString::fromLatin1(payload.toHex()), problem);
        }
    }
    return {};
}

// Returns nothing when the DBC text does not parse; the caller decides whether that is a failure
// or a file to skip.
std::optional<CanSignalSet> setOf(const QByteArray &dbc, const QString &inlineText = {})
{
    auto database = Dbc::parse(dbc);
    if (!database)
        return std::nullopt;
    return CanSignalSet::build(std::make_shared<const CanDatabase>(std::move(*database)), inlineText);
}

} // namespace

namespace {

// The numeric value is also added to the random seed, so reordering the entries changes the data
// each test row gets.
enum class Profile { ManySignals, RepeatedNames, PartialValueTables, IndexedGroups, PastSixtyFourPlaces, WithInline };

// A DBC of random messages shaped by profile, plus inline lines for some of its identifiers.
QPair<QByteArray, QString> generatedDatabase(Profile profile, QRandomGenerator &random)
{
    // Ten names for up to 24 signals, so a message that draws more than ten must repeat some. T_1
    // and T_01 differ in spelling but carry the same number.
    static const char *const pool[] = {"A", "B", "T", "T_1", "T_2", "T_01", "T_10", "Speed", "Gear_0", "Gear_1"};
    QByteArray dbc = "VERSION \"\"\n\nBU_: ECU\n\n";
    // VAL_ lines collect here and are appended after the last message, so each follows the signal
    // it names.
    QByteArray tables;
    QString inlineText;
    const int messages = profile == Profile::PastSixtyFourPlaces ? 3 : 14;
    for (int m = 0; m < messages; ++m) {
        const bool extended = random.bounded(3) == 0;
        // Identifiers do not repeat: the random part stays below 256, keeping each extended one in
        // its own block, and standard ones are 1 to 14.
        const quint32 id = extended ? 0x18F00000u + quint32(m) * 256 + quint32(random.bounded(256)) : quint32(m + 1);
        // DBC marks an extended identifier by setting bit 31, so 0x18F00000 is written as the
        // decimal form of 0x98F00000.
        const quint32 number = extended ? (id | 0x80000000u) : id;
        const int length = profile == Profile::PastSixtyFourPlaces || random.bounded(4) == 0 ? 64 : 8;
        // A signal can give four keys: its name with and without the message name, and the same
        // two with .text when its raw value has a text. With 49 signals that is up to 196 keys.
        const int count = profile == Profile::PastSixtyFourPlaces ? 20 + random.bounded(30) : 1 + random.bounded(24);
        dbc += "BO_ " + QByteArray::number(number) + " M" + QByteArray::number(m) + ": " + QByteArray::number(length)
            + " ECU\n";
        for (int s = 0; s < count; ++s) {
            QByteArray name = "S" + QByteArray::number(s);
            // IndexedGroups interleaves Q_0 to Q_5 on even signals with P_0 to P_5 on odd ones, so
            // indexes within a group can be missing or repeated.
            if (profile == Profile::RepeatedNames || (profile == Profile::WithInline && s % 3 == 0))
                name = pool[random.bounded(int(std::size(pool)))];
            else if (profile == Profile::IndexedGroups)
                name = (s % 2 ? "P_" : "Q_") + QByteArray::number(random.bounded(6));
            const int bits = 1 + random.bounded(profile == Profile::ManySignals ? 4 : 12);
            const bool motorola = random.bounded(4) == 0;
            // Reaches a quarter past the message: with 8 bytes the result is 0 to 9, and signals
            // at 8 and 9 lie beyond the end.
            const int byte = random.bounded(length + length / 4);
            // A Motorola start bit names the most significant bit. Starting at bit 7 with the
            // width capped at 8 below keeps such a signal within one byte; Intel signals may cross
            // into the next.
            const int start = motorola ? byte * 8 + 7 : byte * 8 + random.bounded(8);
            dbc += " SG_ " + name + " : " + QByteArray::number(start) + "|"
                + QByteArray::number(motorola ? std::min(bits, 8) : bits) + (motorola ? "@0" : "@1")
                + (random.bounded(5) == 0 ? "-" : "+") + " (" + (random.bounded(2) ? "1" : "0.5") + ","
                + QByteArray::number(random.bounded(3) - 1) + ") [0|0] \"\" ECU\n";
            const bool table = profile == Profile::PartialValueTables || profile == Profile::PastSixtyFourPlaces
                ? random.bounded(4) != 0
                : random.bounded(4) == 0;
            if (table) {
                tables += "VAL_ " + QByteArray::number(number) + " " + name;
                // Texts run from raw 0 without a gap: when values is 2, raw 0 and 1 have texts and
                // raw 2 has none.
                for (int raw = 0, values = 1 + random.bounded(4); raw < values; ++raw)
                    tables += " " + QByteArray::number(raw) + " \"V" + QByteArray::number(raw) + "\"";
                tables += " ;\n";
            }
        }
        dbc += "\n";
        if (profile == Profile::WithInline && m % 4 == 0) {
            const QString idText = Can::idText(id, extended);
            inlineText += QStringLiteral("%1 In%2_1: 0|8@1+\n%1 In%2_2: 8|4@1+\n").arg(idText).arg(m);
        }
    }
    // Generated standard identifiers end at 14, so 7F0 exists in the inline text only.
    if (profile == Profile::WithInline)
        inlineText += QStringLiteral("7F0 Lone: 0|8@1+\n7F0 Lone_1: 8|8@1+\n7F0 Lone_2: 16|8@1+\n");
    return {dbc + tables, inlineText};
}

} // namespace

// Lets test data columns carry a Profile. The macro has to stand at global scope, so the unnamed
// namespace is closed first.
Q_DECLARE_METATYPE(Profile)

class TstCanSignalSetDecode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fixtureDatabasesDecodeAsInsertedKeyByKey()
    {
        QDir fixtures(test::testDataDir(__FILE__));
        const QStringList folders{fixtures.filePath(QStringLiteral("../fixtures/can")),
                                  test::fuzzCorpusDir(__FILE__, QStringLiteral("dbc"))};
        // One generator serves all files in turn, so adding a file changes the payloads of those
        // visited later.
        QRandomGenerator random(35);
        int sets = 0;
        for (const QString &folder : folders) {
            QDirIterator files(folder, {QStringLiteral("*")}, QDir::Files);
            while (files.hasNext()) {
                const QString path = files.next();
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const auto set = setOf(file.readAll());
                if (!set)
                    continue;
                ++sets;
                const QString problem = compareSet(*set, random);
                QVERIFY2(problem.isEmpty(), qPrintable(path + u": " + problem));
            }
        }
        // Without this, missing folders or files that all fail to parse would let the test pass
        // with nothing compared.
        QVERIFY(sets > 0);
    }

    void inlineSeedsDecodeAsInsertedKeyByKey()
    {
        // The signal-set fuzz seeds: a flags byte, then inline lines, assignments and payload
        // separated by NUL bytes.
        QDirIterator files(test::fuzzCorpusDir(__FILE__, QStringLiteral("can_signal_set")), QDir::Files);
        QRandomGenerator random(36);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // After mid(1) drops the flags byte, section 0 is the inline text, 1 the assignments
            // and 2 the payload. A NUL inside the payload ends it, as the rest falls into later
            // sections.
            const QList<QByteArray> sections = file.readAll().mid(1).split('\0');
            const auto set = CanSignalSet::build(nullptr, QString::fromUtf8(sections.value(0)));
            if (!set)
                continue;
            QString problem = compareSet(*set, random);
            // Repeats the comparison with the seed's own payload. Testing problem first keeps an
            // earlier finding from being overwritten by the next identifier.
            for (const CanId &id : set->inlineIds()) {
                if (!problem.isEmpty())
                    break;
                CanFrame frame;
                frame.id = id.value;
                frame.extended = id.extended;
                // A seed without a third section yields an empty payload here, and a long one can
                // exceed 64 bytes.
                frame.data = sections.value(2).left(4096);
                problem = compareDecodes(*set, frame);
            }
            QVERIFY2(problem.isEmpty(), qPrintable(path + u": " + problem));
        }
    }

    void generatedDatabasesDecodeAsInsertedKeyByKey_data()
    {
        QTest::addColumn<Profile>("profile");
        QTest::newRow("many small signals") << Profile::ManySignals;
        QTest::newRow("repeated signal names") << Profile::RepeatedNames;
        QTest::newRow("value tables covering part of the range") << Profile::PartialValueTables;
        QTest::newRow("indexed signals gathered into lists") << Profile::IndexedGroups;
        QTest::newRow("more than 64 keys in a message") << Profile::PastSixtyFourPlaces;
        QTest::newRow("DBC and inline signals on one identifier") << Profile::WithInline;
    }

    void generatedDatabasesDecodeAsInsertedKeyByKey()
    {
        QFETCH(Profile, profile);
        // The generator lives across both rounds, so the second builds a different database, yet
        // each row repeats exactly on the next run.
        QRandomGenerator random(3500 + int(profile));
        for (int round = 0; round < 2; ++round) {
            const auto [dbc, inlineText] = generatedDatabase(profile, random);
            QString error;
            const auto database = Dbc::parse(dbc, &error);
            QVERIFY2(database, qPrintable(error));
            const auto set = CanSignalSet::build(std::make_shared<const CanDatabase>(*database), inlineText, &error);
            QVERIFY2(set, qPrintable(error));
            const QString problem = compareSet(*set, random);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }

    void laterInsertsIntoADecodedMessageKeepItsOrder()
    {
        // 12 signals, two with a table covering raw 0 only: a frame with raw 1 there lacks their
        // text keys.
        QByteArray dbc = "BO_ 256 Engine: 8 ECU\n";
        for (int s = 0; s < 12; ++s)
            dbc += " SG_ S" + QByteArray::number(s) + " : " + QByteArray::number(s * 4) + "|4@1+ (1,0) [0|0] \"\" ECU\n";
        dbc += "VAL_ 256 S0 0 \"Off\" ;\nVAL_ 256 S1 0 \"Off\" ;\n";
        const auto set = setOf(dbc);
        QVERIFY(set);
        CanFrame frame;
        frame.id = 256;
        // Byte 0 is 0x10: S0 takes the low four bits, reads 0 and has the text Off; S1 takes the
        // high four and reads 1.
        frame.data = QByteArray::fromHex("1000000000000000");
        Message message = set->decode(frame);
        // Two keys per signal plus two text keys for S0 make 26. S0 fills indexes 0 to 3, with
        // Engine.S0.text at 2, so Engine.S1 is at 4 and S1 at 5.
        QCOMPARE(message.size(), 12 * 2 + 2);
        QCOMPARE(message.keyAt(2), QStringLiteral("Engine.S0.text"));
        QCOMPARE(message.index.value(QStringLiteral("S1")), 5);
        QVERIFY(!message.contains(QStringLiteral("S1.text")));
        // A new key goes to the end, here index 26, not beside S1. S0 exists, so its value changes
        // in place and the size grows only to 27.
        message.insert(QStringLiteral("S1.text"), QStringLiteral("On"));
        message.insert(QStringLiteral("S0"), 7);
        QCOMPARE(message.size(), 12 * 2 + 3);
        QCOMPARE(message.keyAt(12 * 2 + 2), QStringLiteral("S1.text"));
        QCOMPARE(message.value(QStringLiteral("S0")), QVariant(7));
        QCOMPARE(message.index.value(QStringLiteral("S1.text")), 12 * 2 + 2);
        QCOMPARE(message.index.value(QStringLiteral("S11")), 12 * 2 + 1);
    }
};

TMSL_TEST_APPLESS_MAIN(TstCanSignalSetDecode)
#include "tst_can_signal_set_decode.moc"
