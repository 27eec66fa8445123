// Edit mode of the CAN signal dialog: adding, editing and removing inline signals through the
// signal form, rewriting the text, the key changes the edit reports and the review before saving.
#include "tests/designer/can/can_dialog_fixture.h"

#include <QApplication>
#include <QSpinBox>

#include <functional>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// In hexadecimal identifier 201, this takes 8 bits from start bit 24, little-endian and unsigned,
// with factor 1 and offset 0. It therefore reads the fourth data byte, so 7F there shows as 127
// km/h. The identifier deliberately has no 0x: the tests can tell an untouched line from one the
// form has rewritten as 0x201.
const QString kSpeedLine = QStringLiteral("201 speed : 24|8@1+ (1,0) [0|255] \"km/h\"");

// The signal form inside a nested dialog (the form has no meta-object of its own).
CanSignalForm *signalForm(QDialog *dialog)
{
    const QList<QWidget *> widgets = dialog->findChildren<QWidget *>();
    // A failed cast gives null and the loop goes on, so the first widget that really is a signal
    // form wins.
    for (QWidget *widget : widgets)
        if (auto *form = dynamic_cast<CanSignalForm *>(widget))
            return form;
    return nullptr;
}

// The form's error text; empty while hidden.
QString formError(QDialog *dialog)
{
    CanSignalForm *form = signalForm(dialog);
    // A marker instead of an empty string, because empty already means that no error is shown; a
    // comparison then fails with a text that names the cause.
    if (!form)
        return QStringLiteral("<no form>");
    const QList<LumoraQt::CaptionLabel *> labels = form->findChildren<LumoraQt::CaptionLabel *>();
    // The error label is found by exclusion: it has no object name and is not the bitmap hint.
    // Another unnamed caption in the form, or a new wording of the hint, would make this return
    // the wrong label.
    for (LumoraQt::CaptionLabel *label : labels)
        if (label->objectName().isEmpty() && label->text() != QStringLiteral("点击位图设置起始位"))
            return shownText(label);
    return QStringLiteral("<no error label>");
}

// Counterpart of formError for nested dialogs without a signal form, such as the text editor. Here
// the unnamed caption that wraps its words is taken as the error label.
QString nestedError(QDialog *dialog)
{
    const QList<LumoraQt::CaptionLabel *> labels =
        dialog->findChildren<LumoraQt::CaptionLabel *>(QString(), Qt::FindChildrenRecursively);
    for (LumoraQt::CaptionLabel *label : labels)
        if (label->objectName().isEmpty() && label->wordWrap())
            return shownText(label);
    return QStringLiteral("<no error label>");
}

// Null when the dialog has no line edit of that object name. The tests use the result without
// checking, so the name must match the one set on the widget.
QLineEdit *formEdit(QDialog *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
}

// Opens a nested dialog of the shown signal dialog with open and answers it with step; true when
// the step ran.
bool answerNested(CanSignalDialog &outer, const std::function<void()> &open,
                  const std::function<void(QDialog *)> &step)
{
    // The driver has to exist before open runs, since open does not return while the nested dialog
    // is up. The filter keeps the step away from the signal dialog itself, which is already
    // visible.
    ModalDialogDriver driver(step, [&outer](QDialog *dialog) { return dialog != &outer; });
    // Comes back only once the nested dialog has closed, so each step must end by accepting or
    // cancelling it.
    open();
    return driver.answered() && !driver.forcedClosed();
}

void clickDialogButton(CanSignalDialog &dialog, const char *name)
{
    dialogButton(&dialog, name)->click();
}

// Holds the files and an already visible dialog for one test. The files are declared first and so
// destroyed last, which keeps them in place for as long as the dialog lives.
struct ShownEditor {
    CanDialogFiles files;
    std::unique_ptr<CanSignalDialog> dialog;

    explicit ShownEditor(const QString &inlineText, const QString &selected = QString(), bool withDbc = true)
    {
        dialog = std::make_unique<CanSignalDialog>(nullptr, QList<CanSignalSource>{files.source(QString(), inlineText, withDbc)},
                                                   DataRoute(), selected, true, nullptr);
        dialog->resize(1200, 800);
        dialog->show();
        // QVERIFY leaves only this constructor when it fails. The failure is recorded, but the
        // test that created the editor carries on.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }
};

} // namespace

