// What an operator types into a numeric line edit, under input rules from a project: the first
// line is the widget's properties (JSON), the rest the typed text.
#include "core/text/line_input.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "fuzz_check.h"

#include <cstdint>

using namespace tmsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = bytes.indexOf('\n');
    const QJsonObject properties = QJsonDocument::fromJson(bytes.left(newline < 0 ? 0 : newline)).object();
    const QString typed = QString::fromUtf8(newline < 0 ? bytes : bytes.mid(newline + 1));

    const LineInputRules rules(properties);
    check(rules.type != 3 || !rules.error.isEmpty());
    // A bad setting refuses every entry.
    const LineInputValue answer = rules.check(typed);
    if (!rules.error.isEmpty())
        check(!answer.value);
    // An accepted value is final: typing it again gives it back unchanged.
    if (answer.value) {
        const LineInputValue again = rules.check(*answer.value);
        check(again.value && *again.value == *answer.value);
    }
    if (const auto number = rules.parse(typed))
        check(!rules.less(*number, *number));
    tabNames(typed);
    return 0;
}
