// Decoding a sample HEX frame into parts and the preview that shows it, in HEX and text mode.
#include "widgets/frames/receive_frame_preview.h"
#include "widgets/frames/receive_frame_preview_internal.h"

#include "core/text/display_string.h"
#include "core/text/hex_text.h"
#include "core/encoder/command_encoder.h"
#include "core/protocol/protocol_parser.h"
#include "core/text/vocabulary.h"
#include "kit/label/label.h"
#include "kit/view/item_views.h"
#include "tests/support/test_main.h"
#include "tests/widgets/frames/frames_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// AA 55, a one-byte data length at 2, a sum checksum, no footer.
QJsonObject lengthFormat(const QJsonArray &fields = {})
{
    return QJsonObject{{"header", "AA 55"}, {"footer", ""},       {"lengthOffset", 2},
                       {"lengthSize", 1},   {"checksum", "和校验"}, {"fields", fields}};
}

// Turns a JSON format into the parsed configuration. A refused format ends the whole test program
// through qFatal, not just the running test, so pass only formats that are meant to be valid.
// Tests of bad formats call hexFrameConfig themselves.
HexFrameConfig configOf(const QJsonObject &json)
{
    QString error;
    const auto config = hexFrameConfig(json, &error);
    if (!config)
        qFatal("bad test format: %s", qPrintable(error));
    return *config;
}

// key|offset|length|type|value|field index, one per row.
QStringList rowsText(const QList<DecodedSpan> &rows)
{
    // The overload taking typeText and valueText fills %4 and %5 in one pass, so a percent marker
    // inside typeText is not replaced by valueText. An empty value stays visible as two bars in a
    // row, as in "header|0|2|固定内容||-1", where -1 means that no configured field belongs to the
    // row.
    QStringList out;
    for (const DecodedSpan &row : rows)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(row.span.key)
                   .arg(row.span.offset)
                   .arg(row.span.length)
                   .arg(row.typeText, row.valueText)
                   .arg(row.fieldIndex);
    return out;
}

// Builds a message by hand instead of parsing one, so a test can hand decodeSpans values that the
// sample bytes do not contain and see whether a row takes its value from the message.
Message messageOf(std::initializer_list<std::pair<QString, QVariant>> values)
{
    Message message;
    for (const auto &[key, value] : values)
        message.insert(key, value);
    return message;
}

// Wraps a payload with the same builder for inputs and expected samples, so the tests need no
// checksum worked out by hand. With lengthFormat, payload 05 06 becomes AA 55 | 02 | 05 06 | sum,
// six bytes. The payload must not contain the length byte. A refused payload ends the program.
QByteArray framed(const QByteArray &payload, const QJsonObject &format)
{
    QString error;
    const auto frame = buildHexFrame(payload, format, &error);
    if (!frame)
        qFatal("frame not built: %s", qPrintable(error));
    return *frame;
}

// Finds the sample editor by object name: first the HEX one, then the text one. The result is null
// when neither exists, and the callers use it unchecked, so renaming the widgets breaks them. The
// preview keeps ownership.
QPlainTextEdit *sampleEditOf(ReceivePreview &preview)
{
    auto *edit = preview.findChild<QPlainTextEdit *>(QStringLiteral("receiveFrameSample"));
    return edit ? edit : preview.findChild<QPlainTextEdit *>(QStringLiteral("receiveTextSample"));
}

// Gives an empty string both for a missing item and for an item without text, so comparing with
// QString() proves only that nothing is shown, not that the cell exists.
QString fieldCellText(const ReceivePreview &preview, int row, int column)
{
    const QTableWidgetItem *item = preview.fieldsTable()->item(row, column);
    return item ? item->text() : QString();
}

// Looks a row up by the part key stored under Qt::UserRole in column 0, not by its visible text.
// Keys are "header", "length", "identifier", "checksum", "footer" or "rx:" plus the field's index
// in the format. Every row must have an item in column 0. A missing key gives -1, which tests
// should rule out before using the row.
int rowOfKey(const ReceivePreview &preview, const QString &key)
{
    for (int row = 0; row < preview.fieldsTable()->rowCount(); ++row)
        if (preview.fieldsTable()->item(row, 0)->data(Qt::UserRole).toString() == key)
            return row;
    return -1;
}

// Makes a binding that picks its value by field name. With the default empty expression the value
// label shows the sample value alone; with an expression it adds an arrow and the converted value.
BindingEntry keyBinding(const QString &key, const QString &expression = {})
{
    BindingEntry binding;
    binding.parseMode = ParseMode::KeyValue;
    binding.key = key;
    binding.expression = expression;
    return binding;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first fills the table whose
// rows the slot of the same name then goes through. Each test builds its own preview, so none
// depends on another's order. The first tests call decodeSpans and examplePayloadLength directly;
// the later ones drive the widget and read back its labels, table and byte view.
class TstReceiveFramePreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodedSpansFollowTheFrameAndIssue_data();
    void decodedSpansFollowTheFrameAndIssue();
    void lengthRowReadsItsBytesInTheFieldsByteOrder_data();
    void lengthRowReadsItsBytesInTheFieldsByteOrder();
    void examplePayloadCoversEveryConfiguredPart();
    void validFrameShowsFieldValueAndConvertedBinding();
    void checksumMismatchSelectsTheChecksumRowWithoutValues();
    void fieldsTableHeightFollowsTheHeadersStyle();
    void aNewDecodingOfTheSameRowsMovesTheBindingMark();
    void declaredLengthAboveTheMaximumNamesBothNumbers();
    void sampleProblemsShowTheirStatus_data();
    void sampleProblemsShowTheirStatus();
    void generatedSampleIsNeverSavedAndFollowsChangedSettings();
    void exampleThatCannotBeBuiltLeavesAnEmptySample_data();
    void exampleThatCannotBeBuiltLeavesAnEmptySample();
    void pasteReportsTheReplacedSampleAfterTheEdit();
    void clickedByteOfAGeneratedSampleIsNotHandedOut();
    void manualModeShowsPlainBytesAndTheBoundRange();
    void configuredFieldsAreListedForAnInvalidSample();
    void onlyASingleDecodedFieldIsSelectedByItself();
    void textModeDecodesUtf8LinesAndMarksTheBoundRow_data();
    void textModeDecodesUtf8LinesAndMarksTheBoundRow();
    void textModeShowsTheParserError();
    void clickedPartSelectsItsRowAndLocateFindsTheBinding();
};

