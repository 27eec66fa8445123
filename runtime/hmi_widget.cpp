/*
 * Reads properties, attaches to a runtime context, shows binding problems on a badge, sends
 * commands and keeps view options for the widgets a project places. The setters store their input
 * and then call the subclass's apply(), which reads it back through prop() and the typed readers.
 * attach() stores the context and gathers connections in m_connections; detach() undoes both, so
 * it has to run before another context is taken on. Tables scopes and widget guards form two
 * process-wide chains of nested objects, linked without locks and therefore bound to one thread.
 */
#include "runtime/hmi_widget.h"

#include "core/catalog/widget_properties.h"
#include "core/text/vocabulary.h"
#include "kit/combo/combo_box.h"
#include "kit/notice/info_badge.h"
#include "kit/theme.h"
#include "runtime/app_dialog.h"
#include "runtime/periodic_sender.h"
#include "runtime/runtime_context.h"

#include <QAbstractButton>
#include <QLayout>
#include <QResizeEvent>
#include <QSettings>
#include <QSpinBox>

#include <cmath>
#include <limits>

namespace tmsl {

namespace {

const char *const kWidgetIdProperty = "tmslWidgetId";

QString widgetIdOf(const QObject &widget)
{
    return widget.property(kWidgetIdProperty).toString();
}

// Head of the chain of living scopes, linked through m_outer; null when there is none.
HmiWidgetTablesScope *innermostTablesScope = nullptr;

} // namespace

void HmiWidgetGuard::forget(const HmiWidget *widget)
{
    // The walk goes on after a match, because nested deliveries can hold several guards of the
    // same widget.
    for (HmiWidgetGuard *guard = s_innermost; guard; guard = guard->m_outer) {
        if (guard->m_widget == widget)
            guard->m_widget = nullptr;
    }
}

HmiWidgetTablesScope::HmiWidgetTablesScope(const QJsonObject &tables)
    : m_tables(tables), m_outer(innermostTablesScope)
{
    innermostTablesScope = this;
}

HmiWidgetTablesScope::~HmiWidgetTablesScope()
{
    // Right only when scopes end in the reverse order of their construction; otherwise the head
    // would point at a scope already gone.
    innermostTablesScope = m_outer;
}

const QJsonObject *HmiWidgetTablesScope::current()
{
    // The pointer leads into the scope object itself, so a caller that needs the tables for longer
    // must copy them, as the constructor below does.
    return innermostTablesScope ? &innermostTablesScope->m_tables : nullptr;
}

HmiWidget::HmiWidget(const WidgetMeta &meta, QWidget *parent) : QWidget(parent), m_meta(meta)
{
    setAttribute(Qt::WA_StyledBackground, false);
    // Only stored here: apply() is pure virtual and cannot run from this constructor. The first
    // setProperties() shows the tables.
    if (const QJsonObject *tables = HmiWidgetTablesScope::current(); tables && m_meta.prop(u"enumTable"))
        m_enumTables = *tables;
}

HmiWidget::~HmiWidget()
{
    // Guards further up the stack read null from here on. Calling detach() here would reach only
    // this class's onDetached(), as the derived part is already destroyed.
    HmiWidgetGuard::forget(this);
    // The destroyed signal stops the periodic job, and the sender then reports the change. By then
    // only the QObject part is left, so the handler that calls periodicSendChanged must be gone;
    // the connection that stops the job stays.
    if (RuntimeContext *runtime = context())
        QObject::disconnect(runtime->periodicSender(), nullptr, this, nullptr);
}

RuntimeContext *HmiWidget::context() const
{
    return m_context.data();
}

// ---- Property readers ----

QJsonValue HmiWidget::prop(const char *key) const
{
    const QLatin1StringView name(key);
    const QJsonValue own = m_properties.value(name);
    // A stored false, 0 or empty string counts as set; only an absent or null value falls through
    // to the type's default.
    if (!own.isUndefined() && !own.isNull())
        return own;
    for (const PropDef &definition : m_meta.props) {
        if (definition.key == name)
            return definition.defaultValue;
    }
    return QJsonValue(QJsonValue::Null);
}

QString HmiWidget::text(const char *key) const
{
    const QJsonValue value = prop(key);
    if (value.isString())
        return value.toString();
    // QJsonValue::toString() yields an empty string for numbers and booleans, hence the way
    // through QVariant.
    return value.toVariant().toString();
}

bool HmiWidget::flag(const char *key) const
{
    const QJsonValue value = prop(key);
    if (value.isBool())
        return value.toBool();
    // NaN is not equal to 0 either.
    return value.toDouble(0) != 0;
}

int HmiWidget::integer(const char *key) const
{
    const QJsonValue value = prop(key);
    if (value.isString()) {
        bool ok = false;
        const int number = value.toString().toInt(&ok, 10);
        return ok ? number : 0;
    }
    // -2.9 becomes -2. The range test that follows is negated so that NaN, which fails both
    // comparisons, also gives 0; converting such a value to int would be undefined.
    const double number = std::trunc(value.toDouble(0));
    // A number an int cannot hold reads like a text that is no 32-bit integer.
    if (!(number >= double(std::numeric_limits<int>::min()) && number <= double(std::numeric_limits<int>::max())))
        return 0;
    return int(number);
}

double HmiWidget::real(const char *key) const
{
    const QJsonValue value = prop(key);
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        return ok ? number : 0.0;
    }
    return value.toDouble(0);
}

