/*
 * Parses DBC files and checks the resulting CanDatabase, its warnings and its lookups. The
 * table-driven cases read a fixture, flatten the database into text with one helper and compare it
 * with a literal, so that a failing row shows which message or signal differs. Smaller cases build
 * their DBC text inline for identifiers, names and failures. Two cases rely on another source of
 * truth: a generated file is checked against a model built beside it with parseSignalBody, and the
 * canmatrix files against values stored as JSON. Truncated input is covered by parsing growing
 * prefixes of two fixtures.
 */
#include "core/can/dbc.h"

#include "core/protocol/line_parser.h"
#include "tests/core/can/signal_fields.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cstring>

using namespace tmsl;

namespace {

QString fixturePath(const QString &name)
{
    return test::testDataDir() + QStringLiteral("/fixtures/can/") + name;
}

// Stops the whole run with qFatal when a fixture can't be opened. QVERIFY is no option here
// because it leaves with a plain return, which a function returning QByteArray can't do.
QByteArray dbcFixture(const QString &name)
{
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// One line per message and per signal, in the inline signal syntax plus the fields it lacks.
QString databaseText(const CanDatabase &database)
{
    QStringList lines;
    for (const CanMessageDef &message : database.messages) {
        // The width of the identifier carries the frame format in the expected texts: a standard
        // 0x64 prints as 0x064, an extended one as 0x00000064. A wrong extended flag therefore
        // shows up as a text difference.
        QString line = message.name + u' ' + Can::idText(message.id.value, message.id.extended) + u" len="
            + QString::number(message.length);
        if (message.fd)
            line += QStringLiteral(" fd");
        if (message.j1939)
            line += QStringLiteral(" j1939");
        // A cycle of 0 is left out, so an expected line without cycle= asserts that cycleMs is 0,
        // as for Cycle2 in the attributes row.
        if (message.cycleMs != 0)
            line += QStringLiteral(" cycle=") + QString::number(message.cycleMs);
        lines << line;
        for (const CanSignalDef &signal : message.signalDefs) {
            InlineSignal entry;
            entry.id = message.id;
            entry.signal = signal;
            // The formatted signal starts with the identifier, which the message line already
            // shows. Taking the sections from index 1 drops that first word and keeps the rest,
            // beginning with the signal name.
            QString text = QStringLiteral("  ") + formatInlineSignal(entry).section(u' ', 1);
            // Integer signals show their sign as + or - after the byte order. Float, double and
            // ASCII signals have f, d or a in that place, so a set isSigned needs a word of its
            // own or the comparison would miss it.
            if (signal.isSigned && signal.valueType != CanSignalDef::ValueType::Integer)
                text += QStringLiteral(" signed");
            // The map iterates by ascending signed key, whatever the order in the file, so
            // -1=Error comes before 0=Off in the expected text.
            for (auto it = signal.valueTable.cbegin(); it != signal.valueTable.cend(); ++it)
                text += u' ' + QString::number(it.key()) + u'=' + it.value();
            // Tests whether a start value exists, not whether it is non-zero: start=0 and no start
            // at all are different results and both occur in the attributes row.
            if (signal.startValue)
                text += QStringLiteral(" start=") + QString::number(*signal.startValue);
            lines << text;
        }
    }
    return lines.join(u'\n');
}

} // namespace

class TstDbc : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows for fixtures(). A row with an error text expects no database, and its last two columns
    // are then not compared. Messages and warnings are joined by line feeds without a trailing
    // one, so their order matters too. Line numbers in the warnings count lines of the fixture,
    // which means that adding or removing a line there shifts them.
    void fixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("messages");
        QTest::addColumn<QString>("warnings");

