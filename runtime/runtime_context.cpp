#include "runtime/runtime_context.h"

#include "comm/link.h"
#include "comm/modbus/modbus_master.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/document/safe_path_name.h"
#include "core/encoder/input_ids.h"
#include "core/logic/data_points.h"
#include "core/text/vocabulary.h"
#include "runtime/app_dialog.h"
#include "runtime/automation_engine.h"
#include "runtime/hmi_widget.h"
#include "runtime/modbus_poller.h"
#include "runtime/periodic_sender.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFileInfo>
#include <QMetaMethod>
#include <QStandardPaths>
#include <QTimer>

namespace tmsl {

namespace {

const char *const kContextSoundProperty = "enabled";

QString contextSha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// A source naming only an S7 card, for the card's events on the hub.
DataSource contextS7Source(const QString &cardId)
{
    DataSource source;
    source.linkId = cardId;
    return source;
}

// The folder of the alarm history files. Built from the safe forms of the organisation and
// application names, because the player renames the application after the project's appName.
QString contextAlarmFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString organisation = QCoreApplication::organizationName();
    if (!organisation.isEmpty())
        folder += QLatin1Char('/') + safePathName(organisation);
    return folder + QLatin1Char('/') + safePathName(QCoreApplication::applicationName()) + QStringLiteral("/alarms/");
}

void contextCollectCards(const QJsonArray &widgets, QJsonArray &cards)
{
    for (const QJsonValue &value : widgets) {
        const QJsonObject node = value.toObject();
        if (isConnectionCard(node.value(QStringLiteral("type")).toString()))
            cards.append(node);
        contextCollectCards(node.value(QStringLiteral("children")).toArray(), cards);
    }
}

} // namespace

RuntimeContext::RuntimeContext(QObject *parent) : QObject(parent)
{
    m_bell = [] { QApplication::beep(); };

    // 1. The hub first: every other member object may reach it.
    m_hub = new CommHub(this);

    // 2.
    m_periodicSender = new PeriodicSender(m_hub, this);
    connect(m_periodicSender, &PeriodicSender::failed, this,
            [this](const QString &text) { notify(tr("周期发送"), text, NotifyType::Warning, 2000); });

    // 3.
    m_projectData = new ProjectData(this);
    m_beepTimer = new QTimer(this);
    // A coarse timer may ring up to 5 % before the period.
    m_beepTimer->setTimerType(Qt::PreciseTimer);
    m_beepTimer->setInterval(5000);
    m_beepTimer->setProperty(kContextSoundProperty, false);
    connect(m_beepTimer, &QTimer::timeout, this, &RuntimeContext::onBeepTimeout);

    // 4. to 6.
    connect(m_projectData, &ProjectData::storageError, this,
            [this](const QString &text) { notify(tr("报警历史"), text, NotifyType::Error, 2000); });
    // The context's own listeners come first, in the order they were once connected in; called
    // directly, since a connection costs a pass about as much as their own work.
    m_projectData->setValuesListener([this](const Message &values) {
        // Most projects show no point, and a pass per record would call the refresh for nothing.
        if (!m_dataPointBindings.isEmpty())
            refreshDataPointBindings(values);
        if (m_automation)
            m_automation->takeValues(values);
        if (m_modbusPoller)
            m_modbusPoller->takeValues(values);
    });
    connect(m_projectData, &ProjectData::alarmRaised, this, &RuntimeContext::onAlarmRaised);

    // 7.
    m_automation = new AutomationEngine(this);
    m_modbusPoller = new ModbusPoller(this);

    // 8.
    m_pendingWriteTimer = new QTimer(this);
    // Coarse is right: the pump only looks whether the writes are out yet, so a look a little early
    // changes nothing (and Qt runs timers of 20 ms or less precisely anyway).
    m_pendingWriteTimer->setInterval(10);
    connect(m_pendingWriteTimer, &QTimer::timeout, this, &RuntimeContext::pumpPendingWrites);

    // 9.
    m_s7Client = new S7Client(this);
    m_s7NeedsTimer = new QTimer(this);
    // Coarse is right: the refresh only collects which values to read; the S7 worker paces the
    // reads themselves on its own clock.
    m_s7NeedsTimer->setInterval(100);
    connect(m_s7NeedsTimer, &QTimer::timeout, this, &RuntimeContext::refreshS7Needs);

    // 10.
    connect(m_s7Client, &S7Client::sampleReceived, this, &RuntimeContext::onS7Sample);
    connect(m_s7Client, &S7Client::statusChanged, this, [this](const QString &cardId, bool, const QString &text) {
        Q_EMIT m_hub->linkInfo(text, contextS7Source(cardId));
    });
    connect(m_s7Client, &S7Client::errorOccurred, this, [this](const QString &cardId, const QString &text) {
        Q_EMIT m_hub->linkError(text, contextS7Source(cardId));
    });
    connect(m_s7Client, &S7Client::writeFinished, this, [this](const QString &cardId, bool ok, const QString &text) {
        if (ok) {
            Q_EMIT m_hub->linkInfo(tr("S7 写入已收到设备应答"), contextS7Source(cardId));
            return;
        }
        Q_EMIT m_hub->linkError(text, contextS7Source(cardId));
        notify(tr("S7 写入"), text, NotifyType::Error, 2000);
    });

    // 11.
    m_runClock.start();

    // 12.
    connect(m_hub, &CommHub::unitReceived, this, &RuntimeContext::onUnit);
    connect(m_hub, &CommHub::recordsReceived, this, [this](RecordBatch &records, const DataSource &source) {
        while (const DecodedRecord *record = records.next())
            onUnit(record->frame, record->message, source);
    });
    connect(m_hub, &CommHub::canFrameDecoded, this, &RuntimeContext::onCanFrame);
    connect(m_hub, &CommHub::wireReceived, this, &RuntimeContext::onReplyBytes);
    connect(m_hub, &CommHub::linksChanged, this, [this] {
        pruneReplyWaits(nullptr, {});
        // A card that connected or dropped is a new cause: rules tell their failures again.
        m_toldSendProblems.clear();
    });
    connect(m_hub, &CommHub::linkDisconnected, this, [this] { pruneReplyWaits(nullptr, {}); });
    connect(m_hub, &CommHub::streamClosed, this, &RuntimeContext::onStreamClosed);
}

