// The program the alarm history process tests start, kill and restart: a project with one alarm on
// the parameter "p", toggled as fast as the alarm records it, so that the history writer is saving
// almost all the time.
//
//   alarm_history_child <history file> loop          toggles until killed
//   alarm_history_child <history file> count <n>     records n entries, then exits at once
//   alarm_history_child <history file> seconds <s>   records one entry every 5 ms for s seconds
//
// Writes "started" and, before a normal exit, "recorded <n>" to standard error; the writer's
// "save begin" and "save end" lines come there too.

#include "runtime/project_data.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3)
        return 2;
    QLoggingCategory::setFilterRules(QStringLiteral("tmsl.runtime.alarmhistory.debug=true"));
    std::fprintf(stderr, "started\n");

    tmsl::ProjectData data;
    const QJsonObject logic{
        {"points", QJsonArray{QJsonObject{{"name", "p"}, {"initialValue", 0}}}},
        {"alarms", QJsonArray{QJsonObject{{"id", "A1"}, {"ackRequired", false}, {"condition", "T[\"p\"] > 0"}}}}};
    data.configure(logic, arguments.at(1));
    data.evaluate();

    const QString mode = arguments.at(2);
    const qint64 amount = arguments.size() > 3 ? arguments.at(3).toLongLong() : 0;
    qint64 recorded = 0;
    auto toggle = [&] {
        data.setParameter(QStringLiteral("p"), recorded % 2 == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        ++recorded;
        // The writer's reports come back to this thread; taking them keeps the event queue short.
        if (recorded % 100 == 0)
            QCoreApplication::processEvents();
    };
    if (mode == QLatin1String("loop")) {
        for (;;)
            toggle();
    } else if (mode == QLatin1String("count")) {
        while (recorded < amount)
            toggle();
    } else if (mode == QLatin1String("seconds")) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < amount * 1000) {
            toggle();
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    } else {
        return 2;
    }
    std::fprintf(stderr, "recorded %lld\n", static_cast<long long>(recorded));
    return 0;
}
