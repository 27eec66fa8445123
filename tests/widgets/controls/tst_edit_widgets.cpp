// The line edit and the combo box: input rules and their feedback, sending to a device on
// loopback, input-only fields read by other commands, project parameters, and the combo box's
// options, styles, bound values and confirmed choices.
#include "widgets/controls/edit_widgets.h"

#include "core/logic/binding.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/pivot/segmented_widget.h"
#include "kit/scroll/scroll_area.h"
#include "kit/toggle/check_box.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "tests/widgets/widget_harness.h"
#include "widgets/widget_factory.h"

#include <QApplication>
#include <QButtonGroup>
#include <QJsonArray>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

using EditState = LineEditWidget::EditState;

// Sends "SET <value>" to the TCP card "tcp1" (line edits start input-only).
QJsonObject sendingText(QJsonObject properties)
{
    // insert() replaces a key that is already there, so these four settings win over the caller's.
    // A test that wants an input-only field therefore sets inputOnly to true on the returned
    // object, not on the argument.
    properties.insert("inputOnly", false);
    properties.insert("commandMode", "文本");
    // The value takes the place of {value}, so a field holding 100 puts "SET 100\r\n" on the wire.
    // The line ending is not part of this template.
    properties.insert("commandTemplate", "SET {value}");
    properties.insert("commandTargetId", "tcp1");
    return properties;
}

// The argument chooses what happens above 100. With "clamp" a typed 150 becomes 100 on commit;
// with "reject" it stays as typed and is refused with a message.
QJsonObject integerUpTo100(const char *outOfRange)
{
    return QJsonObject{{"inputType", "integer"}, {"inputMax", 100}, {"outOfRange", outOfRange}};
}

// Two parameters: an integer "level" (5), a text "label" ("a") and a Boolean "flag" (false).
QJsonObject parameters()
{
    // The points carry no type of their own, only a JSON initial value. The tests below rely on
    // how each one stores what it gets: "flag" turns 100 into true, while "label" keeps spaces.
    return objectFromJson(R"({"points": [{"name": "level", "initialValue": 5}, {"name": "label", "initialValue": "a"},
                                     {"name": "flag", "initialValue": false}]})");
}

// A running project with the TCP card "tcp1" connected to a device on loopback, the widgets given
// and the parameters above, shown in an active window.
class Run {
public:
    // Builds the project, connects the card and shows the window, in that order. False means the
    // connection failed, with the cause in reason, or that the window was not exposed in time,
    // where reason gets no text from here. Callers pass it to QVERIFY2, which leaves the test
    // before a widget is used.
    bool start(const QJsonArray &widgets, const QJsonObject &enumTables = {})
    {
        // The card takes the first node, and its id must match both the commandTargetId in
        // sendingText and the id given to connect() below.
        QJsonArray nodes{widgetNode("tcp1", QString(WidgetType::TcpConfigCard))};
        for (const QJsonValue &widget : widgets)
            nodes.append(widget);
        Project project = projectOf(nodes);
        project.logic = parameters();
        project.enumTables = enumTables;
        running.build(project);
        // The spy needs the runtime surface, so it can only be made after build(). Being in place
        // before a test touches a widget, it counts notices from zero.
        notices = std::make_unique<NotificationSpy>(running.surface.get());
        auto peer = std::make_unique<TcpTransportPeer>();
        // The plain pointer is taken before the move, since the unique_ptr is null afterwards. It
        // does not own the peer and serves only to read back what the device received.
        device = peer.get();
        if (!running.connect(std::move(peer), "tcp1", &reason))
            return false;
        QWidget *window = running.surface->window();
        window->show();
        // A field can hold the keyboard focus only in an active window, and leave() and the text
        // parameter test depend on real focus changes.
        QApplication::setActiveWindow(window);
        return QTest::qWaitForWindowExposed(window);
    }

    // Gives null both for an id that is not registered and for a widget of another class, so the
    // tests check the pointer before they use it.
    template <class Widget>
    Widget *widget(const QString &id) const
    {
        return dynamic_cast<Widget *>(running.context()->registeredWidget(id));
    }
    // The bytes add up over the whole run and are not cleared by reading: after "SET b" and a
    // second command the result holds both lines. A test for a second send must compare the full
    // text.
    QByteArray received() const { return device->device()->received(); }
    ProjectData *data() const { return running.context()->projectData(); }

    // Members are destroyed in reverse order, so the spy goes before the running project whose
    // surface it was given, and the factory scope outlives both. Keep this order when adding
    // members.
    WidgetFactoryScope scope;
    RunningProject running;
    TcpTransportPeer *device = nullptr;
    std::unique_ptr<NotificationSpy> notices;
    QString reason;
};

// The same rectangle serves every widget placed this way, so widgets in one run lie on top of each
// other. That does no harm to tests that send keys straight to a field, but mouse clicks would
// need separate places.
QJsonObject placed(const QString &id, const QString &type, const QJsonObject &properties)
{
    return widgetNode(id, type, geometryOf(10, 60, 300, 40), {}, properties);
}

// Replaces the field's text as the operator types it.
void type(LineEditWidget *widget, const QString &text)
{
    // The first key replaces the selection. Real key events are used because setText() would clear
    // the modified mark and emit no textEdited, so the field would not look edited. An empty text
    // sends no keys and leaves the old content in place.
    widget->lineEdit()->selectAll();
    QTest::keyClicks(widget->lineEdit(), text);
}

// In a QLineEdit the Return key also emits editingFinished, the signal a focus loss gives, so one
// Enter can reach a field's commit code by more than one way. Several tests count notices for that
// reason.
void pressEnter(LineEditWidget *widget)
{
    QTest::keyClick(widget->lineEdit(), Qt::Key_Return);
}

// Gives the field the focus and takes it away again.
bool leave(LineEditWidget *widget)
{
    // Focus must really arrive first, because clearFocus() on a field without it produces no
    // focus-out event and the test would prove nothing. The result is false if the focus does not
    // come within two seconds.
    widget->lineEdit()->setFocus();
    if (!QTest::qWaitFor([widget] { return widget->lineEdit()->hasFocus(); }, 2000))
        return false;
    widget->lineEdit()->clearFocus();
    return true;
}

// Lets queued work and socket traffic run, so that "nothing arrived" means something.
void settle()
{
    // The wait is fixed because an absence has no event to wait for. Where something is expected
    // to arrive, the tests use the QTRY macros instead, which stop as soon as the condition holds.
    QTest::qWait(100);
}

// Builds a widget alone, without a running project, for tests that need neither a device nor
// parameters.
std::unique_ptr<HmiWidget> buildWidget(const char *type, const QJsonObject &properties)
{
    // With a null parent, the returned unique_ptr is the only owner. A parent would delete the
    // widget a second time.
    return std::unique_ptr<HmiWidget>(buildHmiWidget(QString::fromLatin1(type), properties, nullptr, {}));
}

