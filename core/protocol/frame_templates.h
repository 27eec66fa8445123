#pragma once

#include "core/protocol/parser.h"
#include "core/text/vocabulary.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tmsl {

// The project's shared frame templates (project key "frameTemplates": id -> template object) and
// which of them cards and widgets use. Stateless functions over JSON; nothing throws, no input is
// changed except by mapSendFrames.
namespace FrameTemplates {

// One template as stored: "name", "parser", "parserConfig" and the optional "sample".
struct Entry {
    QString name;
    QString parser;
    QJsonObject parserConfig;
    QString sample;

    // {"name", "parser", "parserConfig"} plus "sample" only when it is not empty.
    QJsonObject toJson() const;

    friend bool operator==(const Entry &, const Entry &) = default;
};

// The template under id; no value when the map holds no object there. Missing or mistyped keys
// read as empty.
std::optional<Entry> find(const QJsonObject &templates, const QString &id);

// A card's effective receive format: two or more ids form a "hex_group" of those templates; one id
// naming a template gives that template's format; otherwise the card's own parser and config, or
// defaultFormat when the card inherits ("" or "项目设置") or names the default's parser without a
// config of its own.
LinkParser::Format linkFormat(const QJsonObject &templates, const QStringList &ids, const QString &parser,
                              const QJsonObject &config, const LinkParser::Format &defaultFormat);

// A card's receive template ids: the "receiveFrameTemplateIds" list when it has elements (a
// non-text element gives ""), else a non-empty "receiveFrameTemplateId", else none.
QStringList receiveIds(const QJsonObject &object);

// The distinct send template ids of a widget: its "sendFrameTemplateId", then those of its
// "sendFrameSequence" steps, each when not empty.
QStringList sendIds(const QJsonObject &object);

// The problem of a card's "receiveFrameTemplateIds" value as stored; empty when it is absent, an
// empty list or a usable group of two or more HEX templates.
QString receiveGroupProblem(const QJsonObject &templates, const QJsonValue &value);

// Calls fn on the widget object, then on every element of its "sendFrameSequence" (a non-object
// element as an empty object), writing the sequence back only when it changed. fn must be callable.
void mapSendFrames(QJsonObject &widget, const std::function<void(QJsonObject &)> &fn);

} // namespace FrameTemplates

} // namespace tmsl
