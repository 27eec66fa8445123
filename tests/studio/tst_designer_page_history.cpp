// The design page's undo history on the real canvas and property editor: when a change becomes a
// step, merges with the newest one or drops the redo steps, what undo and redo restore, what the
// page tells the preview, and the project-level and assistant edits that arrive whole.

#include "studio/designer_page.h"

#include "designer/ai/ai_assistant_panel.h"
#include "designer/canvas/widget_outline.h"
#include "designer/properties/property_editor.h"
#include "kit/combo/combo_box.h"
#include "runtime/hmi_widget.h"
#include "runtime/hmi_widget_factory.h"
#include "widgets/widget_factory.h"
#include "tests/studio/designer_page_fixture.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QSpinBox>
#include <QLabel>
#include <QComboBox>
#include <QAbstractSpinBox>
#include <QRandomGenerator>
#include <QPlainTextEdit>
#include <QMap>
#include <QJsonDocument>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTreeWidgetItem>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Runs one operation of a script: "c:<label>" a change, "n:<label>" a change that changes nothing,
// "u" undo, "r" redo, "s" save to a file.
void runOperation(ShownDesignerPage &shown, const QString &operation, const QString &folder)
{
    // The first two characters are cut off, so "c:p:a" gives the label "p:a" and "c:" gives the
    // empty label. A failed check returns from this helper alone; the test that called it goes on
    // with its next operation.
    if (operation.startsWith(QLatin1String("c:")))
        shown.change(operation.mid(2));
    else if (operation.startsWith(QLatin1String("n:")))
        shown.page.recordChange(operation.mid(2));
    else if (operation == QLatin1String("u"))
        shown.page.undo();
    else if (operation == QLatin1String("r"))
        shown.page.redo();
    else if (operation == QLatin1String("s"))
        QVERIFY(shown.page.saveTo(folder + QStringLiteral("/history.qdsn")));
    else
        QFAIL(qPrintable(QStringLiteral("unknown operation ") + operation));
}

// Runs one edit of a script whose changes never merge: "text" a new text of label1, "same" a
// change that changes nothing, "paste" a copy of label1 pasted, "move" label1 moved, "delete" the
// newest pasted widget deleted, "group" and "spaced" the same point group with and without spaces
// around it, "u" undo, "r" redo, "s" save.
void runEdit(ShownDesignerPage &shown, const QString &edit, const QString &folder)
{
    // The changes made here carry an empty label, which never merges, so the calling test can
    // expect one step for an edit that alters the document and none for one that does not.
    DesignScene *scene = shown.scene();
    if (edit == QLatin1String("text")) {
        shown.change(QString());
    } else if (edit == QLatin1String("same")) {
        // The canvas is left as it is, so the page is asked to record a document equal to the
        // current one.
        shown.page.recordChange(QString());
    } else if (edit == QLatin1String("paste")) {
        // An earlier undo, paste or deletion may have left something else selected, so label1 is
        // selected anew before the copy.
        scene->selectIds({QStringLiteral("label1")});
        shown.page.copy();
        shown.page.paste();
    } else if (edit == QLatin1String("move")) {
        // The item is looked up again for each move, because undo and redo may have put another
        // object in its place. The position is set directly and then recorded by hand.
        CanvasItem *label = shown.item(QStringLiteral("label1"));
        label->setPos(label->pos() + QPointF(10, 0));
        shown.page.recordChange(QString());
    } else if (edit == QLatin1String("delete")) {
        // Top-level items are read to find the newest pasted widget at the end of the list. With a
        // single root nothing is deleted, so label1 stays for the later edits that address it by
        // id.
        const QList<CanvasItem *> roots = scene->topLevelItems();
        if (roots.size() > 1) {
            scene->selectIds({roots.constLast()->id});
            // No recordChange follows, here or after a paste: the calling test expects these
            // commands to reach the history by themselves.
            scene->deleteSelected();
        }
    } else if (edit == QLatin1String("group") || edit == QLatin1String("spaced")) {
        // Whether the spaces survive is left to the page. The calling test reads the document
        // after the edit and expects a step exactly when it differs from the current one.
        const QString group = edit == QLatin1String("group") ? QStringLiteral("g") : QStringLiteral(" g ");
        // The points array is replaced as a whole, so repeating the edit with the same group gives
        // the same logic and not a second point.
        shown.page.applyProjectEdit([&group](Project &project) {
            project.logic.insert(QStringLiteral("points"),
                                 QJsonArray{QJsonObject{{"name", "temp"}, {"initialValue", 0}, {"group", group}}});
        }, QString());
    } else if (edit == QLatin1String("u")) {
        shown.page.undo();
    } else if (edit == QLatin1String("r")) {
        shown.page.redo();
    } else if (edit == QLatin1String("s")) {
        QVERIFY(shown.page.saveTo(folder + QStringLiteral("/steps.qdsn")));
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown edit ") + edit));
    }
}

// What the property form shows: per row, whether it is hidden, its label and the values of its
// editors.
QMap<QString, QString> shownForm(const PropertyEditor &editor)
{
    // The map is keyed by the row's property key, so two forms can be compared row by row,
    // whatever order their widgets were made in.
    QMap<QString, QString> form;
    for (auto it = editor.rows.cbegin(); it != editor.rows.cend(); ++it) {
        QStringList parts;
        // A row is a pair of label and field, and either may be null; a missing one adds nothing
        // to the text.
        for (QWidget *part : {it->first, it->second}) {
            if (!part)
                continue;
            // Qt also reports isHidden for a widget that has never been shown. The explicit
            // show/hide attribute tells a row hidden on purpose from one of a freshly built form
            // that is still waiting to appear.
            parts.append(part->testAttribute(Qt::WA_WState_ExplicitShowHide) && part->isHidden() ? "hidden" : "shown");
            // findChildren leaves out the widget it is called on, so the part itself is put in
            // front. Searching the children as well reaches editors that sit inside a composite
            // field.
            QList<QWidget *> widgets = part->findChildren<QWidget *>();
            widgets.prepend(part);
            for (const QWidget *widget : std::as_const(widgets)) {
                // The first matching kind wins, so a widget adds at most one entry. The last
                // branch looks for a "checked" property instead of a class, which covers check
                // boxes and custom switches alike.
                if (const auto *line = qobject_cast<const QLineEdit *>(widget))
                    parts.append(QStringLiteral("line:") + line->text());
                else if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
                    parts.append(QStringLiteral("spin:") + spin->text());
                else if (const auto *choice = qobject_cast<const LumoraQt::ComboBox *>(widget))
                    parts.append(QStringLiteral("choice:%1:%2:%3").arg(choice->currentIndex()).arg(choice->count()).arg(choice->currentText()));
                else if (const auto *combo = qobject_cast<const QComboBox *>(widget))
                    parts.append(QStringLiteral("combo:%1:%2").arg(combo->currentIndex()).arg(combo->count()));
                else if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
                    parts.append(QStringLiteral("text:") + plain->toPlainText());
                else if (const auto *label = qobject_cast<const QLabel *>(widget))
                    parts.append(QStringLiteral("label:") + label->text());
                else if (widget->metaObject()->indexOfProperty("checked") >= 0)
                    parts.append(QStringLiteral("checked:") + widget->property("checked").toString());
            }
        }
        form.insert(it.key(), parts.join(QLatin1Char('|')));
    }
    return form;
}

