// Text and JSON commands.
#include "core/encoder/command_encoder.h"

#include "core/encoder/command_encoder_internal.h"
#include "core/text/text_codec.h"
#include "core/text/translation.h"

#include <algorithm>

namespace tmsl::CommandEncoder::detail {

namespace {

// The outermost container is read at depth 0 and one at depth 512 is refused, so 512 nested
// brackets pass and a 513th fails.
constexpr int kMaxJsonDepth = 512;

// Just the four blanks JSON allows between tokens. QChar::isSpace would also take characters such
// as the no-break space, which are errors outside a string.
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
    // Held by reference, so the text must outlive the validator.
    const QString &text;
    qsizetype position = 0;

    bool atEnd() const { return position >= text.size(); }
    // There is no bounds check here; callers test atEnd() first or already know that a character
    // is there.
    QChar current() const { return text.at(position); }

    void skipSpace()
    {
        while (!atEnd() && isJsonSpace(current()))
            ++position;
    }

    // Takes a run of one or more digits. On false the position has not moved.
    bool digits()
    {
        if (atEnd() || current() < u'0' || current() > u'9')
            return false;
        while (!atEnd() && current() >= u'0' && current() <= u'9')
            ++position;
        return true;
    }

    // Must be called on the opening quote, which is skipped without a test. On success the
    // position is just past the closing quote.
    bool string()
    {
        ++position;
        while (!atEnd()) {
            const QChar c = current();
            ++position;
            if (c == u'"')
                return true;
            // Raw control characters are not allowed in a JSON string; a line break has to be
            // written as an escape.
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
        // The text ended before a closing quote.
        return false;
    }

    // Near the end of the text mid() returns a shorter view, so "tru" compares unequal instead of
    // reading past the end. What follows the word is left to the caller: "truex" passes here and
    // fails on the x.
    bool word(QStringView expected)
    {
        if (QStringView(text).mid(position, expected.size()) != expected)
            return false;
        position += expected.size();
        return true;
    }

    // Entered on a minus sign or a digit, as value() makes sure.
    bool number()
    {
        if (current() == u'-')
            ++position;
        if (atEnd() || current() < u'0' || current() > u'9')
            return false;
        // A leading zero stands alone. For 012 the scan stops after the 0, and the leftover 1
        // makes the caller refuse the text.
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

    // Reads one value starting at the current character, so callers skip blanks first. On success
    // the position is just past the value; after a failure it has no meaning, since the whole
    // check is given up.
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
            // The empty container is accepted only here. The loop below demands an element after
            // each comma, so [1,] fails when value() meets the closing bracket.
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
                // This is the only recursion, and the depth passed on is what bounds the stack
                // use.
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

// An empty text counts as blank, because all_of is true for no characters. U+001C to U+001F are
// listed separately since QChar::isSpace does not include them.
bool isBlankTemplate(const QString &text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.isSpace() || (c.unicode() >= 0x1C && c.unicode() <= 0x1F); });
}

QString jsonNewline(const QJsonObject &widget)
{
    const QString setting = prop(widget, QStringLiteral("commandJsonNewline"), QStringLiteral("无"));
    // The setting is compared as visible backslash sequences, so the first one is four characters
    // long and not a real CR LF. Any other value, the default included, adds no line ending.
    if (setting == u"\\r\\n" || setting == u"\\n" || setting == u"\\r")
        return newline(setting);
    return {};
}

QString settingsEncoding(const QJsonObject &settings)
{
    return settings.value(QLatin1String("encoding")).toString().toLower();
}

} // namespace

// Accepts exactly one value with optional blanks around it. A bare number or string is enough; an
// empty text or "1 2" is not.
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

// Where a scan of a template stands: inside a JSON string, after a backslash in one.
struct JsonScanState {
    // The state is carried from one literal part to the next, because an unknown variable put back
    // as text may stand in the middle of a string.
    bool inString = false;
    bool escaping = false;
};

// Appends a literal part to out with the blanks outside strings dropped.
void appendJsonLiteral(QStringView literal, JsonScanState &state, QString &out)
{
    const qsizetype start = out.size();
    // Grown to the largest possible result, written in place and cut back at the end. For example
    // { "a": 1 } takes 10 characters at first and ends as the 7 of {"a":1}.
    out.resize(start + literal.size());
    QChar *const begin = out.data() + start;
    QChar *end = begin;
    for (const QChar c : literal) {
        if (!state.inString) {
            if (isJsonSpace(c))
                continue;
            if (c == u'"')
                state.inString = true;
        } else if (state.escaping) {
            // Whatever follows the backslash is used up here, so an escaped quote does not end the
            // string.
            state.escaping = false;
        } else if (c == u'\\') {
            state.escaping = true;
        } else if (c == u'"') {
            state.inString = false;
        }
        *end++ = c;
    }
    out.truncate(start + (end - begin));
}

// fillJson over a template already split into parts. With substitute, every known variable is
// replaced by that text instead of its value (the probe that validates the template).
std::optional<QString> fillJsonParts(const QList<TemplatePart> &parts, const QHash<QString, QString> &values,
                                     qsizetype sizeHint, const QString *substitute = nullptr)
{
    QString built;
    built.reserve(sizeHint);
    JsonScanState state;
    for (const TemplatePart &part : parts) {
        if (part.isVariable) {
            const auto it = values.constFind(part.text);
            if (it != values.constEnd()) {
                // A known variable may not stand inside a string: its value goes in unescaped as a
                // complete JSON value, and the quotes of a text value would end the string early.
                if (state.inString)
                    return std::nullopt;
                // The value is not scanned, so blanks in it stay and the state remains outside a
                // string.
                built += substitute ? *substitute : *it;
                continue;
            }
            // An unknown variable is put back as text and scanned like any literal, so its
            // characters count towards the string state.
            appendJsonLiteral(inputToken(part.text), state, built);
            continue;
        }
        appendJsonLiteral(part.text, state, built);
    }
    return built;
}

} // namespace