RuntimeContext::~RuntimeContext()
{
    // A connection would end with the context; the listener must too, before the children go.
    m_projectData->setValuesListener({});
}

void RuntimeContext::configureData(const Project &project)
{
    // 1. and 2.
    m_assetBaseDir = project.assetBaseDir();
    const QString canonical = project.filePath.isEmpty() ? QString() : QFileInfo(project.filePath).canonicalFilePath();
    m_preferenceRoot = canonical.isEmpty() ? QString() : QStringLiteral("runtimeProjects/") + contextSha256Hex(canonical);

    // 3. and 4.
    m_connectionCards = QJsonArray();
    m_logic = project.logic;
    m_frameTemplates = project.frameTemplates;
    m_defaultParserType = project.parserType();
    contextCollectCards(project.widgets, m_connectionCards);
    m_resolver = std::make_unique<RouteResolver>(m_connectionCards, m_defaultParserType);
    m_lastSendRoute.reset();

    // 5.
    m_alarmHistoryPath.clear();
    if (!m_logic.value(QStringLiteral("alarms")).toArray().isEmpty()) {
        const QJsonValue id = m_logic.value(QStringLiteral("id"));
        const QString key = id.isString() ? id.toString()
                            : !project.filePath.isEmpty() ? project.filePath
                                                          : project.appName;
        m_alarmHistoryPath = contextAlarmFolder() + contextSha256Hex(key) + QStringLiteral(".json");
    }

    // 6. to 8.
    m_projectData->configure(m_logic, m_alarmHistoryPath);
    m_automation->configure(project);
    m_beepTimer->setProperty(kContextSoundProperty, m_logic.value(QStringLiteral("soundEnabled")).toBool(false));

    // 9.
    for (const QJsonValue &value : m_logic.value(QStringLiteral("points")).toArray()) {
        const QJsonObject point = value.toObject();
        if (!isDeviceDataPoint(point))
            continue;
        std::optional<BindingEntry> entry = pointReadingBinding(point.value(QStringLiteral("binding")));
        if (!entry)
            continue;
        entry->pointName = point.value(QStringLiteral("name")).toString();
        addBinding(std::move(*entry));
    }
}