// Each row fixes the complete list of spans for one format, sample and issue, including their
// order. The issue is given by hand and not found by parsing, so a row can pair a sample with any
// parse result it needs.
void TstReceiveFramePreview::decodedSpansFollowTheFrameAndIssue_data()
{
    QTest::addColumn<QJsonObject>("format");
    QTest::addColumn<QByteArray>("sample");
    // The issue travels as an int, which QTest knows without registering the enum as a metatype.
    // The test casts it back.
    QTest::addColumn<int>("issue");
    QTest::addColumn<bool>("showConfigured");
    QTest::addColumn<QStringList>("expected");

    // Field offsets count from the end of the header, so with AA 55 in front, offset 0 is frame
    // byte 2 and offset 1 is frame byte 3. An empty sample keeps these positions but gives each
    // row length 0, and no value appears although the message holds a and b.
    const QJsonArray twoFields{frameField("a", 0, 1, "uint8"), frameField("b", 1, 2, "uint16")};
    QTest::newRow("empty sample lists configured fields without bytes")
        << lengthFormat(twoFields) << QByteArray() << int(HexFrameParser::LengthIssue) << true
        << QStringList{"rx:0|2|0|uint8||0", "rx:1|3|0|uint16||1"};

    // The field offset and matchOffset count from different places: v at 2 after the header is
    // frame byte 4, while matchOffset 3 is frame byte 3 itself, the first byte of the payload.
    QJsonObject framedWithCommand = lengthFormat(QJsonArray{frameField("v", 2, 1, "uint8")});
    framedWithCommand.insert("footer", "55 AA");
    framedWithCommand.insert("matchBytes", "10");
    framedWithCommand.insert("matchOffset", 3);
    // Splits as AA 55 | 03 | 10 01 02 | FF | 00 00. The last two bytes should be 55 AA, so the
    // parts behind the command byte, namely the field, the checksum and the footer, get no row.
    const QByteArray badFooter = QByteArray::fromHex("AA5503100102FF0000");
    QTest::newRow("a bad footer keeps header, length and command bytes only")
        << framedWithCommand << badFooter << int(HexFrameParser::FooterIssue) << false
        << QStringList{"header|0|2|固定内容||-1", "length|2|1|数据长度|3 字节|-1", "identifier|3|1|匹配 10||-1"};
    // Byte 3 is 20 where the format wants 10. The identifier row stays and carries the reason in
    // its value column, and the rows end there.
    QTest::newRow("a wrong command byte is named in its row")
        << framedWithCommand << QByteArray::fromHex("AA5503200102FF55AA") << int(HexFrameParser::MatchIssue) << false
        << QStringList{"header|0|2|固定内容||-1", "length|2|1|数据长度|3 字节|-1",
                       "identifier|3|1|匹配 10|命令字不匹配|-1"};

    // AA 55 | 03 | 10 01 02 | sum | 55 AA with a checksum that does not match.
    QTest::newRow("a checksum mismatch shows every part and no value")
        << framedWithCommand << QByteArray::fromHex("AA5503100102EE55AA") << int(HexFrameParser::ChecksumIssue) << false
        << QStringList{"header|0|2|固定内容||-1",  "length|2|1|数据长度|3 字节|-1", "identifier|3|1|匹配 10||-1",
                       "rx:0|4|1|uint8||0",        "checksum|6|1|和校验|校验值不匹配|-1", "footer|7|2|固定内容||-1"};

    // The field len covers exactly the two length bytes 00 01 in the same byte order, so one row
    // stands for both: its key is "length", its type text names both roles, and its field index is
    // 0 instead of -1. The next field keeps the key rx:1, because keys follow the index in the
    // format and not the row number.
    QTest::newRow("a unique uint16 on the length bytes merges into the length row")
        << QJsonObject{{"header", "AA"}, {"footer", ""}, {"lengthOffset", 1}, {"lengthSize", 2},
                       {"fields", QJsonArray{frameField("len", 0, 2, "uint16"), frameField("x", 2, 1, "uint8")}}}
        << QByteArray::fromHex("AA000107") << int(HexFrameParser::NoIssue) << false
        << QStringList{"header|0|1|固定内容||-1", "length|1|2|uint16 · 数据长度|1 字节|0", "rx:1|3|1|uint8|7|1"};
    // Both fields are called len, so neither may take over the length row. They start at byte 1
    // like the length itself and come after it, in the order of the format.
    QTest::newRow("a name used twice is not merged and follows the length row")
        << QJsonObject{{"header", "AA"}, {"footer", ""}, {"lengthOffset", 1}, {"lengthSize", 2},
                       {"fields", QJsonArray{frameField("len", 0, 2, "uint16"), frameField("len", 0, 1, "uint8")}}}
        << QByteArray::fromHex("AA000107") << int(HexFrameParser::NoIssue) << false
        << QStringList{"header|0|1|固定内容||-1", "length|1|2|数据长度|1 字节|-1", "rx:0|1|2|uint16||0",
                       "rx:1|1|1|uint8||1"};
    // The bytes 00 01 give the length 1 but would read as 256 in little-endian, so one shared row
    // would show a number that is wrong for one of the two.
    QTest::newRow("a length field of another byte order is not merged")
        << QJsonObject{{"header", "AA"}, {"footer", ""}, {"lengthOffset", 1}, {"lengthSize", 2},
                       {"fields", QJsonArray{frameField("len", 0, 2, "uint16", "小端(LE)")}}}
        << QByteArray::fromHex("AA000107") << int(HexFrameParser::NoIssue) << false
        << QStringList{"header|0|1|固定内容||-1", "length|1|2|数据长度|1 字节|-1", "rx:0|1|2|uint16||0"};

    // Offset 2 after a two-byte header puts t on frame bytes 4 and 5, one byte more than a
    // two-byte payload offers.
    const QJsonObject partly = lengthFormat(QJsonArray{frameField("t", 2, 2, "uint16")});
    // AA 55 | 02 | 05 06 | sum: t would need bytes 4–5 but the payload ends at 4.
    const QByteArray shortFrame = framed(QByteArray::fromHex("0506"), partly);
    // Byte 5 is already the checksum, so the row gets length 0 and a note in place of a value. The
    // frame itself is valid, and the checksum row still reports a pass.
    QTest::newRow("a field past the payload is outside the data range")
        << partly << shortFrame << int(HexFrameParser::NoIssue) << false
        << QStringList{"header|0|2|固定内容||-1", "length|2|1|数据长度|2 字节|-1", "rx:0|4|0|uint16|超出数据范围|0",
                       "checksum|5|1|和校验|校验通过|-1"};
    // Same frame, but showConfigured is true: the row shows 77, which stands only in the hand-made
    // message, so here the message value wins over the out-of-range note.
    QTest::newRow("with configured fields the field past the payload keeps the message value")
        << partly << shortFrame << int(HexFrameParser::NoIssue) << true
        << QStringList{"header|0|2|固定内容||-1", "length|2|1|数据长度|2 字节|-1", "rx:0|4|0|uint16|77|0",
                       "checksum|5|1|和校验|校验通过|-1"};

    // The two command bytes would lie on frame bytes 4 and 5, but byte 5 is the checksum. Marking
    // them would make two rows overlap, so the identifier row is left out.
    QJsonObject intoChecksum = lengthFormat();
    intoChecksum.insert("matchBytes", "05 06");
    intoChecksum.insert("matchOffset", 4);
    QTest::newRow("command bytes reaching into the checksum make no row")
        << intoChecksum << framed(QByteArray::fromHex("0506"), intoChecksum) << int(HexFrameParser::NoIssue) << false
        << QStringList{"header|0|2|固定内容||-1", "length|2|1|数据长度|2 字节|-1", "checksum|5|1|和校验|校验通过|-1"};

    // The command byte at frame offset 3 and the field at offset 1 after the header meet on byte
    // 3. Sorting by offset must therefore be stable: the identifier is made first and has to stay
    // in front of rx:0.
    QJsonObject sameOffset = lengthFormat(QJsonArray{frameField("cmd", 1, 1, "uint8")});
    sameOffset.insert("matchBytes", "05");
    sameOffset.insert("matchOffset", 3);
    // With this setting the length byte counts the whole frame: 04 stands for all four bytes of AA
    // 55 04 05, and the length row says so in its type text.
    sameOffset.insert("lengthCovers", "整帧");
    QTest::newRow("rows at one offset keep their making order")
        << sameOffset << QByteArray::fromHex("AA550405") << int(HexFrameParser::HeaderIssue) << true
        << QStringList{"header|0|2|固定内容||-1", "length|2|1|整帧|4 字节|-1", "identifier|3|1|匹配 05||-1",
                       "rx:0|3|0|uint8||0"};
}

