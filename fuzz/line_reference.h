#pragma once

// The plain readings the line parser's byte paths must equal, shared by its fuzz target and tests.
#include <QString>
#include <QStringView>
#include <QVariant>

namespace tmsl {

// The conversion of a field as it was before numbers were read straight from the characters: Qt's
// own integer and C-locale double conversions, which the faster reading must equal.
inline QVariant qtAutoNumber(QStringView text)
{
    bool ok = false;
    const qlonglong integer = text.toLongLong(&ok, 10);
    if (ok)
        return integer;
    const double real = text.toDouble(&ok);
    if (ok)
        return real;
    return text.toString();
}

// The blanks a line loses at both ends, for ASCII text.
inline QStringView strippedAscii(QStringView text)
{
    const auto blank = [](QChar c) {
        return (c.unicode() >= 0x09 && c.unicode() <= 0x0D) || (c.unicode() >= 0x1C && c.unicode() <= 0x20);
    };
    while (!text.isEmpty() && blank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

} // namespace tmsl
