// Editing a project frame template: the name a new one gets, the group check, and the review of
// the references a changed HEX template affects, answered as a user would.
#include "designer/frames/template_edit.h"

#include "core/document/project.h"
#include "core/protocol/hex_frame.h"
#include "designer/points/reference_impact_dialog.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/theme.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;
using tmsl::test::ModalDialogDriver;

namespace {

// Template T (temp, rpm) used by card tcp1; a label reads temp, another extracts bytes.
const char *const kEditedProject = R"J({
  "frameTemplates": {
    "T": {"name": "Boiler", "parser": "hex", "parserConfig": {"header": "A1",
          "fields": [["temp", 0, 2, "uint16", "大端(BE)"], ["rpm", 2, 2, "uint16", "大端(BE)"]]}},
    "U": {"name": "Spare", "parser": "hex", "parserConfig": {"header": "B2", "fields": [["x", 0, 1, "uint8"]]}}
  },
  "widgets": [
    {"id": "tcp1", "type": "TcpConfigCard", "properties": {"receiveFrameTemplateId": "T"}},
    {"id": "lbl", "type": "Label", "properties": {"text": "温度"},
     "binding": {"parseMode": "键值匹配", "key": "temp", "sourceCardId": "tcp1"}},
    {"id": "raw", "type": "Label", "properties": {"text": "原始"},
     "binding": {"parseMode": "HEX字节提取", "key": "", "sourceCardId": "tcp1"}}
  ]
})J";

// Each call parses the JSON afresh, so a test may change its own copy and later compare it with a
// second, untouched editedProject().
Project editedProject()
{
    return Project::fromTrustedJson(objectFromJson(kEditedProject));
}

// A row holds name, byte offset, byte size, type and byte order. The defaults match how T stores
// its fields, so field("temp", 0) and field("rpm", 2) rebuild those rows exactly; the tests that
// expect unchanged fields depend on that.
QJsonArray field(const QString &name, int offset, int size = 2, const QString &type = QStringLiteral("uint16"))
{
    return QJsonArray{name, offset, size, type, QStringLiteral("大端(BE)")};
}

// Braces around one field would copy it as the list itself, so lists are built element by element.
LinkParser::Format hexFormatWith(std::initializer_list<QJsonArray> fields, const QJsonObject &extra = {})
{
    QJsonArray list;
    for (const QJsonArray &one : fields)
        list.append(one);
    QJsonObject config = extra;
    // "A1" is the header T already has, so a format built without extras differs from T in its
    // fields alone. A caller that targets U has to pass "B2", or the header would count as a
    // change too.
    if (!config.contains("header"))
        config.insert("header", "A1");
    config.insert("fields", list);
    return LinkParser::Format{QStringLiteral("hex"), config};
}

// Takes a finished array because data-driven tests fetch their fields as one QJsonArray column. It
// fills in the header by the same rule as hexFormatWith.
LinkParser::Format hexFormatOf(const QJsonArray &fields, const QJsonObject &extra)
{
    QJsonObject config = extra;
    if (!config.contains("header"))
        config.insert("header", "A1");
    config.insert("fields", fields);
    return LinkParser::Format{QStringLiteral("hex"), config};
}

// An unknown id gives a default entry, so a missing template shows up as a failed comparison
// instead of a read from an empty optional.
FrameTemplates::Entry entryOf(const Project &project, const QString &id)
{
    return FrameTemplates::find(project.frameTemplates, id).value_or(FrameTemplates::Entry{});
}

// The index is the position in the widgets list: 0 is tcp1, 1 is lbl, 2 is raw. A widget without a
// binding reads as an empty key, but the index itself must exist.
QString widgetBindingKey(const Project &project, int index)
{
    return project.widgets.at(index).toObject().value("binding").toObject().value("key").toString();
}

// What the impact dialog showed, and the answer given.
struct ImpactAnswer {
    // Set this to false before the review to answer as a user who goes back to the editor.
    bool accept = true;
    QString text;
    QList<ReferenceRow> rows;
    // Stays false when no dialog opens or when the one that opened is not the impact dialog, which
    // lets a test tell "cancelled" from "never asked".
    bool seen = false;