void TstReceiveFramePreview::decodedSpansFollowTheFrameAndIssue()
{
    QFETCH(QJsonObject, format);
    QFETCH(QByteArray, sample);
    QFETCH(int, issue);
    QFETCH(bool, showConfigured);
    QFETCH(QStringList, expected);
    // One message serves all data rows. A value turns up only where the issue and the field's
    // range allow it: x shows 7 in the merged row, while v stays hidden under a checksum mismatch
    // although 9 is present.
    const Message message = messageOf({{"t", 77}, {"v", 9}, {"a", 1}, {"b", 2}, {"x", 7}});
    QCOMPARE(rowsText(decodeSpans(configOf(format), sample, message, HexFrameParser::Issue(issue), showConfigured)),
             expected);
}

// The bytes 01 02 are not symmetric, so each order gives its own number: 1 × 256 + 2 = 258 in
// big-endian and 2 × 256 + 1 = 513 in little-endian.
void TstReceiveFramePreview::lengthRowReadsItsBytesInTheFieldsByteOrder_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("value");
    QTest::newRow("big-endian") << "大端(BE)" << "258 字节";
    QTest::newRow("little-endian") << "小端(LE)" << "513 字节";
}

void TstReceiveFramePreview::lengthRowReadsItsBytesInTheFieldsByteOrder()
{
    QFETCH(QString, order);
    QFETCH(QString, value);
    const QJsonObject format{{"header", "AA 55"}, {"footer", ""}, {"lengthOffset", 2}, {"lengthSize", 2},
                             {"lengthEndian", order}};
    // The four-byte sample ends right after the length field, so only the header and length rows
    // can exist. The length is still read and shown although the frame is reported as too short.
    const auto rows = decodeSpans(configOf(format), QByteArray::fromHex("AA550102"), {}, HexFrameParser::LengthIssue,
                                  false);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).valueText, value);
}

void TstReceiveFramePreview::examplePayloadCoversEveryConfiguredPart()
{
    // Without fields the example still gets three payload bytes.
    QCOMPARE(examplePayloadLength(configOf(lengthFormat())), 3);
    // The field takes offsets 9 and 10 after the header, so 11 bytes are needed there. One of them
    // is the length byte, which is not payload, leaving 10.
    QCOMPARE(examplePayloadLength(configOf(lengthFormat(QJsonArray{frameField("far", 9, 2, "uint16")}))), 10);
    // A fixed length leaves whatever the framing does not use: 8 − 2 header − 1 footer − 2 CRC =
    // 3. With a fixed length of 4 the five framing bytes no longer fit, and the result is -1.
    QJsonObject fixed{{"header", "AA 55"}, {"footer", "0D"}, {"fixedLength", 8}, {"checksum", "CRC16-Modbus"}};
    QCOMPARE(examplePayloadLength(configOf(fixed)), 3);
    fixed.insert("fixedLength", 4);
    QCOMPARE(examplePayloadLength(configOf(fixed)), -1);
}