// Qt Test runs the private slots as test functions. The slot ending in _data fills the table for
// its namesake, and init runs before each test and each table row. Most tests follow one pattern:
// show an editor, answer a nested dialog through answerNested, then compare the text, the rows and
// the key changes.
class CanSignalEditingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The theme manager is one shared instance, so a theme left behind by an earlier test
        // would otherwise carry over.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
    }

    void editorOpensWithEveryInlineKeyUnchanged()
    {
        ShownEditor editor(kSpeedLine + QStringLiteral("\n123 Torque : 0|8@1+ (1,0) [0|0] \"\""));
        // Without any change the text comes back exactly as given; 201 is not rewritten as 0x201.
        const CanSignalEdit edit = editor.dialog->edit();
        QCOMPARE(edit.inlineSignals, kSpeedLine + QStringLiteral("\n123 Torque : 0|8@1+ (1,0) [0|0] \"\""));
        QVERIFY(edit.keyChanges.isEmpty());
        // Five rows for six signals: the table lists one message at a time. Message 0x201 has four
        // DBC signals followed by the inline speed, while Torque belongs to 0x123 and is not
        // listed.
        QCOMPARE(columnTexts(editor.dialog.get(), 1), QStringList({"DBC · 只读", "DBC · 只读", "DBC · 只读",
                                                                   "DBC · 只读", "内联"}));
        QVERIFY(okButton(editor.dialog.get())->isEnabled());
        QVERIFY(!editor.dialog->selection());
        // A DBC row cannot be edited or removed.
        QVERIFY(!dialogButton(editor.dialog.get(), "canSignalEdit")->isEnabled());
        QVERIFY(!dialogButton(editor.dialog.get(), "canSignalRemove")->isEnabled());
        // Moving to the inline row has to switch both buttons on, which shows that they follow the
        // current row and not the dialog as a whole.
        makeCurrent(editor.dialog.get(), QStringLiteral("speed"));
        QVERIFY(dialogButton(editor.dialog.get(), "canSignalEdit")->isEnabled());
        QVERIFY(dialogButton(editor.dialog.get(), "canSignalRemove")->isEnabled());
    }

    void newSignalTakesTheFirstFreeStartBit_data()
    {
        QTest::addColumn<QString>("inlineText");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("withDbc");
        QTest::addColumn<int>("startBit");
        QTest::addColumn<QString>("expectedText");

        // A starts at bit 0 and is 8 long, so bits 0 to 7 are taken and 8 is proposed. The
        // existing line keeps its 123, while the added one is written with 0x123.
        QTest::newRow("rows on bits 0 to 7")
            << "123 A : 0|8@1+ (1,0) [0|0] \"\"" << "A" << false << 8
            << "123 A : 0|8@1+ (1,0) [0|0] \"\"\n0x123 Added : 8|1@1+ (1,0) [0|0] \"\"";
        // The inline text is empty here, so bits 0 and 1 can only be taken by DBC signals of
        // 0x201. The expected text also shows that no line break is put before the first line.
        QTest::newRow("empty inline text gives exactly the new line")
            << "" << "Status.Ready" << true << 2 << "0x201 Added : 2|1@1+ (1,0) [0|0] \"\"";
        // The text already ends in a line break, so the new signal goes on that empty last line
        // and no blank line is left between the two.
        QTest::newRow("a trailing empty line is filled")
            << "123 A : 0|8@1+ (1,0) [0|0] \"\"\n" << "A" << false << 8
            << "123 A : 0|8@1+ (1,0) [0|0] \"\"\n0x123 Added : 8|1@1+ (1,0) [0|0] \"\"";
        // With no message to take the identifier from, the form falls back to 0x100 and start bit
        // 0.
        QTest::newRow("nothing listed: identifier 100")
            << "" << "" << false << 0 << "0x100 Added : 0|1@1+ (1,0) [0|0] \"\"";
    }

    void newSignalTakesTheFirstFreeStartBit()
    {
        QFETCH(QString, inlineText);
        QFETCH(QString, selected);
        QFETCH(bool, withDbc);
        QFETCH(int, startBit);
        QFETCH(QString, expectedText);
        ShownEditor editor(inlineText, selected, withDbc);
        // Starts at -1, which no row expects, so a step that never ran cannot pass as a proposal
        // of bit 0.
        int proposed = -1;
        QString title;
        QString frameId;
        QVERIFY(answerNested(
            *editor.dialog, [&] { clickDialogButton(*editor.dialog, "canSignalAdd"); },
            [&](QDialog *form) {
                title = static_cast<AppDialog *>(form)->titleLabel()->text();
                // A failing check returns from this lambda only, before acceptDialog is reached.
                // That is why most values are copied out and compared after the form has closed.
                QCOMPARE(form->objectName(), QStringLiteral("canInlineSignalForm"));
                proposed = form->findChild<QSpinBox *>(QStringLiteral("canSignalStartBit"))->value();
                frameId = formEdit(form, "canSignalFrameId")->text();
                // Only the name is filled in. Identifier, start bit, length 1 and factor 1 in the
                // expected line are the form's own proposals.
                formEdit(form, "canInlineName")->setText(QStringLiteral("Added"));
                acceptDialog(form);
            }));
        QCOMPARE(title, QStringLiteral("添加信号"));
        QCOMPARE(proposed, startBit);
        QCOMPARE(editor.dialog->inlineText(), expectedText);
        QCOMPARE(currentSignal(editor.dialog.get()), QStringLiteral("Added"));
        // A key change links an old key to a new one, and an added signal has no old key.
        QVERIFY(editor.dialog->edit().keyChanges.isEmpty());
        QVERIFY(frameId.startsWith(QStringLiteral("0x")));
    }

    void renameWithinTheMessageIsAKeyChange()
    {
        ShownEditor editor(QStringLiteral("# card signals\n") + kSpeedLine, QStringLiteral("speed"));
        QString sampleInForm;
        // The spaces around the sample are intended: the form is expected to receive it trimmed,
        // as 201#0120.
        dialogEdit(editor.dialog.get(), "canSignalSample")->setText(QStringLiteral(" 201#0120 "));
        QVERIFY(answerNested(
            *editor.dialog, [&] { clickDialogButton(*editor.dialog, "canSignalEdit"); },
            [&](QDialog *form) {
                QCOMPARE(static_cast<AppDialog *>(form)->titleLabel()->text(), QStringLiteral("编辑信号"));
                QCOMPARE(formEdit(form, "canInlineName")->text(), QStringLiteral("speed"));
                QCOMPARE(formEdit(form, "canSignalFrameId")->text(), QStringLiteral("0x201"));
                sampleInForm = formEdit(form, "canSignalSample")->text();
                formEdit(form, "canInlineName")->setText(QStringLiteral("speed2"));
                acceptDialog(form);
            }));
        QCOMPARE(sampleInForm, QStringLiteral("201#0120"));
        // Only the edited line is replaced. The comment line above it stays, and the identifier of
        // the edited line gains its 0x.
        QCOMPARE(editor.dialog->inlineText(),
                 QStringLiteral("# card signals\n0x201 speed2 : 24|8@1+ (1,0) [0|255] \"km/h\""));
        QCOMPARE(currentSignal(editor.dialog.get()), QStringLiteral("speed2"));
        QCOMPARE(messageBox(editor.dialog.get())->currentText(), QStringLiteral("0x201 · Status"));
        // A key is the identifier with 0x, a dot and the name, even though the text began with a
        // plain 201.
        const QHash<QString, QString> changes{{QStringLiteral("0x201.speed"), QStringLiteral("0x201.speed2")}};
        QCOMPARE(editor.dialog->edit().keyChanges, changes);

        // Renamed back: no change left to report.
        QVERIFY(answerNested(
            *editor.dialog, [&] { clickDialogButton(*editor.dialog, "canSignalEdit"); },
            [&](QDialog *form) {
                formEdit(form, "canInlineName")->setText(QStringLiteral("speed"));
                acceptDialog(form);
            }));
        // Changes are measured against the keys the dialog opened with, not against the previous
        // edit. Going from speed to speed2 and back ends at the original key, so the entry
        // disappears.
        QVERIFY(editor.dialog->edit().keyChanges.isEmpty());
    }

    // A rename is reported only when it is made in the form and the identifier stays the same. The
    // first half changes identifier and name together, the second renames through the text editor.
    void movedOrRewrittenSignalsAreNoKeyChange()
    {
        ShownEditor editor(kSpeedLine, QStringLiteral("speed"));
        QVERIFY(answerNested(
            *editor.dialog, [&] { clickDialogButton(*editor.dialog, "canSignalEdit"); },
            [&](QDialog *form) {
                // Typed without 0x but still read as hexadecimal, so the line is written with
                // 0x202.
                formEdit(form, "canSignalFrameId")->setText(QStringLiteral("202"));
                formEdit(form, "canInlineName")->setText(QStringLiteral("speed2"));
                acceptDialog(form);
            }));
        QCOMPARE(editor.dialog->inlineText(), QStringLiteral("0x202 speed2 : 24|8@1+ (1,0) [0|255] \"km/h\""));
        // The DBC file has no message for 0x202, so the entry is the bare identifier, without a
        // name as in 0x201 · Status.
        QCOMPARE(messageBox(editor.dialog.get())->currentText(), QStringLiteral("0x202"));
        QVERIFY(editor.dialog->edit().keyChanges.isEmpty());

        ShownEditor rewritten(kSpeedLine, QStringLiteral("speed"));
        QString placeholder;
        QString accessibleName;
        QVERIFY(answerNested(
            *rewritten.dialog, [&] { clickDialogButton(*rewritten.dialog, "canSignalEditText"); },
            [&](QDialog *textDialog) {
                QCOMPARE(static_cast<AppDialog *>(textDialog)->titleLabel()->text(), QStringLiteral("内联信号文本"));
                QCOMPARE(static_cast<AppDialog *>(textDialog)->preferredSize(), QSize(730, 420));
                auto *text = textDialog->findChild<LumoraQt::PlainTextEdit *>();
                placeholder = text->placeholderText();
                accessibleName = text->accessibleName();
                QCOMPARE(text->toPlainText(), kSpeedLine);
                // Only the name differs from the opening text, the same rename that the form would
                // report as a key change.
                text->setPlainText(QStringLiteral("201 speed2 : 24|8@1+ (1,0) [0|255] \"km/h\""));
                acceptDialog(textDialog);
            }));
        QCOMPARE(placeholder, QStringLiteral("201 ready : 0|1@1+ (1,0) [0|1] \"\""));
        QCOMPARE(accessibleName, QStringLiteral("内联信号文本"));
        // Text from the text editor is kept as typed: the identifier stays 201, where the form
        // would have written 0x201.
        QCOMPARE(rewritten.dialog->inlineText(), QStringLiteral("201 speed2 : 24|8@1+ (1,0) [0|255] \"km/h\""));
        QCOMPARE(messageBox(rewritten.dialog.get())->currentText(), QStringLiteral("0x201 · Status"));
        QVERIFY(rewritten.dialog->edit().keyChanges.isEmpty());
    }

    void keyChangesFollowEachSignalThroughSeveralEdits()
    {
        ShownEditor editor(QStringLiteral("123 a : 0|8@1+ (1,0) [0|0] \"\"\n123 b : 8|8@1+ (1,0) [0|0] \"\"\n"
                                          "123 c : 16|8@1+ (1,0) [0|0] \"\""),
                           QStringLiteral("a"), false);
        // Renames one signal through the form. It is looked up by its current name, so a second
        // rename has to start from the result of the first.
        const auto rename = [&editor](const QString &from, const QString &to) {
            makeCurrent(editor.dialog.get(), from);
            return answerNested(
                *editor.dialog, [&] { clickDialogButton(*editor.dialog, "canSignalEdit"); },
                [&](QDialog *form) {
                    formEdit(form, "canInlineName")->setText(to);
                    acceptDialog(form);
                });
        };
        QVERIFY(rename(QStringLiteral("a"), QStringLiteral("a2")));
        QVERIFY(rename(QStringLiteral("a2"), QStringLiteral("a3")));
        QVERIFY(rename(QStringLiteral("c"), QStringLiteral("c2")));
        // The steps a to a2 and a2 to a3 merge into one entry from a to a3, with no trace of a2.
        // Signal b was not edited and has no entry.
        QCOMPARE(editor.dialog->edit().keyChanges,
                 (QHash<QString, QString>{{QStringLiteral("0x123.a"), QStringLiteral("0x123.a3")},
                                          {QStringLiteral("0x123.c"), QStringLiteral("0x123.c2")}}));

        // Rewriting the text keeps the entries of signals still there and drops the renamed one.
        QVERIFY(answerNested(
            *editor.dialog, [&] { clickDialogButton(*editor.dialog, "canSignalEditText"); },
            [&](QDialog *textDialog) {
                auto *text = textDialog->findChild<LumoraQt::PlainTextEdit *>();
                // The spaces around the name limit the replacement to the name field of the line.
                text->setPlainText(text->toPlainText().replace(QStringLiteral(" a3 "), QStringLiteral(" a4 ")));
                acceptDialog(textDialog);
            }));
        // c2 is still in the text and keeps its entry. a3 is gone, and a4 counts as a new signal,
        // not as a further rename of a.
        QCOMPARE(editor.dialog->edit().keyChanges,
                 (QHash<QString, QString>{{QStringLiteral("0x123.c"), QStringLiteral("0x123.c2")}}));
        makeCurrent(editor.dialog.get(), QStringLiteral("c2"));
        // Removing a renamed signal must also drop its entry, or the edit would point from c to a
        // key that no longer exists.
        clickDialogButton(*editor.dialog, "canSignalRemove");
        QVERIFY(editor.dialog->edit().keyChanges.isEmpty());
        QCOMPARE(columnTexts(editor.dialog.get(), 0), QStringList({"a4", "b"}));
    }

    void textEditorRefusesTextThatDoesNotBuild()
    {
        ShownEditor editor(kSpeedLine, QStringLiteral("speed"));
        QString error;
        bool stayedOpen = false;
        QVERIFY(answerNested(
            *editor.dialog, [&] { clickDialogButton(*editor.dialog, "canSignalEditText"); },
            [&](QDialog *textDialog) {
                // The second line uses other bits, 0 to 7 instead of 24 to 31, so the refusal
                // comes from the repeated name and not from an overlap.
                textDialog->findChild<LumoraQt::PlainTextEdit *>()->setPlainText(
                    kSpeedLine + QStringLiteral("\n201 speed : 0|8@1+ (1,0) [0|0] \"\""));
                acceptDialog(textDialog);
                // Error and visibility are read before cancelling, because a closed dialog no
                // longer shows either.
                error = nestedError(textDialog);
                stayedOpen = textDialog->isVisible();
                cancelDialog(textDialog);
            }));
        QVERIFY(stayedOpen);
        QCOMPARE(error, QStringLiteral("CAN 信号 speed 定义了两次"));
        QCOMPARE(editor.dialog->inlineText(), kSpeedLine);
    }

    void removingTheLastSignalOfAnIdentifierDropsIt()
    {
        ShownEditor editor(QStringLiteral("123 Torque : 0|8@1+ (1,0) [0|0] \"\"\n") + kSpeedLine,
                           QStringLiteral("Torque"));
        // Identifiers known only from inline signals come after the DBC messages, although Torque
        // is on the first line of the text.
        QCOMPARE(messageItems(editor.dialog.get()).constLast(), QStringLiteral("0x123"));
        clickDialogButton(*editor.dialog, "canSignalRemove");
        // The line break goes together with the line, so no empty first line remains.
        QCOMPARE(editor.dialog->inlineText(), kSpeedLine);
        QVERIFY(!messageItems(editor.dialog.get()).contains(QStringLiteral("0x123")));
        QCOMPARE(messageBox(editor.dialog.get())->currentText(), QStringLiteral("0x201 · Status"));

        makeCurrent(editor.dialog.get(), QStringLiteral("speed"));
        clickDialogButton(*editor.dialog, "canSignalRemove");
        QCOMPARE(editor.dialog->inlineText(), QString());
        QVERIFY(editor.dialog->edit().keyChanges.isEmpty());
        // The message itself stays, because 0x201 still has its four DBC signals; only an
        // identifier without any signal left disappears.
        QCOMPARE(columnTexts(editor.dialog.get(), 0), QStringList({"Ready", "Fault", "Lamp", "Mode"}));
    }

    void refusedFormValuesChangeNothing()
    {
        ShownEditor editor(kSpeedLine, QStringLiteral("Status.Ready"));
        QString error;
        bool stayedOpen = false;
        QVERIFY(answerNested(
            *editor.dialog, [&] { clickDialogButton(*editor.dialog, "canSignalAdd"); },
            [&](QDialog *form) {
                // Ready comes from the DBC file, not from the inline text. Names must therefore be
                // unique within a message across both sources.
                formEdit(form, "canInlineName")->setText(QStringLiteral("Ready"));
                acceptDialog(form);
                error = formError(form);
                stayedOpen = form->isVisible();
                cancelDialog(form);
            }));
        QVERIFY(stayedOpen);
        QCOMPARE(error, QStringLiteral("CAN 信号 Ready 定义了两次"));
        QCOMPARE(editor.dialog->inlineText(), kSpeedLine);

        // A cancelled form changes nothing either.
        makeCurrent(editor.dialog.get(), QStringLiteral("speed"));
        QVERIFY(answerNested(
            *editor.dialog, [&] { clickDialogButton(*editor.dialog, "canSignalEdit"); },
            [&](QDialog *form) {
                formEdit(form, "canInlineName")->setText(QStringLiteral("other"));
                cancelDialog(form);
            }));
        QCOMPARE(editor.dialog->inlineText(), kSpeedLine);
        QVERIFY(editor.dialog->edit().keyChanges.isEmpty());
    }

    void doubleClickEditsInlineRowsOnly()
    {
        ShownEditor editor(kSpeedLine, QStringLiteral("speed"));
        QString title;
        // The table's signal is emitted directly, without mouse events. Rows 0 to 3 are the DBC
        // signals, so row 4 is speed.
        QVERIFY(answerNested(
            *editor.dialog, [&] { Q_EMIT signalTable(editor.dialog.get())->cellDoubleClicked(4, 0); },
            [&](QDialog *form) {
                title = static_cast<AppDialog *>(form)->titleLabel()->text();
                cancelDialog(form);
            }));
        QCOMPARE(title, QStringLiteral("编辑信号"));
        // No driver is waiting this time: a double click on a DBC row has to return without
        // opening a dialog, as nothing would answer it.
        Q_EMIT signalTable(editor.dialog.get())->cellDoubleClicked(0, 0);
        QVERIFY(editor.dialog->isVisible());
        QCOMPARE(editor.dialog->inlineText(), kSpeedLine);
    }

    void inlineErrorBlocksSavingAndAdding()
    {
        ShownEditor editor(QStringLiteral("201 broken"));
        QVERIFY2(hintText(editor.dialog.get()).startsWith(QStringLiteral("CAN 信号第 1 行: ")),
                 qPrintable(hintText(editor.dialog.get())));
        QVERIFY(!okButton(editor.dialog.get())->isEnabled());
        QVERIFY(!dialogButton(editor.dialog.get(), "canSignalAdd")->isEnabled());
        int reviews = 0;
        // Counts its calls and approves each one, so a refusal from validate cannot come from the
        // review.
        editor.dialog->reviewBeforeSave([&](const CanSignalEdit &, QWidget *) { return ++reviews > 0; });
        QVERIFY(!editor.dialog->validate());
        // The inline error is checked first, and the review is not asked about text that does not
        // build.
        QCOMPARE(reviews, 0);

        // Mended through the text editor, saving works again.
        QVERIFY(answerNested(
            *editor.dialog, [&] { clickDialogButton(*editor.dialog, "canSignalEditText"); },
            [&](QDialog *textDialog) {
                textDialog->findChild<LumoraQt::PlainTextEdit *>()->setPlainText(kSpeedLine);
                acceptDialog(textDialog);
            }));
        QCOMPARE(hintText(editor.dialog.get()), QString());
        QVERIFY(okButton(editor.dialog.get())->isEnabled());
        QVERIFY(dialogButton(editor.dialog.get(), "canSignalAdd")->isEnabled());
        QVERIFY(editor.dialog->validate());
        // The same review is still set after the text was mended and is asked exactly once for the
        // one successful validation.
        QCOMPARE(reviews, 1);
    }

    void reviewDecidesWhetherTheEditorSaves()
    {
        CanDialogFiles files;
        const QJsonObject card = files.card(kSpeedLine);
        int reviews = 0;
        CanSignalEdit reviewed;
        bool stayedOpen = false;
        QString textWhileOpen;
        // Unlike answerNested, this driver has no filter: the dialog it answers is the editor that
        // editCanSignals opens.
        ModalDialogDriver declining([&](QDialog *dialog) {
            auto *editor = static_cast<CanSignalDialog *>(dialog);
            // click() does nothing on a disabled button, and Remove is disabled while a DBC row is
            // current. speed goes only with the second click, after it has been made current.
            clickDialogButton(*editor, "canSignalRemove");
            QVERIFY(!editor->rows().isEmpty());
            makeCurrent(editor, QStringLiteral("speed"));
            clickDialogButton(*editor, "canSignalRemove");
            acceptDialog(dialog);
            stayedOpen = dialog->isVisible();
            textWhileOpen = editor->inlineText();
            cancelDialog(dialog);
        });
        const std::optional<CanSignalEdit> declined = editCanSignals(
            nullptr, card, nullptr, [&](const CanSignalEdit &edit, QWidget *parent) {
                ++reviews;
                reviewed = edit;
                // False as long as the editor passes a parent widget. With a null parent the
                // review would approve, the editor would close and the stayedOpen check would
                // fail.
                return parent == nullptr;
            });
        QVERIFY(declining.answered());
        QVERIFY(stayedOpen);
        // Declining only keeps the editor open. The empty result comes from the cancel that
        // follows it.
        QVERIFY(!declined);
        QCOMPARE(reviews, 1);
        QCOMPARE(reviewed.inlineSignals, QString());
        QCOMPARE(textWhileOpen, QString());

        ModalDialogDriver accepting([](QDialog *dialog) { acceptDialog(dialog); });
        const std::optional<CanSignalEdit> saved =
            editCanSignals(nullptr, card, nullptr, [](const CanSignalEdit &, QWidget *) { return true; });
        QVERIFY(saved);
        // The same card is used again and still holds speed, so the declined and cancelled removal
        // was not written back to it.
        QCOMPARE(saved->inlineSignals, kSpeedLine);

        // No review at all: saving goes ahead.
        ModalDialogDriver unreviewed([](QDialog *dialog) { acceptDialog(dialog); });
        const std::optional<CanSignalEdit> plain = editCanSignals(nullptr, card, nullptr, CanSignalReview());
        QVERIFY(unreviewed.answered());
        QVERIFY(plain);
        QCOMPARE(plain->inlineSignals, kSpeedLine);
    }

    void unreadableDbcStillSaves()
    {
        CanDialogFiles files;
        QJsonObject card = files.card(kSpeedLine);
        const QString missing = files.dir.filePath(QStringLiteral("gone.dbc"));
        // Points the card at a file in the test directory that was never created.
        card.insert(QStringLiteral("dbcFile"), missing);
        QString hint;
        ModalDialogDriver driver([&](QDialog *dialog) {
            hint = hintText(static_cast<AppDialog *>(dialog));
            acceptDialog(dialog);
        });
        const std::optional<CanSignalEdit> saved = editCanSignals(nullptr, card, nullptr, CanSignalReview());
        // The hint reports the missing file, yet accepting still works, unlike an error in the
        // inline text, which blocks saving.
        QCOMPARE(hint, QStringLiteral("无法读取 DBC 文件: %1").arg(missing));
        QVERIFY(saved);
        QCOMPARE(saved->inlineSignals, kSpeedLine);
    }

    void paintsInBothThemes()
    {
        CanDialogFiles files;
        QWidget window;
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Declared after its parent window and so destroyed before it. In the other order the
        // window would delete a child that lives on the stack.
        CanSignalDialog dialog(nullptr,
                               {files.source(QString(), kSpeedLine + QStringLiteral("\n123 Torque : 0|8@1+ (1,0) [0|0] \"Nm\""))},
                               DataRoute(), QStringLiteral("speed"), true, &window);
        // Plain bytes without an identifier are accepted as a sample too. The fourth byte is 7F,
        // and speed reads bits 24 to 31, which gives 127.
        dialogEdit(&dialog, "canSignalSample")->setText(QStringLiteral("01 20 00 7F"));
        dialog.show();
        savePictures(&window, QStringLiteral("can_signal_editor"));
        // speed is the last row because inline signals follow the DBC ones and Torque belongs to
        // another message.
        QCOMPARE(columnTexts(&dialog, 5).constLast(), QStringLiteral("127 km/h"));
    }
};

// The test class is defined in this source file, so its moc output has to be included here, after
// the class.
TMSL_TEST_MAIN(CanSignalEditingTest)
#include "tst_can_signal_editing.moc"