// The whole project document as the page holds it now, canvas included.
QByteArray pageDocument(const DesignerPage &page)
{
    // QJsonObject keeps its keys sorted, so equal documents give equal bytes and can be compared
    // as byte arrays.
    return QJsonDocument(page.snapshot().toJson()).toJson(QJsonDocument::Compact);
}

// One edit through the form of a widget: a key of its type and a value for it.
struct FormEdit {
    // The property key, which is also the key of the row in the property form.
    QString key;
    QJsonValue value;
};

// Draws an edit that fits the type: a Label draws from cases 0 to 3, another type from 0 to 6, so
// a Label never gets a display format, card style or text list. The values come from small pools
// on purpose of the cases below, and the same generator state gives the same edit again.
FormEdit randomFormEdit(const QString &type, QRandomGenerator &random)
{
    const QStringList formats{QStringLiteral("十进制"), QStringLiteral("枚举")};
    switch (random.bounded(type == QLatin1String("Label") ? 4 : 7)) {
    case 0:
        // Sizes run from 12 to 41, since bounded excludes its upper limit.
        return {QStringLiteral("fontSize"), 12 + random.bounded(30)};
    case 1:
        // There are just five texts, "t0" to "t4", so a draw can repeat the value already set; the
        // test then has to cope with an edit that changes nothing.
        return {type == QLatin1String("Label") ? QStringLiteral("text") : QStringLiteral("title"),
                QStringLiteral("t%1").arg(random.bounded(5))};
    case 2:
        // The colour is padded to six hexadecimal digits: 255 becomes "#0000ff". The limit
        // 0x1000000 is excluded, so the largest value is "#ffffff".
        return type == QLatin1String("Label") ? FormEdit{QStringLiteral("bold"), random.bounded(2) == 1}
                                              : FormEdit{QStringLiteral("unknownColor"),
                                                         QStringLiteral("#%1").arg(random.bounded(0x1000000), 6, 16, QLatin1Char('0'))};
    case 3:
        return {QStringLiteral("decimals"), QString::number(random.bounded(4))};
    case 4:
        // Shows or hides the colour ranges.
        return {QStringLiteral("displayFormat"), formats.at(random.bounded(2))};
    case 5:
        return {QStringLiteral("cardStyle"), random.bounded(2) == 1 ? QStringLiteral("透明") : QStringLiteral("标准")};
    default:
        // Structural: the form is built anew.
        return {QStringLiteral("textList"), QStringLiteral("%1=on").arg(random.bounded(3))};
    }
}

// Enters the value into the row of the key as a user would; a row that opens a dialog commits it.
void enterIntoForm(PropertyEditor &editor, const FormEdit &edit)
{
    // An unknown key yields a pair of null pointers, and the check then fails with the key as its
    // message. The kinds of field are tried in order from here, and the first that fits takes the
    // value.
    QWidget *field = editor.rows.value(edit.key).second;
    QVERIFY2(field, qPrintable(edit.key));
    if (auto *spin = qobject_cast<QSpinBox *>(field)) {
        spin->setValue(edit.value.toInt());
    } else if (auto *choice = qobject_cast<LumoraQt::ComboBox *>(field)) {
        // The value is first sought in the item data and, when that gives a negative index, in the
        // visible text, so a choice can be made by either.
        const int index = choice->findData(edit.value.toString());
        choice->setCurrentIndex(index >= 0 ? index : choice->findText(edit.value.toString()));
    } else if (auto *line = qobject_cast<QLineEdit *>(field) ? qobject_cast<QLineEdit *>(field) : field->findChild<QLineEdit *>()) {
        // The field may be a line edit or a composite holding one. Spin boxes were taken above, so
        // their inner line edit is not written to here. setText emits textChanged, but neither
        // textEdited nor editingFinished.
        line->setText(edit.value.toString());
    } else if (field->metaObject()->indexOfProperty("checked") >= 0 && edit.value.isBool()) {
        // Both conditions are needed: the field must have a "checked" property and the value must
        // be a bool, otherwise the value goes to the commit below.
        field->setProperty("checked", edit.value.toBool());
    } else {
        // Fields without a directly settable editor get the value through the editor's own commit,
        // which skips the dialog.
        editor.commitProperty(edit.key, edit.value);
    }
}

} // namespace

