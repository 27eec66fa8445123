// The send preview dialog: the target line with its notes and problems, and the sample editors of
// each widget type recomputing the encoded command.
#include "designer/properties/command_preview_dialog.h"

#include "core/can/dbc.h"
#include "core/catalog/widget_meta.h"
#include "core/encoder/command_encoder.h"
#include "core/encoder/frame_template_rules.h"
#include "core/encoder/manual_command.h"
#include "core/text/line_input.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/command_preview_text.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/scroll/scroll_area.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "runtime/app_dialog.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/language_scope.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A DBC file writes message ids in decimal: 2016 is 0x7E0, the request side of the "7E0:7E8" rule
// used below. The message name Request is what the tests put in canId.
const QByteArray kPreviewDbc = "VERSION \"\"\n\n"
                               "BO_ 2016 Request: 8 ECU\n"
                               " SG_ Service : 0|8@1+ (1,0) [0|255] \"\" ECU\n";

// Builds a classic CAN source for the card can1 with the one-message database above. If parsing
// fails, the signal set keeps its default value and the function still returns a source.
CanPreviewSource previewCanSource(const QString &isoTp)
{
    CanPreviewSource source;
    source.cardId = QStringLiteral("can1");
    source.canFd = false;
    QString error;
    const std::optional<CanDatabase> database = Dbc::parse(kPreviewDbc, &error);
    if (database)
        source.signalSet = CanSignalSet::build(std::make_shared<const CanDatabase>(*database), QString(), &error);
    // An empty string leaves the rules at their default, which is how the "no rules match any id"
    // row gets a source without ISO-TP pairing.
    if (!isoTp.isEmpty())
        source.isoTpRules = IsoTp::Rules::parse(isoTp);
    return source;
}

// A target with neither a problem nor the blocked flag set, so the label starts with "dev1" and
// any notes are appended to it.
CommandTargetPreview fineTarget()
{
    CommandTargetPreview target;
    target.connection = QStringLiteral("dev1");
    target.text = QStringLiteral("dev1");
    return target;
}

// A scene item of the type, the type's defaults overlaid with the properties, and a window the
// dialog opens over.
struct PreviewBench {
    // Members are destroyed in reverse order, so the window goes before the scene. The destructor
    // body runs ahead of both and removes the dialog first.
    DesignScene scene;
    QWidget window;
    // Set by open() and handed to the scene; the bench itself never deletes it. Tests read its
    // properties to get the full set, defaults included.
    CanvasItem *item = nullptr;
    // A QPointer turns null by itself once the dialog is destroyed. A test can therefore watch for
    // the deletion, and the destructor cannot delete the same dialog twice.
    QPointer<AppDialog> dialog;

    PreviewBench()
    {
        window.resize(900, 700);
        window.show();
    }
    // Deletes a dialog that a test left open while the item, scene and window still exist. When
    // the dialog has already deleted itself the pointer is null, and deleting null does nothing.
    ~PreviewBench() { delete dialog.data(); }

    // Puts a new item in the scene and opens the preview for it, with the same merged values given
    // to both. Call it once per bench: a second call would overwrite the item and dialog pointers,
    // and the destructor would then delete only the later dialog.
    AppDialog *open(const QString &type, const QJsonObject &properties, const CommandTargetPreview &target,
                    const QList<CanPreviewSource> &sources = {}, const CommandInputSamples &samples = {},
                    const QJsonObject &enumTables = {}, const QJsonObject &frameTemplates = {})
    {
        // A mistyped widget type ends the whole test program through qFatal, because the lookup
        // result is dereferenced right after.
        const WidgetMeta *meta = WidgetRegistry::instance().find(type);
        if (!meta)
            qFatal("unknown widget type %s", qPrintable(type));
        // Insert replaces a value whole and does not merge it: "options": [] really leaves a
        // widget with no options, whatever list the type's defaults hold. Keys a test leaves out
        // keep their default.
        QJsonObject values = meta->newWidgetProperties();
        for (auto it = properties.begin(); it != properties.end(); ++it)
            values.insert(it.key(), it.value());
        item = new CanvasItem(type, values, QStringLiteral("w1"), QDir::currentPath());
        scene.addItem(item);
        dialog = openCommandPreview(*item, sources, target, samples, &window, values, frameTemplates, enumTables);
        return dialog;
    }
    QString label() const
    {
        // The placeholder text turns a missing label into a readable comparison failure where a
        // null pointer would crash the test.
        auto *target = dialog->findChild<LumoraQt::BodyLabel *>(QStringLiteral("commandPreviewTarget"));
        return target ? target->text() : QStringLiteral("<no label>");
    }
    LumoraQt::PlainTextEdit *output() const
    {
        // Null when the dialog has no output box. The blocked broadcast test relies on that;
        // outputText() covers it with a placeholder.
        return dialog->findChild<LumoraQt::PlainTextEdit *>(QStringLiteral("commandPreviewOutput"));
    }
    QString outputText() const { return output() ? output()->toPlainText() : QStringLiteral("<no output>"); }
};

} // namespace

