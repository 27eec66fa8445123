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
#include <utility>

class QAbstractButton;
class QSpinBox;

namespace LumoraQt {
class ComboBox;
class InfoBadge;
} // namespace LumoraQt

namespace tmsl {

class RuntimeContext;
struct BindingEntry;

// The base of every widget a project places: on the design canvas (never attached), in the
// preview and in the player. It lives beside the runtime context because the context drives it:
// values, binding states and problems come in through the virtual members below, commands go out
// through requestSend. Without a context every runtime operation is a quiet no-op.
class HmiWidget : public QWidget {
    Q_OBJECT
public:
    // The state of the widget's reading binding; the widget shows it in its own way.
    enum class BindingStatus : qint32 { Unbound = 0, Waiting = 1, Live = 2, Expired = 3 };

    // The description must outlive the widget (the registry's entries live until the process ends).
    explicit HmiWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~HmiWidget() override;

    const WidgetMeta &meta() const { return m_meta; }
    const QString &typeName() const { return m_meta.type; }
    const QJsonObject &properties() const { return m_properties; }
    // CommandEncoder::waitsForReply of the properties, worked out when they are set: a send asks
    // it for every command.
    bool waitsForReply() const { return m_waitsForReply; }
    const QJsonObject &enumTables() const { return m_enumTables; }
    const QString &assetBaseDir() const { return m_assetBaseDir; }
    // The context the widget is attached to; null when detached or when the context is gone.
    RuntimeContext *context() const;
    BindingStatus bindingStatus() const { return m_bindingStatus; }
    // The problem badge, or null before the first problem.
    LumoraQt::InfoBadge *bindingBadge() const { return m_badge; }

    // Property readers. The key is Latin-1. A key that is absent or null falls back to the default
    // of the type's definition, and reads as null when the type has none. Nothing is cached: widgets
    // read their properties anew in every apply().
    QJsonValue prop(const char *key) const;
    // Strings unchanged; other values as their variant text ("1", "2.5", "true"); null, arrays and
    // objects empty.
    QString text(const char *key) const;
    // Booleans unchanged; anything else true when its number is not 0 (so the string "true" is false).
    bool flag(const char *key) const;
    // Strings as base-10 32-bit integers (0 when they are not one); numbers truncated toward zero
    // (0 outside the int range); anything else 0.
    int integer(const char *key) const;
    // Strings parsed as numbers (0 when they are not one); numbers unchanged; anything else 0.
    double real(const char *key) const;

    // Stores the folder relative asset paths resolve against; apply() runs when it changed.
    void setAssetBaseDir(const QString &folder);
    // Stores the project's enumeration tables for types with an "enumTable" property; apply() runs
    // when they changed. Other types ignore them.
    void setEnumTables(const QJsonObject &tables);
    // Stores the tables as setEnumTables does, but apply() runs only when the table the widget
    // names reads otherwise in them: a widget naming no table, or one whose table stayed, shows
    // nothing of the other tables. A later change of its properties applies the tables stored.
    void refreshEnumTables(const QJsonObject &tables);

    // The same context does nothing; another one detaches first; null detaches. Ends with
    // onAttached().
    void attach(RuntimeContext *context);
    // Stops the periodic job; when attached runs onDetached(), ends every kept connection in order
    // and forgets the context.
    void detach();

    // Calls bindingStatusChanged only on a real change. Every reading repeats the status, so the
    // test is inline.
    void setBindingStatus(BindingStatus status)
    {
        if (status != m_bindingStatus)
            changeBindingStatus(status);
    }
    // Shows the problem on the badge (tool tip "problem · detail", or the problem alone); an empty
    // problem hides it. The badge is created with the first non-empty problem, so before it, and
    // while it is hidden with no problem given, every reading's empty problem is told inline.
    Q_ALWAYS_INLINE void setBindingProblem(const QString &problem, const QString &detail = {})
    {
        if (m_badge ? !(problem.isEmpty() && m_badgeProblem.isEmpty() && m_badgeView->isHidden())
                    : !problem.isEmpty())
            showBindingProblem(problem, detail);
    }
    // Whether a Valid reading without a problem would leave both the state and the badge as they
    // are: the state is live and no badge shows a problem. Then setBindingStatus(Live) and an
    // empty setBindingProblem run nothing of the widget.
    bool showsLiveWithoutProblem() const
    {
        return m_bindingStatus == BindingStatus::Live
               && (!m_badge || (m_badgeProblem.isEmpty() && m_badgeView->isHidden()));
    }
    // Keeps the badge 2 px inside the right edge and 1 px below the top.
    void positionBindingBadge();

    // Hands the command to the context with the widget's confirmation flags and, for an empty mode,
    // its "commandMode". Detached, the command is dropped and done is not called.
    void requestSend(const CommandResult &command, std::function<void()> done = {}, const QString &mode = {},
                     int intervalMs = 0, std::function<CommandResult()> rebuild = {});
    // The widget's periodic job, under its id at the moment of the call; false when detached.
    bool isPeriodicSending() const;
    bool isPeriodicStarting() const;
    // True when a job was stopped.
    bool stopPeriodicSend();
    // The project's shared frame templates; one empty object when detached.
    const QJsonObject &frameTemplates() const;

    // Per-widget view options in the settings store, under the context's preferences group.
    // Nothing is read or written when detached or when the group is empty.
    QVariant viewPreference(const QString &key, const QVariant &fallback) const;
    void saveViewPreference(const QString &key, const QVariant &value);
    // Each restores the stored choice first, then saves every change; the connection ends at detach.
    void rememberViewOption(LumoraQt::ComboBox *box, const QString &key);
    void rememberViewOption(QAbstractButton *button, const QString &key);
    void rememberViewOption(QSpinBox *box, const QString &key);

