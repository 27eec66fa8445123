#pragma once

#include <QtGlobal>

#include <array>

namespace tmsl::gbk {

inline constexpr int kLeadBytes = 126;  // 0x81 to 0xFE
inline constexpr int kTrailBytes = 190; // 0x40 to 0x7E, then 0x80 to 0xFE

using Table = std::array<std::array<char16_t, kTrailBytes>, kLeadBytes>;

// The double-byte part of code page 936 without its user-defined areas: the UTF-16 code unit of
// each (lead, trail) pair, 0 where the pair is unassigned.
extern const Table kTable;

// The character of a byte pair, or 0 when the pair is not a valid, assigned GBK code.
inline char16_t lookup(quint8 lead, quint8 trail)
{
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE || trail == 0x7F)
        return 0;
    return kTable[lead - 0x81][trail - 0x40 - (trail >= 0x80 ? 1 : 0)];
}

// The two-byte code of a character (lead byte in the high half), or 0 when GBK has none. The
// reverse table is built on first use under thread-safe one-time initialisation.
quint16 encode(char16_t character);

} // namespace tmsl::gbk
