#include "core/text/program_version.h"

namespace tmsl {

QString programVersion()
{
    // Defined for this file alone by core/CMakeLists.txt, so a new version rebuilds one file.
    return QStringLiteral(TMSL_PROGRAM_VERSION);
}

} // namespace tmsl
