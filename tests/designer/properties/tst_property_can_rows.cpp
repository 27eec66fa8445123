// The CAN names a route offers, what they make of a CAN command's target, and the CAN signal row
// of a binding or chart curve with its picker, bit-field dialog and batch add.
#include "designer/properties/property_editor.h"

#include "core/catalog/widget_meta.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/property_rows.h"
#include "runtime/app_dialog.h"
#include "tests/designer/can/can_dialog_fixture.h"
#include "tests/designer/support/shown_bar.h"

#include <QFormLayout>
#include <QJsonArray>
#include <QSignalSpy>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A signal line under identifier 123, which the DBC file does not define. It gives the target kind
// test an identifier known through inline lines alone.
const QString kTorqueSignal = QStringLiteral("123 Torque : 0|16@1+ (1,0) [0|0] \"Nm\"\n");

QJsonObject namesCard(const QString &id, const QJsonObject &properties)
{
    return canCardWith(id, properties);
}

// A scene holding a CAN card and a real-time chart, the panel showing the chart.
struct CanPanelFixture {
    // Declaration order matters. The members are destroyed in reverse, so the panel goes before
    // the scene it points to, and the DBC file both of them read goes last.
    CanDialogFiles files;
    DesignScene scene;
    PropertyEditor editor;
    CanvasItem *chart = nullptr;

    // The panel gets its scene before showItem() builds the form, and the CAN card joins the scene
    // before the chart does. Signals offered to the chart can then come from "can1", whose dbcFile
    // is the fixture's own file. Callers pass only the chart properties that matter to their case.
    explicit CanPanelFixture(const QJsonObject &chartProperties = {}, const QString &type = QStringLiteral("RealtimeChart"))
    {
        editor.scene = &scene;
        editor.resize(400, 700);
        editor.show();
        add(QStringLiteral("CanConfigCard"), QStringLiteral("can1"), {{"dbcFile", files.dbc}});
        chart = add(type, QStringLiteral("chart1"), chartProperties);
        editor.showItem(chart);
    }

    // Builds an item the way a newly dropped widget starts out: the registry's default properties
    // first, then the overrides, which win where a key occurs in both. The scene holds the item
    // from then on, so the returned pointer is borrowed and must not be deleted.
    CanvasItem *add(const QString &type, const QString &id, const QJsonObject &overrides)
    {
        const WidgetMeta *meta = WidgetRegistry::instance().find(type);
        // The type has to be registered, because meta is dereferenced on the next line.
        Q_ASSERT(meta);
        QJsonObject properties = meta->newWidgetProperties();
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            properties.insert(it.key(), it.value());
        auto *item = new CanvasItem(type, properties, id, QDir::currentPath());
        scene.addItem(item);
        return item;
    }

    // Searches the form's current contents on every call, so it also finds controls that a rebuild
    // has replaced. The result is null when no control has that type and object name, so a test
    // that clicks it straight away relies on the row being there.
    template <typename Control>
    Control *named(const QString &name) const
    {
        return editor.content->findChild<Control *>(name);
    }
};

// Makes curves 0 to count - 1 count as taken. Each gets both a parse mode and a non-empty key,
// since a curve lacking either is treated as free by the batch add. For example, boundCurves(3)
// binds curves 0, 1 and 2 to k0, k1 and k2.
QJsonObject boundCurves(int count)
{
    QJsonObject properties{{"curveCount", count}};
    for (int i = 0; i < count; ++i) {
        properties.insert(QStringLiteral("_curve_%1_parseMode").arg(i), QStringLiteral("键值匹配"));
        properties.insert(QStringLiteral("_curve_%1_key").arg(i), QStringLiteral("k%1").arg(i));
    }
    return properties;
}

} // namespace

class TestPropertyCanRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row, so no case inherits a theme
    // from the one before it.
    void init() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    // A serial card contributes no source at all, not even an empty one. With no names to look in,
    // "Status" gets the same kind as any target nothing defines, 0x0101.
    void aRouteWithoutCanCardsNamesNothing()
    {
        const QJsonArray widgets{QJsonObject{{"type", "SerialConfigCard"}, {"id", "ser"}}};
        const CanNames names = canNames(nullptr, widgets, DataRoute());
        QVERIFY(names.signalKeys.isEmpty());
        QVERIFY(names.messageNames.isEmpty());
        QVERIFY(names.sources.isEmpty());
        QCOMPARE(canTargetKind(names, QStringLiteral("Status")), quint16(0x0101));
    }

    // A failing card keeps its place in sources, with no signal set and a problem text, so index 2
    // is still the good card. The first card fails on a file that does not exist, the second on a
    // signal line that cannot be parsed.
    void anUnreadableCardLeavesTheOthersRead()
    {
        CanDialogFiles files;
        const QJsonArray widgets{
            namesCard(QStringLiteral("broken"), {{"dbcFile", files.dir.filePath(QStringLiteral("missing.dbc"))}}),
            namesCard(QStringLiteral("bad lines"), {{"canSignals", QStringLiteral("not a signal line")}}),
            namesCard(QStringLiteral("good"), {{"dbcFile", files.dbc}, {"canFd", true}}),
        };
        const CanNames names = canNames(nullptr, widgets, DataRoute());
        QCOMPARE(names.sources.size(), 3);
        QVERIFY(!names.sources[0].signalSet);
        QVERIFY(!names.sources[0].signalProblem.isEmpty());
        QVERIFY(!names.sources[1].signalSet);
        QVERIFY(!names.sources[1].signalProblem.isEmpty());
        QVERIFY(names.sources[2].signalSet);
        QVERIFY(names.sources[2].signalProblem.isEmpty());
        // Comparing with std::optional<bool>(false) also demands that a value is present. The
        // first card does not ask for CAN FD, yet its source has to say false instead of leaving
        // the setting unknown, even though its file could not be read.
        QCOMPARE(names.sources[0].canFd, std::optional<bool>(false));
        QCOMPARE(names.sources[2].canFd, std::optional<bool>(true));
        // Just the good card can supply these names, so the list shows that the two failures
        // before it did not stop the collection.
        QCOMPARE(names.messageNames, (QStringList{"Status", "EngineData", "Wide", "Transfer"}));
        QVERIFY(names.signalKeys.contains(QStringLiteral("EngineData.Speed")));
    }

    // All three cards use the same readable DBC file, so differences between their sources come
    // from the transport settings alone. A malformed pair list costs the card its whole signal
    // set, not just the ISO-TP rules.
    void isoTpPairsDecideWhetherTheSourceEncodes()
    {
        CanDialogFiles files;
        const QJsonArray widgets{
            namesCard(QStringLiteral("bad pairs"),
                      {{"dbcFile", files.dbc}, {"canTransport", "ISO-TP"}, {"canIsoTpPairs", QStringLiteral("7E0:")}}),
            namesCard(QStringLiteral("default pairs"), {{"dbcFile", files.dbc}, {"canTransport", "ISO-TP"}}),
            namesCard(QStringLiteral("j1939"), {{"dbcFile", files.dbc}, {"canTransport", "J1939"}}),
        };
        const CanNames names = canNames(nullptr, widgets, DataRoute());
        QCOMPARE(names.sources.size(), 3);
        QVERIFY(!names.sources[0].signalSet);
        QVERIFY(!names.sources[0].isoTpRules);
        QVERIFY(!names.sources[0].signalProblem.isEmpty());
        // This card passes ISO-TP without naming any pairs, and that still yields rules. The J1939
        // card below has a signal set but no rules, so a missing isoTpRules is not an error in
        // itself.
        QVERIFY(names.sources[1].signalSet);
        QVERIFY(names.sources[1].isoTpRules);
        QVERIFY(names.sources[2].signalSet);
        QVERIFY(!names.sources[2].isoTpRules);
        QCOMPARE(names.sources[2].transport, QStringLiteral("J1939"));
        // Each name once, though three cards list it.
        QCOMPARE(names.messageNames, (QStringList{"Status", "EngineData", "Wide", "Transfer"}));
        QCOMPARE(names.signalKeys.count(QStringLiteral("Status.Ready")), 1);
    }

    // A route with an empty second field covers every channel of the card, here two, while "CAN1"
    // narrows it to one.
    void subChannelsSharingOneFileNameEachSignalOnce()
    {
        CanDialogFiles files;
        const QJsonArray widgets{namesCard(
            QStringLiteral("can1"),
            {{"dbcFile", files.dbc},
             {"canChannels", QJsonArray{QJsonObject{{"id", "CAN0"}}, QJsonObject{{"id", "CAN1"}, {"name", "Rear"}}}}})};
        const CanNames both = canNames(nullptr, widgets, DataRoute{QStringLiteral("can1"), QString()});
        QCOMPARE(both.sources.size(), 2);
        // The source is identified by the channel's id. The second channel also has the name
        // "Rear", but its source still reads CAN1.
        QCOMPARE(both.sources[0].channel, QStringLiteral("CAN0"));
        QCOMPARE(both.sources[1].channel, QStringLiteral("CAN1"));
        const CanNames one = canNames(nullptr, widgets, DataRoute{QStringLiteral("can1"), QStringLiteral("CAN1")});
        QCOMPARE(one.sources.size(), 1);
        // Both channels read one file, so the wide route meets each signal twice. The lists match
        // those of the single channel only if repeats are dropped and the order is kept.
        QCOMPARE(both.signalKeys, one.signalKeys);
        QCOMPARE(both.messageNames, one.messageNames);
    }

    // The kind depends on who defines the target: 0x0000 for a DBC message, given by name or
    // identifier, 0x0100 for an identifier known from inline lines alone, and 0x0101 when nothing
    // defines it or it cannot be read.
    void targetKindsTellRawAndFreeFrames_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("kind");
        QTest::newRow("DBC message with signals") << "EngineData" << 0x0000;
        QTest::newRow("DBC message by identifier") << "0x300" << 0x0000;
        QTest::newRow("identifier of inline lines only") << "123" << 0x0100;
        QTest::newRow("identifier nothing defines") << "7FF" << 0x0101;
        QTest::newRow("unknown message name") << "NoSuchMessage" << 0x0101;
        // This value needs more than the 29 bits of an extended CAN identifier, so it is handled
        // like an unknown target and not cut down to a shorter identifier that might match.
        QTest::newRow("invalid identifier") << "0x1FFFFFFFFF" << 0x0101;
    }
    void targetKindsTellRawAndFreeFrames()
    {
        QFETCH(QString, target);
        CanDialogFiles files;
        // The card has to offer the DBC messages and the inline Torque line together, because the
        // rows tell the two origins apart.
        const QJsonArray widgets{namesCard(QStringLiteral("can1"), files.card(kTorqueSignal))};
        const CanNames names = canNames(nullptr, widgets, DataRoute());
        // The cast is needed because QTEST fetches the expected value with the type of the actual
        // one, and the column was declared as int.
        QTEST(int(canTargetKind(names, target)), "kind");
    }

    // The CAN card sits two levels down, in a Frame inside a GroupBox, so a search that stopped at
    // the top level or at its direct children would miss it. Other connection cards and an empty
    // array must not count.
    void canCardsAreFoundAnywhereInTheTree()
    {
        const QJsonObject nested{{"type", "GroupBox"},
                                 {"id", "g"},
                                 {"children", QJsonArray{QJsonObject{{"type", "Frame"},
                                                                     {"id", "f"},
                                                                     {"children", QJsonArray{canCardWith("c", {})}}}}}};
        QVERIFY(hasCanCard(QJsonArray{QJsonObject{{"type", "Label"}, {"id", "l"}}, nested}));
        QVERIFY(!hasCanCard(QJsonArray{QJsonObject{{"type", "SerialConfigCard"}, {"id", "s"}},
                                       QJsonObject{{"type", "TcpClientCard"}, {"id", "t"}}}));
        QVERIFY(!hasCanCard(QJsonArray()));
    }

    // The mode is matched exactly, case included: "j1939" leaves multi-frame transport off, as do
    // the word for off and an empty string.
    void transportWordsSwitchMultiFrameOn_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("J1939") << "J1939" << true;
        QTest::newRow("GB/T 27930") << "GB/T 27930" << true;
        QTest::newRow("ISO-TP") << "ISO-TP" << true;
        QTest::newRow("lower case") << "j1939" << false;
        QTest::newRow("off") << "关闭" << false;
        QTest::newRow("empty") << "" << false;
    }
    void transportWordsSwitchMultiFrameOn()
    {
        QFETCH(QString, mode);
        QTEST(CanTransportMode::enabled(mode), "enabled");
    }

    // The summary joins identifier, start bit, length and byte order, and an absent canByteOrder
    // reads as Intel. An identifier that parses is normalised, so 0x201 is shown as 201, while
    // "xyz" is shown as typed. The button differs by mode: bit-field bindings open the editor,
    // named signals open the picker.
    void bindingRowSummarisesTheSignal_data()
    {
        QTest::addColumn<QJsonObject>("binding");
        QTest::addColumn<bool>("rowShown");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        const QJsonObject bits{{"parseMode", "CAN信号"}, {"canStartBit", 8}, {"canBitLength", 16}};
        QJsonObject plain = bits;
        plain.insert(QStringLiteral("canId"), QStringLiteral("201"));
        QJsonObject prefixed = plain;
        prefixed.insert(QStringLiteral("canId"), QStringLiteral("0x201"));
        // The blanks around the prefix check that it is trimmed; the expected second line ends in
        // plain "1F".
        prefixed.insert(QStringLiteral("canPrefix"), QStringLiteral(" 1F "));
        QJsonObject unparsed = bits;
        unparsed.insert(QStringLiteral("canId"), QStringLiteral("xyz"));
        unparsed.insert(QStringLiteral("canByteOrder"), QStringLiteral("Motorola"));
        // Without an identifier the summary stays empty, even though a prefix, start bit and
        // length are set.
        QJsonObject noId = bits;
        noId.insert(QStringLiteral("canPrefix"), QStringLiteral("1F"));
        // 0x18FF50E5 lies above 0x7FF, the largest standard identifier, so it is written with
        // eight digits.
        QJsonObject extended = bits;
        extended.insert(QStringLiteral("canId"), QStringLiteral("18FF50E5"));
        QJsonObject hexWord = bits;
        hexWord.insert(QStringLiteral("canId"), QStringLiteral("abc"));
        QTest::newRow("identifier 201") << plain << true << "201 · 起始位 8 · 16 位 · Intel" << "editBindingCanBits"
                                        << "可视化编辑…";
        QTest::newRow("0x201 with prefix") << prefixed << true << "201 · 起始位 8 · 16 位 · Intel\n匹配前缀(HEX) 1F"
                                           << "editBindingCanBits" << "可视化编辑…";
        QTest::newRow("not an identifier") << unparsed << true << "xyz · 起始位 8 · 16 位 · Motorola"
                                           << "editBindingCanBits" << "可视化编辑…";
        QTest::newRow("extended") << extended << true << "18FF50E5 · 起始位 8 · 16 位 · Intel" << "editBindingCanBits"
                                  << "可视化编辑…";
        // "abc" is a hexadecimal identifier above 0x7FF, so an extended one.
        QTest::newRow("hex letters") << hexWord << true << "00000ABC · 起始位 8 · 16 位 · Intel" << "editBindingCanBits"
                                     << "可视化编辑…";
        QTest::newRow("no identifier") << noId << true << "" << "editBindingCanBits" << "可视化编辑…";
        QTest::newRow("named signal") << QJsonObject{{"parseMode", "CAN 信号名称"}, {"key", "EngineData.Speed"}} << true
                                      << "EngineData.Speed" << "pickBindingCanSignal" << "可视化选信号…";
        // The canId here is a leftover from another mode. The parse mode alone decides whether the
        // row shows, so it has to stay hidden.
        QTest::newRow("key-value") << QJsonObject{{"parseMode", "键值匹配"}, {"canId", "201"}} << false << "" << ""
                                   << "";
    }
    void bindingRowSummarisesTheSignal()
    {
        QFETCH(QJsonObject, binding);
        QFETCH(bool, rowShown);
        QFETCH(QString, summary);
        CanPanelFixture fixture;
        QFormLayout *layout = fixture.editor.addSection(QStringLiteral("binding"));
        // With false the row is registered as "binding.canSignal", apart from the chart's own
        // "curve.canSignal" row that the fixture has already built.
        fixture.editor.addCanBindingRow(layout, false);
        QVERIFY(!fixture.editor.rows.contains(QStringLiteral("curve.canBatch")) ||
                fixture.editor.rows.value(QStringLiteral("curve.canBatch")).second);
        fixture.editor.updateCanBindingRow(binding, false);
        QWidget *field = fixture.editor.rows.value(QStringLiteral("binding.canSignal")).second;
        QVERIFY(field);
        // isHidden() reports whether the field itself was hidden, whereas isVisible() would also
        // depend on its parents being on screen.
        QCOMPARE(!field->isHidden(), rowShown);
        // A hidden row has no prescribed label or button, so the remaining checks do not apply to
        // it.
        if (!rowShown)
            return;
        auto *label = field->findChild<QLabel *>();
        QCOMPARE(label->text(), summary);
        // An empty summary hides just the label. The button stays, since it is the way to fill in
        // the missing identifier.
        QCOMPARE(!label->isHidden(), !summary.isEmpty());
        auto *button = field->findChild<QPushButton *>();
        QTEST(button->objectName(), "button");
        QTEST(button->text(), "caption");
        QTEST(button->accessibleName(), "caption");
    }

    // currentCurve is 1, so the row has to read the _curve_1_ properties.
    void curveRowFollowsTheEditedCurve()
    {
        CanPanelFixture fixture({{"curveCount", 2},
                                 {"currentCurve", 1},
                                 {"_curve_1_parseMode", "CAN 信号名称"},
                                 {"_curve_1_key", "Status.Mode"},
                                 {"_curve_1_sourceCardId", "can1"}});
        QWidget *field = fixture.editor.rows.value(QStringLiteral("curve.canSignal")).second;
        QVERIFY(field);
        QVERIFY(!field->isHidden());
        QCOMPARE(field->findChild<QLabel *>()->text(), QStringLiteral("Status.Mode"));
        QVERIFY(fixture.named<QPushButton>(QStringLiteral("pickCurveCanSignal")));
        QVERIFY(fixture.named<QPushButton>(QStringLiteral("addCanSignalsToChart")));
        QVERIFY(!fixture.editor.rows.value(QStringLiteral("curve.canBatch")).second->isHidden());

        // The field pointer from above is used again after each commit, so the test relies on a
        // mode change updating the row in place. If the commit rebuilt the form, this pointer
        // would dangle.
        fixture.editor.commitProperty(QStringLiteral("curveParseMode"), QStringLiteral("CAN信号"));
        QCOMPARE(field->findChild<QPushButton *>()->objectName(), QStringLiteral("editCurveCanBits"));
        fixture.editor.commitProperty(QStringLiteral("curveParseMode"), QStringLiteral("键值匹配"));
        QVERIFY(field->isHidden());
    }

    // The driver has to exist before the click, because the dialog is answered while click() is
    // still running. Row 3 of the signal table is Status.Mode, and the result must land in curve
    // 1, the current one.
    void pickedSignalGoesToTheEditedCurve()
    {
        CanPanelFixture fixture({{"curveCount", 2}, {"currentCurve", 1}, {"_curve_1_parseMode", "CAN 信号名称"}});
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        ModalDialogDriver driver([](QDialog *dialog) {
            signalTable(dialog)->setCurrentCell(3, 0);
            acceptDialog(dialog);
        });
        fixture.named<QPushButton>(QStringLiteral("pickCurveCanSignal"))->click();
        QVERIFY(driver.answered());
        QCOMPARE(fixture.chart->properties.value(QStringLiteral("_curve_1_key")).toString(), QStringLiteral("Status.Mode"));
        QCOMPARE(fixture.chart->properties.value(QStringLiteral("_curve_1_sourceCardId")).toString(),
                 QStringLiteral("can1"));
        // contains() is needed here, because toString() gives an empty string for an absent key as
        // well as for an empty endpoint.
        QVERIFY(fixture.chart->properties.contains(QStringLiteral("_curve_1_sourceEndpoint")));
        // Several properties change in one pick, but listeners are told once, with an empty first
        // argument instead of a single property name.
        QCOMPARE(modified.size(), 1);
        QCOMPARE(modified.at(0).at(0).toString(), QString());
        // The form was rebuilt with the new summary.
        QCOMPARE(fixture.editor.rows.value(QStringLiteral("curve.canSignal")).second->findChild<QLabel *>()->text(),
                 QStringLiteral("Status.Mode"));
    }

    // The edited curve moves from 1 to 0 while the picker is open. The accepted signal was meant
    // for curve 1, so it is dropped: neither curve gets a key and no change is reported. Both
    // curves use the named signal mode, so a mode mismatch cannot be what stops the write.
    void aResultForAnotherCurveFallsAway()
    {
        CanPanelFixture fixture({{"curveCount", 2},
                                 {"currentCurve", 1},
                                 {"_curve_0_parseMode", "CAN 信号名称"},
                                 {"_curve_1_parseMode", "CAN 信号名称"}});
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        CanvasItem *chart = fixture.chart;
        ModalDialogDriver driver([chart](QDialog *dialog) {
            // Written straight into the item, past the panel, so that the change happens behind
            // the open dialog.
            chart->properties.insert(QStringLiteral("currentCurve"), 0);
            signalTable(dialog)->setCurrentCell(3, 0);
            acceptDialog(dialog);
        });
        fixture.named<QPushButton>(QStringLiteral("pickCurveCanSignal"))->click();
        QVERIFY(driver.answered());
        QVERIFY(!chart->properties.contains(QStringLiteral("_curve_0_key")));
        QVERIFY(!chart->properties.contains(QStringLiteral("_curve_1_key")));
        QVERIFY(modified.isEmpty());
    }

    // The binding has no start bit or length. If the dialog wrote its defaults back on cancel, the
    // comparison with the earlier copy would show the extra keys.
    void cancelledBitDialogChangesNothing()
    {
        CanPanelFixture fixture;
        fixture.chart->binding = QJsonObject{{"parseMode", "CAN信号"}, {"sourceCardId", "can1"}, {"canId", "201"}};
        // The fixture's form shows the chart's curves, so the widget binding row is added and
        // filled by hand.
        QFormLayout *layout = fixture.editor.addSection(QStringLiteral("binding"));
        fixture.editor.addCanBindingRow(layout, false);
        fixture.editor.updateCanBindingRow(fixture.chart->binding, false);
        const QJsonObject before = fixture.chart->binding;
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        QString title;
        ModalDialogDriver driver([&title](QDialog *dialog) {
            // The title is read while the dialog is open. If the dialog were not an AppDialog,
            // title would stay empty and the comparison below would fail.
            if (auto *app = qobject_cast<AppDialog *>(dialog))
                title = app->titleLabel()->text();
            cancelDialog(dialog);
        });
        fixture.named<QPushButton>(QStringLiteral("editBindingCanBits"))->click();
        QVERIFY(driver.answered());
        QCOMPARE(title, QStringLiteral("编辑 CAN 位域"));
        QCOMPARE(fixture.chart->binding, before);
        QVERIFY(modified.isEmpty());
    }

    // A pick is merged into the binding and does not replace it. Row 1 turns the key from
    // Status.Ready into Status.Fault and adds the source card and endpoint, while the expression
    // the user wrote survives.
    void pickedSignalJoinsTheWidgetBinding()
    {
        CanPanelFixture fixture;
        fixture.chart->binding =
            QJsonObject{{"parseMode", "CAN 信号名称"}, {"key", "Status.Ready"}, {"expression", "value * 2"}};
        QFormLayout *layout = fixture.editor.addSection(QStringLiteral("binding"));
        fixture.editor.addCanBindingRow(layout, false);
        fixture.editor.updateCanBindingRow(fixture.chart->binding, false);
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        ModalDialogDriver driver([](QDialog *dialog) {
            signalTable(dialog)->setCurrentCell(1, 0);
            acceptDialog(dialog);
        });
        fixture.named<QPushButton>(QStringLiteral("pickBindingCanSignal"))->click();
        QVERIFY(driver.answered());
        QCOMPARE(fixture.chart->binding, (QJsonObject{{"parseMode", "CAN 信号名称"},
                                                      {"key", "Status.Fault"},
                                                      {"expression", "value * 2"},
                                                      {"sourceCardId", "can1"},
                                                      {"sourceEndpoint", ""}}));
        QCOMPARE(modified.size(), 1);
        QCOMPARE(modified.at(0).at(0).toString(), QString());
    }

    // Ticked signals go to free curves from the lowest index up, and curveCount grows only when
    // the highest filled curve needs it. The chart then shows the first curve that was filled.
    void batchAddFillsTheLowestFreeCurves_data()
    {
        QTest::addColumn<QJsonObject>("chart");
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QList<int>>("filled");
        QTest::addColumn<int>("curveCount");
        QTest::addColumn<int>("currentCurve");
        // Curves 0 to 2 are taken, so two signals go to 3 and 4. The count rises from 3 to 5 and
        // curve 3 becomes current.
        QTest::newRow("after three bound curves") << boundCurves(3) << QList<int>{0, 1} << QList<int>{3, 4} << 5 << 3;
        QJsonObject gap = boundCurves(3);
        // Unbinding curve 1 is enough to free it, although its old key k1 is still stored. The
        // signal fills the gap and the count stays 3.
        gap.insert(QStringLiteral("_curve_1_parseMode"), QStringLiteral("未绑定"));
        QTest::newRow("a free curve is reused") << gap << QList<int>{0} << QList<int>{1} << 3 << 1;
        QJsonObject emptyKey = boundCurves(4);
        // Curve 2 has a parse mode but no key, so it is free. The first signal takes it, the
        // second goes past bound curve 3 to curve 4, and the count becomes 5.
        emptyKey.insert(QStringLiteral("_curve_2_key"), QString());
        QTest::newRow("an empty key is free") << emptyKey << QList<int>{0, 1} << QList<int>{2, 4} << 5 << 2;
    }
    void batchAddFillsTheLowestFreeCurves()
    {
        QFETCH(QJsonObject, chart);
        QFETCH(QList<int>, ticked);
        QFETCH(QList<int>, filled);
        CanPanelFixture fixture(chart);
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        QStringList keys;
        ModalDialogDriver driver([&](QDialog *dialog) {
            LumoraQt::TableWidget *table = signalTable(dialog);
            for (int row : ticked) {
                // The batch dialog goes by check marks, unlike the single picker, which takes the
                // current row. The keys are noted here, while the table still exists, in the order
                // the curves are expected to be filled.
                table->item(row, 0)->setCheckState(Qt::Checked);
                keys << QStringLiteral("Status.") + table->item(row, 0)->text();
            }
            acceptDialog(dialog);
        });
        fixture.named<QPushButton>(QStringLiteral("addCanSignalsToChart"))->click();
        QVERIFY(driver.answered());
        const QJsonObject &properties = fixture.chart->properties;
        for (qsizetype i = 0; i < filled.size(); ++i) {
            const QString prefix = QStringLiteral("_curve_%1_").arg(filled[i]);
            QCOMPARE(properties.value(prefix + QLatin1String("parseMode")).toString(), QStringLiteral("CAN 信号名称"));
            QCOMPARE(properties.value(prefix + QLatin1String("key")).toString(), keys[i]);
            // "Status." is seven characters long, so mid(7) leaves the bare signal name:
            // Status.Ready becomes the curve name Ready.
            QCOMPARE(properties.value(prefix + QLatin1String("name")).toString(), keys[i].mid(7));
            QCOMPARE(properties.value(prefix + QLatin1String("sourceCardId")).toString(), QStringLiteral("can1"));
            QCOMPARE(properties.value(prefix + QLatin1String("sourceEndpoint")).toString(), QString());
            QCOMPARE(properties.value(prefix + QLatin1String("expression")).toString(), QString());
        }
        QTEST(properties.value(QStringLiteral("curveCount")).toInt(), "curveCount");
        QTEST(properties.value(QStringLiteral("currentCurve")).toInt(), "currentCurve");
        QCOMPARE(modified.size(), 1);
        QCOMPARE(modified.at(0).at(0).toString(), QString());
    }

    // Row 0 is Status.Ready, which curve 0 already shows from the same card. Accepting the dialog
    // must then leave all properties alone, including curveCount and currentCurve, and must not
    // report a change.
    void batchAddSkipsSignalsAlreadyOnTheChart()
    {
        CanPanelFixture fixture({{"curveCount", 1},
                                 {"_curve_0_parseMode", "CAN 信号名称"},
                                 {"_curve_0_sourceCardId", "can1"},
                                 {"_curve_0_key", "Status.Ready"}});
        const QJsonObject before = fixture.chart->properties;
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        ModalDialogDriver driver([](QDialog *dialog) {
            signalTable(dialog)->item(0, 0)->setCheckState(Qt::Checked);
            acceptDialog(dialog);
        });
        fixture.named<QPushButton>(QStringLiteral("addCanSignalsToChart"))->click();
        QVERIFY(driver.answered());
        QCOMPARE(fixture.chart->properties, before);
        QVERIFY(modified.isEmpty());
    }

    // With eight curves bound this chart has no room left, so the click shows a warning bar and
    // opens no dialog. The driver is there to close a dialog should one appear, and answered() has
    // to stay false.
    void batchAddWithoutFreeCurvesWarns()
    {
        CanPanelFixture fixture(boundCurves(8));
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        ModalDialogDriver driver([](QDialog *dialog) { cancelDialog(dialog); }, {}, 300);
        fixture.named<QPushButton>(QStringLiteral("addCanSignalsToChart"))->click();
        // Lets the event loop run for a moment, so that a dialog opened late would still reach the
        // driver before the check.
        QTest::qWait(50);
        QVERIFY(!driver.answered());
        // The editor has no parent, so window() is the editor itself, and the bar is looked for
        // there.
        QCOMPARE(shownBars(*fixture.editor.window()),
                 (QList<ShownBar>{{QStringLiteral("没有可用通道"), QStringLiteral("请先解除一个通道的绑定。"),
                                   LumoraQt::InfoBarIcon::Warning, 3000}}));
        QVERIFY(modified.isEmpty());
    }

    // The hint in the dialog gives the room that is left, not the chart's total: 32 channels less
    // the 8 already bound makes 24.
    void timingChartsOfferThirtyTwoChannels()
    {
        QJsonObject channels = boundCurves(8);
        channels.insert(QStringLiteral("timingSource"), QStringLiteral("逐路绑定"));
        CanPanelFixture fixture(channels, QStringLiteral("DigitalTimingChart"));
        int limit = 0;
        ModalDialogDriver driver([&limit](QDialog *dialog) {
            const QString hint = QStringLiteral("最多添加 %1 路");
            for (QLabel *label : dialog->findChildren<QLabel *>()) {
                // Looking for both numbers separates the two outcomes: 32 would mean the bound
                // channels were not subtracted, and 0 that no label carried the hint.
                for (int n : {24, 32}) {
                    if (label->text().contains(hint.arg(n)))
                        limit = n;
                }
            }
            cancelDialog(dialog);
        });
        auto *batch = fixture.named<QPushButton>(QStringLiteral("addCanSignalsToChart"));
        QVERIFY(batch);
        batch->click();
        QVERIFY(driver.answered());
        QCOMPARE(limit, 24);
    }
};

TMSL_TEST_MAIN(TestPropertyCanRows)
#include "tst_property_can_rows.moc"
