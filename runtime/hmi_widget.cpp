#include "runtime/hmi_widget.h"

#include "core/text/vocabulary.h"
#include "kit/theme.h"
#include "runtime/periodic_sender.h"
#include "runtime/runtime_context.h"

#include <QLabel>
#include <QResizeEvent>

namespace tmsl {

namespace {
constexpr int kHmiBadgeSize = 14;
const QString kHmiEnumTableKey = QStringLiteral("enumTable");
} // namespace

HmiWidget::HmiWidget(WidgetMeta meta, QJsonObject properties, QWidget *parent)
    : QWidget(parent), m_meta(std::move(meta)), m_properties(std::move(properties))
{
}

HmiWidget::~HmiWidget()
{
    // No onDetached here: a subclass is already gone when the base is destroyed.
    for (const auto &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    // A periodic job must not outlive the widget whose inputs it re-reads.
    stopPeriodicSend();
}

QJsonValue HmiWidget::prop(const QString &key) const
{
    const QJsonValue own = m_properties.value(key);
    if (!own.isUndefined() && !own.isNull())
        return own;
    if (const PropDef *definition = m_meta.prop(key))
        return definition->defaultValue;
    return QJsonValue::Null;
}

QString HmiWidget::text(const QString &key) const
{
    const QJsonValue value = prop(key);
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return {};
}

void HmiWidget::attach(RuntimeContext *context)
{
    detach();
    m_context = context;
    m_attached = true;
    if (context && m_meta.prop(QString(CommandEncoder::SendInterval))) {
        keepConnection(connect(context->periodicSender(), &PeriodicSender::changed, this, [this](const QString &key) {
            if (key == property("tmslWidgetId").toString())
                periodicSendChanged();
        }));
    }
    onAttached();
}

void HmiWidget::detach()
{
    if (!m_attached)
        return;
    stopPeriodicSend();
    onDetached();
    for (const auto &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
    m_context.clear();
    m_attached = false;
}

void HmiWidget::requestSend(const CommandResult &result, const QString &label, std::function<void()> done,
                            int intervalMs, std::function<CommandResult()> rebuild)
{
    RuntimeContext *runtime = context();
    if (!runtime)
        return;
    const QString operation = label.isEmpty() ? text(QStringLiteral("commandMode")) : label;
    runtime->requestSend(this, result, prop(QStringLiteral("confirmBeforeSend")).toBool(false),
                         prop(QStringLiteral("showSendConfirmationDetails")).toBool(false), operation, std::move(done),
                         intervalMs, std::move(rebuild));
}

bool HmiWidget::isPeriodicSending() const
{
    const RuntimeContext *runtime = context();
    return runtime && runtime->periodicSender()->contains(property("tmslWidgetId").toString());
}

void HmiWidget::stopPeriodicSend()
{
    if (RuntimeContext *runtime = context())
        runtime->periodicSender()->stop(property("tmslWidgetId").toString());
}

void HmiWidget::setEnumTables(const QJsonObject &tables)
{
    if (!m_meta.prop(kHmiEnumTableKey) || tables == m_enumTables)
        return;
    m_enumTables = tables;
    enumTablesChanged();
}

QSize HmiWidget::sizeForGeometry(QSize size)
{
    const int minimum = contentMinimumHeight();
    if (minimum <= 0 || size.height() >= minimum)
        return size;
    size.setHeight(minimum);
    if (minimumHeight() == 0)
        setMinimumHeight(minimum);
    return size;
}

QWidget *HmiWidget::childHost(int index) const
{
    Q_UNUSED(index);
    return nullptr;
}

int HmiWidget::currentPage() const
{
    return -1;
}

std::optional<QVariant> HmiWidget::inputValue() const
{
    return std::nullopt;
}

void HmiWidget::applyBoundValue(const QVariant &value, const BindingEntry &binding)
{
    Q_UNUSED(value);
    Q_UNUSED(binding);
}

void HmiWidget::finishMomentaryRelease() {}

bool HmiWidget::triggerProgrammatically()
{
    return false;
}

void HmiWidget::setBindingStatus(BindingStatus status)
{
    if (status == m_bindingStatus)
        return;
    m_bindingStatus = status;
    bindingStatusChanged(status);
}

void HmiWidget::setBindingProblem(const QString &title, const QString &detail)
{
    if (title.isEmpty()) {
        if (m_badge)
            m_badge->hide();
        return;
    }
    if (!m_badge) {
        m_badge = new QLabel(QStringLiteral("!"), this);
        m_badge->setObjectName(QStringLiteral("bindingQualityBadge"));
        m_badge->setAlignment(Qt::AlignCenter);
        m_badge->setFixedSize(kHmiBadgeSize, kHmiBadgeSize);
        m_badge->setStyleSheet(QStringLiteral("QLabel#bindingQualityBadge { background: #d13438; color: white;"
                                              " border-radius: 7px; font-weight: bold; font-size: 10px; }"));
    }
    m_badge->setToolTip(detail.isEmpty() ? title : title + QStringLiteral(" · ") + detail);
    placeBadge();
    m_badge->show();
    m_badge->raise();
}

void HmiWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBadge();
}

void HmiWidget::placeBadge()
{
    if (m_badge)
        m_badge->move(qMax(0, width() - kHmiBadgeSize - 2), 2);
}

bool isDarkTheme()
{
    return LumoraQt::ThemeManager::instance()->effectiveTheme() == LumoraQt::Theme::Dark;
}

} // namespace tmsl
