// The Modbus and CAN packet previews: what the dialogs show for golden frames, how table, byte view
// and bit map follow one another, and what the save button hands back.
#include "widgets/frames/packet_preview.h"

#include "core/can/can_signal_set.h"
#include "core/can/dbc.h"
#include "core/text/hex_text.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "widgets/bit_map_view.h"
#include "widgets/frames/frame_bytes_view.h"
#include "tests/support/test_main.h"
#include "tests/widgets/frames/frames_fixture.h"

#include <QFile>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Opens the Modbus and CAN preview dialogs on a host window and inspects the widgets a user would
// see. Each test feeds in a frame, finds the dialog by object name, and then reads the table, byte
// view, bit map and buttons as child widgets. The selected table row is the shared state: clicks
// in the byte view or bit map move it, and it decides what is highlighted and what the save button
// returns. A row that can be saved carries its binding as a JSON object on its first cell. The
// open calls return while the dialog is still up, so steps that depend on showing or deleting it
// wait on the event loop.
struct SavedPacket {
    QJsonObject binding;
    QString label;
    // Starts as true so that a test checking for a closed dialog fails unless the callback really
    // recorded false.
    bool dialogVisible = true;
};

// Dereferences each item, so the column must have an item in every row.
QStringList tableColumnTexts(const QTableWidget *table, int col)
{
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row)
        out << table->item(row, col)->text();
    return out;
}

// The binding sits on column 0 whichever column is shown or selected. A row without one gives an
// empty object here, so tests for its absence look at the QVariant instead.
QJsonObject bindingOf(const QTableWidget *table, int row)
{
    return table->item(row, 0)->data(Qt::UserRole).toJsonObject();
}

// Uses isHidden() and not isVisible(): a label counts as shown unless it was hidden itself, even
// while the dialog is not yet on screen.
QStringList bodyTexts(const QWidget *dialog)
{
    QStringList out;
    for (const auto *label : dialog->findChildren<LumoraQt::BodyLabel *>())
        if (!label->isHidden())
            out << label->text();
    return out;
}

// Each payload byte is one row with its lowest bit at the right. Bit 9 is row 9 / 8 = 1 and column
// 7 - 9 % 8 = 6.
QBrush bitBrush(BitMapView *bits, int bit)
{
    return bits->model()->index(bit / 8, 7 - bit % 8).data(Qt::BackgroundRole).value<QBrush>();
}

// Uses the same cell mapping as bitBrush(). The click goes to the viewport, where an item view
// receives its mouse events. Callers first wait until the map is visible, because visualRect()
// depends on the view's layout.
void clickBit(BitMapView *bits, int bit)
{
    const QModelIndex index = bits->model()->index(bit / 8, 7 - bit % 8);
    QTest::mouseClick(bits->viewport(), Qt::LeftButton, {}, bits->visualRect(index).center());
}

std::shared_ptr<const CanSignalSet> inlineSet(const QString &text)
{
    QString error;
    auto set = CanSignalSet::build(nullptr, text, &error);
    // The set is dereferenced below, and QVERIFY cannot be used in a function that returns a
    // value, so a refused text ends the whole run.
    if (!set)
        qFatal("test signals refused: %s", qPrintable(error));
    return std::make_shared<const CanSignalSet>(std::move(*set));
}

// Signal text in DBC notation: 0|8@1+ is start bit 0, length 8, little-endian, unsigned. A
// therefore fills byte 0 and B byte 1, and with factor 1 and offset 0 the payload 10 20 reads 16 V
// and 32. Several tests depend on this layout, on A having a unit and on B having none.
const QString kInlineAB = QStringLiteral("0x123 A : 0|8@1+ (1,0) [0|255] \"V\"\n"
                                         "0x123 B : 8|8@1+ (1,0) [0|255] \"\"\n");

// Leaves the other fields at their defaults; tests for remote, error or transport frames set those
// flags afterwards.
CanFrame dataCanFrame(quint32 id, const QByteArray &data)
{
    CanFrame frame;
    frame.id = id;
    frame.data = data;
    return frame;
}

} // namespace

