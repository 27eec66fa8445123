// Text and JSON commands.
#include "core/encoder/command_encoder.h"

#include "core/encoder/command_encoder_internal.h"
#include "core/text/text_codec.h"
#include "core/text/translation.h"

#include <algorithm>

namespace tmsl::CommandEncoder::detail {

namespace {

constexpr int kMaxJsonDepth = 512;

bool isJsonSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Strict JSON syntax, no semantics. Nesting is bounded, so recursion is too.
struct JsonValidator {
    const QString &text;
    qsizetype position = 0;

    bool atEnd() const { return position >= text.size(); }
    QChar current() const { return text.at(position); }

    void skipSpace()
    {
        while (!atEnd() && isJsonSpace(current()))
            ++position;
    }

    bool digits()
    {
        if (atEnd() || current() < u'0' || current() > u'9')
            return false;
        while (!atEnd() && current() >= u'0' && current() <= u'9')
            ++position;
        return true;
    }

    bool string()
    {
        ++position;
        while (!atEnd()) {
            const QChar c = current();
            ++position;
            if (c == u'"')
                return true;
            if (c.unicode() < 0x20)
                return false;
            if (c != u'\\')
                continue;
            if (atEnd())
                return false;
            const QChar escaped = current();
            ++position;
            if (escaped == u'u') {
                for (int i = 0; i < 4; ++i, ++position) {
                    if (atEnd() || !isHexDigit(current()))
                        return false;
                }
            } else if (!QStringView(u"\"\\/bfnrt").contains(escaped)) {
                return false;
            }
        }
        return false;
    }

    bool word(QStringView expected)
    {
        if (QStringView(text).mid(position, expected.size()) != expected)
            return false;
        position += expected.size();
        return true;
    }

    bool number()
    {
        if (current() == u'-')
            ++position;
        if (atEnd() || current() < u'0' || current() > u'9')
            return false;
        if (current() == u'0')
            ++position;
        else
            digits();
        if (!atEnd() && current() == u'.') {
            ++position;
            if (!digits())
                return false;
        }
        if (!atEnd() && (current() == u'e' || current() == u'E')) {
            ++position;
            if (!atEnd() && (current() == u'+' || current() == u'-'))
                ++position;
            if (!digits())
                return false;
        }
        return true;
    }

    bool value(int depth)
    {
        if (atEnd())
            return false;
        const QChar c = current();
        if (c == u'"')
            return string();
        if (c == u'[' || c == u'{') {
            if (depth >= kMaxJsonDepth)
                return false;
            const bool object = c == u'{';
            const QChar closing = object ? u'}' : u']';
            ++position;
            skipSpace();
            if (!atEnd() && current() == closing) {
                ++position;
                return true;
            }
            while (true) {
                skipSpace();
                if (object) {
                    if (atEnd() || current() != u'"' || !string())
                        return false;
                    skipSpace();
                    if (atEnd() || current() != u':')
                        return false;
                    ++position;
                    skipSpace();
                }
                if (!value(depth + 1))
                    return false;
                skipSpace();
                if (atEnd())
                    return false;
                if (current() == u',') {
                    ++position;
                    continue;
                }
                if (current() == closing) {
                    ++position;
                    return true;
                }
                return false;
            }
        }
        if (c == u't')
            return word(u"true");
        if (c == u'f')
            return word(u"false");
        if (c == u'n')
            return word(u"null");
        if (c == u'-' || (c >= u'0' && c <= u'9'))
            return number();
        return false;
    }
};

bool isBlankTemplate(const QString &text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.isSpace() || (c.unicode() >= 0x1C && c.unicode() <= 0x1F); });
}

QString jsonNewline(const QJsonObject &widget)
{
    const QString setting = prop(widget, QStringLiteral("commandJsonNewline"), QStringLiteral("无"));
    if (setting == u"\\r\\n" || setting == u"\\n" || setting == u"\\r")
        return newline(setting);
    return {};
}

QString settingsEncoding(const QJsonObject &settings)
{
    return settings.value(QLatin1String("encoding")).toString().toLower();
}

} // namespace

bool isJsonText(const QString &text)
{
    JsonValidator validator{text};
    validator.skipSpace();
    if (!validator.value(0))
        return false;
    validator.skipSpace();
    return validator.atEnd();
}

