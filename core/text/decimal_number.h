#pragma once

#include <QByteArrayView>

namespace tmsl {

// The nearest double of an ASCII decimal number text (optional sign, digits with an optional
// point, optional exponent). Overflow gives an infinity, underflow a zero, both with the sign of
// the text. Independent of the C locale.
double decimalToDouble(QByteArrayView text);

} // namespace tmsl