class TestPacketPreview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modbusAnswerShowsRegistersWithBindings()
    {
        PreviewHost host;
        int saves = 0;
        openModbusPacketPreview(hexBytes("01 03 04 00 0A 00 14 DA 3E"), "modbus_rtu", false,
                                answerMessage(100, {"hr100", "hr101"}), previewSourceOf("tcp1", "10.0.0.5:502"),
                                &host.window, [&](const QJsonObject &, const QString &) { ++saves; });
        auto *dialog = host.dialog("modbusPacketPreview");
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Modbus RTU · 响应"));
        QCOMPARE(dialog->preferredSize(), QSize(860, 585));
        // The save tests depend on this: they wait for the dialog's QPointer to become null after
        // it closes.
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        // With cancel hidden, the yes button is the one that closes the dialog, hence its text.
        QVERIFY(dialog->cancelButton()->isHidden());
        QCOMPARE(dialog->yesButton()->text(), QStringLiteral("关闭"));
        auto *sample = dialog->findChild<LumoraQt::PlainTextEdit *>();
        QCOMPARE(sample->toPlainText(), QStringLiteral("01 03 04 00 0A 00 14 DA 3E"));
        QCOMPARE(sample->accessibleName(), QStringLiteral("样例报文"));
        QVERIFY(sample->isReadOnly());
        auto *caption = dialog->findChild<LumoraQt::CaptionLabel *>();
        QCOMPARE(caption->text(), QStringLiteral("tcp1 · 10.0.0.5:502"));
        // Link id and endpoint are outside text, so the label must show them as they are and not
        // read them as rich text.
        QCOMPARE(caption->textFormat(), Qt::PlainText);

        auto *table = dialog->findChild<LumoraQt::TableWidget *>();
        QCOMPARE(tableColumnTexts(table, 0), (QStringList{"从站地址", "功能码", "数据字节数", "HR100", "HR101", "CRC16"}));
        QCOMPARE(tableColumnTexts(table, 1), (QStringList{"01", "03", "04", "00 0A", "00 14", "DA 3E"}));
        QCOMPARE(tableColumnTexts(table, 2), (QStringList{"1", "0X03", "4", "10", "20", "校验通过"}));
        QCOMPARE(table->item(3, 2)->toolTip(), QStringLiteral("10"));
        // Row 3 is the first register, after address, function and byte count. It is selected from
        // the start, so the first value can be saved without a click.
        QCOMPARE(table->currentRow(), 3);
        // Address, function, byte count and CRC describe the frame and are no data points, so they
        // must carry no binding.
        for (int row : {0, 1, 2, 5})
            QVERIFY(!table->item(row, 0)->data(Qt::UserRole).isValid());
        // The whole object is compared, so an extra key fails too. The slave filter comes from the
        // frame's address byte, and the register index is the absolute address: 100 for this row,
        // 101 for the next.
        const QJsonObject expected{{"parseMode", "Modbus"}, {"sourceCardId", "tcp1"}, {"sourceEndpoint", "10.0.0.5:502"},
                                   {"mbArea", "保持寄存器"}, {"mbRegIndex", 100}, {"mbSlaveFilter", 1}};
        QCOMPARE(bindingOf(table, 3), expected);
        QJsonObject second = expected;
        second.insert("mbRegIndex", 101);
        QCOMPARE(bindingOf(table, 4), second);
        // Columns fit their content only within limits, so neither a short nor a long label can
        // spoil the layout.
        QVERIFY(table->columnWidth(0) >= 150 && table->columnWidth(0) <= 240);
        QVERIFY(table->columnWidth(1) >= 110 && table->columnWidth(1) <= 220);
        QVERIFY(!dialog->findChild<BitMapView *>());
        // Opening the dialog selects a row that could be saved, but that alone must not call the
        // callback.
        QCOMPARE(saves, 0);
    }

    // Passes an empty callback: following the selection does not depend on saving.
    void modbusTableAndByteViewFollowEachOther()
    {
        PreviewHost host;
        openModbusPacketPreview(hexBytes("01 03 04 00 0A 00 14 DA 3E"), "modbus_rtu", false, answerMessage(100, {"hr100", "hr101"}),
                                previewSourceOf("tcp1"), &host.window, {});
        auto *dialog = host.dialog("modbusPacketPreview");
        auto *table = dialog->findChild<LumoraQt::TableWidget *>();
        auto *bytes = dialog->findChild<FrameBytesView *>();
        QCOMPARE(bytes->bytes(), hexBytes("01 03 04 00 0A 00 14 DA 3E"));
        // One span per table row, with the row index as its key. That is why the selected part is
        // "3" when the dialog opens on row 3.
        QCOMPARE(bytes->spans().size(), 6);
        QCOMPARE(bytes->selectedPart(), QStringLiteral("3"));
        table->setCurrentCell(4, 0);
        QCOMPARE(bytes->selectedPart(), QStringLiteral("4"));
        bytes->activateByte(1);
        QCOMPARE(table->currentRow(), 1);
        // HR101 covers bytes 5 and 6, so byte 5 leads to row 4. Byte number and row number agree
        // only in the one-byte fields at the front and at byte 3.
        bytes->activateByte(5);
        QCOMPARE(table->currentRow(), 4);
        // A key that is no number selects row 0. The current row was 4, so the check can tell this
        // from a click that was ignored.
        Q_EMIT bytes->partClicked(QStringLiteral("not a row"));
        QCOMPARE(table->currentRow(), 0);
    }

    void modbusCoilAnswerLinksItsBitMap()
    {
        PreviewHost host;
        // Callback and link id are both given, so a missing save button can only come from the
        // rows themselves.
        openModbusPacketPreview(hexBytes("01 01 01 05 91 8B"), "modbus_rtu", false, Message(), previewSourceOf("rtu1"),
                                &host.window, [](const QJsonObject &, const QString &) {});
        auto *dialog = host.dialog("modbusPacketPreview");
        auto *table = dialog->findChild<LumoraQt::TableWidget *>();
        auto *bits = dialog->findChild<BitMapView *>("modbusPacketBits");
        QVERIFY(bits);
        // Three rows precede the bits and the CRC follows them, so bit n stands in table row 3 +
        // n.
        QCOMPARE(tableColumnTexts(table, 0).mid(3, 8), (QStringList{"位 0", "位 1", "位 2", "位 3", "位 4", "位 5", "位 6", "位 7"}));
        QCOMPARE(tableColumnTexts(table, 2).mid(3, 8), (QStringList{"1", "0", "1", "0", "0", "0", "0", "0"}));
        // One data byte makes one row of eight cells; address, function, count and CRC are not
        // part of the map.
        QCOMPARE(bits->model()->rowCount(), 1);
        // Numbered bits were not paired with a request: nothing to save.
        QVERIFY(!dialog->findChild<QPushButton *>("saveReceivedField"));
        QCOMPARE(table->currentRow(), 3);
        QCOMPARE(bitBrush(bits, 0).color(), frameByteColor(FrameByteKind::Field, 1));
        QCOMPARE(bitBrush(bits, 1).style(), Qt::NoBrush);
        QTRY_VERIFY(bits->isVisible());
        // Bit 2 leads to row 3 + 2 = 5. The mark must move with it, so bit 0 loses its colour.
        clickBit(bits, 2);
        QCOMPARE(table->currentRow(), 5);
        QCOMPARE(bitBrush(bits, 2).color(), frameByteColor(FrameByteKind::Field, 1));
        QCOMPARE(bitBrush(bits, 0).style(), Qt::NoBrush);
        // Row 1 is the function code, which covers no data bit. Selecting it must clear the old
        // mark and not leave it standing.
        table->setCurrentCell(1, 0);
        for (int bit = 0; bit < 8; ++bit)
            QCOMPARE(bitBrush(bits, bit).style(), Qt::NoBrush);
    }

    // Neither frame holds a value row, so there is nothing to select or save when the dialog
    // opens.
    void modbusRequestAndExceptionStartWithoutCurrentRow_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("request");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("read request") << hexBytes("01 03 00 64 00 02 85 D4") << true
                                      << QStringList{"从站地址", "功能码", "起始地址", "数量", "CRC16"};
        QTest::newRow("exception") << hexBytes("01 83 02 C0 F1") << false << QStringList{"从站地址", "功能码", "异常码", "CRC16"};
    }

    void modbusRequestAndExceptionStartWithoutCurrentRow()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, request);
        QFETCH(QStringList, labels);
        PreviewHost host;
        // Keys, link id and callback are all supplied, as for a register answer. They must not
        // turn an address, a quantity or an exception code into something that can be saved.
        openModbusPacketPreview(frame, "modbus_rtu", request, answerMessage(100, {"hr100", "hr101"}),
                                previewSourceOf("tcp1"), &host.window, [](const QJsonObject &, const QString &) {});
        auto *dialog = host.dialog("modbusPacketPreview");
        QCOMPARE(dialog->titleLabel()->text(), request ? QStringLiteral("Modbus RTU · 请求") : QStringLiteral("Modbus RTU · 响应"));
        auto *table = dialog->findChild<LumoraQt::TableWidget *>();
        QCOMPARE(tableColumnTexts(table, 0), labels);
        // -1 is Qt's value for no current row.
        QCOMPARE(table->currentRow(), -1);
        QVERIFY(!dialog->findChild<QPushButton *>("saveReceivedField"));
    }

    void modbusProtocolsNameTheirDialogs_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("last");
        // A TCP frame has no checksum row, so its last label is a register, while the ASCII case
        // ends with the LRC.
        QTest::newRow("TCP") << hexBytes("00 01 00 00 00 07 01 03 04 00 0A 00 14") << "modbus_tcp" << "Modbus TCP · 响应"
                             << "00 01 00 00 00 07 01 03 04 00 0A 00 14" << "HR101";
        // The sample shows the captured text itself, not a hex dump, and drops the closing CR LF.
        QTest::newRow("ASCII") << QByteArray(":010304000A0014DA\r\n") << "modbus_ascii" << "Modbus ASCII · 响应"
                               << ":010304000A0014DA" << "LRC";
    }

    void modbusProtocolsNameTheirDialogs()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, parser);
        QFETCH(QString, title);
        QFETCH(QString, sample);
        QFETCH(QString, last);
        PreviewHost host;
        openModbusPacketPreview(frame, parser, false, answerMessage(100, {"hr100", "hr101"}), previewSourceOf("l"),
                                &host.window, {});
        auto *dialog = host.dialog("modbusPacketPreview");
        QCOMPARE(dialog->titleLabel()->text(), title);
        QCOMPARE(dialog->findChild<LumoraQt::PlainTextEdit *>()->toPlainText(), sample);
        QCOMPARE(tableColumnTexts(dialog->findChild<LumoraQt::TableWidget *>(), 0).last(), last);
    }

    // A frame that fails its check still opens a dialog, but one that holds the note and no partly
    // decoded fields.
    void malformedModbusFramesShowOnlyTheNote_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("parser");
        QTest::newRow("CRC changed") << hexBytes("01 03 04 00 0A 00 14 DA 3F") << "modbus_rtu";
        QTest::newRow("TCP protocol id 1") << hexBytes("00 01 00 01 00 07 01 03 04 00 0A 00 14") << "modbus_tcp";
        QTest::newRow("TCP length 8") << hexBytes("00 01 00 00 00 08 01 03 04 00 0A 00 14") << "modbus_tcp";
        QTest::newRow("ASCII LRC changed") << QByteArray(":010304000A0014DB\r\n") << "modbus_ascii";
    }

    void malformedModbusFramesShowOnlyTheNote()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, parser);
        PreviewHost host;
        openModbusPacketPreview(frame, parser, false, answerMessage(100, {"hr100", "hr101"}), previewSourceOf("tcp1"),
                                &host.window, [](const QJsonObject &, const QString &) {});
        auto *dialog = host.dialog("modbusPacketPreview");
        QVERIFY(dialog);
        QCOMPARE(bodyTexts(dialog), QStringList{"报文尚不完整或校验未通过"});
        // Searches by the Qt base class, so a table of a derived type would be found as well.
        QVERIFY(!dialog->findChild<QTableWidget *>());
        QVERIFY(!dialog->findChild<FrameBytesView *>());
        QVERIFY(!dialog->findChild<BitMapView *>());
        QVERIFY(!dialog->findChild<QPushButton *>("saveReceivedField"));
    }

    void packetSaveHandsTheRowOverAfterTheDialogClosed()
    {
        PreviewHost host;
        QList<SavedPacket> saved;
        // Declared before the open call because the callback captures it by reference. It is
        // filled in only afterwards, which is early enough, as the callback runs on the save
        // click.
        QPointer<AppDialog> dialog;
        openModbusPacketPreview(hexBytes("01 03 04 00 0A 00 14 DA 3E"), "modbus_rtu", false, answerMessage(100, {"hr100", "hr101"}),
                                previewSourceOf("tcp1"), &host.window,
                                [&](const QJsonObject &binding, const QString &label) {
                                    // Records visibility at the moment of the call. The null test
                                    // comes first, since the dialog may already be deleted by
                                    // then.
                                    saved.append({binding, label, dialog && dialog->isVisible()});
                                });
        dialog = host.dialog("modbusPacketPreview");
        auto *table = dialog->findChild<LumoraQt::TableWidget *>();
        auto *save = dialog->findChild<QPushButton *>("saveReceivedField");
        QVERIFY(save);
        QCOMPARE(save->text(), QStringLiteral("将所选字段保存为数据点"));
        // Index 0 puts the save button ahead of the close button in the row.
        QCOMPARE(dialog->buttonLayout()->indexOf(save), 0);
        QVERIFY(save->isEnabled());
        // The button follows the selection: row 1 has no binding and disables it, row 4 has one
        // and enables it again.
        table->setCurrentCell(1, 0);
        QVERIFY(!save->isEnabled());
        table->setCurrentCell(4, 0);
        QVERIFY(save->isEnabled());
        save->click();
        // A second click before the event loop runs must not save twice. The button still exists
        // here, because the dialog is deleted later, while QTRY_VERIFY processes events.
        save->click();
        QTRY_VERIFY(!dialog);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().label, QStringLiteral("HR101"));
        QCOMPARE(saved.first().binding.value("mbRegIndex").toInt(), 101);
        QCOMPARE(saved.first().binding.value("sourceEndpoint").toString(), QString());
        // toString() also gives an empty text for a missing key, so the line above cannot tell the
        // two apart. Modbus bindings keep the key with an empty value; CAN bindings leave it out.
        QVERIFY(saved.first().binding.contains("sourceEndpoint"));
        QVERIFY(!saved.first().dialogVisible);
    }

    // Each row removes just one of the two conditions, so each is shown to be enough to drop the
    // button.
    void noSaveButtonWithoutCallbackOrLink_data()
    {
        QTest::addColumn<bool>("callback");
        QTest::addColumn<QString>("link");
        QTest::newRow("no callback") << false << "tcp1";
        QTest::newRow("no link id") << true << "";
    }

    void noSaveButtonWithoutCallbackOrLink()
    {
        QFETCH(bool, callback);
        QFETCH(QString, link);
        PreviewHost host;
        // Stays empty unless the row asks for a callback, and an empty function is how a caller
        // says that it does not take packets.
        PacketSaveCallback onPacket;
        if (callback)
            onPacket = [](const QJsonObject &, const QString &) {};
        openModbusPacketPreview(hexBytes("01 03 04 00 0A 00 14 DA 3E"), "modbus_rtu", false, answerMessage(100, {"hr100", "hr101"}),
                                previewSourceOf(link), &host.window, onPacket);
        openCanPacketPreview(dataCanFrame(0x123, hexBytes("10 20")), inlineSet(kInlineAB), previewSourceOf(link), &host.window,
                             onPacket);
        // Both dialogs must exist, or the search for the button would pass for the wrong reason.
        QVERIFY(host.dialog("modbusPacketPreview"));
        QVERIFY(host.dialog("canPacketPreview"));
        QVERIFY(!host.window.findChild<QPushButton *>("saveReceivedField"));
    }

    void canInlineSignalsDecodeAndLink()
    {
        PreviewHost host;
        openCanPacketPreview(dataCanFrame(0x123, hexBytes("10 20")), inlineSet(kInlineAB), previewSourceOf("can0"), &host.window,
                             [](const QJsonObject &, const QString &) {});
        auto *dialog = host.dialog("canPacketPreview");
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("CAN 报文试解析 · 0x123"));
        QCOMPARE(dialog->preferredSize(), QSize(960, 560));
        QCOMPARE(dialog->findChild<LumoraQt::PlainTextEdit *>()->toPlainText(), Can::frameLine(dataCanFrame(0x123, hexBytes("10 20"))));
        auto *table = dialog->findChild<LumoraQt::TableWidget *>();
        QCOMPARE(table->accessibleName(), QStringLiteral("信号列表"));
        QCOMPARE(table->columnCount(), 4);
        QCOMPARE(tableColumnTexts(table, 0), (QStringList{"A", "B"}));
        QCOMPARE(tableColumnTexts(table, 1), (QStringList{"0", "8"}));
        QCOMPARE(tableColumnTexts(table, 2), (QStringList{"8", "8"}));
        // The unit follows the value after a space; B has no unit and gets no trailing space.
        QCOMPARE(tableColumnTexts(table, 3), (QStringList{"16 V", "32"}));
        QVERIFY(table->columnWidth(0) >= 175 && table->columnWidth(0) <= 270);
        QVERIFY(table->columnWidth(1) >= 68 && table->columnWidth(2) >= 68);
        QCOMPARE(bodyTexts(dialog), QStringList());
        // Inline signals have no message name, so the identifier takes its place in the key. No
        // endpoint was given, and the binding has no entry for it.
        const QJsonObject expected{{"parseMode", "CAN 信号名称"}, {"key", "0x123.A"}, {"sourceCardId", "can0"}};
        QCOMPARE(bindingOf(table, 0), expected);
        // Compares with the shared key function, so that the key a dialog saves and the key built
        // elsewhere for the same signal stay equal.
        QCOMPARE(bindingOf(table, 1).value("key").toString(), inlineSignalKey(CanId{0x123, false}, "B"));

        auto *bits = dialog->findChild<BitMapView *>("canPacketBits");
        QVERIFY(bits);
        QCOMPARE(table->currentRow(), 0);
        // A is selected on opening and covers bits 0 to 7. Bit 8 is the first bit of B and must
        // stay unmarked.
        for (int bit = 0; bit < 8; ++bit)
            QCOMPARE(bitBrush(bits, bit).color(), frameByteColor(FrameByteKind::Field, 1));
        QCOMPARE(bitBrush(bits, 8).style(), Qt::NoBrush);
        QTRY_VERIFY(bits->isVisible());
        // Bit 3 belongs to the signal already selected, so the row stays 0. Bit 9 lies in B's
        // range, 8 to 15, and moves it to 1.
        clickBit(bits, 3);
        QCOMPARE(table->currentRow(), 0);
        clickBit(bits, 9);
        QCOMPARE(table->currentRow(), 1);
        QCOMPARE(bitBrush(bits, 9).color(), frameByteColor(FrameByteKind::Field, 1));
        QCOMPARE(bitBrush(bits, 0).style(), Qt::NoBrush);
    }

    void canDbcMessageSavesItsQualifiedKey()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("bus.dbc");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The DBC gives the identifier in decimal: 512 is the 0x200 of the frame below. The
        // message is declared with 8 bytes, which is why that payload is filled up with zeros.
        file.write("VERSION \"\"\n\nBO_ 512 Msg: 8 ECU\n"
                   " SG_ A : 0|8@1+ (1,0) [0|255] \"V\" ECU\n"
                   " SG_ B : 8|8@1+ (1,0) [0|255] \"\" ECU\n");
        // Closing writes out the buffered text; the loader opens the file by its path and could
        // otherwise find it empty.
        file.close();
        QString error;
        CanDatabasePtr database = Dbc::loadShared(path, &error);
        QVERIFY2(database, qPrintable(error));
        auto set = CanSignalSet::build(database, QString(), &error);
        QVERIFY2(set, qPrintable(error));

        PreviewHost host;
        QList<SavedPacket> saved;
        openCanPacketPreview(dataCanFrame(0x200, hexBytes("10 20 00 00 00 00 00 00")), std::make_shared<const CanSignalSet>(*set),
                             previewSourceOf("can0", "vcan0"), &host.window,
                             [&](const QJsonObject &binding, const QString &label) { saved.append({binding, label}); });
        auto *dialog = host.dialog("canPacketPreview");
        auto *table = dialog->findChild<LumoraQt::TableWidget *>();
        QCOMPARE(tableColumnTexts(table, 3), (QStringList{"16 V", "32"}));
        // Here the message has a name, so the key is Msg.A and not built from the identifier. The
        // endpoint is present because the source names one.
        const QJsonObject expected{{"parseMode", "CAN 信号名称"}, {"key", "Msg.A"}, {"sourceCardId", "can0"},
                                   {"sourceEndpoint", "vcan0"}};
        QCOMPARE(bindingOf(table, 0), expected);
        QPointer<AppDialog> guard(dialog);
        // No row is chosen first: the dialog opens with signal A selected, so the click saves A.
        dialog->findChild<QPushButton *>("saveReceivedField")->click();
        QTRY_VERIFY(!guard);
        QCOMPARE(saved.size(), 1);
        // The label is the bare signal name, while the key in the binding carries the message name
        // as well.
        QCOMPARE(saved.first().label, QStringLiteral("A"));
        QCOMPARE(saved.first().binding, expected);
    }

    void canFramesWithoutSignalsShowWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("withSet");
        QTest::addColumn<bool>("bitMap");
        QTest::addColumn<QStringList>("notes");
        // The signal set is present and defines this identifier, so the note comes from the kind
        // of frame and not from a missing definition.
        QTest::newRow("remote frame") << "remote" << true << false << QStringList{"远程帧或错误帧没有可解析的数据"};
        QTest::newRow("error frame") << "error" << true << false << QStringList{"远程帧或错误帧没有可解析的数据"};
        QTest::newRow("no signal set") << "data" << false << true << QStringList{"该报文 ID 没有信号定义"};
        QTest::newRow("identifier without definition") << "other id" << true << true
                                                       << QStringList{"该报文 ID 没有信号定义"};
        // A lone transport segment is not decoded although its identifier has signals. Its bytes
        // are still drawn in the bit map, and no note is shown.
        QTest::newRow("transport segment") << "segment" << true << true << QStringList{};
    }

    void canFramesWithoutSignalsShowWhy()
    {
        QFETCH(QString, kind);
        QFETCH(bool, withSet);
        // 0x124 is not defined in the inline set; the other cases use 0x123, which is.
        CanFrame frame = dataCanFrame(kind == "other id" ? 0x124 : 0x123, hexBytes("10 20"));
        frame.remote = kind == "remote";
        frame.error = kind == "error";
        frame.isoTp = kind == "segment";
        if (frame.remote || frame.error)
            frame.data.clear();
        QFETCH(bool, bitMap);
        QFETCH(QStringList, notes);
        PreviewHost host;
        openCanPacketPreview(frame, withSet ? inlineSet(kInlineAB) : nullptr, previewSourceOf("can0"), &host.window,
                             [](const QJsonObject &, const QString &) {});
        auto *dialog = host.dialog("canPacketPreview");
        QVERIFY(dialog);
        // The bit map and the table exist in each of these cases and are only hidden, so the test
        // asks isHidden() and not whether findChild() returns null.
        QCOMPARE(!dialog->findChild<BitMapView *>("canPacketBits")->isHidden(), bitMap);
        QVERIFY(dialog->findChild<LumoraQt::TableWidget *>()->isHidden());
        QCOMPARE(bodyTexts(dialog), notes);
        QVERIFY(!dialog->findChild<QPushButton *>("saveReceivedField"));
    }

    void canReassembledMessageDecodesLikeAnyFrame()
    {
        CanFrame message = dataCanFrame(0x123, hexBytes("10 20"));
        message.isoTp = true;
        // This count is the one difference from the transport segment above, which is not decoded:
        // a message put together from two frames holds the whole payload and is.
        message.transportFrames = 2;
        PreviewHost host;
        openCanPacketPreview(message, inlineSet(kInlineAB), previewSourceOf("can0"), &host.window, {});
        auto *table = host.dialog("canPacketPreview")->findChild<LumoraQt::TableWidget *>();
        QVERIFY(!table->isHidden());
        QCOMPARE(tableColumnTexts(table, 3), (QStringList{"16 V", "32"}));
    }

    void canEmptyEndpointLeavesNoEndpointKey()
    {
        PreviewHost host;
        openCanPacketPreview(dataCanFrame(0x123, hexBytes("10 20")), inlineSet(kInlineAB), previewSourceOf("can0"), &host.window,
                             [](const QJsonObject &, const QString &) {});
        auto *table = host.dialog("canPacketPreview")->findChild<LumoraQt::TableWidget *>();
        // A missing key and an empty one are different bindings, so the test asks contains() and
        // does not compare the value.
        QVERIFY(!bindingOf(table, 0).contains("sourceEndpoint"));
    }

    void canSignalsWithoutValueShowADash()
    {
        // B lies past the one-byte payload and does not decode.
        PreviewHost host;
        openCanPacketPreview(dataCanFrame(0x123, hexBytes("10")), inlineSet(kInlineAB), previewSourceOf("can0"), &host.window,
                             [](const QJsonObject &, const QString &) {});
        auto *table = host.dialog("canPacketPreview")->findChild<LumoraQt::TableWidget *>();
        QCOMPARE(tableColumnTexts(table, 3).last(), QStringLiteral("—"));
        // B keeps its row, so the user sees that it is defined, but without a value it gets no
        // binding and cannot be saved.
        QVERIFY(!table->item(1, 0)->data(Qt::UserRole).isValid());
    }
};

// Builds real widgets and sends them mouse clicks, so it cannot use the main without a GUI that
// the row tests run on.
TMSL_TEST_MAIN(TestPacketPreview)
#include "tst_packet_preview.moc"
