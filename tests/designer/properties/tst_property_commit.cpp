// Committing form values into the shown canvas item: dependent properties repaired, history
// labels, the rebuild after structural keys, the compare-and-set commit of a card's list with its
// routes, the numeric rows that follow a widget's range and the takeover of an edited project.
#include "designer/properties/property_editor.h"

#include "core/can/can_settings.h"
#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "kit/combo/combo_box.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "tests/designer/support/project_edits_fixture.h"
#include "tests/designer/support/shown_bar.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <cmath>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Holds an editor wired to a scene and nothing more. A test that needs a project or an edits
// handle assigns editor.project or editor.edits itself, and that choice decides which path a card
// list commit takes. The editor is declared last, so it is destroyed before the scene and the
// project it points to.
struct CommitFixture {
    Project project;
    DesignScene scene;
    PropertyEditor editor;

    CommitFixture()
    {
        editor.scene = &scene;
        editor.resize(360, 520);
    }

    // Builds an item from the type's registered defaults with the overrides laid on top, so a test
    // names just the properties it cares about. The type must be registered. Without an id the
    // item gets the lower-case type plus "1", for example "label1", so a second item of the same
    // type needs an id of its own. The scene owns the result.
    CanvasItem *place(const QString &type, const QJsonObject &overrides = {}, const QString &id = {})
    {
        const WidgetMeta *meta = WidgetRegistry::instance().find(type);
        Q_ASSERT(meta);
        QJsonObject properties = meta->newWidgetProperties();
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            properties.insert(it.key(), it.value());
        auto *item = new CanvasItem(type, properties, id.isEmpty() ? type.toLower() + QStringLiteral("1") : id,
                                    QDir::currentPath());
        scene.addItem(item);
        return item;
    }
};

} // namespace