void RuntimeContext::addBinding(BindingEntry entry)
{
    HmiWidget *widget = entry.pointName.isEmpty() ? registeredWidget(entry.widgetId) : nullptr;
    if (widget)
        widget->setBindingStatus(HmiWidget::BindingStatus::Waiting);

    QString error;
    if (!resolveBindingSource(entry, &error)) {
        if (!entry.pointName.isEmpty())
            m_projectData->setProblem(entry.pointName, DataQuality::SourceMisconfigured, error);
        else if (widget)
            widget->setBindingProblem(tr("请选择来源连接"), error);
        return;
    }
    const qsizetype index = m_bindings.size();
    if (entry.parseMode == ParseMode::CanSignal) {
        const quint64 key = quint64(entry.canId.value) | (quint64(entry.canId.extended) << 32);
        m_canSignalIndex[key].append(index);
    }
    if (!entry.pointName.isEmpty() && entry.parseMode != ParseMode::DataPoint && entry.parseMode != ParseMode::HexBytes
        && entry.parseMode != ParseMode::CanSignal && entry.parseMode != ParseMode::S7)
        m_messageFedPointBindings.append(index);
    if (std::optional<ModbusNeed> need = modbusNeed(entry)) {
        m_bindingModbusNeeds.append({index, std::move(*need), nullptr});
        m_modbusNeedsCached = false;
    }
    if (entry.parseMode == ParseMode::DataPoint)
        m_dataPointBindings.append(index);
    BindingDispatch dispatch = bindingDispatch(entry);
    dispatch.routeIndex = m_dispatchRoutes.indexOf(dispatch.route);
    if (dispatch.routeIndex < 0) {
        dispatch.routeIndex = m_dispatchRoutes.size();
        m_dispatchRoutes.append(dispatch.route);
    }
    // Key bindings of one key and text share their conversion, since a record gives them one
    // reading; any other binding reads its own and keeps its own.
    if (!entry.expression.isEmpty() && dispatch.readsKey) {
        std::shared_ptr<BindingDispatch::Conversion> &conversion =
            m_conversions[entry.key + QChar(0) + entry.expression];
        if (!conversion)
            conversion = std::make_shared<BindingDispatch::Conversion>();
        dispatch.conversion = conversion;
    } else if (!entry.expression.isEmpty()) {
        dispatch.conversion = std::make_shared<BindingDispatch::Conversion>();
    }
    m_reachedBindings.valid = false;
    m_recordPlan.valid = false;
    if (dispatch.readsKey)
        m_keyBindings[dispatch.keyHash].append(index);
    else if (dispatch.readsMessages)
        m_keylessMessageBindings.append(index);
    m_bindingDispatch.append(std::move(dispatch));
    if (entry.parseMode == ParseMode::HexBytes)
        m_hexBindings.append(index);
    m_bindings.append(std::move(entry));
}

bool RuntimeContext::resolveBindingSource(BindingEntry &entry, QString *error) const
{
    if (entry.parseMode == ParseMode::DataPoint)
        return true;
    RouteFilter filter;
    filter.transport = bindingRouteTransport(entry.parseMode);
    const DataRoute route{entry.sourceCardId, entry.sourceEndpoint};
    const RoutePurpose purpose = entry.pointName.isEmpty() ? RoutePurpose::Binding : RoutePurpose::DataPoint;
    // Outside a build (no configureData yet) the cards are walked for this one route.
    const std::optional<DataRoute> resolved =
        m_resolver ? m_resolver->resolve(filter, route, purpose, error, ModbusParserChoice::ChooseAtConnect)
                   : resolveProjectRoute(m_connectionCards, m_defaultParserType, filter, route, purpose, error,
                                         ModbusParserChoice::ChooseAtConnect);
    if (!resolved)
        return false;
    entry.sourceCardId = resolved->linkId;
    entry.sourceEndpoint = resolved->endpoint;
    return true;
}

void RuntimeContext::registerWidget(const QString &id, HmiWidget *widget)
{
    if (id.isEmpty() || !widget)
        return;
    widget->setProperty("tmslWidgetId", id);
    m_widgets.insert(id, widget);
    ++m_registryGeneration;
}

HmiWidget *RuntimeContext::registeredWidget(const QString &id) const
{
    // Without copying the guard, whose reference count a copy would touch.
    const auto found = m_widgets.constFind(id);
    return found == m_widgets.constEnd() ? nullptr : found->data();
}

