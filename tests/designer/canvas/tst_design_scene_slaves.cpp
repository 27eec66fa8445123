/*
 * Checks which slave card a Modbus slave table previews on the canvas, and when that preview is
 * refreshed. The tests load card nodes and one table node into a DesignScene, and slaveTableShows
 * turns the table's state into one string, either the preview's initial values or a notice. A card
 * qualifies by its role and its parser, which may defer to the project's parser; the table's
 * source and endpoint then narrow the choice.
 */
#include "designer/canvas/design_scene.h"

#include "designer/canvas/canvas_item.h"
#include "widgets/tables/modbus_slave_table.h"

#include "kit/view/item_views.h"
#include <QTableWidgetItem>

#include "tests/designer/canvas/canvas_fixture.h"
#include "tests/designer/canvas/design_scene_fixture.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A card node; slaveInit tells the previews apart.
QJsonObject slaveCardNode(const QString &type, const QString &id, const QString &role, const QString &parser)
{
    // The value is the length of the id times 11, so s gives hr0=11 and tcp gives hr0=33. Two
    // cards in one scene need ids of different lengths to be told apart.
    QJsonObject properties{{"modbusRole", role}, {"slaveInit", QStringLiteral("hr0=%1").arg(id.size() * 11)}};
    // A null parser leaves the property out, while an empty one is stored as an empty string.
    if (!parser.isNull())
        properties.insert(QStringLiteral("defaultParser"), parser);
    return QJsonObject{{"id", id}, {"type", type}, {"properties", properties},
                       {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 300}, {"h", 200}}}};
}

QJsonObject slaveTableNode(const QString &source, const QString &endpoint)
{
    return QJsonObject{{"id", "table"},
                       {"type", "ModbusSlaveTable"},
                       {"properties", QJsonObject{{"sourceCardId", source}, {"sourceEndpoint", endpoint}}}};
}

// What the table shows: the preview's initial values, or its notice.
QString slaveTableShows(DesignScene &scene)
{
    // The scene must hold an item with the id table, as the result of findItem is used directly.
    auto *table = qobject_cast<ModbusSlaveTableWidget *>(scene.findItem(QStringLiteral("table"))->hostedWidget());
    if (!table)
        return QStringLiteral("no table");
    // A store means that a card is being previewed; without one the notice is read from the first
    // cell.
    if (table->store())
        return QStringLiteral("preview ") + table->initialValues();
    const QTableWidgetItem *cell = table->tableView()->item(0, 0);
    return cell ? cell->text() : QString();
}

} // namespace

class TstDesignSceneSlaves : public QObject {
    Q_OBJECT

    std::unique_ptr<CanvasFactoryScope> factory;

private Q_SLOTS:
    void initTestCase() { factory = std::make_unique<CanvasFactoryScope>(); }
    void cleanupTestCase() { factory.reset(); }