std::optional<QString> fillJson(const QString &templateText, const QHash<QString, QString> &values)
{
    // Without values there is nothing to replace, so the whole template is one literal. The fill
    // cannot fail in that case, since only a known variable can stop it.
    if (values.isEmpty())
        return fillJsonParts({{templateText, false}}, values, templateText.size());
    return fillJsonParts(templateParts(templateText), values, templateText.size());
}

// Text that already is JSON keeps its type and anything else becomes a JSON string: 12 stays a
// number, true a boolean, while hello turns into "hello" and an empty text into a pair of quotes.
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
    const QChar *data = text.constData();
    const qsizetype size = text.size();
    // Characters that need no escape are copied in runs.
    qsizetype runStart = 0;
    // For a"b the loop stops at index 1, appends the run a and the escaped quote, and starts the
    // next run at 2; the b is appended after the loop.
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        quoted.append(data + runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
        case 0x08: quoted += QLatin1String("\\b"); break;
        case 0x09: quoted += QLatin1String("\\t"); break;
        case 0x0A: quoted += QLatin1String("\\n"); break;
        case 0x0C: quoted += QLatin1String("\\f"); break;
        case 0x0D: quoted += QLatin1String("\\r"); break;
        case u'"': quoted += QLatin1String("\\\""); break;
        case u'\\': quoted += QLatin1String("\\\\"); break;
        default: {
            constexpr char kHexDigits[] = "0123456789abcdef";
            const char escape[] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
            quoted += QLatin1StringView(escape, sizeof escape);
        }
        }
    }
    quoted.append(data + runStart, size - runStart);
    quoted += u'"';
    return quoted;
}

// The command is set in every result, which lets textCommand dereference it without a test.
CommandResult bytesCommand(const QJsonObject &widget, const QByteArray &bytes)
{
    EncodedCommand command;
    command.target = targetOf(widget);
    command.payload = bytes;
    return {command, QString()};
}

