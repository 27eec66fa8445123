// The severity of a notice: shared by the info bars and by the status buttons, which translate it
// to and from their status colour.
#pragma once

#include <QMetaType>

namespace LumoraQt {

// Any value outside the enumeration is read as Information.
enum class InfoBarSeverity { Information = 0, Success = 1, Warning = 2, Error = 3 };

} // namespace LumoraQt

Q_DECLARE_METATYPE(LumoraQt::InfoBarSeverity)
