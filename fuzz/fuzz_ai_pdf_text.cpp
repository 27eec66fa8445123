// The built-in PDF text reader of AI attachments over any bytes: the text stays within its limit,
// never ends in half a surrogate pair, and reading it twice gives the same text.
#include "designer/ai/pdf_text.h"

#include "fuzz_check.h"

#include <cstdint>

using namespace tmsl;

namespace {

bool hasLoneSurrogate(const QString &text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
            ++at;
        else if (text.at(at).isSurrogate())
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = pdftext::textOfContentStreams(bytes);
    check(text.size() <= pdftext::kTextLimit);
    check(!hasLoneSurrogate(text));
    check(pdftext::textOfContentStreams(bytes) == text);
    const QString cut = pdftext::cutText(QString::fromUtf8(bytes.first(std::min<qsizetype>(bytes.size(), 64))), 7);
    check(cut.size() <= 7 && !hasLoneSurrogate(cut));
    return 0;
}