// With settings, the line frame decides how the text ends and commandNewline is not read. Without
// them the text is sent as UTF-8 with the widget's newline, and textEncoding keeps its default.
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

namespace {

// The command of a filled JSON template: the send template's line settings, else the JSON newline.
CommandResult filledJsonCommand(const QJsonObject &widget, const QString &filled, const std::optional<QJsonObject> &settings)
{
    EncodedCommand command;
    command.target = targetOf(widget);
    // The two endings exclude each other: commandJsonNewline is not read when line settings are
    // present.
    if (settings) {
        QString error;
        const std::optional<QByteArray> line = buildLineFrame(filled, *settings, &error);
        if (!line)
            return {std::nullopt, error};
        command.payload = *line;
        command.textEncoding = settingsEncoding(*settings);
    } else {
        command.payload = QString(filled + jsonNewline(widget)).toUtf8();
    }
    return {command, QString()};
}

// Quotes the template as it was stored, so the user can recognise it even where jsonCommand put
// the placeholder in its place.
CommandResult invalidJsonTemplate(const QString &stored)
{
    return {std::nullopt, translated("JSON 模板无效: %1").arg(stored)};
}

} // namespace

// Checks the template before filling it. Only the template's own syntax is tested; the values are
// inserted as they are, so they must already be JSON, such as jsonValue returns.
CommandResult jsonCommand(const QJsonObject &widget, const QHash<QString, QString> &values,
                          const std::optional<QJsonObject> &settings)
{
    const QString stored = prop(widget, QStringLiteral("commandTemplate"), kPlaceholder);
    const QString templateText = isBlankTemplate(stored) ? QString(kPlaceholder) : stored;
    // One split serves the probe and the real fill.
    const QList<TemplatePart> parts = values.isEmpty() ? QList<TemplatePart>{{templateText, false}}
                                                       : templateParts(templateText);
    // null may stand wherever a JSON value may, so the probe does not depend on the current
    // values. It may not be an object key, so a template with a variable as a key is refused.
    const QString null = QStringLiteral("null");
    const std::optional<QString> probed = fillJsonParts(parts, values, templateText.size(), &null);
    if (!probed || !isJsonText(*probed))
        return invalidJsonTemplate(stored);
    // Whether a fill fails depends on the parts and the known names, not on the values, so after a
    // good probe this one succeeds too.
    return filledJsonCommand(widget, fillJsonParts(parts, values, templateText.size()).value_or(QString()), settings);
}

// variableValues must hold one non-null pointer for each variable part, in the order of the parts;
// a variable that occurs twice needs two entries. The count is not checked.
CommandResult jsonInputCommand(const QJsonObject &widget, const QString &templateText,
                               std::span<const TemplatePartView> parts, std::span<const QString *const> variableValues,
                               const std::optional<QJsonObject> &settings)
{
    // The probe (every variable as null) and the fill come from one scan of the literals: the
    // values are not scanned, so both see the same strings.
    QString probe;
    QString filled;
    // Four characters for each null in the probe.
    probe.reserve(templateText.size() + 4 * qsizetype(variableValues.size()));
    qsizetype filledSize = templateText.size();
    for (const QString *value : variableValues)
        filledSize += value->size();
    filled.reserve(filledSize);
    JsonScanState state;
    auto value = variableValues.begin();
    for (const TemplatePartView &part : parts) {
        if (!part.isVariable) {
            const qsizetype start = filled.size();
            appendJsonLiteral(part.text, state, filled);
            // Copies the literal with its blanks already dropped, so it is scanned once for both
            // texts.
            probe.append(filled.constData() + start, filled.size() - start);
            continue;
        }
        // The same rule as in fillJsonParts: no variable inside a string.
        if (state.inString)
            return invalidJsonTemplate(templateText);
        probe += QLatin1StringView("null");
        filled += **value++;
    }
    if (!isJsonText(probe))
        return invalidJsonTemplate(templateText);
    return filledJsonCommand(widget, filled, settings);
}

} // namespace tmsl::CommandEncoder::detail
