// Values decoded from the bytes of an S7 read reply, any bit pattern (a REAL holding NaN, an
// infinity or a denormal included), and what the runtime makes of them: every type decodes the
// bytes it needs or gives nothing, a finite value encodes back to the same bytes while a NaN or an
// infinity is refused for writing, and a data point that takes the reading publishes it unchanged while a calculation over it runs.
#include "core/s7/s7_address.h"
#include "runtime/project_data.h"

#include "fuzz_check.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace tmsl;

namespace {

bool isNaN(const QVariant &value)
{
    return value.typeId() == QMetaType::Double && std::isnan(value.toDouble());
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    return (isNaN(a) && isNaN(b)) || (a.typeId() == b.typeId() && a == b);
}

ProjectData &projectData()
{
    static ProjectData *data = [] {
        auto *made = new ProjectData;
        const QByteArray logic = R"({"points":[{"name":"p"},{"name":"c","expression":"T['p'] * 2"}]})";
        made->configure(QJsonDocument::fromJson(logic).object(), QString());
        made->evaluate();
        return made;
    }();
    return *data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 64)
        return 0;
    ensureApplication();
    const int bit = int(data[0] % 10) - 1; // -1 to 8: outside 0 to 7 at both ends
    const char *bytes = reinterpret_cast<const char *>(data) + 1;
    const qint64 length = qint64(size) - 1;

    for (const QString &name : S7::dataTypes()) {
        S7::DataType type;
        check(S7::parseDataType(name, &type));
        const bool isBool = name == QLatin1String("BOOL");
        const QVariant value = S7::decodeValue(bytes, length, type, isBool ? bit : 0);
        const bool readable = length >= type.size && (!isBool || (bit >= 0 && bit <= 7));
        check(value.isValid() == readable);
        if (!readable)
            continue;
        if (isBool) {
            check(value.typeId() == QMetaType::Bool);
            check(value.toBool() == (((quint8(bytes[0]) >> bit) & 1) != 0));
        }

        // A NaN or an infinity read from the PLC is a value to show, never one to write back.
        QByteArray encoded;
        QString error;
        const bool finite = isBool || std::isfinite(value.toDouble());
        check(S7::encodeValue(value, type, &encoded, &error) == finite);
        check(error.isEmpty() == finite && encoded.isEmpty() == !finite);
        if (finite) {
            check(sameValue(S7::decodeValue(encoded.constData(), encoded.size(), type, 0), value));
            if (!isBool)
                check(encoded == QByteArray(bytes, type.size));
        }

        ProjectData &points = projectData();
        points.setSample(QStringLiteral("p"), value, DataSource(), DataQuality::Valid);
        points.evaluate();
        const DataPointSample published = points.sample(QStringLiteral("p"));
        check(published.quality == DataQuality::Valid);
        check(sameValue(published.value, value));
        const DataPointSample twice = points.sample(QStringLiteral("c"));
        if (!isBool && twice.quality == DataQuality::Valid && finite)
            check(twice.value.toDouble() == value.toDouble() * 2);
    }
    return 0;
}
