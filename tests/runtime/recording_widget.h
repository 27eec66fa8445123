#pragma once

// A running widget that records what the runtime context hands it: bound values, binding states
// and problems. Its type is chosen at construction (the catalogue's description when the type is
// listed), so the context treats it as that type; it can give an input value.

#include "core/catalog/widget_meta.h"
#include "core/logic/binding.h"
#include "kit/notice/info_badge.h"
#include "runtime/automation_engine.h"
#include "runtime/hmi_widget.h"
#include "runtime/runtime_context.h"

#include <QJsonObject>
#include <QLabel>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace tmsl::test {

class RecordingWidget : public HmiWidget {
public:
    explicit RecordingWidget(const QString &type, const QJsonObject &properties = {}, QWidget *parent = nullptr)
        : HmiWidget(metaFor(type), parent)
    {
        setProperties(properties);
    }

    // The registry's description, or one made for a type it lacks; a made one is kept until the
    // process ends, as the widget holds on to it.
    static const WidgetMeta &metaFor(const QString &type)
    {
        if (const WidgetMeta *meta = WidgetRegistry::instance().find(type))
            return *meta;
        static std::map<QString, WidgetMeta> made;
        WidgetMeta &meta = made[type];
        meta.type = type;
        return meta;
    }

    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override
    {
        values.append(value);
        // The same binding's key arrives with every reading; sharing it anew is two atomic counts.
        if (!lastBindingKey.isSharedWith(binding.key))
            lastBindingKey = binding.key;
    }
    std::optional<QVariant> inputValue() const override { return input; }
    void finishMomentaryRelease() override
    {
        ++releases;
        if (onRelease)
            onRelease();
    }
    // Counts the presses of automation rules; onTrigger, when set, sends and answers.
    bool triggerProgrammatically() override
    {
        ++triggers;
        return onTrigger ? onTrigger() : false;
    }

    // Every state change in order.
    QList<BindingStatus> statuses;
    QList<QVariant> values;
    QString lastBindingKey;
    std::optional<QVariant> input;
    // How often a stop asked for a momentary release, and what to run then.
    int releases = 0;
    std::function<void()> onRelease;
    // How often the widget's own periodic job was reported changed, and the states reported.
    int periodicChanges = 0;
    QList<bool> periodicStates;
    // How often apply() ran.
    int applies = 0;
    int triggers = 0;
    std::function<bool()> onTrigger;

    // The problem the badge shows (its tool tip); empty while the badge is hidden or absent.
    QString problem() const
    {
        const LumoraQt::InfoBadge *badge = bindingBadge();
        return badge && !badge->isHidden() ? badge->toolTip() : QString();
    }

protected:
    void bindingStatusChanged(BindingStatus status) override { statuses.append(status); }
    void apply() override { ++applies; }
    void periodicSendChanged(bool running) override
    {
        ++periodicChanges;
        periodicStates.append(running);
    }
};

// A container with two pages, each a plain child widget that hosts the widgets of its "tabIndex";
// page indices outside 0..1 are clamped. Like the real page container it shows one page and tells
// the automation engine of its context when the page changes.
class RecordingPageContainer : public RecordingWidget {
public:
    explicit RecordingPageContainer(const QString &type, const QJsonObject &properties = {}, QWidget *parent = nullptr)
        : RecordingWidget(type, properties, parent)
    {
        for (QWidget *&page : pages) {
            page = new QWidget(this);
            page->setGeometry(0, 30, 400, 300);
        }
        pages[1]->hide();
    }

    QWidget *childHost(int index) const override { return pages[qBound(0, index, 1)]; }
    int currentPage() const override { return shownPage; }
    void setCurrentPage(int index)
    {
        index = qBound(0, index, 1);
        if (index == shownPage)
            return;
        shownPage = index;
        pages[index]->show();
        pages[1 - index]->hide();
        if (RuntimeContext *running = context())
            running->automationEngine()->pagesChanged();
    }

    QWidget *pages[2] = {nullptr, nullptr};
    int shownPage = 0;
};

} // namespace tmsl::test
