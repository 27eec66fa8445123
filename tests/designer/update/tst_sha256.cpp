/*
 * Checks the Sha256 class against published digests and against QCryptographicHash. The same bytes
 * go in whole, in uneven pieces and through a QIODevice, and the digest must not depend on the
 * route. Further cases cover starting again after reset() and devices that can't be read. The
 * pattern generator is deterministic, so a failing size fails again on the next run.
 */
#include "designer/update/sha256.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QTest>

#include <algorithm>

#include "tests/support/test_main.h"

using namespace tmsl;

namespace {

// Bytes no block size lines up with, so pieces and blocks end mid-way through SHA-256's blocks.
QByteArray patterned(qsizetype size)
{
    // The bytes start uninitialized because the loop writes each one.
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 0x9e3779b9u;
    for (qsizetype i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // Takes the top 8 bits of the state, since the low bits of such a generator repeat after
        // short periods.
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

// A device whose reads fail once half of it has been read.
class FailingDevice : public QIODevice {
public:
    // Opens itself, so that a failure seen by the hash comes from a read and not from a closed
    // device.
    explicit FailingDevice(qint64 size) : m_size(size) { open(QIODevice::ReadOnly); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Half is a whole-number division. For the 1 MiB device used below, 524288 bytes are
        // delivered and the next call returns -1, so the error arrives after data has already been
        // hashed.
        if (m_read >= m_size / 2)
            return -1;
        // Cut to what is left of the half, so no call hands out bytes beyond the point of failure.
        const qint64 got = std::min(maxSize, m_size / 2 - m_read);
        std::fill(data, data + got, 'x');
        m_read += got;
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_size;
    // Counts what readData() has delivered; QIODevice may buffer, so the reader can have consumed
    // less.
    qint64 m_read = 0;
};

} // namespace

class TestSha256 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void knownDigests_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("empty") << QByteArray()
                               << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::newRow("abc") << QByteArray("abc")
                             << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        // At 56 bytes the message no longer leaves room in one 64-byte block for the padding bit
        // and the 8-byte length, so the padding spills into a second block.
        QTest::newRow("two blocks") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                    << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
        QTest::newRow("a million a") << QByteArray(1000000, 'a')
                                     << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    }
    void knownDigests()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, digest);
        QCOMPARE(Sha256::hash(input).toHex(), digest);

        // In pieces of every size from 1 to 97 bytes, the digest is the same.
        Sha256 pieces;
        qsizetype at = 0;
        // The sizes run 1, 2, up to 97 and then 1 again, as 97 % 97 + 1 is 1. The 56-byte input is
        // cut into 1 to 10, which makes 55, and a last piece clipped to 1. Empty input skips the
        // loop, so result() is also asked without any data added.
        for (qsizetype piece = 1; at < input.size(); piece = piece % 97 + 1) {
            pieces.addData(QByteArrayView(input).sliced(at, std::min(piece, input.size() - at)));
            at += piece;
        }
        QCOMPARE(pieces.result().toHex(), digest);
        // Asked a second time on purpose: reading the result must not disturb it.
        QCOMPARE(pieces.result().toHex(), digest);

        QBuffer device(&input);
        QVERIFY(device.open(QIODevice::ReadOnly));
        Sha256 fromDevice;
        QVERIFY(fromDevice.addData(&device));
        QCOMPARE(fromDevice.result().toHex(), digest);
    }

    void agreesWithQtOverManyBlocks_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<qsizetype>("piece");
        // 262143 bytes in pieces of 4093 leave a last piece of 191; the odd piece size keeps
        // shifting where a piece ends within a 64-byte block.
        QTest::newRow("one byte short of a file block") << (qsizetype(256) << 10) - 1 << qsizetype(4093);
        QTest::newRow("three file blocks and a bit") << (qsizetype(3) << 18) + 17 << qsizetype(65537);
        // Here the pieces are whole multiples of 64 bytes, and just the last one, of 3 bytes, is
        // not.
        QTest::newRow("5 MiB in 1 MiB pieces") << (qsizetype(5) << 20) + 3 << (qsizetype(1) << 20);
    }
    void agreesWithQtOverManyBlocks()
    {
        QFETCH(qsizetype, size);
        QFETCH(qsizetype, piece);
        QByteArray bytes = patterned(size);
        const QByteArray expected = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);

        Sha256 pieces;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            pieces.addData(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        QCOMPARE(pieces.result(), expected);

        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        // Hashing a device starts at its current position, so the expected digest leaves out the
        // first byte.
        QVERIFY(device.seek(1));
        Sha256 fromDevice;
        QVERIFY(fromDevice.addData(&device));
        QCOMPARE(fromDevice.result(), QCryptographicHash::hash(QByteArrayView(bytes).sliced(1), QCryptographicHash::Sha256));
    }

    void resetStartsOver()
    {
        Sha256 hash;
        hash.addData("something else entirely");
        // The raw digest has 32 bytes; taking it here means reset() is tried on a hash that has
        // already given a result.
        QCOMPARE(hash.result().size(), 32);
        hash.reset();
        hash.addData("ab");
        hash.addData("c");
        // The digest of "abc", also used in knownDigests_data(), so nothing of the earlier text
        // may remain.
        QCOMPARE(hash.result().toHex(), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }

    void failedReadsAreReported()
    {
        FailingDevice failing(qint64(1) << 20);
        Sha256 hash;
        QVERIFY(!hash.addData(&failing));

        // Never opened, so it can't be read; this has to be reported and not hashed as empty
        // input.
        QBuffer closed;
        QVERIFY(!hash.addData(&closed));
        // The cast selects the device overload explicitly; a null device counts as a failed read.
        QVERIFY(!hash.addData(static_cast<QIODevice *>(nullptr)));
    }
};

TMSL_TEST_GUILESS_MAIN(TestSha256)
#include "tst_sha256.moc"