// ---- Properties, assets, tables ----

void HmiWidget::setProperties(const QJsonObject &properties)
{
    // Comes first, while m_properties still holds the set the job was running under.
    stopPeriodicSend();
    m_properties = normalizedWidgetProperties(m_meta.type, properties, QString());
    // Taken from the normalised set and before apply(), so that a subclass never sees a flag
    // belonging to the previous properties.
    m_waitsForReply = CommandEncoder::waitsForReply(m_properties);
    apply();
}

void HmiWidget::setAssetBaseDir(const QString &folder)
{
    if (folder == m_assetBaseDir)
        return;
    m_assetBaseDir = folder;
    apply();
}

void HmiWidget::setEnumTables(const QJsonObject &tables)
{
    if (tables == m_enumTables || !m_meta.prop(u"enumTable"))
        return;
    m_enumTables = tables;
    apply();
}

void HmiWidget::refreshEnumTables(const QJsonObject &tables)
{
    if (tables == m_enumTables || !m_meta.prop(u"enumTable"))
        return;
    // Widgets read the name both as stored and with the type's default.
    const QString stored = m_properties.value(QLatin1String("enumTable")).toString();
    // The two names differ when the property is absent, null or not a string: stored is then empty
    // while named holds the default or the value's text.
    const QString named = text("enumTable");
    const auto differs = [&](const QString &name) {
        return !name.isEmpty() && tables.value(name) != m_enumTables.value(name);
    };
    // For a widget naming table "a", a change to "b" alone gives false. Adding or removing "a"
    // gives true, because a missing table reads as undefined.
    const bool shown = differs(stored) || (named != stored && differs(named));
    m_enumTables = tables;
    if (shown)
        apply();
}

// ---- Attach and detach ----