// Each test builds its own ShownDesignerPage, so no history passes from one to the next. What they
// share is process-wide: the settings location set before the first test, and the widget factory,
// which one test replaces for a while. A slot ending in _data supplies the rows for the slot of
// the same name.
class TestDesignerPageHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Qt runs this slot before the first test. QSettings::setPath does not affect settings
        // objects that already exist, so both redirections have to come before a page is made.
        QStandardPaths::setTestModeEnabled(true);
        // Saving remembers recent projects: in settings of this program's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }

    // Checks that the enum tables are already there when a combo box is built, both on load and
    // when undo brings an item back, and not handed over afterwards.
    void canvasItemsAreBuiltWithTheProjectTables()
    {
        // The table has two entries separated by a line break, which is where the count of 2 at
        // the end comes from.
        const QJsonObject tables{{"Mode", "0=停止\n1=运行"}};
        Project project = projectWith({widgetNode("ComboBox", "combo1", {{"enumTable", "Mode"}})});
        project.enumTables = tables;
        // The page starts empty and is built before the factory is replaced, so its own
        // construction adds nothing to the list.
        ShownDesignerPage shown(QJsonArray{});
        // The tables each combo box held when its factory handed it over, its first apply done.
        QList<QJsonObject> builtWith;
        // The replacement builds through buildHmiWidget and notes what the finished widget holds.
        // It refers to the local list, so the previous factory is kept here and put back before
        // the closing checks.
        HmiWidgetFactory previous = setHmiWidgetFactory([&builtWith](const QString &type, const QJsonObject &properties,
                                                                     QWidget *parent, const QString &folder) -> HmiWidget * {
            HmiWidget *widget = buildHmiWidget(type, properties, parent, folder);
            // The widget may be null for a type that cannot be built, so it is tested before its
            // tables are read; the null is passed on to the caller.
            if (widget && type == QLatin1String("ComboBox"))
                builtWith.append(widget->enumTables());
            return widget;
        });

        QVERIFY(shown.page.load(project));
        QCOMPARE(builtWith, QList<QJsonObject>{tables});
        // Index 1 is the second entry. Recording it makes a step, so the undo has a change to take
        // back and the combo box is built a second time.
        shown.item("combo1")->setPropertyValue("currentIndex", 1);
        shown.page.recordChange(QString());
        shown.page.undo();
        setHmiWidgetFactory(std::move(previous));

        // One build came from the load and one from the undo, and both had the tables. The box
        // then shows the first entry again, not the one chosen before the undo.
        QCOMPARE(builtWith, QList<QJsonObject>({tables, tables}));
        const auto *box = shown.item("combo1")->hostedWidget()->findChild<LumoraQt::ComboBox *>("hmiOptionCombo");
        QVERIFY(box);
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->currentText(), QStringLiteral("停止"));
    }

    void changesBecomeStepsByTheMergeRule_data()
    {
        // In these rows the loaded document counts as a step, so steps starts at 1 and index at 0.
        // A saved index of -1 means that no kept step matches the file.
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("saved");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("lastLabel");

        QTest::newRow("load") << QStringList{} << 1 << 0 << 0 << false << QString("");
        QTest::newRow("a labelled change appends after the loaded step") << QStringList{"c:p:a"} << 2 << 1 << 0 << true << QString("p:a");
        QTest::newRow("the same label again merges") << QStringList{"c:p:a", "c:p:a"} << 2 << 1 << 0 << true << QString("p:a");
        QTest::newRow("another label appends") << QStringList{"c:p:a", "c:p:a", "c:p:b"} << 3 << 2 << 0 << true << QString("p:b");
        // A change without effect neither adds a step nor stores its own label: the label stays
        // "p:a", so the third operation still merges into step 1.
        QTest::newRow("a change that changes nothing keeps the label")
            << QStringList{"c:p:a", "n:p:x", "c:p:a"} << 2 << 1 << 0 << true << QString("p:a");
        QTest::newRow("an empty label never merges") << QStringList{"c:", "c:"} << 3 << 2 << 0 << true << QString("");
        // Step 1 is saved, so the second "p:a" becomes step 2 although the label is the same.
        // Merging would have altered the document that the saved index stands for.
        QTest::newRow("the saved step is never replaced")
            << QStringList{"c:p:a", "s", "c:p:a"} << 3 << 2 << 1 << true << QString("p:a");
        // After "p:a" and "p:b" the undo goes back to step 1 and clears the label. The next "p:a"
        // therefore does not merge into step 1, but replaces the redo step at index 2.
        QTest::newRow("after an undo the same label appends")
            << QStringList{"c:p:a", "c:p:b", "u", "c:p:a"} << 3 << 2 << 0 << true << QString("p:a");
        // Two undos lead from index 3 to 1. The new change removes "p:b" and "p:c" and lands at
        // index 2, leaving the loaded step, "p:a" and "p:d".
        QTest::newRow("undo twice then a change drops the redo steps")
            << QStringList{"c:p:a", "c:p:b", "c:p:c", "u", "u", "c:p:d"} << 3 << 2 << 0 << true << QString("p:d");
        // The save marks step 2. After the undo to step 1 the new change takes the place of step
        // 2, so index 2 exists again but holds another document, and the saved index has to become
        // -1.
        QTest::newRow("a dropped saved step is no longer saved")
            << QStringList{"c:p:a", "c:p:b", "s", "u", "c:p:c"} << 3 << 2 << -1 << true << QString("p:c");
        // The undone step stays for redo, so there are still two steps, yet the page counts as
        // unmodified because the current index is the saved one.
        QTest::newRow("undo back to the saved step") << QStringList{"c:p:a", "u"} << 2 << 0 << 0 << false << QString("");
        QTest::newRow("redo to the newest step") << QStringList{"c:p:a", "c:p:b", "u", "r"} << 3 << 2 << 0 << true << QString("");
        // An undo or redo with nowhere to go leaves the label alone: after the idle redo it is
        // still "p:a", whereas a redo that moves clears it, as in the row before.
        QTest::newRow("undo at the first step and redo at the last do nothing")
            << QStringList{"u", "c:p:a", "r"} << 2 << 1 << 0 << true << QString("p:a");
    }
    void changesBecomeStepsByTheMergeRule()
    {
        QFETCH(QStringList, script);
        QTemporaryDir folder;
        ShownDesignerPage shown;
        for (const QString &operation : std::as_const(script))
            runOperation(shown, operation, folder.path());
        QTEST(int(shown.page.historySteps().size()), "steps");
        QTEST(shown.page.currentHistoryIndex(), "index");
        QTEST(shown.page.savedHistoryIndex(), "saved");
        QTEST(shown.page.isModified(), "modified");
        QTEST(shown.page.lastChangeLabel(), "lastLabel");
        // The two actions must agree with the position: undo needs a step before the current one,
        // redo a step after it.
        QCOMPARE(shown.page.undoProjectAction()->isEnabled(), shown.page.currentHistoryIndex() > 0);
        QCOMPARE(shown.page.redoProjectAction()->isEnabled(),
                 shown.page.currentHistoryIndex() + 1 < shown.page.historySteps().size());
    }

    // Beside the page, the steps are kept the plain way: the whole document made after each edit,
    // a step whenever it differs from the current one. The page's steps hold the same documents.
    void everyStepHoldsTheDocumentOfItsEdit_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::newRow("pastes undone and redone") << QStringList{"text", "paste", "u", "r", "paste", "u", "u", "r"};
        QTest::newRow("unchanged after a paste") << QStringList{"paste", "same", "same", "text", "same"};
        // The deletion after the undo takes the newest pasted widget again, so the second half of
        // the script replaces the step dropped by the move and then adds one.
        QTest::newRow("moves and deletions") << QStringList{"paste", "paste", "move", "delete", "u", "move", "delete"};
        QTest::newRow("a save between pastes") << QStringList{"paste", "s", "paste", "u", "text", "s", "same"};
        QTest::newRow("groups differing only in spaces")
            << QStringList{"group", "spaced", "text", "group", "u", "spaced", "r", "group"};
        // "same" at index 0 leaves the redo steps alone, as the document did not change. The
        // following paste drops them, so the final redo finds nothing to do and the index stays at
        // 1.
        QTest::newRow("undone to the start and edited") << QStringList{"paste", "text", "u", "u", "same", "paste", "r"};
    }
    void everyStepHoldsTheDocumentOfItsEdit()
    {
        QFETCH(QStringList, script);
        QTemporaryDir folder;
        ShownDesignerPage shown;
        // The model starts with the loaded document at index 0, just as the page's history does.
        QList<QJsonObject> documents{shown.page.snapshot().toJson()};
        qsizetype index = 0;
        for (const QString &edit : std::as_const(script)) {
            runEdit(shown, edit, folder.path());
            if (edit == QLatin1String("u")) {
                // Undo and redo only move the model's index and stop at the ends, so a script may
                // ask for more of them than there are steps.
                index = std::max<qsizetype>(index - 1, 0);
            } else if (edit == QLatin1String("r")) {
                index = std::min(index + 1, documents.size() - 1);
            } else {
                const QJsonObject document = shown.page.snapshot().toJson();
                // Comparing before erasing is what keeps the redo steps through an edit without
                // effect. When the document differs, the steps after index go first, so the
                // appended one lands at index + 1.
                if (document != documents.at(index)) {
                    documents.erase(documents.begin() + index + 1, documents.end());
                    documents.append(document);
                    ++index;
                }
            }
            // Checked after each edit, so a disagreement is reported near the edit that caused it
            // and not at the end of the script.
            QCOMPARE(shown.page.currentHistoryIndex(), int(index));
        }
        const QList<DesignerPage::HistoryStep> &steps = shown.page.historySteps();
        QCOMPARE(steps.size(), documents.size());
        // The documents are compared once the script is done, which also catches a step that a
        // later edit altered by mistake.
        for (qsizetype step = 0; step < steps.size(); ++step)
            QCOMPARE(steps.at(step).document, documents.at(step));
    }

    void theOldestStepGoesBeyondAHundred_data()
    {
        QTest::addColumn<int>("savedAfter");
        QTest::addColumn<int>("savedAtEnd");
        // With no change before the save, step 0 is the saved one; it is the first to go, so the
        // saved index becomes -1. In the next row step 5 is saved and moves to 4 when the list
        // shifts by one.
        QTest::newRow("saved step dropped") << 0 << -1;
        QTest::newRow("saved step shifted") << 5 << 4;
    }
    void theOldestStepGoesBeyondAHundred()
    {
        QFETCH(int, savedAfter);
        QTemporaryDir folder;
        ShownDesignerPage shown;
        for (int step = 1; step <= savedAfter; ++step)
            shown.change(QStringLiteral("p:%1").arg(step));
        QVERIFY(shown.page.saveTo(folder.filePath(QStringLiteral("cap.qdsn"))));
        // The label contains the current number of steps and so differs each time; equal labels
        // would merge and the loop would never reach the limit.
        while (shown.page.historySteps().size() < DesignerPage::maxHistorySteps)
            shown.change(QStringLiteral("p:%1").arg(shown.page.historySteps().size()));
        QCOMPARE(shown.page.currentHistoryIndex(), 99);
        QCOMPARE(shown.page.savedHistoryIndex(), savedAfter);

        // This would be step number 101. The oldest one goes instead, so the size stays 100 and
        // the current index stays 99, while the saved index moves down by one.
        shown.change(QStringLiteral("one more"));
        QCOMPARE(shown.page.historySteps().size(), qsizetype(100));
        QCOMPARE(shown.page.currentHistoryIndex(), 99);
        QTEST(shown.page.savedHistoryIndex(), "savedAtEnd");
        if (savedAfter == 0) {
            // No step equals the file any more: modified all the way back.
            while (shown.page.currentHistoryIndex() > 0)
                shown.page.undo();
            QVERIFY(shown.page.isModified());
        }
    }

    void everyNewStateReachesThePreview()
    {
        ShownDesignerPage shown;
        // The spies are created once the page is loaded, so they count just what the calls below
        // cause.
        QSignalSpy changed(&shown.page, &DesignerPage::projectChanged);
        QSignalSpy revised(&shown.page, &DesignerPage::projectRevised);
        QSignalSpy finished(&shown.page, &DesignerPage::finishProjectField);
        QSignalSpy titles(&shown.page, &DesignerPage::titleChanged);

        shown.change(QStringLiteral("p:a"));
        shown.change(QStringLiteral("p:a"));
        // Nothing has changed since the call before, so this one is to stay silent: six calls
        // follow the spies, but five signals are expected.
        shown.page.recordChange(QStringLiteral("p:a"));
        shown.page.undo();
        shown.page.redo();
        shown.page.load(projectWith({}));
        QCOMPARE(changed.size(), 5);
        for (const QList<QVariant> &arguments : std::as_const(changed))
            QCOMPARE(arguments.at(0).toBool(), false);
        QCOMPARE(revised.size(), 5);
        QCOMPARE(finished.size(), 2);
        // The first title carries the dot of a modified project. The last one comes after the
        // load, which starts a fresh unmodified state, and has no dot.
        QCOMPARE(titles.first().at(0).toString(), QStringLiteral("\u25CF 未命名"));
        QCOMPARE(titles.last().at(0).toString(), QStringLiteral("未命名"));
        QCOMPARE(shown.page.displayName(), QStringLiteral("未命名"));
    }

    void undoBackToTheSavedStepStillHandsOverTheProject()
    {
        QTemporaryDir folder;
        ShownDesignerPage shown;
        QVERIFY(shown.page.saveTo(folder.filePath(QStringLiteral("saved.qdsn"))));
        shown.change(QStringLiteral("p:a"));
        QCOMPARE(shown.page.displayName(), QStringLiteral("\u25CF saved.qdsn"));
        // The spies start after the change, so the single projectChanged belongs to the undo. It
        // must be sent even though the page is unmodified again, or the preview would go on
        // showing the undone text.
        QSignalSpy changed(&shown.page, &DesignerPage::projectChanged);
        QSignalSpy titles(&shown.page, &DesignerPage::titleChanged);
        shown.page.undo();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toBool(), false);
        QCOMPARE(titles.last().at(0).toString(), QStringLiteral("saved.qdsn"));
        QCOMPARE(shown.item(QStringLiteral("label1"))->properties.value(QLatin1String("text")).toString(),
                 QStringLiteral("start"));
    }

    void undoKeepsTheSelectionThatStillExists()
    {
        ShownDesignerPage shown({widgetNode("Label", "label1", {{"text", "start"}}),
                                 widgetNode("Label", "label2", {{"text", "other"}})});
        shown.scene()->selectIds({QStringLiteral("label1"), QStringLiteral("label2")});
        shown.change(QStringLiteral("p:a"));
        shown.page.undo();
        QStringList selected;
        for (const CanvasItem *item : shown.scene()->selectedCanvasItems())
            selected.append(item->id);
        // The order of the selected items is not part of what is tested, so the ids are sorted
        // before the comparison.
        selected.sort();
        QCOMPARE(selected, (QStringList{QStringLiteral("label1"), QStringLiteral("label2")}));
    }

    // The widget the user was editing is selected again and its form is back, after undo and redo.
    void undoAndRedoShowTheFormOfTheSelectedWidget_data()
    {
        QTest::addColumn<bool>("redo");
        QTest::newRow("undo") << false;
        QTest::newRow("redo") << true;
    }
    void undoAndRedoShowTheFormOfTheSelectedWidget()
    {
        QFETCH(bool, redo);
        ShownDesignerPage shown({widgetNode("Label", "label1", {{"text", "start"}}),
                                 widgetNode("Label", "label2", {{"text", "other"}})});
        PropertyEditor *editor = shown.page.propertyPanel();
        shown.scene()->selectIds({QStringLiteral("label1")});
        // Pending events are processed so that the property form has caught up with the selection
        // before the change is made.
        QCoreApplication::processEvents();
        shown.change(QStringLiteral("p:a"));
        // The text is read before the undo, as the redo row has to find exactly this value again.
        const QString changed = shown.item(QStringLiteral("label1"))->properties.value(QLatin1String("text")).toString();
        shown.page.undo();
        if (redo)
            shown.page.redo();
        QCoreApplication::processEvents();
        // The item is looked up by id after the undo or redo instead of keeping an earlier
        // pointer, which may no longer be valid.
        CanvasItem *label = shown.item(QStringLiteral("label1"));
        QVERIFY(label);
        QCOMPARE(shown.scene()->selectedCanvasItems(), QList<CanvasItem *>{label});
        QCOMPARE(editor->item.data(), label);
        QVERIFY(!editor->showsCurrentProjectForm());
        QCOMPARE(label->properties.value(QLatin1String("text")).toString(),
                 redo ? changed : QStringLiteral("start"));
    }

    // Random edits through the form, selections, undo and redo: every state is the one recorded
    // when it was reached, and the form shown for it is the one a fresh build shows.
    void randomEditsUndoAndRedoGiveTheRecordedStates_data()
    {
        QTest::addColumn<quint32>("seed");
        // A fixed seed gives the same sequence of operations on each run, so a failure can be
        // repeated.
        QTest::newRow("seed 1") << 1u;
        QTest::newRow("seed 7") << 7u;
        QTest::newRow("seed 2026") << 2026u;
    }
    void randomEditsUndoAndRedoGiveTheRecordedStates()
    {
        QFETCH(quint32, seed);
        // The two numeric displays start with different settings, the second with an explicit
        // display format, so the random edits meet rows that are shown and rows that are hidden.
        ShownDesignerPage shown({widgetNode("NumericDisplay", "num1"), widgetNode("Label", "label1", {{"text", "start"}}),
                                 widgetNode("NumericDisplay", "num2", {{"displayFormat", "枚举"}})});
        PropertyEditor *editor = shown.page.propertyPanel();
        const QStringList ids{QStringLiteral("num1"), QStringLiteral("label1"), QStringLiteral("num2")};
        QRandomGenerator random(seed);
        // The list and index are a plain model of the history, holding the document bytes of each
        // state reached.
        QList<QByteArray> states{pageDocument(shown.page)};
        qsizetype index = 0;
        QString selected;
        for (int operation = 0; operation < 50; ++operation) {
            // Of ten values, 0 to 4 edit, 5 to 7 undo and 8 to 9 redo. Until a widget is selected
            // the operation is an edit whatever the draw, so the first one never undoes an
            // untouched page.
            const int kind = random.bounded(10);
            QString done;
            if (kind < 5 || selected.isEmpty()) {
                // Once a widget is selected, about one edit in three draws the target again; the
                // others stay with the same form, which exercises updates of a form already shown.
                if (selected.isEmpty() || random.bounded(3) == 0) {
                    selected = ids.at(random.bounded(int(ids.size())));
                    shown.scene()->selectIds({selected});
                    QCoreApplication::processEvents();
                }
                QCOMPARE(editor->item.data(), shown.item(selected));
                const FormEdit edit = randomFormEdit(shown.item(selected)->meta->type, random);
                // Without this, two edits in a row of the same property could merge into one step,
                // while the model adds a state for each document that differs.
                shown.page.forgetLastChangeLabel();
                enterIntoForm(*editor, edit);
                QCoreApplication::processEvents();
                done = QStringLiteral("%1.%2").arg(selected, edit.key);
                const QByteArray now = pageDocument(shown.page);
                // An edit may enter the value already there. Then the model keeps its redo states
                // too; otherwise they are cut off behind index before the new state is added.
                if (now != states.at(index)) {
                    states.resize(index + 1);
                    states.append(now);
                    ++index;
                }
            } else if (kind < 8) {
                shown.page.undo();
                done = QStringLiteral("undo");
                index = std::max<qsizetype>(index - 1, 0);
            } else {
                shown.page.redo();
                done = QStringLiteral("redo");
                index = std::min<qsizetype>(index + 1, states.size() - 1);
            }
            QCoreApplication::processEvents();
            const QByteArray expected = states.at(index);
            // The message names the operation and its number, which together with the seed leads
            // back to the failing point.
            QVERIFY2(pageDocument(shown.page) == expected, qPrintable(QStringLiteral("after %1 (%2)").arg(done).arg(operation)));
            QCOMPARE(editor->item.data(), shown.item(selected));
            // The form is read as undo, redo or the edit left it, before rebuild replaces it.
            // Reading it afterwards would compare two fresh forms and prove nothing.
            const QMap<QString, QString> form = shownForm(*editor);
            editor->rebuild();
            // The content has to be settled before the second reading, so that the rebuilt form is
            // compared in its finished state. The next operation then starts from this form.
            editor->settleContent();
            const QMap<QString, QString> built = shownForm(*editor);
            QStringList differences;
            // The keys of both forms are walked, so a row present in just one of them counts as a
            // difference. A key found in both may be reported twice, which does no harm.
            for (const QString &key : form.keys() + built.keys()) {
                if (form.value(key) != built.value(key))
                    differences.append(QStringLiteral("%1: %2 / built %3").arg(key, form.value(key), built.value(key)));
            }
            QVERIFY2(differences.isEmpty(), qPrintable(done + QStringLiteral(": ") + differences.join(QStringLiteral("; "))));
        }
    }

    void leavingATextFieldEndsTheRunOfTyping()
    {
        ShownDesignerPage shown;
        auto *field = new QLineEdit(&shown.page);
        auto *other = new QLineEdit(&shown.page);
        field->show();
        other->show();
        // A field can take the keyboard focus only in the active window, so the page is activated
        // and waited for first.
        QApplication::setActiveWindow(&shown.page);
        QVERIFY(QTest::qWaitForWindowActive(&shown.page));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        shown.change(QStringLiteral("property:label1:item:text"));
        QCOMPARE(shown.page.lastChangeLabel(), QStringLiteral("property:label1:item:text"));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        // Moving the focus has cleared the label. The same label then starts a new step: the
        // loaded one and the two changes make three.
        QCOMPARE(shown.page.lastChangeLabel(), QString());
        shown.change(QStringLiteral("property:label1:item:text"));
        QCOMPARE(shown.page.historySteps().size(), qsizetype(3));
    }

    void theOutlineFollowsWhatItShows()
    {
        ShownDesignerPage shown;
        WidgetOutline *outline = shown.page.widgetOutline();
        CanvasItem *label = shown.item(QStringLiteral("label1"));
        QTreeWidgetItem *node = outline->nodeOf(label);
        QVERIFY(node);
        QCOMPARE(node->text(0), QStringLiteral("label1 · start"));
        // The font size does not appear in the outline's text, so the very same tree node must
        // still be there, which shows that the outline was not built anew.
        label->setPropertyValue(QStringLiteral("fontSize"), 21);
        shown.page.recordChange(QString());
        QCOMPARE(outline->nodeOf(label), node);
        label->setPropertyValue(QStringLiteral("text"), QStringLiteral("renamed"));
        shown.page.recordChange(QString());
        // The text is part of the node's caption, so the node may have been replaced; it is looked
        // up again instead of using the earlier pointer.
        QVERIFY(outline->nodeOf(label));
        QCOMPARE(outline->nodeOf(label)->text(0), QStringLiteral("label1 · renamed"));
    }

    void aPageContainerShowsItsRecordedPageAgain()
    {
        ShownDesignerPage shown({widgetNode("TabWidget", "tabs1", {{"tabNames", "A\nB"}},
                                            {{"x", 20}, {"y", 20}, {"w", 400}, {"h", 300}}),
                                 widgetNode("Label", "label1", {{"text", "start"}},
                                            {{"x", 500}, {"y", 20}, {"w", 120}, {"h", 40}})});
        shown.change(QStringLiteral("p:a"));
        // Page 1 is current when "p:b" and "p:c" are recorded, so steps 2 and 3 both start with
        // it. Going back to page 0 below alters step 3 alone, and the undo to step 2 must bring
        // page 1 back.
        shown.item(QStringLiteral("tabs1"))->setEditorPage(1);
        shown.change(QStringLiteral("p:b"));
        QCOMPARE(shown.page.historySteps().at(2).editorPages.value(QStringLiteral("tabs1")), 1);
        shown.change(QStringLiteral("p:c"));
        // Switching pages changes the current step's page, not a step of its own.
        shown.item(QStringLiteral("tabs1"))->setEditorPage(0);
        QCOMPARE(shown.page.historySteps().size(), qsizetype(4));
        QCOMPARE(shown.page.historySteps().at(3).editorPages.value(QStringLiteral("tabs1")), 0);
        // The spy starts after the page switches, so it shows that restoring a page during undo
        // does not announce a modification, which could otherwise be recorded as a new step.
        QSignalSpy modified(shown.scene(), &DesignScene::modified);
        shown.page.undo();
        QCOMPARE(shown.item(QStringLiteral("tabs1"))->editorPage, 1);
        QCOMPARE(modified.size(), 0);
        QCOMPARE(shown.page.historySteps().size(), qsizetype(4));
    }

    void projectEditsRecordOnlyWhatTheyTakeOver()
    {
        ShownDesignerPage shown;
        QSignalSpy changed(&shown.page, &DesignerPage::projectChanged);
        shown.page.applyProjectEdit([](Project &project) {
            // The edit gets a project it may alter freely, but the page takes over neither of
            // these two fields. Nothing it keeps has changed, so there is no step and no signal.
            project.bitProfiles.insert(QStringLiteral("fast"), QJsonObject{{"bits", 8}});
            project.appName = QStringLiteral("ignored");
        }, QStringLiteral("logic"));
        QCOMPARE(shown.page.historySteps().size(), qsizetype(1));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(shown.page.currentProject().appName, QStringLiteral("上位机"));

        const QJsonObject point{{"name", "temp"}, {"initialValue", 0}};
        shown.page.applyProjectEdit([&point](Project &project) {
            project.logic.insert(QStringLiteral("points"), QJsonArray{point});
        }, QStringLiteral("logic"));
        QCOMPARE(shown.page.historySteps().size(), qsizetype(2));
        QCOMPARE(changed.size(), 1);
        const QString id = shown.page.currentProject().logic.value(QLatin1String("id")).toString();
        // A UUID without braces has 32 hexadecimal digits and 4 hyphens, so 36 characters.
        QCOMPARE(id.size(), 36);
        QVERIFY(!QUuid::fromString(id).isNull());
        // The id must be in the recorded step as well, not just in the current project, so that
        // undo and redo bring back the same one.
        QCOMPARE(shown.page.historySteps().at(1).document.value(QLatin1String("logic")).toObject().value(QLatin1String("id")),
                 QJsonValue(id));

        shown.page.applyProjectEdit([](Project &project) {
            project.logic.insert(QStringLiteral("alarms"), QJsonArray{QJsonObject{{"id", "hot"}, {"condition", "1"}}});
        }, QStringLiteral("alarms"));
        // A later logic edit keeps the id given by the first one and does not draw a new one.
        QCOMPARE(shown.page.currentProject().logic.value(QLatin1String("id")).toString(), id);
        QCOMPARE(shown.page.historySteps().size(), qsizetype(3));
    }

    void onlyEditsTheFormShowsRebuildTheForm_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("rebuilt");
        // The two rows make the same kind of edit under different logic keys; the form shows
        // something of the points but nothing of the alarms.
        QTest::newRow("alarms") << QStringLiteral("alarms") << false;
        QTest::newRow("points") << QStringLiteral("points") << true;
    }
    void onlyEditsTheFormShowsRebuildTheForm()
    {
        QFETCH(QString, key);
        ShownDesignerPage shown;
        PropertyEditor *editor = shown.page.propertyPanel();
        QCoreApplication::processEvents();
        // QPointer turns null when the old form is deleted. With a raw pointer, a new form placed
        // at the same address could pass for the old one.
        QPointer<QWidget> form = editor->content;
        QVERIFY(form);
        shown.page.applyProjectEdit([&key](Project &project) {
            project.logic.insert(key, QJsonArray{QJsonObject{{"name", "temp"}, {"id", "temp"}}});
        }, QString());
        QCoreApplication::processEvents();
        QTEST(editor->content != form.data(), "rebuilt");
    }

    void aProjectEditUpdatesTheCanvasItemsItNames()
    {
        ShownDesignerPage shown;
        shown.page.applyProjectEdit([](Project &project) {
            // QJsonObject is a value type, so these are copies. Each changed level has to be put
            // back into the one above it, from the properties to the widget list.
            QJsonObject node = project.widgets.at(0).toObject();
            QJsonObject properties = node.value(QLatin1String("properties")).toObject();
            properties.insert(QStringLiteral("text"), QStringLiteral("edited"));
            node.insert(QStringLiteral("properties"), properties);
            project.widgets.replace(0, node);
        }, QStringLiteral("rename"));
        QCOMPARE(shown.item(QStringLiteral("label1"))->properties.value(QLatin1String("text")).toString(),
                 QStringLiteral("edited"));
        QCOMPARE(shown.page.historySteps().size(), qsizetype(2));
        shown.page.undo();
        QCOMPARE(shown.item(QStringLiteral("label1"))->properties.value(QLatin1String("text")).toString(),
                 QStringLiteral("start"));
    }

    // Undo and redo with several widgets selected: the canvas, the selection and the project form
    // come back as the step holds them; the form is built again only when the step changed what it
    // shows.
    void undoRestoresTheProjectFormOnlyWhenItChanged_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("move") << QStringLiteral("move") << false;
        QTest::newRow("enum table") << QStringLiteral("enum table") << true;
    }
    void undoRestoresTheProjectFormOnlyWhenItChanged()
    {
        QFETCH(QString, edit);
        ShownDesignerPage shown({widgetNode("Label", "label1", {{"text", "start"}}),
                                 widgetNode("Label", "label2", {{"text", "other"}},
                                            {{"x", 200}, {"y", 100}, {"w", 120}, {"h", 40}})});
        PropertyEditor *editor = shown.page.propertyPanel();
        // With two widgets selected the editor has no single item to show, so it falls back to the
        // project form, which is the form this test watches.
        shown.scene()->selectIds({QStringLiteral("label1"), QStringLiteral("label2")});
        QCoreApplication::processEvents();
        if (edit == QLatin1String("move")) {
            // The key event goes straight to the scene, so the move does not depend on window
            // focus.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
            QCoreApplication::sendEvent(shown.scene(), &press);
        } else {
            shown.page.applyProjectEdit([](Project &project) {
                project.enumTables.insert(QStringLiteral("states"), QStringLiteral("0=关;1=开"));
            }, QString());
        }
        QCoreApplication::processEvents();
        QCOMPARE(shown.page.historySteps().size(), qsizetype(2));
        // The distance of the move is the scene's business, so the positions are read here and
        // compared after the redo. In the enum table row they are simply the starting ones, and in
        // the move row the tables stay empty.
        const QPointF movedFirst = shown.item(QStringLiteral("label1"))->pos();
        const QPointF movedSecond = shown.item(QStringLiteral("label2"))->pos();
        const QJsonObject editedTables = shown.page.currentProject().enumTables;
        QVERIFY(editor->showsCurrentProjectForm());
        QPointer<QWidget> form = editor->content;
        // The outline node is remembered to show that the undo leaves the tree as it is in both
        // rows.
        QTreeWidgetItem *node = shown.page.widgetOutline()->nodeOf(shown.item(QStringLiteral("label1")));

        shown.page.undo();
        QCOMPARE(shown.item(QStringLiteral("label1"))->pos(), QPointF(20, 20));
        QCOMPARE(shown.item(QStringLiteral("label2"))->pos(), QPointF(200, 100));
        QCOMPARE(shown.page.currentProject().enumTables, QJsonObject());
        QStringList selected;
        for (const CanvasItem *item : shown.scene()->selectedCanvasItems())
            selected.append(item->id);
        selected.sort();
        QCOMPARE(selected, (QStringList{QStringLiteral("label1"), QStringLiteral("label2")}));
        // The editor must still have no item: restoring the selection must not leave it on one of
        // the two widgets.
        QVERIFY(!editor->item);
        QVERIFY(editor->showsCurrentProjectForm());
        QTEST(editor->content != form.data(), "rebuilt");
        QCOMPARE(shown.page.widgetOutline()->nodeOf(shown.item(QStringLiteral("label1"))), node);
        QCOMPARE(shown.page.widgetOutline()->nodeOf(shown.item(QStringLiteral("label1")))->text(0),
                 QStringLiteral("label1 · start"));

        shown.page.redo();
        QCOMPARE(shown.item(QStringLiteral("label1"))->pos(), movedFirst);
        QCOMPARE(shown.item(QStringLiteral("label2"))->pos(), movedSecond);
        QCOMPARE(shown.page.currentProject().enumTables, editedTables);
        QVERIFY(editor->showsCurrentProjectForm());
        QCOMPARE(shown.scene()->selectedCanvasItems().size(), qsizetype(2));
    }

    void anAssistantChangeIsAStepOfItsOwn()
    {
        ShownDesignerPage shown;
        QSignalSpy notices(&shown.page, &DesignerPage::notify);
        // The proposal is based on the page's own snapshot, so the added label is the whole
        // difference.
        Project proposal = shown.page.snapshot();
        proposal.widgets.append(widgetNode("Label", "label2", {{"text", "new"}}, {{"x", 200}, {"y", 20}, {"w", 120}, {"h", 40}}));
        shown.page.applyAiProject(proposal, {QStringLiteral("label2")});
        QCOMPARE(shown.page.historySteps().size(), qsizetype(2));
        QCOMPARE(shown.scene()->selectedCanvasItems().size(), 1);
        QCOMPARE(shown.scene()->selectedCanvasItems().first()->id, QStringLiteral("label2"));
        QCOMPARE(notices.size(), 1);
        // The last argument is false for this message and true for the failures tested further
        // down.
        QCOMPARE(notices.first(), (QList<QVariant>{QStringLiteral("已应用 AI 变更"), QStringLiteral("可按 Ctrl+Z 撤销此次修改"), false}));

        proposal.widgets.append(widgetNode("Label", "label3", {{"text", "more"}}, {{"x", 400}, {"y", 20}, {"w", 120}, {"h", 40}}));
        // The proposal still holds label2, so this application adds label3 alone. It follows
        // directly on the first one, yet it must not merge with it: the undo removes label3 and
        // leaves label2.
        shown.page.applyAiProject(proposal, {});
        QCOMPARE(shown.page.historySteps().size(), qsizetype(3));
        shown.page.undo();
        QVERIFY(!shown.item(QStringLiteral("label3")));
        QVERIFY(shown.item(QStringLiteral("label2")));
    }

    void aCanvasThatCannotBeBuiltChangesNothing_data()
    {
        QTest::addColumn<bool>("assistant");
        QTest::addColumn<QString>("title");
        QTest::newRow("load") << false << QStringLiteral("无法打开工程");
        QTest::newRow("assistant") << true << QStringLiteral("无法应用 AI 变更");
    }
    void aCanvasThatCannotBeBuiltChangesNothing()
    {
        QFETCH(bool, assistant);
        QTemporaryDir folder;
        ShownDesignerPage shown;
        // Saving gives the project a path and the scene an asset folder, and the change after it
        // makes the page modified with two steps. All of this is state that a failed load or
        // assistant edit could overwrite.
        QVERIFY(shown.page.saveTo(folder.filePath(QStringLiteral("kept.qdsn"))));
        shown.change(QStringLiteral("p:a"));
        const QString assetFolder = shown.scene()->assetBaseDir();
        const QJsonObject before = shown.page.snapshot().toJson();
        QSignalSpy notices(&shown.page, &DesignerPage::notify);
        QSignalSpy changed(&shown.page, &DesignerPage::projectChanged);

        QTemporaryDir elsewhere;
        Project broken = projectWith({widgetNode("NoSuchWidget", "x1")});
        // The broken project lies in another folder, so taking over its path or asset folder
        // before the canvas is built would show in the checks below.
        broken.filePath = elsewhere.filePath(QStringLiteral("broken.qdsn"));
        if (assistant)
            shown.page.applyAiProject(broken, {});
        else
            QVERIFY(!shown.page.load(broken));

        // One notice and no projectChanged: the failure is reported once, and the preview never
        // hears of the rejected project.
        QCOMPARE(notices.size(), 1);
        QTEST(notices.first().at(0).toString(), "title");
        QCOMPARE(notices.first().at(1).toString(), QStringLiteral("无法创建控件: NoSuchWidget"));
        QCOMPARE(notices.first().at(2).toBool(), true);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(shown.page.snapshot().toJson(), before);
        QCOMPARE(shown.page.historySteps().size(), qsizetype(2));
        QVERIFY(shown.page.isModified());
        QCOMPARE(shown.scene()->assetBaseDir(), assetFolder);
        QCOMPARE(shown.page.currentProject().filePath, folder.filePath(QStringLiteral("kept.qdsn")));
    }

private:
    // A member, so that the settings folder lives as long as the test object; QTemporaryDir
    // removes the folder when it is destroyed.
    QTemporaryDir m_settings;
};

// The moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
TMSL_TEST_MAIN(TestDesignerPageHistory)
#include "tst_designer_page_history.moc"