    // Everything is read while the dialog is still open; the answer comes last because it closes
    // the dialog.
    void operator()(QDialog *dialog)
    {
        seen = dialog->objectName() == QStringLiteral("frameTemplateImpact");
        // Without the table, rows stays empty, and rows.value(0) then yields a default row that
        // fails the comparison without an out-of-range access.
        if (auto *table = dialog->findChild<QTableWidget *>("frameTemplateImpactReferences")) {
            for (int row = 0; row < table->rowCount(); ++row)
                rows.append({table->item(row, 0)->text(), table->item(row, 1)->text(), table->item(row, 2)->text()});
        }
        // findChild returns a single match, so the review sentence has to be the BodyLabel it
        // finds first.
        if (auto *label = dialog->findChild<LumoraQt::BodyLabel *>())
            text = label->text();
        if (accept)
            tmsl::test::acceptDialog(dialog);
        else
            tmsl::test::cancelDialog(dialog);
    }
};

// origins has one number per field of the new format: the index of the old field it came from, or
// -1 for a newly added one. With old fields temp and rpm, {1} for a lone rpm says that rpm
// survived and temp has no successor. The result is empty when the review is cancelled.
std::optional<Project> review(const Project &project, const LinkParser::Format &after, const QList<qint64> &origins,
                              ImpactAnswer &answer, const QString &id = QStringLiteral("T"))
{
    // The driver must exist before the call below, which does not return until its modal dialog is
    // answered. The answer is captured by reference so that the rows and text reach the caller's
    // object.
    ModalDialogDriver driver([&answer](QDialog *dialog) { answer(dialog); });
    return confirmFieldChanges(project, id, entryOf(project, id), after, origins, nullptr);
}

// One of these endings follows the base sentence after a space when fields were renamed or
// deleted. A change of framing alone shows neither.
const QString kMigrates = QStringLiteral("保存时会自动更新此模板的直接字段引用。");
const QString kManualFix = QStringLiteral("请检查已删除字段或原名称重复的绑定。");

} // namespace

