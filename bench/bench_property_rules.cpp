// The property panel's visibility pass for the rows that read files on every keystroke, offscreen:
// a Modbus slave card whose point map is a 1 MB file, and a CAN push button whose route carries a
// DBC file of 500 messages. Goal: each within one frame at 60 Hz (16.7 ms). Beside them the plain
// load of the same point map, which the slave card's pass would pay each time without its cache.
#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "core/pointmap/modbus_map.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/property_editor.h"
#include "widgets/widget_factory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace tmsl;

// Times the property panel's visibility pass on two items that depend on large files, and a plain
// load of one of those files. The files are generated on first use into one temporary directory,
// shared by the benchmarks and removed with its content at exit. Each panel benchmark checks that
// its file was written, builds a RulesPanel, places and shows its item, and only then enters the
// timed loop.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// True only if the file opened and took every byte. The QFile closes on return, so the content is
// flushed before a caller opens the file by path.
bool writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(folder().filePath(name));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// About 1 MB: 8000 holding registers of about 130 bytes each.
const QString &pointMapName()
{
    // The static runs the lambda once per process, so the file is written once and a failure is
    // remembered too. The result is the bare file name, relative to folder(), or an empty string
    // if writing failed.
    static const QString name = [] {
        QByteArray text = R"({"schema": "tamsel.modbus-map/v1", "device": {"defaultSlave": 1}, "points": [)";
        for (int i = 0; i < 8000; ++i) {
            if (i > 0)
                text += ',';
            // Point 250 gets key p250, address 250 and "Group 2"; the integer division puts 100
            // points in each of 80 groups.
            text += R"({"key": "p)" + QByteArray::number(i) + R"(", "name": "Point )" + QByteArray::number(i)
                + R"(", "area": "hr", "address": )" + QByteArray::number(i)
                + R"(, "dataType": "uint16", "unit": "bar", "group": "Group )" + QByteArray::number(i / 100) + "\"}";
        }
        text += "]}";
        return writeFile(QStringLiteral("large.mbmap.json"), text) ? QStringLiteral("large.mbmap.json") : QString();
    }();
    return name;
}

// 500 messages of 8 signals each.
const QString &dbcName()
{
    static const QString name = [] {
        QByteArray text = "VERSION \"\"\n\nBU_: ECU\n\n";
        for (int m = 0; m < 500; ++m) {
            // Identifiers run from 256 to 755, within the 11 bits of a standard CAN frame. Msg250
            // has 506.
            text += "BO_ " + QByteArray::number(0x100 + m) + " Msg" + QByteArray::number(m) + ": 8 ECU\n";
            // Eight unsigned signals of 8 bits start at bits 0, 8 and so on to 56, so they fill
            // the 8 bytes of the message without overlap.
            for (int s = 0; s < 8; ++s)
                text += " SG_ Sig" + QByteArray::number(m) + '_' + QByteArray::number(s) + " : "
                    + QByteArray::number(s * 8) + "|8@1+ (1,0) [0|255] \"\" ECU\n";
            text += '\n';
        }
        return writeFile(QStringLiteral("large.dbc"), text) ? QStringLiteral("large.dbc") : QString();
    }();
    return name;
}

// The editor is given the addresses of the project and the scene. Members are destroyed in reverse
// order, so it has to stay declared last to go before them.
struct RulesPanel {
    Project project;
    DesignScene scene;
    PropertyEditor editor;

    RulesPanel()
    {
        // Installs the factory with the first panel and not again, however many panels the
        // benchmarks create.
        static const bool installed = (installHmiWidgetFactory(), true);
        Q_UNUSED(installed);
        // No such file is written; the path places the project in the folder that holds the
        // generated files.
        project.filePath = folder().filePath(QStringLiteral("rules.qdsn"));
        editor.scene = &scene;
        editor.setProject(&project);
        editor.resize(360, 720);
        editor.show();
    }

    // Starts from the type's default properties and lets the overrides replace them key by key.
    // The type must be registered, since the result of find is used directly. Callers do not
    // delete the returned item.
    CanvasItem *place(const QString &type, const QJsonObject &overrides, const QString &id)
    {
        QJsonObject properties = WidgetRegistry::instance().find(type)->newWidgetProperties();
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            properties.insert(it.key(), it.value());
        auto *item = new CanvasItem(type, properties, id, folder().path());
        scene.addItem(item);
        return item;
    }
};

void BM_SlaveCardWithLargeMap(benchmark::State &state)
{
    if (pointMapName().isEmpty()) {
        state.SkipWithError("the point map was not written");
        return;
    }
    RulesPanel panel;
    CanvasItem *card = panel.place(QStringLiteral("SerialConfigCard"),
                                   QJsonObject{{"defaultParser", "modbus"}, {"modbusRole", "从站"},
                                               {"modbusMapFile", pointMapName()}},
                                   QStringLiteral("slave1"));
    panel.editor.showItem(card);
    QApplication::processEvents();
    const auto row = panel.editor.rows.constFind(QStringLiteral("applyModbusMapToSlave"));
    // Guards against timing a pass that has no loaded map: the row must exist and not be hidden.
    // isHidden looks at the row's own state, so it does not depend on the window being on screen.
    if (row == panel.editor.rows.cend() || row->second->isHidden()) {
        state.SkipWithError("the point map does not load");
        return;
    }
    for (auto _ : state)
        panel.editor.updateVisibility();
}
BENCHMARK(BM_SlaveCardWithLargeMap)->Name("slaveCardWithLargeMap")->Unit(benchmark::kMillisecond);

void BM_CanButtonWithLargeDbc(benchmark::State &state)
{
    if (dbcName().isEmpty()) {
        state.SkipWithError("the DBC file was not written");
        return;
    }
    RulesPanel panel;
    // The button finds its route through the id can1, so card and commandTargetId have to agree.
    // The DBC file is given by its full path, unlike the point map.
    panel.place(QStringLiteral("CanConfigCard"), QJsonObject{{"dbcFile", folder().filePath(dbcName())}},
                QStringLiteral("can1"));
    CanvasItem *button = panel.place(
        QStringLiteral("PushButton"),
        QJsonObject{{"commandMode", "CAN"}, {"commandTargetId", "can1"}, {"canId", "Msg250"}}, QStringLiteral("button1"));
    panel.editor.showItem(button);
    QApplication::processEvents();
    for (auto _ : state)
        panel.editor.updateVisibility();
}
BENCHMARK(BM_CanButtonWithLargeDbc)->Name("canButtonWithLargeDbc")->Unit(benchmark::kMillisecond);

void BM_LoadLargeMap(benchmark::State &state)
{
    if (pointMapName().isEmpty()) {
        state.SkipWithError("the point map was not written");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ModbusMap::loadAttachment(folder().path(), pointMapName()));
    // Iterations times file size gives a throughput beside the time; the size is read after the
    // loop, outside the timing.
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(folder().filePath(pointMapName())).size());
}
BENCHMARK(BM_LoadLargeMap)->Name("loadLargeMap")->Unit(benchmark::kMillisecond);

} // namespace