    void slaveTablePreviewsItsOneSlaveCard_data()
    {
        QTest::addColumn<QJsonArray>("cards");
        QTest::addColumn<QString>("projectParser");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("shows");
        const QString slave = QStringLiteral("从站");
        const QString none = QStringLiteral("没有从站链路卡片");
        const QString ambiguous = QStringLiteral("请选择一个从站连接");
        const QJsonObject serial = slaveCardNode("SerialConfigCard", "s", slave, "modbus");
        const QJsonObject tcp = slaveCardNode("TcpConfigCard", "tcp", slave, "modbus_tcp");
        QTest::newRow("one serial slave") << QJsonArray{serial} << "line" << "" << "" << "preview hr0=11";
        QTest::newRow("udp slave") << QJsonArray{slaveCardNode("UdpConfigCard", "u", slave, "modbus")} << "line" << ""
                                   << "" << "preview hr0=11";
        // 项目设置 makes the card defer to the project's parser, so the same card counts under modbus
        // and drops out under line. An empty parser defers in the same way.
        QTest::newRow("project parser modbus counts")
            << QJsonArray{slaveCardNode("SerialConfigCard", "s", slave, "项目设置")} << "modbus" << "" << "" << "preview hr0=11";
        QTest::newRow("project parser line does not")
            << QJsonArray{slaveCardNode("SerialConfigCard", "s", slave, "项目设置")} << "line" << "" << "" << none;
        QTest::newRow("empty parser follows the project")
            << QJsonArray{slaveCardNode("TcpConfigCard", "tcp", slave, "")} << "modbus_tcp" << "" << "" << "preview hr0=33";
        QTest::newRow("master role") << QJsonArray{slaveCardNode("SerialConfigCard", "s", "主站", "modbus")} << "line"
                                     << "" << "" << none;
        // The card's own parser wins: line rules it out although the project is set to modbus.
        QTest::newRow("other parser") << QJsonArray{slaveCardNode("SerialConfigCard", "s", slave, "line")} << "modbus"
                                      << "" << "" << none;
        // With two slave cards the table does not simply take the first but asks for a choice.
        // "@all" singles out no card and ends the same way.
        QTest::newRow("two slaves, no source") << QJsonArray{serial, tcp} << "line" << "" << "" << ambiguous;
        QTest::newRow("two slaves, broadcast") << QJsonArray{serial, tcp} << "line" << "@all" << "" << ambiguous;
        QTest::newRow("source names one") << QJsonArray{serial, tcp} << "line" << "tcp" << "" << "preview hr0=33";
        // A source that matches no card does not fall back to the slaves that do exist.
        QTest::newRow("source names none") << QJsonArray{serial, tcp} << "line" << "gone" << "" << none;
        // The source names a valid slave, yet a set endpoint is enough to rule out the preview.
        QTest::newRow("endpoint set") << QJsonArray{serial} << "line" << "s" << "ch1" << none;
        QTest::newRow("no cards") << QJsonArray{} << "modbus" << "" << "" << none;
    }
    void slaveTablePreviewsItsOneSlaveCard()
    {
        QFETCH(QJsonArray, cards);
        QFETCH(QString, projectParser);
        QFETCH(QString, source);
        QFETCH(QString, endpoint);
        QFETCH(QString, shows);
        DesignScene scene;
        // Set before loading, so the table's first preview is already chosen with this parser.
        scene.setProjectParser(projectParser);
        QJsonArray widgets = cards;
        widgets.append(slaveTableNode(source, endpoint));
        QVERIFY(scene.loadWidgets(widgets));
        QCOMPARE(slaveTableShows(scene), shows);
    }

    void previewsFollowEditsAndParserChangesOnly()
    {
        DesignScene scene;
        // The card defers to the project's parser, which has not been set, so it does not qualify
        // yet.
        QVERIFY(scene.loadWidgets(QJsonArray{slaveCardNode("SerialConfigCard", "s", "从站", "项目设置"), slaveTableNode("", "")}));
        QCOMPARE(slaveTableShows(scene), QStringLiteral("没有从站链路卡片"));
        // A parser that really changes refreshes the table at once, with no edit needed.
        scene.setProjectParser(QStringLiteral("modbus"));
        QCOMPARE(slaveTableShows(scene), QStringLiteral("preview hr0=11"));

        // An unchanged parser refreshes nothing: a card edit stays unseen until the next edit.
        CanvasItem *card = scene.findItem(QStringLiteral("s"));
        card->setPropertyValue(QStringLiteral("slaveInit"), QStringLiteral("hr0=7"));
        scene.setProjectParser(QStringLiteral("modbus"));
        QCOMPARE(slaveTableShows(scene), QStringLiteral("preview hr0=11"));
        // Emitting modified by hand stands for the next edit and makes the scene read the card
        // again, which brings in hr0=7.
        Q_EMIT scene.modified(QString());
        QCOMPARE(slaveTableShows(scene), QStringLiteral("preview hr0=7"));
    }
};

TMSL_TEST_MAIN(TstDesignSceneSlaves)
#include "tst_design_scene_slaves.moc"
