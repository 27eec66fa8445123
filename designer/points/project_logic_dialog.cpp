/*
 * Converts typed text to scalars and builds a comparison condition from a small form. The
 * conversion has one core that returns a variant, and the JSON form is derived from it. The
 * threshold dialog uses the JSON form to check the kind of the typed value and the variant to
 * print it, so both agree on what counts as a number or boolean.
 */
#include "designer/points/project_logic_dialog.h"

#include "core/expression/expression.h"
#include "core/text/display_string.h"
#include "core/text/translation.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "runtime/app_dialog.h"

#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QVBoxLayout>

namespace tmsl {

QVariant scalarVariant(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Tested before the JSON parse, which knows only the lower-case spellings and would leave
    // these as text.
    if (trimmed == QLatin1String("True"))
        return true;
    if (trimmed == QLatin1String("False"))
        return false;
    // Wrapped in an array so that a bare number, boolean or string is a whole document.
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    // The size check turns away empty input, which parses as no element, and "1, 2", which parses
    // as two. Both come back as typed.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return text;
    const QJsonValue element = document.array().first();
    if (element.isBool() || element.isString())
        return element.toVariant();
    // Null, arrays and objects are valid elements but not scalars here, so their text is returned
    // unchanged.
    if (!element.isDouble())
        return text;
    // Qt's JSON keeps any whole number as an integer, 30.0 and 3e1 included: the written form decides.
    // The document held this one number, so the text less JSON white space is its literal.
    const QString literal = text.trimmed();
    // "30" becomes the integer 30, while "30.0" and "3e1" skip this branch and become the double
    // 30.
    if (!literal.contains(u'.') && !literal.contains(u'e') && !literal.contains(u'E')) {
        bool fits = false;
        const qint64 integer = literal.toLongLong(&fits);
        // A whole number beyond 64 bits, such as 9223372036854775808, falls through to a double
        // and may lose digits.
        if (fits)
            return integer;
    }
    return element.toDouble();
}

QJsonValue scalarValue(const QString &text)
{
    return QJsonValue::fromVariant(scalarVariant(text));
}

namespace {

// The reference to one point, quoted and escaped as the expression language wants it.
QString thresholdPointReference(const QString &name)
{
    // Renaming the placeholder in a fixed reference leaves quoting to the expression code, so a
    // name containing quotes needs no handling here.
    return Expression::renameReference(QStringLiteral("T[\"_\"]"), QStringLiteral("_"), name);
}

// What the threshold dialog hands back when accepted.
struct ThresholdAnswer {
    QString point;
    QString comparison;
    QString threshold;
};

} // namespace

QString editThresholdCondition(const QStringList &points, QWidget *parent)
{
    auto *dialog = new AppDialog(translated("按阈值生成条件"), parent);
    dialog->setPreferredSize(QSize(500, 310));

    auto *form = new QFormLayout;
    auto *pointBox = new LumoraQt::ComboBox(dialog->widget());
    pointBox->setObjectName(QStringLiteral("thresholdPoint"));
    pointBox->addItems(points);
    if (!points.isEmpty())
        pointBox->setCurrentIndex(0);
    form->addRow(translated("工程数据点"), pointBox);

    auto *comparisonBox = new LumoraQt::ComboBox(dialog->widget());
    comparisonBox->setObjectName(QStringLiteral("thresholdComparison"));
    comparisonBox->addItems({QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<"), QStringLiteral("<="),
                             QStringLiteral("=="), QStringLiteral("!=")});
    comparisonBox->setCurrentIndex(0);
    form->addRow(translated("比较运算"), comparisonBox);

    auto *thresholdEdit = new LumoraQt::LineEdit(dialog->widget());
    thresholdEdit->setObjectName(QStringLiteral("thresholdValue"));
    // A valid threshold from the start, so with a point selected the dialog can be accepted
    // unchanged.
    thresholdEdit->setText(QStringLiteral("0"));
    form->addRow(translated("阈值"), thresholdEdit);

    auto *message = new LumoraQt::CaptionLabel(dialog->widget());
    message->setObjectName(QStringLiteral("thresholdMessage"));
    message->setTextFormat(Qt::PlainText);
    form->addRow(message);
    dialog->viewLayout()->addLayout(form);

    dialog->setValidator([pointBox, thresholdEdit, message] {
        // Only the kind matters here, so the JSON form will do. "abc" or an empty field comes back
        // as a string and is refused; "True" and "2.5" pass.
        const QJsonValue value = scalarValue(thresholdEdit->text());
        if (!pointBox->currentText().isEmpty() && (value.isDouble() || value.isBool()))
            return true;
        message->setText(translated("请选择数据点并填写数值或布尔阈值"));
        return false;
    });

    const std::optional<ThresholdAnswer> answer = askDialog(dialog, [pointBox, comparisonBox, thresholdEdit](AppDialog &) {
        return ThresholdAnswer{pointBox->currentText(), comparisonBox->currentText(), thresholdEdit->text()};
    });
    if (!answer)
        return QString();
    // The three texts are filled in by one call, so a "%2" inside a point name is not taken for a
    // placeholder. The threshold is parsed again as a variant, which keeps "30.0" a real.
    return QStringLiteral("%1 %2 %3")
        .arg(thresholdPointReference(answer->point), answer->comparison,
             displayString(scalarVariant(answer->threshold)));
}

} // namespace tmsl
