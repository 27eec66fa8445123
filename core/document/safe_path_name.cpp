/*
 * Turns a project-supplied name into two file-name forms, neither of them ever empty, and measures
 * both against the length limit.
 */
#include "core/document/safe_path_name.h"

#include "core/text/translation.h"

#include <algorithm>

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
    // Stripping comes after control characters are dropped, so none of them can shield a leading
    // dot: U+0001 followed by "../a" becomes ".._a" and then "_a".
    qsizetype start = 0;
    while (start < safe.size() && (safe.at(start) == u'.' || safe.at(start).isSpace()))
        ++start;
    safe.remove(0, start);
    return safe.isEmpty() ? QStringLiteral("TamselRuntime") : safe;
}

QString safeFileName(const QString &text)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString name = text.trimmed();
    for (QChar &character : name) {
        if (character.unicode() < 32 || forbidden.contains(character))
            character = u'_';
    }
    while (name.endsWith(u'.'))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("Tamsel App") : name;
}

QString appNameProblem(const QString &name)
{
    // Both forms are asked: the player keeps trailing blanks and dots that the export drops.
    const qsizetype bytes = std::max(safeFileName(name).toUtf8().size(), safePathName(name).toUtf8().size());
    // The limit counts UTF-8 bytes, not characters: 82 Chinese characters of three bytes each take
    // 246 and fit, 83 take 249 and do not.
    if (bytes <= MaxSafeNameBytes)
        return {};
    return translated("应用名称过长：用作文件名时为 %1 字节，最多 %2 字节").arg(bytes).arg(MaxSafeNameBytes);
}

} // namespace tmsl