namespace {

// AA 55 | data length, also the field "flags" | 00 | temperature (uint16 BE) | sum.
QJsonObject temperatureFormat()
{
    // The field flags sits on the length byte, so its row merges into "length" and no rx:0 row
    // appears for a valid frame. Temperature keeps the key rx:1 and lies on frame bytes 4 and 5.
    // Many tests below rely on both facts.
    return lengthFormat(QJsonArray{frameField("flags", 0, 1, "uint8"), frameField("temperature", 2, 2, "uint16")});
}

QByteArray temperatureFrame()
{
    // Gives AA 55 | 03 | 00 00 FA | sum, seven bytes. Temperature starts at the second payload
    // byte, so it reads 00 FA, which is 250, and flags reads the length, 3.
    return framed(QByteArray::fromHex("0000FA"), temperatureFormat());
}

} // namespace

void TstReceiveFramePreview::validFrameShowsFieldValueAndConvertedBinding()
{
    // True makes a HEX frame preview; the text tests pass false.
    ReceivePreview preview(true);
    const BindingEntry binding = keyBinding("temperature", "value / 10");
    preview.setSettings(temperatureFormat(), binding, false, false);
    const QByteArray frame = temperatureFrame();
    preview.setSample(toHexString(frame));

    QCOMPARE(preview.statusLabel()->text(), QStringLiteral("解析通过 · %1 字节").arg(frame.size()));
    QCOMPARE(preview.statusLabel()->lightColor(), QColor(0x0F, 0x6D, 0x3C));
    QCOMPARE(preview.statusLabel()->darkColor(), QColor(0x72, 0xD4, 0x99));
    const int row = rowOfKey(preview, "rx:1");
    QVERIFY(row >= 0);
    QCOMPARE(fieldCellText(preview, row, 0), QStringLiteral("temperature"));
    QCOMPARE(fieldCellText(preview, row, 2), QStringLiteral("4–5"));
    QCOMPARE(fieldCellText(preview, row, 3), QStringLiteral("00 FA"));
    QCOMPARE(fieldCellText(preview, row, 4), QStringLiteral("250"));
    QCOMPARE(preview.bindingRow(), row);
    QCOMPARE(preview.fieldsTable()->item(row, 0)->font().weight(), QFont::Bold);
    QCOMPARE(preview.fieldsTable()->item(row, 0)->data(Qt::AccessibleDescriptionRole).toString(),
             QStringLiteral("当前取值字段"));
    QVERIFY(preview.bindingValueLabel()->isVisibleTo(&preview));
    // The expression turns 250 into 25. The expected text uses the same formatting and evaluation
    // calls as the data model, so this checks what the label puts together, not how a number is
    // written.
    QCOMPARE(preview.bindingValueLabel()->text(),
             QStringLiteral("当前取值 · temperature · 样例值 %1 → %2")
                 .arg(displayString(250), displayString(binding.evaluateStrict(250))));

    preview.fieldsTable()->setCurrentCell(row, 0);
    // The second member tells whether the name is a JSON path; for a HEX field it is false. The
    // table row, the field index and the part marked in the byte view must all name the same
    // field.
    QCOMPARE(preview.selectedField(), (std::pair<QString, bool>{"temperature", false}));
    QCOMPARE(preview.selectedHexField(), 1);
    QCOMPARE(preview.bytesView()->selectedPart(), QStringLiteral("rx:1"));
    // The current row survives a new decoding of the same format.
    preview.setSample(toHexString(frame));
    QCOMPARE(preview.fieldsTable()->currentRow(), row);
}

void TstReceiveFramePreview::checksumMismatchSelectsTheChecksumRowWithoutValues()
{
    ReceivePreview preview(true);
    preview.setSettings(temperatureFormat(), keyBinding("temperature"), false, false);
    QByteArray frame = temperatureFrame();
    // Flipping one bit makes the last byte certain to differ from the right sum, whatever that sum
    // is, while the header and the length stay valid.
    frame[frame.size() - 1] = char(frame.back() ^ 0x01);
    preview.setSample(toHexString(frame));

    QCOMPARE(preview.statusLabel()->text(), QStringLiteral("解析未通过 · %1 字节").arg(frame.size()));
    QCOMPARE(preview.statusLabel()->lightColor(), QColor(0xC4, 0x2B, 0x1C));
    QCOMPARE(preview.statusLabel()->darkColor(), QColor(0xFF, 0x99, 0xA4));
    const int checksumRow = rowOfKey(preview, "checksum");
    QVERIFY(checksumRow >= 0);
    // The failing part becomes current without a click. No field row may show a value, since a
    // frame with a wrong checksum yields no message to take it from.
    QCOMPARE(preview.fieldsTable()->currentRow(), checksumRow);
    QCOMPARE(fieldCellText(preview, checksumRow, 4), QStringLiteral("校验值不匹配"));
    for (int row = 0; row < preview.fieldsTable()->rowCount(); ++row)
        if (preview.fieldsTable()->item(row, 0)->data(Qt::UserRole).toString().startsWith("rx:"))
            QCOMPARE(fieldCellText(preview, row, 4), QString());
    // The binding label stays and says that there is no valid value, instead of keeping an older
    // one. The checksum row is not a field, so selectedField is empty too.
    QCOMPARE(preview.bindingValueLabel()->text(), QStringLiteral("当前取值 · temperature · 样例没有有效取值"));
    QVERIFY(!preview.selectedField());
}

// The header's height is kept between keystrokes; a taller header style still makes room.
void TstReceiveFramePreview::fieldsTableHeightFollowsTheHeadersStyle()
{
    ReceivePreview preview(true);
    preview.setSettings(temperatureFormat(), std::nullopt, false, false);
    preview.setSample(toHexString(temperatureFrame()));
    LumoraQt::TableWidget *table = preview.fieldsTable();
    QHeaderView *header = table->horizontalHeader();
    // The table reserves room for at least three and at most six rows, so short formats do not
    // collapse it and long ones scroll. This format has four rows: header, length, temperature and
    // checksum.
    const int rows = std::clamp(table->rowCount(), 3, 6);
    // A lambda, so that the second comparison asks the header again for its size after the style
    // sheet has changed it.
    const auto expected = [&] {
        return header->sizeHint().height() + table->verticalHeader()->defaultSectionSize() * rows
               + 2 * table->frameWidth();
    };
    QCOMPARE(table->minimumHeight(), expected());
    const int before = header->sizeHint().height();
    header->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 20px; }"));
    // Proves that the new padding really makes the header taller; otherwise the last comparison
    // would pass even with a stale height. The height is taken up by the next decoding.
    QVERIFY(header->sizeHint().height() > before);
    preview.setSample(toHexString(temperatureFrame()));
    QCOMPARE(table->minimumHeight(), expected());
}

