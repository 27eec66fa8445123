/*
 * Shows three receive previews: a HEX frame with a bound field, the same frame with its last byte
 * altered, and a JSON text with a bound path. Each preview gets its settings first and then its
 * sample. Both HEX samples are built from the same format that the previews decode with, so a
 * change to the format reaches frame and preview together.
 */
#include "gallery_pages.h"

#include "core/logic/binding.h"
#include "core/protocol/hex_frame.h"
#include "core/text/hex_text.h"
#include "core/text/vocabulary.h"
#include "widgets/frames/receive_frame_preview.h"

#include <QGridLayout>
#include <QJsonArray>

namespace tmsl::gallery {

namespace {

// AA 55, a data length byte, flags, an unused byte, temperature (uint16) and a sum checksum.
QJsonObject temperatureFormat()
{
    return QJsonObject{{"header", "AA 55"},
                       {"footer", ""},
                       {"lengthOffset", 2},
                       {"checksum", "和校验"},
                       {"fields", QJsonArray{QJsonArray{"flags", 0, 1, "uint8"}, QJsonArray{"temperature", 2, 2, "uint16"}}}};
}

QString temperatureFrame(bool wrongChecksum)
{
    QByteArray frame = buildHexFrame(QByteArray::fromHex("0100FA"), temperatureFormat()).value_or(QByteArray());
    // XOR with a non-zero value changes the last byte whatever it was, for example 00 to 5A, so
    // the frame no longer matches the one that was built. The empty check is needed because a
    // failed build leaves no last byte to change.
    if (wrongChecksum && !frame.isEmpty())
        frame[frame.size() - 1] = char(frame.back() ^ 0x5A);
    return toHexString(frame);
}

} // namespace

QWidget *receivePreviewPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(24);

    BindingEntry binding;
    binding.parseMode = ParseMode::KeyValue;
    binding.key = QStringLiteral("temperature");
    binding.expression = QStringLiteral("value / 10");
    auto *decoded = new ReceivePreview(true, page);
    decoded->setSettings(temperatureFormat(), binding, false, false);
    decoded->setSample(temperatureFrame(false));
    grid->addWidget(decoded, 0, 0);

    auto *mismatch = new ReceivePreview(true, page);
    // No binding here, which is why this preview is left out of the locateBinding() calls at the
    // end.
    mismatch->setSettings(temperatureFormat(), std::nullopt, false, false);
    mismatch->setSample(temperatureFrame(true));
    grid->addWidget(mismatch, 0, 1);

    BindingEntry path;
    path.parseMode = ParseMode::JsonPath;
    // The 0 picks the first array element, so the sample below resolves to 21.5 and not to 22.
    path.jsonPath = QStringLiteral("data.sensors.0.temp");
    auto *text = new ReceivePreview(false, page);
    text->setSettings({}, path, false, false);
    text->setSample(QStringLiteral(R"({"device":"泵站 1","data":{"sensors":[{"temp":21.5},{"temp":22}]}})"));
    grid->addWidget(text, 1, 0, 1, 2);
    page->resize(1180, 860);
    // Bring the bound rows into view, as the owners do after loading a sample.
    decoded->locateBinding();
    text->locateBinding();
    return page;
}

} // namespace tmsl::gallery