    // Sizing of widgets whose height follows their content.
    int contentMinimumHeight(int width);
    // The size to give the widget for a stored or requested size: unchanged unless the widget fits
    // its content height, then at least as tall as its content (also its minimum height when no
    // maximum height is set).
    QSize sizeForGeometry(const QSize &size);
    // Raises the minimum height to the content's; the height follows only when the widget sat at
    // its minimum.
    void updateMinimumHeight();

    // The connection card and sub-channel whose records a data widget takes: "sourceCardId" and
    // "sourceEndpoint".
    std::pair<QString, QString> receiveRoute() const;

    // ---- Virtual operations ----

    // Stops the periodic job, stores the normalised properties and calls apply(). The object is the
    // complete property set (the factory merged the type's defaults in).
    virtual void setProperties(const QJsonObject &properties);
    // A bound value, already converted by the binding (invalid: no usable value).
    virtual void applyBoundValue(const QVariant &value, const BindingEntry &binding);
    // The value the operator entered or selected; none in the base.
    virtual std::optional<QVariant> inputValue() const;
    // The widget that hosts the children of a page; null for widgets without any.
    virtual QWidget *childHost(int page) const;
    // The page a container shows; -1 for widgets without pages.
    virtual int currentPage() const;
    // The distance from the top to the area where children sit.
    virtual int contentTop() const;
    // Whether the height follows the content.
    virtual bool fitsContentHeight() const;

protected:
    // Rebuilds the whole appearance and state from the properties, tables and asset folder; runs
    // many times.
    virtual void apply() = 0;
    // Connect to the context here and keep each connection with keepConnection.
    virtual void onAttached();
    // Runs before the kept connections end.
    virtual void onDetached();
    virtual void bindingStatusChanged(BindingStatus status);
    // Re-flows the content for a width before its height is measured.
    virtual void arrangeForWidth(int width);
    // The widget's own periodic job started or stopped; only types with "sendIntervalMs".
    virtual void periodicSendChanged(bool running);

public:
    // A held momentary press sends its release and lets go; nothing for other widgets.
    virtual void finishMomentaryRelease();
    // Sends the widget's press as if operated; false for widgets that cannot be triggered.
    virtual bool triggerProgrammatically();

protected:
    // A connection that detach ends.
    void keepConnection(const QMetaObject::Connection &connection) { m_connections.append(connection); }
    void resizeEvent(QResizeEvent *event) override;

private:
    void endConnections();
    void changeBindingStatus(BindingStatus status);
    void showBindingProblem(const QString &problem, const QString &detail);

    const WidgetMeta &m_meta;
    QJsonObject m_properties;
    bool m_waitsForReply = false;
    QJsonObject m_enumTables;
    QString m_assetBaseDir;
    QPointer<RuntimeContext> m_context;
    QList<QMetaObject::Connection> m_connections;
    BindingStatus m_bindingStatus = BindingStatus::Unbound;
    LumoraQt::InfoBadge *m_badge = nullptr;
    // The badge as the widget it is, so that the inline test above can ask whether it is hidden.
    QWidget *m_badgeView = nullptr;
    // The problem and detail the badge shows (no detail without a problem).
    QString m_badgeProblem;
    QString m_badgeDetail;
};

// While one lives, every HmiWidget constructed starts with these enumeration tables (types with an
// "enumTable" property only), so its first apply already shows a table's entries: a widget given
// them afterwards builds its choices twice, the first time empty. Scopes nest and the innermost
// wins; a later setEnumTables with the same tables does nothing. GUI thread only.
class HmiWidgetTablesScope {
public:
    explicit HmiWidgetTablesScope(const QJsonObject &tables);
    ~HmiWidgetTablesScope();
    HmiWidgetTablesScope(const HmiWidgetTablesScope &) = delete;
    HmiWidgetTablesScope &operator=(const HmiWidgetTablesScope &) = delete;

    // The tables of the innermost scope; null outside every scope.
    static const QJsonObject *current();

private:
    QJsonObject m_tables;
    HmiWidgetTablesScope *m_outer = nullptr;
};

// A widget being handed a reading, told apart from one deleted meanwhile without the atomic
// reference counting that a QPointer's copy costs for every reading: the destructor of a widget
// clears every guard of it that is in scope. Guards live on the stack, nest with the deliveries
// that make them and die in reverse order. GUI thread only.
class HmiWidgetGuard {
public:
    // Inline: every reading a widget is handed makes one.
    explicit HmiWidgetGuard(HmiWidget *widget) : m_widget(widget), m_outer(s_innermost) { s_innermost = this; }
    ~HmiWidgetGuard() { s_innermost = m_outer; }
    HmiWidgetGuard(const HmiWidgetGuard &) = delete;
    HmiWidgetGuard &operator=(const HmiWidgetGuard &) = delete;

    // The widget; null once it was destroyed (or when it was null).
    HmiWidget *get() const { return m_widget; }
    HmiWidget *operator->() const { return m_widget; }
    HmiWidget &operator*() const { return *m_widget; }
    explicit operator bool() const { return m_widget != nullptr; }

private:
    friend class HmiWidget;
    // Clears the guards of the widget; called as it is destroyed.
    static void forget(const HmiWidget *widget);

    HmiWidget *m_widget = nullptr;
    HmiWidgetGuard *m_outer = nullptr;
    static inline HmiWidgetGuard *s_innermost = nullptr;
};

// True when the kit's effective theme is dark.
bool isDarkTheme();

} // namespace tmsl
