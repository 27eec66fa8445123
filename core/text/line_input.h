#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tmsl {

// The answer to a typed text: the accepted text (none when refused) and a message.
struct LineInputValue {
    std::optional<QString> value;
    QString message;
};

// Input rules of a line edit: text, integer (any length) or finite decimal, with optional limits
// that clamp or reject. A bad setting is kept in error and refuses every entry.
class LineInputRules {
public:
    struct Number {
        QString text;      // as written, trimmed
        QString digits;    // integer rules: magnitude without sign and leading zeros
        double value = 0;  // decimal rules
        bool negative = false;
    };

    int type = 0; // 0 text, 1 integer, 2 decimal, 3 invalid setting
    bool clamp = false;
    std::optional<Number> minimum;
    std::optional<Number> maximum;
    QString error;
    QString errorKey;

    explicit LineInputRules(const QJsonObject &properties);

    LineInputValue check(const QString &typed) const;
    std::optional<Number> parse(const QString &text) const;
    bool less(const Number &a, const Number &b) const;
};

// Page names of a tab container: non-empty trimmed lines, or the single name "标签1".
QStringList tabNames(const QString &text);

} // namespace tmsl
