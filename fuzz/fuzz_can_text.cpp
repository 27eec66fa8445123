// CAN texts an operator or a project gives: identifiers, send texts, sample frames, receive
// filters, inline signal lines and assignment lists.
#include "core/can/can_frame.h"
#include "core/can/can_signal.h"

#include "fuzz_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tmsl;
    if (size == 0)
        return 0;
    const quint8 flags = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString text = QString::fromUtf8(bytes);

    // The text written for an identifier must read back as the same number and format, even if the
    // operator spelled it differently.
    if (const auto id = Can::parseId(text)) {
        const auto back = Can::parseId(Can::idText(id->value, id->extended));
        check(back && *back == *id);
    }

    if (const auto frame = Can::parseSendText(text, nullptr, flags & 1, flags & 2)) {
        check(frame->data.size() <= 4096);
        const QString line = Can::frameLine(*frame);
        const Can::FrameSample sample = Can::parseFrameSample(line);
        // Not each written line has to be readable as a sample, so the bytes are compared only if
        // it parsed; remote frames are left out of the comparison.
        if (sample.error.isEmpty() && !frame->remote)
            check(sample.data == frame->data);
        Can::estimatedFrameSeconds(*frame, 500000, 2000000);
    }
    const Can::FrameSample sample = Can::parseFrameSample(text);
    check(sample.data.size() <= 4096);

    if (const auto filter = CanFilter::parse(text)) {
        // A range must be in order and must accept its own first identifier, which ties the parsed
        // ranges to what accepts() does.
        for (const CanFilter::Range &range : filter->ranges)
            check(range.first <= range.last && filter->accepts(range.first, range.extended));
    }

    if (const auto signalList = parseInlineSignals(text)) {
        for (const InlineSignal &entry : *signalList) {
            const CanSignalDef &signal = entry.signal;
            check(signal.validate());
            // The comparison starts from the written line and not from the input, whose spacing or
            // number spelling may differ. Reading that line must give one signal with the same
            // fields, and writing it again the same text.
            const QString line = formatInlineSignal(entry);
            const auto again = parseInlineSignals(line);
            check(again && again->size() == 1);
            const CanSignalDef &back = again->constFirst().signal;
            check(again->constFirst().id == entry.id && back.name == signal.name && back.startBit == signal.startBit
                  && back.length == signal.length && back.motorola == signal.motorola
                  && back.valueType == signal.valueType && back.factor == signal.factor
                  && back.offset == signal.offset && back.unit == signal.unit);
            check(formatInlineSignal(again->constFirst()) == line);

            QByteArray payload = bytes.left(64);
            // Fills up to 64 bytes, the largest CAN FD payload, with 0x5A, a mix of set and clear
            // bits, so that a stray write to a neighbouring bit is likely to show.
            payload.resize(64, '\x5A');
            QByteArray mask(64, '\0');
            signal.decode(payload);
            signal.valueText(payload);
            // Writing back the bits just read must leave the payload unchanged. This holds only
            // for a signal that lies inside the payload and has a numeric raw value, so text
            // signals are left out.
            if (signal.fits(payload.size()) && signal.valueType != CanSignalDef::ValueType::Ascii) {
                const quint64 raw = signal.rawBits(payload);
                QByteArray copy = payload;
                signal.putRawBits(copy, raw);
                check(copy == payload);
            }
            // Comes after the comparison because it may change the payload; the next signal starts
            // from a fresh one.
            signal.encode(QVariant(text.left(40)), payload, mask);
            signal.encode(text.left(40));
        }
    }

    if (const auto pairs = parseAssignments(text)) {
        // An accepted list has neither a nameless entry nor one without a value.
        for (const auto &pair : *pairs)
            check(!pair.first.isEmpty() && !pair.second.isEmpty());
    }
    return 0;
}
