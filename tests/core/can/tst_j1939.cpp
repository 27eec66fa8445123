/*
 * Checks the J1939 helpers that split and build 29-bit CAN identifiers, store a PGN in three
 * bytes, read a node address from text and look up received identifiers, plus the words that
 * switch a transport on. The table-driven tests come in pairs: a function ending in _data fills
 * typed rows, and its partner runs once per row. No state is shared between tests, and each lookup
 * test fills its own index before asking it anything.
 */
#include "core/can/j1939.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;

class TstJ1939 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unpackFields_data()
    {
        // Row values are streamed in column order, and QFETCH must name the same type, hence the u
        // suffix on identifiers and PGNs.
        QTest::addColumn<uint>("id");
        QTest::addColumn<int>("priority");
        QTest::addColumn<int>("edp");
        QTest::addColumn<int>("dp");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("specific");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("pdu1");
        QTest::addColumn<int>("destination");
        QTest::addColumn<uint>("pgn");
        // 0x18 is binary 11000: priority 6, then two zero page bits. Format 0xFE is at least 0xF0,
        // so 0xF1 is part of the PGN and the destination reads as 0xFF.
        QTest::newRow("pdu2") << 0x18FEF100u << 6 << 0 << 0 << 0xFE << 0xF1 << 0x00 << false << 0xFF << 0xFEF1u;
        QTest::newRow("pdu1") << 0x18EA00F9u << 6 << 0 << 0 << 0xEA << 0x00 << 0xF9 << true << 0x00 << 0xEA00u;
        // 0x1B is binary 11011: priority 6 with both page bits set. Format 0xEB is below 0xF0, so
        // 0x21 is the destination and the PGN keeps a zero low byte, 0x3EB00.
        QTest::newRow("pages") << 0x1BEB2100u << 6 << 1 << 1 << 0xEB << 0x21 << 0x00 << true << 0x21 << 0x3EB00u;
        // Bits 29 to 31 lie outside the identifier: 0xF8 masked to five bits is 0x18, the same as
        // the first row.
        QTest::newRow("top bits ignored") << 0xF8FEF100u << 6 << 0 << 0 << 0xFE << 0xF1 << 0x00 << false << 0xFF << 0xFEF1u;
    }
    void unpackFields()
    {
        QFETCH(uint, id);
        QFETCH(int, priority);
        QFETCH(int, edp);
        QFETCH(int, dp);
        QFETCH(int, format);
        QFETCH(int, specific);
        QFETCH(int, source);
        QFETCH(bool, pdu1);
        QFETCH(int, destination);
        QFETCH(uint, pgn);
        const J1939::Identifier fields = J1939::unpack(id);
        QCOMPARE(int(fields.priority), priority);
        QCOMPARE(int(fields.extendedDataPage), edp);
        QCOMPARE(int(fields.dataPage), dp);
        QCOMPARE(int(fields.pduFormat), format);
        QCOMPARE(int(fields.pduSpecific), specific);
        QCOMPARE(int(fields.sourceAddress), source);
        QCOMPARE(fields.pdu1, pdu1);
        QCOMPARE(int(fields.destination), destination);
        QCOMPARE(fields.pgn, pgn);
    }

    void makeIdExamples()
    {
        QCOMPARE(J1939::makeId(6, 0xEA00, 0x00, 0xF9), 0x18EA00F9u);
        // For a PDU1 format the destination replaces the low PGN byte, so 0xFF gives way to 0x21.
        // The PDU2 case below ignores the destination instead.
        QCOMPARE(J1939::makeId(6, 0xEAFF, 0x21, 0xF9), 0x18EA21F9u);
        QCOMPARE(J1939::makeId(6, 0xFEF1, 0x21, 0x00), 0x18FEF100u);
        // Priority has three bits, so 9 wraps to 1, and 1 shifted left by 26 is 0x04000000.
        QCOMPARE(J1939::makeId(9, 0xFEF1, 0, 0x00), 0x04FEF100u);
        QCOMPARE(J1939::makeId(3, 0x3EB00, 0x21, 0x00), 0x0FEB2100u);
    }

    void pgnBytes()
    {
        const quint8 request[3] = {0x00, 0xEE, 0x00};
        QCOMPARE(J1939::readPgn(request), 0xEE00u);
        // The non-zero fill proves that the high byte is written too, even when it is zero.
        quint8 written[3] = {0xAA, 0xAA, 0xAA};
        J1939::writePgn(written, 0xFECA);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(written), 3), QByteArray::fromHex("CAFE00"));
        // Only 24 bits are stored, low byte first: 67 45 23. The leading 1 is lost.
        J1939::writePgn(written, 0x1234567);
        QCOMPARE(J1939::readPgn(written), 0x234567u);
    }

    void nodeAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("address");
        QTest::addColumn<bool>("error");
        QTest::newRow("empty") << "" << -1 << false;
        QTest::newRow("blanks") << "  " << -1 << false;
        QTest::newRow("f1 with blanks") << " f1 " << 0xF1 << false;
        QTest::newRow("0x0A") << "0x0A" << 0x0A << false;
        QTest::newRow("FD") << "FD" << 0xFD << false;
        QTest::newRow("single digit") << "7" << 0x07 << false;
        // 0xFD is the highest accepted address, so this is the first value refused.
        QTest::newRow("FE") << "FE" << -1 << true;
        QTest::newRow("FF") << "FF" << -1 << true;
        QTest::newRow("100") << "100" << -1 << true;
        QTest::newRow("0x") << "0x" << -1 << true;
        QTest::newRow("x1") << "x1" << -1 << true;
        QTest::newRow("G1") << "G1" << -1 << true;
    }
    void nodeAddress()
    {
        QFETCH(QString, text);
        QFETCH(int, address);
        QFETCH(bool, error);
        // The old text must be cleared on success, and also for blank input, which yields no
        // address but is not an error.
        QString message = QStringLiteral("stale");
        const auto result = J1939::parseNodeAddress(text, &message);
        QCOMPARE(result ? int(*result) : -1, address);
        if (error)
            QCOMPARE(message, QStringLiteral("本地节点地址无效：%1（请输入 00–FD 的十六进制地址，或留空仅监听）").arg(text.trimmed()));
        else
            QVERIFY(message.isEmpty());
    }

    void idIndexScenarios_data()
    {
        QTest::addColumn<QList<uint>>("added");
        QTest::addColumn<uint>("received");
        QTest::addColumn<qint64>("found");
        // A 64-bit result can hold any 32-bit identifier as well as -1 for no match.
        const qint64 none = -1;
        const QList<uint> one = {0x18EF21F9u};
        QTest::newRow("exact") << one << 0x18EF21F9u << qint64(0x18EF21F9);
        QTest::newRow("other priority") << one << 0x0CEF21F9u << qint64(0x18EF21F9);
        // A broadcast matches a definition with a specific destination as long as just one such
        // definition fits.
        QTest::newRow("broadcast") << one << 0x18EFFFF9u << qint64(0x18EF21F9);
        QTest::newRow("other destination") << one << 0x18EF33F9u << none;
        QTest::newRow("pdu2 unknown") << one << 0x18FEF1F9u << none;
        const QList<uint> global = {0x18EFFFF9u};
        QTest::newRow("global definition") << global << 0x18EF33F9u << qint64(0x18EFFFF9);
        const QList<uint> two = {0x18EF21F9u, 0x18EF22F9u};
        QTest::newRow("ambiguous broadcast") << two << 0x18EFFFF9u << none;
        QTest::newRow("first of two exact") << two << 0x18EF21F9u << qint64(0x18EF21F9);
        QTest::newRow("second of two exact") << two << 0x18EF22F9u << qint64(0x18EF22F9);
        const QList<uint> priorities = {0x18EFFFF9u, 0x0CEFFFF9u};
        // Priority is ignored in this match, so the received priority 5 finds the identifier added
        // first.
        QTest::newRow("first added keeps priority key") << priorities << 0x14EFFFF9u << qint64(0x18EFFFF9);
        // Destination 0x05 has no entry of its own, and the two global definitions differ, so
        // neither is chosen.
        QTest::newRow("ambiguous global") << priorities << 0x18EF05F9u << none;
        const QList<uint> twice = {0x18EF21F9u, 0x18EF21F9u};
        // Repeating the same identifier does not make it ambiguous.
        QTest::newRow("added twice broadcast") << twice << 0x18EFFFF9u << qint64(0x18EF21F9);
        QTest::newRow("empty index") << QList<uint>() << 0x18EF21F9u << none;
    }
    void idIndexScenarios()
    {
        QFETCH(QList<uint>, added);
        QFETCH(uint, received);
        QFETCH(qint64, found);
        J1939::IdIndex index;
        for (const uint id : added)
            index.add(id);
        const auto result = index.find(received);
        QCOMPARE(result ? qint64(*result) : qint64(-1), found);
    }

    void indexCopiesAreIndependent()
    {
        J1939::IdIndex index;
        index.add(0x18EF21F9u);
        J1939::IdIndex copy = index;
        // The second entry makes the broadcast ambiguous in the copy only; the original must still
        // find its single entry.
        copy.add(0x18EF22F9u);
        QCOMPARE(index.find(0x18EFFFF9u), std::optional<quint32>(0x18EF21F9u));
        QCOMPARE(copy.find(0x18EFFFF9u), std::optional<quint32>());
    }

    void transportWords()
    {
        QVERIFY(CanTransportMode::enablesTransport(CanTransportMode::J1939));
        QVERIFY(CanTransportMode::enablesTransport(CanTransportMode::Gb27930));
        QVERIFY(CanTransportMode::enablesTransport(CanTransportMode::IsoTp));
        QVERIFY(!CanTransportMode::enablesTransport(CanTransportMode::Off));
        QVERIFY(!CanTransportMode::enablesTransport(u""));
        // The comparison is case-sensitive.
        QVERIFY(!CanTransportMode::enablesTransport(u"j1939"));
    }
};

TMSL_TEST_APPLESS_MAIN(TstJ1939)
#include "tst_j1939.moc"
