/*
 * Validates named bit profiles stored as JSON and completes them for use. bitProfilesProblem is
 * strict and reports the first fault as text, whereas bitProfileWidth and effectiveBitProfile
 * never fail: they replace whatever is missing or malformed with defaults, so they also work on
 * profiles that were not validated. Nothing is written back to the stored object.
 */
#include "core/logic/bit_profiles.h"

#include "core/text/quoted_input.h"
#include "core/text/translation.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace tmsl {

namespace {

bool colorValid(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    return pattern.match(text).hasMatch();
}

const QString kDefaultBitColor = QStringLiteral("#228866");

} // namespace

QString bitProfilesProblem(const QJsonObject &profiles)
{
    for (auto it = profiles.constBegin(); it != profiles.constEnd(); ++it) {
        const QString &name = it.key();
        const QJsonObject profile = it.value().toObject();
        const QJsonValue width = profile.value(QLatin1String("width"));
        // An absent width is accepted, and bitProfileWidth then reads it as 8.
        const bool widthValid = width.isUndefined() || (width.isDouble() && (width.toDouble() == 8 || width.toDouble() == 16));
        if (name.trimmed().isEmpty() || !it.value().isObject() || !widthValid)
            return translated("位配置 %1 必须是8或16位对象").arg(quotedInput(name));
        const QJsonValue bits = profile.value(QLatin1String("bits"));
        if (!bits.isUndefined() && !bits.isArray())
            return translated("位配置 %1 的 bits 必须是数组").arg(quotedInput(name));
        // The number of entries is not checked, because effectiveBitProfile cuts or fills the list
        // to the width. A missing "bits" gives an empty array and passes.
        for (const QJsonValue &bit : bits.toArray()) {
            const QJsonObject object = bit.toObject();
            const QJsonValue bitName = object.value(QLatin1String("name"));
            const QJsonValue color = object.value(QLatin1String("color"));
            if (!bit.isObject() || (!bitName.isUndefined() && !bitName.isString())
                || (!color.isUndefined() && !(color.isString() && colorValid(color.toString()))))
                return translated("位配置 %1 的位名应为文本、颜色应为 #RRGGBB").arg(quotedInput(name));
        }
    }
    return {};
}

int bitProfileWidth(const QJsonObject &profiles, const QString &name)
{
    const QJsonValue width = profiles.value(name).toObject().value(QLatin1String("width"));
    return width.isDouble() && width.toDouble() == 16 ? 16 : 8;
}

QJsonObject effectiveBitProfile(const QJsonObject &profiles, const QString &name)
{
    const int width = bitProfileWidth(profiles, name);
    const QJsonArray stored = profiles.value(name).toObject().value(QLatin1String("bits")).toArray();
    QJsonArray bits;
    for (int index = 0; index < width; ++index) {
        // Past the end of the stored array this is an empty object, so the defaults apply: width
        // 16 with 3 stored bits gets B3 to B15 for the rest.
        const QJsonObject bit = stored.at(index).toObject();
        const QJsonValue bitName = bit.value(QLatin1String("name"));
        const QString color = bit.value(QLatin1String("color")).toString();
        // Only a name that is not text falls back to the default; an empty text is kept.
        bits.append(QJsonObject{
            {QStringLiteral("name"), bitName.isString() ? bitName.toString() : QStringLiteral("B%1").arg(index)},
            {QStringLiteral("color"), colorValid(color) ? color : kDefaultBitColor},
        });
    }
    return QJsonObject{{QStringLiteral("width"), width}, {QStringLiteral("bits"), bits}};
}

} // namespace tmsl
