#pragma once

// Helpers shared by the catalogue tests.

#include "core/catalog/widget_meta.h"
#include "core/text/translation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace tmsl::test {

inline QStringList keysOf(const QList<PropDef> &props)
{
    QStringList keys;
    for (const PropDef &def : props)
        keys.append(def.key);
    return keys;
}

inline const WidgetMeta *findIn(const QList<WidgetMeta> &metas, const QString &type)
{
    const auto found = std::find_if(metas.cbegin(), metas.cend(), [&](const WidgetMeta &m) { return m.type == type; });
    return found == metas.cend() ? nullptr : &*found;
}

// A JSON value as compact text ("0", "\"x\"", "{}").
inline QString jsonText(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// The property editor's rule: the widget's own value, else the type's default, compared by JSON
// equality; the match decides unless hideOnMatch inverts it.
inline bool rowShown(const WidgetMeta &meta, const PropDef &def, const QJsonObject &node)
{
    if (def.visibleKey.isEmpty())
        return true;
    QJsonValue current;
    if (node.contains(def.visibleKey))
        current = node.value(def.visibleKey);
    else if (const PropDef *other = meta.prop(def.visibleKey))
        current = other->defaultValue;
    return def.visibleValues.contains(current) != def.hideOnMatch;
}

// Whether the row key of type shows for the widget node; nothing when the catalogue lacks either.
inline std::optional<bool> shownIn(const QList<WidgetMeta> &metas, const QString &type, const QString &key,
                                   const QJsonObject &node)
{
    const WidgetMeta *meta = findIn(metas, type);
    const PropDef *def = meta ? meta->prop(key) : nullptr;
    if (!def)
        return std::nullopt;
    return rowShown(*meta, *def, node);
}

// Display names, labels, options, column titles and text defaults written in Chinese that the
// built-in English table does not know, as "Type.key: text".
inline QStringList untranslatedTexts(const QList<WidgetMeta> &metas)
{
    TableTranslator english;
    if (!english.loadTable(QString::fromLatin1(kEnglishTable)))
        return {QStringLiteral("no English table")};
    QStringList missing;
    const auto check = [&](const QString &text, const QString &where) {
        const bool chinese = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x2E80; });
        if (chinese && english.translate("tmsl", text.toUtf8().constData()).isEmpty())
            missing.append(where + QStringLiteral(": ") + text);
    };
    for (const WidgetMeta &meta : metas) {
        check(meta.displayName, meta.type);
        for (const PropDef &def : meta.props) {
            const QString where = meta.type + u'.' + def.key;
            check(def.label, where);
            for (const QString &option : def.options)
                check(option, where);
            for (const auto &column : def.columns)
                check(column.second, where);
            if (def.defaultValue.isString())
                check(def.defaultValue.toString(), where);
        }
    }
    return missing;
}

} // namespace tmsl::test
