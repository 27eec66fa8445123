// Where the real-time chart's samples come from while it runs: the hub, the runtime context and the
// project data, each handed to the curves whose bindings take it.

#include "widgets/charts/realtime_chart.h"

#include "comm/can/can_link.h"
#include "comm/comm_hub.h"
#include "comm/modbus/modbus_blocks.h"
#include "comm/s7/s7_client.h"
#include "core/protocol/data_route.h"
#include "runtime/runtime_context.h"
#include "runtime/same_bits.h"
#include "widgets/chart_plot.h"

namespace tmsl {

namespace {

// The S7 client's quality of a successful read.
constexpr QLatin1StringView kS7Good("good");

// Compares only where the data comes from. The parse mode, and the slave of a Modbus curve, are
// checked by the callers.
bool curveRouteAccepts(const BindingEntry &binding, const DataSource &source)
{
    return DataRoute{binding.sourceCardId, binding.sourceEndpoint}.accepts(source);
}

// A text of a source kept beside a verdict: a text over raw data owns nothing and its bytes may
// change in place, so such a text is kept as an owned copy.
QString keptText(const QString &text)
{
    // A text without a data block of its own, such as one over raw data, reports itself as not
    // mutable; the constructor taking pointer and size then copies its characters. Any other text
    // is shared without a copy.
    return text.data_ptr().isMutable() ? text : QString(text.constData(), text.size());
}

// The data type counts as well as card and address, so two curves that read one address under
// different types each take only their own sample.
bool curveReadsS7(const BindingEntry &binding, const S7::Sample &sample)
{
    return binding.s7Point && binding.sourceCardId == sample.card && binding.s7Point->address.text == sample.address
           && binding.s7Point->dataType.name == sample.dataType;
}

} // namespace

// Curves are parsed even without a runtime, so the widget can still show them. With a runtime the
// bindings are resolved and registered first and the signals connected last, so no handler meets
// an unresolved binding.
void RealtimeChartWidget::onAttached()
{
    RuntimeContext *runtime = context();
    m_messageRoute.valid = false;
    // The current value is the fallback, so without a stored preference the number of points stays
    // as it is.
    setDisplayPoints(viewPreference(QStringLiteral("displayPoints"), m_displayPoints).toInt());
    for (int i = 0; i < m_plot->seriesCount(); ++i)
        m_plot->setSeriesVisible(i, viewPreference(QStringLiteral("visibleCurve%1").arg(i), true).toBool());
    refresh();
    m_curves = curvesFromProperties(properties());
    if (!runtime)
        return;
    // Registered even when empty, so a run never polls for what an earlier run needed.
    resolveAndRegister();

    keepConnection(connect(runtime->projectData(), &ProjectData::valuesChanged, this,
                           &RealtimeChartWidget::onValuesChanged));
    keepConnection(connect(runtime, &RuntimeContext::s7Sample, this, &RealtimeChartWidget::onS7Sample));
    keepConnection(connect(runtime->hub(), &CommHub::messageReceived, this, &RealtimeChartWidget::onMessage));
    keepConnection(
        connect(runtime, &RuntimeContext::modbusReadUnavailable, this, &RealtimeChartWidget::onModbusUnavailable));
    keepConnection(connect(runtime->hub(), &CommHub::rawReceived, this, &RealtimeChartWidget::onRaw));
    keepConnection(connect(runtime->hub(), &CommHub::canFrames, this, &RealtimeChartWidget::onCanFrames));
    keepConnection(connect(runtime->hub(), &CommHub::streamClosed, this,
                           [this](const DataSource &source) { onStreamClosed(source); }));
    keepConnection(connect(runtime, &RuntimeContext::activeChanged, this, &RealtimeChartWidget::onActiveChanged));
}

// Turns the bindings of the curves into the reads they need and hands these to the runtime under
// this widget's name. The CAN flag and the cached message route are derived from the bindings, so
// both start afresh here.
void RealtimeChartWidget::resolveAndRegister()
{
    RuntimeContext *runtime = context();
    if (!runtime)
        return;
    m_hasCanSignalCurve = false;
    m_messageRoute.valid = false;
    QList<S7::Need> s7Needs;
    QList<ModbusNeed> modbusNeeds;
    for (Curve &curve : m_curves) {
        if (!curve.binding)
            continue;
        QString error;
        // A binding whose source cannot be resolved is dropped and its curve marked. The handlers
        // skip curves without a binding, so the mark is not overwritten by incoming data.
        if (!runtime->resolveBindingSource(*curve.binding, &error)) {
            curve.quality = DataQuality::SourceMisconfigured;
            curve.binding.reset();
            continue;
        }
        if (curve.binding->parseMode == ParseMode::CanSignal)
            m_hasCanSignalCurve = true;
        if (curve.binding->s7Point)
            s7Needs.append(S7::Need{curve.binding->sourceCardId, *curve.binding->s7Point});
        if (std::optional<ModbusNeed> need = modbusNeed(*curve.binding))
            modbusNeeds.append(*need);
    }
    runtime->setS7CurveNeeds(this, s7Needs);
    runtime->setCurveNeeds(this, modbusNeeds);
}

void RealtimeChartWidget::onValuesChanged(const Message &values)
{
    RuntimeContext *runtime = context();
    if (!runtime || !runtime->isActive())
        return;
    for (int i = 0; i < m_curves.size(); ++i) {
        const std::optional<BindingEntry> &binding = m_curves.at(i).binding;
        if (!binding || binding->parseMode != ParseMode::DataPoint || !values.contains(binding->key))
            continue;
        DataPointSample sample = runtime->projectData()->sample(binding->key);
        // A sample of any other quality goes on as it is, so the curve learns that its source is
        // bad. A valid one whose value yields no number is skipped, and the curve keeps what it
        // has.
        if (sample.quality == DataQuality::Valid) {
            const std::optional<double> v = binding->chartSample(values.value(binding->key));
            if (!v)
                continue;
            sample.value = *v;
        }
        updateCurve(i, sample);
    }
}

// Returns a mask in which bit i stands for curve i; curves 0 and 3 give 1 + 8 = 9. The mask has 32
// bits, hence the limit on i here and in onMessage. The last verdict is kept with its source, so a
// run of records from one source costs three text comparisons instead of a pass over the curves.
// Bits are positions in m_curves, so a change to the curves or their bindings must clear the valid
// flag.
quint32 RealtimeChartWidget::messageCurves(const DataSource &source)
{
    MessageRoute &route = m_messageRoute;
    if (route.valid && sameCharacters(route.linkId, source.linkId) && sameCharacters(route.endpoint, source.endpoint)
        && sameCharacters(route.deviceIdentity, source.deviceIdentity))
        return route.curves;
    route.curves = 0;
    for (int i = 0; i < m_curves.size() && i < 32; ++i) {
        const std::optional<BindingEntry> &binding = m_curves.at(i).binding;
        if (!binding)
            continue;
        const QString &mode = binding->parseMode;
        // These modes have handlers of their own: onValuesChanged, onRaw, onCanFrames and
        // onS7Sample. Letting them in here would feed such a curve twice.
        if (mode == ParseMode::DataPoint || mode == ParseMode::HexBytes || mode == ParseMode::CanSignal
            || mode == ParseMode::S7)
            continue;
        if (curveRouteAccepts(*binding, source))
            route.curves |= quint32(1) << i;
    }
    // The three texts are stored along with the mask they belong to, also when the mask is 0, so a
    // source that no curve reads is turned away just as quickly.
    route.linkId = keptText(source.linkId);
    route.endpoint = keptText(source.endpoint);
    route.deviceIdentity = keptText(source.deviceIdentity);
    route.valid = true;
    return route.curves;
}

void RealtimeChartWidget::onMessage(const Message &message, const DataSource &source)
{
    RuntimeContext *runtime = context();
    if (!runtime || !runtime->isActive())
        return;
    // Most records come from sources none of the curves reads, told by the route alone.
    const quint32 curves = messageCurves(source);
    // The record's curves share its receive time, read once.
    qint64 receivedAtMs = -1;
    for (int i = 0; i < m_curves.size() && i < 32; ++i) {
        if (!(curves & (quint32(1) << i)))
            continue;
        const std::optional<BindingEntry> &binding = m_curves.at(i).binding;
        // The route told above; a Modbus curve still asks about the slave.
        if (!binding || (binding->parseMode == ParseMode::Modbus && !runtime->acceptsMessage(*binding, message, source)))
            continue;
        receiveCurve(i, binding->extractFromParsed(message), source, receivedAtMs);
    }
}

// Feeds the curves that cut their values out of raw bytes. CAN data is left out because it reaches
// the curves frame by frame through onCanFrames.
void RealtimeChartWidget::onRaw(const QByteArray &bytes, const DataSource &source)
{
    RuntimeContext *runtime = context();
    if (!runtime || !runtime->isActive() || source.isCan)
        return;
    for (int i = 0; i < m_curves.size(); ++i) {
        std::optional<BindingEntry> &binding = m_curves[i].binding;
        if (!binding || binding->parseMode != ParseMode::HexBytes || !curveRouteAccepts(*binding, source))
            continue;
        // One chunk of bytes can yield several values, and each valid one becomes a sample. The
        // stream id goes along because the binding keeps state by stream, which onStreamClosed and
        // onActiveChanged reset.
        const QList<QVariant> values = binding->extractAllFromRaw(bytes, source.streamId);
        for (const QVariant &value : values) {
            if (value.isValid())
                receiveCurve(i, value, source);
        }
    }
}

void RealtimeChartWidget::onCanFrames(CanLink *link, const QList<CanFrame> &frames, bool sent,
                                      const DataSource &source)
{
    RuntimeContext *runtime = context();
    // The flag set in resolveAndRegister spares a chart without CAN curves the loop over the
    // frames. Frames sent by this side are not plotted.
    if (!m_hasCanSignalCurve || sent || !runtime || !runtime->isActive())
        return;
    for (const CanFrame &frame : frames) {
        // A frame that the link recognises as a mere carrier of a transport message holds no
        // signal of its own. Frames with a transportFrames count other than 0 pass without this
        // question, as do all frames when there is no link.
        if (frame.transportFrames == 0 && link && link->isTransportWireFrame(frame))
            continue;
        for (int i = 0; i < m_curves.size(); ++i) {
            const std::optional<BindingEntry> &binding = m_curves.at(i).binding;
            if (!binding || binding->parseMode != ParseMode::CanSignal || !curveRouteAccepts(*binding, source))
                continue;
            receiveCurve(i, binding->extractFromCan(frame), source);
        }
    }
}

void RealtimeChartWidget::onS7Sample(const S7::Sample &sample)
{
    for (int i = 0; i < m_curves.size(); ++i) {
        const std::optional<BindingEntry> &binding = m_curves.at(i).binding;
        if (!binding || !curveReadsS7(*binding, sample))
            continue;
        if (sample.quality == kS7Good) {
            // An S7 sample names just its card, so the link id is the only part of the source that
            // can be filled in.
            DataSource source;
            source.linkId = sample.card;
            receiveCurve(i, sample.value, source);
        } else {
            // A failed read brings no value; the curve is only told that its data is old.
            updateCurve(i, DataPointSample{QVariant(), DataSource(), {}, DataQuality::Old, {}});
        }
    }
}

void RealtimeChartWidget::onModbusUnavailable(const Link &link, const QString &endpoint, const ModbusBlock &block,
                                              int fallbackSlave)
{
    for (int i = 0; i < m_curves.size(); ++i) {
        Curve &curve = m_curves[i];
        if (!curve.binding)
            continue;
        // Held as a copy, so the source and its stream id stay the same while markOld and
        // updateCurve work on the curve.
        const DataSource held = curve.routed.sample().source;
        if (!RuntimeContext::matchesModbusRead(*curve.binding, held, link, endpoint, block, fallbackSlave))
            continue;
        // The curve is updated only if markOld reports a change for that stream.
        if (curve.routed.markOld(held.streamId))
            updateCurve(i, curve.routed.sample());
    }
}

// The binding drops what it kept for the stream, then the routed sample is closed. The second step
// also runs for curves without a binding.
void RealtimeChartWidget::onStreamClosed(const DataSource &source)
{
    for (int i = 0; i < m_curves.size(); ++i) {
        Curve &curve = m_curves[i];
        if (curve.binding)
            curve.binding->resetStream(source.streamId);
        if (curve.routed.close(source.streamId))
            updateCurve(i, curve.routed.sample());
    }
}

// Only the end of a run clears anything. Samples and the parse state of all streams go, so the
// next run does not continue a half-received message; the bindings themselves stay resolved.
void RealtimeChartWidget::onActiveChanged(bool active)
{
    if (active)
        return;
    for (Curve &curve : m_curves) {
        curve.routed = RoutedSample();
        if (curve.binding)
            curve.binding->resetStream();
    }
}

} // namespace tmsl
