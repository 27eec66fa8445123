#include "core/text/display_string.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

#include <cmath>

namespace tmsl {

bool isNoValue(const QVariant &value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

QString displayString(const QVariant &value)
{
    if (isNoValue(value))
        return QStringLiteral("None");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (std::isnan(number))
            return QStringLiteral("nan");
        if (std::isinf(number))
            return number > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
        if (number == std::floor(number) && std::fabs(number) < 1e16)
            return QString::number(qint64(number)) + QStringLiteral(".0");
        QString text = QString::number(number, 'g', QLocale::FloatingPointShortest);
        // A whole real of 17 to 19 digits comes out as plain digits, which would read back as an
        // integer; the ".0" keeps it a real.
        if (!text.contains(u'e') && !text.contains(u'.'))
            text += QStringLiteral(".0");
        return text;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray: {
        const QJsonValue json = QJsonValue::fromVariant(value);
        const QJsonDocument document = json.isObject() ? QJsonDocument(json.toObject()) : QJsonDocument(json.toArray());
        return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    }
    default:
        return value.toString();
    }
}

QString dataPointCommandText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        constexpr double two63 = 9223372036854775808.0;
        if (std::isfinite(number) && number >= -two63 && number < two63 && number == std::trunc(number))
            return QString::number(qint64(number));
        break;
    }
    default:
        break;
    }
    return displayString(value);
}

} // namespace tmsl