// The slots share no project; each builds its own. confirmFieldChanges leaves its input alone and
// returns a changed copy, while editProjectFrameTemplate writes an accepted edit into the project
// it is given, so the checks look at different objects.
class TemplateEditTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void renamedFieldMigratesDirectReferences()
    {
        const Project project = editedProject();
        ImpactAnswer answer;
        // Origin 0 on the "temperature" row is what makes this a rename. Without it, the same two
        // formats would read as temp deleted and an unrelated field added.
        const std::optional<Project> kept =
            review(project, hexFormatWith({field("temperature", 0), field("rpm", 2)}), {0, 1}, answer);
        QVERIFY(answer.seen);
        QVERIFY(kept);
        const QString rename = QStringLiteral("temp → temperature");
        QCOMPARE(answer.rows.value(0), (ReferenceRow{"字段变更", rename, "字段更名"}));
        QCOMPARE(answer.rows.value(1),
                 (ReferenceRow{"连接卡", widgetLabel(project.widgets.at(0).toObject()), "使用此接收模板"}));
        // Field changes come first and the card next, so those are checked by position; the widget
        // row is only required to be present.
        QVERIFY(answer.rows.contains(
            (ReferenceRow{"显示控件", widgetLabel(project.widgets.at(1).toObject()), "读取字段 " + rename})));
        QCOMPARE(answer.text, "请核对「Boiler」的字段改动及引用。 " + kMigrates);
        QCOMPARE(widgetBindingKey(*kept, 1), QStringLiteral("temperature"));
        // The project passed in still holds the old key, so the caller can drop the result without
        // undoing anything.
        QCOMPARE(widgetBindingKey(project, 1), QStringLiteral("temp"));
    }

    // Both old fields are called "v", so a binding to "v" does not say which of them it reads.
    // Renaming the second to "w" must therefore leave the binding as it is and ask the user to
    // check it.
    void renameOfARepeatedNameIsLeftForTheUser()
    {
        Project project = editedProject();
        project.frameTemplates.insert("T", FrameTemplates::Entry{"Boiler", "hex",
                                                                 hexFormatWith({field("v", 0, 1, "uint8"),
                                                                            field("v", 1, 1, "uint8")}).config,
                                                                 {}}
                                               .toJson());
        // QJson objects are copies, so the new key has to be written back level by level: binding
        // into label, then label into the widgets list.
        QJsonObject label = project.widgets.at(1).toObject();
        QJsonObject binding = label.value("binding").toObject();
        binding.insert("key", "v");
        label.insert("binding", binding);
        project.widgets.replace(1, label);

        ImpactAnswer answer;
        const std::optional<Project> kept =
            review(project, hexFormatWith({field("v", 0, 1, "uint8"), field("w", 1, 1, "uint8")}), {0, 1}, answer);
        QVERIFY(kept);
        QCOMPARE(answer.rows.value(0), (ReferenceRow{"字段变更", "v → w", "字段更名"}));
        QVERIFY(answer.text.endsWith(kManualFix));
        QVERIFY(!answer.text.contains(kMigrates));
        QCOMPARE(widgetBindingKey(*kept, 1), QStringLiteral("v"));
    }

    void deletedFieldComesBackWhenAddedAgain()
    {
        const Project project = editedProject();
        ImpactAnswer removal;
        // The remaining rpm row claims old index 1. Nothing claims index 0, which is how temp is
        // recognised as deleted.
        const std::optional<Project> removed = review(project, hexFormatWith({field("rpm", 2)}), {1}, removal);
        QVERIFY(removed);
        QCOMPARE(removal.rows.value(0).category, QStringLiteral("字段变更"));
        QCOMPARE(removal.rows.value(0).reference, QStringLiteral("temp"));
        QCOMPARE(removal.rows.value(0).change, QStringLiteral("已删除"));
        QVERIFY(removal.text.contains(kManualFix));
        // The binding is not cleared; it moves to a key that names both template and field. That
        // key is what lets the second half of the test find the field again.
        QCOMPARE(widgetBindingKey(*removed, 1), hexTemplateFieldKey("T", "temp"));

        ImpactAnswer readding;
        // This review starts from the result of the first, where T holds only rpm. Hence rpm now
        // has origin 0 instead of 1, and temp counts as new with -1.
        const std::optional<Project> back =
            review(*removed, hexFormatWith({field("rpm", 2), field("temp", 0)}), {0, -1}, readding);
        QVERIFY(back);
        QVERIFY(readding.seen);
        QCOMPARE(widgetBindingKey(*back, 1), QStringLiteral("temp"));
    }

    void framingChangeListsTheCardsAndByteExtractions()
    {
        const Project project = editedProject();
        ImpactAnswer answer;
        // Names, offsets and origins all stay the same and only a checksum is added, so the list
        // starts with the card and has no field row before it.
        const std::optional<Project> kept = review(
            project, hexFormatWith({field("temp", 0), field("rpm", 2)}, QJsonObject{{"checksum", "异或"}}), {0, 1}, answer);
        QVERIFY(kept);
        QCOMPARE(answer.rows.value(0),
                 (ReferenceRow{"连接卡", widgetLabel(project.widgets.at(0).toObject()), "使用此接收模板"}));
        // This label has an empty key because it cuts bytes out of the frame itself, so a new
        // frame layout can shift its value although no field changed.
        QVERIFY(answer.rows.contains((ReferenceRow{"显示控件", widgetLabel(project.widgets.at(2).toObject()),
                                                   "接收帧格式将变更，请核对取值"})));
        QCOMPARE(answer.text, QStringLiteral("请核对「Boiler」的字段改动及引用。"));
    }

    void changesNobodyReadsNeedNoDialog_data()
    {
        QTest::addColumn<QString>("templateId");
        QTest::addColumn<QJsonArray>("fields");
        QTest::addColumn<QJsonObject>("extra");
        // No widget refers to U, so even a real change to its configuration has nothing to review.
        QTest::newRow("send defaults of an unused template")
            << "U" << QJsonArray{field("x", 0, 1, "uint8")} << QJsonObject{{"header", "B2"}, {"sendDefaults", QJsonObject{{"x", "3"}}}};
        QTest::newRow("nothing changed") << "T" << QJsonArray{field("temp", 0), field("rpm", 2)} << QJsonObject();
    }

    void changesNobodyReadsNeedNoDialog()
    {
        QFETCH(QString, templateId);
        QFETCH(QJsonArray, fields);
        QFETCH(QJsonObject, extra);
        const Project project = editedProject();
        ImpactAnswer answer;
        // The driver is created here and not through review(), because the test has to ask it
        // afterwards whether any dialog was answered.
        ModalDialogDriver driver([&answer](QDialog *dialog) { answer(dialog); }, {}, 300);
        const std::optional<Project> kept = confirmFieldChanges(project, templateId, entryOf(project, templateId),
                                                                hexFormatOf(fields, extra), {0, 1}, nullptr);
        QVERIFY(kept);
        QVERIFY(!driver.answered());
        // Skipping the dialog must not skip the save: the bindings stay as they were, yet the
        // returned copy holds the new configuration.
        QCOMPARE(kept->widgets, project.widgets);
        QCOMPARE(kept->frameTemplates.value(templateId).toObject().value("parserConfig").toObject(),
                 hexFormatOf(fields, extra).config);
    }

    void returningToTheEditorKeepsNothing()
    {
        const Project project = editedProject();
        ImpactAnswer answer;
        answer.accept = false;
        // An empty result stands for "back to the editor"; the check of seen below proves that it
        // came from the cancelled dialog.
        QVERIFY(!review(project, hexFormatWith({field("temperature", 0), field("rpm", 2)}), {0, 1}, answer));
        QVERIFY(answer.seen);
    }

    void strayFieldOriginsAreIgnored()
    {
        const Project project = editedProject();
        ImpactAnswer answer;
        // T has two old fields, so only origins 0 and 1 are valid. Row a brings 7 and b brings -2,
        // and both count as new; temp and temp2 both claim 0. Nobody claims 1, so rpm is deleted.
        // temp keeps its name but moves from offset 0 to 4, which makes it a layout change and not
        // a rename.
        const std::optional<Project> kept = review(
            project, hexFormatWith({field("a", 0), field("b", 2), field("temp", 4), field("temp2", 6)}), {7, -2, 0, 0}, answer);
        QVERIFY(kept);
        // temp keeps its one successor; the second claim on it and the out-of-range origin are dropped.
        QCOMPARE(answer.rows.value(0), (ReferenceRow{"字段变更", "temp", "字节布局变更"}));
        QCOMPARE(answer.rows.value(1), (ReferenceRow{"字段变更", "rpm", "已删除"}));
    }
    // With 1 and 3 taken, the proposal must be 2. Counting the templates would give 3, which is in
    // use, and going past the highest would give 4.
    void newTemplateTakesTheLowestFreeNumber()
    {
        Project project = editedProject();
        project.frameTemplates.insert("T", FrameTemplates::Entry{"帧模板 1", "hex", hexFormatWith({field("a", 0)}).config, {}}.toJson());
        project.frameTemplates.insert("U", FrameTemplates::Entry{"帧模板 3", "hex", hexFormatWith({field("b", 0)}).config, {}}.toJson());
        const QJsonObject before = project.toJson();
        // Both start with values that fail the checks below, so the test cannot pass if the
        // expected editor never opens.
        QString proposed;
        bool locked = true;
        ModalDialogDriver driver([&](QDialog *dialog) {
            auto *editor = qobject_cast<ReceiveFrameFormatDialog *>(dialog);
            if (editor) {
                proposed = editor->nameEdit()->text();
                locked = !editor->modeBox()->isEnabled();
            }
            tmsl::test::cancelDialog(dialog);
        });
        // The id "new" is not in the library, which makes this a creation. Cancelling it must
        // leave no entry behind, as the comparison with before shows.
        QVERIFY(!editProjectFrameTemplate(project, "new", LinkParser::Format{"json", {}}, {}, std::nullopt, nullptr));
        QVERIFY(driver.answered());
        QCOMPARE(proposed, QStringLiteral("帧模板 2"));
        QVERIFY(!locked);
        QCOMPARE(project.toJson(), before);
    }

    // A stored parser other than hex is opened in hex mode. Accepting replaces the group
    // configuration, so its "templates" list disappears while the template keeps its name.
    void otherParsersOpenAsAnEmptyHexFormat()
    {
        Project project = editedProject();
        project.frameTemplates.insert("G", QJsonObject{{"name", "Grouped"}, {"parser", "hex_group"},
                                                       {"parserConfig", QJsonObject{{"templates", QJsonArray()}}}});
        QString mode;
        ModalDialogDriver driver([&](QDialog *dialog) {
            if (auto *editor = qobject_cast<ReceiveFrameFormatDialog *>(dialog))
                mode = editor->mode();
            tmsl::test::acceptDialog(dialog);
        });
        const std::optional<ReceiveFrameEdit> edit =
            editProjectFrameTemplate(project, "G", LinkParser::Format{"line", {}}, {}, std::nullopt, nullptr);
        QVERIFY(edit);
        QCOMPARE(mode, QStringLiteral("hex"));
        // Read from the project itself, because an accepted edit is stored there.
        const FrameTemplates::Entry stored = entryOf(project, "G");
        QCOMPARE(stored.name, QStringLiteral("Grouped"));
        QCOMPARE(stored.parser, QStringLiteral("hex"));
        QVERIFY(!stored.parserConfig.contains("templates"));
    }

    void templateThatBreaksAGroupIsRefused()
    {
        Project project = editedProject();
        // tcp2 receives T and U together, while tcp1 uses T alone. The card is appended last so
        // that widgets.last() finds it for the expected message.
        project.widgets.append(objectFromJson(
            R"J({"id": "tcp2", "type": "TcpConfigCard", "properties": {"receiveFrameTemplateIds": ["T", "U"]}})J"));
        // Taken after tcp2 is added, so the final comparison sees only what the editor did.
        const QJsonObject before = project.toJson();
        QString problem;
        bool refused = false;
        ModalDialogDriver driver([&](QDialog *dialog) {
            if (auto *editor = qobject_cast<ReceiveFrameFormatDialog *>(dialog)) {
                // Without a header, T can no longer be told apart from U on the shared connection,
                // so the check must refuse it and name both the card and the template.
                qobject_cast<QLineEdit *>(editor->framingRow("hex", "header"))->setText(QString());
                // check() is called directly so that the error label can be read while the editor
                // is still open.
                refused = !editor->check();
                problem = editor->errorLabel()->text();
            }
            tmsl::test::cancelDialog(dialog);
        });
        QVERIFY(!editProjectFrameTemplate(project, "T", {}, {}, std::nullopt, nullptr));
        QVERIFY(refused);
        QCOMPARE(problem, "连接 " + widgetLabel(project.widgets.last().toObject()) + " · 接收模板 Boiler 需要帧头或命令字");
        QCOMPARE(project.toJson(), before);
    }

    void backToEditingThenSaveKeepsTheSecondReview_data()
    {
        QTest::addColumn<bool>("saveAtLast");
        QTest::newRow("continue after returning") << true;
        QTest::newRow("cancel after returning") << false;
    }

    // Three drivers work together: the outer one handles the editor, and two inner ones answer the
    // impact reviews that open when the editor is accepted. The filters keep each driver to its
    // own kind of dialog.
    void backToEditingThenSaveKeepsTheSecondReview()
    {
        QFETCH(bool, saveAtLast);
        Project project = editedProject();
        const QJsonObject before = project.toJson();
        bool stayedOpen = false;
        int reviews = 0;
        const auto isImpact = [](QDialog *dialog) { return dialog->objectName() == QStringLiteral("frameTemplateImpact"); };
        ModalDialogDriver driver([&](QDialog *dialog) {
            auto *editor = qobject_cast<ReceiveFrameFormatDialog *>(dialog);
            if (!editor)
                return;
            auto *header = qobject_cast<QLineEdit *>(editor->framingRow("hex", "header"));
            // A new header changes the framing of a template that tcp1 uses, so accepting the
            // editor has to open a review.
            header->setText("A2");
            {
                // The inner block ends this driver's life before the next one is made. Otherwise
                // two drivers with the same filter, one cancelling and one accepting, would
                // compete for the second review.
                ModalDialogDriver back([&](QDialog *impact) { ++reviews; tmsl::test::cancelDialog(impact); }, isImpact);
                tmsl::test::acceptDialog(editor);
            }
            // Cancelling the review must return to the editor, not close it.
            stayedOpen = editor->isVisible();
            // A third value shows which edit is saved: the result has to be "A3", not the "A2"
            // from the review that was turned down.
            header->setText("A3");
            if (!saveAtLast) {
                tmsl::test::cancelDialog(editor);
                return;
            }
            ModalDialogDriver onward([&](QDialog *impact) { ++reviews; tmsl::test::acceptDialog(impact); }, isImpact);
            tmsl::test::acceptDialog(editor);
        }, [](QDialog *dialog) { return qobject_cast<ReceiveFrameFormatDialog *>(dialog) != nullptr; });
        const std::optional<ReceiveFrameEdit> edit =
            editProjectFrameTemplate(project, "T", {}, {}, std::nullopt, nullptr);
        QVERIFY(stayedOpen);
        // Saving takes the cancelled review plus the accepted one; cancelling the editor must not
        // open another.
        QCOMPARE(reviews, saveAtLast ? 2 : 1);
        if (!saveAtLast) {
            QVERIFY(!edit);
            QCOMPARE(project.toJson(), before);
            return;
        }
        QVERIFY(edit);
        QCOMPARE(entryOf(project, "T").parserConfig.value("header").toString(), QStringLiteral("A3"));
        QCOMPARE(entryOf(project, "T").name, QStringLiteral("Boiler"));
        // Only the header changed, so no binding may have been rewritten.
        QCOMPARE(project.widgets, editedProject().widgets);
    }

    void impactDialogPicturesInBothThemes()
    {
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        QDir().mkpath(folder);
        const Project project = editedProject();
        for (const auto &[theme, name] : {std::pair{LumoraQt::Theme::Light, "template_impact-light.png"},
                                          std::pair{LumoraQt::Theme::Dark, "template_impact-dark.png"}}) {
            // The theme is set before the dialog is built, so each picture shows a dialog created
            // under its own theme.
            LumoraQt::ThemeManager::instance()->setTheme(theme);
            const QString path = QDir(folder).filePath(QString::fromLatin1(name));
            ModalDialogDriver driver([&](QDialog *dialog) {
                // expandedTo takes the larger value per dimension: a hint of 500 x 600 would give
                // 640 x 600.
                dialog->resize(dialog->sizeHint().expandedTo(QSize(640, 420)));
                // Keeps the event loop running so that resizing and painting can take effect
                // before the picture is taken.
                QTest::qWait(600);
                QVERIFY(dialog->grab().save(path));
                tmsl::test::acceptDialog(dialog);
            });
            // temp is renamed and rpm is left out, so one picture shows both a rename and a
            // deletion.
            QVERIFY(confirmFieldChanges(project, "T", entryOf(project, "T"),
                                        hexFormatWith({field("temperature", 0)}), {0}, nullptr));
            QVERIFY(QFile::exists(path));
        }
        // The theme manager is one shared instance, so the dark theme would otherwise carry over
        // to whatever runs next.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
    }
};

TMSL_TEST_MAIN(TemplateEditTest)
#include "tst_template_edit.moc"