QJsonArray abcOptions()
{
    // The third option has an empty value on purpose: it is the case where the label 丙 must stand
    // in for the value. The indexes 0, 1 and 2 are used as numbers throughout the combo box tests.
    return QJsonArray{QJsonObject{{"label", "甲"}, {"value", "a"}}, QJsonObject{{"label", "乙"}, {"value", "b"}},
                      QJsonObject{{"label", "丙"}, {"value", ""}}};
}

} // namespace

// Each slot builds its own widget or Run, so tests share no state and can run alone or in any
// order. Qt Test pairs a slot with the one of the same name ending in _data and calls it once per
// row. QVERIFY and QCOMPARE return from the slot on failure, which is why pointer checks come
// before the first use.
class TstEditWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- Line edit: the field and its feedback ----

    void theTitleIsPlainTextBesideTheField()
    {
        // The title has outer spaces and markup, the placeholder only outer spaces. The title is
        // expected trimmed but with its tags shown literally, and the placeholder exactly as
        // configured.
        const auto widget = buildWidget("LineEdit", {{"title", "  <b>速度</b> "}, {"placeholderText", " 输入 "}});
        auto *edit = dynamic_cast<LineEditWidget *>(widget.get());
        QVERIFY(edit);
        auto *title = widget->findChild<LumoraQt::BodyLabel *>("hmiInputTitle");
        QCOMPARE(title, edit->titleLabel());
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QCOMPARE(title->text(), QStringLiteral("<b>速度</b>"));
        // The buddy link and the accessible name tie the title to the field for keyboard users and
        // screen readers; the name follows the trimmed title.
        QCOMPARE(title->buddy(), edit->lineEdit());
        QVERIFY(!title->isHidden());
        QCOMPARE(edit->lineEdit()->accessibleName(), QStringLiteral("<b>速度</b>"));
        QCOMPARE(edit->lineEdit()->placeholderText(), QStringLiteral(" 输入 "));
        auto *layout = qobject_cast<QHBoxLayout *>(widget->layout());
        QVERIFY(layout);
        QCOMPARE(layout->spacing(), 8);
        QCOMPARE(layout->contentsMargins(), QMargins());

        // A title of spaces counts as no title. The label is hidden, not deleted, so the pointer
        // found earlier must stay valid across setProperties().
        widget->setProperties(QJsonObject{{"title", "   "}});
        QVERIFY(title->isHidden());
    }

    void theLegacyReadOnlyFlagCountsOnlyForInputOnlyFields_data()
    {
        // Read-only needs both flags. The row with readOnly alone matters most: a field that sends
        // must stay editable even if the old flag is still set in its properties.
        QTest::addColumn<bool>("inputOnly");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("expected");
        QTest::newRow("both") << true << true << true;
        QTest::newRow("read-only alone") << false << true << false;
        QTest::newRow("input-only alone") << true << false << false;
    }
    void theLegacyReadOnlyFlagCountsOnlyForInputOnlyFields()
    {
        QFETCH(bool, inputOnly);
        QFETCH(bool, readOnly);
        QFETCH(bool, expected);
        const auto widget = buildWidget("LineEdit", {{"inputOnly", inputOnly}, {"readOnly", readOnly}});
        QCOMPARE(static_cast<LineEditWidget *>(widget.get())->lineEdit()->isReadOnly(), expected);
    }

    void theLiveCheckShowsWhatACommitWillDo_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("tip");
        // Both rule sets have the same limit, so 150 differs only in the message: under "clamp" it
        // announces the adjustment to 100, under "reject" it says the value may not exceed 100.
        const QJsonObject clamp = integerUpTo100("clamp");
        const QJsonObject reject = integerUpTo100("reject");
        // A value that will be clamped is marked as an error too, although the commit will
        // succeed. The mark tells the operator that what is typed is not what will be used.
        QTest::newRow("clamped") << clamp << "150" << true << QStringLiteral("提交时将调整为 100");
        QTest::newRow("rejected") << reject << "150" << true << QStringLiteral("输入值不能大于 100");
        QTest::newRow("in range") << reject << "99" << false << QString();
        QTest::newRow("not a number") << reject << "12a" << true << QStringLiteral("请输入整数");
        // 1e999 has the form of a number but lies beyond the range of a double, about 1.8e308, so
        // it gets the message asking for a finite number.
        QTest::newRow("decimal") << QJsonObject{{"inputType", "decimal"}} << "1e999" << true
                                 << QStringLiteral("请输入有限数值");
        QJsonObject hinted = reject;
        // The hint is trimmed, then put on its own line after a message, or shown alone when the
        // value is fine. Being a tip without an error, it must not turn on the error mark.
        hinted.insert("inputHint", "  0 到 100  ");
        QTest::newRow("hint after the message") << hinted << "150" << true
                                                << QStringLiteral("输入值不能大于 100\n0 到 100");
        QTest::newRow("hint alone") << hinted << "50" << false << QStringLiteral("0 到 100");
        // Without an inputType the field is a text field, and inputMax has no effect on it: 150
        // passes with no mark and no tip.
        QTest::newRow("text fields check nothing") << QJsonObject{{"inputMax", 100}} << "150" << false << QString();
    }
    void theLiveCheckShowsWhatACommitWillDo()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, typed);
        QFETCH(bool, error);
        QFETCH(QString, tip);
        const auto built = buildWidget("LineEdit", properties);
        auto *widget = static_cast<LineEditWidget *>(built.get());
        // The checks below follow the typing directly, with no Enter and no focus loss, so they
        // see the live feedback and not the result of a commit.
        type(widget, typed);
        QCOMPARE(widget->lineEdit()->isError(), error);
        QCOMPARE(widget->lineEdit()->toolTip(), tip);
        QCOMPARE(widget->lineEdit()->accessibleDescription(), tip);
        // Only a numeric field tracks an edit here. A plain text field with no parameter stays
        // Synced even after typing.
        QCOMPARE(widget->editState(), widget->isNumeric() ? EditState::Edited : EditState::Synced);
    }

    void anEmptyFieldStartsWithoutAMessage()
    {
        // Empty text is not an integer, yet a field that nobody has touched must not greet the
        // operator with an error.
        const auto built = buildWidget("LineEdit", integerUpTo100("reject"));
        auto *widget = static_cast<LineEditWidget *>(built.get());
        QCOMPARE(widget->lineEdit()->text(), QString());
        QVERIFY(!widget->lineEdit()->isError());
        QCOMPARE(widget->lineEdit()->toolTip(), QString());
        QCOMPARE(widget->editState(), EditState::Synced);

        // A start text is checked at once.
        widget->setProperties(QJsonObject{{"inputType", "integer"}, {"inputMax", 100}, {"text", "101"}});
        // 101 is over the limit of 100, so message and mark appear without typing. The state stays
        // Synced because the text came from the properties and not from the operator.
        QCOMPARE(widget->lineEdit()->toolTip(), QStringLiteral("输入值不能大于 100"));
        QVERIFY(widget->lineEdit()->isError());
        QCOMPARE(widget->editState(), EditState::Synced);
    }

    void aBadSettingShowsFromApplyOn()
    {
        // "float" is not an accepted type name. The field still counts as numeric and asks for a
        // number keyboard, but carries the message that the input type is invalid instead of
        // quietly becoming a text field.
        const auto built = buildWidget("LineEdit", {{"inputType", "float"}});
        auto *widget = static_cast<LineEditWidget *>(built.get());
        QVERIFY(widget->isNumeric());
        QCOMPARE(widget->lineEdit()->toolTip(), QStringLiteral("输入类型无效"));
        QVERIFY(widget->lineEdit()->isError());
        QCOMPARE(widget->lineEdit()->inputMethodHints(), Qt::ImhFormattedNumbersOnly);
        // The type is valid this time and only "wrap" is unknown, so the message must change to
        // the one about the out-of-range setting.
        widget->setProperties(QJsonObject{{"outOfRange", "wrap"}, {"inputType", "integer"}});
        QCOMPARE(widget->lineEdit()->toolTip(), QStringLiteral("超范围处理方式无效"));
    }

    void boundValuesAreShownAsSynchronised_data()
    {
        QTest::addColumn<QString>("inputType");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        // The type of the field decides the spelling. An integer field shows 42.0 as "42" and true
        // as "1"; a text field keeps the real number visible as "42.0" and writes the Boolean as
        // "True".
        QTest::newRow("integer from a real") << "integer" << QVariant(42.0) << "42";
        QTest::newRow("integer from a boolean") << "integer" << QVariant(true) << "1";
        QTest::newRow("text from a real") << "text" << QVariant(42.0) << "42.0";
        QTest::newRow("text from a boolean") << "text" << QVariant(true) << "True";
    }
    void boundValuesAreShownAsSynchronised()
    {
        QFETCH(QString, inputType);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        const auto built = buildWidget("LineEdit", {{"inputType", inputType}});
        auto *widget = static_cast<LineEditWidget *>(built.get());
        // Typing first gives the bound value something to replace and puts a numeric field into
        // the Edited state, so the Synced result below is a real change there.
        type(widget, "7");
        widget->applyBoundValue(value, BindingEntry());
        QCOMPARE(widget->lineEdit()->text(), shown);
        QCOMPARE(widget->editState(), EditState::Synced);
    }

    // ---- Line edit: sending ----

    void aClampingFieldSendsTheAdjustedValueOnce()
    {
        Run run;
        QVERIFY2(run.start({placed("le1", "LineEdit", sendingText(integerUpTo100("clamp")))}), qPrintable(run.reason));
        auto *widget = run.widget<LineEditWidget>("le1");
        QVERIFY(widget);
        // The whole path for one value: 150 is typed, the tip announces 100, Enter rewrites the
        // text to 100, one warning is given and one command goes out.
        type(widget, "150");
        QCOMPARE(widget->lineEdit()->toolTip(), QStringLiteral("提交时将调整为 100"));
        pressEnter(widget);
        QCOMPARE(widget->lineEdit()->text(), QStringLiteral("100"));
        QTRY_COMPARE_WITH_TIMEOUT(run.received(), QByteArray("SET 100\r\n"), 5000);
        QCOMPARE(run.notices->count(), 1);
        // No title is set in this test, so the notice is headed by the general name for an input
        // box. The rejected-value test shows the other case, where the field's own title is used.
        QCOMPARE(run.notices->title(0), QStringLiteral("输入框"));
        QCOMPARE(run.notices->text(0), QStringLiteral("超出输入上限，已调整为 100"));
        QCOMPARE(run.notices->level(0), QStringLiteral("警告"));
        QCOMPARE(run.notices->duration(0), 3500);
        QVERIFY(!widget->lineEdit()->isError());
        // The focus loss after Enter neither sends nor tells again.
        QVERIFY(leave(widget));
        // Without this wait a second command could still be on its way, and comparing the received
        // bytes would pass too early.
        settle();
        QCOMPARE(run.received(), QByteArray("SET 100\r\n"));
        QCOMPARE(run.notices->count(), 1);
    }

    void aFocusLossOnlyNormalises()
    {
        Run run;
        QVERIFY2(run.start({placed("le1", "LineEdit", sendingText(integerUpTo100("clamp")))}), qPrintable(run.reason));
        auto *widget = run.widget<LineEditWidget>("le1");
        QVERIFY(widget);
        type(widget, "150");
        // Leaving the field clamps the text and warns as Enter does, but the command is reserved
        // for Enter. An operator who only tabs through the fields must not write to the device.
        QVERIFY(leave(widget));
        QCOMPARE(widget->lineEdit()->text(), QStringLiteral("100"));
        QCOMPARE(widget->editState(), EditState::Synced);
        QTRY_COMPARE_WITH_TIMEOUT(run.notices->count(), 1, 2000);
        QCOMPARE(run.notices->level(0), QStringLiteral("警告"));
        settle();
        QCOMPARE(run.received(), QByteArray());
    }

    void aRejectedValueIsToldAndNotSent()
    {
        Run run;
        QJsonObject properties = sendingText(integerUpTo100("reject"));
        // The spaces around the title are there to show that the notice heading is trimmed.
        properties.insert("title", " 转速 ");
        QVERIFY2(run.start({placed("le1", "LineEdit", properties)}), qPrintable(run.reason));
        auto *widget = run.widget<LineEditWidget>("le1");
        QVERIFY(widget);
        type(widget, "150");
        pressEnter(widget);
        QCOMPARE(run.notices->count(), 1);
        QCOMPARE(run.notices->title(0), QStringLiteral("转速"));
        QCOMPARE(run.notices->text(0), QStringLiteral("输入值不能大于 100"));
        QCOMPARE(run.notices->level(0), QStringLiteral("错误"));
        QCOMPARE(run.notices->duration(0), 3500);
        // The refused 150 stays in the field with its error mark, so the operator can correct it.
        // Replacing it would hide what was wrong.
        QCOMPARE(widget->lineEdit()->text(), QStringLiteral("150"));
        QVERIFY(widget->lineEdit()->isError());
        settle();
        QCOMPARE(run.received(), QByteArray());
    }

    void textsAreSentTrimmedAndReadAsTyped()
    {
        Run run;
        QVERIFY2(run.start({placed("le1", "LineEdit", sendingText({{"title", "名称"}}))}), qPrintable(run.reason));
        auto *widget = run.widget<LineEditWidget>("le1");
        QVERIFY(widget);
        type(widget, "  ab  ");
        // The input value keeps the spaces as typed; trimming happens only when the command is
        // built. "  ab  " is therefore read back whole but sent as "SET ab".
        QCOMPARE(widget->inputValue(), std::optional<QVariant>(QStringLiteral("  ab  ")));
        pressEnter(widget);
        QTRY_COMPARE_WITH_TIMEOUT(run.received(), QByteArray("SET ab\r\n"), 5000);
        // The context gives a pair: the value first, then the field's title, which names the input
        // for whoever reads it.
        const auto input = run.running.context()->inputValue("le1");
        QVERIFY(input);
        QCOMPARE(input->first.toString(), QStringLiteral("  ab  "));
        QCOMPARE(input->second, QStringLiteral("名称"));
    }

    void anEmptyValueGoesOutOnlyWhereAWriteTakesIt()
    {
        Run run;
        // Three fields that differ only in command mode and inputOnly are left empty. Text mode
        // and the input-only field stay silent; the Modbus field passes the empty value on and the
        // write refuses it.
        QJsonObject modbus = sendingText({});
        modbus.insert("commandMode", "Modbus");
        QJsonObject inputOnly = modbus;
        inputOnly.insert("inputOnly", true);
        QVERIFY2(run.start({placed("text", "LineEdit", sendingText({})), placed("modbus", "LineEdit", modbus),
                            placed("input", "LineEdit", inputOnly)}),
                 qPrintable(run.reason));
        auto *text = run.widget<LineEditWidget>("text");
        auto *write = run.widget<LineEditWidget>("modbus");
        auto *input = run.widget<LineEditWidget>("input");
        QVERIFY(text && write && input);
        // These two are pressed first and checked to be silent, so the single notice awaited
        // afterwards can only come from the Modbus field.
        pressEnter(text);
        pressEnter(input);
        settle();
        QCOMPARE(run.received(), QByteArray());
        QCOMPARE(run.notices->count(), 0);

        // Built from the empty value, which the register write refuses through the send path.
        pressEnter(write);
        QTRY_COMPARE_WITH_TIMEOUT(run.notices->count(), 1, 5000);
        QCOMPARE(run.notices->text(0), QStringLiteral("Modbus 值无效或超出 uint16 的范围"));
        QCOMPARE(run.notices->level(0), QStringLiteral("错误"));
        QCOMPARE(run.received(), QByteArray());
    }

    void anInputOnlyFieldFeedsOtherCommandsAndNeverSends()
    {
        Run run;
        QJsonObject properties = sendingText(integerUpTo100("clamp"));
        // Replaces the false that sendingText() put in. The command settings stay complete, so
        // what keeps this field from sending is the flag and not a missing target.
        properties.insert("inputOnly", true);
        properties.insert("title", "设定");
        QVERIFY2(run.start({placed("le1", "LineEdit", properties)}), qPrintable(run.reason));
        auto *widget = run.widget<LineEditWidget>("le1");
        QVERIFY(widget);
        type(widget, "150");
        pressEnter(widget);
        // An input-only field still applies its limits on Enter, with the same warning. Other
        // commands therefore read 100 and not the typed 150.
        QCOMPARE(widget->lineEdit()->text(), QStringLiteral("100"));
        QCOMPARE(run.notices->count(), 1);
        QCOMPARE(run.notices->level(0), QStringLiteral("警告"));
        settle();
        QCOMPARE(run.received(), QByteArray());

        // Another widget's command reads the field through the context.
        RuntimeContext *context = run.running.context();
        // The variable name "v" links the entry in commandInputs to {v} in the template. With the
        // field "le1" holding 100, the command becomes "SET 100".
        const QJsonObject button{{"commandMode", "文本"}, {"commandTemplate", "SET {v}"}, {"commandTargetId", "tcp1"},
                                 {"commandInputs", QJsonArray{QJsonObject{{"inputId", "le1"}, {"variable", "v"},
                                                                          {"dataType", "string"}}}}};
        const CommandResult command = CommandEncoder::buttonFromProperties(
            button,
            [context](const QString &id) -> std::optional<CommandEncoder::InputValue> {
                // The encoder does not look up widgets itself; it asks this function for each
                // input by id. An id with no usable value gives nullopt, which keeps a missing
                // input apart from an empty text.
                const auto value = context->inputValue(id);
                if (!value)
                    return std::nullopt;
                return CommandEncoder::InputValue{value->first, value->second};
            },
            nullptr, {});
        QVERIFY2(command.command, qPrintable(command.error));
        QVERIFY(context->send(command));
        QTRY_COMPARE_WITH_TIMEOUT(run.received(), QByteArray("SET 100\r\n"), 5000);
    }

    void aBadSettingNeverSends()
    {
        Run run;
        // The command settings are complete and 12 would be a fine number, so the unknown type
        // alone must stop the send.
        QJsonObject properties = sendingText({{"inputType", "float"}});
        QVERIFY2(run.start({placed("le1", "LineEdit", properties)}), qPrintable(run.reason));
        auto *widget = run.widget<LineEditWidget>("le1");
        QVERIFY(widget);
        type(widget, "12");
        pressEnter(widget);
        QCOMPARE(run.notices->count(), 1);
        QCOMPARE(run.notices->text(0), QStringLiteral("输入类型无效"));
        // Other commands must not read the value either, because it cannot be checked under a type
        // that is not known.
        QVERIFY(!widget->inputValue());
        settle();
        QCOMPARE(run.received(), QByteArray());
    }

    // ---- Line edit: project parameters ----

    void aRefusedParameterCommitWaitsForANewEdit()
    {
        Run run;
        QJsonObject properties = integerUpTo100("reject");
        properties.insert("parameterName", "level");
        QVERIFY2(run.start({placed("le1", "LineEdit", properties)}), qPrintable(run.reason));
        auto *widget = run.widget<LineEditWidget>("le1");
        QVERIFY(widget);
        // The field takes its first text from the parameter, whose initial value is 5, and not
        // from its own properties.
        QCOMPARE(widget->lineEdit()->text(), QStringLiteral("5"));

        type(widget, "150");
        pressEnter(widget);
        // A refusal goes beyond the field: the parameter itself becomes Invalid and carries the
        // same message, so other users of "level" can see that its value is not to be relied on.
        QCOMPARE(widget->editState(), EditState::Refused);
        QCOMPARE(run.data()->sample("level").quality, DataQuality::Invalid);
        QCOMPARE(run.data()->sample("level").problem, QStringLiteral("输入值不能大于 100"));
        QCOMPARE(run.notices->count(), 1);
        QCOMPARE(run.notices->level(0), QStringLiteral("错误"));

        // Values from elsewhere leave the refused text alone, and Enter alone does not retry.
        QVERIFY(run.data()->setParameter("level", "7"));
        QCOMPARE(widget->lineEdit()->text(), QStringLiteral("150"));
        // Still in the Refused state, the field ignores this Enter. A retry would report 150 again
        // and mark the parameter invalid, undoing the 7 that was just set from elsewhere.
        pressEnter(widget);
        QCOMPARE(run.notices->count(), 1);
        QCOMPARE(run.data()->sample("level").value.toInt(), 7);
        // While refused, the field offers no input value, although the parameter holds a good 7,
        // because the text on show is 150.
        QVERIFY(!widget->inputValue());

        // Typing ends the Refused state, and 42 is within the limit, so this Enter commits, makes
        // the parameter valid and opens the field to readers again.
        type(widget, "42");
        pressEnter(widget);
        QCOMPARE(widget->editState(), EditState::Synced);
        QCOMPARE(run.data()->sample("level").quality, DataQuality::Valid);
        QCOMPARE(run.data()->sample("level").value.toInt(), 42);
        QCOMPARE(widget->inputValue(), std::optional<QVariant>(QStringLiteral("42")));
        settle();
        QCOMPARE(run.received(), QByteArray());
    }

    void anUneditedParameterIsCommittedOnlyWhileValid()
    {
        Run run;
        QJsonObject properties = integerUpTo100("reject");
        properties.insert("parameterName", "level");
        QVERIFY2(run.start({placed("le1", "LineEdit", properties)}), qPrintable(run.reason));
        auto *widget = run.widget<LineEditWidget>("le1");
        QVERIFY(widget);

        // With no edit pending, the field follows the quality of the parameter and shows its
        // problem as tip and error mark.
        run.data()->invalidateParameter("level", "坏值");
        QCOMPARE(widget->lineEdit()->toolTip(), QStringLiteral("坏值"));
        QVERIFY(widget->lineEdit()->isError());
        // A bound value changes the text without counting as an edit. Enter must then not store
        // 56, since that would make a parameter valid that was marked bad and that nobody has
        // corrected.
        widget->applyBoundValue(56, BindingEntry());
        pressEnter(widget);
        QCOMPARE(run.data()->sample("level").quality, DataQuality::Invalid);

        QVERIFY(run.data()->setParameter("level", "9"));
        QCOMPARE(widget->lineEdit()->text(), QStringLiteral("9"));
        QVERIFY(!widget->lineEdit()->isError());
        // The same steps with a valid parameter do store the value. 55 differs from both the 9
        // just set and the 56 tried before, so the result shows which Enter wrote it.
        widget->applyBoundValue(55, BindingEntry());
        pressEnter(widget);
        QCOMPARE(run.data()->sample("level").value.toInt(), 55);
        QCOMPARE(run.notices->count(), 0);
    }

    void aClampedCommitTellsTheStoredValue()
    {
        Run run;
        QJsonObject toLevel = integerUpTo100("clamp");
        toLevel.insert("parameterName", "level");
        QJsonObject toFlag = integerUpTo100("clamp");
        toFlag.insert("parameterName", "flag");
        QVERIFY2(run.start({placed("level", "LineEdit", toLevel), placed("flag", "LineEdit", toFlag)}),
                 qPrintable(run.reason));
        auto *level = run.widget<LineEditWidget>("level");
        auto *flag = run.widget<LineEditWidget>("flag");
        QVERIFY(level && flag);

        type(level, "150");
        pressEnter(level);
        // Checks the plain case first: an integer parameter can hold the clamped 100 as it is, so
        // the notice speaks of the limit only.
        QCOMPARE(run.data()->sample("level").value.toInt(), 100);
        QCOMPARE(level->lineEdit()->text(), QStringLiteral("100"));
        QCOMPARE(run.notices->count(), 1);
        QCOMPARE(run.notices->text(0), QStringLiteral("超出输入上限，已调整为 100"));
        QCOMPARE(run.notices->level(0), QStringLiteral("警告"));

        // A Boolean parameter stores 100 as true, shown as 1.
        type(flag, "150");
        pressEnter(flag);
        QCOMPARE(run.data()->sample("flag").value, QVariant(true));
        QCOMPARE(flag->lineEdit()->text(), QStringLiteral("1"));
        // Two changes happened to the flag, 150 to 100 and 100 to true, but only one notice is
        // added. It names the final value 1, since "adjusted to 100" would not match what is
        // stored.
        QCOMPARE(run.notices->count(), 2);
        QCOMPARE(run.notices->text(1), QStringLiteral("工程参数实际值为 1"));
        QCOMPARE(run.notices->level(1), QStringLiteral("警告"));
    }

    void aBadSettingNeverCommits()
    {
        Run run;
        // 12 would fit the integer "level"; the unknown type alone refuses it. The message is
        // recorded on the parameter as with a value over the limit.
        QVERIFY2(run.start({placed("le1", "LineEdit", {{"inputType", "float"}, {"parameterName", "level"}})}),
                 qPrintable(run.reason));
        auto *widget = run.widget<LineEditWidget>("le1");
        QVERIFY(widget);
        type(widget, "12");
        pressEnter(widget);
        QCOMPARE(widget->editState(), EditState::Refused);
        QCOMPARE(run.data()->sample("level").problem, QStringLiteral("输入类型无效"));
        // The refusal does not lock the parameter. It accepts a new value from elsewhere at once.
        QVERIFY(run.data()->setParameter("level", "8"));
        QCOMPARE(run.data()->sample("level").value.toInt(), 8);
    }

    void aTypedTextParameterIsKeptUntilCommitted()
    {
        Run run;
        QVERIFY2(run.start({placed("le1", "LineEdit", {{"parameterName", "label"}})}), qPrintable(run.reason));
        auto *widget = run.widget<LineEditWidget>("le1");
        QVERIFY(widget);
        QCOMPARE(widget->lineEdit()->text(), QStringLiteral("a"));

        // A text field is protected while it is being typed in, so the focus must be there before
        // the text is changed.
        widget->lineEdit()->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(widget->lineEdit()->hasFocus(), 2000);
        type(widget, " xy ");
        QVERIFY(run.data()->setParameter("label", "b"));
        // The new "b" must not overwrite what the operator is typing, yet readers of the field
        // already get "b": until the commit the parameter is the value that counts.
        QCOMPARE(widget->lineEdit()->text(), QStringLiteral(" xy "));
        QCOMPARE(widget->inputValue(), std::optional<QVariant>(QStringLiteral("b")));

        widget->lineEdit()->clearFocus();
        // Losing the focus commits a parameter, unlike a device command, which waits for Enter.
        // The spaces are stored too; only sent texts are trimmed.
        QCOMPARE(run.data()->sample("label").value, QVariant(QStringLiteral(" xy ")));
        // The cleared mark is what shows that no edit is left open. The next parameter change then
        // reaches the field, as the steps below check.
        QVERIFY(!widget->lineEdit()->isModified());

        // Not being typed in, the field follows the parameter.
        QVERIFY(run.data()->setParameter("label", "c"));
        QCOMPARE(widget->lineEdit()->text(), QStringLiteral("c"));
        // Invalidating marks the field but leaves the last text on show, so the operator still
        // sees which value went bad.
        run.data()->invalidateParameter("label", "坏值");
        QVERIFY(widget->lineEdit()->isError());
        QCOMPARE(widget->lineEdit()->text(), QStringLiteral("c"));
    }

    // ---- Combo box ----

    void theStartOptionIsKeptInsideTheOptions_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<int>("index");
        // A start index outside the options, such as 7 or -2, falls back to the first one. -1 is
        // left for the case where there is nothing to choose from: an empty list, or a table name
        // that is not known. Without properties the widget has options of its own.
        QTest::newRow("defaults") << QJsonObject() << 0;
        QTest::newRow("second") << QJsonObject{{"currentIndex", 1}} << 1;
        QTest::newRow("beyond the options") << QJsonObject{{"currentIndex", 7}} << 0;
        QTest::newRow("negative") << QJsonObject{{"currentIndex", -2}} << 0;
        QTest::newRow("unknown enumeration table") << QJsonObject{{"enumTable", "无此表"}} << -1;
        QTest::newRow("no options") << QJsonObject{{"options", QJsonArray()}} << -1;
    }
    void theStartOptionIsKeptInsideTheOptions()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(int, index);
        const auto built = buildWidget("ComboBox", properties);
        auto *widget = dynamic_cast<ComboBoxWidget *>(built.get());
        QVERIFY(widget);
        QCOMPARE(widget->currentIndex(), index);
        auto *box = widget->findChild<LumoraQt::ComboBox *>("hmiOptionCombo");
        QVERIFY(box);
        // The widget and its view each keep an index, and the two must agree. An input value
        // exists exactly when something is chosen, so index 0 counts and -1 does not.
        QCOMPARE(box->currentIndex(), index);
        QCOMPARE(widget->inputValue().has_value(), index >= 0);
    }

    void theInputValueIsTheValueOrElseTheLabel()
    {
        const auto built = buildWidget("ComboBox", {{"options", abcOptions()}, {"currentIndex", 1}});
        auto *widget = static_cast<ComboBoxWidget *>(built.get());
        QCOMPARE(widget->inputValue(), std::optional<QVariant>(QStringLiteral("b")));
        // Option 2 has an empty value, so its label is read instead. Without this fallback a
        // command would go out with nothing in place of the value.
        widget->setCurrentIndex(2);
        QCOMPARE(widget->inputValue(), std::optional<QVariant>(QStringLiteral("丙")));
        widget->setCurrentIndex(-1);
        QVERIFY(!widget->inputValue());
    }

    void eachStyleBuildsOneViewAndDropsTheOld_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("view");
        QTest::newRow("drop-down") << "下拉框" << "hmiOptionCombo";
        QTest::newRow("segmented") << "分段" << "hmiOptionScroll";
        QTest::newRow("radio") << "单选组" << "hmiOptionScroll";
        // A style name that is not known must still give a usable view, and the drop-down is the
        // fallback.
        QTest::newRow("unknown") << "列表" << "hmiOptionCombo";
    }
    void eachStyleBuildsOneViewAndDropsTheOld()
    {
        QFETCH(QString, style);
        QFETCH(QString, view);
        const auto built = buildWidget("ComboBox", {{"options", abcOptions()}});
        auto *widget = static_cast<ComboBoxWidget *>(built.get());
        // The widget first builds the default view and is then switched, so the test sees the
        // replacement of a view and not only its first construction.
        QJsonObject properties = widget->properties();
        properties.insert("selectionStyle", style);
        widget->setProperties(properties);
        QCOMPARE(widget->selectionView()->objectName(), view);
        // The counts are taken right after the switch, without returning to the event loop. An old
        // view that was merely queued for deletion would still be found as a child and raise them.
        QCOMPARE(widget->layout()->count(), 1);
        const auto dropDowns = widget->findChildren<LumoraQt::ComboBox *>().size();
        const auto segments = widget->findChildren<LumoraQt::SegmentedWidget *>("hmiOptionSegments").size();
        const auto groups = widget->findChildren<QButtonGroup *>("hmiOptionGroup").size();
        QCOMPARE(dropDowns + segments + groups, 1);
        QCOMPARE(int(widget->findChildren<LumoraQt::SingleDirectionScrollArea *>().size()), view == "hmiOptionScroll" ? 1 : 0);
        if (groups) {
            // Radio buttons are named by the option's index, and segments use the index as their
            // key in text form. The option's value plays no part in either.
            QVERIFY(widget->findChild<LumoraQt::RadioButton *>("hmiOption2"));
            QVERIFY(widget->findChild<LumoraQt::RadioButton *>("hmiOption0")->isChecked());
        }
        if (segments)
            QCOMPARE(widget->findChild<LumoraQt::SegmentedWidget *>()->currentItem(), QStringLiteral("0"));
        QCOMPARE(widget->currentIndex(), 0);
    }

    void boundIndexesSelectOrClear_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("drop-down") << "下拉框";
        QTest::newRow("segmented") << "分段";
        QTest::newRow("radio") << "单选组";
    }
    void boundIndexesSelectOrClear()
    {
        QFETCH(QString, style);
        const auto built = buildWidget("ComboBox", {{"options", abcOptions()}, {"selectionStyle", style}});
        auto *widget = static_cast<ComboBoxWidget *>(built.get());
        // With plain options a bound number is an index, not an option value. 2 selects the third
        // option, 5 is past the end and clears the choice, and 1.0 is taken as 1. A text that is
        // no number is ignored and leaves the choice as it was.
        widget->applyBoundValue(2, BindingEntry());
        QCOMPARE(widget->currentIndex(), 2);
        widget->applyBoundValue(QStringLiteral("word"), BindingEntry());
        QCOMPARE(widget->currentIndex(), 2);
        widget->applyBoundValue(5, BindingEntry());
        QCOMPARE(widget->currentIndex(), -1);
        // Nothing is shown as chosen, whichever view.
        if (auto *box = widget->findChild<LumoraQt::ComboBox *>())
            QCOMPARE(box->currentIndex(), -1);
        if (auto *segments = widget->findChild<LumoraQt::SegmentedWidget *>())
            QCOMPARE(segments->currentItem(), QString());
        // checkedId() gives -1 when no button is checked, so the comparison proves that the radio
        // buttons show no choice either.
        if (auto *group = widget->findChild<QButtonGroup *>())
            QCOMPARE(group->checkedId(), -1);
        QCOMPARE(int(widget->findChildren<LumoraQt::SegmentedWidget *>().size()), style == "分段" ? 1 : 0);
        widget->applyBoundValue(1.0, BindingEntry());
        QCOMPARE(widget->currentIndex(), 1);
    }

    void enumerationValuesSelectByValue()
    {
        // A table is one text with a "value=label" entry per line, so 1 is the value and 运行 its
        // label.
        const QJsonObject tables{{"模式", "0=停止\n1=运行\n2=故障"}};
        const auto built = buildWidget("ComboBox", {{"enumTable", "模式"}, {"currentIndex", 2}});
        auto *widget = static_cast<ComboBoxWidget *>(built.get());
        // The tables arrive after the widget was built with a start index of 2. That index must
        // survive the time without options and take effect once there are three.
        widget->setEnumTables(tables);
        QCOMPARE(widget->options().size(), 3);
        QCOMPARE(widget->options().at(1).label, QStringLiteral("运行"));
        QCOMPARE(widget->currentIndex(), 2);
        widget->applyBoundValue(1.0, BindingEntry());
        QCOMPARE(widget->currentIndex(), 1);
        // Values are compared without outer spaces, and 1.0 above matches the entry "1". A label
        // is no value, so 运行 matches nothing and clears the choice, where a plain option list
        // would have kept it.
        widget->applyBoundValue(QStringLiteral(" 2 "), BindingEntry());
        QCOMPARE(widget->currentIndex(), 2);
        widget->applyBoundValue(QStringLiteral("运行"), BindingEntry());
        QCOMPARE(widget->currentIndex(), -1);
        widget->applyBoundValue(0, BindingEntry());
        QCOMPARE(widget->currentIndex(), 0);
        widget->setBindingStatus(HmiWidget::BindingStatus::Live);
        QCOMPARE(widget->currentIndex(), 0);
        // With a table the choice stands for the state of the device. While data is awaited that
        // state is unknown, so nothing is shown as chosen; Live leaves the choice alone.
        widget->setBindingStatus(HmiWidget::BindingStatus::Waiting);
        QCOMPARE(widget->currentIndex(), -1);
        widget->applyBoundValue(7, BindingEntry());
        QCOMPARE(widget->currentIndex(), -1);
    }

    void optionsModeKeepsItsChoiceWhenDataWaits()
    {
        const auto built = buildWidget("ComboBox", {{"options", abcOptions()}, {"currentIndex", 1}});
        auto *widget = static_cast<ComboBoxWidget *>(built.get());
        // With plain options the choice is the operator's own and does not depend on incoming
        // data, so it stays when a binding expires.
        widget->setBindingStatus(HmiWidget::BindingStatus::Expired);
        QCOMPARE(widget->currentIndex(), 1);
    }

    void reapplyingKeepsTheOperatorsChoiceWhileRunning()
    {
        Run run;
        QVERIFY2(run.start({placed("c1", "ComboBox", {{"options", abcOptions()}})}), qPrintable(run.reason));
        auto *widget = run.widget<ComboBoxWidget>("c1");
        QVERIFY(widget);
        auto *box = widget->findChild<LumoraQt::ComboBox *>("hmiOptionCombo");
        box->setCurrentIndex(2);
        QCOMPARE(widget->currentIndex(), 2);
        // Applying unchanged properties must not throw the operator back to the start option. Both
        // the widget and the box still show 2.
        widget->setProperties(widget->properties());
        QCOMPARE(widget->currentIndex(), 2);
        QCOMPARE(box->currentIndex(), 2);

        QJsonObject properties = widget->properties();
        // A changed start index is a new instruction and replaces the operator's choice.
        properties.insert("currentIndex", 1);
        widget->setProperties(properties);
        QCOMPARE(widget->currentIndex(), 1);

        // The box is looked up again because setProperties() may have built a new view since the
        // first lookup. The operator's 2 is then dropped in favour of the start index 1, as a
        // changed option list can give old indexes another meaning.
        widget->findChild<LumoraQt::ComboBox *>("hmiOptionCombo")->setCurrentIndex(2);
        QJsonArray options = abcOptions();
        options.append(QJsonObject{{"label", "丁"}, {"value", "d"}});
        properties.insert("options", options);
        widget->setProperties(properties);
        QCOMPARE(widget->currentIndex(), 1);
        QCOMPARE(widget->findChild<LumoraQt::ComboBox *>("hmiOptionCombo")->count(), 4);
        settle();
        QCOMPARE(run.received(), QByteArray());
    }

    void aChoiceSendsItsValueOrLabel()
    {
        Run run;
        QVERIFY2(run.start({placed("c1", "ComboBox", sendingText({{"options", abcOptions()}, {"sendOnSelect", true}}))}),
                 qPrintable(run.reason));
        auto *widget = run.widget<ComboBoxWidget>("c1");
        QVERIFY(widget);
        auto *box = widget->findChild<LumoraQt::ComboBox *>("hmiOptionCombo");
        // Option 0 is already chosen, and selecting it again is no change, so nothing may be sent.
        widget->selectIndex(0);
        settle();
        QCOMPARE(run.received(), QByteArray());
        box->setCurrentIndex(1);
        QTRY_COMPARE_WITH_TIMEOUT(run.received(), QByteArray("SET b\r\n"), 5000);
        // The second choice has an empty value and goes out by its label. The received bytes add
        // up, so the first command is part of the expected text.
        box->setCurrentIndex(2);
        QTRY_COMPARE_WITH_TIMEOUT(run.received(), QByteArray("SET b\r\nSET 丙\r\n"), 5000);
        QCOMPARE(widget->currentIndex(), 2);
        // Received values only show.
        widget->applyBoundValue(0, BindingEntry());
        settle();
        QCOMPARE(run.received(), QByteArray("SET b\r\nSET 丙\r\n"));
    }

    void aConfirmedRadioChoiceShowsTheOldOneUntilSent()
    {
        Run run;
        const QJsonObject properties = sendingText(
            {{"options", abcOptions()}, {"sendOnSelect", true}, {"confirmBeforeSend", true}, {"selectionStyle", "单选组"}});
        QVERIFY2(run.start({placed("c1", "ComboBox", properties)}), qPrintable(run.reason));
        auto *widget = run.widget<ComboBoxWidget>("c1");
        QVERIFY(widget);
        auto *first = widget->findChild<LumoraQt::RadioButton *>("hmiOption0");
        auto *second = widget->findChild<LumoraQt::RadioButton *>("hmiOption1");
        QVERIFY(first && second);
        QVERIFY(first->isChecked());

        // The click alone must change nothing visible. Until the command is sent, the old option
        // stays checked and the index stays 0, so the display does not claim a state the device
        // was never told about.
        QTest::mouseClick(second, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shownConfirmation(widget), 5000);
        QVERIFY(first->isChecked());
        QVERIFY(!second->isChecked());
        QCOMPARE(widget->currentIndex(), 0);
        QTest::mouseClick(shownConfirmation(widget)->cancelButton(), Qt::LeftButton);
        // The cancelled dialog must be gone before the next click; otherwise the wait after it
        // could find the old dialog and press its button.
        QTRY_VERIFY_WITH_TIMEOUT(!run.running.context()->confirmationDialog(), 5000);
        settle();
        QVERIFY(first->isChecked());
        QCOMPARE(widget->currentIndex(), 0);
        QCOMPARE(run.received(), QByteArray());

        QTest::mouseClick(second, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shownConfirmation(widget), 5000);
        QTest::mouseClick(shownConfirmation(widget)->yesButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(run.received(), QByteArray("SET b\r\n"), 5000);
        // The choice moves to the new option only with the send, which may finish after the bytes
        // have arrived, so the index is awaited as well.
        QTRY_COMPARE_WITH_TIMEOUT(widget->currentIndex(), 1, 2000);
        QVERIFY(second->isChecked());
        QVERIFY(!first->isChecked());
    }

    void aConfirmedChoiceYieldsToABoundValue()
    {
        Run run;
        const QJsonObject properties =
            sendingText({{"options", abcOptions()}, {"sendOnSelect", true}, {"confirmBeforeSend", true}});
        QVERIFY2(run.start({placed("c1", "ComboBox", properties)}), qPrintable(run.reason));
        auto *widget = run.widget<ComboBoxWidget>("c1");
        QVERIFY(widget);
        widget->findChild<LumoraQt::ComboBox *>("hmiOptionCombo")->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(shownConfirmation(widget), 5000);
        // The box moved to 1 when the option was picked and must have been set back to 0 while the
        // question is open.
        QCOMPARE(widget->findChild<LumoraQt::ComboBox *>("hmiOptionCombo")->currentIndex(), 0);
        // A newer value arrives between the question and the answer. Yes still sends the "b" that
        // was confirmed, but the display keeps the received 2, because the pending choice is older
        // than that value.
        widget->applyBoundValue(2, BindingEntry());
        QTest::mouseClick(shownConfirmation(widget)->yesButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(run.received(), QByteArray("SET b\r\n"), 5000);
        settle();
        QCOMPARE(widget->currentIndex(), 2);
    }

    void aConfirmedFirstSegmentLeavesNoneCurrentUntilSent()
    {
        Run run;
        const QJsonObject properties = sendingText({{"enumTable", "模式"}, {"sendOnSelect", true},
                                                {"confirmBeforeSend", true}, {"selectionStyle", "分段"}});
        QVERIFY2(run.start({placed("c1", "ComboBox", properties)}, QJsonObject{{"模式", "0=停止\n1=运行"}}),
                 qPrintable(run.reason));
        auto *widget = run.widget<ComboBoxWidget>("c1");
        QVERIFY(widget);
        // Clears the choice first, so that the state to keep during the question is "none" and not
        // some other segment.
        widget->setBindingStatus(HmiWidget::BindingStatus::Waiting);
        QCOMPARE(widget->currentIndex(), -1);
        auto *segments = widget->findChild<LumoraQt::SegmentedWidget *>();
        QCOMPARE(segments->currentItem(), QString());

        // The click names the segment by index 1, while the command carries the table value, also
        // 1. The pointer to the segments is not used after this; the view is looked up again,
        // since it may have been replaced.
        QTest::mouseClick(segments->item("1"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shownConfirmation(widget), 5000);
        // For a moment an old and a new view may both be children. Waiting for exactly one makes
        // sure the next lookup reads the view on show.
        QTRY_COMPARE_WITH_TIMEOUT(widget->findChildren<LumoraQt::SegmentedWidget *>().size(), 1, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(widget->findChild<LumoraQt::SegmentedWidget *>()->currentItem(), QString(), 2000);
        QCOMPARE(widget->currentIndex(), -1);
        QTest::mouseClick(shownConfirmation(widget)->yesButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(run.received(), QByteArray("SET 1\r\n"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(widget->currentIndex(), 1, 2000);
        QCOMPARE(widget->findChild<LumoraQt::SegmentedWidget *>()->currentItem(), QStringLiteral("1"));
    }

    void theChoiceIsScrolledIntoView()
    {
        // The canvas is the parent and owns the widget, so there is no unique_ptr here. It must be
        // shown, because scrolling depends on a real layout.
        QWidget canvas;
        canvas.resize(400, 100);
        QJsonArray many;
        for (int i = 1; i <= 8; ++i)
            many.append(QJsonObject{{"label", QStringLiteral("档位%1").arg(i)}, {"value", QString::number(i)}});
        HmiWidget *built = buildHmiWidget("ComboBox", {{"selectionStyle", "单选组"}, {"options", many}, {"currentIndex", 7}},
                                          &canvas, {});
        // The width of 200 is chosen too narrow for eight radio buttons, so the last one can be
        // seen only after scrolling. The scroll bar check further down confirms that this was so.
        built->setGeometry(0, 0, 200, 36);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        auto *area = built->findChild<LumoraQt::SingleDirectionScrollArea *>("hmiOptionScroll");
        auto *last = built->findChild<LumoraQt::RadioButton *>("hmiOption7");
        QVERIFY(area && last);
        // The lambda copies both pointers. It keeps the first view even when area is assigned
        // again later, so it must not be called after the style changes.
        const auto shown = [area, last] {
            const QRect rect(last->mapTo(area->viewport(), QPoint(0, 0)), last->size());
            return area->viewport()->rect().contains(rect);
        };
        // Positions are final only after the layout has run, so the visibility is awaited and not
        // checked at once.
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 2000);
        QVERIFY(area->horizontalScrollBar()->value() > 0);

        // An option wider than the view shows from its left edge.
        QJsonArray wide{QJsonObject{{"label", "短"}}, QJsonObject{{"label", "一个非常非常非常非常长的选项名称"}}};
        auto *widget = static_cast<ComboBoxWidget *>(built);
        QJsonObject properties = widget->properties();
        properties.insert("selectionStyle", "分段");
        properties.insert("options", wide);
        properties.insert("currentIndex", 1);
        widget->setProperties(properties);
        // At 120 wide, the second option no longer fits in the view, so there is no position that
        // shows it whole.
        widget->setGeometry(0, 0, 120, 36);
        auto *segments = built->findChild<LumoraQt::SegmentedWidget *>();
        area = built->findChild<LumoraQt::SingleDirectionScrollArea *>();
        QVERIFY(segments && area);
        QWidget *item = segments->item("1");
        // Makes sure the case is really the intended one before the scroll position is judged.
        // With a wider view or a smaller font the item might fit, and the last check would mean
        // something else.
        QTRY_VERIFY_WITH_TIMEOUT(item->width() + 16 > area->viewport()->width(), 2000);
        // With the item at 0, an area that never scrolled would also pass. A start above 0 makes
        // the next comparison prove a scroll: the bar's value equals the item's left edge, so the
        // text is read from its beginning.
        QVERIFY(item->x() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(area->horizontalScrollBar()->value(), item->x(), 2000);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included below it, where the class is already known.
TMSL_TEST_MAIN(TstEditWidgets)
#include "tst_edit_widgets.moc"
