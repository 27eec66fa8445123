#pragma once

// The property panel over a saved project in a temporary folder for the row rule tests: a text and
// a HEX TCP card, a CAN card reading a small DBC file, a Modbus slave card with a point map on disk and a
// few data points. Rows are looked up by their form key; a row counts as shown when neither its
// label nor its field is hidden.

#include "tests/designer/properties/property_form_fixture.h"
#include "tests/designer/properties/route_cards_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace tmsl::test {

inline const QByteArray kRulesDbc = "VERSION \"\"\n\nBO_ 291 Motor: 8 ECU\n SG_ Speed : 0|16@1+ (1,0) [0|65535] \"rpm\" ECU\n";

inline const QByteArray kRulesPointMap = R"({"schema": "tamsel.modbus-map/v1", "device": {"defaultSlave": 1},
  "points": [{"key": "level", "name": "Level", "area": "hr", "address": 0, "dataType": "uint16"}]})";

inline bool writeRulesFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

struct RowRulesPanel : PropertyFormFixture {
    QTemporaryDir dir;
    QPointer<CanvasItem> shownItem;

    RowRulesPanel()
    {
        project.filePath = dir.filePath(QStringLiteral("rules.qdsn"));
        writeRulesFile(dir.filePath(QStringLiteral("motor.dbc")), kRulesDbc);
        writeRulesFile(dir.filePath(QStringLiteral("slave.mbmap.json")), kRulesPointMap);
        project.logic = objectFromJson(R"({"points": [
            {"name": "level", "group": "Tank", "unit": "m", "binding": {"parseMode": "Modbus", "sourceCardId": "slave1", "mbRegIndex": 0}},
            {"name": "speed", "binding": {"parseMode": "键值匹配", "sourceCardId": "tcp1", "key": "speed"}},
            {"name": "enabled", "initialValue": true},
            {"name": "period", "initialValue": 500},
            {"name": "label", "initialValue": "x"}
        ]})");
        place(QStringLiteral("TcpConfigCard"), {}, QStringLiteral("tcp1"));
        place(QStringLiteral("TcpConfigCard"), {{QStringLiteral("defaultParser"), QStringLiteral("hex")}},
              QStringLiteral("hex1"));
        place(QStringLiteral("CanConfigCard"), {{QStringLiteral("dbcFile"), dir.filePath(QStringLiteral("motor.dbc"))}},
              QStringLiteral("can1"));
        place(QStringLiteral("SerialConfigCard"),
              {{QStringLiteral("defaultParser"), QStringLiteral("modbus")},
               {QStringLiteral("modbusRole"), QStringLiteral("从站")},
               {QStringLiteral("modbusMapFile"), QStringLiteral("slave.mbmap.json")}},
              QStringLiteral("slave1"));
    }

    // The panel is shared by the cases of a test class: each call replaces the item shown before.
    CanvasItem *show(const QString &type, const QJsonObject &properties, const QJsonObject &binding = {})
    {
        editor.showItem(nullptr);
        delete shownItem.data();
        shownItem = place(type, properties, QStringLiteral("shown1"));
        shownItem->binding = binding;
        editor.showItem(shownItem);
        return shownItem;
    }

    bool shown(const QString &key) const
    {
        const auto row = editor.rows.constFind(key);
        return row != editor.rows.cend() && !row->first->isHidden() && !row->second->isHidden();
    }
    bool hidden(const QString &key) const
    {
        const auto row = editor.rows.constFind(key);
        return row != editor.rows.cend() && row->first->isHidden() && row->second->isHidden();
    }

    // Every listed row exists and is shown, or hidden.
    void expectRows(const QStringList &shownKeys, const QStringList &hiddenKeys) const
    {
        for (const QString &key : shownKeys)
            QVERIFY2(shown(key), qPrintable(QStringLiteral("shown: ") + key));
        for (const QString &key : hiddenKeys)
            QVERIFY2(hidden(key), qPrintable(QStringLiteral("hidden: ") + key));
    }

    template <typename Field>
    Field *rowField(const QString &key) const
    {
        return qobject_cast<Field *>(editor.rows.value(key).second);
    }
};

// One panel for all cases of a test class, made by initTestCase and dropped by cleanupTestCase:
// building the project's cards and the editor once keeps the cases fast under the sanitizers.
template <typename Panel>
struct SharedPanel {
    std::unique_ptr<Panel> panel;

    void make() { panel = std::make_unique<Panel>(); }
    void drop() { panel.reset(); }
    Panel &get()
    {
        panel->project.frameTemplates = QJsonObject();
        panel->modified.clear();
        return *panel;
    }
};

} // namespace tmsl::test
