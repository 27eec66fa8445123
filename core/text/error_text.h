#pragma once

// The one way an operation hands back its error sentence: the caller's error pointer may be null.

#include "core/text/quoted_input.h"

#include <QString>

namespace tmsl {

inline void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// setError for the common "report and give up" return.
inline bool fail(QString *error, const QString &text)
{
    setError(error, text);
    return false;
}

// fail with the owner's label in front: "label · text". The separator is part of the data, not of
// the language, so it is never translated. The label comes from the file and is quoted.
inline bool failOwned(QString *error, const QString &label, const QString &text)
{
    return fail(error, quotedInput(label) + QStringLiteral(" · ") + text);
}

} // namespace tmsl
