#pragma once

// A running widget that records what the runtime context hands it: bound values, binding states
// and problems. Its type is chosen at construction (the catalogue's description when the type is
// listed), so the context treats it as that type; it can give an input value.

#include "core/catalog/widget_meta.h"
#include "core/logic/binding.h"
#include "runtime/automation_engine.h"
#include "runtime/hmi_widget.h"
#include "runtime/runtime_context.h"

#include <QJsonObject>
#include <QLabel>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

namespace tmsl::test {

class RecordingWidget : public HmiWidget {
public:
    explicit RecordingWidget(const QString &type, QJsonObject properties = {}, QWidget *parent = nullptr)
        : HmiWidget(metaFor(type), std::move(properties), parent)
    {
    }

    static WidgetMeta metaFor(const QString &type)
    {
        if (const WidgetMeta *meta = WidgetRegistry::instance().find(type))
            return *meta;
        WidgetMeta meta;
        meta.type = type;
        return meta;
    }

    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override
    {
        values.append(value);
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
    // How often the widget's own periodic job was reported changed.
    int periodicChanges = 0;
    int triggers = 0;
    std::function<bool()> onTrigger;

    // The problem the badge shows (its tool tip); empty while the badge is hidden or absent.
    QString problem() const
    {
        const QLabel *badge = bindingBadge();
        return badge && !badge->isHidden() ? badge->toolTip() : QString();
    }

protected:
    void bindingStatusChanged(BindingStatus status) override { statuses.append(status); }
    void periodicSendChanged() override { ++periodicChanges; }
};

// A container with two pages, each a plain child widget that hosts the widgets of its "tabIndex";
// page indices outside 0..1 are clamped. Like the real page container it shows one page and tells
// the automation engine of its context when the page changes.
class RecordingPageContainer : public RecordingWidget {
public:
    explicit RecordingPageContainer(const QString &type, QJsonObject properties = {}, QWidget *parent = nullptr)
        : RecordingWidget(type, std::move(properties), parent)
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
