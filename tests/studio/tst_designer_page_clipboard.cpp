// Copy and paste on the design page through the offscreen platform's clipboard and the real scene:
// what a copy carries, where repeated pastes land, how templates and tables of another project
// merge, what plain text may hold, and that a paste is one undo step or nothing at all.

#include "studio/designer_page.h"

#include "core/catalog/widget_meta.h"
#include "designer/canvas/widget_outline.h"
#include "designer/commands/clipboard_document.h"
#include "designer/properties/property_editor.h"
#include "kit/combo/combo_box.h"
#include "tests/studio/designer_page_fixture.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTreeWidget>

#include <functional>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Gives the bytes stored under the designer's own format. The result is empty both when the
// clipboard holds no data at all and when it holds other formats only, so an empty array means "no
// record" to the tests.
QByteArray clipboardRecord()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data ? data->data(QLatin1String(kWidgetsMimeType)) : QByteArray();
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

// Only plain text on the clipboard, as another program would leave it.
void putText(const QString &text)
{
    // The clipboard takes ownership of the new object and drops its previous contents with every
    // format they had. A record left by an earlier copy is therefore gone after this, and a
    // following paste has only the text to read.
    auto *data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

// The bytes on the clipboard as the designer's own record or as plain text only.
void putBytes(const QByteArray &bytes, bool asText)
{
    // The same bytes can be offered in either of the two forms, but not in both at once. The bytes
    // have to be valid UTF-8 for the text form, since the conversion would otherwise replace parts
    // of them.
    if (asText) {
        putText(QString::fromUtf8(bytes));
        return;
    }
    auto *data = new QMimeData;
    data->setData(QLatin1String(kWidgetsMimeType), bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

QStringList itemTexts(const LumoraQt::ComboBox *box)
{
    QStringList texts;
    for (int index = 0; index < box->count(); ++index)
        texts.append(box->itemText(index));
    return texts;
}

// The node comes in by value, so the caller's object keeps its own children. An existing
// "children" entry is replaced, not extended.
QJsonObject nodeWithChildren(QJsonObject node, const QJsonArray &children)
{
    node.insert("children", children);
    return node;
}

// Each outline row as it shows: depth, line, tooltip, and whether it is expanded and selected.
QStringList outlineRows(const QTreeWidget *tree)
{
    // A top-level row with the text "A" and the tooltip "t" that is expanded and selected gives
    // "A|t|es"; a plain child one level down gives " A|t|". Two trees are thus compared by one
    // list comparison, order and nesting included.
    QStringList rows;
    // The lambda has to call itself, which needs a named std::function. It is captured by
    // reference, so it may only run while this function is active, as it does here.
    const std::function<void(const QTreeWidgetItem *, int)> visit = [&](const QTreeWidgetItem *node, int depth) {
        rows << QString(depth, QLatin1Char(' ')) + node->text(0) + QLatin1Char('|') + node->toolTip(0)
                    + (node->isExpanded() ? QStringLiteral("|e") : QStringLiteral("|"))
                    + (node->isSelected() ? QStringLiteral("s") : QString());
        for (int i = 0; i < node->childCount(); ++i)
            visit(node->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        visit(tree->topLevelItem(i), 0);
    return rows;
}

// Both templates have the same name and parser and differ in the header alone. A merge that
// compared names would take them for equal; only a comparison of the contents tells them apart.
const char kHexTemplate[] = R"j({"name":"帧 A","parser":"hex","parserConfig":{"header":"AA 55"}})j";
const char kOtherTemplate[] = R"j({"name":"帧 A","parser":"hex","parserConfig":{"header":"EB 90"}})j";

} // namespace

// Qt Test runs the private slots one by one and feeds a slot from its "_data" partner where there
// is one. Each test builds its own page, but the clipboard is shared by the whole process, so a
// test fills it by a copy or a put before its first paste.
class TestDesignerPageClipboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // T1 and "Mode" are in use by the selected widgets, while T2 and "Spare" are named by nothing.
    // The record must hold the first two and leave out the others, and also the unselected label1.
    void copyCarriesOnlyWhatTheWidgetsName()
    {
        Project project = projectWith({widgetNode("TcpConfigCard", "tcp1", {}, geometry(20, 20, 300, 200)),
                                       widgetNode("ComboBox", "combo1", {{"enumTable", "Mode"}}, geometry(400, 20)),
                                       widgetNode("Label", "label1", {{"text", "x"}}, geometry(400, 100))});
        project.frameTemplates = QJsonObject{{"T1", objectFromJson(kHexTemplate)}, {"T2", objectFromJson(kOtherTemplate)}};
        // The card has no template id of its own; the id stands only in the project's serial
        // settings. The copy has to write it into the card's properties, as checked below, because
        // the serial settings do not travel with the record.
        project.serial.insert("receiveFrameTemplateId", "T1");
        project.enumTables = objectFromJson(R"j({"Mode":"0=停止;1=运行","Spare":"1=x"})j");
        ShownDesignerPage shown(QJsonArray{});
        QVERIFY(shown.page.load(project));
        shown.scene()->selectIds({"tcp1", "combo1"});
        shown.page.copy();

        const QByteArray bytes = clipboardRecord();
        const QJsonObject document = QJsonDocument::fromJson(bytes).object();
        // QJsonObject returns its keys sorted, so the expected list is in alphabetical order.
        // Comparing the full list also catches an additional key, such as project settings that
        // slipped into the record.
        QCOMPARE(document.keys(), QStringList({"assetBaseDir", "enumTables", "frameTemplates", "version", "widgets"}));
        QCOMPARE(document.value("frameTemplates").toObject(), QJsonObject({{"T1", objectFromJson(kHexTemplate)}}));
        QCOMPARE(document.value("enumTables").toObject(), objectFromJson(R"j({"Mode":"0=停止;1=运行"})j"));
        QCOMPARE(document.value("assetBaseDir").toString(), project.assetBaseDir());
        const QJsonArray widgets = document.value("widgets").toArray();
        QCOMPARE(widgets.size(), 2);
        // The expected version is worked out from the copied widgets, with the other three
        // arguments empty, so the templates and tables in the record must not influence it.
        QCOMPARE(document.value("version").toString(), Project::formatVersion(widgets, {}, {}, {}));
        QCOMPARE(widgets.at(0).toObject().value("id").toString(), QStringLiteral("tcp1"));
        QCOMPARE(widgets.at(0).toObject().value("properties").toObject().value("receiveFrameTemplateId").toString(),
                 QStringLiteral("T1"));
        // Parsing and writing again must give identical bytes, which pins the record to the
        // compact form. The plain text equals the record here because no MQTT password is
        // involved.
        QCOMPARE(bytes, QJsonDocument(document).toJson(QJsonDocument::Compact));
        QCOMPARE(clipboardText().toUtf8(), bytes);
    }

    // The text is put on the clipboard after the page is built and before the copy, so its
    // survival shows that copying an empty selection returns without writing. The missing record
    // shows that no empty document was added either.
    void emptySelectionLeavesTheClipboardAlone()
    {
        ShownDesignerPage shown;
        putText(QStringLiteral("kept"));
        shown.scene()->clearSelection();
        shown.page.copy();
        QCOMPARE(clipboardText(), QStringLiteral("kept"));
        QVERIFY(clipboardRecord().isEmpty());
    }

    void mqttPasswordStaysOutOfThePlainText()
    {
        // The same credentials sit on a top-level card and on a card inside a group box, so
        // leaving the password out has to reach into children. Looking at the top-level widgets
        // alone would leave one "hunter2" in the text.
        const QJsonObject credentials{{"defaultUsername", "operator"}, {"defaultPassword", "hunter2"}};
        ShownDesignerPage shown({widgetNode("MqttConfigCard", "mqtt1", credentials, geometry(20, 20, 300, 200)),
                                 nodeWithChildren(widgetNode("GroupBox", "box1", {}, geometry(400, 20, 400, 300)),
                                                  {widgetNode("MqttConfigCard", "mqtt2", credentials,
                                                              geometry(10, 40, 300, 200))})});
        // mqtt2 is not selected itself; it comes along as a child of box1. That is why the record
        // is expected to hold the password twice with only two ids selected.
        shown.scene()->selectIds({"mqtt1", "box1"});
        shown.page.copy();

        const QByteArray record = clipboardRecord();
        // The search string has no space after the colon, so this count relies on the record being
        // compact JSON. The record keeps both passwords, and a paste from it can restore complete
        // cards.
        QCOMPARE(record.count("\"defaultPassword\":\"hunter2\""), 2);
        const QString text = clipboardText();
        QVERIFY(!text.contains(QLatin1String("hunter2")));
        QVERIFY(!text.contains(QLatin1String("defaultPassword")));
        QCOMPARE(text.count(QStringLiteral("\"defaultUsername\":\"operator\"")), 2);
        // Apart from the password the text is the record.
        QJsonObject stripped = QJsonDocument::fromJson(record).object();
        // The expected text is built by removing the passwords from the record and writing it
        // again. An exact comparison then shows that nothing else was dropped, changed or
        // reordered.
        stripped.insert("widgets", withoutMqttPasswords(stripped.value("widgets").toArray()));
        QCOMPARE(text.toUtf8(), QJsonDocument(stripped).toJson(QJsonDocument::Compact));

        // The text alone still pastes; the cards arrive without the password.
        putText(text);
        shown.page.paste();
        const QList<CanvasItem *> pasted = shown.scene()->selectedCanvasItems();
        QCOMPARE(pasted.size(), 2);
        for (const CanvasItem *item : pasted) {
            QVERIFY(!QJsonDocument(item->toJson()).toJson().contains("hunter2"));
        }
        // The card is picked by its type, so the test does not depend on the order in which the
        // selection is returned. The size check above guarantees that both indexes exist.
        CanvasItem *card = pasted.at(0)->meta->type == QLatin1String("MqttConfigCard") ? pasted.at(0) : pasted.at(1);
        QCOMPARE(card->properties.value("defaultUsername").toString(), QStringLiteral("operator"));
        // The card that was copied still has its password, so the removal worked on the copied
        // data and not on the live item.
        QCOMPARE(shown.item("mqtt1")->properties.value("defaultPassword").toString(), QStringLiteral("hunter2"));
    }

    void repeatedPastesStepFurtherAway()
    {
        ShownDesignerPage shown({widgetNode("Label", "label1", {{"text", "a"}}, geometry(20, 20)),
                                 widgetNode("Label", "label2", {{"text", "b"}}, geometry(200, 300)),
                                 widgetNode("GroupBox", "box1", {}, geometry(500, 20, 400, 300)),
                                 widgetNode("CardContainer", "card1", {}, geometry(500, 400, 400, 300))});
        // A paste leaves what it placed selected, and this helper reads the position from there.
        // If the selection is not exactly one item it returns (-1, -1), which equals none of the
        // expected points, so the comparison fails instead of reading a missing item.
        const auto pastedAt = [&shown] {
            const QList<CanvasItem *> pasted = shown.scene()->selectedCanvasItems();
            return pasted.size() == 1 ? pasted.constFirst()->scenePos() : QPointF(-1, -1);
        };
        const auto copyOf = [&shown](const QString &id) {
            shown.scene()->selectIds({id});
            shown.page.copy();
        };

        copyOf("label1");
        // The label was copied at (20, 20) and each paste onto the same target goes 10 further in
        // both directions: 30, 40, 50. The pasted label is selected after each round, but a label
        // holds no children, so the canvas remains the target.
        shown.page.paste();
        QCOMPARE(pastedAt(), QPointF(30, 30));
        shown.page.paste();
        QCOMPARE(pastedAt(), QPointF(40, 40));
        shown.page.paste();
        QCOMPARE(pastedAt(), QPointF(50, 50));

        // Other content starts again at one step, and so does the first content after it.
        copyOf("label2");
        shown.page.paste();
        QCOMPARE(pastedAt(), QPointF(210, 310));
        // The bytes match those of the first copy, which had already reached three steps. Since
        // label2 was pasted in between, the count starts over and the label lands at (30, 30), not
        // at (60, 60).
        copyOf("label1");
        shown.page.paste();
        QCOMPARE(pastedAt(), QPointF(30, 30));

        // Another target: the selected free container, one step from its corner, again and again.
        for (const int step : {1, 2}) {
            // The container must be selected again in each round, because the previous paste moved
            // the selection to the new label. pos() is relative to the parent, so the two rounds
            // give (10, 10) and (20, 20) from the container's corner, whatever position the copied
            // label had.
            shown.scene()->selectIds({"card1"});
            shown.page.paste();
            const QList<CanvasItem *> inside = shown.scene()->selectedCanvasItems();
            QCOMPARE(inside.size(), 1);
            QCOMPARE(inside.constFirst()->parentContainer, shown.item("card1"));
            QCOMPARE(inside.constFirst()->pos(), QPointF(10 * step, 10 * step));
        }
        // A group box stacks what it holds, so only the parent is certain there.
        shown.scene()->selectIds({"box1"});
        shown.page.paste();
        QCOMPARE(shown.scene()->selectedCanvasItems().size(), 1);
        QCOMPARE(shown.scene()->selectedCanvasItems().constFirst()->parentContainer, shown.item("box1"));

        // Back on the canvas the count starts again; a new history does too.
        shown.scene()->clearSelection();
        shown.page.paste();
        QCOMPARE(pastedAt(), QPointF(30, 30));
        shown.page.paste();
        QCOMPARE(pastedAt(), QPointF(40, 40));
        // Loading a project does not touch the clipboard, so the same record is pasted into the
        // new history. The result is (30, 30) and not (50, 50): the paste count does not outlive a
        // load.
        QVERIFY(shown.page.load(projectWith({widgetNode("Label", "label1", {{"text", "a"}}, geometry(20, 20))})));
        shown.page.paste();
        QCOMPARE(pastedAt(), QPointF(30, 30));
    }

    void clashingIdsGetNewOnesAndReferencesFollow()
    {
        // The table refers to the card by id. Pasting both into the project they came from makes
        // both ids clash, so the new table has to point at the new card; keeping "tcp1" would tie
        // it to the original.
        ShownDesignerPage shown({widgetNode("TcpConfigCard", "tcp1", {}, geometry(20, 20, 300, 200)),
                                 widgetNode("DataTable", "table1", {{"sourceCardId", "tcp1"}}, geometry(400, 20, 300, 200))});
        shown.scene()->selectIds({"tcp1", "table1"});
        shown.page.copy();
        shown.page.paste();
        const QList<CanvasItem *> pasted = shown.scene()->selectedCanvasItems();
        QCOMPARE(pasted.size(), 2);
        const CanvasItem *card = pasted.at(0)->meta->type == QLatin1String("TcpConfigCard") ? pasted.at(0) : pasted.at(1);
        const CanvasItem *table = card == pasted.at(0) ? pasted.at(1) : pasted.at(0);
        QVERIFY(card->id != QLatin1String("tcp1"));
        // The exact new id is left open. It only has to differ from the old one and start with
        // either the type name or the stem of the old id.
        QVERIFY(card->id.startsWith(QLatin1String("TcpConfigCard")) || card->id.startsWith(QLatin1String("tcp")));
        QVERIFY(table->id != QLatin1String("table1"));
        QCOMPARE(table->properties.value("sourceCardId").toString(), card->id);
        // The original table keeps its reference, so ids are replaced in the pasted widgets only.
        QCOMPARE(shown.item("table1")->properties.value("sourceCardId").toString(), QStringLiteral("tcp1"));
    }

    // The expected sizes follow from the target's own count: 0 + 1 when the template is added, 1 +
    // 0 when an equal one is reused, and 1 + 1 when T1 is held by different contents and the
    // arriving template needs another id.
    void templatesMergeIntoTheTargetLibrary_data()
    {
        QTest::addColumn<QJsonObject>("targetLibrary");
        QTest::addColumn<bool>("sameId");
        QTest::addColumn<int>("librarySize");
        QTest::newRow("added to an empty library") << QJsonObject() << true << 1;
        QTest::newRow("equal template reused") << QJsonObject{{"T1", objectFromJson(kHexTemplate)}} << true << 1;
        QTest::newRow("id held by another template") << QJsonObject{{"T1", objectFromJson(kOtherTemplate)}} << false << 2;
    }

    void templatesMergeIntoTheTargetLibrary()
    {
        QFETCH(QJsonObject, targetLibrary);
        QFETCH(bool, sameId);
        QFETCH(int, librarySize);
        Project source = projectWith({widgetNode("TcpConfigCard", "tcp1", {}, geometry(20, 20, 300, 200))});
        source.frameTemplates = QJsonObject{{"T1", objectFromJson(kHexTemplate)}};
        source.serial.insert("receiveFrameTemplateId", "T1");
        ShownDesignerPage shown(QJsonArray{});
        QVERIFY(shown.page.load(source));
        shown.scene()->selectIds({"tcp1"});
        shown.page.copy();

        // The target has no widgets, so no widget id can clash and only the template library
        // decides the result. The copy made from the source stays on the clipboard across this
        // load.
        Project target;
        target.frameTemplates = targetLibrary;
        QVERIFY(shown.page.load(target));
        shown.page.paste();
        const QList<CanvasItem *> pasted = shown.scene()->selectedCanvasItems();
        QCOMPARE(pasted.size(), 1);
        const QString used = pasted.constFirst()->properties.value("receiveFrameTemplateId").toString();
        const QJsonObject library = shown.page.currentProject().frameTemplates;
        QCOMPARE(library.size(), librarySize);
        QCOMPARE(used == QLatin1String("T1"), sameId);
        // The template is looked up by the id the pasted card now uses, so card and library must
        // agree. If T1 was taken, the entry already there has to stay as it was, since widgets of
        // the target may depend on it.
        QJsonObject arrived = library.value(used).toObject();
        QCOMPARE(arrived.value("parserConfig"), objectFromJson(kHexTemplate).value("parserConfig"));
        if (!sameId)
            QCOMPARE(library.value("T1").toObject(), objectFromJson(kOtherTemplate));
    }

    void aPasteRefreshesTheShownProjectFormWithItsTemplates()
    {
        // Two widgets are copied so that the paste ends with two items selected. The checks below
        // expect the project's form, not a single widget's, to be on show with that selection.
        Project source = projectWith({widgetNode("TcpConfigCard", "tcp1", {{"receiveFrameTemplateId", "T1"}},
                                                 geometry(20, 20, 300, 200)),
                                      widgetNode("Label", "label1", {}, geometry(400, 20))});
        source.frameTemplates = QJsonObject{{"T1", objectFromJson(kHexTemplate)}};
        ShownDesignerPage shown(QJsonArray{});
        QVERIFY(shown.page.load(source));
        shown.scene()->selectIds({"tcp1", "label1"});
        shown.page.copy();

        QVERIFY(shown.page.load(Project()));
        PropertyEditor *panel = shown.page.propertyPanel();
        const auto choice = [panel] { return panel->findChild<LumoraQt::ComboBox *>("project.receiveTemplate"); };
        // The QPointer becomes null if the combo box is destroyed. Comparing it with the box found
        // after the paste shows that the form was updated in place and not replaced.
        const QPointer<LumoraQt::ComboBox> before = choice();
        QVERIFY(before);
        // Without templates the list has its one fixed entry and is disabled. The paste must
        // change both: two entries, and enabled.
        QCOMPARE(itemTexts(before), QStringList({"独立配置"}));
        QVERIFY(!before->isEnabled());

        shown.page.paste();
        QCOMPARE(selectedIds(shown.scene()).size(), 2);
        QCOMPARE(shown.page.currentProject().frameTemplates.size(), 1);
        // The same form, now listing the arrived template exactly as a form built anew does.
        QVERIFY(panel->showsCurrentProjectForm());
        LumoraQt::ComboBox *refreshed = choice();
        QCOMPARE(refreshed, before.data());
        const QStringList texts = itemTexts(refreshed);
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts.at(1).contains(QStringLiteral("帧 A")));
        // The state is read before the rebuild because the old combo box may be gone afterwards.
        // From then on only its address is compared, and nothing is read through it.
        const int current = refreshed->currentIndex();
        const bool enabled = refreshed->isEnabled();
        QVERIFY(enabled);

        // The form built from scratch serves as the reference: entries, current index and enabled
        // state must match those of the form that was refreshed in place.
        panel->rebuild();
        const LumoraQt::ComboBox *rebuilt = choice();
        QVERIFY(rebuilt && rebuilt != refreshed);
        QCOMPARE(itemTexts(rebuilt), texts);
        QCOMPARE(rebuilt->currentIndex(), current);
        QCOMPARE(rebuilt->isEnabled(), enabled);
    }

    // The arriving table is "0=停止;1=运行" under "Mode". If that name holds other contents, "Mode
    // (2)" is tried, then "Mode (3)"; the first name that is free or holds equal contents is used.
    // An equal "Mode (2)" is therefore reused and does not lead to a third table.
    void tablesArriveUnderTheFirstFreeOrEqualName_data()
    {
        QTest::addColumn<QJsonObject>("targetTables");
        QTest::addColumn<QString>("used");
        QTest::newRow("absent") << QJsonObject() << "Mode";
        QTest::newRow("equal") << objectFromJson(R"j({"Mode":"0=停止;1=运行"})j") << "Mode";
        QTest::newRow("different") << objectFromJson(R"j({"Mode":"0=关;1=开"})j") << "Mode (2)";
        QTest::newRow("different and (2) equal") << objectFromJson(R"j({"Mode":"0=关","Mode (2)":"0=停止;1=运行"})j") << "Mode (2)";
        QTest::newRow("different and (2) taken") << objectFromJson(R"j({"Mode":"0=关","Mode (2)":"1=x"})j") << "Mode (3)";
    }

    void tablesArriveUnderTheFirstFreeOrEqualName()
    {
        QFETCH(QJsonObject, targetTables);
        QFETCH(QString, used);
        Project source = projectWith({widgetNode("ComboBox", "combo1", {{"enumTable", "Mode"}}, geometry(20, 20))});
        source.enumTables = objectFromJson(R"j({"Mode":"0=停止;1=运行"})j");
        ShownDesignerPage shown(QJsonArray{});
        QVERIFY(shown.page.load(source));
        shown.scene()->selectIds({"combo1"});
        shown.page.copy();

        Project target;
        target.enumTables = targetTables;
        QVERIFY(shown.page.load(target));
        shown.page.paste();
        const QList<CanvasItem *> pasted = shown.scene()->selectedCanvasItems();
        QCOMPARE(pasted.size(), 1);
        QCOMPARE(pasted.constFirst()->properties.value("enumTable").toString(), used);
        const QJsonObject tables = shown.page.currentProject().enumTables;
        QCOMPARE(tables.value(used).toString(), QStringLiteral("0=停止;1=运行"));
        // Every table the target had must still have its old contents, in the rows with a renamed
        // table as well. The scene's own tables must equal the project's, or the pasted combo box
        // would look up a name the scene does not know.
        for (auto it = targetTables.constBegin(); it != targetTables.constEnd(); ++it)
            QCOMPARE(tables.value(it.key()), it.value());
        QCOMPARE(shown.scene()->enumTables(), tables);
    }

    // The warning text is compared only in the rows that paste nothing. An empty text stands for
    // content that is not widget JSON at all, while a refused document carries the reason for the
    // refusal.
    void plainTextPastesWidgetJsonOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pasted");
        QTest::addColumn<QString>("warningText");
        QTest::newRow("one widget") << R"j({"type":"Label","id":"typed","properties":{"text":"hi"}})j" << 1 << QString();
        QTest::newRow("widget array") << R"j([{"type":"Label","id":"a"},{"type":"PushButton","id":"b"}])j" << 2 << QString();
        QTest::newRow("not json") << "hello" << 0 << QString("");
        QTest::newRow("object without widgets or type") << R"j({"a":1})j" << 0 << QString("");
        QTest::newRow("empty widget list") << R"j({"widgets":[]})j" << 0 << QString("");
        QTest::newRow("refused by the check") << R"j({"version":"9.9","widgets":[{"type":"Label"}]})j" << 0
                                              << QString("不支持的项目版本");
        QTest::newRow("tables not an object") << R"j({"widgets":[{"type":"Label"}],"enumTables":[1]})j" << 0
                                              << QString("工程枚举表必须是对象");
    }

    void plainTextPastesWidgetJsonOnly()
    {
        QFETCH(QString, text);
        QFETCH(int, pasted);
        QFETCH(QString, warningText);
        ShownDesignerPage shown;
        const int stepsBefore = int(shown.page.historySteps().size());
        QSignalSpy warnings(&shown.page, &DesignerPage::warning);
        putText(text);
        shown.page.paste();
        QCOMPARE(shown.scene()->selectedCanvasItems().size(), pasted);
        // A successful paste adds exactly one history step however many widgets arrive: the array
        // row places two and still adds one. A refused text adds none and gives exactly one
        // warning.
        QCOMPARE(int(shown.page.historySteps().size()), stepsBefore + (pasted > 0 ? 1 : 0));
        if (pasted > 0) {
            QCOMPARE(warnings.count(), 0);
        } else {
            QCOMPARE(warnings.count(), 1);
            QCOMPARE(warnings.at(0), (QVariantList{QStringLiteral("剪贴板里没有可粘贴的控件"), warningText}));
        }
    }

    void eachPasteReadsTheClipboardAsItIsNow_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<bool>("firstAsText");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("secondAsText");
        QTest::addColumn<QStringList>("pastedTypes");
        const QByteArray label = R"j({"widgets":[{"type":"Label","id":"a"}]})j";
        const QByteArray button = R"j({"widgets":[{"type":"PushButton","id":"b"}]})j";
        // A bare array is accepted as plain text but refused as the designer's own record. These
        // bytes therefore show whether a paste goes by the present format or reuses the outcome it
        // had for equal bytes.
        const QByteArray bareArray = R"j([{"type":"PushButton","id":"c"},{"type":"Label","id":"d"}])j";
        QTest::newRow("another record") << label << false << button << false << QStringList{"PushButton"};
        QTest::newRow("the same record again") << label << false << label << false << QStringList{"Label"};
        // The expected types are in sorted order, because the test sorts what it finds; the array
        // itself lists the button first.
        QTest::newRow("refused record, then the same bytes as text")
            << bareArray << false << bareArray << true << QStringList{"Label", "PushButton"};
        QTest::newRow("text, then the same bytes as a record") << bareArray << true << bareArray << false << QStringList{};
        QTest::newRow("text, then other text") << label << true << button << true << QStringList{"PushButton"};
    }

    void eachPasteReadsTheClipboardAsItIsNow()
    {
        QFETCH(QByteArray, first);
        QFETCH(bool, firstAsText);
        QFETCH(QByteArray, second);
        QFETCH(bool, secondAsText);
        QFETCH(QStringList, pastedTypes);
        ShownDesignerPage shown(QJsonArray{});
        QSignalSpy warnings(&shown.page, &DesignerPage::warning);
        putBytes(first, firstAsText);
        shown.page.paste();
        // The first paste may already have warned, as the refused record does. The final check is
        // therefore made against this count: one more warning if the second paste adds nothing,
        // otherwise none.
        const int firstWarnings = int(warnings.count());
        const QList<CanvasItem *> before = shown.scene()->allItems();
        putBytes(second, secondAsText);
        shown.page.paste();
        // The types of the items the second paste added.
        QStringList types;
        const QList<CanvasItem *> after = shown.scene()->allItems();
        for (const CanvasItem *item : after) {
            // Items are compared by address, so whatever the first paste placed is excluded even
            // if the second one adds a widget of the same type.
            if (!before.contains(item))
                types.append(item->meta ? item->meta->type : QString());
        }
        types.sort();
        QCOMPARE(types, pastedTypes);
        QCOMPARE(int(warnings.count()), firstWarnings + (pastedTypes.isEmpty() ? 1 : 0));
    }

    // In each row the widget names a table or template that the text does not carry. The name has
    // to be resolved in the target project, and the unrelated asset that is carried must not get
    // in the way.
    void whatTheCopyDoesNotCarryComesFromThisProject_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a table beside a carried one")
            << R"j({"widgets":[{"type":"ComboBox","id":"c","properties":{"enumTable":"Mode"}}],"enumTables":{"Other":"0=甲;1=乙"}})j";
        QTest::newRow("a table, nothing carried")
            << R"j({"widgets":[{"type":"ComboBox","id":"c","properties":{"enumTable":"Mode"}}]})j";
        QTest::newRow("a template beside a carried one")
            << QString(R"j({"widgets":[{"type":"TcpConfigCard","id":"t","properties":{"receiveFrameTemplateId":"T1"}}],"frameTemplates":{"T2":%1}})j")
                   .arg(QString::fromUtf8(kOtherTemplate));
    }

    void whatTheCopyDoesNotCarryComesFromThisProject()
    {
        QFETCH(QString, text);
        Project target = projectWith({});
        // "Other" and T2 have the same contents as the ones carried in the text, so they are
        // reused. With "Mode" and T1 found here too, the paste must leave tables and templates
        // exactly as they were and give no warning.
        target.enumTables = objectFromJson(R"j({"Mode":"0=停止;1=运行","Other":"0=甲;1=乙"})j");
        target.frameTemplates = QJsonObject{{"T1", objectFromJson(kHexTemplate)}, {"T2", objectFromJson(kOtherTemplate)}};
        ShownDesignerPage shown(QJsonArray{});
        QVERIFY(shown.page.load(target));
        QSignalSpy warnings(&shown.page, &DesignerPage::warning);
        putText(text);
        shown.page.paste();
        QCOMPARE(warnings.count(), 0);
        QCOMPARE(shown.scene()->allItems().size(), 1);
        QCOMPARE(shown.page.currentProject().enumTables, target.enumTables);
        QCOMPARE(shown.page.currentProject().frameTemplates, target.frameTemplates);
    }

    void onePasteIsOneUndoStep()
    {
        Project source = projectWith({widgetNode("TcpConfigCard", "tcp1", {{"receiveFrameTemplateId", "T1"}},
                                                 geometry(20, 20, 300, 200)),
                                      widgetNode("ComboBox", "combo1", {{"enumTable", "Mode"}}, geometry(400, 20))});
        source.frameTemplates = QJsonObject{{"T1", objectFromJson(kHexTemplate)}};
        source.enumTables = objectFromJson(R"j({"Mode":"0=停止;1=运行"})j");
        ShownDesignerPage shown(QJsonArray{});
        QVERIFY(shown.page.load(source));
        shown.scene()->selectIds({"tcp1", "combo1"});
        shown.page.copy();

        Project target = projectWith({widgetNode("Label", "label1", {{"text", "a"}}, geometry(20, 300))});
        // T1 and "Mode" exist in the target with other contents, so the paste has to add a second
        // template and "Mode (2)". One undo then has widgets, a template and a table to take back.
        target.frameTemplates = QJsonObject{{"T1", objectFromJson(kOtherTemplate)}};
        target.enumTables = objectFromJson(R"j({"Mode":"0=关;1=开"})j");
        QVERIFY(shown.page.load(target));
        const QJsonObject before = shown.page.snapshot().toJson();
        shown.page.paste();
        // The two steps are the loaded project and the paste. Importing the assets must not make a
        // step of its own, and the recorded document must equal the final state, so it has to be
        // taken after both the imports and the widgets are in place.
        QCOMPARE(shown.page.historySteps().size(), 2);
        QCOMPARE(shown.page.currentProject().frameTemplates.size(), 2);
        QVERIFY(shown.page.currentProject().enumTables.contains("Mode (2)"));
        QCOMPARE(shown.page.historySteps().at(1).document, shown.page.snapshot().toJson());

        shown.page.undo();
        QCOMPARE(shown.page.snapshot().toJson(), before);
        QCOMPARE(shown.scene()->allItems().size(), 1);
        // The scene is checked separately from the snapshot: its tables must return to the
        // target's as well, without the added "Mode (2)".
        QCOMPARE(shown.scene()->enumTables(), target.enumTables);
    }

    // After pastes, their repeat, undo, redo, a rename and a delete, the outline shows the rows
    // that building it anew shows.
    void outlineAfterPastesMatchesAFreshOne()
    {
        QJsonObject tab = widgetNode("Label", "onB", {{"text", "第二页"}}, geometry(20, 80));
        // The index counts from zero, so this label belongs to the second of the two tabs, "B".
        tab.insert("tabIndex", 1);
        ShownDesignerPage shown({widgetNode("Label", "label1", {{"text", "start"}}),
                                 nodeWithChildren(widgetNode("GroupBox", "box", {{"title", "分组"}}, geometry(300, 20, 300, 200)),
                                                  {widgetNode("Label", "inner", {{"text", "里面的很长的一段标签文字"}},
                                                              geometry(10, 40))}),
                                 nodeWithChildren(widgetNode("TabWidget", "tabs", {{"tabNames", "A\nB"}},
                                                             geometry(20, 300, 400, 300)),
                                                  {tab})});
        WidgetOutline *outline = shown.page.widgetOutline();
        // The rows must be read before the rebuild, which replaces what is shown. Each check thus
        // leaves a freshly built outline behind for the next operation, and two empty outlines do
        // not count as a match.
        const auto matchesAFreshOne = [&] {
            const QStringList rows = outlineRows(outline->tree());
            outline->rebuild();
            const QStringList fresh = outlineRows(outline->tree());
            if (rows != fresh)
                qWarning() << rows << fresh;
            return rows == fresh && !rows.isEmpty();
        };
        shown.scene()->selectIds({"label1", "box", "tabs"});
        shown.page.copy();
        for (int paste = 1; paste <= 3; ++paste) {
            shown.page.paste();
            // Three items are selected, not five: the label inside the group box and the one on
            // the tab arrive with their parents but are not selected themselves.
            QCOMPARE(shown.scene()->selectedCanvasItems().size(), 3);
            QVERIFY(matchesAFreshOne());
        }
        shown.page.undo();
        QVERIFY(matchesAFreshOne());
        shown.page.redo();
        QVERIFY(matchesAFreshOne());
        // This paste follows an undo and a redo, so the outline has to take new rows after its
        // items were removed and restored.
        shown.page.paste();
        QVERIFY(matchesAFreshOne());

        CanvasItem *pasted = shown.scene()->selectedCanvasItems().constFirst();
        QVERIFY(shown.scene()->renameItem(pasted, QStringLiteral("renamed"), nullptr));
        QVERIFY(matchesAFreshOne());
        // The clipboard still holds the three widgets from the copy above. With the group box
        // selected they go inside it, so the new rows appear one level deeper than before.
        shown.scene()->selectIds({"box"});
        shown.page.paste();
        QVERIFY(matchesAFreshOne());
        // The item is found by its new id, which works only if the rename took effect. Undoing the
        // delete has to bring its row back in the place a rebuild gives it.
        shown.scene()->selectIds({"renamed"});
        shown.scene()->deleteSelected();
        QVERIFY(matchesAFreshOne());
        shown.page.undo();
        QVERIFY(matchesAFreshOne());
    }

    void pasteThatPlacesNothingTakesItsImportsBack()
    {
        Project target = projectWith({widgetNode("Label", "label1", {{"text", "a"}}, geometry(20, 300))});
        target.frameTemplates = QJsonObject{{"T1", objectFromJson(kOtherTemplate)}};
        target.enumTables = objectFromJson(R"j({"Mode":"0=关;1=开"})j");
        ShownDesignerPage shown(QJsonArray{});
        QVERIFY(shown.page.load(target));
        const QJsonObject before = shown.page.snapshot().toJson();
        // The record is written by hand because its widget type must be unknown, which a real copy
        // could not produce. Its template and table both clash with the target's, so importing
        // them would add a second template and a "Mode (2)".
        const QByteArray document = R"j({"version":"1.4","widgets":[{"id":"x","type":"NoSuchWidget",
            "properties":{"enumTable":"Mode","receiveFrameTemplateId":"T1"}}],
            "frameTemplates":{"T1":{"name":"帧 A","parser":"hex","parserConfig":{"header":"AA 55"}}},
            "enumTables":{"Mode":"0=停止;1=运行"}})j";
        auto *data = new QMimeData;
        data->setData(QLatin1String(kWidgetsMimeType), document);
        QGuiApplication::clipboard()->setMimeData(data);
        QSignalSpy warnings(&shown.page, &DesignerPage::warning);
        shown.page.paste();
        // The only step is the loaded project. Since no widget could be placed, the imports have
        // to be gone from the project and from the scene's tables, or they would remain as a
        // change without an undo step.
        QCOMPARE(shown.page.historySteps().size(), 1);
        QCOMPARE(shown.page.snapshot().toJson(), before);
        QCOMPARE(QJsonDocument(shown.page.currentProject().frameTemplates).toJson(),
                 QJsonDocument(target.frameTemplates).toJson());
        QCOMPARE(QJsonDocument(shown.page.currentProject().enumTables).toJson(),
                 QJsonDocument(target.enumTables).toJson());
        QCOMPARE(shown.scene()->enumTables(), target.enumTables);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its moc output has to be included here, after the
// full class definition.
TMSL_TEST_MAIN(TestDesignerPageClipboard)
#include "tst_designer_page_clipboard.moc"
