// The item form on a real design scene: which section each property lands in, the captions of its
// dialog buttons, the Modbus value label, the geometry boxes and the id edit; and pictures of a few
// forms in both themes for a look.
#include "designer/properties/property_editor.h"

#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/property_editor_p.h"
#include "kit/button/button.h"
#include "kit/card/card_widget.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QFormLayout>
#include <QImage>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace tmsl;

namespace {

// Members are destroyed in reverse order: the editor goes first, then the scene and the project.
// The editor holds plain pointers to both, so keep this order or it would outlive what it points
// to.
struct ItemFormPanel {
    Project project;
    DesignScene scene;
    PropertyEditor editor;

    // The scene is set in both cases; passing false leaves the editor without a project, for the
    // tests of rows that depend on one.
    explicit ItemFormPanel(bool withProject = true)
    {
        editor.scene = &scene;
        if (withProject)
            editor.setProject(&project);
        editor.resize(380, 640);
    }

    // Builds the item from the catalogue defaults and then lets each override replace or add its
    // key. Without an explicit id the lower-case type gets a "1", so PushButton becomes
    // pushbutton1; several tests rely on that exact id. The item is not in a scene yet, so the
    // caller has to add it.
    CanvasItem *make(const QString &type, const QJsonObject &overrides, const QString &id = {})
    {
        const WidgetMeta *meta = WidgetRegistry::instance().find(type);
        // The type must be registered: meta is dereferenced on the next line.
        Q_ASSERT(meta);
        QJsonObject properties = meta->newWidgetProperties();
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            properties.insert(it.key(), it.value());
        return new CanvasItem(type, properties, id.isEmpty() ? type.toLower() + QStringLiteral("1") : id,
                              QDir::currentPath());
    }

    // Adds the item before showing it, so the form is built for an item that is already in the
    // scene. A second call in one test switches the form to a new item and leaves the earlier one
    // in the scene.
    CanvasItem *show(const QString &type, const QJsonObject &overrides = {})
    {
        CanvasItem *item = make(type, overrides);
        scene.addItem(item);
        editor.showItem(item);
        return item;
    }

    // The title of the section that holds the row; empty without a row.
    QString sectionOf(const QString &key) const
    {
        // A row is a pair of label widget and field widget under its key. An absent key returns an
        // empty string, which the data tables use to say that no row is expected.
        const auto row = editor.rows.constFind(key);
        if (row == editor.rows.cend())
            return {};
        // Climbs from the field through its parents to the nearest card, so a field nested in
        // helper widgets still finds its section.
        for (QWidget *widget = row->second; widget; widget = widget->parentWidget()) {
            if (auto *card = qobject_cast<LumoraQt::SimpleCardWidget *>(widget)) {
                auto *layout = qobject_cast<QFormLayout *>(card->layout());
                // A section keeps its title as a label spanning the first row of its form layout.
                // Each step tolerates null, and the bracketed texts tell a card without a title
                // from a row outside any card when a comparison fails.
                QLayoutItem *title = layout ? layout->itemAt(0, QFormLayout::SpanningRole) : nullptr;
                auto *label = title ? qobject_cast<QLabel *>(title->widget()) : nullptr;
                return label ? label->text() : QStringLiteral("<untitled>");
            }
        }
        return QStringLiteral("<no section>");
    }

    // Looks at direct children of the content, so a card nested inside a section adds no title.
    // The order is that of the child list, not of positions on screen, and cards without a title
    // label are skipped.
    QStringList sectionTitles() const
    {
        QStringList titles;
        for (auto *card : editor.content->findChildren<LumoraQt::SimpleCardWidget *>(Qt::FindDirectChildrenOnly)) {
            auto *layout = qobject_cast<QFormLayout *>(card->layout());
            QLayoutItem *title = layout ? layout->itemAt(0, QFormLayout::SpanningRole) : nullptr;
            if (auto *label = title ? qobject_cast<QLabel *>(title->widget()) : nullptr)
                titles << label->text();
        }
        return titles;
    }

