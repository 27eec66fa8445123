#pragma once

#include <QLatin1StringView>
#include <QString>

namespace tmsl::InternedText {

// The keys a device repeats in every record (key=value lines), and the texts it repeats as values,
// kept once for the life of the process: the QString handed out points at that copy without a
// reference count, so the records copy and free them without an atomic operation each. Each store
// is bounded (texts of at most kLongest characters, kBudget characters in all); past it a text is
// made the ordinary way. Safe from any thread.
inline constexpr qsizetype kLongest = 64;
inline constexpr qsizetype kBudget = 32 * 1024;

// Keys, and the texts of values a device repeats line after line (state words), each in a store
// of its own with its own budget, so that changing texts never leave the keys without room.
enum class Pool { Keys, Values };

QString latin1(QLatin1StringView text, Pool pool = Pool::Keys);

// Characters the store of pool holds (for tests).
qsizetype storedCharacters(Pool pool = Pool::Keys);

} // namespace tmsl::InternedText
