/*
 * Shows data tables and Modbus slave tables, first running and then as design faces. The running
 * ones sit on a runtime surface whose hub is given a live slave and four made-up messages, so the
 * surface must be built before either is added. The design faces are built straight from the
 * factory and told what card to show. Both parts take their register contents from the same slave
 * card properties, which keeps their values comparable.
 */
#include "gallery_pages.h"

#include "comm/comm_hub.h"
#include "comm/modbus/modbus_slave.h"
#include "core/document/project.h"
#include "core/pointmap/modbus_map.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "widgets/tables/data_table.h"
#include "widgets/tables/modbus_slave_table.h"
#include "widgets/widget_factory.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

namespace tmsl::gallery {

namespace {

QJsonObject tableNode(const QString &id, const QString &type, int x, int y, int w, int h,
                      const QJsonObject &properties)
{
    return QJsonObject{{"id", id},
                       {"type", type},
                       {"geometry", QJsonObject{{"x", x}, {"y", y}, {"w", w}, {"h", h}}},
                       {"properties", properties}};
}

// Builds a message from field and value pairs. A field that is left out is simply absent, which
// the second record below uses to show a row without a note.
Message record(std::initializer_list<std::pair<QString, QVariant>> pairs)
{
    Message message;
    for (const auto &[key, value] : pairs)
        message.insert(key, value);
    return message;
}

// Without a label argument the column carries an empty label, as the "@time" column does.
QJsonObject column(const QString &field, const QString &label = {})
{
    return QJsonObject{{"field", field}, {"label", label}};
}

// A float32 with a unit at hr 2, a scaled word at hr 5 and a bit at hr 6.
QString writeGalleryMap(const QTemporaryDir &dir)
{
    ModbusMap map;
    map.device.name = QStringLiteral("泵站");
    ModbusMapPoint temperature;
    temperature.key = QStringLiteral("t");
    temperature.name = QStringLiteral("出口温度");
    temperature.address = 2;
    // A float32 takes two 16-bit registers, so this point covers hr 2 and hr 3.
    temperature.dataType = QStringLiteral("float32");
    temperature.unit = QStringLiteral("°C");
    map.points.append(temperature);
    ModbusMapPoint pressure;
    pressure.key = QStringLiteral("p");
    pressure.name = QStringLiteral("压力");
    pressure.address = 5;
    // The start value 152 in hr 5 becomes 152 × 0.01 = 1.52 MPa, which is why two decimals are
    // asked for.
    pressure.scale = 0.01;
    pressure.decimals = 2;
    pressure.unit = QStringLiteral("MPa");
    map.points.append(pressure);
    ModbusMapPoint valve;
    valve.key = QStringLiteral("v");
    valve.name = QStringLiteral("阀门开");
    valve.address = 6;
    // Picks bit 0 out of the word at hr 6. The start value 1 has that bit set, so the point reads
    // true.
    valve.bit = 0;
    valve.dataType = QStringLiteral("bool");
    map.points.append(valve);
    map.save(dir.filePath(QStringLiteral("pump.mbmap.json")));
    // Returns the bare file name, not the full path. The tables get the directory separately, as
    // the last argument of the factory call.
    return QStringLiteral("pump.mbmap.json");
}

QJsonObject slaveCardProperties(const QString &mapFile)
{
    // The word 16844 in hr 2 is 0x41CC. With hr 3 at zero and the high word first, the float is
    // 0x41CC0000, or 25.5. The value 65535 in hr 9 is the largest a register can hold.
    return QJsonObject{{"slaveHrStart", 0},    {"slaveHrCount", 12},
                       {"slaveCoStart", 0},    {"slaveCoCount", 8},
                       {"slaveInit", "hr2=16844\nhr5=152\nhr6=1\nhr9=65535\nco1=1"},
                       {"modbusMapFile", mapFile}};
}

} // namespace

QWidget *dataTablesPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);

    // Running faces: the latest frame and row recording with their tool bars, and a slave table
    // bound to a live slave. Every table is tall enough for all its rows, or for six of the slave's.
    auto *surface = new RuntimeSurface(page);
    Project project;
    project.canvasWidth = 1100;
    project.canvasHeight = 370;
    project.widgets = QJsonArray{
        tableNode("latest", "DataTable", 0, 0, 300, 360, {}),
        tableNode("rows", "DataTable", 310, 0, 500, 360,
                  {{"recordMode", "逐行记录"},
                   {"recordColumns", QJsonArray{column("@time"), column("temp", "温度"), column("hum", "湿度 %"),
                                                column("note", "备注")}}}),
        tableNode("slave", "ModbusSlaveTable", 820, 0, 270, 360, {{"sourceCardId", "pump"}, {"displayFormat", "十六进制"}}),
    };
    surface->build(project, true);
    ModbusSlave::Settings settings;
    // The live slave is built from the card properties without a point map, so its table shows
    // plain registers.
    auto *slave = new ModbusSlave(settings, ModbusSlaveStore::fromProperties(slaveCardProperties({})), page);
    // The name must equal the table's sourceCardId, "pump", because that is how the table refers
    // to its slave.
    surface->context()->hub()->addModbusSlave(slave, QStringLiteral("pump"));
    CommHub *hub = surface->context()->hub();
    // The records differ on purpose: whole and fractional numbers, a missing note, a note too long
    // for its column and one containing a comma.
    Q_EMIT hub->messageReceived(record({{"temp", 21.5}, {"hum", 40}, {"note", "开机"}}), DataSource());
    Q_EMIT hub->messageReceived(record({{"temp", 22.25}, {"hum", 41}}), DataSource());
    Q_EMIT hub->messageReceived(
        record({{"temp", 23}, {"hum", 43}, {"note", "长备注：第二台泵切换到自动运行，等待压力稳定"}}), DataSource());
    Q_EMIT hub->messageReceived(record({{"temp", 23.5}, {"hum", 44}, {"note", "ok, stable"}}), DataSource());
    surface->move(10, 10);
    surface->resize(1100, 370);

    // Design faces: the slave table with and without a point map, the no-slave row and the
    // placeholder of row recording without a data column.
    static QTemporaryDir assets;
    // The directory is static, so the map file stays on disk after the page is returned and goes
    // away when the program ends.
    const QString mapFile = writeGalleryMap(assets);
    // One design face: the map file for its card, whether there is a card at all, whether the
    // source is ambiguous, and the x position.
    struct Face {
        QString mapFile;
        bool card;
        bool ambiguous;
        int x;
    };
    const Face faces[] = {{mapFile, true, false, 10}, {QString(), true, false, 330}, {QString(), false, true, 560},
                          {QString(), false, false, 790}};
    for (const Face &face : faces) {
        auto *table = qobject_cast<ModbusSlaveTableWidget *>(
            buildHmiWidget(QStringLiteral("ModbusSlaveTable"), {}, page, assets.path()));
        const QJsonObject card = slaveCardProperties(face.mapFile);
        // A null card stands for no slave. The last two faces both pass it and differ only in the
        // ambiguous flag.
        table->showDesign(face.card ? &card : nullptr, face.ambiguous, false);
        // Only the face with the point map, at x = 10, is wider. It ends at 320, just before the
        // next one at 330; the others are 220 wide and placed 230 apart.
        table->setFixedSize(face.x == 10 ? 310 : 220, 300);
        table->move(face.x, 400);
    }
    // The time column alone carries no data field, which is what brings up the placeholder.
    const QJsonObject onlyTime{{"recordMode", "逐行记录"}, {"recordColumns", QJsonArray{column("@time")}}};
    HmiWidget *placeholder = buildHmiWidget(QStringLiteral("DataTable"), onlyTime, page, {});
    placeholder->setFixedSize(300, 120);
    placeholder->move(10, 720);
    page->resize(1120, 860);
    return page;
}

} // namespace tmsl::gallery