        QTest::newRow("ids") << "ids.dbc" << ""
                             << "EEC1 0x0CF004FE len=8\n"
                                "  EngineSpeed : 24|16@1+ (0.125,0) [0|8031.875] \"rpm\"\n"
                                "Max11 0x7FF len=8\n"
                                "  A : 0|8@1+ (1,0) [0|255] \"\"\n"
                                "Packed 0x066 len=8\n"
                                "  D : 0|8@1+ (1,0) [0|255] \"\""
                             << "DBC 第 15 行: 报文 TooBig 的 ID 无效或重复，已跳过\n"
                                "DBC 第 18 行: 报文 Again 的 ID 无效或重复，已跳过\n"
                                "DBC 第 24 行: 报文格式错误，已跳过\n"
                                "DBC 第 26 行: 报文格式错误，已跳过\n"
                                "DBC 第 30 行: 信号格式错误，已跳过\n"
                                "DBC 第 31 行: ASCII 信号 Wide 需要字节对齐，长度为 1–255 字节，已跳过\n"
                                "DBC 第 33 行: 报文格式错误，已跳过";
        // Unlike the refusals in the row above, which skip one entry and go on, a
        // standard-identifier message over 64 bytes fails the whole file. The next row shows that
        // 65 bytes are accepted with an extended identifier.
        QTest::newRow("fatal 64") << "fatal64.dbc" << "DBC 报文 TooLong 超过 64 字节，必须使用 29 位扩展帧 ID" << ""
                                  << "";
        QTest::newRow("extended 65") << "ext65.dbc" << ""
                                     << "Big 0x00000064 len=65 j1939\n"
                                        "  Tail : 512|8@1+ (1,0) [0|255] \"\""
                                     << "";
        // The multiplexing warning is expected once for Muxed and once for Other, with the line
        // number of the place that raised it. A repeated signal name has its own warning, and the
        // first Plain stays in the message.
        QTest::newRow("multiplexing") << "mux.dbc" << ""
                                      << "Muxed 0x0C8 len=8\n"
                                         "  Switch : 0|8@1+ (1,0) [0|255] \"\"\n"
                                         "  Plain : 16|8@1+ (1,0) [0|255] \"\"\n"
                                         "Other 0x0C9 len=8\n"
                                         "  Y : 8|8@1+ (1,0) [0|255] \"\""
                                      << "DBC 第 3 行: 报文 Muxed 的多路复用信号不支持，已跳过\n"
                                         "DBC 第 6 行: 报文 Muxed 的信号 Plain 重复，已跳过\n"
                                         "DBC 第 9 行: 报文 Other 的多路复用信号不支持，已跳过";
        // Shared by the LF and CRLF rows, so both line endings must give the same texts and the
        // same warning line number: a CR LF pair counts as one line break.
        const QString statements = QStringLiteral("State 0x064 len=8\n"
                                                  "  State : 0|8@1- (1,0) [-1|1] \"\" -1=Error 0=Off 1=On\n"
                                                  "Last 0x065 len=2\n"
                                                  "  Code : 7|16@0+ (1,0) [0|0] \"\" -1=All ones 5=Five");
        const QString statementWarnings = QStringLiteral("DBC 第 20 行: 报文 Bad 的 ID 无效或重复，已跳过");
        QTest::newRow("statements") << "statements.dbc" << "" << statements << statementWarnings;
        QTest::newRow("statements crlf") << "statements_crlf.dbc" << "" << statements << statementWarnings;
        QTest::newRow("unterminated statement") << "unterminated.dbc" << ""
                                                << "A 0x001 len=8\n"
                                                   "  S : 0|8@1+ (1,0) [0|0] \"\""
                                                << "";
        // The two warnings have different effects. I16 is refused as float because it has 16 bits,
        // yet stays in the message as a 16-bit integer; Bad is refused as ASCII and is absent from
        // the expected signals. These warnings name the signal and carry no line number, unlike
        // those for messages and signals in the rows above.
        QTest::newRow("attributes") << "attributes.dbc" << ""
                                    << "J1939Pg 0x001 len=8 j1939 cycle=100\n"
                                       "  A : 0|8@1+ (1,0) [0|0] \"\" start=0\n"
                                       "Reserved 0x002 len=12 fd cycle=100\n"
                                       "Fd14 0x003 len=8 fd cycle=100\n"
                                       "Classic64 0x004 len=64 cycle=100\n"
                                       "Default12 0x005 len=12 fd cycle=100\n"
                                       "Ext100 0x00000065 len=100 j1939 cycle=100\n"
                                       "LowerFd 0x00000066 len=100 fd cycle=100\n"
                                       "Cycle1 0x007 len=8 cycle=100\n"
                                       "Cycle2 0x008 len=8\n"
                                       "Cycle3 0x009 len=8 cycle=12\n"
                                       "Cycle4 0x00A len=8\n"
                                       "Signals 0x00B len=8 cycle=100\n"
                                       "  F32 : 0|32@1f (1,0) [0|0] \"\" start=0\n"
                                       "  I16 : 32|16@1+ (1,0) [0|0] \"\" start=0\n"
                                       "  Z16 : 48|16@1+ (1,0) [0|0] \"\" start=0\n"
                                       "Text 0x00C len=8 cycle=100\n"
                                       "  Name : 0|32@1a (1,0) [0|0] \"\"\n"
                                       "  After : 32|8@1+ (1,0) [0|0] \"\" 0=Zero 1=One start=3.5\n"
                                       "  Unit : 40|16@1a (1,0) [0|0] \"STRING\""
                                    << "信号 I16 是 float，长度必须是 32 位\n"
                                       "ASCII 信号 Bad 需要字节对齐，长度为 1–255 字节";
        // The trailing word signed on D comes from databaseText and means that isSigned is set
        // although the value type is Double.
        QTest::newRow("attributes without definitions") << "attributes_plain.dbc" << ""
                                                        << "Fd14 0x001 len=8 fd\n"
                                                           "Classic64 0x002 len=64\n"
                                                           "Unset64 0x003 len=64 fd\n"
                                                           "Dbl 0x004 len=8\n"
                                                           "  D : 0|64@1d (1,0) [0|0] \"\" signed"
                                                        << "";
        // The j1939 and fd flags are expected per message, within one file: EEC1 has the first,
        // FdMsg the second and OwnProto neither.
        QTest::newRow("network protocol") << "attributes_network.dbc" << ""
                                          << "EEC1 0x0CF004FE len=8 j1939\n"
                                             "FdMsg 0x0CF004FF len=16 fd\n"
                                             "OwnProto 0x064 len=8"
                                          << "";
        // This row and the next expect identical text from files in different encodings, so the
        // decoder has to recognise the encoding from the bytes; the test passes no hint to
        // Dbc::parse.
        QTest::newRow("utf-8") << "encoding_utf8.dbc" << ""
                               << "Engine 0x123 len=8\n"
                                  "  Speed : 0|16@1+ (0.25,0) [0|16383.75] \"转/分\""
                               << "";
        QTest::newRow("gbk") << "encoding_gbk.dbc" << ""
                             << "Engine 0x123 len=8\n"
                                "  Speed : 0|16@1+ (0.25,0) [0|16383.75] \"转/分\""
                             << "";
    }
    void fixtures()
    {
        QFETCH(QString, file);
        QFETCH(QString, error);
        QFETCH(QString, messages);
        QFETCH(QString, warnings);
        // A marker that no parser message equals. It must survive a successful parse, which pins
        // down that the error string is written on failure and left alone otherwise.
        QString message = QStringLiteral("untouched");
        const auto database = Dbc::parse(dbcFixture(file), &message);
        // Failure rows end here, since there is no database to flatten. The row's error text
        // decides which branch is expected, so an unexpected success is reported by the QVERIFY
        // below.
        if (!error.isEmpty()) {
            QVERIFY(!database);
            QCOMPARE(message, error);
            return;
        }
        QVERIFY2(database, qPrintable(message));
        QCOMPARE(message, QStringLiteral("untouched"));
        QCOMPARE(databaseText(*database), messages);
        QCOMPARE(database->warnings.join(u'\n'), warnings);
    }

    // A stray byte makes the whole file GBK, so the UTF-8 unit turns into GBK characters.
    void strayByteDecodesWholeFileAsGbk()
    {
        const auto database = Dbc::parse(dbcFixture(QStringLiteral("encoding_stray.dbc")));
        QVERIFY(database);
        const QString unit = database->messages.constFirst().signalDefs.constFirst().unit;
        // Makes sure the fixture really triggers the other decoding. The expected value on the
        // next line is computed by reading the UTF-8 bytes of the unit as GBK, which avoids
        // spelling out the garbled characters.
        QVERIFY(unit != QStringLiteral("转/分"));
        QCOMPARE(unit, LineParser::decode(QByteArrayView("转/分"), u"gbk"));
    }

    // A leading byte order mark must not disturb the first statement, and a character cut off at
    // the end of the data must not switch the file to GBK. The tail holds E8 BD, the first two of
    // the three UTF-8 bytes E8 BD AC of 转, inside an open comment string. Compare the stray byte
    // case above, where an invalid byte does change the decoding.
    void byteOrderMarkAndTruncatedTail()
    {
        const QByteArray body = dbcFixture(QStringLiteral("encoding_utf8.dbc"));
        QByteArray marked = QByteArray("\xEF\xBB\xBF") + body + QByteArray("CM_ \"\xE8\xBD");
        const auto database = Dbc::parse(marked);
        QVERIFY(database);
        QCOMPARE(database->messages.constFirst().signalDefs.constFirst().unit, QStringLiteral("转/分"));
    }

    void lookups()
    {
        const auto database = Dbc::parse(dbcFixture(QStringLiteral("ids.dbc")));
        QVERIFY(database);
        // The fixture defines EEC1 as 0x0CF004FE, priority 3. Asking for 0x18F004FE, priority 6
        // with the same lower 26 bits, still finds it through find(), while findExact() below
        // returns null for the same identifier.
        const CanMessageDef *other = database->find(CanId{0x18F004FE, true});
        QVERIFY(other);
        QCOMPARE(other->name, QStringLiteral("EEC1"));
        // Here the priority matches but the last byte, the J1939 source address, is 00 where the
        // file has FE. The looser match of find() covers the priority and not the source address.
        QCOMPARE(database->find(CanId{0x0CF00400, true}), nullptr);
        QCOMPARE(database->findExact(CanId{0x18F004FE, true}), nullptr);
        QCOMPARE(database->findExact(CanId{0x7FF, false})->name, QStringLiteral("Max11"));
        // The frame format is part of the key: Max11 is a standard 0x7FF, so the extended
        // identifier with the same number finds nothing.
        QCOMPARE(database->find(CanId{0x7FF, true}), nullptr);
        QCOMPARE(database->findByName(QStringLiteral("Packed"))->id, (CanId{0x66, false}));
        QCOMPARE(database->findByName(QStringLiteral("packed")), nullptr);
    }

    // 0x1C0007FF differs from 0x7FF only in its priority: an extended 0x7FF maps to it, a
    // standard 0x7FF must not.
    void standardIdsSkipTheJ1939Index()
    {
        // 2617247743 is 0x9C0007FF. Bit 31 is the DBC mark for an extended frame, and what remains
        // is the 29-bit identifier 0x1C0007FF.
        const auto database = Dbc::parse(QByteArrayLiteral("BO_ 2617247743 Ext: 8 E\n"));
        QVERIFY(database);
        QCOMPARE(database->messages.constFirst().id, (CanId{0x1C0007FF, true}));
        QCOMPARE(database->find(CanId{0x000007FF, true})->name, QStringLiteral("Ext"));
        QCOMPARE(database->find(CanId{0x7FF, false}), nullptr);
    }

    // A repeated name is no reason to skip a message, so both stay in the list; the name lookup
    // then answers with the later one, identifier 2.
    void laterNameWins()
    {
        const auto database = Dbc::parse(QByteArrayLiteral("BO_ 1 Same: 8 E\nBO_ 2 Same: 4 E\n"));
        QVERIFY(database);
        QCOMPARE(database->messages.size(), 2);
        QCOMPARE(database->findByName(QStringLiteral("Same"))->id.value, 2u);
    }

    void fileFailures()
    {
        QString error;
        QVERIFY(!Dbc::parse(QByteArray(), &error));
        QCOMPARE(error, QStringLiteral("DBC 文件中没有报文"));
        // 3221225472 is 0xC0000000. Without the extended mark in bit 31, 0x40000000 is left,
        // beyond the 29-bit maximum 0x1FFFFFFF. The message doesn't count, and the file ends with
        // the same error as an empty one although it contains a BO_ line and a signal.
        QVERIFY(!Dbc::parse(QByteArrayLiteral("VERSION \"\"\nBO_ 3221225472 X: 0 E\n SG_ A : 0|8@1+ E\n"), &error));
        QCOMPARE(error, QStringLiteral("DBC 文件中没有报文"));
        const QString missing = QStringLiteral("/nonexistent/folder/none.dbc");
        QVERIFY(!Dbc::load(missing, &error));
        QCOMPARE(error, QStringLiteral("无法读取 DBC 文件: /nonexistent/folder/none.dbc"));
        // Called without an error pointer on purpose: the argument is optional, and a failed load
        // has to give a null pointer either way.
        QVERIFY(!Dbc::loadShared(missing));

        const CanDatabasePtr shared = Dbc::loadShared(fixturePath(QStringLiteral("mux.dbc")), &error);
        QVERIFY(shared);
        QCOMPARE(shared->messages.size(), 2);
    }

    // Every prefix of a file reads without crashing, and loops end.
    void truncatedFilesStayBounded()
    {
        for (const QString &name : {QStringLiteral("statements.dbc"), QStringLiteral("attributes.dbc")}) {
            const QByteArray bytes = dbcFixture(name);
            // The upper bound is inclusive, so the run goes from no bytes at all to the complete
            // file and cuts in the middle of keywords, strings and numbers on the way. A cut may
            // leave a usable database; if it doesn't, an error text is required.
            for (qsizetype size = 0; size <= bytes.size(); ++size) {
                QString error;
                const auto database = Dbc::parse(bytes.left(size), &error);
                QVERIFY(database || !error.isEmpty());
            }
        }
    }

    // A generated file against its lines read one by one with the general signal reader, under
    // the file's rules: no multiplexed signal, no second signal of one name, a warning with the
    // line for each refusal; value-table keys as toLongLong, else toULongLong, reads them.
    void generatedFileAgreesWithLineByLineReading()
    {
        // Six names for up to 13 signals per message make duplicates frequent. One name is not
        // ASCII, so names also pass through the UTF-8 decoding.
        const QStringList names{"S0", "S1", "S2", "S3", "名", "S_long_name"};
        // The three empty entries leave about half of the signals without a multiplexer mark. A
        // plain M counts as an ordinary signal below, whereas m1 and m2M begin with a small m and
        // are refused.
        const QStringList multiplexers{"", "", "", " M", " m1", " m2M"};
        // Mixes ordinary values with long digit strings, blanks, signs and text that is no plain
        // decimal number. Nothing here says which ones are valid; parseSignalBody decides that for
        // the model, so entries can be added freely.
        const QStringList numbers{"1", "0.5", "-10", "0", "-0.0", "16383.75", "1e3", "0.1", "123456789012345",
                                  "1234567890123456", " 2 ", "+1", ".5", "abc", "inf", "0x10"};
        const QStringList units{"\"V\"", "\"\"", "\"km/h\"", "\"ASCII\"", "\"a\\\"b\"", "\"V\"", ""};
        // Keys at the edges of 64 bits. 18446744073709551615 fits only the unsigned reading and
        // ends up as -1, the same key as "-1"; 99999999999999999999 fits neither and is dropped;
        // 007 and 7 are one key, as are -0 and 0.
        const QStringList keys{"0", "7", "-1", "007", "-0", "+5", "18446744073709551615", "99999999999999999999",
                               "-9223372036854775808", "1.5", "0x10", "123456789012345678"};
        const QStringList texts{"\"Off\"", "\"On\"", "\"Off\"", "\"\"", "\"a\\\"b\"", "\"多\"", "bare"};
        // The fixed seed gives the same random sequence in each run, so a failure can be repeated.
        // Adding or removing a draw changes all the text generated after it.
        QRandomGenerator random(20261217);
        const auto pick = [&random](const QStringList &list) { return list.at(random.bounded(list.size())); };

        QStringList lines{"VERSION \"\"", "", "BU_: ECU", ""};
        QStringList warnings;
        QList<QList<CanSignalDef>> expected;
        for (int m = 0; m < 60; ++m) {
            const QString message = QStringLiteral("M%1").arg(m);
            // The loop index serves as the message identifier, which keeps identifiers unique and
            // lets the VAL_ part below use one number both in the text and as the index into
            // expected.
            lines << QStringLiteral("BO_ %1 %2: 8 ECU").arg(m).arg(message);
            QList<CanSignalDef> kept;
            bool multiplexWarned = false;
            for (int s = random.bounded(14); s > 0; --s) {
                // Lengths run from 1 to 79 and start bits from 0 to 63, so many signals can't fit
                // 64 bits and exercise the refusals. The arg calls are chained, and a later call
                // also replaces markers inside text already inserted; the lists must therefore
                // stay free of percent signs followed by a digit.
                const QString body = QStringLiteral("%1%2 : %3|%4@%5%6 (%7,%8) [%9|%10] %11 ECU")
                                         .arg(pick(names), pick(multiplexers))
                                         .arg(random.bounded(64))
                                         .arg(random.bounded(1, 80))
                                         .arg(random.bounded(2))
                                         .arg(QStringLiteral("+-fda").at(random.bounded(5)))
                                         .arg(pick(numbers), pick(numbers), pick(numbers), pick(numbers), pick(units));
                lines << QStringLiteral(" SG_ ") + body;
                const QString line = QString::number(lines.size());
                CanSignalDef signal;
                QString multiplexer;
                QString rest;
                QString problem;
                // The order of these checks decides which warning is expected: a broken signal
                // reports its own problem even if it is multiplexed or repeats a name, and a
                // multiplexed one is never reported as a duplicate.
                if (!parseSignalBody(body, signal, multiplexer, rest, &problem, true)) {
                    warnings << QStringLiteral("DBC 第 %1 行: %2，已跳过").arg(line, problem);
                } else if (multiplexer.startsWith(u'm')) {
                    // One warning per message, at its first multiplexed signal. Later ones are
                    // dropped silently until the flag starts afresh with the next message.
                    if (!multiplexWarned)
                        warnings << QStringLiteral("DBC 第 %1 行: 报文 %2 的多路复用信号不支持，已跳过").arg(line, message);
                    multiplexWarned = true;
                } else if (std::any_of(kept.cbegin(), kept.cend(),
                                       [&signal](const CanSignalDef &other) { return other.name == signal.name; })) {
                    warnings << QStringLiteral("DBC 第 %1 行: 报文 %2 的信号 %3 重复，已跳过").arg(line, message, signal.name);
                } else {
                    kept << signal;
                }
            }
            expected << kept;
            lines << QString();
        }
        // All VAL_ lines follow the messages they refer to. The name is drawn independently of the
        // message, so a line may address a signal that was refused or never generated; the model
        // then changes nothing and expects no warning.
        for (int v = 0; v < 150; ++v) {
            const int m = random.bounded(60);
            const QString name = pick(names);
            QString line = QStringLiteral("VAL_ %1 %2").arg(m).arg(name);
            QMap<qint64, QString> table;
            for (int pair = random.bounded(5); pair > 0; --pair) {
                const QString key = pick(keys);
                const QString text = pick(texts);
                line += u' ' + key + u' ' + text;
                bool ok = false;
                qint64 value = key.toLongLong(&ok, 10);
                // Converting the unsigned result wraps values above the signed maximum:
                // 18446744073709551615 is stored under -1. If this reading fails too, ok is false
                // and the pair is left out.
                if (!ok)
                    value = qint64(key.toULongLong(&ok, 10));
                // An unquoted text drops its pair although the pair is in the line, so reading has
                // to go on after it. Quoted text loses its outer quotes and each backslash-quote
                // becomes a quote: \"a\\\"b\" in the file gives a"b.
                if (ok && text.startsWith(u'"'))
                    table.insert(value, QString(text.sliced(1, text.size() - 2)).replace(QStringLiteral("\\\""), QStringLiteral("\"")));
            }
            lines << line + QStringLiteral(" ;");
            for (CanSignalDef &signal : expected[m]) {
                if (signal.name != name || signal.valueType == CanSignalDef::ValueType::Ascii)
                    continue;
                // Entries are merged into the existing table instead of replacing it. Several VAL_
                // lines may reach the same signal: keys from earlier lines stay, and a repeated
                // key takes the later text.
                for (auto it = table.cbegin(); it != table.cend(); ++it)
                    signal.valueTable.insert(it.key(), it.value());
            }
        }

        const auto database = Dbc::parse(lines.join(u'\n').toUtf8());
        QVERIFY(database);
        // Compared as whole lists before any signal, so the order and line numbers of the refusals
        // have to agree as well. The model adds none for VAL_ lines, which means a warning about
        // one of those would fail here.
        QCOMPARE(database->warnings, warnings);
        QCOMPARE(database->messages.size(), expected.size());
        for (qsizetype m = 0; m < expected.size(); ++m) {
            const QList<CanSignalDef> &signalDefs = database->messages.at(m).signalDefs;
            QCOMPARE(signalDefs.size(), expected.at(m).size());
            for (qsizetype s = 0; s < signalDefs.size(); ++s)
                QCOMPARE(test::signalFields(signalDefs.at(s)), test::signalFields(expected.at(m).at(s)));
        }
    }

    void canmatrixFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("powertrain") << "canmatrix_powertrain.dbc";
        QTest::newRow("fd") << "canmatrix_fd.dbc";
    }
    void canmatrixFiles()
    {
        QFETCH(QString, file);
        const QJsonObject all = QJsonDocument::fromJson(dbcFixture(QStringLiteral("canmatrix_expected.json"))).object();
        const QJsonArray expected = all.value(file).toArray();
        // A file name absent from the JSON gives an empty array. Without this check the failure
        // would appear further down as a puzzling difference in message count.
        QVERIFY(!expected.isEmpty());
        QString error;
        const auto database = Dbc::parse(dbcFixture(file), &error);
        QVERIFY2(database, qPrintable(error));
        QVERIFY(database->warnings.isEmpty());
        QCOMPARE(database->messages.size(), expected.size());
        // Messages and signals are matched by position, not by name, so the JSON must list them in
        // the order in which the parser returns them.
        for (qsizetype m = 0; m < expected.size(); ++m) {
            const QJsonObject want = expected.at(m).toObject();
            const CanMessageDef &message = database->messages.at(m);
            QCOMPARE(message.name, want.value("name").toString());
            QCOMPARE(qint64(message.id.value), want.value("id").toInteger());
            QCOMPARE(message.id.extended, want.value("extended").toBool());
            QCOMPARE(message.length, want.value("length").toInt());
            QCOMPARE(message.fd, want.value("fd").toBool());
            QCOMPARE(message.cycleMs, want.value("cycleMs").toInt());
            const QJsonArray signalList = want.value("signals").toArray();
            QCOMPARE(message.signalDefs.size(), signalList.size());
            for (qsizetype s = 0; s < signalList.size(); ++s) {
                const QJsonObject w = signalList.at(s).toObject();
                const CanSignalDef &signal = message.signalDefs.at(s);
                QCOMPARE(signal.name, w.value("name").toString());
                QCOMPARE(signal.startBit, w.value("startBit").toInt());
                QCOMPARE(signal.length, w.value("length").toInt());
                QCOMPARE(signal.motorola, w.value("motorola").toBool());
                // Words other than float and double count as Integer, so a misspelt type in the
                // JSON silently asks for an integer signal.
                const QString type = w.value("valueType").toString();
                const auto wantedType = type == u"float" ? CanSignalDef::ValueType::Float
                    : type == u"double"                  ? CanSignalDef::ValueType::Double
                                                         : CanSignalDef::ValueType::Integer;
                QCOMPARE(signal.valueType, wantedType);
                // The sign is compared for integers alone; for float and double signals the JSON
                // value is ignored.
                if (wantedType == CanSignalDef::ValueType::Integer)
                    QCOMPARE(signal.isSigned, w.value("signed").toBool());
                // QCOMPARE compares doubles with a relative tolerance, so these checks accept tiny
                // rounding differences between the two readers.
                QCOMPARE(signal.factor, w.value("factor").toDouble());
                QCOMPARE(signal.offset, w.value("offset").toDouble());
                QCOMPARE(signal.minimum, w.value("minimum").toDouble());
                QCOMPARE(signal.maximum, w.value("maximum").toDouble());
                QCOMPARE(signal.unit, w.value("unit").toString());
                QMap<qint64, QString> values;
                const QJsonObject table = w.value("values").toObject();
                // JSON object keys are strings. Converting them to numbers gives a map of the same
                // type as valueTable, ordered by value and not by text.
                for (auto it = table.begin(); it != table.end(); ++it)
                    values.insert(it.key().toLongLong(), it.value().toString());
                QCOMPARE(signal.valueTable, values);
                // No start value has to be written as an explicit null. A key that is left out
                // reads as undefined, for which isNull() is false, and the test would then demand
                // a start value.
                const QJsonValue start = w.value("startValue");
                QCOMPARE(signal.startValue.has_value(), !start.isNull());
                if (signal.startValue)
                    QCOMPARE(*signal.startValue, start.toDouble());
            }
        }
    }
};

TMSL_TEST_GUILESS_MAIN(TstDbc)
#include "tst_dbc.moc"
