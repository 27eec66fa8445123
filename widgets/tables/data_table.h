// The data table: the latest decoded record as field/value rows, or one row per record with the
// columns the designer chose, fed by hub records or by the project's data points.
#pragma once

#include "core/protocol/data_source.h"
#include "core/protocol/message.h"
#include "runtime/hmi_widget.h"

#include <QStringList>

class QTableWidget;
class QTimer;
class QToolButton;

namespace LumoraQt {
class BodyLabel;
class TableWidget;
class ToolButton;
} // namespace LumoraQt

namespace tmsl {

// The column field that holds the time a record was added.
inline constexpr char16_t kTimeField[] = u"@time";

// The CSV bytes of what the table shows: the byte-order mark, the header line and one line per
// row, each ended with CR LF. A field is quoted only when it holds a comma, a double quote or a
// line feed (quotes doubled).
QByteArray dataTableCsv(const QTableWidget &table);

class DataTableWidget : public HmiWidget {
    Q_OBJECT
public:
    explicit DataTableWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~DataTableWidget() override;

    // Row recording is selected ("逐行记录").
    bool logging() const;
    // Row recording from the project's data points.
    bool loggingPoints() const;

    void onMessage(const Message &message, const DataSource &source);
    // One row at the end, the oldest dropped at the row limit; nothing while paused or without a
    // data column.
    void appendRecord(const Message &message);

    // Asks for a file and writes the table there; failures are shown while attached.
    void exportCsv();
    // Writes the table to exactly this path as a whole-file save: on failure an existing file keeps
    // its bytes, the reason goes to error and, while attached, to an error notice.
    bool exportCsvTo(const QString &path, QString *error = nullptr);
    // The path with ".csv" appended unless it already ends so (in any letter case).
    static QString csvPath(const QString &chosen);

    LumoraQt::TableWidget *tableView() const { return m_table; }
    QWidget *toolBar() const { return m_toolBar; }
    LumoraQt::BodyLabel *placeholder() const { return m_placeholder; }
    LumoraQt::ToolButton *pauseButton() const { return m_pause; }
    LumoraQt::ToolButton *clearButton() const { return m_clear; }
    LumoraQt::ToolButton *exportButton() const { return m_export; }
    QTimer *recordTimer() const { return m_timer; }
    const QStringList &columnFields() const { return m_fields; }
    bool isPaused() const { return m_paused; }

protected:
    void apply() override;
    void onAttached() override;
    void onDetached() override;

private:
    void setPaused(bool paused);
    void recordInterval();
    void recordChange(const Message &changed);
    void showLatest(const Message &message);

    QWidget *m_toolBar = nullptr;
    LumoraQt::ToolButton *m_pause = nullptr;
    LumoraQt::ToolButton *m_clear = nullptr;
    LumoraQt::ToolButton *m_export = nullptr;
    LumoraQt::TableWidget *m_table = nullptr;
    LumoraQt::BodyLabel *m_placeholder = nullptr;
    QTimer *m_timer = nullptr;
    QStringList m_fields;
    QString m_triggerPoint;
    bool m_paused = false;
    // Latest frame, or row recording with a column other than the time.
    bool m_dataColumn = true;
};

} // namespace tmsl
