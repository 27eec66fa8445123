// The transmit frame format editor on the offscreen platform with the real kit and frame views:
// the live framing of the sample (golden frames), CAN limits and FD padding, the apply check that
// frames a probe payload, and the result holding only the changed keys.
#include "designer/frames/transmit_frame_editor.h"

#include "core/protocol/hex_frame.h"
#include "core/text/hex_text.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/language_scope.h"
#include "widgets/frames/frame_bytes_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;
using tmsl::test::ModalDialogDriver;

namespace {

// Gives the frame as spaced upper-case byte pairs, so a failed comparison can be read byte by
// byte.
QString shownFrame(const TransmitFrameFormatDialog &dialog)
{
    return toHexString(dialog.previewFrame());
}

// Builds the page for the pictures. The caller receives the page without a parent and has to
// delete it; the dialog is its child and goes with it.
QWidget *transmitEditorPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    page->resize(1000, 720);
    // Header, length field, checksum and footer are all set, so the diagram has every kind of
    // segment to draw. Both the length field and the start of the checksum sit at offset 2, right
    // after the two header bytes.
    auto *dialog = new TransmitFrameFormatDialog(
        objectFromJson(R"j({"frameHeader":"AA55","frameTail":"55AA",
                 "txFrame":{"lengthOffset":2,"lengthSize":1,"lengthEndian":"大端(BE)","lengthCovers":"数据",
                            "checksum":"CRC16-Modbus","checksumStart":2,"checksumEndian":"小端(LE)"}})j"),
        false, page);
    dialog->show();
    return page;
}

} // namespace

class TransmitFrameEditorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Without stored properties there is no header, footer or rule, so the frame equals the
    // sample. An untouched dialog has to report no changes, or merely opening and applying it
    // would write defaults into the project.
    void defaultsFrameTheSampleAlone()
    {
        TransmitFrameFormatDialog dialog({}, false);
        QCOMPARE(dialog.objectName(), QStringLiteral("transmitFrameFormatEditor"));
        QCOMPARE(dialog.titleLabel()->text(), QStringLiteral("可视化发送帧格式"));
        QCOMPARE(dialog.preferredSize(), QSize(970, 680));
        QCOMPARE(dialog.acceptButton()->text(), QStringLiteral("应用帧格式"));
        QCOMPARE(dialog.sampleEdit()->text(), QStringLiteral("01 02 03"));
        QCOMPARE(dialog.summaryLabel()->text(), QStringLiteral("组帧结果 · 3 字节"));
        // The dialog is not shown in this test, so isVisible would be false for each child.
        // isHidden tells whether the child itself was hidden, which is what the editor decides.
        QVERIFY(!dialog.diagram()->isHidden());
        QVERIFY(dialog.errorLabel()->isHidden());
        QCOMPARE(shownFrame(dialog), QStringLiteral("01 02 03"));
        QVERIFY(dialog.applyCheck());
        QCOMPARE(dialog.changes(), QJsonObject());
    }

    void sampleIsFramedWithTheRules_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("frame");

        QTest::newRow("header and footer") << objectFromJson(R"j({"frameHeader":"AA55","frameTail":"55AA"})j")
                                           << QStringLiteral("AA 55 01 02 03 55 AA");
        // AA + 55 + 01 + 02 + 03 is 0x105, and the one-byte sum keeps 05. It stands before the
        // footer, which is not part of the sum.
        QTest::newRow("sum from byte 0")
            << objectFromJson(R"j({"frameHeader":"AA55","frameTail":"55AA","txFrame":{"checksum":"和校验","checksumStart":0}})j")
            << QStringLiteral("AA 55 01 02 03 05 55 AA");
        // The header fills bytes 0 and 1, so offset 2 puts the length directly after it. It covers
        // the data alone: 03 for three sample bytes, without header, footer or the length byte
        // itself.
        QTest::newRow("length field after the header")
            << objectFromJson(R"j({"frameHeader":"AA55","frameTail":"55AA","txFrame":{"lengthOffset":2,"lengthSize":1,
                        "lengthCovers":"数据"}})j")
            << QStringLiteral("AA 55 03 01 02 03 55 AA");
    }

    void sampleIsFramedWithTheRules()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, frame);
        TransmitFrameFormatDialog dialog(properties, false);
        QCOMPARE(shownFrame(dialog), frame);
        // The count in the summary is that of the whole frame, so it is derived from the expected
        // bytes and not from the sample.
        QCOMPARE(dialog.summaryLabel()->text(),
                 QStringLiteral("组帧结果 · %1 字节").arg(parseHexOrEmpty(frame).size()));
        // The same bytes the sending widget builds.
        QCOMPARE(buildHexFrame(parseHexOrEmpty(u"01 02 03"),
                               parseHexOrEmpty(properties.value("frameHeader").toString()),
                               parseHexOrEmpty(properties.value("frameTail").toString()),
                               properties.value("txFrame").toObject()),
                 std::optional<QByteArray>(parseHexOrEmpty(frame)));
        QVERIFY(dialog.applyCheck());
    }

    // Index 2 of the mode box is the length field. Choosing it has to suggest an offset equal to
    // the header size, 2 for AA55, and to refresh the preview at once. No txFrame was stored, so
    // the full rule object counts as changed.
    void rulesPanelOffersTheHeaderLengthAndRefreshes()
    {
        TransmitFrameFormatDialog dialog(objectFromJson(R"j({"frameHeader":"AA55"})j"), false);
        dialog.findChild<LumoraQt::ComboBox *>(QStringLiteral("txFrame_lengthMode"))->setCurrentIndex(2);
        QCOMPARE(dialog.txFrame(),
                 objectFromJson(R"j({"lengthOffset":2,"lengthSize":1,"lengthEndian":"大端(BE)","lengthCovers":"数据"})j"));
        QCOMPARE(shownFrame(dialog), QStringLiteral("AA 55 03 01 02 03"));
        QCOMPARE(dialog.changes(), objectFromJson(R"j({"txFrame":{"lengthOffset":2,"lengthSize":1,"lengthEndian":"大端(BE)",
                                             "lengthCovers":"数据"}})j"));
    }

    // Classic CAN carries up to 8 bytes and FD up to 64, but FD knows just certain sizes above 8.
    // Nine sample bytes therefore overflow the first and are padded in the second.
    void canFramesKeepToThePayloadLimit()
    {
        const QString nine = QStringLiteral("01 02 03 04 05 06 07 08 09");
        // The stored header is there on purpose: a CAN dialog hides the header and footer fields,
        // must leave AA out of the frame and must not report it as removed.
        TransmitFrameFormatDialog classic(objectFromJson(R"j({"frameHeader":"AA","canFd":false})j"), true);
        QVERIFY(classic.headerEdit()->isHidden());
        QVERIFY(classic.footerEdit()->isHidden());
        classic.sampleEdit()->setText(nine);
        QCOMPARE(classic.summaryLabel()->text(), QStringLiteral("发送数据超出 CAN 帧的载荷上限"));
        QVERIFY(classic.diagram()->isHidden());
        QVERIFY(classic.previewFrame().isEmpty());
        // The probe is empty without rules, so applying is still possible; the header is not CAN's.
        QVERIFY(classic.applyCheck());
        QCOMPARE(classic.changes(), QJsonObject());

        TransmitFrameFormatDialog fd(objectFromJson(R"j({"canFd":true})j"), true);
        fd.sampleEdit()->setText(nine);
        // The next FD size after 8 is 12, so 9 bytes gain three zero bytes.
        QCOMPARE(shownFrame(fd), nine + QStringLiteral(" 00 00 00"));
        QCOMPARE(fd.summaryLabel()->text(), QStringLiteral("组帧结果 · 12 字节"));

        // Rules that push even the smallest frame past 8 bytes cannot be applied.
        TransmitFrameFormatDialog fixed(objectFromJson(R"j({"txFrame":{"fixedLength":9}})j"), true);
        // applyCheck does not look at the sample but at a small probe payload. fixedLength
        // stretches even that to 9 bytes, so no payload could be sent with these rules.
        QVERIFY(!fixed.applyCheck());
        QCOMPARE(fixed.errorLabel()->text(), QStringLiteral("发送数据超出 CAN 帧的载荷上限"));
        QVERIFY(!fixed.errorLabel()->isHidden());
    }

    void refusedRulesShowTheBuildersText()
    {
        // Bytes 0 and 1 belong to the header AA55, so a length field at offset 1 would fall inside
        // it.
        const QJsonObject properties = objectFromJson(R"j({"frameHeader":"AA55","txFrame":{"lengthOffset":1}})j");
        QString expected;
        // The wording is taken from the builder itself, so the test checks that the dialog passes
        // the reason on and does not break when the text changes. The check that it is not empty
        // keeps the comparisons below from passing with two empty strings.
        QVERIFY(!buildHexFrame(parseHexOrEmpty(u"01 02 03"), parseHexOrEmpty(u"AA55"), {},
                               properties.value("txFrame").toObject(), &expected));
        QVERIFY(!expected.isEmpty());
        TransmitFrameFormatDialog dialog(properties, false);
        QCOMPARE(dialog.summaryLabel()->text(), expected);
        QVERIFY(dialog.diagram()->isHidden());
        QVERIFY(!dialog.applyCheck());
        QCOMPARE(dialog.errorLabel()->text(), expected);
        QVERIFY(!dialog.errorLabel()->isHidden());
        // The next refresh hides the error again.
        dialog.sampleEdit()->setText(QStringLiteral("01"));
        // The error belongs to the last attempt to apply. Once the input is edited, it would
        // describe a state that no longer exists.
        QVERIFY(dialog.errorLabel()->isHidden());
    }

    // A bad sample spoils the preview alone, as the sample is not stored, so applying stays
    // possible. A bad header would end up in each frame sent, so it blocks applying.
    void invalidHex_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<bool>("applicable");

        QTest::newRow("sample") << QString() << QStringLiteral("01 0G") << true;
        QTest::newRow("header") << QStringLiteral("AZ") << QStringLiteral("01") << false;
    }

    void invalidHex()
    {
        QFETCH(QString, header);
        QFETCH(QString, sample);
        QFETCH(bool, applicable);
        TransmitFrameFormatDialog dialog({}, false);
        dialog.headerEdit()->setText(header);
        dialog.sampleEdit()->setText(sample);
        const QString text = QStringLiteral("示例载荷、帧头或帧尾含有无效的 HEX 字符");
        QCOMPARE(dialog.summaryLabel()->text(), text);
        QVERIFY(dialog.diagram()->isHidden());
        // applyCheck fills the error label, so it has to run before the label is read. The summary
        // shows the same text in both cases; the error label shows it just when applying is
        // refused.
        QCOMPARE(dialog.applyCheck(), applicable);
        QCOMPARE(dialog.errorLabel()->text(), applicable ? QString() : text);
    }

    // Both offsets still fit a signed 32-bit integer, but a probe long enough to reach them would
    // take about 2 GB. The check has to refuse with some text instead of building it; which text
    // is left open.
    void hugeStoredOffsetsProbeABoundedPayload()
    {
        TransmitFrameFormatDialog dialog(objectFromJson(R"j({"txFrame":{"lengthOffset":2000000000,"checksum":"异或",
                                                  "checksumStart":2000000000}})j"),
                                         false);
        QVERIFY(!dialog.applyCheck());
        QVERIFY(!dialog.errorLabel()->text().isEmpty());
    }

    // Three outcomes are kept apart: an empty object means accepted with nothing to store, an
    // object holds the changed keys, and no value means cancelled, whatever was typed before.
    void resultHoldsOnlyTheChangedKeys_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<std::optional<QJsonObject>>("result");

        // The sample is a help for the preview and not a property, so editing it and accepting
        // yields an empty object.
        QTest::newRow("sample only") << QStringLiteral("transmitFrameSample") << true
                                     << std::optional<QJsonObject>(QJsonObject());
        QTest::newRow("footer") << QStringLiteral("transmitFrameFooter") << true
                                << std::optional<QJsonObject>(objectFromJson(R"j({"frameTail":"0D0A"})j"));
        QTest::newRow("cancel after edits") << QStringLiteral("transmitFrameFooter") << false
                                            << std::optional<QJsonObject>();
    }

    void resultHoldsOnlyTheChangedKeys()
    {
        QFETCH(QString, edit);
        QFETCH(bool, accept);
        QFETCH(std::optional<QJsonObject>, result);
        QWidget window;
        window.resize(1000, 720);
        window.show();
        // Has to be set up before the call below, which blocks until its dialog is closed. The
        // lambda runs while the dialog is open and closes it, by accept or cancel as the row asks.
        ModalDialogDriver driver([&](QDialog *dialog) {
            auto *line = dialog->findChild<LumoraQt::LineEdit *>(edit);
            QVERIFY(line);
            line->setText(QStringLiteral("0D0A"));
            QVERIFY(accept ? tmsl::test::acceptDialog(dialog) : tmsl::test::cancelDialog(dialog));
        });
        const std::optional<QJsonObject> answer =
            editTransmitFrameFormat(objectFromJson(R"j({"frameHeader":"AA55","frameTail":"55AA"})j"), false, &window);
        // A failed QVERIFY in the lambda leaves the lambda and not this test, so the driver is
        // asked here whether the dialog was really answered.
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        // The header AA55 was not edited and is therefore missing from the result, even though it
        // was passed in.
        QCOMPARE(answer, result);
    }

    void refusedApplyKeepsTheDialogOpen()
    {
        QWidget window;
        window.resize(1000, 720);
        window.show();
        // Recorded while the dialog is open and checked after the call, when the dialog can no
        // longer be asked.
        bool stayedOpen = false;
        ModalDialogDriver driver([&](QDialog *dialog) {
            // Pressing accept succeeds even though the rules are refused. The dialog then has to
            // stay visible with its error shown, and the cancel below is what ends the modal call.
            QVERIFY(tmsl::test::acceptDialog(dialog));
            stayedOpen = dialog->isVisible()
                         && !dialog->findChild<QWidget *>(QStringLiteral("transmitFrameError"))->isHidden();
            QVERIFY(tmsl::test::cancelDialog(dialog));
        });
        const auto answer =
            editTransmitFrameFormat(objectFromJson(R"j({"frameHeader":"AA55","txFrame":{"lengthOffset":1}})j"), false, &window);
        QVERIFY(driver.answered());
        QVERIFY(stayedOpen);
        QVERIFY(!answer);
    }

    void englishTexts()
    {
        // Created before the dialog, whose texts are set up in its constructor, and kept as a
        // named object so that English lasts to the end of the test.
        const tmsl::test::LanguageScope english(QStringLiteral("en_US"));
        TransmitFrameFormatDialog dialog(objectFromJson(R"j({"txFrame":{"fixedLength":9}})j"), true);
        QCOMPARE(dialog.titleLabel()->text(), QStringLiteral("Visual transmit frame editor"));
        QCOMPARE(dialog.acceptButton()->text(), QStringLiteral("Apply frame format"));
        dialog.sampleEdit()->setText(QStringLiteral("0G"));
        QCOMPARE(dialog.summaryLabel()->text(),
                 QStringLiteral("The sample payload, header, or footer contains invalid HEX"));
        // Two different faults are present: the summary reports the bad sample 0G, while applying
        // ignores the sample and fails on fixedLength 9, which exceeds the 8 bytes of a CAN frame.
        QVERIFY(!dialog.applyCheck());
        QCOMPARE(dialog.errorLabel()->text(), QStringLiteral("Payload exceeds the CAN frame limit"));
        auto *lengthMode = dialog.findChild<LumoraQt::ComboBox *>(QStringLiteral("txFrame_lengthMode"));
        QCOMPARE(lengthMode->itemText(2), QStringLiteral("Length field"));
        QVERIFY(dialog.findChild<LumoraQt::BodyLabel *>()->parentWidget());
        QStringList labels;
        // These labels are found by their text, so all of them are collected first and their order
        // does not matter.
        for (const auto *label : dialog.findChildren<LumoraQt::BodyLabel *>())
            labels.append(label->text());
        QVERIFY(labels.contains(QStringLiteral("Length rule")));
        QVERIFY(labels.contains(QStringLiteral("Offsets count from byte 0 of the frame.")));
        // Lowers the fixed length from 9 to 4, within the CAN limit. The four sample bytes then
        // fill the frame exactly, which leads to the summary for a valid frame.
        dialog.findChild<LumoraQt::SpinBox *>(QStringLiteral("txFrame_fixedLength"))->setValue(4);
        dialog.sampleEdit()->setText(QStringLiteral("01 02 03 04"));
        QCOMPARE(dialog.summaryLabel()->text(), QStringLiteral("Assembled frame · 4 bytes"));
    }

    void picturesInBothThemes()
    {
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        const int problems = LumoraQt::test::writeGalleryPictures(
            "transmit_frame_editor", folder, {{QStringLiteral("transmit_frame_editor"), &transmitEditorPage}});
        // The theme manager is shared by the whole process. Light is restored before the checks,
        // because a failing QCOMPARE returns at once and would leave the theme set by the pictures
        // to whatever runs next.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        QCOMPARE(problems, 0);
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("transmit_frame_editor-dark.png"))));
    }
};

TMSL_TEST_MAIN(TransmitFrameEditorTest)

#include "tst_transmit_frame_editor.moc"
