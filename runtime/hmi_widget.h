#pragma once

#include "core/catalog/widget_meta.h"
#include "core/encoder/command_encoder.h"

#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace tmsl {

class RuntimeContext;
struct BindingEntry;

// The base of every widget of a running project. It lives beside the runtime context because the
// context drives it: values, binding states and problems come in through the virtual members
// below, whose defaults do nothing, so the context works with any widget.
class HmiWidget : public QWidget {
    Q_OBJECT
public:
    // The state of the widget's reading binding, as the badge and the widget show it.
    enum class BindingStatus : qint32 { None = 0, Waiting = 1, Live = 2, Expired = 3 };

    HmiWidget(WidgetMeta meta, QJsonObject properties, QWidget *parent = nullptr);
    ~HmiWidget() override;

    const WidgetMeta &meta() const { return m_meta; }
    const QString &typeName() const { return m_meta.type; }
    const QJsonObject &properties() const { return m_properties; }
    void setProperties(const QJsonObject &properties) { m_properties = properties; }

    // The property's own value, or, when it is missing or null, the default of its definition;
    // null when the type defines no such property.
    QJsonValue prop(const QString &key) const;
    // prop as text: strings unchanged, numbers in their shortest form, booleans "true"/"false".
    QString text(const QString &key) const;

    // The context the widget is attached to; null when detached or when the context is gone.
    RuntimeContext *context() const { return m_context.data(); }
    // Detaches from a previous context, binds to this one, then calls onAttached.
    void attach(RuntimeContext *context);
    // Calls onDetached, drops every connection made while attached and forgets the context;
    // nothing when not attached.
    void detach();

    // For types with an "enumTable" property: stores differing project tables and re-applies.
    void setEnumTables(const QJsonObject &tables);
    const QJsonObject &enumTables() const { return m_enumTables; }
    // The size to give the widget for a stored geometry: unchanged, or for widgets that fit their
    // content the height raised to contentMinimumHeight (also set as minimum when unconstrained).
    QSize sizeForGeometry(QSize size);

    // Hands the command to the attached context's requestSend with the widget's
    // "confirmBeforeSend" and "showSendConfirmationDetails" and, for an empty label, its
    // "commandMode" as the operation label. Nothing when detached.
    void requestSend(const CommandResult &result, const QString &label = {}, std::function<void()> done = {},
                     int intervalMs = 0, std::function<CommandResult()> rebuild = {});
    // Whether the context's periodic sender has a job for this widget.
    bool isPeriodicSending() const;
    // Ends the widget's periodic job; nothing when detached or when none runs.
    void stopPeriodicSend();

    // The widget that hosts the children of a page or section; null for widgets without any.
    virtual QWidget *childHost(int index) const;
    // The page a container shows; -1 for widgets without pages.
    virtual int currentPage() const;
    // The current input value of an input widget; none in the base.
    virtual std::optional<QVariant> inputValue() const;
    // An evaluated bound value with its binding; the base ignores it.
    virtual void applyBoundValue(const QVariant &value, const BindingEntry &binding);
    // A held momentary press sends its release and lets go; nothing for other widgets.
    virtual void finishMomentaryRelease();
    // Sends the widget's press as if operated; false for widgets that cannot be triggered.
    virtual bool triggerProgrammatically();

    BindingStatus bindingStatus() const { return m_bindingStatus; }
    // Stores the status and calls bindingStatusChanged when it changed.
    void setBindingStatus(BindingStatus status);
    // Shows the problem badge with the title (and " · " and the detail when there is one) as its
    // tool tip; an empty title hides it.
    void setBindingProblem(const QString &title, const QString &detail = {});
    // The badge, or null before its first use.
    QLabel *bindingBadge() const { return m_badge; }

protected:
    virtual void onAttached() {}
    virtual void onDetached() {}
    virtual void bindingStatusChanged(BindingStatus status) { Q_UNUSED(status); }
    // The widget's own periodic job started, stopped or sent its first frame; only for types with
    // a "sendIntervalMs" property, while attached.
    virtual void periodicSendChanged() {}
    // The project enum tables changed: show the current value again through them.
    virtual void enumTablesChanged() {}
    // Above 0 for widgets that fit their content height.
    virtual int contentMinimumHeight() const { return 0; }
    // A connection dropped on detach.
    void keepConnection(const QMetaObject::Connection &connection) { m_connections.append(connection); }
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeBadge();

    WidgetMeta m_meta;
    QJsonObject m_properties;
    QJsonObject m_enumTables;
    QPointer<RuntimeContext> m_context;
    bool m_attached = false;
    QList<QMetaObject::Connection> m_connections;
    BindingStatus m_bindingStatus = BindingStatus::None;
    QLabel *m_badge = nullptr;
};

// True when the kit's effective theme is dark.
bool isDarkTheme();

} // namespace tmsl
