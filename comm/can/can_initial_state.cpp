/*
 * Parses mapping lines into two hash tables, target rules and feedback sources, joined by the
 * feedback's identifier key, and copies signal bits from stored feedback into outgoing payloads.
 * build() fills both tables; observe() then stores the latest qualifying frame in its source, and
 * initialize() reads the sources to fill a payload. Because initialize() refuses a source that has
 * received nothing, frames must reach observe() first, and again after clearReceived().
 * migrateSignalMapping() keeps no state and uses build() to compare what a line means before and
 * after an edit.
 */
#include "comm/can/can_initial_state.h"

#include "core/can/can_signal_set.h"
#include "core/text/error_text.h"

#include <QCoreApplication>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace tmsl {

namespace {

// A reassembled ISO-TP message carries at most 4095 bytes in the short form and at most this in
// the long one; the transport refuses longer announcements.
constexpr qsizetype kInitialStateIsoTpMax = 16384;
// 255 J1939 packets of 7 bytes.
constexpr qsizetype kInitialStateJ1939Max = 1785;
constexpr qsizetype kInitialStateClassicMax = 8;
constexpr qsizetype kInitialStateFdMax = 64;

QString initialStateText(const char *text)
{
    return QCoreApplication::translate("CanInitialState", text);
}

bool initialStateSkipped(const QString &trimmed)
{
    return trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(QStringLiteral("//"));
}

// One mapping line split into its two sides; the signals are empty in the message form.
struct InitialStateLine {
    QString targetMessage;
    QString targetSignal;
    QString feedbackMessage;
    QString feedbackSignal;
};

// Splits at the last "."; true when the side has one.
bool initialStateSplitSide(const QString &side, QString &message, QString &signal)
{
    // The last dot separates the signal, so a message name may itself hold dots: A.B.Speed gives
    // message A.B and signal Speed.
    const qsizetype dot = side.lastIndexOf(u'.');
    if (dot < 0) {
        message = side.trimmed();
        signal.clear();
        return false;
    }
    message = side.left(dot).trimmed();
    signal = side.mid(dot + 1).trimmed();
    return true;
}

// Accepts HMI=IO and HMI.Speed=IO.Speed; a line with a signal on one side only is refused. The
// dotted flags tell a missing signal from a missing dot: HMI.=IO. leaves both signal names empty
// and would otherwise pass as the message form. The fields of out may be partly filled when it
// fails.
bool initialStateParseLine(const QString &line, InitialStateLine &out, QString *reason)
{
    const QStringList sides = line.split(u'=');
    if (sides.size() != 2 || sides.at(0).trimmed().isEmpty() || sides.at(1).trimmed().isEmpty())
        return fail(reason, initialStateText("应为 目标报文=反馈报文，例如 HMI=IO"));
    const bool targetDotted = initialStateSplitSide(sides.at(0), out.targetMessage, out.targetSignal);
    const bool feedbackDotted = initialStateSplitSide(sides.at(1), out.feedbackMessage, out.feedbackSignal);
    if (out.targetSignal.isEmpty() != out.feedbackSignal.isEmpty() || (targetDotted && out.targetSignal.isEmpty())
        || (feedbackDotted && out.feedbackSignal.isEmpty()))
        return fail(reason, initialStateText("两侧都应为报文名，或都应为报文名.信号名"));
    return true;
}

// Raw bits are copied without conversion, so they must mean the same on both sides. The start bit
// is left out of the comparison, since filling reads and writes each side by its own definition.
bool initialStateCompatible(const CanSignalDef &target, const CanSignalDef &feedback)
{
    return target.length == feedback.length && target.isSigned == feedback.isSigned
        && target.valueType == feedback.valueType && target.factor == feedback.factor
        && target.offset == feedback.offset && target.unit == feedback.unit;
}

// The payload bits a binding writes, over a payload of the given length (the signal fits it).
QByteArray initialStateMask(const CanSignalDef &signal, int length)
{
    QByteArray mask(length, 0);
    if (signal.valueType == CanSignalDef::ValueType::Ascii) {
        // Text is copied in whole bytes, so a partial last byte is neither copied nor reserved.
        const int first = signal.startBit / 8;
        const int bytes = signal.length / 8;
        for (int i = 0; i < bytes; ++i)
            mask[first + i] = char(0xFF);
    } else {
        // The mask comes from the same putRawBits() that initialize() writes with, so the reserved
        // bits match the written ones whatever the signal's layout.
        signal.putRawBits(mask, ~quint64(0));
    }
    return mask;
}

bool initialStateOverlaps(const QByteArray &a, const QByteArray &b)
{
    const qsizetype size = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < size; ++i) {
        if (a.at(i) & b.at(i))
            return true;
    }
    return false;
}

