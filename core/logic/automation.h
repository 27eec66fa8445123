#pragma once

#include "core/text/vocabulary.h"

#include <QList>
#include <QString>

namespace tmsl {

// One choice of a stored vocabulary: the stored word and its untranslated Chinese label.
struct AutomationOption {
    QString value;
    const char *label = nullptr;
};

namespace AutomationTrigger {
// The seven triggers in display order; built once.
const QList<AutomationOption> &options();
bool isPage(QStringView trigger);
bool isEdge(QStringView trigger);
} // namespace AutomationTrigger

namespace AutomationActionKind {
// The three action kinds in display order; built once.
const QList<AutomationOption> &options();
} // namespace AutomationActionKind

// Whether some option stores exactly this word.
bool hasOption(const QList<AutomationOption> &options, QStringView word);

} // namespace tmsl