std::optional<std::pair<QVariant, QString>> RuntimeContext::inputValue(const QString &inputId) const
{
    const QString point = pointNameForInput(inputId);
    if (!point.isEmpty()) {
        if (isLegacyPointInput(inputId)) {
            // An old project's "@data:" id may name a line edit rather than a point.
            const HmiWidget *widget = registeredWidget(inputId);
            if (widget && widget->typeName() == WidgetType::LineEdit)
                return std::nullopt;
        }
        const DataPointSample sample = m_projectData->sample(point);
        if (sample.quality != DataQuality::Valid)
            return std::nullopt;
        return std::pair(sample.value, point);
    }
    const HmiWidget *widget = registeredWidget(widgetIdForInput(inputId));
    if (!widget)
        return std::nullopt;
    const std::optional<QVariant> value = widget->inputValue();
    if (!value)
        return std::nullopt;
    return std::pair(*value, widget->text("title").trimmed());
}

QString RuntimeContext::widgetPreferencesGroup(const HmiWidget &widget) const
{
    const QString id = widget.property("tmslWidgetId").toString();
    if (m_preferenceRoot.isEmpty() || id.isEmpty())
        return {};
    return m_preferenceRoot + QLatin1Char('/') + widget.typeName() + QLatin1Char('/')
           + QString::fromLatin1(id.toUtf8().toHex());
}

void RuntimeContext::notify(const QString &title, const QString &content, const QString &type, int durationMs)
{
    Q_EMIT notificationRequested(title, content, type, durationMs);
}

std::function<void(const QJsonObject &, const QString &)> RuntimeContext::receivePointAction()
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&RuntimeContext::receivePointRequested)))
        return {};
    QPointer<RuntimeContext> self(this);
    return [self](const QJsonObject &binding, const QString &name) {
        if (self)
            Q_EMIT self->receivePointRequested(binding, name);
    };
}

void RuntimeContext::setActive(bool active)
{
    if (active) {
        m_active = true;
        if (m_beepTimer->property(kContextSoundProperty).toBool())
            m_beepTimer->start();
        else
            m_beepTimer->stop();
        m_projectData->evaluate();
        Q_EMIT activeChanged(true);
        m_modbusPoller->setActive(true);
        m_s7NeedsTimer->start();
        m_hub->deliverSlaveStart();
        // Last, so that startup rules see evaluated data and running services.
        m_automation->start();
        return;
    }

    // The writes of stop and shutdown rules are tracked as pending writes.
    const bool wasStopping = m_stopping;
    m_stopping = true;
    m_automation->stop();
    m_stopping = wasStopping;

    m_active = false;
    m_beepTimer->stop();
    clearReplyWaits();
    m_periodicSender->stopAll();
    if (QWidget *dialog = m_confirmationDialog.data()) {
        dialog->hide();
        dialog->deleteLater();
    }
    m_confirmationDialog.clear();
    m_routedSamples.clear();
    ++m_routedGeneration;
    m_projectData->clearValues();
    m_projectData->flushHistory();
    Q_EMIT activeChanged(false);
    for (BindingEntry &entry : m_bindings)
        entry.resetStream();
    m_modbusPoller->setActive(false);
    m_s7NeedsTimer->stop();
    m_s7Client->setNeeds({});
}

void RuntimeContext::clear()
{
    m_assetBaseDir.clear();
    m_automation->configure(Project());
    m_pendingWriteTimer->stop();
    m_pendingTargets.clear();
    m_pendingS7Sessions.clear();
    clearReplyWaits();
    m_periodicSender->stopAll();
    m_projectData->configure(QJsonObject(), QString());
    m_beepTimer->stop();
    m_widgets.clear();
    ++m_registryGeneration;
    m_preferenceRoot.clear();
    m_connectionCards = QJsonArray();
    m_logic = QJsonObject();
    m_frameTemplates = QJsonObject();
    m_resolver.reset();
    m_lastSendRoute.reset();
    if (m_keptTargetsReaders == 0)
        m_lastTargets.sendTargets.clear();
    m_alarmHistoryPath.clear();
    m_routedSamples.clear();
    ++m_routedGeneration;
    m_bindings.clear();
    m_canSignalIndex.clear();
    m_messageFedPointBindings.clear();
    m_bindingDispatch.clear();
    m_keyBindings.clear();
    m_keylessMessageBindings.clear();
    m_reachedBindings = ReachedBindings();
    m_recordPlan.valid = false;
    m_recordPlan.steps.clear();
    ++m_recordPlan.made;
    m_lastRecordKeys = LastRecordKeys();
    m_conversions.clear();
    m_dispatchRoutes.clear();
    m_hexBindings.clear();
    m_dataPointBindings.clear();
    m_modbusCurveNeeds.clear();
    m_bindingModbusNeeds.clear();
    m_bindingNeedsResolved = 0;
    m_modbusNeedsCached = false;
    m_modbusNeedsCache.clear();
    m_s7CurveNeeds.clear();
    m_s7Client->clear();
    m_modbusPoller->reset();
}