// The rows of the same format are written in place: the mark of the bound row, the current cell
// and the values follow the new decoding as in a table made anew.
void TstReceiveFramePreview::aNewDecodingOfTheSameRowsMovesTheBindingMark()
{
    // Flags is at offset 1 here, off the length byte, so it gets a row of its own, rx:0, and the
    // binding mark has a second field row to move to.
    const QJsonObject format = lengthFormat(QJsonArray{frameField("flags", 1, 1, "uint8"), frameField("temperature", 2, 2, "uint16")});
    const QByteArray frame = framed(QByteArray::fromHex("001100FA"), format);
    ReceivePreview preview(true);
    preview.setSettings(format, keyBinding("temperature"), false, false);
    preview.setSample(toHexString(frame));
    const int temperature = rowOfKey(preview, "rx:1");
    const int flags = rowOfKey(preview, "rx:0");
    QVERIFY(temperature >= 0 && flags >= 0);
    // The pointer is kept to prove that the item is reused. It is compared before it is used
    // again, because a table made anew would have deleted the item and left the pointer dangling.
    const QTableWidgetItem *first = preview.fieldsTable()->item(temperature, 0);
    QCOMPARE(first->font().weight(), QFont::Bold);
    // Column 3 is chosen so that the return to column 0 can be seen. The spy is created after this
    // call and counts only what the new decoding causes.
    preview.fieldsTable()->setCurrentCell(flags, 3);
    QSignalSpy current(preview.fieldsTable(), &QTableWidget::currentCellChanged);

    preview.setSettings(format, keyBinding("flags"), false, false);
    QCOMPARE(preview.fieldsTable()->item(temperature, 0), first); // kept, not made again
    QCOMPARE(first->font().weight(), QFont::Normal);
    QVERIFY(!first->data(Qt::AccessibleDescriptionRole).isValid());
    QCOMPARE(preview.fieldsTable()->item(flags, 0)->font().weight(), QFont::Bold);
    QCOMPARE(preview.bindingRow(), flags);
    // The current cell comes back in the first column, as on a table made anew.
    QCOMPARE(preview.fieldsTable()->currentRow(), flags);
    QCOMPARE(preview.fieldsTable()->currentColumn(), 0);
    // The move from column 3 to column 0 in the same row must arrive as one signal, without a
    // detour through an empty table. The whole row is selected, hence as many items as columns.
    QCOMPARE(current.count(), 1);
    QCOMPARE(preview.fieldsTable()->selectedItems().size(), preview.fieldsTable()->columnCount());

    // A frame whose checksum fails: no field keys, the checksum row current.
    QByteArray broken = frame;
    broken[broken.size() - 1] = char(broken.back() ^ 0x01);
    preview.setSample(toHexString(broken));
    QCOMPARE(rowOfKey(preview, "rx:1"), temperature);
    // Qt::UserRole + 1 holds the field's key only while the frame decodes. Since rows are written
    // in place, the old key and value must be cleared, or the row could still be handed out as a
    // selected field.
    QVERIFY(!preview.fieldsTable()->item(temperature, 0)->data(Qt::UserRole + 1).isValid());
    QCOMPARE(fieldCellText(preview, temperature, 4), QString());
    QCOMPARE(preview.fieldsTable()->currentRow(), rowOfKey(preview, "checksum"));
    QVERIFY(!preview.selectedField());
}

void TstReceiveFramePreview::declaredLengthAboveTheMaximumNamesBothNumbers()
{
    QJsonObject format = temperatureFormat();
    format.insert("maxFrameLength", 16);
    // The length byte F0 declares 240 data bytes; with two header bytes, the length byte and the
    // sum that makes a frame of 244 bytes. This is above the maximum of 16, so the limit is
    // reported and not the eight bytes that arrived.
    const QByteArray sample = QByteArray::fromHex("AA55F0000000FA00");
    const int declared = HexFrameParser(configOf(format)).declaredLength(sample);
    QVERIFY(declared > 16);
    ReceivePreview preview(true);
    preview.setSettings(format, std::nullopt, false, false);
    preview.setSample(toHexString(sample));
    QCOMPARE(preview.statusLabel()->text(), QStringLiteral("整帧长度超限 · 声明 %1 B · 模板上限 16 B").arg(declared));
    QCOMPARE(preview.fieldsTable()->currentRow(), rowOfKey(preview, "length"));
    // No binding was set, so the value label is hidden altogether. With a binding and a bad frame
    // it would stay and say that there is no valid value.
    QVERIFY(!preview.bindingValueLabel()->isVisibleTo(&preview));
}

// The table is shown once the sample can be split into bytes and the format is valid, even when
// the frame is wrong. Grey marks the empty sample as a prompt; the problems are red.
void TstReceiveFramePreview::sampleProblemsShowTheirStatus_data()
{
    QTest::addColumn<QJsonObject>("format");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("tableShown");
    QTest::addColumn<QColor>("colour");

    const QColor red(0xC4, 0x2B, 0x1C);
    const QColor grey(0x54, 0x54, 0x54);
    QTest::newRow("invalid hex") << temperatureFormat() << "AA 5G" << "示例中含有无效的 HEX 字符" << false << red;
    QTest::newRow("empty") << temperatureFormat() << "" << "输入一帧报文以查看解析结果" << false << grey;
    QTest::newRow("header") << temperatureFormat() << "AB 55 03 00 00 FA 00" << "帧头不匹配" << true << red;
    // The length 04 asks for 2 + 1 + 4 + 1 = 8 bytes, while the sample has 7.
    QTest::newRow("shorter than declared")
        << temperatureFormat() << "AA 55 04 00 00 FA 00" << "整帧长度不符 · 收到 7 B · 应为 8 B" << true << red;
    QJsonObject withFooter = temperatureFormat();
    withFooter.insert("footer", "0D");
    QTest::newRow("footer") << withFooter << "AA 55 03 00 00 FA FD 0E" << "帧尾不匹配" << true << red;
    QJsonObject badFormat = temperatureFormat();
    badFormat.insert("lengthSize", 3);
    QString error;
    // Also fills error with the text the next two rows expect. The format error comes before any
    // look at the sample, so even an empty one shows it in red instead of the grey prompt.
    QVERIFY(!hexFrameConfig(badFormat, &error));
    QTest::newRow("format error") << badFormat << "AA 55" << error << false << red;
    QTest::newRow("format error, empty sample") << badFormat << "" << error << false << red;
}