struct InitialStateTables {
    QHash<quint64, CanInitialState::Rule> rules;
    QHash<quint64, CanInitialState::Source> sources;
};

// Binds one signal pair and records what its source must deliver. The fit check comes before the
// mask, whose code relies on the signal lying inside the message. Overlap is tested before the
// bits are merged, or each signal would collide with itself.
bool initialStateAddPair(InitialStateTables &tables, CanInitialState::Rule &rule,
                         const CanSignalSet::Target &target, const CanSignalSet::Target &feedback,
                         const QString &feedbackText, const CanSignalDef &targetSignal,
                         const CanSignalDef &feedbackSignal, QString *reason)
{
    if (!initialStateCompatible(targetSignal, feedbackSignal) || !targetSignal.fits(target.length)
        || !feedbackSignal.fits(feedback.length))
        return fail(reason, initialStateText("映射信号 %1 与 %2 的编码不一致或超出报文长度")
                                .arg(targetSignal.name, feedbackSignal.name));
    const QByteArray mask = initialStateMask(targetSignal, int(rule.usedBits.size()));
    if (initialStateOverlaps(mask, rule.usedBits))
        return fail(reason, initialStateText("目标信号 %1 与其他映射信号重叠").arg(targetSignal.name));
    for (qsizetype i = 0; i < mask.size(); ++i)
        rule.usedBits[i] = char(rule.usedBits.at(i) | mask.at(i));

    const quint64 feedbackKey = canIdKey(feedback.id);
    rule.bindings.append({targetSignal, feedbackSignal, feedbackKey});

    // The first binding to a feedback message creates its source and later ones add to its
    // demands, so two targets fed by the same message share one stored payload.
    CanInitialState::Source &source = tables.sources[feedbackKey];
    source.identifier = feedback.id.value;
    source.extended = feedback.id.extended;
    source.name = feedbackText;
    if (!feedback.name.isEmpty()) {
        // A feedback with a name has a defined frame format, so the FD flag is enforced and the
        // exception for reassembled messages is switched off, even if an earlier line set it.
        source.checkFd = true;
        source.expectedFd = feedback.fd;
        source.acceptMultiFrame = false;
    } else {
        // An inline identifier says nothing of its frame format beyond how far its signals reach;
        // extended ones may arrive as J1939 messages reassembled from classic frames.
        source.acceptMultiFrame = feedback.id.extended;
        if (feedback.fd) {
            source.checkFd = true;
            source.expectedFd = true;
        }
    }
    // The minimum only grows: signals that need 2 and 6 bytes make it 6, whichever line comes
    // first.
    source.minimumLength = std::max(source.minimumLength, qint32(feedbackSignal.bytesNeeded()));
    return true;
}

const CanSignalDef *initialStateFindSignal(const CanSignalSet::Target &message, const QString &name)
{
    for (const CanSignalDef &signal : message.signals) {
        if (signal.name == name)
            return &signal;
    }
    return nullptr;
}

// Adds one mapping line (not skipped) to the tables; false with the reason for the line.
bool initialStateAddLine(InitialStateTables &tables, const CanSignalSet &signalSet, const QString &line,
                         QString *reason)
{
    InitialStateLine parsed;
    if (!initialStateParseLine(line, parsed, reason))
        return false;
    const auto target = signalSet.target(parsed.targetMessage, reason);
    if (!target)
        return false;
    const auto feedback = signalSet.target(parsed.feedbackMessage, reason);
    if (!feedback)
        return false;
    if (!target->hasSignals || !feedback->hasSignals)
        return fail(reason, initialStateText("目标和来源均须有 DBC 或内联信号定义"));

    const quint64 targetKey = canIdKey(target->id);
    // Lines that name the same target identifier share one rule, so its usedBits catches an
    // overlap between lines as well as within one.
    auto ruleIt = tables.rules.find(targetKey);
    if (ruleIt == tables.rules.end()) {
        CanInitialState::Rule rule;
        rule.name = parsed.targetMessage;
        rule.usedBits = QByteArray(std::max(target->length, 0), 0);
        ruleIt = tables.rules.insert(targetKey, rule);
    }
    // The reference stays valid through the calls below because initialStateAddPair() inserts into
    // the sources table only.
    CanInitialState::Rule &rule = *ruleIt;

    if (!parsed.targetSignal.isEmpty()) {
        const CanSignalDef *targetSignal = initialStateFindSignal(*target, parsed.targetSignal);
        const CanSignalDef *feedbackSignal = initialStateFindSignal(*feedback, parsed.feedbackSignal);
        if (!targetSignal || !feedbackSignal)
            return fail(reason, initialStateText("映射的信号不存在，请核对报文名和信号名"));
        return initialStateAddPair(tables, rule, *target, *feedback, parsed.feedbackMessage, *targetSignal,
                                   *feedbackSignal, reason);
    }

    // The message form pairs signals by equal name. A name found on one side only is passed over,
    // but a pair with equal names and different encodings fails the whole line, and so does a line
    // with no pair.
    bool added = false;
    for (const CanSignalDef &targetSignal : target->signals) {
        for (const CanSignalDef &feedbackSignal : feedback->signals) {
            if (feedbackSignal.name != targetSignal.name)
                continue;
            if (!initialStateAddPair(tables, rule, *target, *feedback, parsed.feedbackMessage, targetSignal,
                                     feedbackSignal, reason))
                return false;
            added = true;
        }
    }
    if (!added)
        return fail(reason, initialStateText("两个报文没有编码一致的同名信号"));
    return true;
}

} // namespace

