#pragma once

// The Modbus areas offered to users, with the short codes that decoded records name values by.

#include "core/text/vocabulary.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace tmsl::ModbusArea {

// "保持寄存器", "输入寄存器", "线圈", "离散输入" in this order; the register-bit area is not offered.
QStringList options();

// "hr", "ir", "co" or "di" for the four offered areas; an empty text for any other label,
// "保持寄存器位" included.
QString prefix(QStringView label);

} // namespace tmsl::ModbusArea
