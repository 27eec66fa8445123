#pragma once

#include <QLatin1StringView>
#include <QString>

namespace tmsl::InternedText {

// The keys a device repeats in every record (key=value lines), kept once for the life of the
// process: the QString handed out points at that copy without a reference count, so the records
// copy and free their keys without an atomic operation each. The store is bounded (texts of at
// most kLongest characters, kBudget characters in all); past it a text is made the ordinary way.
// Safe from any thread.
inline constexpr qsizetype kLongest = 64;
inline constexpr qsizetype kBudget = 32 * 1024;

QString latin1(QLatin1StringView text);

// Characters the store holds (for tests).
qsizetype storedCharacters();

} // namespace tmsl::InternedText