std::optional<CanInitialState> CanInitialState::build(const CanSignalSet &signalSet, const QString &text,
                                                      QString *error)
{
    InitialStateTables tables;
    // Splitting keeps empty lines, so index + 1 in the error matches the line the user sees.
    const QStringList lines = text.split(u'\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString line = lines.at(index).trimmed();
        if (initialStateSkipped(line))
            continue;
        QString reason;
        if (!initialStateAddLine(tables, signalSet, line, &reason)) {
            setError(error, initialStateText("发送初值映射第 %1 行无效：%2").arg(index + 1).arg(reason));
            return std::nullopt;
        }
    }
    CanInitialState state;
    state.m_rules = std::move(tables.rules);
    state.m_sources = std::move(tables.sources);
    return state;
}

bool CanInitialState::acceptsFilter(const CanFilter &filter, QString *error) const
{
    // The sources are walked in hash order, so when several are excluded the error names whichever
    // comes up first, not the first in the text.
    for (const Source &source : m_sources) {
        if (!filter.accepts(source.identifier, source.extended))
            return fail(error, initialStateText("发送初值来源 %1 被接收过滤器排除，请先允许接收此报文").arg(source.name));
    }
    return true;
}

void CanInitialState::observe(const CanFrame &frame, qint64 timeMs)
{
    const quint64 key = canIdKey(CanId{frame.id, frame.extended});
    const auto found = m_sources.constFind(key);
    if (found == m_sources.cend())
        return;
    if (timeMs < 0 || frame.error || frame.remote)
        return;
    const qsizetype size = frame.data.size();
    const bool reassembled = frame.transportFrames != 0;
    if (frame.isoTp) {
        // Single ISO-TP wire frames carry protocol bytes, never the message itself.
        if (!reassembled || size > kInitialStateIsoTpMax)
            return;
    } else if (!frame.fd) {
        // Without FD, 8 bytes is the limit for a plain frame and 1785 for a reassembled one. An FD
        // frame must also have a length the format allows, so 64 passes and 63 does not.
        if (size > (reassembled ? kInitialStateJ1939Max : kInitialStateClassicMax))
            return;
    } else if (size > kInitialStateFdMax || !Can::isValidFdLength(int(size))) {
        return;
    }
    // A wrong FD flag is forgiven only for a reassembled message whose source allows it. Classic
    // frames joined into an extended message can thus satisfy a source expecting FD, while a
    // single classic frame cannot.
    if (found->checkFd && frame.fd != found->expectedFd && !(reassembled && found->acceptMultiFrame))
        return;
    if (size < found->minimumLength)
        return;
    // Looked up again because found is a const iterator. The key is known to exist, so no source
    // is inserted. Do not use found after this line, since the non-const access may detach the
    // table.
    Source &source = m_sources[key];
    source.received = true;
    source.payload = frame.data;
    source.time = timeMs;
}

