#pragma once

// The program's version, the one place it is written: the user agent of outgoing requests, the
// about box and the update check read it from here.

#include <QString>

namespace tmsl {

inline QString programVersion()
{
    return QStringLiteral("0.10.6");
}

} // namespace tmsl
