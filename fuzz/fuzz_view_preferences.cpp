// The view choices running widgets keep between runs (the receive card's format and byte view, the
// CAN monitor's mode and row limit, the alarm list's mode, the real-time chart's points and
// curves), read back from a settings file that another program or a damaged disk may have left:
// every choice comes back legal, and what the widgets save from that state restores the same state
// on the next run. The input is the settings file; its groups are those of a project at a fixed
// place, so that seeds can name them.
#include "runtime/hmi_widget.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"

#include "kit/combo/combo_box.h"

#include "fuzz_settings_file.h"
#include "fuzz_widget_application.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSpinBox>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tmsl;

namespace {

QJsonObject node(const char *id, const char *type, int y)
{
    return {{"id", id},
            {"type", type},
            {"geometry", QJsonObject{{"x", 10}, {"y", y}, {"w", 480}, {"h", 300}}},
            {"properties", QJsonObject()}};
}

Project project()
{
    Project made;
    // A fixed place: the settings groups hash the project file's path.
    const QString folder = QStringLiteral("/tmp/tmsl-fuzz-view-preferences");
    QDir().mkpath(folder);
    made.filePath = folder + QStringLiteral("/plant.json");
    QFile file(made.filePath);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    made.widgets = {node("recv", "DataRecvCard", 10), node("can", "CanMonitor", 320), node("alarms", "AlarmList", 630),
                    node("chart", "RealtimeChart", 940)};
    return made;
}

// Every choice of every widget, in a fixed order; false when one is not legal.
bool viewState(const RuntimeSurface &surface, QStringList *state)
{
    bool legal = true;
    for (HmiWidget *widget : surface.widgets()) {
        state->append(widget->property("tmslWidgetId").toString());
        for (LumoraQt::ComboBox *box : widget->findChildren<LumoraQt::ComboBox *>()) {
            legal = legal && (box->count() == 0 ? box->currentIndex() == -1
                                                : box->currentIndex() >= 0 && box->currentIndex() < box->count());
            state->append(QString::number(box->currentIndex()));
        }
        for (QAbstractButton *button : widget->findChildren<QAbstractButton *>()) {
            if (button->isCheckable())
                state->append(button->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
        }
        for (QSpinBox *box : widget->findChildren<QSpinBox *>()) {
            legal = legal && box->value() >= box->minimum() && box->value() <= box->maximum();
            state->append(QString::number(box->value()));
        }
    }
    return legal;
}

// Moves every choice away and back, so that each widget saves the one it shows.
void saveEveryChoice(const RuntimeSurface &surface)
{
    for (HmiWidget *widget : surface.widgets()) {
        for (LumoraQt::ComboBox *box : widget->findChildren<LumoraQt::ComboBox *>()) {
            const int index = box->currentIndex();
            if (box->count() < 2 || index < 0)
                continue;
            box->setCurrentIndex((index + 1) % box->count());
            box->setCurrentIndex(index);
        }
        for (QAbstractButton *button : widget->findChildren<QAbstractButton *>()) {
            if (!button->isCheckable())
                continue;
            button->toggle();
            button->toggle();
        }
        for (QSpinBox *box : widget->findChildren<QSpinBox *>()) {
            const int value = box->value();
            if (box->minimum() == box->maximum())
                continue;
            box->setValue(value < box->maximum() ? value + 1 : value - 1);
            box->setValue(value);
        }
    }
}

// Runs at exit before the statics the first input made are torn down, and ends the process there:
// the running widgets and their windows, torn down later by the application object, would reach
// thread storage and registries that are already gone. The settings folder would stay behind in
// the temporary folder, so it goes first.
void endBeforeTeardown()
{
    temporarySettingsFolder().remove();
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16384)
        return 0;
    ensureWidgetApplication();
    useTemporarySettings(QStringLiteral("fuzz-view"));
    static const Project plant = project();
    // Never destroyed: the process ends before its teardown (endBeforeTeardown).
    static RuntimeSurface &surface = *new RuntimeSurface;

    writeSettingsFile(reinterpret_cast<const char *>(data), qint64(size));

    surface.build(plant, true);
    check(surface.widgets().size() == plant.widgets.size());
    QStringList restored;
    check(viewState(surface, &restored));
    saveEveryChoice(surface);
    QStringList afterSaving;
    viewState(surface, &afterSaving);
    check(afterSaving == restored);
    surface.clear();

    surface.build(plant, true);
    QStringList again;
    check(viewState(surface, &again));
    check(again == restored);
    surface.clear();
    static const bool dropsAtExit = std::atexit(endBeforeTeardown) == 0;
    check(dropsAtExit);
    return 0;
}