void RuntimeContext::onStreamClosed(const DataSource &source, Link *link)
{
    if (!link)
        link = m_hub->sourceLink(source);
    pruneReplyWaits(link, source.endpoint);
    // By index and by key: showing a sample may nest a walk, and no reference into the routed
    // samples survives a call that may insert into them.
    for (qsizetype i = 0; i < m_bindings.size(); ++i) {
        m_bindings[i].resetStream(source.streamId);
        const QString widgetId = m_bindings.at(i).widgetId;
        auto found = m_routedSamples.find(widgetId);
        // A look-up that may detach the table moves its entries.
        ++m_routedGeneration;
        if (found == m_routedSamples.end() || !found->close(source.streamId))
            continue;
        const DataPointSample sample = found->sample();
        applyWidgetSample(m_bindings.at(i), sample);
    }
    m_projectData->invalidateStream(source.streamId);
}

void RuntimeContext::onAlarmRaised(const AlarmState &alarm)
{
    notify(tr("%1 级报警 · %2").arg(alarm.level).arg(alarm.id), alarm.text,
           alarm.level >= 3 ? NotifyType::Error : NotifyType::Warning, 5000);
    if (m_beepTimer->property(kContextSoundProperty).toBool() && m_projectData->audible())
        ringBell();
}

void RuntimeContext::onBeepTimeout()
{
    if (m_active && m_projectData->audible())
        ringBell();
}

void RuntimeContext::setDefaultParserType(const QString &type)
{
    m_defaultParserType = type;
    // The cards resolve against the parser they are configured with.
    if (m_resolver) {
        m_resolver = std::make_unique<RouteResolver>(m_connectionCards, m_defaultParserType);
        m_lastSendRoute.reset();
    }
}

void RuntimeContext::ringBell()
{
    if (m_bell)
        m_bell();
}

void RuntimeContext::pumpPendingWrites()
{
    if (!hasPendingWrites())
        m_pendingWriteTimer->stop();
}

bool RuntimeContext::hasPendingWrites()
{
    m_pendingTargets.removeIf([](const SendTarget &target) {
        Link *link = target.link.data();
        if (!link || target.session == 0 || link->sendSession(target.endpoint) != target.session)
            return true;
        // The master's queue first: a link with many peers scans all of them for unwritten bytes.
        if (link->parsesModbus()) {
            const ModbusMaster *master = link->modbusMaster(target.endpoint);
            if (master && master->hasUnsentWrite())
                return false;
        }
        return !link->hasPendingWrite(target.endpoint);
    });
    m_pendingS7Sessions.removeIf([this](const QHash<QString, quint64>::iterator &entry) {
        return !m_s7Client->hasPendingWrites(entry.key(), entry.value());
    });
    return !m_pendingTargets.isEmpty() || !m_pendingS7Sessions.isEmpty();
}

void RuntimeContext::flushPendingWrites()
{
    if (!hasPendingWrites())
        return;
    QEventLoop loop;
    // Connected after the pump's own handler, which stops the pump once nothing is pending.
    connect(m_pendingWriteTimer, &QTimer::timeout, &loop, [this, &loop] {
        if (!m_pendingWriteTimer->isActive())
            loop.quit();
    });
    m_pendingWriteTimer->start();
    // Precise: a coarse timer may end the wait up to 5 % early, before a device had its 3 s.
    QTimer::singleShot(3000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (hasPendingWrites())
        notify(tr("提示"), tr("停止运行时仍有写入命令待发送，请检查设备状态"), NotifyType::Warning, 2000);
}

} // namespace tmsl
