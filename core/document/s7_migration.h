#pragma once

// Cleans the card ids of documents written before routes existed (formats 1.0 and 1.1), where only
// S7 bindings and S7 commands named a card.

#include <QJsonArray>
#include <QSet>
#include <QString>

namespace tmsl {

// The widget array (same length and order) with every binding, command and chart curve card id
// outside S7 removed unless it is one of cardIds (exact comparison). Children are migrated with the
// same set; nothing else of a widget changes. Never fails.
QJsonArray migrateOldS7Fields(const QJsonArray &widgets, const QSet<QString> &cardIds);

} // namespace tmsl
