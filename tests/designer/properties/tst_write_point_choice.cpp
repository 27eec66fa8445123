// The write point chooser over a project with Modbus and S7 points: point labels, which points
// each command mode lists, a stored point that can no longer be written, where a write goes, and
// the searchable drop-down of the point combo box.
#include "designer/properties/write_point_choice.h"

#include "core/document/project.h"
#include "kit/edit/line_edit.h"
#include "kit/theme.h"
#include "tests/designer/properties/route_cards_fixture.h"
#include "tests/designer/support/combo_items.h"
#include "tests/support/test_main.h"
#include "widgets/ui_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The manual entry opens each expected list. The rows that expect it to be the selected one give
// an empty string as the value.
const QString kManualAddress = QStringLiteral("手动填写地址");

// The points differ in what keeps them in or out of a list. temp and pressure are Modbus points
// without an access mark, flow carries mbAccess R, marker sits at M0.0, input at I0.0, and
// setpoint has no binding. Their order counts too: the Modbus lists expect temp before pressure.
Project pointProject()
{
    Project project;
    project.widgets = QJsonArray{
        objectFromJson(R"({"id": "srv", "type": "TcpConfigCard", "properties": {"defaultParser": "modbus_tcp"}})"),
        objectFromJson(R"({"id": "plc", "type": "S7ConfigCard", "properties": {}})"),
        objectFromJson(R"({"id": "mq", "type": "MqttConfigCard", "properties": {"defaultParser": "modbus", "defaultPublish": "plant/cmd"}})")};
    // The blanks around " Boiler " and " °C " are stored as they stand. The list rows expect "temp
    // ·  Boiler (°C)", so labels have to be trimmed in the list and not just in the label test.
    project.logic = objectFromJson(R"({"points": [
        {"name": "temp", "group": " Boiler ", "unit": " °C ", "binding": {"parseMode": "Modbus", "sourceCardId": "srv", "mbRegIndex": 100}},
        {"name": "flow", "binding": {"parseMode": "Modbus", "sourceCardId": "srv", "mbRegIndex": 7, "mbAccess": "R"}},
        {"name": "marker", "binding": {"parseMode": "S7", "sourceCardId": "plc", "s7": {"address": "M0.0", "dataType": "BOOL"}}},
        {"name": "input", "binding": {"parseMode": "S7", "sourceCardId": "plc", "s7": {"address": "I0.0", "dataType": "BOOL"}}},
        {"name": "pressure", "group": "Pump", "unit": "bar", "binding": {"parseMode": "Modbus", "sourceCardId": "srv", "mbRegIndex": 200}},
        {"name": "setpoint", "initialValue": 1}
    ]})");
    return project;
}

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data supplies the rows of the slot
// with the same name. As the class with Q_OBJECT is defined in a .cpp file, the .moc include at
// the end is needed to link it.
class TestWritePointChoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pointLabelsJoinNameGroupAndUnit_data()
    {
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<QString>("label");
        QTest::newRow("group and unit") << QByteArray(R"({"name": "t", "group": "Boiler", "unit": "°C"})")
                                        << QStringLiteral("t  ·  Boiler (°C)");
        QTest::newRow("unit alone") << QByteArray(R"({"name": "t", "unit": "bar"})") << QStringLiteral("t (bar)");
        // The text is trimmed before it is tested for being empty: "  G " becomes "G", and a unit
        // of two blanks must not leave an empty pair of brackets.
        QTest::newRow("blanks dropped") << QByteArray(R"({"name": "t", "group": "  G ", "unit": "  "})")
                                        << QStringLiteral("t  ·  G");
        QTest::newRow("name only") << QByteArray(R"({"name": "t"})") << QStringLiteral("t");
    }
    void pointLabelsJoinNameGroupAndUnit()
    {
        QFETCH(QByteArray, point);
        // QTEST compares with the "label" column of the running row, so that column needs no
        // QFETCH.
        QTEST(pointChoiceLabel(objectFromJson(point)), "label");
    }

    void eachModeListsThePointsItCanWrite_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("selected");
        QTest::newRow("text mode") << QByteArray(R"({"commandMode": "文本"})") << QStringList{kManualAddress} << QString();
        // temp exists and could be written in Modbus mode, yet here it is neither listed nor kept
        // as an unavailable entry. The stored name counts only in a mode that works with points.
        QTest::newRow("HEX mode keeps only the manual entry")
            << QByteArray(R"({"commandMode": "HEX", "mbWritePoint": "temp"})") << QStringList{kManualAddress} << QString();
        // flow is left out for its mbAccess R, marker and input for being S7 points, and setpoint
        // for having no binding. That leaves two of the six points after the manual entry.
        QTest::newRow("Modbus")
            << QByteArray(R"({"commandMode": "Modbus", "mbWritePoint": "pressure"})")
            << QStringList{kManualAddress, QStringLiteral("temp  ·  Boiler (°C)"), QStringLiteral("pressure  ·  Pump (bar)")}
            << QStringLiteral("pressure");
        // Only marker remains of the two S7 points: M0.0 is offered as a target, the input address
        // I0.0 is not.
        QTest::newRow("S7") << QByteArray(R"({"commandMode": "S7"})") << QStringList{kManualAddress, QStringLiteral("marker")}
                            << QString();
        // A stored name that matches no point is added at the end with a suffix. The suffix
        // belongs to the text only; the value stays the plain "gone", so filling the box does not
        // alter what is stored.
        QTest::newRow("a deleted point stays selectable")
            << QByteArray(R"({"commandMode": "Modbus", "mbWritePoint": "gone"})")
            << QStringList{kManualAddress, QStringLiteral("temp  ·  Boiler (°C)"), QStringLiteral("pressure  ·  Pump (bar)"),
                           QStringLiteral("gone（当前模式不可用）")}
            << QStringLiteral("gone");
        QTest::newRow("a read-only point stays selectable")
            << QByteArray(R"({"commandMode": "Modbus", "mbWritePoint": "flow"})")
            << QStringList{kManualAddress, QStringLiteral("temp  ·  Boiler (°C)"), QStringLiteral("pressure  ·  Pump (bar)"),
                           QStringLiteral("flow（当前模式不可用）")}
            << QStringLiteral("flow");
        QTest::newRow("command inputs do not matter")
            << QByteArray(R"({"commandMode": "S7", "commandInputs": [{"inputId": "x"}], "s7WritePoint": "marker"})")
            << QStringList{kManualAddress, QStringLiteral("marker")} << QStringLiteral("marker");
    }
    void eachModeListsThePointsItCanWrite()
    {
        QFETCH(QByteArray, properties);
        const Project project = pointProject();
        LumoraQt::ComboBox box;
        // The spy is connected before the fill so that it would catch a change caused by the fill
        // itself. A count of zero would also come from a box whose signals stayed blocked, which
        // is why signalsBlocked is checked as well.
        QSignalSpy changes(&box, &LumoraQt::ComboBox::currentIndexChanged);
        fillWritePointChoices(&box, project, project.widgets, objectFromJson(properties), QStringLiteral("PushButton"));
        QTEST(itemTexts(&box), "texts");
        QTEST(selectedValue(&box), "selected");
        QCOMPARE(changes.count(), 0);
        QVERIFY(!box.signalsBlocked());
        // Every entry stays selectable, the unavailable one included.
        for (const LumoraQt::ComboItem &item : box.items())
            QVERIFY(item.isEnabled);
    }

    void aModbusWidgetWithoutPointsGetsOnlyTheManualEntry()
    {
        Project project = pointProject();
        project.logic = QJsonObject();
        LumoraQt::ComboBox box;
        // The old item shows that a fill replaces the content of the box and does not append to
        // it. The empty logic object above has no "points" key at all, which must read as an empty
        // list.
        box.addItem(QStringLiteral("stale"));
        fillWritePointChoices(&box, project, project.widgets, objectFromJson(R"({"commandMode": "Modbus"})"),
                              QStringLiteral("PushButton"));
        QCOMPARE(itemTexts(&box), QStringList{kManualAddress});
    }

    void writeTargetsNameTheConnection()
    {
        const Project project = pointProject();
        // A Modbus point written through the MQTT card goes to its publish topic, whatever the
        // widget's endpoint says.
        const QString viaMqtt = writePointTargetText(
            project, project.widgets,
            objectFromJson(R"({"commandTargetId": "mq", "commandEndpoint": "elsewhere", "mbSlave": 3})"), QStringLiteral("temp"));
        QVERIFY2(viaMqtt.contains(QStringLiteral("plant/cmd")), qPrintable(viaMqtt));
        QVERIFY2(!viaMqtt.contains(QStringLiteral("elsewhere")), qPrintable(viaMqtt));
        // The text starts with the target id, the topic and the protocol and ends with the slave
        // number. The part between them is not pinned down here.
        QVERIFY2(viaMqtt.startsWith(QStringLiteral("mq · plant/cmd · Modbus · ")), qPrintable(viaMqtt));
        QVERIFY2(viaMqtt.endsWith(QStringLiteral(" · 从站 3")), qPrintable(viaMqtt));

        const QString viaTcp = writePointTargetText(
            project, project.widgets, objectFromJson(R"({"commandTargetId": "srv", "commandEndpoint": "10.1.1.1:502"})"),
            QStringLiteral("temp"));
        QVERIFY2(viaTcp.contains(QStringLiteral("10.1.1.1:502")), qPrintable(viaTcp));

        // Without a target no widget is the target, not even an MQTT card that lacks an id.
        const QJsonArray idless{objectFromJson(R"({"type": "MqttConfigCard", "properties": {"defaultPublish": "x/y"}})")};
        // Both the target id of the widget and the id of the card are empty, so a bare comparison
        // of ids would match them and show the topic x/y. The widget's own endpoint has to appear
        // instead.
        const QString untargeted = writePointTargetText(
            project, idless, objectFromJson(R"({"commandEndpoint": "10.2.2.2:502"})"), QStringLiteral("temp"));
        QVERIFY2(untargeted.startsWith(QStringLiteral("自动匹配唯一连接 · 10.2.2.2:502 · Modbus · ")), qPrintable(untargeted));

        // Only Modbus points look at an MQTT target's topic.
        const QString s7 = writePointTargetText(project, project.widgets,
                                                objectFromJson(R"({"commandTargetId": "plc", "mbSlave": 4})"),
                                                QStringLiteral("marker"));
        // The whole text is compared, which also shows that the mbSlave 4 of the widget is left
        // out for an S7 point.
        QCOMPARE(s7, QStringLiteral("plc · S7 · M0.0 · BOOL"));

        // A missing point describes only what the widget gives; nothing breaks.
        const QString missing = writePointTargetText(project, project.widgets, QJsonObject(), QStringLiteral("nope"));
        QVERIFY(!missing.isNull());
    }

    void theSearchFieldFiltersRowsAndTheCurrentEntryIsTheDefault()
    {
        const Project project = pointProject();
        QWidget window;
        // The window owns the box and deletes it at the end of the test.
        auto *box = new PointChoiceBox(&window);
        box->resize(320, 33);
        window.resize(400, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        fillWritePointChoices(box, project, project.widgets,
                              objectFromJson(R"({"commandMode": "Modbus", "mbWritePoint": "temp"})"),
                              QStringLiteral("PushButton"));
        // Index 0 is the manual entry, so temp, the first writable point, is at 1.
        QCOMPARE(box->currentIndex(), 1);

        box->showComboMenu();
        LumoraQt::ComboBoxMenu *menu = box->dropMenu();
        QVERIFY(menu);
        auto *search = menu->findChild<LumoraQt::LineEdit *>(QStringLiteral("pointChoiceSearch"));
        QVERIFY(search);
        QCOMPARE(search->placeholderText(), QStringLiteral("搜索点名或分类"));
        QVERIFY(search->width() >= box->width());
        QListWidget *view = menu->view();
        // Four rows: the search field, the manual entry, temp and pressure.
        QCOMPARE(view->count(), 4);
        // The search row comes first, so the current entry sits one row further down.
        QTRY_VERIFY(search->hasFocus());
        QTRY_COMPARE(view->currentRow(), 2);

        // The blanks and the capitals must not matter: "  PUMP " finds "pressure  ·  Pump (bar)"
        // in row 3 by its group. Row 0 holds the search field and has to stay visible, or the
        // filter could no longer be changed.
        search->setText(QStringLiteral("  PUMP "));
        QVERIFY(!view->item(0)->isHidden());
        QVERIFY(view->item(1)->isHidden());
        QVERIFY(view->item(2)->isHidden());
        QVERIFY(!view->item(3)->isHidden());

        // Row 2 was hidden by the search before and must come back, so each search looks at all
        // rows and not just at those still visible.
        search->setText(QStringLiteral("boiler"));
        QVERIFY(!view->item(2)->isHidden());
        QVERIFY(view->item(3)->isHidden());

        search->setText(QString());
        for (int row = 0; row < view->count(); ++row)
            QVERIFY(!view->item(row)->isHidden());

        // The QPointer turns null when the menu is deleted. The check retries because the deletion
        // may come only after closeComboMenu has returned.
        const QPointer<LumoraQt::ComboBoxMenu> guarded(menu);
        box->closeComboMenu();
        QTRY_VERIFY(!guarded);
    }

    void searchMenuPicturesInBothThemes()
    {
        const Project project = pointProject();
        const QDir folder(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        for (const LumoraQt::Theme theme : {LumoraQt::Theme::Light, LumoraQt::Theme::Dark}) {
            LumoraQt::ThemeManager::instance()->setTheme(theme);
            QWidget window;
            window.resize(420, 300);
            auto *box = new PointChoiceBox(&window);
            box->setGeometry(10, 10, 300, 33);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            fillWritePointChoices(box, project, project.widgets,
                                  objectFromJson(R"({"commandMode": "Modbus", "mbWritePoint": "gone"})"),
                                  QStringLiteral("PushButton"));
            box->showComboMenu();
            // The box lives in a window that ends with this pass of the loop, so the test waits
            // for the menu to be gone before the next theme begins.
            const QPointer<LumoraQt::ComboBoxMenu> menu(box->dropMenu());
            QVERIFY(menu);
            // The filter is set before the picture is taken, so the picture shows a searched list
            // with "gone" as the stored point.
            menu->findChild<LumoraQt::LineEdit *>(QStringLiteral("pointChoiceSearch"))->setText(QStringLiteral("p"));
            QTest::qWait(400);
            const QString name = theme == LumoraQt::Theme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
            QVERIFY(menu->grab().save(folder.filePath(QStringLiteral("point_choice_menu-%1.png").arg(name))));
            box->closeComboMenu();
            QTRY_VERIFY(!menu);
        }
        // The theme manager is one instance for the whole process, so the theme is put back for
        // whatever runs next.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
    }
};

TMSL_TEST_MAIN(TestWritePointChoice)
#include "tst_write_point_choice.moc"
