// The receive field dialog with the real kit editors: the proposed new field, titles and sizes,
// the type rule, the validator's refusals in their order, the send rules of template fields
// following a rename or a clear, and the modal run answered like a user.
#include "designer/frames/receive_field_editor.h"

#include "core/encoder/frame_template_rules.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "kit/toggle/check_box.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/language_scope.h"
#include "widgets/ui_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A field is an array of name, offset, length, type and, for multi-byte numbers, byte order.
// Offsets count from the end of the header, so a covers bytes 0 and 1, b covers bytes 2 to 5, and
// the next free offset is 6.
const char *twoFields = R"j({"header":"AA55","idleTimeout":50,"fields":[["a",0,2,"uint16","大端(BE)"],
                                                                      ["b",2,4,"float32","小端(LE)"]]})j";
// The send rules refer to fields by name, not by index. speed has both a default and a required
// entry, so a rename must move two rules; mode has neither and is one byte, so it carries no byte
// order.
const char *templateFields = R"j({"header":"AA55","idleTimeout":50,
    "fields":[["speed",0,2,"uint16","大端(BE)"],["mode",2,1,"uint8"]],
    "sendDefaults":{"speed":"7"},"sendRequiredFields":["speed"]})j";

// The caller owns the returned page, and the dialog is its child, so deleting the page deletes
// both. The page paints its own background because the dialog sits inside it rather than in a
// window of its own.
QWidget *fieldPicturePage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    page->resize(700, 620);
    auto *dialog = new ReceiveFieldDialog(objectFromJson(templateFields), arrayFromJson(R"j(["speed",0,2,"uint16","大端(BE)"])j"), 0,
                                          true, page);
    // mode is already the name of field 1, so check() fails on field 0 and fills the error label.
    // The picture therefore shows the dialog with a refusal in it.
    dialog->nameEdit()->setText(QStringLiteral("mode"));
    dialog->check();
    dialog->show();
    return page;
}

} // namespace

