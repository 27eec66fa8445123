// The frame template library: order and kinds of its rows, which buttons apply, the in-use guard
// on delete, one project edit per change, and the modal form's result.
#include "designer/frames/template_library.h"

#include "core/document/project.h"
#include "designer/frames/receive_frame_editor.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/theme.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;
using tmsl::test::ModalDialogDriver;

namespace {

// QJsonObject iterates by key, which here gives Alpha, Beta, Gamma, Delta. Sorting by name swaps
// the last two, so a table filled in id order fails the row test. The parsers differ on purpose as
// well: one exact "hex", one upper-case "HEX", one empty and one "line".
const char *const kLibraryTemplates = R"J({
  "b": {"name": "Beta", "parser": "line", "parserConfig": {}},
  "a": {"name": "Alpha", "parser": "hex", "parserConfig": {"header": "A1", "fields": [["v", 0, 1, "uint8"]]}},
  "c": {"name": "Gamma", "parser": "HEX", "parserConfig": {}},
  "d": {"name": "Delta", "parser": "", "parserConfig": {}}
})J";

// A project behind a handle that counts its edits.
struct CountingEdits {
    // Both members are shared pointers that the handle's lambdas capture too, so the library under
    // test and the test look at the same project and the same counter.
    std::shared_ptr<Project> project = std::make_shared<Project>();
    std::shared_ptr<int> applies = std::make_shared<int>(0);

    ProjectEdits handle() const
    {
        ProjectEdits edits;
        // The snapshot is a copy of the project, so a change made to it never reaches the stored
        // project; only apply does that.
        edits.snapshot = [project = project] { return *project; };
        edits.apply = [project = project, applies = applies](const std::function<void(Project &)> &edit,
                                                              const QString &) {
            // Counted before the edit runs, so even an edit that changes nothing shows up as one.
            ++*applies;
            edit(*project);
        };
        return edits;
    }
};

// The format handed to each library as its default; the new-template test expects an accepted
// template to carry its "hex" parser.
const LinkParser::Format kDefaultHex{QStringLiteral("hex"), QJsonObject()};

QTableWidget *templateTable(QWidget *library)
{
    return library->findChild<QTableWidget *>("projectFrameTemplates");
}

QAbstractButton *libraryButton(QWidget *library, const char *name)
{
    return library->findChild<QAbstractButton *>(QLatin1String(name));
}

// Expects an item in every row of the column, since the text is read without a check.
QStringList tableColumn(QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts.append(table->item(row, column)->text());
    return texts;
}

// The template id travels in the UserRole data of the first column's item. With no current row
// currentRow() is -1, and the result is an empty string.
QString currentTemplateId(QTableWidget *table)
{
    const int row = table->currentRow();
    return row >= 0 && table->item(row, 0) ? table->item(row, 0)->data(Qt::UserRole).toString() : QString();
}

void selectTemplateRow(QTableWidget *table, int row)
{
    table->setCurrentCell(row, 0);
}

} // namespace