// Each test calls the editor's methods directly and then looks at the item, the project and the
// modified signals. Qt Test runs a function once per row of its _data partner, and each run builds
// a new fixture, so rows do not influence one another.
class TestPropertyCommit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The theme manager is one shared instance that outlives a fixture, so the theme is set again
    // before every test instead of being inherited from the one before.
    void init() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    // Each row: the item before, one commit, then the properties that must hold (null: absent),
    // the label and whether the form is rebuilt after the event.
    void aCommitKeepsDependentPropertiesConsistent_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QJsonObject>("expected");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("rebuilt");

        // 50 counts as J1939's own default, so the switch replaces it with 0, the default of
        // ISO-TP. The transport is not a structural key, so the form stays.
        QTest::newRow("interval at the old default follows the transport")
            << "CanConfigCard" << objectFromJson(R"({"canTransport": "J1939", "canTpIntervalMs": 50})") << "canTransport"
            << QJsonValue("ISO-TP") << objectFromJson(R"({"canTransport": "ISO-TP", "canTpIntervalMs": 0})")
            << "property:w:canTransport:" << false;
        // 20 differs from J1939's 50 and is therefore taken as the user's choice, which the switch
        // must not overwrite.
        QTest::newRow("a chosen interval stays")
            << "CanConfigCard" << objectFromJson(R"({"canTransport": "J1939", "canTpIntervalMs": 20})") << "canTransport"
            << QJsonValue("ISO-TP") << objectFromJson(R"({"canTpIntervalMs": 20})") << "property:w:canTransport:" << false;
        // A register read takes at most 125 registers. A count of 200 falls back to 1, not to the
        // nearest limit of 125. The button has an mbValue, which makes mbFunc a structural key and
        // rebuilds the form.
        QTest::newRow("read of 200 holding registers becomes 1")
            << "PushButton" << objectFromJson(R"({"mbValue": "200"})") << "mbFunc" << QJsonValue("03 读保持寄存器")
            << objectFromJson(R"({"mbValue": "1"})") << "property:w:mbFunc:" << true;
        // Coils are single bits, so their read limit is 2000 and this count sits exactly on it.
        // The form is rebuilt even though nothing was repaired: the key decides that, not the
        // repair.
        QTest::newRow("read of 2000 coils is kept")
            << "PushButton" << objectFromJson(R"({"mbValue": "2000"})") << "mbFunc" << QJsonValue("01 读线圈")
            << objectFromJson(R"({"mbValue": "2000"})") << "property:w:mbFunc:" << true;
        QTest::newRow("coil value 2 becomes 1")
            << "PushButton" << objectFromJson(R"({"mbValue": "2"})") << "mbFunc" << QJsonValue("05 写单线圈")
            << objectFromJson(R"({"mbValue": "1"})") << "property:w:mbFunc:" << true;
        // A float32 fills two 16-bit registers while function 06 writes one, so the data type
        // falls back to uint16.
        QTest::newRow("single register cannot write float32")
            << "PushButton" << objectFromJson(R"({"mbDataType": "float32"})") << "mbFunc" << QJsonValue("06 写单寄存器")
            << objectFromJson(R"({"mbDataType": "uint16"})") << "property:w:mbFunc:" << true;
        // Keys count from 0 and the shown names from 1, so index 1 is named 曲线2 and index 2 is
        // named 曲线3.
        QTest::newRow("more curves get names")
            << "RealtimeChart" << objectFromJson(R"({"curveCount": 1})") << "curveCount" << QJsonValue(3)
            << objectFromJson(R"({"_curve_1_name": "曲线2", "_curve_2_name": "曲线3"})") << "property:w:curveCount:" << true;
        QTest::newRow("a named curve keeps its name")
            << "RealtimeChart" << objectFromJson(R"({"curveCount": 1, "_curve_1_name": "flow"})") << "curveCount"
            << QJsonValue(2) << objectFromJson(R"({"_curve_1_name": "flow"})") << "property:w:curveCount:" << true;
        // With one curve left, index 0 is the last valid one, so a current curve of 2 moves down
        // to 0.
        QTest::newRow("fewer curves clamp the current one")
            << "RealtimeChart" << objectFromJson(R"({"curveCount": 3, "currentCurve": 2})") << "curveCount" << QJsonValue(1)
            << objectFromJson(R"({"currentCurve": 0})") << "property:w:curveCount:" << true;
        // A release command made of blanks counts as empty, so the single space is replaced by
        // "0".
        QTest::newRow("hold-to-jog S7 button gets release 0")
            << "PushButton" << objectFromJson(R"({"commandMode": "S7", "releaseCommand": " "})") << "triggerMode"
            << QJsonValue("按住点动") << objectFromJson(R"({"releaseCommand": "0"})") << "property:w:triggerMode:" << false;
        QTest::newRow("a click button keeps a blank release")
            << "PushButton" << objectFromJson(R"({"commandMode": "S7", "releaseCommand": ""})") << "triggerMode"
            << QJsonValue("单击发送") << objectFromJson(R"({"releaseCommand": ""})") << "property:w:triggerMode:" << false;
        // curveName is not stored under its own name. It is redirected to the key of the current
        // curve, here _curve_0_name, and the history label carries that redirected key.
        QTest::newRow("curve name of curve 0 ends in a colon")
            << "RealtimeChart" << objectFromJson(R"({"curveCount": 2, "currentCurve": 0})") << "curveName"
            << QJsonValue("flow") << objectFromJson(R"({"_curve_0_name": "flow"})") << "property:w:_curve_0_name:" << false;
        QTest::newRow("an ordinary row")
            << "Label" << QJsonObject() << "text" << QJsonValue("hi") << objectFromJson(R"({"text": "hi"})")
            << "property:w:text:" << false;
        // Inserting an undefined value into a QJsonObject removes the key. The commit is still
        // reported under its usual label, and the null in the expected object stands for that
        // absence.
        QTest::newRow("an undefined value removes the key")
            << "Label" << objectFromJson(R"({"text": "hi"})") << "text" << QJsonValue(QJsonValue::Undefined)
            << objectFromJson(R"({"text": null})") << "property:w:text:" << false;
    }

    void aCommitKeepsDependentPropertiesConsistent()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, stored);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QJsonObject, expected);
        QFETCH(QString, label);
        QFETCH(bool, rebuilt);
        CommitFixture fixture;
        // The stored values are written into the finished item, so the CanvasItem constructor
        // never sees them and the state before the commit is exactly what the row says.
        CanvasItem *item = fixture.place(type, {}, QStringLiteral("w"));
        for (auto it = stored.begin(); it != stored.end(); ++it)
            item->properties.insert(it.key(), it.value());
        fixture.editor.showItem(item);
        // A QPointer turns null when the old form is deleted. A raw pointer could match again by
        // chance if the new form were allocated at the same address.
        const QPointer<QWidget> form = fixture.editor.content;
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);

        fixture.editor.commitProperty(key, value, QString());

        // Only the keys a row lists are checked; properties outside the list may hold anything.
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            if (it.value().isNull())
                QVERIFY2(!item->properties.contains(it.key()), qPrintable(it.key()));
            else
                QCOMPARE(item->properties.value(it.key()), it.value());
        }
        // One commit gives one signal, whatever number of dependent properties was repaired along
        // with it, so the history gets a single entry.
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.at(0).at(0).toString(), label);
        // The old form must still be there when the commit returns. The rebuild waits for the
        // event loop, so a row widget that raised the commit is not deleted inside its own
        // handler.
        QCOMPARE(fixture.editor.content, form.data());
        QCoreApplication::processEvents();
        QCOMPARE(fixture.editor.content != form.data(), rebuilt);
    }

    // Channels count from 0, so the highest valid one is channelCount - 1: an adapter with two
    // channels would move the stored 7 to 1. The limits are looked up for the model the card
    // already holds, and the bitrate has to end up among those that model offers.
    void aFixedChannelAdapterKeepsTheChannelInItsRange()
    {
        CommitFixture fixture;
        CanvasItem *card = fixture.place(QStringLiteral("CanConfigCard"), {{"defaultChannel", 7}}, QStringLiteral("can"));
        fixture.editor.showItem(card);
        const CanAdapter::Caps caps = CanAdapter::caps(u"ZLG", card->propertyValue("zlgModel").toString());
        // Guards the test's own premise: with eight or more channels, 7 would be valid and the
        // clamp below would go untested.
        QVERIFY(caps.channelCount > 0 && caps.channelCount <= 7);
        fixture.editor.commitProperty(QStringLiteral("defaultAdapter"), QStringLiteral("ZLG"), QString());
        QCOMPARE(card->properties.value(QStringLiteral("defaultChannel")).toInt(), caps.channelCount - 1);
        const QString bitrate = card->propertyValue(QStringLiteral("defaultBitrate")).toString();
        // An empty bitrate list sets no limit here, so in that case the check passes for whatever
        // bitrate the card holds.
        QVERIFY(caps.nominalBitrates.isEmpty() || caps.nominalBitrates.contains(bitrate));
    }

    // A CAN send whose identifier the route's cards resolve into signals fills no frame fields.
    void aSignalSendDropsItsFrameFields_data()
    {
        QTest::addColumn<QString>("canId");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("message with signals") << "123" << true;
        QTest::newRow("identifier no card knows") << "7FF" << false;
    }

    // The button starts on identifier 100, for which the card has no message, with both frame
    // fields filled. Moving to 123, which the card describes, clears the field name and the
    // template flag. Moving to 7FF finds no message and leaves both as they were.
    void aSignalSendDropsItsFrameFields()
    {
        QFETCH(QString, canId);
        QFETCH(bool, cleared);
        CommitFixture fixture;
        fixture.editor.project = &fixture.project;
        // The text follows the DBC signal notation after a leading identifier: message 123 has
        // signal A, eight bits from bit 0, little-endian and unsigned, with factor 1 and offset 0.
        fixture.place(QStringLiteral("CanConfigCard"), {{"canSignals", "123 A : 0|8@1+ (1,0) [0|0] \"\""}},
                      QStringLiteral("can1"));
        CanvasItem *button = fixture.place(QStringLiteral("PushButton"),
                                           {{"commandMode", "CAN"}, {"commandTargetId", "can1"}, {"canId", "100"},
                                            {"sendFrameField", "A"}, {"sendUseTemplateFields", true}},
                                           QStringLiteral("go"));
        fixture.editor.showItem(button);
        fixture.editor.commitProperty(QStringLiteral("canId"), canId, QString());
        QCOMPARE(button->properties.value(QStringLiteral("sendFrameField")).toString(),
                 cleared ? QString() : QStringLiteral("A"));
        QCOMPARE(button->properties.value(QStringLiteral("sendUseTemplateFields")).toBool(), !cleared);
    }

    void theCurveChooserShowsTheNewCurveName()
    {
        CommitFixture fixture;
        CanvasItem *chart = fixture.place(QStringLiteral("RealtimeChart"), {{"curveCount", 2}, {"currentCurve", 1}},
                                          QStringLiteral("trend"));
        fixture.editor.showItem(chart);
        // This chooser takes the place of the form's own currentCurve row, so the test knows its
        // entries. Being a child of the form, it is deleted together with it.
        auto *curves = new LumoraQt::ComboBox(fixture.editor.content);
        curves->addItems({QStringLiteral("曲线1"), QStringLiteral("曲线2")});
        curves->setCurrentIndex(1);
        fixture.editor.rows.insert(QStringLiteral("currentCurve"), {nullptr, curves});
        // Renaming a curve does not rebuild the form, so the chooser's text has to be changed in
        // place. The current curve is 1, hence entry 1 takes the new name and entry 0 keeps its
        // old one.
        fixture.editor.commitProperty(QStringLiteral("curveName"), QStringLiteral("flow"), QString());
        QCOMPARE(chart->properties.value(QStringLiteral("_curve_1_name")).toString(), QStringLiteral("flow"));
        QCOMPARE(curves->itemText(1), QStringLiteral("flow"));
        QCOMPARE(curves->itemText(0), QStringLiteral("曲线1"));
    }

    // A connection card is never lower than its content: the height box's minimum follows it.
    void aLinkCardRaisesTheHeightMinimum()
    {
        CommitFixture fixture;
        CanvasItem *card = fixture.place(QStringLiteral("TcpConfigCard"), {}, QStringLiteral("tcp"));
        fixture.editor.showItem(card);
        // These boxes stand in for the form's geometry boxes. Their wide range makes sure that a
        // raised minimum comes from the commit and that no value is cut off by the box itself.
        LumoraQt::SpinBox x, y, width, height;
        for (LumoraQt::SpinBox *box : {&x, &y, &width, &height})
            box->setRange(0, 10000);
        fixture.editor.xBox = &x;
        fixture.editor.yBox = &y;
        fixture.editor.widthBox = &width;
        fixture.editor.heightBox = &height;
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        fixture.editor.commitProperty(QStringLiteral("displayMode"), QStringLiteral("完整"), QString());
        // The box holds whole numbers, so the minimum is rounded up: a content height of 96.2
        // needs 97, as 96 would be too low. The current height is rounded to the nearest number
        // instead.
        QCOMPARE(height.minimum(), int(std::ceil(card->minimumHeight())));
        QCOMPARE(height.value(), int(std::lround(card->itemSize.height())));
        // Updating the boxes must not come back as a second commit through their own change
        // signals.
        QCOMPARE(modified.count(), 1);
        // The boxes are locals declared after the fixture and die before it, so the editor must
        // let go of their addresses first.
        fixture.editor.xBox = fixture.editor.yBox = fixture.editor.widthBox = fixture.editor.heightBox = nullptr;
    }

    void nothingHappensWhileRebuildingOrWithoutAnItem()
    {
        CommitFixture fixture;
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        // No item has been shown yet, so there is nothing to write to and nothing may be reported.
        fixture.editor.commitProperty(QStringLiteral("text"), QStringLiteral("x"), QString());
        CanvasItem *label = fixture.place(QStringLiteral("Label"), {{"text", "a"}}, QStringLiteral("l"));
        fixture.editor.showItem(label);
        // While this flag is set, value changes come from filling the form and not from the user.
        // An ordinary key, a structural key and a card list are tried in turn, and none may reach
        // the item or emit a signal.
        fixture.editor.rebuilding = true;
        fixture.editor.commitProperty(QStringLiteral("text"), QStringLiteral("x"), QString());
        fixture.editor.commitProperty(QStringLiteral("options"), QJsonArray(), QString());
        fixture.editor.commitCardRoutes(QStringLiteral("tcpTargets"), QJsonArray(), QJsonValue());
        fixture.editor.rebuilding = false;
        QCOMPARE(label->properties.value(QStringLiteral("text")).toString(), QStringLiteral("a"));
        QCOMPARE(modified.count(), 0);
    }

    // The rebuild after a structural commit keeps the scroll position, and an item deleted before
    // it runs gets no rebuild of its own form.
    void aStructuralCommitRebuildsOnceKeepingTheScroll()
    {
        CommitFixture fixture;
        // At 160 pixels the form is taller than the view, which gives the scroll bar the range
        // that the position of 20 needs.
        fixture.editor.resize(360, 160);
        CanvasItem *combo = fixture.place(QStringLiteral("ComboBox"), {}, QStringLiteral("pick"));
        fixture.editor.showItem(combo);
        fixture.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.editor));
        QScrollBar *bar = fixture.editor.verticalScrollBar();
        // The range is known once the shown form has been laid out, so the test lets events run
        // until then before it sets a position.
        QTRY_VERIFY(bar->maximum() > 20);
        bar->setValue(20);
        const QPointer<QWidget> form = fixture.editor.content;
        fixture.editor.commitProperty(QStringLiteral("options"), arrayFromJson(R"([{"label": "A", "value": "1"}])"), QString());
        QCOMPARE(fixture.editor.content, form.data());
        QTRY_VERIFY(fixture.editor.content != form.data());
        const QPointer<QWidget> rebuilt = fixture.editor.content;
        QCOMPARE(bar->value(), 20);
        // Another pass of the event loop must leave the form alone, which shows that one commit
        // queued one rebuild and that the rebuild did not queue another.
        QCoreApplication::processEvents();
        QCOMPARE(fixture.editor.content, rebuilt.data());

        fixture.editor.commitProperty(QStringLiteral("options"), QJsonArray(), QString());
        // The item goes while its rebuild is still queued. The queued call has to notice this when
        // it runs, and editor.item must read as null instead of pointing at the deleted item.
        delete combo;
        QCoreApplication::processEvents();
        // A second pass also handles events that were posted while the first one ran.
        QCoreApplication::processEvents();
        QVERIFY(!fixture.editor.item);
    }

    // A card list changed elsewhere since its dialog opened is refused with a warning bar.
    void aStaleCardListIsRefusedWithAWarning()
    {
        CommitFixture fixture;
        test::ProjectEditsFixture edits;
        fixture.editor.edits = edits.edits();
        const QJsonArray targets = arrayFromJson(R"([{"name": "a", "host": "10.0.0.1", "port": 502}])");
        CanvasItem *card = fixture.place(QStringLiteral("TcpConfigCard"), {{"tcpTargets", targets}}, QStringLiteral("tcp"));
        fixture.editor.showItem(card);
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);

        // The last argument is the list as the caller last saw it. The caller claims an empty list
        // while the card holds one target, so the comparison fails and the new value is dropped
        // before the edits handle or the card is touched.
        fixture.editor.commitCardRoutes(QStringLiteral("tcpTargets"), QJsonArray(), QJsonArray());

        const QList<test::ShownBar> expected{{QStringLiteral("批量迁移连接与子通道"), QStringLiteral("连接配置已变化，请重新预览"),
                                              LumoraQt::InfoBarIcon::Warning, 4000}};
        QCOMPARE(test::shownBars(fixture.editor), expected);
        QCOMPARE(card->properties.value(QStringLiteral("tcpTargets")), QJsonValue(targets));
        QCOMPARE(edits.applies, 0);
        QCOMPARE(modified.count(), 0);
    }

    // With the design page's handle the change goes through it as one project edit.
    void aCardListGoesThroughTheProjectEdits()
    {
        CommitFixture fixture;
        CanvasItem *card = fixture.place(QStringLiteral("TcpConfigCard"), {}, QStringLiteral("tcp"));
        Project start;
        // The project behind the handle must already contain the card, since the edit changes the
        // node stored there.
        start.widgets = QJsonArray{card->toJson()};
        test::ProjectEditsFixture edits(start);
        fixture.editor.edits = edits.edits();
        fixture.editor.showItem(card);
        const QJsonArray targets = arrayFromJson(R"([{"name": "a", "host": "10.0.0.1", "port": 502}])");

        // Passing the card's present value as the expected one makes the comparison succeed, so
        // the commit goes ahead.
        fixture.editor.commitCardRoutes(QStringLiteral("tcpTargets"), targets,
                                        card->properties.value(QStringLiteral("tcpTargets")));

        // The counter proves that the whole list arrived as a single edit. The result is read from
        // the handle's project, because that is where the change is applied.
        QCOMPARE(edits.applies, 1);
        QCOMPARE(edits.project.widgets.at(0).toObject().value("properties").toObject().value("tcpTargets"),
                 QJsonValue(targets));
        QVERIFY(test::shownBars(fixture.editor).isEmpty());
    }

    // With only a project the editor applies the draft itself and reports an unlabelled change.
    void aCardListWithoutEditsLandsInTheProject()
    {
        CommitFixture fixture;
        CanvasItem *card = fixture.place(QStringLiteral("TcpConfigCard"), {}, QStringLiteral("tcp"));
        fixture.editor.project = &fixture.project;
        fixture.editor.showItem(card);
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        QSignalSpy sceneModified(&fixture.scene, &DesignScene::modified);
        const QJsonArray targets = arrayFromJson(R"([{"name": "a", "host": "10.0.0.1", "port": 502}])");

        fixture.editor.commitCardRoutes(QStringLiteral("tcpTargets"), targets,
                                        card->properties.value(QStringLiteral("tcpTargets")));

        QCOMPARE(card->properties.value(QStringLiteral("tcpTargets")), QJsonValue(targets));
        // The test never filled the project's widgets, so this one entry comes from the card in
        // the scene: the draft is drawn up from the items and then stored as a whole.
        QCOMPARE(fixture.project.widgets.size(), 1);
        QCOMPARE(fixture.project.widgets.at(0).toObject().value("properties").toObject().value("tcpTargets"),
                 QJsonValue(targets));
        QCOMPARE(modified.count(), 1);
        // The label is empty here, unlike the property label of an ordinary commit. The scene
        // stays silent too, so listeners hear of the change once, from the editor.
        QCOMPARE(modified.at(0).at(0).toString(), QString());
        QCOMPARE(sceneModified.count(), 0);
    }

    // With neither a handle nor a project the list is written straight to the card and gets the
    // usual property label, as if commitProperty had been called.
    void withoutAProjectACardListIsAnOrdinaryCommit()
    {
        CommitFixture fixture;
        CanvasItem *card = fixture.place(QStringLiteral("TcpConfigCard"), {}, QStringLiteral("tcp"));
        fixture.editor.showItem(card);
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        const QJsonArray targets = arrayFromJson(R"([{"name": "a", "host": "10.0.0.1", "port": 502}])");
        fixture.editor.commitCardRoutes(QStringLiteral("tcpTargets"), targets,
                                        card->properties.value(QStringLiteral("tcpTargets")));
        QCOMPARE(card->properties.value(QStringLiteral("tcpTargets")), QJsonValue(targets));
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("property:tcp:tcpTargets:"));
    }

    // Items take the draft's properties and bindings; keys the draft lacks go, nodes without an
    // item are passed over but their children are not, and the scene reports nothing.
    void aProjectDraftUpdatesTheItemsSilently()
    {
        CommitFixture fixture;
        fixture.editor.project = &fixture.project;
        CanvasItem *label = fixture.place(QStringLiteral("Label"), {{"text", "old"}, {"extra", "gone"}}, QStringLiteral("l"));
        CanvasItem *button = fixture.place(QStringLiteral("PushButton"), {{"text", "old"}}, QStringLiteral("b"));
        QSignalSpy sceneModified(&fixture.scene, &DesignScene::modified);

        // The draft nodes start from the items' own JSON, so ids and geometry match and the
        // differences are the ones made here: one key removed, the texts changed and a binding
        // added.
        QJsonObject labelNode = label->toJson();
        QJsonObject labelProperties = labelNode.value("properties").toObject();
        labelProperties.remove(QStringLiteral("extra"));
        labelProperties.insert(QStringLiteral("text"), QStringLiteral("new"));
        labelNode.insert(QStringLiteral("properties"), labelProperties);
        labelNode.insert(QStringLiteral("binding"), QJsonObject{{"key", "temp"}});
        QJsonObject buttonNode = button->toJson();
        QJsonObject buttonProperties = buttonNode.value("properties").toObject();
        buttonProperties.insert(QStringLiteral("text"), QStringLiteral("go"));
        buttonNode.insert(QStringLiteral("properties"), buttonProperties);
        // No item has the id "ghost", and the button's node is its child. The button can only be
        // updated if the walk goes on below a node that it could not match.
        const QJsonObject ghost{{"id", "ghost"}, {"type", "GroupBox"}, {"children", QJsonArray{buttonNode}}};

        Project draft;
        draft.widgets = QJsonArray{labelNode, ghost};
        draft.logic = objectFromJson(R"({"points": [{"name": "temp"}]})");
        draft.frameTemplates = objectFromJson(R"({"t1": {"name": "T"}})");
        draft.bitProfiles = objectFromJson(R"({"p": {"width": 16}})");
        fixture.editor.applyProjectDraft(draft);

        QVERIFY(!label->properties.contains(QStringLiteral("extra")));
        QCOMPARE(label->properties.value(QStringLiteral("text")).toString(), QStringLiteral("new"));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(label->binding, (QJsonObject{{"key", "temp"}}));
        QCOMPARE(button->properties.value(QStringLiteral("text")).toString(), QStringLiteral("go"));
        QCOMPARE(sceneModified.count(), 0);
        // Blocking the scene's signals is how the update may stay silent, but the block must be
        // lifted again or later edits would go unreported.
        QVERIFY(!fixture.scene.signalsBlocked());
        QCOMPARE(fixture.project.logic, draft.logic);
        QCOMPARE(fixture.project.frameTemplates, draft.frameTemplates);
        QCOMPARE(fixture.project.widgets, draft.widgets);
        // The draft carried a bit profile, yet the project has none afterwards: applying a draft
        // takes over the widgets, logic and frame templates and leaves the bit profiles as they
        // are.
        QVERIFY(fixture.project.bitProfiles.isEmpty());
    }

    void numericRowsFollowTheValueRange_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<bool>("integer");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");

        // A width of 16 bits gives a maximum of 65535. The value 300 would not survive the 8-bit
        // limit of 255, so it also shows that the right profile was used.
        QTest::newRow("16-bit profile") << "StatusWordPanel" << objectFromJson(R"({"bitProfile": "wide", "value": 300})")
                                        << true << 0.0 << 65535.0;
        QTest::newRow("8-bit profile") << "StatusWordPanel" << objectFromJson(R"({"bitProfile": "narrow", "value": 3})")
                                       << true << 0.0 << 255.0;
        QTest::newRow("unknown profile is 8 bits") << "StatusWordPanel" << objectFromJson(R"({"bitProfile": "none"})")
                                                   << true << 0.0 << 255.0;
        // An integer box must stay within the real limits, so 0.5 is rounded up to 1 and 10.5 down
        // to 10. The row below keeps both limits unrounded.
        QTest::newRow("integer range rounded inwards")
            << "GaugeMeter" << objectFromJson(R"({"minimum": 0.5, "maximum": 10.5, "value": 4})") << true << 1.0 << 10.0;
        QTest::newRow("real range as it is")
            << "GaugeMeter" << objectFromJson(R"({"minimum": 0.5, "maximum": 10.5, "value": 4.5})") << false << 0.5 << 10.5;
    }

    void numericRowsFollowTheValueRange()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, stored);
        QFETCH(bool, integer);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        CommitFixture fixture;
        // The item stores just the name of its profile. The width is looked up in the project, so
        // the profiles must be there before the rows are refreshed.
        fixture.project.bitProfiles = objectFromJson(R"({"wide": {"width": 16}, "narrow": {"width": 8}})");
        fixture.editor.project = &fixture.project;
        CanvasItem *item = fixture.place(type, stored, QStringLiteral("n"));
        fixture.editor.showItem(item);
        // The rows' own editors, so the check does not hang on how the form builds them.
        QSpinBox spin;
        QDoubleSpinBox real;
        // The two boxes have different types, so one side is cast to QWidget to give the
        // conditional a common type.
        QWidget *editor = integer ? static_cast<QWidget *>(&spin) : &real;
        fixture.editor.rows.insert(QStringLiteral("value"), {nullptr, editor});
        // A new QSpinBox holds 0, so a range of 1 to 10 alone would already push it to 1 and emit
        // valueChanged. The refresh has to suppress that, or following a range would look like an
        // edit by the user.
        QSignalSpy spinChanged(&spin, &QSpinBox::valueChanged);
        QSignalSpy realChanged(&real, &QDoubleSpinBox::valueChanged);
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);

        fixture.editor.refreshNumericRows();

        if (integer) {
            QCOMPARE(spin.minimum(), int(minimum));
            QCOMPARE(spin.maximum(), int(maximum));
            QCOMPARE(spin.value(), item->propertyValue(QStringLiteral("value")).toInt());
        } else {
            QCOMPARE(real.minimum(), minimum);
            QCOMPARE(real.maximum(), maximum);
            QCOMPARE(real.value(), item->propertyValue(QStringLiteral("value")).toDouble());
        }
        // Signals must be on again afterwards, otherwise the user's next change in the box would
        // be lost.
        QVERIFY(!spin.signalsBlocked() && !real.signalsBlocked());
        QCOMPARE(spinChanged.count() + realChanged.count(), 0);
        QCOMPARE(modified.count(), 0);
    }
};

// Expands to the program's entry point. The .moc include after it is needed because a Q_OBJECT
// class is defined in a .cpp file.
TMSL_TEST_MAIN(TestPropertyCommit)
#include "tst_property_commit.moc"
