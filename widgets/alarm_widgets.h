// The alarm views of a running project: the alarm list (current alarms or the history, with
// acknowledge, silence and CSV export) and the one-line alarm banner. Both read the attached
// context's ProjectData and do nothing without a context.
#pragma once

#include "runtime/hmi_widget.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <array>
#include <utility>

class QResizeEvent;
class QTimer;
class QVBoxLayout;

namespace LumoraQt {
class BodyLabel;
class ComboBox;
class Dialog;
class FlowLayout;
class PushButton;
class SearchLineEdit;
class TableWidget;
} // namespace LumoraQt

namespace tmsl {

class DateTimeInput;
struct AlarmState;

// The colour of an alarm level: 3 and above red, 2 amber, any other blue; lightened to 150 % for
// the dark theme.
QColor alarmLevelColor(int level, bool dark);

// How the current-alarm list shows one alarm: whether it is listed at all (an inactive,
// acknowledged alarm with known data is not), its row time and its state text.
struct CurrentAlarmRow {
    bool listed = false;
    QDateTime time;
    QString state;
};
CurrentAlarmRow currentAlarmRow(const AlarmState &alarm);

// The history as the CSV file the list exports: byte-order mark, header, one CRLF line per record
// in the given order, every field quoted. Times that parse are rewritten in UTC.
QByteArray alarmHistoryCsv(const QJsonArray &records);

// What the banner says about the alarms, and the level that colours it (0: the neutral colours).
struct AlarmSummary {
    QString text;
    int level = 0;
};
AlarmSummary alarmSummary(const QList<AlarmState> &alarms);

class AlarmListWidget : public HmiWidget {
    Q_OBJECT
public:
    explicit AlarmListWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    // An open filter popup goes with the widget.
    ~AlarmListWidget() override;

    // Rebuilds the table from the mode, the filters and the project's alarms or history; the
    // selected row stays selected while a row with its key is shown.
    void refresh();
    // The history, whole or only what the filters accept, oldest first. Empty when detached.
    QJsonArray historyRecords(bool filtered) const;
    // Asks for a file and writes the history to it as CSV. A cancelled dialog, a detached widget
    // or a widget deleted while the dialog is open writes nothing; a failure leaves the target as
    // it was and is notified.
    void exportHistory(bool filtered);

    // The filter predicate and time bounds both views and the filtered export apply. The bounds
    // are invalid without a time range and for a custom range that is inverted or names a local
    // time that does not exist; invalid bounds let no row pass a time range. Current mode passes
    // the alarm and an empty event, history mode no alarm and the record's event keyword.
    std::pair<QDateTime, QDateTime> filterTimeBounds() const;
    bool matchesFilter(const QString &id, const QString &text, int level, const QDateTime &time,
                       const QDateTime &lower, const QDateTime &upper, const AlarmState *alarm,
                       const QString &event) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void apply() override;
    void onAttached() override;
    void onDetached() override;

private:
    void updateMode();
    void updateSelection();
    void acknowledgeSelected();
    void initColumnWidths();
    int initialColumnWidth(int column) const;
    void fitColumnsToTable();
    void updateToolbar();
    void buildFilterControls(QVBoxLayout *panelLayout);
    void updateFilters();
    void resetFilters();
    void showFilters(bool on);
    bool filtersFitInline() const;

    QVBoxLayout *rootLayout = nullptr;
    LumoraQt::FlowLayout *toolbarLayout = nullptr;
    LumoraQt::FlowLayout *filterRowLayout = nullptr;
    QPointer<LumoraQt::Dialog> filterDialog;
    LumoraQt::TableWidget *table = nullptr;
    LumoraQt::ComboBox *modeBox = nullptr;
    LumoraQt::PushButton *acknowledgeSelectedButton = nullptr;
    QList<QWidget *> modeControls;
    LumoraQt::PushButton *exportFilteredButton = nullptr;
    LumoraQt::PushButton *exportAllButton = nullptr;
    LumoraQt::PushButton *filterToggle = nullptr;
    QWidget *filterPanel = nullptr;
    // The filter values live only in these controls (inside filterPanel), so they survive detach
    // and attach.
    LumoraQt::SearchLineEdit *keywordEdit = nullptr;
    LumoraQt::ComboBox *levelBox = nullptr;
    LumoraQt::ComboBox *stateBox = nullptr;
    LumoraQt::ComboBox *eventBox = nullptr;
    LumoraQt::ComboBox *timeRangeBox = nullptr;
    QWidget *customRangeRow = nullptr;
    DateTimeInput *fromInput = nullptr;
    DateTimeInput *toInput = nullptr;
    LumoraQt::BodyLabel *timeProblemLabel = nullptr;
    QTimer *refreshTimer = nullptr;
    std::array<bool, 5> userSizedColumns{};
    bool adjustingColumns = false;
    // Text widths of earlier refreshes for the fonts they were measured with: shaping the same
    // names again on every rebuild is most of its cost.
    QHash<QString, int> measuredWidths;
    QFont measuredFonts[2];
    // The history as last read, newest first, kept while the project's history equals it: each
    // filter keystroke rebuilds the list from the same records.
    struct HistoryRow {
        QDateTime time;
        int level = 0;
        QString id;
        QString text;
        QString event;
        QString key;
    };
    QJsonArray readHistory;
    QList<HistoryRow> readHistoryRows;
};

class AlarmBannerWidget : public HmiWidget {
    Q_OBJECT
public:
    explicit AlarmBannerWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    // Sets the summary text and colour; the design-time text while detached.
    void refresh();

protected:
    void apply() override;
    void onAttached() override;

private:
    LumoraQt::BodyLabel *summaryLabel = nullptr;
};

} // namespace tmsl