void HmiWidget::attach(RuntimeContext *context)
{
    if (m_context) {
        if (context == m_context.data())
            return;
        // Runs while m_context still points to the old context, which onDetached() and the
        // periodic stop need.
        detach();
        if (!context)
            return;
    } else {
        if (!context)
            return;
        // m_context is also null after its context was destroyed, and connections kept from that
        // time may remain. Without this call they would stay active beside the new ones.
        detach();
    }
    // Set before onAttached(), so that overrides can already use context().
    m_context = context;
    if (m_meta.prop(CommandEncoder::SendInterval)) {
        // Both handlers below capture this id, so the property must be set before attaching; a
        // later change would not reach them.
        const QString id = widgetIdOf(*this);
        PeriodicSender *sender = context->periodicSender();
        // The sender's signal carries the id of the job concerned, so reports about other widgets
        // are filtered out. The state is asked anew instead of being taken from the signal.
        keepConnection(connect(sender, &PeriodicSender::changed, this, [this, id](const QString &changed) {
            if (changed == id)
                periodicSendChanged(isPeriodicSending());
        }));
        // The id is captured by value, as only the QObject part exists when destroyed is emitted.
        // With the sender as receiver, Qt drops the connection should the sender go first.
        keepConnection(connect(this, &QObject::destroyed, sender, [sender, id] { sender->stop(id); }));
    }
    onAttached();
}

void HmiWidget::detach()
{
    // Needs m_context to find the sender, so it cannot move below the clear().
    stopPeriodicSend();
    if (!m_context) {
        // A destroyed context leaves the connections to the widget's own children behind.
        endConnections();
        return;
    }
    // The override still finds its context and its connections in place; both go only afterwards.
    onDetached();
    endConnections();
    m_context.clear();
}

void HmiWidget::endConnections()
{
    // The member is emptied before anything is disconnected. A handle whose connection Qt has
    // already dropped does no harm: disconnect() just returns false.
    const QList<QMetaObject::Connection> connections = std::exchange(m_connections, {});
    for (const QMetaObject::Connection &connection : connections)
        QObject::disconnect(connection);
}

// ---- Binding status and problems ----

void HmiWidget::changeBindingStatus(BindingStatus status)
{
    // Stored before the virtual call, so bindingStatus() gives the new value inside an override.
    m_bindingStatus = status;
    bindingStatusChanged(status);
}

void HmiWidget::showBindingProblem(const QString &problem, const QString &detail)
{
    // The badge is a child of the widget and is deleted with it. m_badgeView is the same object
    // under its base type.
    if (!m_badge) {
        m_badge = new LumoraQt::InfoBadge(this);
        m_badgeView = m_badge;
        m_badge->setObjectName(QStringLiteral("bindingQualityBadge"));
        m_badge->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        // Resolver texts carry project and device names.
        m_badge->setTextFormat(Qt::PlainText);
        m_badge->setMargin(3);
        const QColor background(0x85, 0x40, 0x2B);
        m_badge->setCustomBackgroundColor(background, background);
        lumoraToolTip(m_badge, QString());
    }
    // Every reading repeats the binding's state; only a change is worth the badge's relayout and
    // the accessibility events of its texts. The texts are compared with the ones last given, as
    // only this function writes them: reading them back from the badge copies both.
    const bool shownBefore = !m_badge->isHidden();
    // isHidden() tells the badge's own state, so a badge on a widget that is not on screen still
    // counts as shown. The detail is compared only when there is a problem, since an empty problem
    // stores none.
    if (shownBefore == !problem.isEmpty() && m_badgeProblem == problem
        && (problem.isEmpty() || m_badgeDetail == detail))
        return;
    QString tip;
    if (!problem.isEmpty())
        tip = detail.isEmpty() ? problem : problem + QStringLiteral(" · ") + detail;
    m_badgeProblem = problem;
    if (problem.isEmpty())
        m_badgeDetail.clear();
    else
        m_badgeDetail = detail;
    m_badge->setText(problem);
    m_badge->setToolTip(tip);
    m_badge->setAccessibleDescription(tip);
    // Must come before positionBindingBadge(), which returns early for a hidden badge.
    m_badge->setVisible(!problem.isEmpty());
    if (!problem.isEmpty()) {
        positionBindingBadge();
        m_badge->raise();
    }
}