void TstReceiveFramePreview::sampleProblemsShowTheirStatus()
{
    QFETCH(QJsonObject, format);
    QFETCH(QString, sample);
    QFETCH(QString, status);
    QFETCH(bool, tableShown);
    QFETCH(QColor, colour);
    ReceivePreview preview(true);
    preview.setSettings(format, std::nullopt, false, false);
    preview.setSample(sample);
    QCOMPARE(preview.statusLabel()->text(), status);
    // Plain text keeps a status containing angle brackets from being read as markup.
    QCOMPARE(preview.statusLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(preview.fieldsTable()->isVisibleTo(&preview), tableShown);
    QCOMPARE(preview.statusLabel()->lightColor(), colour);
}

void TstReceiveFramePreview::generatedSampleIsNeverSavedAndFollowsChangedSettings()
{
    ReceivePreview preview(true);
    QSignalSpy edited(&preview, &ReceivePreview::sampleEdited);
    preview.loadFrameSample(temperatureFormat(), std::nullopt);
    QPlainTextEdit *edit = sampleEditOf(preview);
    // Data 01 02 03 and the length byte's 00, less the byte at the length field's place, framed
    // with its length and sum.
    const QByteArray expected = framed(QByteArray::fromHex("020300"), temperatureFormat());
    QCOMPARE(edit->toPlainText(), toHexString(expected));
    // A null saved sample marks the text as generated: visible in the editor, but not the user's.
    // Loading it must not emit sampleEdited either, or opening a preview would look like a change.
    QVERIFY(preview.savedSample().isNull());
    QCOMPARE(preview.statusLabel()->text(), QStringLiteral("解析通过 · %1 字节").arg(expected.size()));
    QCOMPARE(edited.count(), 0);

    preview.setSettings(temperatureFormat(), std::nullopt, false, false);
    QCOMPARE(edit->toPlainText(), toHexString(expected));

    QJsonObject longer = temperatureFormat();
    // Temperature now covers offsets 5 and 6 after the header, seven bytes in all. Without the
    // length byte the payload is six bytes, 02 03 04 05 06 00, and the untouched example is built
    // again to fit.
    longer.insert("fields", QJsonArray{frameField("temperature", 5, 2, "uint16")});
    preview.setSettings(longer, std::nullopt, false, false);
    QCOMPARE(edit->toPlainText(), toHexString(framed(QByteArray::fromHex("020304050600"), longer)));
    QVERIFY(preview.savedSample().isNull());
    QCOMPARE(edited.count(), 0);

    // From here on the sample belongs to the user: it can be saved and counts as one edit.
    // Changing the settings decodes it again but leaves its text alone.
    preview.setSample("AA 55 01 00 00");
    QCOMPARE(preview.savedSample(), QStringLiteral("AA 55 01 00 00"));
    QCOMPARE(edited.count(), 1);
    // A sample of the user's is decoded against new settings, never replaced.
    preview.setSettings(temperatureFormat(), std::nullopt, false, false);
    QCOMPARE(edit->toPlainText(), QStringLiteral("AA 55 01 00 00"));

    // A sample passed to loadFrameSample is kept as a saved one, but loading it is no edit, so the
    // count stays at 1.
    preview.loadFrameSample(temperatureFormat(), QStringLiteral("AA 55"));
    QCOMPARE(preview.savedSample(), QStringLiteral("AA 55"));
    QCOMPARE(edited.count(), 1);

    // Send defaults make the example the frame a send of those defaults would build.
    QJsonObject withDefaults = temperatureFormat();
    withDefaults.insert("sendDefaults", QJsonObject{{"temperature", "300"}});
    const CommandResult sent = CommandEncoder::frameFromTemplateDefaults(withDefaults);
    QVERIFY2(sent.command, qPrintable(sent.error));
    preview.loadFrameSample(withDefaults, std::nullopt);
    QCOMPARE(edit->toPlainText(), toHexString(sent.command->payload));
    QVERIFY(preview.savedSample().isNull());
    // Defaults the encoder refuses leave no example.
    withDefaults.insert("sendDefaults", QJsonObject{{"temperature", 300}});
    QVERIFY(!CommandEncoder::frameFromTemplateDefaults(withDefaults).command);
    preview.loadFrameSample(withDefaults, std::nullopt);
    QCOMPARE(edit->toPlainText(), QString());
}

// Both formats are valid settings, so the status is the grey prompt and not an error. Only the
// example fails: offset 300 after the header needs 300 payload bytes besides the length byte, and
// in the second row 2 + 1 + 2 framing bytes exceed the fixed length of 4.
void TstReceiveFramePreview::exampleThatCannotBeBuiltLeavesAnEmptySample_data()
{
    QTest::addColumn<QJsonObject>("format");
    QTest::newRow("payload above 256 bytes") << lengthFormat(QJsonArray{frameField("far", 300, 1, "uint8")});
    QTest::newRow("fixed length below header, footer and checksum")
        << QJsonObject{{"header", "AA 55"}, {"footer", "0D"}, {"fixedLength", 4}, {"checksum", "CRC16-Modbus"}};
}

void TstReceiveFramePreview::exampleThatCannotBeBuiltLeavesAnEmptySample()
{
    QFETCH(QJsonObject, format);
    ReceivePreview preview(true);
    preview.loadFrameSample(format, std::nullopt);
    QCOMPARE(sampleEditOf(preview)->toPlainText(), QString());
    QCOMPARE(preview.statusLabel()->text(), QStringLiteral("输入一帧报文以查看解析结果"));
}

void TstReceiveFramePreview::pasteReportsTheReplacedSampleAfterTheEdit()
{
    ReceivePreview preview(true);
    preview.loadFrameSample(temperatureFormat(), std::nullopt);
    QPlainTextEdit *edit = sampleEditOf(preview);
    QStringList events;
    // Both handlers write to one list, which proves the order of the two signals and not just
    // their number: a receiver of samplePasted already sees the new text.
    connect(&preview, &ReceivePreview::sampleEdited, &preview, [&] { events << "edited"; });
    connect(&preview, &ReceivePreview::samplePasted, &preview, [&](const QString &previous) {
        events << (previous.isNull() ? QStringLiteral("pasted:null") : "pasted:" + previous);
    });

    QGuiApplication::clipboard()->setText("AA 55");
    edit->selectAll();
    edit->paste();
    // The replaced text was a generated example, so the previous sample is reported as null,
    // although the editor was not empty. The second paste replaces the user's "AA 55" and reports
    // exactly that.
    QCOMPARE(events, (QStringList{"edited", "pasted:null"}));

    events.clear();
    edit->selectAll();
    QGuiApplication::clipboard()->setText("AA 55 01");
    edit->paste();
    QCOMPARE(events, (QStringList{"edited", "pasted:AA 55"}));

    events.clear();
    edit->moveCursor(QTextCursor::End);
    // Two typed characters are two edits and no paste.
    QTest::keyClicks(edit, " 0");
    QCOMPARE(events, (QStringList{"edited", "edited"}));
}

void TstReceiveFramePreview::clickedByteOfAGeneratedSampleIsNotHandedOut()
{
    ReceivePreview preview(true);
    preview.showConfiguredFields();
    preview.loadFrameSample(temperatureFormat(), std::nullopt);
    QSignalSpy selection(&preview, &ReceivePreview::selectionChanged);
    // Emitting the view's signal replaces a mouse click and needs no shown window or byte
    // positions. The click still changes the selection, but the byte of a generated sample is
    // withheld because it did not come from the user.
    Q_EMIT preview.bytesView()->byteClicked(2);
    QCOMPARE(selection.count(), 1);
    QCOMPARE(preview.selectedSampleByte(), QByteArray());

    preview.setSample(toHexString(temperatureFrame()));
    Q_EMIT preview.bytesView()->byteClicked(2);
    // Byte 2 is the length byte of the seven-byte frame, 03. Index 40 lies beyond the end and must
    // give an empty array, which also replaces the byte selected before.
    QCOMPARE(preview.selectedSampleByte(), QByteArray::fromHex("03"));
    Q_EMIT preview.bytesView()->byteClicked(40);
    QCOMPARE(preview.selectedSampleByte(), QByteArray());
}

void TstReceiveFramePreview::manualModeShowsPlainBytesAndTheBoundRange()
{
    BindingEntry binding;
    binding.parseMode = ParseMode::HexBytes;
    binding.byteOffset = 3;
    binding.dataType = "uint16";
    ReceivePreview preview(true);
    // The last argument switches to manual mode: no format is needed, so the byte view gets no
    // parts, the table is hidden, and the status counts the bytes without judging them.
    preview.setSettings({}, binding, false, true);
    preview.setSample("01 02 03 00 2A 06");

    QCOMPARE(preview.statusLabel()->text(), QStringLiteral("样例报文 · 6 字节"));
    QCOMPARE(preview.statusLabel()->darkColor(), QColor(0xC4, 0xC4, 0xC4));
    QVERIFY(!preview.fieldsTable()->isVisibleTo(&preview));
    QVERIFY(preview.bytesView()->spans().isEmpty());
    QCOMPARE(preview.bytesView()->bytes(), QByteArray::fromHex("010203002A06"));
    // The offset counts from the start of the whole frame and not from the end of a header, so
    // uint16 at 3 takes bytes 3 and 4, here 00 2A. The expected value comes from the binding
    // itself.
    const auto range = binding.rawByteRange(QByteArray::fromHex("010203002A06"));
    QVERIFY(range);
    QCOMPARE(preview.bindingValueLabel()->text(),
             QStringLiteral("当前取值 · 整帧字节 3–4 · 样例值 %1")
                 .arg(displayString(binding.extractFromRaw(QByteArray::fromHex("010203002A06")))));
}

// With showConfiguredFields the table lists the fields even for text that is no HEX. No length row
// exists then, so flags has a row of its own. The positions come from the format alone: offset 0
// is byte 2 and offset 2 is bytes 4–5, while the bytes column stays empty.
void TstReceiveFramePreview::configuredFieldsAreListedForAnInvalidSample()
{
    ReceivePreview preview(true);
    preview.showConfiguredFields();
    preview.setSettings(temperatureFormat(), std::nullopt, false, false);
    preview.setSample("AA ZZ");
    QCOMPARE(preview.fieldsTable()->rowCount(), 2);
    QCOMPARE(fieldCellText(preview, 0, 0), QStringLiteral("flags"));
    QCOMPARE(fieldCellText(preview, 0, 2), QStringLiteral("2"));
    QCOMPARE(fieldCellText(preview, 1, 0), QStringLiteral("temperature"));
    QCOMPARE(fieldCellText(preview, 1, 2), QStringLiteral("4–5"));
    QCOMPARE(fieldCellText(preview, 1, 3), QString());
    // Takes the field's index in the format, not a table row; both happen to be 1 here.
    preview.selectHexField(1);
    QCOMPARE(preview.fieldsTable()->currentRow(), 1);
    QCOMPARE(preview.selectedHexField(), 1);
}

void TstReceiveFramePreview::onlyASingleDecodedFieldIsSelectedByItself()
{
    ReceivePreview preview(true);
    preview.setSettings(temperatureFormat(), std::nullopt, false, false);
    preview.setSample(toHexString(temperatureFrame()));
    preview.selectOnlyDecodedField();
    // Two fields are decoded, flags inside the length row and temperature, so the choice is not
    // clear and no row becomes current.
    QCOMPARE(preview.fieldsTable()->currentRow(), -1);

    const QJsonObject single = lengthFormat(QJsonArray{frameField("temperature", 2, 2, "uint16")});
    // The sample is not set again: new settings alone decode the kept one. Dropping flags leaves
    // the framing as it was, so the frame stays valid, and temperature becomes field 0 with the
    // key rx:0.
    preview.setSettings(single, std::nullopt, false, false);
    preview.selectOnlyDecodedField();
    QCOMPARE(preview.fieldsTable()->currentRow(), rowOfKey(preview, "rx:0"));
}

void TstReceiveFramePreview::textModeDecodesUtf8LinesAndMarksTheBoundRow_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("markedText");
    QTest::addColumn<QString>("value");

    // The name temp occurs twice, nested with 21.5 and at the top level with 3, so a lookup by the
    // last path step alone would mark the wrong row in one of the first two cases.
    const QString json = R"({"data":{"sensors":[{"temp":21.5}]},"temp":3})";
    QTest::newRow("json path finds the nested row")
        << QJsonObject{} << json << QString(ParseMode::JsonPath) << "data.sensors.0.temp" << "data.sensors.0.temp"
        << "当前取值 · data.sensors.0.temp · 样例值 21.5";
    QTest::newRow("a key matches only the top-level row")
        << QJsonObject{} << json << QString(ParseMode::KeyValue) << "temp" << "temp" << "当前取值 · temp · 样例值 3";
    // The typed sample is turned into UTF-8 bytes, so it has to be decoded as UTF-8 too. Following
    // the gbk setting would garble the key, and no row would match the binding.
    QTest::newRow("gbk settings still read the typed text as utf-8")
        << QJsonObject{{"encoding", "gbk"}} << "温度=12\n湿度=40" << QString(ParseMode::KeyValue) << "湿度" << "湿度"
        << "当前取值 · 湿度 · 样例值 40";
}