namespace {

// fillJson over a template already split into parts. With substitute, every known variable is
// replaced by that text instead of its value (the probe that validates the template).
std::optional<QString> fillJsonParts(const QList<TemplatePart> &parts, const QHash<QString, QString> &values,
                                     qsizetype sizeHint, const QString *substitute = nullptr)
{
    QString built;
    built.reserve(sizeHint);
    bool inString = false;
    bool escaping = false;
    for (const TemplatePart &part : parts) {
        if (part.isVariable) {
            const auto it = values.constFind(part.text);
            if (it != values.constEnd()) {
                if (inString)
                    return std::nullopt;
                built += substitute ? *substitute : *it;
                continue;
            }
        }
        const QString literal = part.isVariable ? inputToken(part.text) : part.text;
        const QChar *data = literal.constData();
        const qsizetype size = literal.size();
        // Characters are copied in runs; a blank outside strings ends a run and is dropped.
        qsizetype runStart = 0;
        for (qsizetype i = 0; i < size; ++i) {
            const QChar c = data[i];
            if (!inString) {
                if (isJsonSpace(c)) {
                    built.append(data + runStart, i - runStart);
                    runStart = i + 1;
                } else if (c == u'"') {
                    inString = true;
                }
                continue;
            }
            if (escaping)
                escaping = false;
            else if (c == u'\\')
                escaping = true;
            else if (c == u'"')
                inString = false;
        }
        built.append(data + runStart, size - runStart);
    }
    return built;
}

} // namespace

std::optional<QString> fillJson(const QString &templateText, const QHash<QString, QString> &values)
{
    if (values.isEmpty())
        return fillJsonParts({{templateText, false}}, values, templateText.size());
    return fillJsonParts(templateParts(templateText), values, templateText.size());
}

QString jsonValue(const QString &text)
{
    if (isJsonText(text)) {
        // Without blanks there is nothing to drop: the text is its own JSON.
        if (std::none_of(text.cbegin(), text.cend(), isJsonSpace))
            return text;
        return fillJson(text, {}).value_or(QString());
    }
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0x08: quoted += QLatin1String("\\b"); break;
        case 0x09: quoted += QLatin1String("\\t"); break;
        case 0x0A: quoted += QLatin1String("\\n"); break;
        case 0x0C: quoted += QLatin1String("\\f"); break;
        case 0x0D: quoted += QLatin1String("\\r"); break;
        case u'"': quoted += QLatin1String("\\\""); break;
        case u'\\': quoted += QLatin1String("\\\\"); break;
        default:
            if (c.unicode() < 0x20)
                quoted += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                quoted += c;
        }
    }
    quoted += u'"';
    return quoted;
}

CommandResult bytesCommand(const QJsonObject &widget, const QByteArray &bytes)
{
    EncodedCommand command;
    command.target = targetOf(widget);
    command.payload = bytes;
    return {command, QString()};
}

CommandResult textCommand(const QJsonObject &widget, const QString &text, const std::optional<QJsonObject> &settings)
{
    if (settings) {
        QString error;
        const std::optional<QByteArray> line = buildLineFrame(text, *settings, &error);
        if (!line)
            return {std::nullopt, error};
        CommandResult result = bytesCommand(widget, *line);
        result.command->textEncoding = settingsEncoding(*settings);
        return result;
    }
    const QString ending = newline(prop(widget, QStringLiteral("commandNewline"), QStringLiteral("\\r\\n")));
    return bytesCommand(widget, QString(text + ending).toUtf8());
}

CommandResult jsonCommand(const QJsonObject &widget, const QHash<QString, QString> &values,
                          const std::optional<QJsonObject> &settings, const QList<TemplatePart> *storedParts)
{
    const QString stored = prop(widget, QStringLiteral("commandTemplate"), kPlaceholder);
    const bool blank = isBlankTemplate(stored);
    const QString templateText = blank ? QString(kPlaceholder) : stored;
    // One split serves the probe and the real fill.
    QList<TemplatePart> parts;
    if (values.isEmpty())
        parts = {{templateText, false}};
    else if (storedParts && !blank)
        parts = *storedParts;
    else
        parts = templateParts(templateText);
    const QString null = QStringLiteral("null");
    const std::optional<QString> probed = fillJsonParts(parts, values, templateText.size(), &null);
    if (!probed || !isJsonText(*probed))
        return {std::nullopt, translated("JSON 模板无效: %1").arg(stored)};
    const QString ending = jsonNewline(widget);
    EncodedCommand command;
    command.target = targetOf(widget);
    const QString filled = fillJsonParts(parts, values, templateText.size()).value_or(QString());
    if (settings) {
        QString error;
        const std::optional<QByteArray> line = buildLineFrame(filled, *settings, &error);
        if (!line)
            return {std::nullopt, error};
        command.payload = *line;
        command.textEncoding = settingsEncoding(*settings);
    } else {
        command.payload = QString(filled + ending).toUtf8();
    }
    return {command, QString()};
}

} // namespace tmsl::CommandEncoder::detail