void HmiWidget::positionBindingBadge()
{
    if (!m_badge || m_badge->isHidden())
        return;
    m_badge->adjustSize();
    // Uses the width adjustSize() has just set. A 60 px badge on a 200 px widget lands at 138; on
    // a 40 px widget the result is -22, so it starts at 1 and its right end is cut off.
    int x = width() - m_badge->width() - 2;
    if (x <= 0)
        x = 1;
    m_badge->move(x, 1);
}

void HmiWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    positionBindingBadge();
}

// ---- Sending and periodic queries ----

void HmiWidget::requestSend(const CommandResult &command, std::function<void()> done, const QString &mode,
                            int intervalMs, std::function<CommandResult()> rebuild)
{
    RuntimeContext *runtime = context();
    if (!runtime)
        return;
    runtime->requestSend(this, command, flag("confirmBeforeSend"), flag("showSendConfirmationDetails"),
                         mode.isEmpty() ? text("commandMode") : mode, std::move(done), intervalMs, std::move(rebuild));
}

bool HmiWidget::isPeriodicSending() const
{
    const RuntimeContext *runtime = context();
    return runtime && runtime->periodicSender()->contains(widgetIdOf(*this));
}

bool HmiWidget::isPeriodicStarting() const
{
    const RuntimeContext *runtime = context();
    return runtime && runtime->periodicSender()->starting(widgetIdOf(*this));
}

bool HmiWidget::stopPeriodicSend()
{
    RuntimeContext *runtime = context();
    return runtime && runtime->periodicSender()->stop(widgetIdOf(*this));
}

const QJsonObject &HmiWidget::frameTemplates() const
{
    // Static because a reference is returned, which must stay valid after the call.
    static const QJsonObject none;
    const RuntimeContext *runtime = context();
    return runtime ? runtime->frameTemplates() : none;
}

// ---- View preferences ----

QVariant HmiWidget::viewPreference(const QString &key, const QVariant &fallback) const
{
    const RuntimeContext *runtime = context();
    if (!runtime)
        return fallback;
    const QString group = runtime->widgetPreferencesGroup(*this);
    if (group.isEmpty())
        return fallback;
    // A default QSettings opens the store named by the application's organisation and name. Group
    // "g" and key "k" give the entry "g/k".
    return QSettings().value(group + QLatin1Char('/') + key, fallback);
}

void HmiWidget::saveViewPreference(const QString &key, const QVariant &value)
{
    const RuntimeContext *runtime = context();
    if (!runtime)
        return;
    const QString group = runtime->widgetPreferencesGroup(*this);
    if (group.isEmpty())
        return;
    QSettings().setValue(group + QLatin1Char('/') + key, value);
}

void HmiWidget::rememberViewOption(LumoraQt::ComboBox *box, const QString &key)
{
    if (!box)
        return;
    // The current choice is the fallback, so a box with nothing stored looks up its own data.
    const QVariant stored = viewPreference(key, box->currentData());
    int index = box->findData(stored);
    // The settings file gives numbers back as text.
    if (index < 0 && stored.typeId() == QMetaType::QString) {
        // A stored "2" thus finds the entry whose data is the number 2; the first match wins.
        // Entries without data are skipped, as their empty text would match a stored empty string.
        for (int i = 0; i < box->count(); ++i) {
            const QVariant data = box->itemData(i);
            if (data.isValid() && data.toString() == stored.toString()) {
                index = i;
                break;
            }
        }
    }
    // A stored choice the box no longer offers leaves the selection alone; passing -1 would clear
    // it.
    if (index >= 0)
        box->setCurrentIndex(index);
    // Connected only after restoring, so that the restored choice is not written straight back.
    keepConnection(connect(box, &LumoraQt::ComboBox::currentIndexChanged, this,
                           [this, box, key] { saveViewPreference(key, box->currentData()); }));
}

void HmiWidget::rememberViewOption(QAbstractButton *button, const QString &key)
{
    if (!button)
        return;
    // The text "false" from a settings file works too: QVariant::toBool() reads "false", "0" and
    // an empty string as false.
    button->setChecked(viewPreference(key, button->isChecked()).toBool());
    keepConnection(connect(button, &QAbstractButton::toggled, this,
                           [this, key](bool checked) { saveViewPreference(key, checked); }));
}

