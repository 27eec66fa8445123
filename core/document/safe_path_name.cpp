#include "core/document/safe_path_name.h"

namespace tmsl {

QString safePathName(const QString &name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar character : name) {
        const char16_t code = character.unicode();
        if (code < 0x20 || code == 0x7f)
            continue;
        safe.append(code == u'/' || code == u'\\' ? QChar(u'_') : character);
    }
    qsizetype start = 0;
    while (start < safe.size() && (safe.at(start) == u'.' || safe.at(start).isSpace()))
        ++start;
    safe.remove(0, start);
    return safe.isEmpty() ? QStringLiteral("TamselRuntime") : safe;
}

} // namespace tmsl
