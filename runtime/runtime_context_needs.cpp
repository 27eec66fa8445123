// The read side of the runtime context that does not travel the receive path: what the Modbus
// poller and the S7 client must read, the S7 samples they deliver and the Modbus blocks that got no
// valid reply.

#include "comm/link.h"
#include "core/text/vocabulary.h"
#include "runtime/hmi_widget.h"
#include "runtime/runtime_context.h"

#include <QEvent>

namespace tmsl {

namespace {

const QString kNeedsS7Good = QStringLiteral("good");

// The property a registered widget carries its id in, which a curve owner may carry too.
const char *const kCurveOwnerIdProperty = "tmslWidgetId";

// The sample's reading is that of the binding only for the same card, address and type: two
// bindings may read one address as different types.
bool needsS7Matches(const BindingEntry &entry, const S7::Sample &sample)
{
    return entry.s7Point && entry.sourceCardId == sample.card && entry.s7Point->address.text == sample.address
           && entry.s7Point->dataType.name == sample.dataType;
}

} // namespace

QList<ModbusNeed> RuntimeContext::modbusNeeds() const
{
    // A widget registered since the last call may replace the one of an id.
    if (m_bindingNeedsGeneration != m_registryGeneration) {
        m_bindingNeedsGeneration = m_registryGeneration;
        m_bindingNeedsResolved = 0;
    }
    for (qsizetype i = m_bindingNeedsResolved; i < m_bindingModbusNeeds.size(); ++i) {
        BindingModbusNeed &entry = m_bindingModbusNeeds[i];
        entry.widget = m_bindings.at(entry.index).pointName.isEmpty() ? registeredWidget(entry.need.widgetId) : nullptr;
    }
    m_bindingNeedsResolved = m_bindingModbusNeeds.size();

    // The owners and their ids are those of the cache unless an owner, a registration or an id
    // property changed since, and each of those drops the cache.
    const bool sameOwners = m_modbusNeedsCached && m_modbusNeedsRegistry == m_registryGeneration
                            && m_modbusNeedsOwnerIds.size() == m_modbusCurveNeeds.size();
    if (sameOwners) {
        // Only a widget shown or hidden since is left to notice.
        bool same = true;
        for (qsizetype i = 0; i < m_bindingModbusNeeds.size() && same; ++i) {
            const BindingModbusNeed &entry = m_bindingModbusNeeds.at(i);
            if (m_bindings.at(entry.index).pointName.isEmpty())
                same = (entry.widget && entry.widget->isVisible()) == m_modbusNeedsCache.at(i).visible;
        }
        if (same)
            return m_modbusNeedsCache;
    }

    QStringList ownerIds;
    ownerIds.reserve(m_modbusCurveNeeds.size());
    for (const auto &[owner, ownerNeeds] : m_modbusCurveNeeds)
        ownerIds.append(curveOwnerId(owner));
    qsizetype total = m_bindingModbusNeeds.size();
    for (const auto &[owner, ownerNeeds] : m_modbusCurveNeeds)
        total += ownerNeeds.size();
    QList<ModbusNeed> needs;
    needs.reserve(total);
    // 1. A destroyed widget leaves its guarded pointer null, as it leaves the registry's.
    for (const BindingModbusNeed &entry : std::as_const(m_bindingModbusNeeds)) {
        needs.append(entry.need);
        if (m_bindings.at(entry.index).pointName.isEmpty())
            needs.last().visible = entry.widget && entry.widget->isVisible();
    }
    // 2.
    for (qsizetype i = 0; i < m_modbusCurveNeeds.size(); ++i) {
        for (const ModbusNeed &ownerNeed : m_modbusCurveNeeds.at(i).second) {
            ModbusNeed &need = needs.emplace_back(ownerNeed);
            need.widgetId = ownerIds.at(i);
            need.visible = true;
        }
    }
    m_modbusNeedsCache = needs;
    m_modbusNeedsOwnerIds = ownerIds;
    m_modbusNeedsRegistry = m_registryGeneration;
    m_modbusNeedsCached = true;
    return needs;
}

QString RuntimeContext::curveOwnerId(const QObject *owner) const
{
    // A registered widget carries its id; the registry must still hold it under that id.
    const QString id = owner->property(kCurveOwnerIdProperty).toString();
    if (!id.isEmpty() && m_widgets.value(id).data() == owner)
        return id;
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it) {
        if (it->data() == owner)
            return it.key();
    }
    return {};
}

void RuntimeContext::setCurveNeeds(const QObject *owner, const QList<ModbusNeed> &needs)
{
    if (!owner)
        return;
    m_modbusCurveNeeds.removeIf([owner](const auto &pair) { return pair.first == owner; });
    m_modbusNeedsCached = false;
    if (needs.isEmpty())
        return;
    m_modbusCurveNeeds.append({owner, needs});
    // The keys are raw pointers: a destroyed owner must not stay polled, nor hand its needs to a
    // new object at the same address.
    connect(owner, &QObject::destroyed, this, &RuntimeContext::onCurveOwnerDestroyed, Qt::UniqueConnection);
    // Installing again moves the filter to the front without adding a second one.
    const_cast<QObject *>(owner)->installEventFilter(this);
}

bool RuntimeContext::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == kCurveOwnerIdProperty)
        m_modbusNeedsCached = false;
    return QObject::eventFilter(watched, event);
}