void HmiWidget::rememberViewOption(QSpinBox *box, const QString &key)
{
    if (!box)
        return;
    // QSpinBox clamps to its range: a stored 500 in a box that ends at 100 shows 100, and the
    // store keeps 500 until the next change.
    box->setValue(viewPreference(key, box->value()).toInt());
    keepConnection(
        connect(box, &QSpinBox::valueChanged, this, [this, key](int value) { saveViewPreference(key, value); }));
}

// ---- Sizing ----

int HmiWidget::contentMinimumHeight(int width)
{
    // The order matters: the content is re-flowed first, then the layout drops its cached sizes
    // and recomputes, and only then does the size hint match the given width.
    arrangeForWidth(width);
    if (QLayout *own = layout()) {
        own->invalidate();
        own->activate();
    }
    return minimumSizeHint().height();
}

QSize HmiWidget::sizeForGeometry(const QSize &size)
{
    if (!fitsContentHeight())
        return size;
    // Measuring re-arranges the content, and the minimum height may change below, so this is more
    // than a calculation. A request of 100 x 20 with content 35 high returns 100 x 35.
    const int height = contentMinimumHeight(size.width());
    if (maximumHeight() == QWIDGETSIZE_MAX)
        setMinimumHeight(height);
    return QSize(size.width(), qMax(size.height(), height));
}

void HmiWidget::updateMinimumHeight()
{
    // Read before setMinimumHeight(), which itself enlarges a widget that is too low. At minimum
    // and height 40, content of 60 or 30 gives that height; a widget 80 high with content of 60
    // stays at 80.
    const bool atMinimum = minimumHeight() > 0 && minimumHeight() == height();
    // Runs ahead of the maximum test, so the content is re-flowed for the current width even when
    // the minimum height is left alone.
    const int content = contentMinimumHeight(width());
    if (maximumHeight() != QWIDGETSIZE_MAX)
        return;
    setMinimumHeight(content);
    if (atMinimum)
        resize(width(), content);
}

std::pair<QString, QString> HmiWidget::receiveRoute() const
{
    return {text("sourceCardId"), text("sourceEndpoint")};
}

// ---- Virtual defaults ----

void HmiWidget::applyBoundValue(const QVariant &value, const BindingEntry &binding)
{
    Q_UNUSED(value);
    Q_UNUSED(binding);
}

std::optional<QVariant> HmiWidget::inputValue() const
{
    // No value at all, which callers can tell from an optional holding an invalid QVariant.
    return std::nullopt;
}

QWidget *HmiWidget::childHost(int page) const
{
    Q_UNUSED(page);
    return nullptr;
}

int HmiWidget::currentPage() const
{
    return -1;
}

int HmiWidget::contentTop() const
{
    return 0;
}

bool HmiWidget::fitsContentHeight() const
{
    return false;
}

// Empty, so an override of this or of onDetached() loses nothing by not calling the base.
void HmiWidget::onAttached() {}

void HmiWidget::onDetached() {}

void HmiWidget::bindingStatusChanged(BindingStatus status)
{
    Q_UNUSED(status);
}

void HmiWidget::arrangeForWidth(int width)
{
    Q_UNUSED(width);
}

void HmiWidget::periodicSendChanged(bool running)
{
    Q_UNUSED(running);
}

void HmiWidget::finishMomentaryRelease() {}

bool HmiWidget::triggerProgrammatically()
{
    return false;
}

bool isDarkTheme()
{
    // Asked anew on each call, so the answer follows a theme change; a caller that stores it has
    // to refresh it.
    return LumoraQt::ThemeManager::instance()->effectiveTheme() == LumoraQt::Theme::Dark;
}

} // namespace tmsl