void TstReceiveFramePreview::textModeDecodesUtf8LinesAndMarksTheBoundRow()
{
    QFETCH(QJsonObject, settings);
    QFETCH(QString, sample);
    QFETCH(QString, mode);
    QFETCH(QString, key);
    QFETCH(QString, markedText);
    QFETCH(QString, value);
    BindingEntry binding;
    // The mode also decides where the name goes: jsonPath for a JSON path, key otherwise.
    binding.parseMode = mode;
    (mode == ParseMode::JsonPath ? binding.jsonPath : binding.key) = key;
    ReceivePreview preview(false);
    preview.setSettings(settings, binding, false, false);
    preview.setSample(sample);

    const int rows = preview.fieldsTable()->rowCount();
    QVERIFY(rows > 0);
    QCOMPARE(preview.statusLabel()->text(), QStringLiteral("解析出 %1 个字段或路径").arg(rows));
    QVERIFY(preview.bindingRow() >= 0);
    const QTableWidgetItem *marked = preview.fieldsTable()->item(preview.bindingRow(), 0);
    QCOMPARE(marked->text(), markedText);
    // Qt::UserRole + 2 tells whether the row's name is to be bound as a JSON path; selectedField
    // returns the same flag as its second member.
    QCOMPARE(marked->data(Qt::UserRole + 2).toBool(), mode == ParseMode::JsonPath);
    QCOMPARE(preview.bindingValueLabel()->text(), value);
    preview.fieldsTable()->setCurrentCell(preview.bindingRow(), 0);
    QCOMPARE(preview.selectedField(), (std::pair<QString, bool>{markedText, mode == ParseMode::JsonPath}));
    // Text rows have no index in a HEX format, so this stays -1 even with a field selected.
    QCOMPARE(preview.selectedHexField(), -1);
}

