#pragma once

// The one way an operation hands back its error sentence: the caller's error pointer may be null.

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

} // namespace tmsl