// Where a command is expected, the tests compute it by calling the encoder themselves with the
// scene item's properties. They check which encoder call the dialog makes and with what input, and
// stay valid if the encoded format changes.
class TestCommandPreviewDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() before each test function and each data row, so the shared theme manager
    // starts from Light every time.
    void init() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    // Its button closes the dialog: "Close" in English, not the "Off" of a switch.
    void theDialogClosesAndDeletesItself_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("close");
        QTest::newRow("Chinese") << QStringLiteral("zh_CN") << QStringLiteral("关闭");
        QTest::newRow("English") << QStringLiteral("en_US") << QStringLiteral("Close");
    }
    // Walks through the dialog's life: visible on opening, one button showing, then closed and
    // destroyed by a click on that button.
    void theDialogClosesAndDeletesItself()
    {
        QFETCH(QString, language);
        // Declared before the bench so that the language is in force when the dialog builds its
        // texts, and is given up only after the bench is gone.
        const test::LanguageScope scope(language);
        PreviewBench bench;
        AppDialog *dialog = bench.open(QStringLiteral("PushButton"), objectFromJson(R"({"commandMode": "文本"})"), fineTarget());
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->objectName(), QStringLiteral("commandPreviewDialog"));
        QCOMPARE(dialog->preferredSize(), QSize(580, 390));
        QTEST(dialog->yesButton()->text(), "close");
        // The cancel button exists in the dialog but stays hidden, so the lookup has to find it
        // before its visibility can be checked.
        QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("appDialogCancel"))->isVisible());
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        // WA_DeleteOnClose deletes through the event loop, not inside the click. QTRY_VERIFY keeps
        // processing events until the QPointer becomes null or the wait times out.
        QTRY_VERIFY(!bench.dialog);
    }

    // The waiting reply and the 200 ms interval would each add a note to a usable target. The
    // label must equal the problem text alone, there is no output box, and the dialog opens at 540
    // x 215 where the normal one is 580 x 390.
    void aBlockedBroadcastShowsOnlyTheRedProblem()
    {
        PreviewBench bench;
        CommandTargetPreview target;
        target.connection = QStringLiteral("@all");
        target.problem = QStringLiteral("广播不能等待回复");
        target.blocked = true;
        AppDialog *dialog = bench.open(QStringLiteral("PushButton"),
                                       objectFromJson(R"({"commandMode": "文本", "waitForReply": true, "sendIntervalMs": 200})"),
                                       target);
        QCOMPARE(dialog->preferredSize(), QSize(540, 215));
        QCOMPARE(bench.label(), target.problem);
        auto *label = dialog->findChild<LumoraQt::BodyLabel *>(QStringLiteral("commandPreviewTarget"));
        // Both colours are read from the label directly, because init() selects the light theme
        // and the dark one would otherwise go unchecked.
        QCOMPARE(label->lightColor(), QColor(QStringLiteral("#c42b1c")));
        QCOMPARE(label->darkColor(), QColor(QStringLiteral("#ff99a4")));
        QVERIFY(label->wordWrap());
        QVERIFY(!bench.output());
    }

    // XYZ is not a hexadecimal id, so the encoder's own error becomes the output. The blocked flag
    // is set here too, but without a problem text, and the output box still appears.
    void aBadReplyIdIsTheOutputWithoutEditors()
    {
        PreviewBench bench;
        const QJsonObject properties = objectFromJson(R"({"commandMode": "CAN", "canId": "123", "commandTemplate": "{p1}",
            "waitForReply": true, "replyCanId": "XYZ", "commandInputs": [{"inputId": "in1", "variable": "p1"}]})");
        QString error;
        // Confirms first that the encoder refuses these properties and gives a reason; the output
        // is compared with that text later.
        QVERIFY(!CommandEncoder::replyExpectation(properties, &error));
        QVERIFY(!error.isEmpty());
        // A sample for in1 is supplied on purpose: the missing editors must come from the bad
        // reply id, not from a lack of samples.
        const CommandInputSamples samples{{QStringLiteral("in1"), CommandInputSample{5, QStringLiteral("In"), {}}}};
        CommandTargetPreview blocked = fineTarget();
        blocked.blocked = true;
        AppDialog *dialog = bench.open(QStringLiteral("PushButton"), properties, blocked, {}, samples);
        QCOMPARE(bench.outputText(), error);
        QVERIFY(dialog->findChildren<QLineEdit *>().isEmpty());
        QVERIFY(!dialog->findChild<LumoraQt::ScrollArea *>());
        QCOMPARE(bench.label(), QStringLiteral("dev1"));
    }

    // The expected label is the target text followed by the notes, joined with " · ".
    void notesFollowTheTarget_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("isoTp");
        QTest::addColumn<QString>("label");

        // The closing note about reading current values each round appears only when a periodic
        // send also has inputs; the next row has the same interval without them.
        QTest::newRow("periodic with inputs reads them each round")
            << QStringLiteral("PushButton")
            << QByteArray(R"({"commandMode": "文本", "sendIntervalMs": 200, "commandTemplate": "{p1}",
                             "commandInputs": [{"inputId": "in1", "variable": "p1"}]})")
            << QString() << QStringLiteral("dev1 · 手动周期 200 ms · 每轮取当前值");
        QTest::newRow("periodic without inputs")
            << QStringLiteral("PushButton") << QByteArray(R"({"commandMode": "文本", "sendIntervalMs": 200})")
            << QString() << QStringLiteral("dev1 · 手动周期 200 ms");
        // An explicit reply id is shown with a 0x prefix, and the timeout is the configured 300
        // ms. The rows that set no timeout expect 1000 ms.
        QTest::newRow("a reply frame id")
            << QStringLiteral("PushButton")
            << QByteArray(R"({"commandMode": "CAN", "canId": "7E0", "waitForReply": true, "replyCanId": "7E8",
                             "replyTimeoutMs": 300})")
            << QString() << QStringLiteral("dev1 · 等待回复 300 ms · 回复报文 ID 0x7E8");
        // canId is a message name here. It resolves through the database to 2016, which is 0x7E0,
        // and the rule 7E0:7E8 pairs that with a response id. The next row has identical
        // properties and differs only in having no rules.
        QTest::newRow("ISO-TP rules pair the request")
            << QStringLiteral("PushButton")
            << QByteArray(R"({"commandMode": "CAN", "canId": "Request", "waitForReply": true})")
            << QStringLiteral("7E0:7E8") << QStringLiteral("dev1 · 等待回复 1000 ms · 自动匹配 ISO-TP 响应 ID");
        QTest::newRow("no rules match any id")
            << QStringLiteral("PushButton")
            << QByteArray(R"({"commandMode": "CAN", "canId": "Request", "waitForReply": true})")
            << QString() << QStringLiteral("dev1 · 等待回复 1000 ms · 匹配任意 CAN ID");
        // Outside CAN mode there is no frame id to match, so the note ends after the waiting time.
        QTest::newRow("other sends only wait")
            << QStringLiteral("PushButton") << QByteArray(R"({"commandMode": "文本", "waitForReply": true})")
            << QString() << QStringLiteral("dev1 · 等待回复 1000 ms");
    }
    void notesFollowTheTarget()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, properties);
        QFETCH(QString, isoTp);
        PreviewBench bench;
        // The CAN source is passed for the text rows as well, which shows that it adds nothing to
        // their labels.
        bench.open(type, QJsonDocument::fromJson(properties).object(), fineTarget(), {previewCanSource(isoTp)});
        QTEST(bench.label(), "label");
        QVERIFY(bench.output());
    }

    // A problem without the blocked flag is the middle case: the 200 ms note disappears from the
    // label, but the command is still previewed.
    void aTargetProblemHidesTheNotes()
    {
        PreviewBench bench;
        CommandTargetPreview target;
        target.problem = QStringLiteral("请选择目标设备");
        bench.open(QStringLiteral("PushButton"), objectFromJson(R"({"commandMode": "文本", "sendIntervalMs": 200,
                                                          "command": "GO"})"),
                   target);
        QCOMPARE(bench.label(), target.problem);
        QVERIFY(bench.output());
    }

    // With nothing to choose, the box reports index -1 and the output asks for options instead of
    // encoding an empty selection.
    void aComboBoxWithoutOptionsAsksForThem()
    {
        PreviewBench bench;
        AppDialog *dialog = bench.open(QStringLiteral("ComboBox"), objectFromJson(R"({"commandMode": "文本", "options": []})"),
                                       fineTarget());
        auto *box = dialog->findChild<LumoraQt::ComboBox *>();
        QVERIFY(box);
        QCOMPARE(box->count(), 0);
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->accessibleName(), QStringLiteral("示例选项"));
        QCOMPARE(bench.outputText(), QStringLiteral("请先配置选项"));
    }

    // Index 7 is out of range for two options, so the preview falls back to the first. The second
    // option has a label but no value, and the expected text takes it as selectionOptions() reads
    // it.
    void aComboBoxPreviewsTheChosenOption()
    {
        PreviewBench bench;
        const QJsonObject properties = objectFromJson(R"({"commandMode": "文本", "currentIndex": 7,
                                                "options": [{"label": "低", "value": "L"}, {"label": "高"}]})");
        AppDialog *dialog = bench.open(QStringLiteral("ComboBox"), properties, fineTarget());
        auto *box = dialog->findChild<LumoraQt::ComboBox *>();
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(box->count(), 2);
        const QList<CommandEncoder::SelectionOption> options
            = CommandEncoder::selectionOptions(properties.value(QStringLiteral("options")).toArray());
        // The item's properties are used because they include the type's defaults; the short
        // object above would leave those out.
        const QJsonObject sent = bench.item->properties;
        QCOMPARE(bench.outputText(),
                 previewText(CommandEncoder::selectionFromProperties(sent, options.at(0), {}), QStringLiteral("文本"), {},
                             true, nullptr));
        // The output is compared straight after the change, without running the event loop, so the
        // recomputation has to happen inside the signal.
        box->setCurrentIndex(1);
        QCOMPARE(bench.outputText(),
                 previewText(CommandEncoder::selectionFromProperties(sent, options.at(1), {}), QStringLiteral("文本"), {},
                             true, nullptr));
    }

    // Each row rules out another way of rounding: truncation would turn 0.6 into 0, floor(x + 0.5)
    // would turn -0.5 into 0, and rounding halves to even would turn 2.5 into 2.
    void spinBoundsRoundHalfAwayFromZero_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<int>("boxMinimum");
        QTest::newRow("0.6") << 0.6 << 1;
        QTest::newRow("-0.5") << -0.5 << -1;
        QTest::newRow("2.5") << 2.5 << 3;
    }
    void spinBoundsRoundHalfAwayFromZero()
    {
        QFETCH(double, minimum);
        PreviewBench bench;
        QJsonObject properties = objectFromJson(R"({"commandMode": "文本", "maximum": 50, "value": 0})");
        properties.insert(QStringLiteral("minimum"), minimum);
        // The whole-number mode gives a SpinBox, whose bounds are integers, so a fractional
        // minimum has to be rounded. The decimal mode in a later test gives a DoubleSpinBox.
        properties.insert(QStringLiteral("numberMode"), QStringLiteral("整数"));
        AppDialog *dialog = bench.open(QStringLiteral("SpinBox"), properties, fineTarget());
        auto *box = dialog->findChild<LumoraQt::SpinBox *>();
        QVERIFY(box);
        QTEST(box->minimum(), "boxMinimum");
        QCOMPARE(box->maximum(), 50);
        QCOMPARE(box->accessibleName(), QStringLiteral("示例值"));
    }

    // One unusable bound must not discard the other: the maximum of 20 still applies, and the
    // minimum must still admit zero or less.
    void aNotANumberBoundKeepsTheControlLimit()
    {
        PreviewBench bench;
        QJsonObject properties = objectFromJson(R"({"commandMode": "文本", "numberMode": "整数", "maximum": 20})");
        // JSON text has no spelling for NaN, so the value is inserted from code.
        properties.insert(QStringLiteral("minimum"), std::numeric_limits<double>::quiet_NaN());
        AppDialog *dialog = bench.open(QStringLiteral("SpinBox"), properties, fineTarget());
        auto *box = dialog->findChild<LumoraQt::SpinBox *>();
        QVERIFY(box);
        QVERIFY(box->minimum() <= 0);
        QCOMPARE(box->maximum(), 20);
    }

    // The number is encoded as if it had been typed: 1.5 is passed as "1.5" and -2.0 as "-2",
    // without a trailing zero even though the box shows one decimal.
    void aNumberValueGoesThroughTheTypedPath()
    {
        PreviewBench bench;
        const QJsonObject properties = objectFromJson(R"({"commandMode": "文本", "numberMode": "小数", "decimals": 1,
                                                "minimum": -5, "maximum": 5, "value": 1.5, "commandTemplate": "V={value}"})");
        AppDialog *dialog = bench.open(QStringLiteral("SpinBox"), properties, fineTarget());
        auto *box = dialog->findChild<LumoraQt::DoubleSpinBox *>();
        QVERIFY(box);
        QCOMPARE(box->decimals(), 1);
        const QJsonObject sent = bench.item->properties;
        const auto expected = [&sent](const QString &text) {
            return previewText(CommandEncoder::encode(sent, text, nullptr, {}), QStringLiteral("文本"), {}, true, nullptr);
        };
        QCOMPARE(bench.outputText(), expected(QStringLiteral("1.5")));
        box->setValue(-2.0);
        QCOMPARE(bench.outputText(), expected(QStringLiteral("-2")));
    }

    // Text made only of spaces counts as no value. It brings up the prompt and does not mark the
    // field as an error.
    void aPlainLineEditAsksForAValue()
    {
        PreviewBench bench;
        AppDialog *dialog = bench.open(QStringLiteral("LineEdit"), objectFromJson(R"({"commandMode": "文本", "text": "  "})"),
                                       fineTarget());
        QVERIFY(!dialog->findChild<LumoraQt::LineEdit *>()->isError());
        QCOMPARE(bench.outputText(), QStringLiteral("请输入示例值"));
    }

    // Follows one field from refused to accepted to empty. The expected messages come from
    // LineInputRules, so their wording is not repeated here.
    void aLineEditChecksItsRules()
    {
        PreviewBench bench;
        const QJsonObject properties = objectFromJson(R"({"commandMode": "文本", "inputType": "integer", "text": "abc",
                                                "commandTemplate": "N={value}"})");
        AppDialog *dialog = bench.open(QStringLiteral("LineEdit"), properties, fineTarget());
        auto *edit = dialog->findChild<LumoraQt::LineEdit *>();
        QVERIFY(edit);
        QCOMPARE(edit->text(), QStringLiteral("abc"));
        const LineInputValue refused = LineInputRules(bench.item->properties).check(QStringLiteral("abc"));
        QVERIFY(!refused.value);
        // A refusal shows in three places at once: the error state, the tooltip and the output,
        // the last two with the same message.
        QVERIFY(edit->isError());
        QCOMPARE(edit->toolTip(), refused.message);
        QCOMPARE(bench.outputText(), refused.message);
        // The surrounding spaces are dropped before encoding, so " 12 " gives the command for
        // "12", and the error state clears with it.
        edit->setText(QStringLiteral(" 12 "));
        QVERIFY(!edit->isError());
        QCOMPARE(bench.outputText(), previewText(CommandEncoder::encode(bench.item->properties, QStringLiteral("12"),
                                                                         nullptr, {}),
                                                 QStringLiteral("文本"), {}, true, nullptr));
        // With an input type set, an empty field shows the message of its rules.
        edit->setText(QString());
        QCOMPARE(bench.outputText(), LineInputRules(bench.item->properties).check(QString()).message);
    }

    // A switch needs no sample, since it has just two states; both commands are listed, on before
    // off.
    void aToggleSwitchShowsBothStates()
    {
        PreviewBench bench;
        bench.open(QStringLiteral("ToggleSwitch"), objectFromJson(R"({"commandMode": "文本"})"), fineTarget());
        const QJsonObject sent = bench.item->properties;
        const QString on = previewText(CommandEncoder::switchFromProperties(sent, true, {}), QStringLiteral("文本"), {},
                                       true, nullptr);
        const QString off = previewText(CommandEncoder::switchFromProperties(sent, false, {}), QStringLiteral("文本"), {},
                                        true, nullptr);
        // The two-argument form of arg() fills both places in one pass, so a percent sign followed
        // by a digit in the first command is not taken for a placeholder.
        QCOMPARE(bench.outputText(), QStringLiteral("拨到开\n%1\n\n拨到关\n%2").arg(on, off));
    }

    void aSendCardAsksForItsFormat_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("empty");
        QTest::newRow("CAN") << QStringLiteral("CAN") << QStringLiteral("CAN 链路请按 ID#数据 格式输入");
        QTest::newRow("text") << QStringLiteral("文本") << QStringLiteral("请输入示例值");
    }
    // An empty card shows a prompt that depends on the mode. Typing a valid sample, an id with
    // data for CAN or plain text otherwise, replaces it with the encoded command.
    void aSendCardAsksForItsFormat()
    {
        QFETCH(QString, mode);
        PreviewBench bench;
        QJsonObject properties{{QStringLiteral("commandMode"), mode}};
        AppDialog *dialog = bench.open(QStringLiteral("DataSendCard"), properties, fineTarget());
        QTEST(bench.outputText(), "empty");
        // Neither mode here has a frame template, so the button for filling in template fields
        // must be missing. The HEX test below covers the opposite case.
        QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("previewSendFrameFields")));
        auto *edit = dialog->findChild<LumoraQt::LineEdit *>();
        QVERIFY(edit);
        QCOMPARE(edit->text(), QString());
        edit->setText(mode == u"CAN" ? QStringLiteral("123#1122") : QStringLiteral("hello"));
        QCOMPARE(bench.outputText(),
                 previewText(ManualCommand::encode(bench.item->properties, edit->text(), {}, false), mode, {}, true,
                             nullptr));
        // In the text row this makes sure the prompt is really gone, and that the comparison above
        // did not match on the prompt itself.
        QVERIFY(bench.outputText() != QStringLiteral("请输入示例值"));
    }

    void aHexSendCardOffersItsTemplateFields()
    {
        PreviewBench bench;
        const QJsonObject templates = objectFromJson(R"j({
            "a": {"name": "A", "parser": "hex", "parserConfig": {"header": "A1", "footer": "", "idleTimeout": 10,
                  "fields": [["x", 1, 1, "uint8"]]}}})j");
        const QJsonObject properties = objectFromJson(R"({"commandMode": "HEX", "sendFrameTemplateId": "a"})");
        // Checks the setup first: the template must yield at least one field to send, or the
        // missing button would be blamed on the dialog.
        QVERIFY(!FrameTemplates::sendFields(templates, properties).isEmpty());
        AppDialog *dialog = bench.open(QStringLiteral("DataSendCard"), properties, fineTarget(), {}, {}, {}, templates);
        auto *fields = dialog->findChild<QPushButton *>(QStringLiteral("previewSendFrameFields"));
        QVERIFY(fields);
        QCOMPARE(fields->text(), QStringLiteral("按模板字段预览…"));
        QString title;
        // The driver has to exist before the click, because a modal dialog holds click() in its
        // own event loop until something closes it.
        tmsl::test::ModalDialogDriver driver([&title](QDialog *shown) {
            title = shown->windowTitle();
            shown->accept();
        });
        fields->click();
        QVERIFY(driver.answered());
        // Closing the inner dialog must leave the preview open. Nothing was typed in it, so the
        // sample is still empty and the prompt remains.
        QVERIFY(bench.dialog);
        QCOMPARE(bench.outputText(), QStringLiteral("请输入示例值"));
    }

    // A button held for jogging sends twice, so the output has two parts: GO from the normal
    // button path and STOP from the separate release path.
    void aHoldToJogButtonShowsPressAndRelease()
    {
        PreviewBench bench;
        const QJsonObject properties = objectFromJson(R"({"commandMode": "文本", "triggerMode": "按住点动",
                                                "command": "GO", "releaseCommand": "STOP"})");
        bench.open(QStringLiteral("PushButton"), properties, fineTarget());
        const QJsonObject sent = bench.item->properties;
        const QString press = previewText(CommandEncoder::buttonFromProperties(sent, {}, nullptr, {}),
                                          QStringLiteral("文本"), {}, true, nullptr);
        const QString release = previewText(CommandEncoder::buttonReleaseFromProperties(sent, nullptr, {}),
                                            QStringLiteral("文本"), {}, true, nullptr);
        QCOMPARE(bench.outputText(), QStringLiteral("按下发送\n%1\n\n松开发送\n%2").arg(press, release));
    }

    // The command refers to an input for which no sample was passed. There is nothing to edit, so
    // no scroll area is made, and the output is whatever previewInputCommand() gives for empty
    // samples.
    void buttonInputsWithoutSamplesGetNoEditorArea()
    {
        PreviewBench bench;
        const QJsonObject properties = objectFromJson(R"({"commandMode": "文本", "commandTemplate": "S={p1}",
                                                "commandInputs": [{"inputId": "missing", "variable": "p1"}]})");
        AppDialog *dialog = bench.open(QStringLiteral("PushButton"), properties, fineTarget());
        QVERIFY(!dialog->findChild<LumoraQt::ScrollArea *>());
        QVERIFY(dialog->findChildren<QLineEdit *>().isEmpty());
        QCOMPARE(bench.outputText(), previewInputCommand(bench.item->properties, {}, {}, true, nullptr, {}));
    }

    // Three samples are passed, but only the two named in commandInputs get an editor. The gain
    // sample has no label, so its editor is named by the input id.
    void buttonSamplesAreEditedAndRecomputed()
    {
        PreviewBench bench;
        const QJsonObject properties = objectFromJson(R"({"commandMode": "文本", "commandTemplate": "S={p1},{p2}",
            "commandInputs": [{"inputId": "speed", "variable": "p1"}, {"inputId": "@point:gain", "variable": "p2"}]})");
        const CommandInputSamples samples{
            {QStringLiteral("speed"), CommandInputSample{12, QStringLiteral("速度"), {}}},
            {QStringLiteral("@point:gain"), CommandInputSample{3, QString(), {}}},
            {QStringLiteral("unused"), CommandInputSample{9, QStringLiteral("x"), {}}}};
        AppDialog *dialog = bench.open(QStringLiteral("PushButton"), properties, fineTarget(), {}, samples);
        auto *area = dialog->findChild<LumoraQt::ScrollArea *>();
        QVERIFY(area);
        QCOMPARE(area->maximumHeight(), 150);
        const QList<LumoraQt::LineEdit *> edits = area->findChildren<LumoraQt::LineEdit *>();
        QCOMPARE(edits.size(), 2);
        QStringList names;
        for (LumoraQt::LineEdit *edit : edits)
            names << edit->accessibleName() + QLatin1Char('=') + edit->text();
        // Sorted so that the test does not depend on the order in which findChildren() returns the
        // editors.
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("@point:gain=3"), QStringLiteral("速度=12")}));
        const QJsonObject sent = bench.item->properties;
        // The samples start as numbers, but the expected ones hold strings, since an editor
        // supplies text. The gain entry carries its id as the label, matching the name its editor
        // shows.
        const auto expected = [&sent](const QString &speed) {
            const CommandInputSamples typed{
                {QStringLiteral("speed"), CommandInputSample{speed, QStringLiteral("速度"), {}}},
                {QStringLiteral("@point:gain"), CommandInputSample{QStringLiteral("3"), QStringLiteral("@point:gain"), {}}}};
            return previewInputCommand(sent, {}, typed, true, nullptr, {});
        };
        QCOMPARE(bench.outputText(), expected(QStringLiteral("12")));
        // Only the speed changes, found by name and not by position; the gain must keep its 3 when
        // the command is recomputed.
        for (LumoraQt::LineEdit *edit : edits) {
            if (edit->accessibleName() == u"速度")
                edit->setText(QStringLiteral("40"));
        }
        QCOMPARE(bench.outputText(), expected(QStringLiteral("40")));
        // The other comparisons call the same preview function as their reference. This one is a
        // fixed text, worked out by hand from S={p1},{p2} with 40 and 3.
        QVERIFY(bench.outputText().contains(QStringLiteral("S=40,3")));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it; without that include its meta-object would be missing at link time.
TMSL_TEST_MAIN(TestCommandPreviewDialog)
#include "tst_command_preview_dialog.moc"
