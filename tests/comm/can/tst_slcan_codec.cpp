/*
 * Checks the slcan text protocol by itself, with no port, peer or event loop: rate codes, frame
 * lines in both directions, status lines and the scanning of received bytes. encodeFrame returns a
 * line with its closing CR, while decodeFrame and decodeStatus take a line without it. scanBytes
 * joins the parts: it cuts a byte stream into lines, decodes frames and matches answers to the
 * pending request. Its partial line and pending request live in variables of the caller, which it
 * changes, so successive calls must pass the same ones.
 */
#include "comm/can/slcan_backend.h"
#include "tests/support/test_main.h"

#include <QRandomGenerator>

using namespace tmsl;

namespace {

// Leaves the remaining fields, among them fd and error, at the defaults of CanFrame; tests that
// need them set them afterwards.
CanFrame makeFrame(quint32 id, bool extended, bool remote, const QByteArray &data)
{
    CanFrame frame;
    frame.id = id;
    frame.extended = extended;
    frame.remote = remote;
    frame.data = data;
    return frame;
}

} // namespace

class TestSlcanCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The code is the digit after S. Since 0 is a valid code (10k), a rate without a code is
    // reported as -1, and callers must test for a negative value rather than for zero.
    void bitrateCodes_data()
    {
        QTest::addColumn<quint32>("bitrate");
        QTest::addColumn<int>("code");
        QTest::newRow("10k") << 10000u << 0;
        QTest::newRow("20k") << 20000u << 1;
        QTest::newRow("50k") << 50000u << 2;
        QTest::newRow("100k") << 100000u << 3;
        QTest::newRow("125k") << 125000u << 4;
        QTest::newRow("250k") << 250000u << 5;
        QTest::newRow("500k") << 500000u << 6;
        QTest::newRow("800k") << 800000u << 7;
        QTest::newRow("1M") << 1000000u << 8;
        // No rounding to a neighbour: a rate that is not in the list has no code.
        QTest::newRow("83.333k") << 83333u << -1;
        QTest::newRow("zero") << 0u << -1;
        QTest::newRow("2M") << 2000000u << -1;
    }
    void bitrateCodes()
    {
        QFETCH(quint32, bitrate);
        QFETCH(int, code);
        QCOMPARE(Slcan::bitrateCode(bitrate), code);
    }

    // A line is a letter (t or T for data, r or R for remote, capitals for extended), an id of 3
    // or 8 hex digits, one length digit, the data in upper-case hex and a CR. Id 0x123 with 11 22
    // 33 gives t, 123, 3, 112233.
    void encodesLines_data()
    {
        QTest::addColumn<quint32>("id");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("standard data") << 0x123u << false << false << QByteArray::fromHex("112233")
                                       << QByteArray("t1233112233\r");
        // A remote frame keeps its requested length as the size of data. Eight zero bytes give the
        // digit 8, and no data follows.
        QTest::newRow("extended remote 8") << 0x18DA0000u << true << true << QByteArray(8, '\0')
                                           << QByteArray("R18DA00008\r");
        // The id width is fixed, so 7 becomes 007; the last 0 is the length. The extended row pads
        // the same id to eight digits.
        QTest::newRow("standard id padded") << 0x7u << false << false << QByteArray() << QByteArray("t0070\r");
        QTest::newRow("extended id padded") << 0x7u << true << false << QByteArray() << QByteArray("T000000070\r");
        QTest::newRow("upper-case hex") << 0x7ABu << false << false << QByteArray::fromHex("abcdef")
                                        << QByteArray("t7AB3ABCDEF\r");
        QTest::newRow("standard remote") << 0x7FFu << false << true << QByteArray(2, '\0') << QByteArray("r7FF2\r");
        QTest::newRow("extended top") << 0x1FFFFFFFu << true << false << QByteArray::fromHex("0102030405060708")
                                      << QByteArray("T1FFFFFFF80102030405060708\r");
    }
    void encodesLines()
    {
        QFETCH(quint32, id);
        QFETCH(bool, extended);
        QFETCH(bool, remote);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, line);
        // The result is optional, so it is checked before it is dereferenced.
        const auto encoded = Slcan::encodeFrame(makeFrame(id, extended, remote, data));
        QVERIFY(encoded);
        QCOMPARE(*encoded, line);
    }

    void refusesUnencodableFrames_data()
    {
        QTest::addColumn<CanFrame>("frame");
        // Four bytes and a valid id, so the flag set below is the sole reason for the refusal. The
        // error frame is built the same way.
        CanFrame fd = makeFrame(0x123, false, false, QByteArray(4, 1));
        fd.fd = true;
        CanFrame error = makeFrame(0x123, false, false, QByteArray(4, 1));
        error.error = true;
        QTest::newRow("FD") << fd;
        QTest::newRow("error frame") << error;
        QTest::newRow("9 bytes") << makeFrame(0x123, false, false, QByteArray(9, 1));
        // One above 0x7FF, the highest 11-bit id. The next row does the same for the 29-bit limit
        // 0x1FFFFFFF.
        QTest::newRow("standard 0x800") << makeFrame(0x800, false, false, {});
        QTest::newRow("extended 0x20000000") << makeFrame(0x20000000, true, false, {});
    }
    void refusesUnencodableFrames()
    {
        QFETCH(CanFrame, frame);
        QVERIFY(!Slcan::encodeFrame(frame));
    }

    // Rows with valid false fill the remaining columns with placeholders, which the test does not
    // compare.
    void decodesLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QByteArray>("data");
        // Length 0 followed by exactly four hex digits: these are accepted as a time stamp and
        // dropped from the result.
        QTest::newRow("time stamp") << QByteArray("t1230ABCD") << true << 0x123u << false << false << QByteArray();
        // After the data a line may hold nothing or four digits; three make the whole line
        // invalid.
        QTest::newRow("3 trailing") << QByteArray("t1230ABC") << false << 0u << false << false << QByteArray();
        // Well formed apart from the id: 0x800 does not fit a standard frame.
        QTest::newRow("standard too high") << QByteArray("t8001FF") << false << 0u << false << false << QByteArray();
        QTest::newRow("length 9") << QByteArray("t1239") << false << 0u << false << false << QByteArray();
        QTest::newRow("extended top") << QByteArray("T1FFFFFFF0") << true << 0x1FFFFFFFu << true << false
                                      << QByteArray();
        QTest::newRow("extended too high") << QByteArray("T200000000") << false << 0u << false << false
                                           << QByteArray();
        // The length digit 4 comes back as four zero bytes, the same form that encodeFrame expects
        // for a remote frame.
        QTest::newRow("standard remote") << QByteArray("r1234") << true << 0x123u << false << true
                                         << QByteArray(4, '\0');
        // Splits into R, id 18DA0000, length 2 and stamp 1234. A remote frame carries no data, so
        // the digits after the length are the stamp.
        QTest::newRow("extended remote stamp") << QByteArray("R18DA000021234") << true << 0x18DA0000u << true
                                               << true << QByteArray(2, '\0');
        // Lower-case digits are accepted on input although encodeFrame writes capitals.
        QTest::newRow("lower-case hex") << QByteArray("t1231ab") << true << 0x123u << false << false
                                        << QByteArray::fromHex("ab");
        // Length 2 claims 1122 as data, which leaves exactly the four digits FFFF for the stamp.
        QTest::newRow("data and stamp") << QByteArray("t12321122FFFF") << true << 0x123u << false << false
                                        << QByteArray::fromHex("1122");
        QTest::newRow("empty") << QByteArray() << false << 0u << false << false << QByteArray();
        QTest::newRow("unknown letter") << QByteArray("x1230") << false << 0u << false << false << QByteArray();
        QTest::newRow("short header") << QByteArray("t123") << false << 0u << false << false << QByteArray();
        QTest::newRow("bad id digit") << QByteArray("t12G0") << false << 0u << false << false << QByteArray();
        QTest::newRow("bad data digit") << QByteArray("t1231AG") << false << 0u << false << false << QByteArray();
        QTest::newRow("bad stamp digit") << QByteArray("t1230ABCX") << false << 0u << false << false << QByteArray();
        // Length 2 needs four digits, but only two follow.
        QTest::newRow("data short") << QByteArray("t1232AB") << false << 0u << false << false << QByteArray();
        // Two digits after a remote header are neither data nor a complete stamp.
        QTest::newRow("remote with data") << QByteArray("r1231AB") << false << 0u << false << false << QByteArray();
    }
    void decodesLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        const auto frame = Slcan::decodeFrame(line);
        QCOMPARE(bool(frame), valid);
        // A refused line has no frame to look into, so the comparisons below would dereference an
        // empty optional.
        if (!valid)
            return;
        QFETCH(quint32, id);
        QFETCH(bool, extended);
        QFETCH(bool, remote);
        QFETCH(QByteArray, data);
        QCOMPARE(frame->id, id);
        QCOMPARE(frame->extended, extended);
        QCOMPARE(frame->remote, remote);
        QCOMPARE(frame->data, data);
        QVERIFY(!frame->fd && !frame->bitrateSwitch && !frame->error);
        // The decoder knows no clock: 0 and -1 mean not stamped. scanBytes fills both in when it
        // delivers a frame.
        QCOMPARE(frame->timestampMs, 0);
        QCOMPARE(frame->monotonicMs, -1);
    }

    // A status line is a capital F and exactly two hex digits of either case. The value -1 stands
    // for no status.
    void decodesStatus_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("flags");
        QTest::newRow("F04") << QByteArray("F04") << 0x04;
        QTest::newRow("F24") << QByteArray("F24") << 0x24;
        QTest::newRow("lower-case digits") << QByteArray("Fab") << 0xAB;
        QTest::newRow("f04") << QByteArray("f04") << -1;
        QTest::newRow("F4") << QByteArray("F4") << -1;
        QTest::newRow("F0G") << QByteArray("F0G") << -1;
        QTest::newRow("F004") << QByteArray("F004") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }
    void decodesStatus()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, flags);
        const auto status = Slcan::decodeStatus(line);
        // Two hex digits give 0 to 255, so -1 cannot be confused with a real status.
        QCOMPARE(status ? int(*status) : -1, flags);
    }

    void randomFramesRoundTrip()
    {
        // The fixed seed makes each run produce the same frames, so a failure can be repeated.
        QRandomGenerator random(45);
        for (int i = 0; i < 2000; ++i) {
            const bool extended = random.bounded(2);
            const bool remote = random.bounded(2);
            // The upper bound is exclusive: the highest ids drawn are 0x1FFFFFFF and 0x7FF.
            // Likewise bounded(9) below gives lengths 0 to 8.
            const quint32 id = random.bounded(extended ? 0x20000000u : 0x800u);
            QByteArray data(random.bounded(9), '\0');
            // A remote frame travels without its bytes and is decoded as zeros, so random content
            // here would make the round trip fail.
            if (!remote) {
                for (char &byte : data)
                    byte = char(random.bounded(256));
            }
            const CanFrame frame = makeFrame(id, extended, remote, data);
            const auto line = Slcan::encodeFrame(frame);
            QVERIFY(line && line->endsWith('\r'));
            // Takes off the closing CR, which the decoder does not expect.
            const auto back = Slcan::decodeFrame(line->chopped(1));
            QVERIFY2(back, line->constData());
            QCOMPARE(back->id, frame.id);
            QCOMPARE(back->extended, frame.extended);
            QCOMPARE(back->remote, frame.remote);
            QCOMPARE(back->data, frame.data);
        }
    }

    // The scan of a read keeps partial lines across reads and never keeps more than 256 bytes.
    void overlongLinesAreCutAndTheNextFrameDecodes()
    {
        QByteArray buffer;
        Slcan::InFlight inFlight = Slcan::InFlight::None;
        const QByteArray longLine(300, 'A');
        // After the pending request come the extended flag, whether the adapter answers commands,
        // and the wall-clock time given to frames from this read.
        Slcan::Scan scan = Slcan::scanBytes(longLine, buffer, inFlight, false, true, 7);
        // The 300 bytes held no line end, yet the kept part stops at the limit instead of growing
        // with the input.
        QCOMPARE(buffer.size(), Slcan::kMaxLineLength);
        QVERIFY(scan.received.isEmpty());
        // The CR ends the overlong line without delivering anything, and t12 is kept as the start
        // of the next one.
        scan = Slcan::scanBytes("\rt12", buffer, inFlight, false, true, 7);
        QCOMPARE(buffer, QByteArray("t12"));
        // Completes the kept t12 to t1231AB: id 123, length 1, data AB.
        scan = Slcan::scanBytes("31AB\r", buffer, inFlight, false, true, 9);
        QCOMPARE(scan.received.size(), 1);
        QCOMPARE(scan.received.first().data, QByteArray::fromHex("AB"));
        // The stamp is that of the read that completed the line (9), not of the read that brought
        // its first part (7).
        QCOMPARE(scan.received.first().timestampMs, 9);
        QVERIFY(scan.received.first().monotonicMs >= 0);
    }

    // inFlight is the request that waits for an answer, extended the kind of frame being sent, and
    // answers whether the adapter acknowledges commands.
    void scanAnswersRequests_data()
    {
        QTest::addColumn<int>("inFlight");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("outcome");
        const int none = int(Slcan::InFlight::None);
        const int transmit = int(Slcan::InFlight::Transmit);
        const int status = int(Slcan::InFlight::Status);
        QTest::newRow("CR confirms") << transmit << false << true << QByteArray("\r") << "confirmed";
        QTest::newRow("z confirms standard") << transmit << false << true << QByteArray("z\r") << "confirmed";
        QTest::newRow("Z confirms extended") << transmit << true << true << QByteArray("Z\r") << "confirmed";
        // The capital belongs to extended frames, so a standard transmit goes on waiting.
        QTest::newRow("Z leaves standard waiting") << transmit << false << true << QByteArray("Z\r") << "waiting";
        QTest::newRow("LF never confirms") << transmit << false << true << QByteArray("\n") << "waiting";
        // The CR here ends a frame line. Only a CR on an empty line confirms a transmit.
        QTest::newRow("frame line is no answer") << transmit << false << true << QByteArray("t1230\r") << "waiting";
        // BEL takes effect by itself, with no CR behind it.
        QTest::newRow("BEL refuses") << transmit << false << true << QByteArray("\a") << "refused";
        QTest::newRow("BEL to status") << status << false << true << QByteArray("\a") << "status refused";
        QTest::newRow("status reply") << status << false << true << QByteArray("F24\r") << "status 24";
        QTest::newRow("CR does not answer status") << status << false << true << QByteArray("\r") << "waiting";
        // With an adapter that does not acknowledge, nothing is ever pending, so a BEL is reported
        // as a stray refusal. The next row shows that it is ignored when the adapter does
        // acknowledge.
        QTest::newRow("stray BEL unacknowledged") << none << false << false << QByteArray("\a") << "stray";
        QTest::newRow("stray BEL acknowledged") << none << false << true << QByteArray("\a") << "waiting";
        // The first CR confirms and clears the request. The second CR and the BEL then find
        // nothing pending and must not add a refusal.
        QTest::newRow("one answer per request") << transmit << false << true << QByteArray("\r\r\a") << "confirmed";
    }
    void scanAnswersRequests()
    {
        QFETCH(int, inFlight);
        QFETCH(bool, extended);
        QFETCH(bool, answers);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, outcome);
        QByteArray buffer;
        // Passed by reference and set to None once the request is answered, hence a copy that can
        // change.
        auto request = Slcan::InFlight(inFlight);
        const Slcan::Scan scan = Slcan::scanBytes(bytes, buffer, request, extended, answers, 1);
        // Turns the result into one word so that a row can name it. The order matters only if
        // several fields are set; the last check rules out confirmed together with refused, which
        // the chain would hide.
        QString found = QStringLiteral("waiting");
        if (scan.confirmed)
            found = QStringLiteral("confirmed");
        else if (scan.refused)
            found = QStringLiteral("refused");
        else if (scan.statusRefused)
            found = QStringLiteral("status refused");
        else if (scan.status)
            found = QStringLiteral("status %1").arg(*scan.status, 2, 16, QLatin1Char('0'));
        else if (scan.strayRefusal)
            found = QStringLiteral("stray");
        QCOMPARE(found, outcome);
        // The request must be cleared exactly when an outcome was found. Rows that started without
        // a request stay at None whatever the outcome; the comparison with 0 relies on None having
        // that value.
        QCOMPARE(request == Slcan::InFlight::None, outcome != QLatin1String("waiting") || inFlight == 0);
        QVERIFY(!(scan.confirmed && scan.refused));
    }
};

TMSL_TEST_APPLESS_MAIN(TestSlcanCodec)
#include "tst_slcan_codec.moc"