void TstReceiveFramePreview::textModeShowsTheParserError()
{
    const QJsonObject settings{{"kvSeparator", "#"}};
    QString error;
    // Fetches the parser's own message, so the test does not repeat its wording, and proves that
    // these settings are refused.
    QVERIFY(!createParser("line", settings, &error));
    ReceivePreview preview(false);
    preview.setSettings(settings, std::nullopt, false, false);
    preview.setSample("a#1");
    QCOMPARE(preview.statusLabel()->text(), error);
    QCOMPARE(preview.fieldsTable()->rowCount(), 0);
    preview.setSample("");
    // Valid settings with an empty sample must replace the earlier error by the plain notice that
    // no fields were found.
    preview.setSettings({}, std::nullopt, false, false);
    QCOMPARE(preview.statusLabel()->text(), QStringLiteral("未解析出字段"));
}

void TstReceiveFramePreview::clickedPartSelectsItsRowAndLocateFindsTheBinding()
{
    ReceivePreview preview(true);
    preview.setSettings(temperatureFormat(), keyBinding("temperature"), false, false);
    preview.setSample(toHexString(temperatureFrame()));
    QSignalSpy selection(&preview, &ReceivePreview::selectionChanged);
    Q_EMIT preview.bytesView()->partClicked("checksum");
    QCOMPARE(preview.fieldsTable()->currentRow(), rowOfKey(preview, "checksum"));
    QCOMPARE(preview.bytesView()->selectedPart(), QStringLiteral("checksum"));
    QVERIFY(selection.count() >= 1);
    // An unknown key must leave the current row where it is instead of clearing it.
    Q_EMIT preview.bytesView()->partClicked("no such part");
    QCOMPARE(preview.fieldsTable()->currentRow(), rowOfKey(preview, "checksum"));

    // Goes back to the bound row from whichever row is current, here from the checksum to
    // temperature.
    preview.locateBinding();
    QCOMPARE(preview.fieldsTable()->currentRow(), rowOfKey(preview, "rx:1"));
    QCOMPARE(preview.selectedField(), (std::pair<QString, bool>{"temperature", false}));
}

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included at the end of
// it; without that the program does not link.
TMSL_TEST_MAIN(TstReceiveFramePreview)
#include "tst_receive_frame_preview.moc"
