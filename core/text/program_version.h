#pragma once

// The program's version, the project's own (the top CMakeLists.txt): the user agent of outgoing
// requests, the about box, the command line and the update check read it from here.

#include <QString>

namespace tmsl {

QString programVersion();

} // namespace tmsl
