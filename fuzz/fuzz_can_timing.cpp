// A custom CAN bit timing as typed into a card ("BRP,TSEG1,TSEG2,SJW[; …]"), with the bit-rate and
// sample-point spellings beside it.
#include "core/can/can_timing.h"

#include "fuzz_check.h"

#include <cstdint>

using namespace tmsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const auto timing = CanBitTiming::parseCustom(text, &error);
    // The error text is set exactly when parsing fails, so callers may go by either.
    check(timing.has_value() == error.isEmpty());
    if (timing) {
        // The nominal part is held against each set of limits, and the verdict must agree with the
        // error text.
        for (const CanTimingLimits &limits : {CanBitTiming::Sja1000, CanBitTiming::PcanFdNominal, CanBitTiming::PcanFdData}) {
            QString rangeError;
            check(CanBitTiming::check(timing->nominal, limits, &rangeError) == rangeError.isEmpty());
            // The data part is optional and must not be read when absent.
            if (timing->data)
                CanBitTiming::check(*timing->data, limits);
        }
    }
    check(CanBitTiming::bitrateValue(text) >= 0);
    const double samplePoint = CanBitTiming::samplePointValue(text);
    // Zero stands for text that gives no sample point; other results are fractions strictly
    // between 0 and 1.
    check(samplePoint == 0 || (samplePoint > 0 && samplePoint < 1));
    return 0;
}
