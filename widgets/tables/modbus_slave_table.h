// The register table of a simulated Modbus slave: one row per address of one area, with the
// points of the card's map that start there. Live at run time, the card's initial table on the
// design canvas, and an editor of that table in the initial-values dialog.
#pragma once

#include "comm/modbus/modbus_slave.h"
#include "comm/modbus/modbus_slave_store.h"
#include "core/pointmap/modbus_map.h"
#include "core/protocol/message.h"
#include "runtime/hmi_widget.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QPointer>

#include <optional>

class QTableWidgetItem;

namespace LumoraQt {
class TableWidget;
} // namespace LumoraQt

namespace tmsl {


class ModbusSlaveTableWidget : public HmiWidget {
    Q_OBJECT
public:
    explicit ModbusSlaveTableWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~ModbusSlaveTableWidget() override;

    // The design scene and the initial-values dialog: the full properties of the slave card (or
    // none), whether several cards matched, and whether edits are allowed while unattached.
    void showDesign(const QJsonObject *card, bool ambiguous, bool editable);
    // The design store as "slaveInit" lines; empty without a design store.
    QString initialValues() const;

    // The bound slave's store when attached (none once the slave is gone), else the design store.
    const ModbusSlaveStore *store() const;
    // The area code of "mbArea": "co", "di", "hr" or "ir" ("hr" for any other label).
    QString table() const;
    QString display(quint16 value) const;
    std::optional<quint16> parse(const QString &text) const;

    void rebuild();
    void updateAnnotation(int address);
    void bindSlave();
    void showChange(const Message &message);
    void edited(QTableWidgetItem *item);

    LumoraQt::TableWidget *tableView() const { return m_table; }
    ModbusSlave *boundSlave() const { return m_slave; }
    bool hasPointMap() const { return m_map.has_value(); }
    // The map positions of the points whose registers cover the address.
    QList<int> annotationIndex(int address) const { return m_index.value(address); }

protected:
    void apply() override;
    void onAttached() override;
    void onDetached() override;

private:
    void releaseSlave();

    LumoraQt::TableWidget *m_table = nullptr;
    std::optional<ModbusSlaveStore> m_design;
    std::optional<ModbusMap> m_map;
    QHash<int, QList<int>> m_index;
    QPointer<ModbusSlave> m_slave;
    QMetaObject::Connection m_slaveChanged;
    bool m_ambiguous = false;
    bool m_editable = false;
    bool m_updating = false;
};

} // namespace tmsl