    // The label side of a row is either a label itself or a widget with a label inside it. A
    // missing key gives a null pair and so an empty text.
    QString labelOf(const QString &key) const
    {
        QWidget *label = editor.rows.value(key).first;
        if (auto *text = qobject_cast<QLabel *>(label))
            return text->text();
        auto *inner = label ? label->findChild<QLabel *>() : nullptr;
        return inner ? inner->text() : QString();
    }
};

} // namespace

// The checks read the editor's rows map and find child widgets by object name, so renaming a row
// key or an object name in the editor breaks them even if the form looks the same. A slot ending
// in _data fills the table for the slot of the same name.
class TestPropertyItemForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. The theme manager is shared by the whole process
    // and the picture test ends on the dark theme, so the theme is reset here.
    void init() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    // An empty section means the key must have no row at all, because that is what sectionOf
    // returns for an absent key.
    void propertiesLandInTheirSections_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("section");
        const QString general = QStringLiteral("常规");
        const QString sending = QStringLiteral("操作与发送");
        const QString receiving = QStringLiteral("接收与绑定");
        // The timing chart builds different rows for its two sources: bound per channel it offers
        // currentCurve and curveKey under receiving, with the state word both are gone.
        const QJsonObject perChannel{{"timingSource", "逐路绑定"}};
        const QJsonObject stateWord{{"timingSource", "状态字"}};

        QTest::newRow("line edit title") << "LineEdit" << QJsonObject() << "title" << general;
        QTest::newRow("line edit activation first in sending") << "LineEdit" << QJsonObject() << "inputOnly" << sending;
        QTest::newRow("line edit command mode") << "LineEdit" << QJsonObject() << "commandMode" << sending;
        QTest::newRow("line edit reply wait") << "LineEdit" << QJsonObject() << "waitForReply" << sending;
        // Problem rows are looked up like ordinary properties, so the editor has to register them
        // in rows even for an item with default values.
        QTest::newRow("line edit problem row") << "LineEdit" << QJsonObject() << "lineInputProblem" << general;
        QTest::newRow("line edit has no enum table row") << "LineEdit" << QJsonObject() << "enumTable" << QString();
        QTest::newRow("button notification in sending") << "PushButton" << QJsonObject() << "notifyTitle" << sending;
        QTest::newRow("button mode field in sending") << "PushButton" << QJsonObject() << "mbFunc" << sending;
        QTest::newRow("combo enum table") << "ComboBox" << QJsonObject() << "enumTable" << general;
        QTest::newRow("combo activation") << "ComboBox" << QJsonObject() << "sendOnSelect" << sending;
        QTest::newRow("per channel current curve") << "DigitalTimingChart" << perChannel << "currentCurve" << receiving;
        QTest::newRow("per channel curve key") << "DigitalTimingChart" << perChannel << "curveKey" << receiving;
        QTest::newRow("per channel has no value row") << "DigitalTimingChart" << perChannel << "value" << QString();
        QTest::newRow("state word current curve") << "DigitalTimingChart" << stateWord << "currentCurve" << QString();
        QTest::newRow("state word curve count") << "DigitalTimingChart" << stateWord << "curveCount" << QString();
        QTest::newRow("state word curve key") << "DigitalTimingChart" << stateWord << "curveKey" << QString();
        QTest::newRow("state word bit profile never a row") << "DigitalTimingChart" << stateWord << "bitProfile" << QString();
        QTest::newRow("can card initial state sends") << "CanConfigCard" << QJsonObject() << "canTxInitialState" << sending;
        QTest::newRow("can card initial age sends") << "CanConfigCard" << QJsonObject() << "canTxInitialMaxAge" << sending;
        QTest::newRow("can card filter receives") << "CanConfigCard" << QJsonObject() << "canFilter" << receiving;
        QTest::newRow("can card signals") << "CanConfigCard" << QJsonObject() << "canSignals" << general;
        QTest::newRow("realtime chart curve name") << "RealtimeChart" << QJsonObject() << "curveName" << receiving;
        QTest::newRow("card frame settings table gets no row") << "SerialConfigCard" << QJsonObject() << "parserConfig" << QString();
        QTest::newRow("lamp effects never a row") << "LEDIndicator" << QJsonObject() << "ledEffects" << QString();
        QTest::newRow("limits problem follows the high limit") << "PressureGauge" << QJsonObject() << "limitsProblem" << general;
        // The panel sets no edits.apply, so the import row is missing here;
        // pointMapImportNeedsProjectEdits covers the form with it set.
        QTest::newRow("point map import with project edits") << "SerialConfigCard" << QJsonObject() << "importModbusMap" << QString();
        QTest::newRow("slave initialised from the point table")
            << "SerialConfigCard" << QJsonObject() << "applyModbusMapToSlave" << general;
    }
    void propertiesLandInTheirSections()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(QString, key);
        ItemFormPanel panel;
        panel.show(type, properties);
        // QTEST fetches the "section" column of the current data row itself, which is why it has
        // no QFETCH above.
        QTEST(panel.sectionOf(key), "section");
    }

    void withoutCommandModeSendKeysStayGeneral()
    {
        // A button type whose catalogue lacks the send mode: its notification and mode keys are
        // ordinary settings, while reply and initial-state keys still belong to sending.
        WidgetMeta meta = *WidgetRegistry::instance().find(QStringLiteral("PushButton"));
        // meta is a copy, so removing the property leaves the shared registry as it was for the
        // other tests.
        meta.props.removeIf([](const PropDef &def) { return def.key == QLatin1String("commandMode"); });
        // Adds an initial-state key to the button type so that one form holds both kinds of key:
        // those that move to general without a send mode and those that stay in sending.
        PropDef initial;
        initial.key = QStringLiteral("canTxInitialState");
        initial.label = QStringLiteral("发送初值映射");
        initial.kind = PropKind::Text;
        meta.props.append(initial);
        ItemFormPanel panel;
        CanvasItem *button = panel.make(QStringLiteral("PushButton"), {});
        // The altered catalogue entry must be in place before showItem builds the form. It is a
        // local declared ahead of the panel, so it is still alive when the panel and its item are
        // destroyed.
        button->meta = &meta;
        panel.scene.addItem(button);
        panel.editor.showItem(button);
        QCOMPARE(panel.sectionOf(QStringLiteral("notifyTitle")), QStringLiteral("常规"));
        QCOMPARE(panel.sectionOf(QStringLiteral("mbFunc")), QStringLiteral("常规"));
        QCOMPARE(panel.sectionOf(QStringLiteral("commandInputs")), QStringLiteral("常规"));
        QCOMPARE(panel.sectionOf(QStringLiteral("canTxInitialState")), QStringLiteral("操作与发送"));
        QCOMPARE(panel.sectionOf(QStringLiteral("waitForReply")), QStringLiteral("操作与发送"));
        QCOMPARE(panel.sectionOf(QStringLiteral("triggerMode")), QStringLiteral("操作与发送"));
        // The preview row depends on the send mode as well; withoutProjectTheProjectRowsAreLeftOut
        // checks that a button with a mode does have it.
        QVERIFY(!panel.editor.rows.contains(QStringLiteral("sendPreview")));
        // Takes the item out of the editor before the panel and the local catalogue entry are torn
        // down.
        panel.editor.showItem(nullptr);
    }

    // The expected lists leave out the first card of the form, which the test cuts off before
    // comparing.
    void sectionsComeInFormOrder_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("push button binds its title")
            << "PushButton" << QStringList{"位置与尺寸", "常规", "操作与发送", "标题绑定"};
        QTest::newRow("label only receives") << "Label" << QStringList{"位置与尺寸", "常规", "接收与绑定"};
        QTest::newRow("hex card gets frame format")
            << "SerialConfigCard" << QStringList{"位置与尺寸", "常规", "帧格式"};
    }
    void sectionsComeInFormOrder()
    {
        QFETCH(QString, type);
        ItemFormPanel panel;
        // The hex parser is there for the serial card, whose row expects the frame format section.
        // The other types receive the key too, and their expected sections do not change for it.
        panel.show(type, {{"defaultParser", "hex"}});
        // With four cards in the form, mid(1) compares the last three; a missing, extra or swapped
        // section fails the row.
        QTEST(panel.sectionTitles().mid(1), "titles");
    }

    // The counterpart of the hex card in sectionsComeInFormOrder: a card that has a receive
    // template, or takes its parser from the project settings, must not offer its own frame
    // format.
    void cardsWithAReceiveTemplateHaveNoFrameSection()
    {
        ItemFormPanel panel;
        panel.show(QStringLiteral("SerialConfigCard"), {{"defaultParser", "line"}, {"receiveFrameTemplateId", "frame1"}});
        QVERIFY(!panel.sectionTitles().contains(QStringLiteral("帧格式")));
        panel.show(QStringLiteral("SerialConfigCard"), {{"defaultParser", "项目设置"}});
        QVERIFY(!panel.sectionTitles().contains(QStringLiteral("帧格式")));
    }

    // The button needs both conditions, the project parser and a scene, so each is taken away in
    // turn.
    void projectParserSettingsNeedAScene()
    {
        ItemFormPanel panel;
        panel.show(QStringLiteral("SerialConfigCard"), {{"defaultParser", "项目设置"}});
        QVERIFY(panel.editor.content->findChild<QAbstractButton *>(QStringLiteral("projectParserSettings")));
        panel.show(QStringLiteral("SerialConfigCard"), {{"defaultParser", "hex"}});
        // Checked straight after the switch without running the event loop, so the widgets of the
        // previous form must no longer be found under content by then.
        QVERIFY(!panel.editor.content->findChild<QAbstractButton *>(QStringLiteral("projectParserSettings")));
        // Clears the editor's pointer alone; panel.show still adds the new item to the panel's
        // scene.
        panel.editor.scene = nullptr;
        panel.show(QStringLiteral("SerialConfigCard"), {{"defaultParser", "项目设置"}});
        QVERIFY(!panel.editor.content->findChild<QAbstractButton *>(QStringLiteral("projectParserSettings")));
    }

    void pointMapImportNeedsProjectEdits()
    {
        ItemFormPanel panel;
        // An edit function that does nothing is enough: the row depends on apply being set, and
        // the import is not started here.
        panel.editor.edits.apply = [](const std::function<void(Project &)> &, const QString &) {};
        panel.show(QStringLiteral("SerialConfigCard"));
        QCOMPARE(panel.sectionOf(QStringLiteral("importModbusMap")), QStringLiteral("常规"));
    }

    // The button column holds an object name. It is empty for the options table, whose button is
    // reached through its row instead.
    void dialogButtonsCaptionTheStoredValue_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        // The blanks at both ends are trimmed before the text is measured. The remaining 17
        // characters exceed 14, so the first 13, "0x100-0x1FF,0", are kept and the ellipsis takes
        // the fourteenth place.
        QTest::newRow("long filter cut to 13 characters")
            << "CanConfigCard" << QJsonObject{{"canFilter", "  0x100-0x1FF,0x300  "}} << "editCanReceiveFilter"
            << QStringLiteral("编辑接收过滤 · 0x100-0x1FF,0…");
        // Exactly 14 characters, the longest text shown without a cut; together with the row above
        // it pins the limit from both sides.
        QTest::newRow("filter of 14 characters whole")
            << "CanConfigCard" << QJsonObject{{"canFilter", "0x100-0x1FF,0x"}} << "editCanReceiveFilter"
            << QStringLiteral("编辑接收过滤 · 0x100-0x1FF,0x");
        // A filter of blanks counts as none, so the caption ends in the plain ellipsis with no
        // value after it.
        QTest::newRow("no filter") << "CanConfigCard" << QJsonObject{{"canFilter", "   "}} << "editCanReceiveFilter"
                                   << QStringLiteral("编辑接收过滤…");
        // Three lines, of which the middle one holds just spaces, give a count of 2.
        QTest::newRow("initial mapping skips blank lines")
            << "CanConfigCard" << QJsonObject{{"canTxInitialState", "a=1\n  \nb=2"}} << "editCanInitialMapping"
            << QStringLiteral("编辑初值映射（2 条）…");
        QTest::newRow("empty initial mapping")
            << "CanConfigCard" << QJsonObject{{"canTxInitialState", ""}} << "editCanInitialMapping"
            << QStringLiteral("编辑初值映射…");
        // Comma, semicolon and line break all separate values. The double comma and the final line
        // break leave empty pieces that are not counted, so 1, 2 and 3 make three.
        QTest::newRow("slave values split at runs of separators")
            << "SerialConfigCard" << QJsonObject{{"slaveInit", "1,,2;3\n"}} << "editSlaveInitialValues"
            << QStringLiteral("编辑寄存器初始值（3 项）…");
        // Separators alone leave no value, and the caption then drops the count instead of showing
        // zero.
        QTest::newRow("no slave values") << "SerialConfigCard" << QJsonObject{{"slaveInit", ";;\n"}}
                                         << "editSlaveInitialValues" << QStringLiteral("编辑寄存器初始值…");
        QTest::newRow("enum display without table")
            << "NumericDisplay" << QJsonObject{{"enumTable", ""}} << "editEnumMapping" << QStringLiteral("编辑枚举…");
        QTest::newRow("enum display with table")
            << "NumericDisplay" << QJsonObject{{"enumTable", "modes"}} << "editEnumMapping"
            << QStringLiteral("编辑枚举 · modes");
        QTest::newRow("rows table counts its entries")
            << "ComboBox" << QJsonObject{{"options", QJsonArray{QJsonObject{{"label", "a"}}, QJsonObject{{"label", "b"}},
                                                                QJsonObject{{"label", "c"}}}}}
            << "" << QStringLiteral("编辑（3 项）");
    }
    void dialogButtonsCaptionTheStoredValue()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(QString, button);
        ItemFormPanel panel;
        panel.show(type, properties);
        QAbstractButton *found = nullptr;
        if (button.isEmpty()) {
            found = qobject_cast<QAbstractButton *>(panel.editor.rows.value(QStringLiteral("options")).second);
        } else {
            // Should several buttons share the name, the last one found is the one compared.
            for (auto *candidate : panel.editor.content->findChildren<LumoraQt::PushButton *>(button))
                found = candidate;
        }
        // Stops the test before a null button is dereferenced for its text.
        QVERIFY(found);
        QTEST(found->text(), "caption");
    }

    // Codes 1 to 4 read and label the value as a quantity; 5 writes one coil and labels it as a
    // state; 6 and 16 write registers and label it as a value. Code 0 means no function chosen,
    // which falls back to the write value label.
    void modbusValueLabelFollowsTheFunction_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("label");
        for (int code : {1, 2, 3, 4})
            QTest::addRow("read %d", code) << code << QStringLiteral("读取数量");
        QTest::newRow("single coil") << 5 << QStringLiteral("写入状态");
        QTest::newRow("single register") << 6 << QStringLiteral("写入值");
        QTest::newRow("several registers") << 16 << QStringLiteral("写入值");
        QTest::newRow("no function") << 0 << QStringLiteral("写入值");
    }
    void modbusValueLabelFollowsTheFunction()
    {
        QFETCH(int, code);
        QString function;
        // Finds the option text by its code, so the table stays valid if the wording of the
        // options changes. For code 0 the text stays empty.
        for (const QString &option : CommandEncoder::functionOptions({})) {
            if (code != 0 && CommandEncoder::functionCode(option) == code)
                function = option;
        }
        // A code without a matching option would otherwise be tested as an empty function and blur
        // the cause of the failure.
        QVERIFY(code == 0 || !function.isEmpty());
        // The label is checked twice, first from the function by itself and then as it appears in
        // the built form, so a failure shows which of the two is off.
        QTEST(modbusValueLabel(function), "label");

        ItemFormPanel panel;
        panel.show(QStringLiteral("PushButton"), {{"commandMode", "Modbus"}, {"mbFunc", function}});
        QTEST(panel.labelOf(QStringLiteral("mbValue")), "label");
    }

    // Uses the full option text as it is stored in mbFunc, without going through the list of
    // options.
    void singleCoilLabelNamesTheState() { QCOMPARE(modbusValueLabel(QStringLiteral("05 写单线圈")), QStringLiteral("写入状态")); }

    void enumTableChoicesListTheProjectTables()
    {
        ItemFormPanel panel;
        panel.project.enumTables.insert(QStringLiteral("modes"), QJsonObject());
        panel.project.enumTables.insert(QStringLiteral("alarms"), QJsonObject());
        panel.show(QStringLiteral("ComboBox"), {{"enumTable", "modes"}});
        auto *tables = panel.editor.content->findChild<LumoraQt::ComboBox *>(QStringLiteral("enumTableChoice"));
        QVERIFY(tables);
        // The entry for local options comes first, followed by the two project tables.
        QCOMPARE(tables->count(), 3);
        QCOMPARE(tables->itemText(0), QStringLiteral("本地选项"));
        QCOMPARE(tables->currentText(), QStringLiteral("modes"));
        auto *edit = panel.editor.content->findChild<LumoraQt::TransparentToolButton *>(QStringLiteral("editEnumMapping"));
        // The panel is not shown on screen in this test, so isVisible would be false for every
        // child. isHidden tells whether the button itself was hidden.
        QVERIFY(edit && !edit->isHidden());

        // The spy starts after the form is filled, so the count of 1 below belongs to the user's
        // choice alone.
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        tables->setCurrentIndex(0);
        // Choosing the first entry must leave the property reading as empty rather than holding
        // the caption of the entry.
        QCOMPARE(panel.editor.item->properties.value(QStringLiteral("enumTable")).toString(), QString());
        QCOMPARE(modified.size(), 1);
    }

    void withoutProjectTheProjectRowsAreLeftOut()
    {
        ItemFormPanel panel(false);
        panel.show(QStringLiteral("ComboBox"));
        auto *tables = panel.editor.content->findChild<LumoraQt::ComboBox *>(QStringLiteral("enumTableChoice"));
        QVERIFY(tables);
        // Without a project the choice keeps a single entry, and the edit button exists but is
        // hidden.
        QCOMPARE(tables->count(), 1);
        auto *edit = panel.editor.content->findChild<LumoraQt::TransparentToolButton *>(QStringLiteral("editEnumMapping"));
        QVERIFY(edit && edit->isHidden());
        panel.show(QStringLiteral("PushButton"), {{"commandMode", "Modbus"}});
        // These two rows need a project, while the command inputs and the preview below work from
        // the item and must remain.
        QVERIFY(!panel.editor.rows.contains(QStringLiteral("writeDevicePoint")));
        QVERIFY(!panel.editor.rows.contains(QStringLiteral("sendFrameField")));
        QVERIFY(panel.editor.rows.contains(QStringLiteral("commandInputs")));
        QVERIFY(panel.editor.rows.contains(QStringLiteral("sendPreview")));
    }

    void sendTemplateChoiceCommitsTheTemplateId()
    {
        ItemFormPanel panel;
        CanvasItem *button = panel.show(QStringLiteral("PushButton"), {{"commandMode", "HEX"}});
        // The row key sendTemplate differs from the property it writes, sendFrameTemplateId, so
        // searching for one name does not find the other.
        QCOMPARE(panel.sectionOf(QStringLiteral("sendTemplate")), QStringLiteral("操作与发送"));
        auto *templates = panel.editor.content->findChild<LumoraQt::ComboBox *>(QStringLiteral("sendTemplate"));
        QVERIFY(templates);
        QVERIFY(panel.editor.content->findChild<QAbstractButton *>(QStringLiteral("sendTemplate.manage")));
        QVERIFY(!panel.editor.content->findChild<QAbstractButton *>(QStringLiteral("chooseReceiveTemplateGroup")));
        // The rules already listed the own-settings entry; the project has no templates.
        QCOMPARE(templates->count(), 1);
        // The entry carries the id frameA as its data beside the caption "帧 A". Selecting it at
        // index 1 must store the data, not the caption.
        templates->addItem(QStringLiteral("帧 A"), QIcon(), QStringLiteral("frameA"));
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        templates->setCurrentIndex(1);
        QCOMPARE(button->properties.value(QStringLiteral("sendFrameTemplateId")).toString(), QStringLiteral("frameA"));
        // The first argument of modified names what changed: for this button it reads
        // property:pushbutton1:sendFrameTemplateId: with a closing colon.
        QCOMPARE(modified.last().first().toString(),
                 QStringLiteral("property:%1:sendFrameTemplateId:").arg(button->id));
    }

    void geometryBoxesOfAnArrangedChildAreFixed()
    {
        ItemFormPanel panel;
        CanvasItem *column = panel.make(QStringLiteral("VBoxLayout"), {}, QStringLiteral("column1"));
        panel.scene.addItem(column);
        CanvasItem *child = panel.make(QStringLiteral("PushButton"), {}, QStringLiteral("button1"));
        // The child enters the scene through its parent column, which makes it an arranged child;
        // it is not added to the scene by itself.
        column->addChild(child);
        panel.editor.showItem(child);
        // The box has no direct link to its label, so the form layout around it is asked. This
        // needs the box to be a field of that layout.
        auto *widthLabel = qobject_cast<QLabel *>(
            qobject_cast<QFormLayout *>(panel.editor.widthBox->parentWidget()->layout())->labelForField(panel.editor.widthBox));
        QVERIFY(widthLabel);
        QCOMPARE(widthLabel->text(), QStringLiteral("宽度（自动）"));
        QVERIFY(!panel.editor.widthBox->isEnabled());
        QVERIFY(!panel.editor.xBox->isEnabled());
        QVERIFY(!panel.editor.yBox->isEnabled());
        // The column decides position and width, but the height of a child remains the user's to
        // set.
        QVERIFY(panel.editor.heightBox->isEnabled());
    }

    void widthChangeResizesAndReportsTheBox()
    {
        ItemFormPanel panel;
        CanvasItem *button = panel.show(QStringLiteral("PushButton"));
        QVERIFY(panel.editor.xBox->isEnabled());
        // The minimum is rounded up, so a whole number in the box cannot fall below a fractional
        // minimum width: 59.2 would give 60.
        QCOMPARE(panel.editor.widthBox->minimum(), int(std::ceil(button->minimumWidth())));
        QCOMPARE(panel.editor.xBox->minimum(), -9999);
        QCOMPARE(panel.editor.heightBox->maximum(), 9999);
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);

        // The spin box raises the 0 to its minimum, so the item cannot be made narrower than it
        // allows.
        panel.editor.widthBox->setValue(0);
        QCOMPARE(panel.editor.widthBox->value(), int(std::ceil(button->minimumWidth())));
        // Drops any signal caused by the clamped value, so that the next count covers the change
        // to 210 alone.
        modified.clear();
        panel.editor.widthBox->setValue(210);
        QCOMPARE(button->itemSize.width(), 210.0);
        QCOMPARE(modified.size(), 1);
        // The key ends in the number of the box that changed: 2 for the width here and 1 for y
        // below.
        QCOMPARE(modified.first().first().toString(), QStringLiteral("geometry:%1:2").arg(button->id));

        panel.editor.yBox->setValue(33);
        QCOMPARE(button->pos().y(), 33.0);
        QCOMPARE(modified.last().first().toString(), QStringLiteral("geometry:%1:1").arg(button->id));

        // Filling the boxes from the item commits nothing.
        modified.clear();
        // Moves the item behind the editor's back; refreshGeometry then has to copy the position
        // into the boxes without treating it as an edit.
        button->setPos(5, 6);
        panel.editor.refreshGeometry();
        QCOMPARE(panel.editor.xBox->value(), 5);
        QCOMPARE(modified.size(), 0);
    }

    // An empty reason means the message text is not compared, as for the taken id, though the
    // message itself is still counted.
    void idEditRenamesOrRestores_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("messages");
        QTest::addColumn<QString>("reason");
        QTest::newRow("same id does nothing") << "pushbutton1" << "pushbutton1" << 0 << QString();
        QTest::newRow("empty id refused") << "" << "pushbutton1" << 1 << QStringLiteral("控件 ID 不能为空");
        QTest::newRow("taken id refused") << "label1" << "pushbutton1" << 1 << QString();
        QTest::newRow("new id renames") << "startButton" << "startButton" << 0 << QString();
    }
    void idEditRenamesOrRestores()
    {
        QFETCH(QString, typed);
        QFETCH(QString, id);
        QFETCH(int, messages);
        QFETCH(QString, reason);
        ItemFormPanel panel;
        // Gives the scene an item with the id label1, which the "taken id refused" row types in.
        panel.scene.addItem(panel.make(QStringLiteral("Label"), {}));
        CanvasItem *button = panel.show(QStringLiteral("PushButton"));
        auto *edit = panel.editor.content->findChild<LumoraQt::LineEdit *>(QStringLiteral("widgetIdEdit"));
        QVERIFY(edit);
        QCOMPARE(edit->text(), QStringLiteral("pushbutton1"));
        QSignalSpy message(&panel.editor, &PropertyEditor::message);
        edit->setText(typed);
        // setText does not emit editingFinished, so the signal is sent by hand to trigger the
        // commit.
        Q_EMIT edit->editingFinished();
        QCOMPARE(button->id, id);
        QCOMPARE(message.size(), messages);
        if (messages > 0) {
            QCOMPARE(message.first().at(0).toString(), QStringLiteral("无法重命名"));
            if (!reason.isEmpty())
                QCOMPARE(message.first().at(1).toString(), reason);
            // The message carries a title, a reason and a flag, which must be set for a refused
            // rename.
            QVERIFY(message.first().at(2).toBool());
            // After a refusal the field must show the old id again, or it would disagree with the
            // item.
            QCOMPARE(edit->text(), QStringLiteral("pushbutton1"));
        } else {
            QCOMPARE(edit->text(), id);
        }
    }

    void idEditWithoutSceneRestores()
    {
        ItemFormPanel panel;
        CanvasItem *button = panel.show(QStringLiteral("PushButton"));
        // Cleared after the form is built, so the id field exists but has no scene to rename in.
        // That counts as a refusal: one message, and both the id and the text stay as they were.
        panel.editor.scene = nullptr;
        auto *edit = panel.editor.content->findChild<LumoraQt::LineEdit *>(QStringLiteral("widgetIdEdit"));
        QSignalSpy message(&panel.editor, &PropertyEditor::message);
        edit->setText(QStringLiteral("other"));
        Q_EMIT edit->editingFinished();
        QCOMPARE(button->id, QStringLiteral("pushbutton1"));
        QCOMPARE(message.size(), 1);
        QCOMPARE(edit->text(), QStringLiteral("pushbutton1"));
    }

    // Writes item_form_<type>_<theme>.png into the build folder for a look.
    void formsRenderInBothThemes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::newRow("PushButton") << "PushButton" << QJsonObject{{"commandMode", "Modbus"}, {"mbFunc", "05 写单线圈"}};
        // The minimum 9 lies above the maximum 1, so the picture shows the form with a
        // contradictory range. The gauge below does the same with two equal limits.
        QTest::newRow("LineEdit") << "LineEdit" << QJsonObject{{"inputType", "integer"}, {"inputMin", "9"}, {"inputMax", "1"}};
        QTest::newRow("PressureGauge") << "PressureGauge" << QJsonObject{{"showLimits", true}, {"lowLimit", 1}, {"highLimit", 1}};
        QTest::newRow("CanConfigCard") << "CanConfigCard" << QJsonObject{{"canFilter", "0x100-0x1FF,0x300"}};
    }
    void formsRenderInBothThemes()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        // The theme is set before the panel is built, and each theme gets a new panel, so no
        // widget carries over from the other one.
        for (const auto theme : {LumoraQt::Theme::Light, LumoraQt::Theme::Dark}) {
            LumoraQt::ThemeManager::instance()->setTheme(theme);
            ItemFormPanel panel;
            panel.show(type, properties);
            panel.editor.resize(380, 1400);
            panel.editor.show();
            // Rendering waits until the window is exposed; the short wait after it lets pending
            // layout and paint events run.
            QVERIFY(QTest::qWaitForWindowExposed(&panel.editor));
            QTest::qWait(20);
            // The form is see-through; put it on the window colour of its theme.
            QWidget *form = panel.editor.widget();
            // The picture has the size of the whole form, not of the editor around it. A new image
            // holds undefined pixels, so it must be filled before the form is drawn over it.
            QImage image(form->size(), QImage::Format_ARGB32);
            image.fill(theme == LumoraQt::Theme::Dark ? QColor(0x20, 0x20, 0x20) : QColor(0xF3, 0xF3, 0xF3));
            form->render(&image);
            const QString name = QStringLiteral("item_form_%1_%2.png")
                                     .arg(type, theme == LumoraQt::Theme::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
            // Saving is the one thing checked about a picture; its content is not compared. Files
            // go to the current directory and replace those of an earlier run.
            QVERIFY(image.save(QDir::current().filePath(name)));
        }
    }
};

TMSL_TEST_MAIN(TestPropertyItemForm)
#include "tst_property_item_form.moc"
