#include "gallery_pages.h"

#include "core/document/project.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "runtime/hmi_widget_factory.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"
#include "widgets/alarm_widgets.h"
#include "widgets/controls/date_time_input.h"
#include "widgets/widget_factory.h"

#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace tmsl::gallery {

namespace {

// A running context with one alarm of every level on the parameter p, plus one that cannot be
// evaluated; its history file goes to a folder of the gallery's own.
RuntimeContext *alarmContext(QWidget *page, bool withAlarms)
{
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QStandardPaths::setTestModeEnabled(false);
    auto *context = new RuntimeContext(page);
    context->setBell([] {});
    Project project;
    const QByteArray alarms = withAlarms ? R"([
        {"id": "boiler_overpressure", "text": "锅炉超压 Boiler overpressure", "level": 3, "condition": "T[\"p\"] > 0"},
        {"id": "pump_b_stopped", "text": "B 泵停止 Pump B stopped", "level": 2, "condition": "T[\"p\"] > 1"},
        {"id": "filter_due", "text": "滤网需更换", "level": 1, "ackRequired": false, "condition": "T[\"p\"] > 2"},
        {"id": "sensor_lost", "text": "传感器无数据", "level": 2, "condition": "T[\"missing\"] > 0"}])"
                                          : "[]";
    project.logic = QJsonDocument::fromJson(R"({"id": "gallery-alarms", "points": [{"name": "p", "initialValue": 0},
                                                 {"name": "missing"}], "alarms": )" + alarms + "}")
                        .object();
    context->configureData(project);
    context->setActive(true);
    context->projectData()->setParameter(QStringLiteral("p"), QStringLiteral("3"));
    context->projectData()->acknowledge(QStringLiteral("pump_b_stopped"));
    return context;
}

HmiWidget *attached(const char *type, RuntimeContext *context, QWidget *page, QSize size)
{
    HmiWidget *widget = buildHmiWidget(QString::fromLatin1(type), {}, page, {});
    widget->setFixedSize(size);
    if (context)
        widget->attach(context);
    return widget;
}

} // namespace

QWidget *alarmViewPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    RuntimeContext *running = alarmContext(page, true);
    layout->addWidget(attached("AlarmList", running, page, QSize(860, 250)));
    HmiWidget *history = attached("AlarmList", running, page, QSize(860, 250));
    history->findChild<LumoraQt::ComboBox *>(QStringLiteral("alarmMode"))->setCurrentIndex(1);
    layout->addWidget(history);
    layout->addWidget(attached("AlarmBanner", nullptr, page, QSize(860, 50)));
    layout->addWidget(attached("AlarmBanner", alarmContext(page, false), page, QSize(860, 50)));
    layout->addWidget(attached("AlarmBanner", running, page, QSize(860, 50)));
    page->resize(880, 720);
    return page;
}

QWidget *alarmFiltersPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    RuntimeContext *running = alarmContext(page, true);
    HmiWidget *list = attached("AlarmList", running, page, QSize(860, 400));
    layout->addWidget(list);
    list->findChild<LumoraQt::SearchLineEdit *>(QStringLiteral("alarmFilterKeyword"))->setText(QStringLiteral("泵"));
    list->findChild<LumoraQt::ComboBox *>(QStringLiteral("alarmFilterLevel"))->setCurrentIndex(2);
    list->findChild<LumoraQt::ComboBox *>(QStringLiteral("alarmFilterTimeRange"))->setCurrentIndex(4);
    // An inverted range, so the warning shows; fixed values keep the picture the same on every run.
    list->findChild<DateTimeInput *>(QStringLiteral("alarmFilterFrom"))
        ->setDateTime(QDateTime(QDate(2026, 3, 2), QTime(8, 0, 0)));
    list->findChild<DateTimeInput *>(QStringLiteral("alarmFilterTo"))
        ->setDateTime(QDateTime(QDate(2026, 3, 1), QTime(18, 30, 0)));
    list->findChild<LumoraQt::PushButton *>(QStringLiteral("alarmFilterToggle"))->setChecked(true);
    page->resize(880, 420);
    return page;
}

} // namespace tmsl::gallery