// Each slot builds its own dialog, so no edit carries over from one test to the next. Most dialogs
// are never shown: the tests set the controls directly, then read check() for the verdict,
// errorLabel() for the reason and result() for the whole changed config. The modal run is the
// exception, since it goes through editField() and its event loop. Q_OBJECT in a .cpp file is why
// the .moc include at the end is needed.
class ReceiveFieldEditorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newFieldProposal_data()
    {
        // An entry in the rows is the complete proposal, so a wrong name, offset, length or type
        // fails the comparison, and so does an extra byte order element.
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<int>("picked");
        QTest::addColumn<QJsonArray>("entry");

        QTest::newRow("nothing yet") << QJsonObject() << -1 << arrayFromJson(R"j(["field1",0,1,"uint8"])j");
        // b starts at 2 and is 4 long, so the proposal starts at 2 + 4 = 6. The name is free
        // because neither a nor b uses the numbered pattern.
        QTest::newRow("after the existing fields") << objectFromJson(twoFields) << -1 << arrayFromJson(R"j(["field1",6,1,"uint8"])j");
        QTest::newRow("lowest free number")
            << objectFromJson(R"j({"fields":[["field1",0,1,"uint8"],["field2",1,1,"uint8"]]})j") << -1
            << arrayFromJson(R"j(["field3",2,1,"uint8"])j");
        // The number comes from the names in use, not from the field count: field2 exists alone,
        // so field1 is free. The offset still goes behind the existing field, at 0 + 1 = 1.
        QTest::newRow("gap in the numbers") << objectFromJson(R"j({"fields":[["field2",0,1,"uint8"]]})j") << -1
                                            << arrayFromJson(R"j(["field1",1,1,"uint8"])j");
        // lengthOffset counts from the start of the frame, while a field offset counts from the
        // end of the header. The length field ends at 2 + 1 = 3, and taking off the two header
        // bytes gives 1.
        QTest::newRow("after the length field")
            << objectFromJson(R"j({"header":"AA55","lengthOffset":2,"lengthSize":1})j") << -1
            << arrayFromJson(R"j(["field1",1,1,"uint8"])j");
        // A picked index also counts from the start of the frame: 5 minus the two header bytes
        // gives 3. That holds even though x already covers offsets 0 to 8, so the proposal may
        // overlap an existing field.
        QTest::newRow("picked byte wins") << objectFromJson(R"j({"header":"AA55","lengthOffset":2,"lengthSize":1,
                                                      "fields":[["x",0,9,"HEX"]]})j")
                                          << 5 << arrayFromJson(R"j(["field1",3,1,"uint8"])j");
        // Byte 1 belongs to the two-byte header and would give offset -1, so the pick is dropped
        // and the place behind the length field is used.
        QTest::newRow("picked byte inside the header ignored")
            << objectFromJson(R"j({"header":"AA55","lengthOffset":2,"lengthSize":1})j") << 1
            << arrayFromJson(R"j(["field1",1,1,"uint8"])j");
        // ZZ is not HEX, so there is no header length to subtract. Both the length field and the
        // pick are left out, and with no fields the offset is 0.
        QTest::newRow("unparsed config ignores length field and pick")
            << objectFromJson(R"j({"header":"ZZ","lengthOffset":2,"lengthSize":1})j") << 5
            << arrayFromJson(R"j(["field1",0,1,"uint8"])j");
        // Malformed entries must not stop the proposal. The string and the one-element array add
        // nothing, and the text "3" reads as offset 0, so y ends at 0 + 2 = 2.
        QTest::newRow("odd entries read as zero")
            << objectFromJson(R"j({"fields":["x",[1],["y","3",2]]})j") << -1 << arrayFromJson(R"j(["field1",2,1,"uint8"])j");
    }

    void newFieldProposal()
    {
        QFETCH(QJsonObject, config);
        QFETCH(int, picked);
        QFETCH(QJsonArray, entry);
        QCOMPARE(proposedReceiveField(config, picked), entry);
    }

    void titleAndSizeFollowTheMode_data()
    {
        // The index chooses between adding (-1) and editing (0 or higher), and the mode chooses
        // the wording and the height. A template dialog is 505 - 414 = 91 taller, and it also
        // holds the required box and the default edit.
        QTest::addColumn<bool>("templateMode");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");

        QTest::newRow("add") << false << -1 << QStringLiteral("添加接收字段") << QSize(510, 414);
        QTest::newRow("edit") << false << 0 << QStringLiteral("编辑接收字段") << QSize(510, 414);
        QTest::newRow("add template") << true << -1 << QStringLiteral("添加模板字段") << QSize(510, 505);
        QTest::newRow("edit template") << true << 1 << QStringLiteral("编辑模板字段") << QSize(510, 505);
    }

    void titleAndSizeFollowTheMode()
    {
        QFETCH(bool, templateMode);
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        // The entry is the same in all rows, including the two that add, so the title can follow
        // only the index and the mode, not the contents of the entry.
        ReceiveFieldDialog dialog(objectFromJson(templateFields), arrayFromJson(R"j(["mode",2,1,"uint8"])j"), index, templateMode);
        QCOMPARE(dialog.objectName(), QStringLiteral("receiveFieldEditor"));
        QCOMPARE(dialog.titleLabel()->text(), title);
        QCOMPARE(dialog.preferredSize(), size);
        // Outside template mode these two accessors return null, so code that handles both modes
        // has to test the pointer before using it.
        QCOMPARE(dialog.requiredBox() != nullptr, templateMode);
        QCOMPARE(dialog.defaultEdit() != nullptr, templateMode);
    }

    void typeFixesLengthAndByteOrder_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QJsonArray>("entry");

        // The starting field is b, a little-endian float32 of length 4. A change to another
        // multi-byte number keeps the chosen byte order, while the length follows the new type.
        QTest::newRow("uint32") << QStringLiteral("uint32") << 4 << true
                                << arrayFromJson(R"j(["b",2,4,"uint32","小端(LE)"])j");
        // A single byte has no order, so the byte order element disappears from the entry instead
        // of staying behind with the old value.
        QTest::newRow("int8") << QStringLiteral("int8") << 1 << true << arrayFromJson(R"j(["b",2,1,"int8"])j");
        QTest::newRow("float64") << QStringLiteral("float64") << 8 << true
                                 << arrayFromJson(R"j(["b",2,8,"float64","小端(LE)"])j");
        // Text has no length of its own: the 4 left by float32 stays and becomes editable. The
        // byte order goes, although the field is longer than one byte.
        QTest::newRow("ASCII") << QStringLiteral("ASCII") << 4 << false << arrayFromJson(R"j(["b",2,4,"ASCII"])j");
    }

    void typeFixesLengthAndByteOrder()
    {
        QFETCH(QString, type);
        QFETCH(int, length);
        QFETCH(bool, fixed);
        QFETCH(QJsonArray, entry);
        const QJsonObject config = objectFromJson(twoFields);
        ReceiveFieldDialog dialog(config, config.value("fields").toArray().at(1).toArray(), 1, false);
        // The dialog is not shown, so isVisible() would be false for all its children. isHidden()
        // tells whether the control itself was hidden, which is what the type rule changes.
        QVERIFY(!dialog.byteOrderBox()->isHidden());
        QVERIFY(dialog.lengthSpin()->isReadOnly());
        // The selection has to be verified here, because a type missing from the box would leave
        // float32 selected and the checks below would test the wrong type.
        QVERIFY(selectValue(dialog.typeBox(), type));
        QCOMPARE(dialog.lengthSpin()->value(), length);
        QCOMPARE(dialog.lengthSpin()->isReadOnly(), fixed);
        // The order is hidden for int8 because 1 < 2 and for ASCII because its length is not
        // fixed. uint32 and float64 fail both conditions and keep it.
        QCOMPARE(dialog.byteOrderBox()->isHidden(), length < 2 || !fixed);
        QCOMPARE(dialog.result().value("fields").toArray().at(1).toArray(), entry);
        // result() returns the whole config, so the neighbouring field must come through an edit
        // at index 1 unchanged.
        QCOMPARE(dialog.result().value("fields").toArray().at(0), config.value("fields").toArray().at(0));
    }

    void validatorRefusesInOrder_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");

        // The name is trimmed before it is compared, so " b " collides with b.
        QTest::newRow("other field's name") << objectFromJson(twoFields) << 0 << QStringLiteral(" b ")
                                            << QStringLiteral("字段名称已存在");
        // The field at the edited index is skipped in the duplicate test; without that, saving a
        // field under its own name would be refused. With index -1 nothing is skipped, so the same
        // name a is refused in the next row.
        QTest::newRow("own name") << objectFromJson(twoFields) << 0 << QStringLiteral("a") << QString();
        QTest::newRow("new field with a taken name")
            << objectFromJson(twoFields) << -1 << QStringLiteral("a") << QStringLiteral("字段名称已存在");
        QTest::newRow("blank") << objectFromJson(twoFields) << 0 << QStringLiteral("   ") << QStringLiteral("请填写字段名称");
        // The duplicate test runs before the blank test. The typed spaces trim to an empty name,
        // which equals the nameless field 0, so the duplicate message is given rather than the one
        // for a blank name.
        QTest::newRow("blank matching a nameless field first")
            << objectFromJson(R"j({"fields":[["",0,1,"uint8"],["b",1,1,"uint8"]]})j") << 1 << QStringLiteral("  ")
            << QStringLiteral("字段名称已存在");
        QTest::newRow("case differs") << objectFromJson(twoFields) << 0 << QStringLiteral("B") << QString();
    }

    void validatorRefusesInOrder()
    {
        QFETCH(QJsonObject, config);
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, error);
        const QJsonArray fields = config.value("fields").toArray();
        ReceiveFieldDialog dialog(config, index < 0 ? arrayFromJson(R"j(["field1",6,1,"uint8"])j") : fields.at(index).toArray(),
                                  index, false);
        dialog.nameEdit()->setText(name);
        // An empty expected text stands for acceptance, so one column gives both the verdict and
        // the message.
        QCOMPARE(dialog.check(), error.isEmpty());
        QCOMPARE(dialog.errorLabel()->text(), error);
    }

    void templateSendRulesFollowTheField()
    {
        const QJsonObject config = objectFromJson(templateFields);
        const QJsonArray speed = config.value("fields").toArray().at(0).toArray();
        {
            ReceiveFieldDialog dialog(config, speed, 0, true);
            QVERIFY(dialog.requiredBox()->isChecked());
            QCOMPARE(dialog.defaultEdit()->text(), QStringLiteral("7"));
            QCOMPARE(dialog.defaultEdit()->placeholderText(), QStringLiteral("选填"));
            // The rules are keyed by name. If the rename changed only the field entry, the default
            // and the required entry would still name speed, which no longer exists in the list.
            dialog.nameEdit()->setText(QStringLiteral("rate"));
            QVERIFY(dialog.check());
            const QJsonObject result = dialog.result();
            QCOMPARE(result.value("sendDefaults").toObject(), objectFromJson(R"j({"rate":"7"})j"));
            QCOMPARE(result.value("sendRequiredFields").toArray(), arrayFromJson(R"j(["rate"])j"));
            QCOMPARE(result.value("fields").toArray().at(0).toArray().at(0).toString(), QStringLiteral("rate"));
        }
        {
            ReceiveFieldDialog dialog(config, speed, 0, true);
            dialog.requiredBox()->setChecked(false);
            dialog.defaultEdit()->clear();
            QVERIFY(dialog.check());
            // When the last rule is cleared the key itself is removed, so a config without rules
            // looks the same whether it once had some or not.
            QVERIFY(!dialog.result().contains("sendRequiredFields"));
            QVERIFY(!dialog.result().contains("sendDefaults"));
        }
        {
            ReceiveFieldDialog dialog(config, speed, 0, true);
            // A default keeps its spaces, unlike a field name, which is trimmed. The value is
            // accepted for the uint16 field and stored exactly as typed.
            dialog.defaultEdit()->setText(QStringLiteral(" 5 "));
            QVERIFY(dialog.check());
            QCOMPARE(dialog.result().value("sendDefaults").toObject(), objectFromJson(R"j({"speed":" 5 "})j"));
        }
        {
            // A new required field is appended after the others.
            ReceiveFieldDialog dialog(config, arrayFromJson(R"j(["field1",3,1,"uint8"])j"), -1, true);
            QVERIFY(!dialog.requiredBox()->isChecked());
            dialog.requiredBox()->setChecked(true);
            QVERIFY(dialog.check());
            // Order matters in this comparison: speed was listed first and must stay there, with
            // the new name behind it.
            QCOMPARE(dialog.result().value("sendRequiredFields").toArray(), arrayFromJson(R"j(["speed","field1"])j"));
            QCOMPARE(dialog.result().value("fields").toArray().size(), 3);
        }
    }

    // mode is a uint8, for which "abc" is no valid value. The expected message is taken from the
    // rule function itself, so the test does not depend on its wording, only on the dialog passing
    // it on.
    void templateSendRuleProblemRefuses()
    {
        const QJsonObject config = objectFromJson(templateFields);
        ReceiveFieldDialog dialog(config, config.value("fields").toArray().at(1).toArray(), 1, true);
        dialog.defaultEdit()->setText(QStringLiteral("abc"));
        // result() can be read before check() has accepted anything; it reflects the current
        // controls, valid or not.
        const QString problem =
            FrameTemplates::sendFieldRulesProblem(LinkParser::Format{QStringLiteral("hex"), dialog.result()});
        QVERIFY(!problem.isEmpty());
        QVERIFY(!dialog.check());
        QCOMPARE(dialog.errorLabel()->text(), problem);
    }

    // editField() blocks until the dialog closes, so each driver has to exist before the call. Its
    // lambda then runs inside the modal loop and plays the user. A QVERIFY that fails in a lambda
    // leaves just the lambda, hence the further checks after the call.
    void modalRunAppliesOrLeavesTheFormat()
    {
        const QJsonObject config = objectFromJson(twoFields);
        QWidget window;
        window.resize(800, 600);
        window.show();
        {
            tmsl::test::ModalDialogDriver driver([](QDialog *dialog) {
                // c is a free name that would be accepted, so the empty result can come only from
                // the cancel.
                dialog->findChild<LumoraQt::LineEdit *>(QStringLiteral("receiveFieldName"))->setText("c");
                QVERIFY(tmsl::test::cancelDialog(dialog));
            });
            QVERIFY(!editField(config, arrayFromJson(R"j(["field1",6,1,"uint8"])j"), -1, false, &window));
            QVERIFY(driver.answered());
        }
        {
            bool refusedFirst = false;
            tmsl::test::ModalDialogDriver driver([&](QDialog *dialog) {
                auto *name = dialog->findChild<LumoraQt::LineEdit *>(QStringLiteral("receiveFieldName"));
                name->setText(QStringLiteral("a"));
                QVERIFY(tmsl::test::acceptDialog(dialog));
                // a is taken, so the first acceptance must leave the dialog open. The flag starts
                // as false and is checked after the call, so a lambda that never ran fails the
                // test too.
                refusedFirst = dialog->isVisible();
                name->setText(QStringLiteral(" c "));
                QVERIFY(tmsl::test::acceptDialog(dialog));
            });
            const auto result = editField(config, arrayFromJson(R"j(["field1",6,1,"uint8"])j"), -1, false, &window);
            QVERIFY(driver.answered());
            QVERIFY(!driver.forcedClosed());
            QVERIFY(refusedFirst);
            QVERIFY(result);
            // The accepted name was typed as " c " and is stored trimmed. The offset and type come
            // straight from the entry passed in, and idleTimeout shows that keys outside the
            // dialog survive.
            QCOMPARE(result->value("fields").toArray().last().toArray(), arrayFromJson(R"j(["c",6,1,"uint8"])j"));
            QCOMPARE(result->value("idleTimeout"), QJsonValue(50));
        }
    }

    void englishTexts()
    {
        // The scope is created before the dialog and lives longer than it, so the dialog is built,
        // checked and destroyed in English.
        const tmsl::test::LanguageScope english(QStringLiteral("en_US"));
        ReceiveFieldDialog dialog(objectFromJson(twoFields), arrayFromJson(R"j(["a",0,2,"uint16","大端(BE)"])j"), 0, true);
        QCOMPARE(dialog.titleLabel()->text(), QStringLiteral("Edit template field"));
        QCOMPARE(dialog.requiredBox()->text(), QStringLiteral("Required when sending"));
        QCOMPARE(dialog.defaultEdit()->placeholderText(), QStringLiteral("Optional"));
        dialog.nameEdit()->setText(QStringLiteral("b"));
        QVERIFY(!dialog.check());
        QCOMPARE(dialog.errorLabel()->text(), QStringLiteral("A field with this name already exists"));
        dialog.nameEdit()->clear();
        QVERIFY(!dialog.check());
        QCOMPARE(dialog.errorLabel()->text(), QStringLiteral("Enter a field name"));
    }

    void picturesInBothThemes()
    {
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        // A page is passed as a function, which lets the writer build it when needed. The return
        // value counts problems, so 0 is the passing result.
        const int problems = LumoraQt::test::writeGalleryPictures(
            "receive_field_editor", folder, {{QStringLiteral("receive_field_editor"), &fieldPicturePage}});
        // The theme is global state shared by the process. It is put back to light before the
        // comparisons, because a failing QCOMPARE leaves the function at once and would skip a
        // reset placed after it.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        QCOMPARE(problems, 0);
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("receive_field_editor-dark.png"))));
    }
};

TMSL_TEST_MAIN(ReceiveFieldEditorTest)

#include "tst_receive_field_editor.moc"
