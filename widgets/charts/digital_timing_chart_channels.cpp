// The channel side of the timing chart: what the channels are, which are shown, where their levels
// come from and how a level change becomes a stored sample, and the readout line.

#include "widgets/charts/digital_timing_chart.h"

#include "comm/can/can_link.h"
#include "comm/comm_hub.h"
#include "core/can/can_signal_set.h"
#include "core/catalog/chart_curves.h"
#include "core/catalog/widget_tree.h"
#include "core/logic/bit_profiles.h"
#include "core/logic/value_format.h"
#include "core/protocol/data_route.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/label/label.h"
#include "kit/menu/checkable_menu.h"
#include "runtime/runtime_context.h"
#include "widgets/chart_viewport.h"
#include "widgets/charts/digital_timing_widget.h"

#include <QAction>
#include <QLocale>

#include <bit>

#include <cmath>

namespace tmsl {

namespace {

// Builds definitions in the shape of a bit profile's entries from bare names, so plot and menu
// read curves, recordings and profile bits alike. The position sets the color: name n gets series
// color n.
QJsonArray namedChannels(const QStringList &names)
{
    QJsonArray definitions;
    for (int n = 0; n < names.size(); ++n)
        definitions.append(QJsonObject{{QStringLiteral("name"), names.at(n)},
                                       {QStringLiteral("color"), chartSeriesColor(n).name(QColor::HexRgb)}});
    return definitions;
}

} // namespace

// The profiles are replaced before apply() runs, so bitProfile() looks names up in the new set
// from then on.
void DigitalTimingChartWidget::setBitProfiles(const QJsonObject &profiles)
{
    bitProfiles = profiles;
    apply();
}

QJsonObject DigitalTimingChartWidget::bitProfile() const
{
    QString name = text("bitProfile");
    // An unset profile name selects the profile called "default".
    if (name.isEmpty())
        name = QStringLiteral("default");
    return effectiveBitProfile(bitProfiles, name);
}

// Reads a value as a bit word: a whole number from 0 up to, but not including, 2^channelCount.
// With 8 channels 255 passes, while 256, -1, 3.5 and NaN give nullopt, which applyBoundValue()
// turns into a sample with no known level.
std::optional<quint16> DigitalTimingChartWidget::word(const QVariant &value) const
{
    // Refused before the number conversion, so true is never taken for the word 1.
    if (value.typeId() == QMetaType::Bool)
        return std::nullopt;
    const std::optional<double> f = bindingFloat(value);
    if (!f || *f < 0.0 || *f >= std::ldexp(1.0, channelCount) || std::floor(*f) != *f)
        return std::nullopt;
    // updateChannels() holds channelCount within 1..16 for bit words, so the value is below 65536
    // and the cast loses nothing.
    return quint16(*f);
}

// Each mode keeps its mask under its own key, so a selection made for the bits of a word is not
// applied to bound curves.
QString DigitalTimingChartWidget::channelPreference() const
{
    return channelMode() ? QStringLiteral("timingBoundChannels32") : QStringLiteral("timingChannels");
}

// The live channels, whether or not a recording is shown. The position in the array is the
// channel's bit number in masks and levels, so the order matters.
QJsonArray DigitalTimingChartWidget::channelDefinitions() const
{
    if (channelMode()) {
        const int count = chartCurveCount(typeName(), properties());
        QStringList names;
        for (int n = 0; n < count; ++n)
            names.append(chartCurveName(properties(), n));
        return namedChannels(names);
    }
    return bitProfile().value(QStringLiteral("bits")).toArray();
}

// What the plot shows now: a recording brings its own channel names, which stand in for the live
// definitions until it is closed.
QJsonArray DigitalTimingChartWidget::displayedChannels() const
{
    if (plot->recording)
        return namedChannels(plot->recording->channels);
    return channelDefinitions();
}

void DigitalTimingChartWidget::updateChannels()
{
    // channelNames follows the live definitions even while a recording is shown, because the
    // exports of the live run take their header from it.
    const QJsonArray definitions = channelDefinitions();
    channelNames.clear();
    for (const QJsonValue &definition : definitions)
        channelNames.append(definition.toObject().value(QStringLiteral("name")).toString());
    const bool channels = channelMode();
    // At least one bit, so an empty profile still accepts the words 0 and 1, and at most 16, the
    // width of the word. In channel mode the count is left alone, since levels arrive per input.
    if (!channels)
        channelCount = std::clamp(int(definitions.size()), 1, 16);
    // The last argument makes the plot measure the names and widen its label column; bit channels
    // go without it and keep the minimum width. The two masks are separate, so hiding a recorded
    // channel leaves the live selection as it was.
    if (plot->recording)
        plot->setChannels(namedChannels(plot->recording->channels), recordingChannelMask, true);
    else
        plot->setChannels(definitions, channelMask, channels);
    updateReadout();
}

void DigitalTimingChartWidget::selectChannels()
{
    auto *menu = new LumoraQt::CheckableMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const bool showingRecording = plot->recording.has_value();
    const bool bitWords = !channelMode() && !showingRecording;
    const quint32 mask = showingRecording ? recordingChannelMask : channelMask;
    // A recording's mask lives in memory only, while the live mask is also saved as a view
    // preference. Which of the two applies is decided at the click.
    const auto setMask = [this](quint32 value) {
        if (plot->recording) {
            recordingChannelMask = value;
        } else {
            channelMask = value;
            saveViewPreference(channelPreference(), channelMask);
        }
        updateChannels();
    };
    QAction *all = menu->addAction(translated("全部显示"));
    // Bits without a channel are set too; setChannels() looks only at bits that have a definition.
    connect(all, &QAction::triggered, this, [setMask] { setMask(0xFFFFFFFFu); });
    menu->addSeparator();
    const QJsonArray definitions = displayedChannels();
    // Stops at 32 because the mask has no further bits and a larger shift would be undefined.
    for (int n = 0; n < definitions.size() && n < 32; ++n) {
        const QString name = definitions.at(n).toObject().value(QStringLiteral("name")).toString();
        QString label = name;
        // Bit 3 named "B3" is listed as "B3", and bit 3 named "Ready" as "B3 · Ready".
        if (bitWords) {
            const QString bit = QStringLiteral("B%1").arg(n);
            label = name == bit ? bit : bit + QStringLiteral(" · ") + name;
        }
        QAction *row = menu->addCheckableAction(label, (mask >> n) & 1u);
        connect(row, &QAction::triggered, this, [this, setMask, n] {
            // Read afresh rather than taken from the mask captured above, so several toggles add
            // up. With 0101 stored, toggling n = 1 gives 0111, and toggling it again gives 0101.
            const quint32 current = plot->recording ? recordingChannelMask : channelMask;
            setMask(current ^ (quint32(1) << n));
        });
    }
    menu->exec(channelsButton->mapToGlobal(QPoint(0, channelsButton->height())), true,
               LumoraQt::MenuAnimationType::DropDown);
}

// The bit word path: one value sets all channels at once. A value that word() refuses still yields
// a sample, one with no level set, so the traces break there instead of holding the last word.
void DigitalTimingChartWidget::applyBoundValue(const QVariant &value, const BindingEntry &binding)
{
    Q_UNUSED(binding);
    TimingSample sample;
    sample.time = elapsed();
    if (const std::optional<quint16> w = word(value)) {
        sample.levels.high = *w;
        // Marks the low channelCount bits as known, so 8 channels give 0xFF and a low bit can be
        // told from an unknown one.
        sample.levels.known = (quint32(1) << channelCount) - 1;
    }
    appendSample(sample);
}

void DigitalTimingChartWidget::bindingStatusChanged(BindingStatus status)
{
    HmiWidget::bindingStatusChanged(status);
    // A sample with no level set ends the traces at the moment of expiry. Without samples there is
    // no trace to end.
    if (status == BindingStatus::Expired && !plot->samples.empty()) {
        TimingSample sample;
        sample.time = elapsed();
        appendSample(sample);
    }
    updateReadout();
}

// Resolves one binding per curve and subscribes to the three sources of channel levels: data
// points, decoded CAN frames and closed streams.
void DigitalTimingChartWidget::bindChannels()
{
    RuntimeContext *runtime = context();
    const int count = chartCurveCount(typeName(), properties());
    // Has one entry per curve, bound or not, so index n stays the bit number of channel n. The
    // lower limit keeps a negative count from becoming a huge size_t.
    inputs.resize(size_t(std::max(count, 0)));
    // The remembered frame was judged against the earlier bindings, so its levels must not be
    // replayed for the new ones.
    repeatedCanFrame.valid = false;
    if (!runtime)
        return;
    for (int n = 0; n < count; ++n) {
        std::optional<BindingEntry> binding = BindingEntry::fromWidget(QJsonObject{
            {QStringLiteral("type"), typeName()}, {QStringLiteral("binding"), chartCurveBinding(properties(), n)}});
        QString error;
        // A binding that cannot be resolved is not stored, and the handlers pass over an input
        // without one.
        if (binding && runtime->resolveBindingSource(*binding, &error))
            inputs[size_t(n)].binding = std::move(binding);
    }
    keepConnection(connect(runtime->projectData(), &ProjectData::valuesChanged, this,
                           &DigitalTimingChartWidget::updatePointChannels));
    keepConnection(connect(runtime->hub(), &CommHub::canFrameDecoded, this, &DigitalTimingChartWidget::onCanFrame));
    keepConnection(connect(runtime->hub(), &CommHub::streamClosed, this,
                           [this](const DataSource &source) { onStreamClosed(source); }));
}

// Only exactly 1 and exactly 0 are levels. Results such as 2 or 0.5, or one that is no number,
// make the channel unknown.
std::optional<bool> DigitalTimingChartWidget::levelOf(const BindingEntry &binding, const QVariant &value)
{
    const std::optional<double> f = bindingFloat(binding.evaluateStrict(value));
    if (f && *f == 1.0)
        return true;
    if (f && *f == 0.0)
        return false;
    return std::nullopt;
}

// Starts from the latest stored levels, so a handler changes just the channels its event concerns
// and the others carry over.
TimingSample DigitalTimingChartWidget::nextSample() const
{
    TimingSample sample;
    sample.time = elapsed();
    if (!plot->samples.empty())
        sample.levels = plot->samples.back().levels;
    return sample;
}

// Takes the level from the routed sample; any quality other than Valid makes the channel unknown.
void DigitalTimingChartWidget::setChannelLevel(TimingSample &sample, int n, const DataPointSample &routed) const
{
    if (routed.quality == DataQuality::Valid)
        sample.levels.setLevel(n, routed.value.toBool());
    else
        sample.levels.setLevel(n, std::nullopt);
}

// Turns one frame into at most one stored sample, so channels that change together share one time.
// Take a frame that changes a level and then arrives unchanged: the first pass updates the routed
// state, the second finds it held and remembers the frame, and the third takes the short way
// through repeatsCanFrame().
void DigitalTimingChartWidget::onCanFrame(const CanFrame &frame, const Message &message, const DataSource &source)
{
    RuntimeContext *runtime = context();
    if (!runtime || !runtime->isActive() || frame.remote || frame.error)
        return;
    TimingSample sample = nextSample();
    if (repeatsCanFrame(frame, source)) {
        const RepeatedCanFrame &repeated = repeatedCanFrame;
        // Replaces just the bits of the frame's own channels. With channels 0110, known 1111 and
        // remembered known 0010, the result is 1001 | 0010 = 1011.
        sample.levels.known = (sample.levels.known & ~repeated.channels) | repeated.levels.known;
        sample.levels.high = (sample.levels.high & ~repeated.channels) | repeated.levels.high;
        appendSample(sample);
        return;
    }
    // Only a frame whose every channel met the branch that keeps the routed state may be repeated.
    bool repeatable = true;
    // Collects the channels this frame set, which a repeat must set again.
    quint32 frameChannels = 0;
    // The clock is read at the first update and then reused, so all channels updated by the frame
    // carry the same reception time.
    qint64 receivedAt = -1;
    for (size_t n = 0; n < inputs.size(); ++n) {
        Input &input = inputs[n];
        if (!input.binding)
            continue;
        const BindingEntry &binding = *input.binding;
        if (!DataRoute{binding.sourceCardId, binding.sourceEndpoint}.accepts(source))
            continue;
        QVariant value;
        if (binding.parseMode == ParseMode::CanField) {
            repeatable = false; // the decoded message may differ for an equal frame
            value = binding.extractFromParsed(message);
            if (!value.isValid()) {
                // Missing from the message: unknown only when the frame is the one that carries it.
                const auto *link = qobject_cast<const CanLink *>(runtime->hub()->sourceLink(source));
                // A signal the set does not assign to this frame is skipped and its channel keeps
                // its level. One it does assign goes on with the invalid value.
                const std::shared_ptr<const CanSignalSet> set = link ? link->signalSet() : nullptr;
                if (!set || !set->definesSignal(CanId{frame.id, frame.extended}, binding.key))
                    continue;
            }
        } else if (binding.parseMode == ParseMode::CanSignal) {
            // Both the identifier and, when one is given, the data prefix must match, so frames
            // sharing an identifier can feed different channels.
            if (!binding.matchesCanId(frame)
                || (!binding.canPrefix.isEmpty() && !frame.data.startsWith(binding.canPrefix)))
                continue;
            value = binding.extractFromCan(frame);
        } else {
            continue;
        }
        const std::optional<bool> level = levelOf(binding, value);
        // The same level again from the stream that holds the channel changes nothing the chart
        // reads (it never ages its samples), so the routed state is left as it is.
        if (const DataPointSample *held = input.routed.heldAsIs();
            held && held->source.streamId == source.streamId && held->source.linkId == source.linkId
            && (level ? held->quality == DataQuality::Valid && held->value.toBool() == *level
                      : held->quality == DataQuality::Invalid)) {
            // The sample still gets the level, since frameChannels marks this bit for replay and
            // the two must agree.
            sample.levels.setLevel(int(n), level);
            frameChannels |= quint32(1) << (n & 31);
            continue;
        }
        // This frame alters the routed state, so an equal one has to go through the loop again
        // before it can be replayed.
        repeatable = false;
        if (receivedAt < 0)
            receivedAt = steadyClockMs();
        input.routed.update(level ? QVariant(*level) : QVariant(), source, QDateTime(),
                            level ? DataQuality::Valid : DataQuality::Invalid, QString(), receivedAt);
        // Read back from the routed state, which decides what the channel holds, rather than taken
        // from the frame's own level.
        setChannelLevel(sample, int(n), input.routed.sample());
    }
    RepeatedCanFrame &repeated = repeatedCanFrame;
    // Also written when false, which drops the frame remembered before. A frame that no channel
    // reads counts as repeatable with an empty channel set, and replaying it changes no level.
    repeated.valid = repeatable;
    if (repeatable) {
        repeated.id = frame.id;
        repeated.extended = frame.extended;
        repeated.isoTp = frame.isoTp;
        repeated.transportFrames = frame.transportFrames;
        repeated.data = frame.data;
        repeated.source = source;
        repeated.channels = frameChannels;
        // Cut down to the frame's own channels; other bits left in here would be ORed over newer
        // levels on a replay.
        repeated.levels = TimingLevels{sample.levels.high & frameChannels, sample.levels.known & frameChannels};
    }
    appendSample(sample);
}

bool DigitalTimingChartWidget::repeatsCanFrame(const CanFrame &frame, const DataSource &source) const
{
    // What the channels' routes, identifiers, prefixes, signals and held streams read of the two.
    const RepeatedCanFrame &repeated = repeatedCanFrame;
    // The payload is compared after the short fields, so a frame with another identifier is turned
    // down without reading its bytes.
    return repeated.valid && repeated.id == frame.id && repeated.extended == frame.extended
           && repeated.isoTp == frame.isoTp && repeated.transportFrames == frame.transportFrames
           && repeated.data == frame.data && repeated.source.streamId == source.streamId
           && repeated.source.linkId == source.linkId && repeated.source.endpoint == source.endpoint
           && repeated.source.deviceIdentity == source.deviceIdentity;
}

void DigitalTimingChartWidget::onStreamClosed(const DataSource &source)
{
    RuntimeContext *runtime = context();
    if (source.streamId == 0 || !runtime || !runtime->isActive())
        return;
    // Closing may release channels the remembered frame relied on as held, so the next equal frame
    // must take the full path.
    repeatedCanFrame.valid = false;
    TimingSample sample = nextSample();
    for (size_t n = 0; n < inputs.size(); ++n) {
        // Rewrites just the inputs for which close() reports true; the rest carry over from
        // nextSample().
        if (inputs[n].routed.close(source.streamId))
            setChannelLevel(sample, int(n), inputs[n].routed.sample());
    }
    appendSample(sample);
}

void DigitalTimingChartWidget::updatePointChannels(const Message &values)
{
    RuntimeContext *runtime = context();
    if (inputs.empty() || !runtime || !runtime->isActive())
        return;
    TimingSample sample = nextSample();
    for (size_t n = 0; n < inputs.size(); ++n) {
        const std::optional<BindingEntry> &binding = inputs[n].binding;
        if (!binding || binding->parseMode != ParseMode::DataPoint)
            continue;
        // A key missing from the message leaves the channel at the level carried over, not
        // unknown.
        if (!values.contains(binding->key))
            continue;
        sample.levels.setLevel(int(n), levelOf(*binding, values.value(binding->key)));
    }
    appendSample(sample);
}

// Every new sample passes here on its way to the plot, the run's history and the automatic export.
// A sample the plot rejects as a repeat goes to none of them.
void DigitalTimingChartWidget::appendSample(const TimingSample &sample)
{
    const bool wasEmpty = plot->samples.empty();
    // In channel mode the store does not begin with a sample that knows no channel, so the run
    // starts at the first known level.
    if (wasEmpty && channelMode() && sample.levels.known == 0)
        return;
    // The plot drops repeats and keeps the store within its cap.
    if (!plot->append(sample))
        return;
    // After the first failure the history takes no more samples and the user is told once;
    // plotting and automatic export go on.
    if (RuntimeContext *runtime = context(); runtime && !historyFailed) {
        QString error;
        if (!history.append(sample, &error)) {
            historyFailed = true;
            runtime->notify(translated("时序记录失败"), error, NotifyType::Error, 2000);
        }
    }
    // The column count was fixed when the file was opened, so rows keep matching its header even
    // if the channels change.
    if (autoExportFile.isOpen())
        writeAutoExport(timingCsvRow(sample, int(autoExportColumns)));
    // Uses the state from before the append, as the store is no longer empty here.
    if (wasEmpty)
        updateRefreshTimer();
}

// Picks the status by precedence: a recording first, then the channel count, then the word, and
// after those the reason why no level is known. Cursor time and export note are added around it.
void DigitalTimingChartWidget::updateReadout()
{
    const TimingLevels levels = plot->displayedLevels();
    const bool showingRecording = plot->recording.has_value();
    const bool channels = channelMode();
    QString status;
    if (showingRecording) {
        status = translated("记录 · %1").arg(recordingName);
    } else if (channels && !plot->samples.empty()) {
        // With known levels 1011 and four channels this reads 3/4.
        status = translated("有效 %1/%2 路").arg(std::popcount(levels.known)).arg(channelNames.size());
    } else if (levels.known != 0) {
        // One hex digit stands for four channels, so 16 channels show the word A5 as 0x00A5.
        status = QStringLiteral("0x")
                 + QString::number(levels.high, 16).toUpper().rightJustified(channelCount / 4, QLatin1Char('0'));
    } else if (plot->cursorVisible || plot->paused) {
        // At a cursor or in a paused view the missing level belongs to the past, so the present
        // reasons below would not explain it.
        status = QStringLiteral("—");
    } else if (bindingStatus() == BindingStatus::Expired) {
        status = translated("数据已过期");
    } else if (plot->samples.empty()) {
        status = translated("待数据");
    } else {
        status = translated("数据异常");
    }
    QString readout = status;
    if (plot->cursorVisible)
        readout = translated("游标 %1 s · %2").arg(QLocale().toString(plot->cursorX, 'f', 3), status);
    if (autoExportFile.isOpen())
        readout += QStringLiteral(" · ") + translated("自动导出中");
    readoutLabel->setText(readout);
    // The lanes are painted, so their levels reach assistive tools through this text, with a dash
    // for an unknown one. It lists the channels the plot shows, not the hidden ones.
    if (showingRecording || channels) {
        QStringList items{readout};
        for (const DigitalTimingPlot::Channel &channel : plot->channels) {
            const std::optional<bool> level = levels.level(channel.mask);
            items.append(channel.name + QLatin1Char(' ')
                         + (level ? (*level ? QStringLiteral("1") : QStringLiteral("0")) : QStringLiteral("—")));
        }
        setAccessibleDescription(items.join(QStringLiteral(" · ")));
    } else {
        setAccessibleDescription(readout);
    }
    followButton->setText(showingRecording || plot->paused ? translated("回到实时") : translated("暂停"));
}


} // namespace tmsl