bool CanInitialState::initialize(const CanId &target, QByteArray &payload, qint64 nowMs, qint64 maxAgeMs,
                                 QString *error) const
{
    const auto rule = m_rules.constFind(canIdKey(target));
    if (rule == m_rules.cend())
        return true;
    for (const Binding &binding : rule->bindings) {
        const auto source = m_sources.constFind(binding.feedbackKey);
        const QString sourceName = source == m_sources.cend() ? QString() : source->name;
        // observe() keeps only payloads of at least the minimum length, so the fit check only
        // guards against a state put together by hand.
        if (source == m_sources.cend() || !source->received || !binding.feedback.fits(source->payload.size()))
            return fail(error, initialStateText("尚未收到 %1 的完整状态，不能初始化 %2，请先接收反馈")
                                   .arg(sourceName, rule->name));
        // An age of exactly maxAgeMs is still accepted: with 1000, feedback stored at 5000 serves
        // until 6000 and fails at 6001.
        if (maxAgeMs < 1 || nowMs < source->time || nowMs - source->time > maxAgeMs)
            return fail(error, initialStateText("%1 的反馈已过期，不能初始化 %2，请等待新反馈").arg(sourceName, rule->name));
        if (!binding.target.fits(payload.size()))
            return fail(error, initialStateText("发送初值目标报文长度不匹配"));
    }
    for (const Binding &binding : rule->bindings) {
        // The look-up needs no end check here because the loop above has already failed for a
        // missing source.
        const QByteArray &feedback = m_sources.constFind(binding.feedbackKey)->payload;
        if (binding.target.valueType == CanSignalDef::ValueType::Ascii) {
            // A text signal shorter than 8 bits holds no whole byte, so nothing is copied, in step
            // with initialStateMask(). Both lengths are equal by initialStateCompatible(), so the
            // target's byte count holds for the feedback too; 20 bits copy 2 bytes.
            if (binding.feedback.length >= 8) {
                const int bytes = binding.target.length / 8;
                std::memcpy(payload.data() + binding.target.startBit / 8,
                            feedback.constData() + binding.feedback.startBit / 8, size_t(bytes));
            }
        } else {
            binding.target.putRawBits(payload, binding.feedback.rawBits(feedback));
        }
    }
    return true;
}

void CanInitialState::clearReceived()
{
    for (Source &source : m_sources) {
        source.received = false;
        source.payload.clear();
    }
}

std::optional<QString> CanInitialState::migrateSignalMapping(const CanSignalSet &oldSet, const CanSignalSet &newSet,
                                                             const QString &text,
                                                             const QHash<QString, QString> &changes)
{
    const QStringList lines = text.split(u'\n');
    QStringList result;
    result.reserve(lines.size());
    bool changed = false;
    for (const QString &line : lines) {
        // Built alone, a line yields at most one rule, which is why the first rule stands for the
        // whole line below. Lines that do not build are kept as they are, like comments and
        // blanks.
        const auto before = build(oldSet, line);
        if (!before || before->isEmpty()) {
            result.append(line);
            continue;
        }
        InitialStateLine parsed;
        initialStateParseLine(line.trimmed(), parsed, nullptr);
        const auto target = oldSet.target(parsed.targetMessage);
        const auto feedback = oldSet.target(parsed.feedbackMessage);
        const auto renamed = [&changes](const CanSignalSet::Target &message) {
            return std::any_of(message.signals.cbegin(), message.signals.cend(), [&](const CanSignalDef &signal) {
                return changes.contains(inlineSignalKey(message.definitionId, signal.name));
            });
        };
        if (!target || !feedback || !(renamed(*target) || renamed(*feedback))) {
            result.append(line);
            continue;
        }

        QStringList rewritten;
        QMap<QString, QString> expected;
        for (const Binding &binding : before->rules().cbegin()->bindings) {
            // The keys are made from the old names, as in changes; a signal absent from changes
            // keeps its name.
            const QString targetKey = inlineSignalKey(target->definitionId, binding.target.name);
            const QString feedbackKey = inlineSignalKey(feedback->definitionId, binding.feedback.name);
            const QString targetName = changes.value(targetKey, binding.target.name);
            const QString feedbackName = changes.value(feedbackKey, binding.feedback.name);
            rewritten.append(parsed.targetMessage + u'.' + targetName + u'=' + parsed.feedbackMessage + u'.'
                             + feedbackName);
            expected.insert(targetName, feedbackName);
            if (changes.contains(targetKey))
                changed = true;
        }
        // The line keeps its form while the new signals still pair exactly as the renamed old ones.
        QMap<QString, QString> after;
        if (const auto rebuilt = build(newSet, line); rebuilt && !rebuilt->isEmpty()) {
            for (const Binding &binding : rebuilt->rules().cbegin()->bindings)
                after.insert(binding.target.name, binding.feedback.name);
        }
        // If HMI=IO paired Speed with Speed and only the HMI side becomes Rpm, the new set no
        // longer pairs them by name, so the line turns into HMI.Rpm=IO.Speed. If both sides become
        // Rpm, HMI=IO gives the expected pair and stays.
        if (after != expected) {
            result.append(rewritten);
            changed = true;
        } else {
            result.append(line);
        }
    }
    if (!changed)
        return std::nullopt;
    return result.join(u'\n');
}

} // namespace tmsl