void RuntimeContext::setS7CurveNeeds(const QObject *owner, const QList<S7::Need> &needs)
{
    if (!owner)
        return;
    if (needs.isEmpty()) {
        m_s7CurveNeeds.remove(owner);
        return;
    }
    m_s7CurveNeeds.insert(owner, needs);
    connect(owner, &QObject::destroyed, this, &RuntimeContext::onCurveOwnerDestroyed, Qt::UniqueConnection);
}

void RuntimeContext::onCurveOwnerDestroyed(QObject *owner)
{
    m_modbusCurveNeeds.removeIf([owner](const auto &pair) { return pair.first == owner; });
    m_modbusNeedsCached = false;
    m_s7CurveNeeds.remove(owner);
}

void RuntimeContext::refreshS7Needs()
{
    QList<S7::Need> needs;
    // 1.
    for (const BindingEntry &entry : m_bindings) {
        if (!entry.s7Point)
            continue;
        if (entry.pointName.isEmpty()) {
            const HmiWidget *widget = registeredWidget(entry.widgetId);
            if (!widget || !widget->isVisible())
                continue;
        }
        needs.append(S7::Need{entry.sourceCardId, *entry.s7Point});
    }
    // 2.
    for (const QList<S7::Need> &curveNeeds : std::as_const(m_s7CurveNeeds))
        needs.append(curveNeeds);
    // 3.
    m_s7Client->setNeeds(needs);
}

void RuntimeContext::onS7Sample(const S7::Sample &sample)
{
    // 1.
    if (!m_active)
        return;
    const bool good = sample.quality == kNeedsS7Good;
    // 2. By index: a widget's reaction may run a nested walk.
    for (qsizetype i = 0; i < m_bindings.size(); ++i) {
        const BindingEntry &entry = m_bindings.at(i);
        if (!needsS7Matches(entry, sample))
            continue;
        if (!entry.pointName.isEmpty()) {
            DataSource source;
            source.linkId = sample.card;
            if (!good) {
                m_projectData->setSample(entry.pointName, QVariant(), source, DataQuality::Old, sample.timestamp);
                continue;
            }
            const QVariant value = entry.evaluateStrict(sample.value);
            if (value.isValid())
                m_projectData->setSample(entry.pointName, value, source, DataQuality::Valid, sample.timestamp);
            else
                m_projectData->setSample(entry.pointName, QVariant(), source, DataQuality::ConversionFailed,
                                         sample.timestamp, entry.expression);
            continue;
        }
        QPointer<HmiWidget> widget = registeredWidget(entry.widgetId);
        if (!widget)
            continue;
        widget->setProperty("s7Quality", sample.quality);
        widget->setProperty("s7Timestamp", sample.timestamp);
        if (good) {
            widget->setToolTip(QString());
            push(entry, sample.value, DataSource());
            continue;
        }
        if (widget->bindingStatus() == HmiWidget::BindingStatus::Live)
            widget->setBindingStatus(HmiWidget::BindingStatus::Expired);
        if (widget)
            widget->setBindingProblem(dataQualityText(DataQuality::Old), sample.quality);
    }
    // 3.
    m_projectData->evaluate();
    Q_EMIT s7Sample(sample);
}

bool RuntimeContext::matchesModbusRead(const BindingEntry &binding, const DataSource &source, const Link &link,
                                       const QString &endpoint, const ModbusBlock &block, int fallbackSlave)
{
    // 1. and 2. A reading never received from a stream cannot be the block's.
    if (source.streamId == 0 || source.linkId != link.id() || !link.ownsStream(source.streamId, endpoint))
        return false;
    // 3.
    const std::optional<ModbusNeed> need = modbusNeed(binding);
    if (!need)
        return false;
    // 4. to 6.
    const int slave = need->slave > 0 ? need->slave : fallbackSlave;
    if (slave != block.slave || modbusReadFunction(need->area) != block.function)
        return false;
    if (binding.mbFcFilter >= 0 && binding.mbFcFilter != block.function)
        return false;
    // 7. In 64 bits: register indices come from the project file and may be near the int limits.
    return need->address >= block.start
           && qint64(need->address) + need->count <= qint64(block.start) + block.quantity;
}

void RuntimeContext::modbusReadFailed(const Link &link, const QString &endpoint, const ModbusBlock &block,
                                      int fallbackSlave)
{
    // 1. By index and by key: showing a sample may run a nested walk.
    for (qsizetype i = 0; i < m_bindings.size(); ++i) {
        const BindingEntry &entry = m_bindings.at(i);
        if (entry.parseMode != ParseMode::Modbus)
            continue;
        if (!entry.pointName.isEmpty()) {
            const DataPointSample sample = m_projectData->sample(entry.pointName);
            if (matchesModbusRead(entry, sample.source, link, endpoint, block, fallbackSlave))
                m_projectData->markOld(entry.pointName, sample.source.streamId);
            continue;
        }
        auto found = m_routedSamples.find(entry.widgetId);
        // A look-up that may detach the table moves its entries.
        ++m_routedGeneration;
        if (found == m_routedSamples.end())
            continue;
        const quint64 stream = found->sample().source.streamId;
        if (!matchesModbusRead(entry, found->sample().source, link, endpoint, block, fallbackSlave)
            || !found->markOld(stream))
            continue;
        const DataPointSample sample = found->sample();
        applyWidgetSample(entry, sample);
    }
    // 2. and 3.
    m_projectData->evaluate();
    Q_EMIT modbusReadUnavailable(link, endpoint, block, fallbackSlave);
}

} // namespace tmsl
