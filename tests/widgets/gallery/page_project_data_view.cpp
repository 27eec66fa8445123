/*
 * Takes a picture of the project data monitor with points in different states. A local data store
 * is configured from JSON, given two samples and evaluated, and then the monitor is opened on it.
 * The monitor is found again among the top-level windows, grabbed into a label and closed while
 * the store still exists.
 */
#include "gallery_pages.h"

#include "runtime/project_data.h"
#include "widgets/project_data_view.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tmsl::gallery {

QWidget *projectDataViewPage()
{
    const QJsonObject logic = QJsonDocument::fromJson(R"({"points": [
        {"name": "pump_pressure_setpoint", "initialValue": 3.5, "unit": "bar", "group": "泵站 Pump station"},
        {"name": "inlet_pressure", "unit": "bar", "group": "泵站 Pump station",
         "binding": {"parseMode": "键值匹配", "key": "p_in", "sourceCardId": "tcp1"}},
        {"name": "valve_open", "expression": "T[\"inlet_pressure\"] > T[\"pump_pressure_setpoint\"]", "group": "阀门 Valves"},
        {"name": "tank_level", "unit": "%", "binding": {"parseMode": "键值匹配", "key": "level"}}
    ]})").object();
    ProjectData data;
    data.configure(logic, QString());
    DataSource source;
    source.linkId = QStringLiteral("tcp1");
    source.endpoint = QStringLiteral("192.168.10.20:502");
    source.streamId = nextDataStream();
    // 4.25 is above the setpoint's initial 3.5, so the valve_open expression compares to true.
    // Both samples must be set before evaluate() for the expression to see them.
    data.setSample(QStringLiteral("inlet_pressure"), 4.25, source, DataQuality::Valid);
    data.setSample(QStringLiteral("tank_level"), 61.5, source, DataQuality::ConversionFailed, {},
                   QStringLiteral("转换失败：表达式 value / 0 无结果 Conversion failed"));
    data.evaluate();

    openProjectDataMonitor(logic, &data, nullptr);
    // The monitor is looked up by object name, and hidden windows are passed over so that one
    // closed earlier is not taken. Without a match the page returns with an empty label.
    QWidget *window = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("projectDataMonitor") && widget->isVisible())
            window = widget;
    }
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *picture = new QLabel(page);
    layout->addWidget(picture);
    if (!window)
        return page;
    window->resize(1050, 520);
    auto *table = window->findChild<QTableWidget *>(QStringLiteral("projectDataReadings"));
    table->setCurrentCell(3, 0);
    QCoreApplication::processEvents();
    // A second pass handles events that were posted during the first.
    QCoreApplication::processEvents();
    picture->setPixmap(window->grab());
    window->close();
    return page;
}

} // namespace tmsl::gallery