// Each test builds its own project and library, finds controls by object name and works them as a
// user would. Where a click or call opens a modal form, a ModalDialogDriver is created first,
// because that call returns only once the form is closed.
class TemplateLibraryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowsAreSortedByNameWithTheirKind()
    {
        CountingEdits edits;
        edits.project->frameTemplates = objectFromJson(kLibraryTemplates);
        // Created without a parent, so the unique_ptr is the sole owner and deletes the widget at
        // the end of the test.
        std::unique_ptr<FrameTemplateLibrary> library(createFrameTemplateLibrary(edits.handle(), nullptr, kDefaultHex));
        QTableWidget *table = templateTable(library.get());
        QCOMPARE(tableColumn(table, 0), (QStringList{"Alpha", "Beta", "Delta", "Gamma"}));
        // Only the exact spelling "hex" counts as the HEX kind. "line", "HEX" and the empty parser
        // all appear as the text kind.
        QCOMPARE(tableColumn(table, 1), (QStringList{"HEX", "文本 / JSON", "文本 / JSON", "文本 / JSON"}));
        QCOMPARE(table->columnCount(), 2);
        // A filled table starts without a current row, so the two buttons that act on a row are
        // off, while adding needs no row.
        QVERIFY(!libraryButton(library.get(), "editProjectFrameTemplate")->isEnabled());
        QVERIFY(!libraryButton(library.get(), "removeProjectFrameTemplate")->isEnabled());
        QVERIFY(libraryButton(library.get(), "addProjectFrameTemplate")->isEnabled());

        library->refresh("b");
        QCOMPARE(currentTemplateId(table), QStringLiteral("b"));
        QVERIFY(libraryButton(library.get(), "editProjectFrameTemplate")->isEnabled());
        // An empty id means "keep the current row", so b stays current through this refresh.
        library->refresh(QString());
        QCOMPARE(currentTemplateId(table), QStringLiteral("b"));
        // An id the project does not hold clears the current row instead of leaving b there, and
        // both row buttons must follow.
        library->refresh("missing");
        QCOMPARE(table->currentRow(), -1);
        QVERIFY(!libraryButton(library.get(), "editProjectFrameTemplate")->isEnabled());
        QVERIFY(!libraryButton(library.get(), "removeProjectFrameTemplate")->isEnabled());
        // Equal names fall back to id order, which keeps the row order stable: both are "Same", so
        // x comes before y.
        QCOMPARE(sortedFrameTemplateIds(objectFromJson(R"J({"y": {"name": "Same"}, "x": {"name": "Same"}})J")),
                 (QList<QString>{"x", "y"}));
    }

    // Every refused row names template a in one place only, so a guard that overlooks that place
    // fails exactly that row.
    void deleteIsRefusedWhileTheTemplateIsInUse_data()
    {
        QTest::addColumn<QJsonObject>("serial");
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<bool>("refused");
        QTest::newRow("receive default only") << QJsonObject{{"receiveFrameTemplateId", "a"}} << QJsonArray() << true;
        QTest::newRow("a sequence step only")
            << QJsonObject() << QJsonArray{objectFromJson(R"J({"id": "btn", "type": "PushButton", "properties":
                   {"sendFrameSequence": [{"sendFrameTemplateId": "x"}, {"sendFrameTemplateId": "a"}]}})J")}
            << true;
        QTest::newRow("a nested child only")
            << QJsonObject() << QJsonArray{objectFromJson(R"J({"id": "box", "type": "GroupBox", "properties": {},
                   "children": [{"id": "tcp", "type": "TcpConfigCard", "properties": {"receiveFrameTemplateId": "a"}}]})J")}
            << true;
        // Once a card has a list of ids, its single id no longer counts. It still names a, but the
        // list holds b and c, so a may be deleted.
        QTest::newRow("a list overrides the single id")
            << QJsonObject() << QJsonArray{objectFromJson(R"J({"id": "tcp", "type": "TcpConfigCard", "properties":
                   {"receiveFrameTemplateId": "a", "receiveFrameTemplateIds": ["b", "c"]}})J")}
            << false;
        // The only widget is a plain string, which the search for uses has to pass over.
        QTest::newRow("unused") << QJsonObject() << QJsonArray{QJsonValue("junk")} << false;
    }

    void deleteIsRefusedWhileTheTemplateIsInUse()
    {
        QFETCH(QJsonObject, serial);
        QFETCH(QJsonArray, widgets);
        QFETCH(bool, refused);
        CountingEdits edits;
        edits.project->frameTemplates = objectFromJson(kLibraryTemplates);
        edits.project->serial = serial;
        edits.project->widgets = widgets;
        std::unique_ptr<FrameTemplateLibrary> library(createFrameTemplateLibrary(edits.handle(), nullptr, kDefaultHex));
        // Makes a the current row, without which the remove button stays disabled and the click
        // would do nothing.
        library->refresh("a");
        QTest::mouseClick(libraryButton(library.get(), "removeProjectFrameTemplate"), Qt::LeftButton);
        const auto *notice = library->findChild<LumoraQt::CaptionLabel *>("projectFrameTemplateNotice");
        if (refused) {
            QCOMPARE(*edits.applies, 0);
            QVERIFY(edits.project->frameTemplates.contains("a"));
            QCOMPARE(notice->text(), QStringLiteral("此模板正在使用，请先更改引用它的设置。"));
            // A refused delete leaves the row current, so the user can still see which template
            // the notice is about.
            QCOMPARE(currentTemplateId(templateTable(library.get())), QStringLiteral("a"));
        } else {
            // No dialog driver is set up here: a delete goes through directly, as a single edit.
            // Afterwards no neighbouring row becomes current, and three of the four templates
            // remain.
            QCOMPARE(*edits.applies, 1);
            QVERIFY(!edits.project->frameTemplates.contains("a"));
            QVERIFY(notice->text().isEmpty());
            QCOMPARE(templateTable(library.get())->currentRow(), -1);
            QCOMPARE(templateTable(library.get())->rowCount(), 3);
        }
    }

    void newTemplateIsOneEditUnderAFreshId_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }

    void newTemplateIsOneEditUnderAFreshId()
    {
        QFETCH(bool, accept);
        CountingEdits edits;
        std::unique_ptr<FrameTemplateLibrary> library(createFrameTemplateLibrary(edits.handle(), nullptr, kDefaultHex));
        QCOMPARE(templateTable(library.get())->rowCount(), 0);
        library->resize(670, 420);
        library->show(); // the editor covers the library's window
        // Stays empty unless the dialog is the template editor, so the check on the proposed name
        // also proves that the right form was opened.
        QString proposed;
        ModalDialogDriver driver([&](QDialog *dialog) {
            if (auto *editor = qobject_cast<ReceiveFrameFormatDialog *>(dialog))
                proposed = editor->nameEdit()->text();
            // Runs for any kind of dialog, since one left unanswered would keep the click below
            // from returning.
            accept ? tmsl::test::acceptDialog(dialog) : tmsl::test::cancelDialog(dialog);
        });
        QTest::mouseClick(libraryButton(library.get(), "addProjectFrameTemplate"), Qt::LeftButton);
        QVERIFY(driver.answered());
        // The library is empty, so the first number is free for the proposed name.
        QCOMPARE(proposed, QStringLiteral("帧模板 1"));
        // Cancelling must cost no edit at all, not an edit that adds nothing.
        QCOMPARE(*edits.applies, accept ? 1 : 0);
        QCOMPARE(edits.project->frameTemplates.size(), accept ? 1 : 0);
        if (!accept)
            return;
        const QString id = edits.project->frameTemplates.constBegin().key();
        // Lower-case hex groups without the braces that QUuid::toString() adds by default.
        static const QRegularExpression uuid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
        QVERIFY2(uuid.match(id).hasMatch(), qPrintable(id));
        QCOMPARE(currentTemplateId(templateTable(library.get())), id);
        QCOMPARE(edits.project->frameTemplates.value(id).toObject().value("parser").toString(), QStringLiteral("hex"));
    }

    void doubleClickEditsThatRowKeepingItsId()
    {
        CountingEdits edits;
        edits.project->frameTemplates = objectFromJson(kLibraryTemplates);
        std::unique_ptr<FrameTemplateLibrary> library(createFrameTemplateLibrary(edits.handle(), nullptr, kDefaultHex));
        library->resize(670, 420);
        library->show();
        QTableWidget *table = templateTable(library.get());
        // Row 1 is Beta in name order, which is id b.
        selectTemplateRow(table, 1);
        QVERIFY(libraryButton(library.get(), "removeProjectFrameTemplate")->isEnabled());
        QString opened;
        ModalDialogDriver driver([&](QDialog *dialog) {
            if (auto *editor = qobject_cast<ReceiveFrameFormatDialog *>(dialog)) {
                opened = editor->nameEdit()->text();
                editor->nameEdit()->setText("Beta 2");
            }
            tmsl::test::acceptDialog(dialog);
        });
        // The signal is emitted directly, so the test needs no pixel position inside the table;
        // the editor must open for the row given in it.
        Q_EMIT table->cellDoubleClicked(1, 0);
        QCOMPARE(opened, QStringLiteral("Beta"));
        QCOMPARE(*edits.applies, 1);
        // The new name is stored under the old id. Settings refer to templates by id, so a rename
        // must not give the template a new one.
        QCOMPARE(edits.project->frameTemplates.value("b").toObject().value("name").toString(), QStringLiteral("Beta 2"));
        QCOMPARE(currentTemplateId(table), QStringLiteral("b"));
    }

    void modalLibraryReturnsTrueOnlyForOkAfterAChange_data()
    {
        QTest::addColumn<bool>("removeFirst");
        QTest::addColumn<bool>("pressOk");
        QTest::addColumn<bool>("changed");
        QTest::newRow("ok without change") << false << true << false;
        QTest::newRow("cancel after a delete") << true << false << false;
        QTest::newRow("ok after a delete") << true << true << true;
    }

    void modalLibraryReturnsTrueOnlyForOkAfterAChange()
    {
        QFETCH(bool, removeFirst);
        QFETCH(bool, pressOk);
        QFETCH(bool, changed);
        Project project;
        project.frameTemplates = objectFromJson(kLibraryTemplates);
        // The whole project is kept for comparison, so a change outside the templates is noticed
        // too.
        const QJsonObject before = project.toJson();
        QString title;
        QString selected;
        // The callback only copies values out; they are checked after the call. A failing QCOMPARE
        // in here would just return from the lambda, before the dialog is answered.
        ModalDialogDriver driver([&](QDialog *dialog) {
            title = dialog->objectName();
            QTableWidget *table = dialog->findChild<QTableWidget *>("projectFrameTemplates");
            selected = currentTemplateId(table);
            if (removeFirst)
                QTest::mouseClick(dialog->findChild<QAbstractButton *>("removeProjectFrameTemplate"), Qt::LeftButton);
            pressOk ? tmsl::test::acceptDialog(dialog) : tmsl::test::cancelDialog(dialog);
        });
        // Nothing in this project uses c, so the delete inside the form succeeds. It may reach the
        // project only through OK: cancelling after it returns false and leaves the project as it
        // was.
        QCOMPARE(editFrameTemplateLibrary(&project, nullptr, kDefaultHex, "c"), changed);
        QCOMPARE(title, QStringLiteral("projectFrameTemplateLibrary"));
        QCOMPARE(selected, QStringLiteral("c"));
        if (changed)
            QVERIFY(!project.frameTemplates.contains("c"));
        else
            QCOMPARE(project.toJson(), before);
    }

    void picturesInBothThemes()
    {
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        QDir().mkpath(folder);
        Project project;
        project.frameTemplates = objectFromJson(kLibraryTemplates);
        // Puts a in use, so the click on remove below is refused and the pictures include the
        // notice.
        project.serial.insert("receiveFrameTemplateId", "a");
        for (const auto &[theme, name] : {std::pair{LumoraQt::Theme::Light, "template_library-light.png"},
                                          std::pair{LumoraQt::Theme::Dark, "template_library-dark.png"}}) {
            // Set before the form is created, so it is built and painted in this theme from the
            // start.
            LumoraQt::ThemeManager::instance()->setTheme(theme);
            const QString path = QDir(folder).filePath(QString::fromLatin1(name));
            ModalDialogDriver driver([&](QDialog *dialog) {
                QTest::mouseClick(dialog->findChild<QAbstractButton *>("removeProjectFrameTemplate"), Qt::LeftButton);
                // qWait keeps the event loop running, so what the click changed can be painted
                // before the grab.
                QTest::qWait(600);
                dialog->grab().save(path);
                tmsl::test::cancelDialog(dialog);
            });
            editFrameTemplateLibrary(&project, nullptr, kDefaultHex, "a");
            QVERIFY(QFile::exists(path));
        }
        // The theme manager is one shared instance, so the light theme is put back for whatever
        // runs next in this process.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
    }
};

TMSL_TEST_MAIN(TemplateLibraryTest)
#include "tst_template_library.moc"
