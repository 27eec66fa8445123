#pragma once
// Helpers of the property editor shared by its source files: the problem text under a row, the
// completer and choice refreshers, the number pattern and the data point choosers.
#include "core/catalog/widget_meta.h"
#include "kit/label/label.h"
#include <QFont>
#include <QHash>
#include <QMargins>
#include <QJsonValue>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QString>
#include <QStringList>

#include <string>

class QResizeEvent;
namespace LumoraQt {
class ComboBox;
class LineEdit;
} // namespace LumoraQt

namespace tmsl {

class PointChoiceBox;
class Project;

// A wrapped caption in the error colour whose height follows its text.
class ProblemLabel : public LumoraQt::CaptionLabel {
    Q_OBJECT
public:
    using LumoraQt::CaptionLabel::CaptionLabel;
    // Fixes the height to the wrapped text plus margins; an empty text keeps the height.
    void fitHeight();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // What the height was last fitted to: every refresh of the form fits again, and laying out
    // the wrapped text is the dear part.
    struct Fit {
        QString text;
        QFont font;
        int width = -1;
        int alignment = 0;
        QMargins margins;
        int margin = 0;
        bool operator==(const Fit &) const = default;
    };
    Fit m_fit;
    int m_fittedHeight = -1;
};

ProblemLabel *newProblemLabel(QWidget *parent);

// A row or property key from a literal, without copying it.
inline QString literalKey(const char16_t *key)
{
    return QString::fromRawData(reinterpret_cast<const QChar *>(key), qsizetype(std::char_traits<char16_t>::length(key)));
}

// Shows or hides one part of a form row (label or field); null and an unchanged state do nothing.
void setRowPartVisible(QWidget *part, bool visible);

// Digits of a 64-bit Modbus value: a text the pattern accepts is Acceptable only when it encodes
// into the registers of the data type; out of range it stays Intermediate, so it never commits.
class ModbusIntegerValidator : public QRegularExpressionValidator {
    Q_OBJECT
public:
    ModbusIntegerValidator(const QString &pattern, const QString &dataType, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
    QString dataType() const { return m_dataType; }

private:
    QString m_dataType;
};

// The function code filter of a Modbus binding: any, 01 to 04, and "功能码 %1" for another stored
// code, which stays selected.
LumoraQt::ComboBox *makeModbusFcCombo(QWidget *parent, int functionCode);

// Optional sign, digits with an optional point (or a leading point), optional exponent.
const QRegularExpression &numberPattern();

// Attaches a contains-matching completer of words, or updates the one attached.
void complete(LumoraQt::LineEdit *lineEdit, const QStringList &words);

// Items of values (kept when they are already the same), current selected; emits nothing.
void replaceChoices(LumoraQt::ComboBox *comboBox, const QStringList &values, const QString &current);

// The project's points whose "initialValue" has jsonType, after an entry of emptyText; a current
// name no longer listed stays as an extra selected entry.
PointChoiceBox *controlParameterPicker(QWidget *parent, const Project *project, const QString &current,
                                       QJsonValue::Type jsonType, const QString &emptyText);

// Point name -> its chooser label, for every point of the project's logic.
QHash<QString, QString> pointChoiceLabels(const Project *project);

// Where a chosen file is stored: a map file relative to the base folder whenever there is a
// project, an image or DBC file relative only inside the asset folder of a saved project;
// otherwise absolute.
enum class ChosenFileKind { PointMap, Asset };
QString storedFilePath(const QString &baseDir, const QString &chosenFile, ChosenFileKind kind, bool hasProject,
                       bool projectSaved);

// Keys that each send mode shows, by the mode word stored in "commandMode".
const QHash<QString, QSet<QString>> &modeVisibility();
// Every key that some send mode shows, and the release keys.
const QSet<QString> &modeFields();
// Keys of the feedback a widget reads back; they go to the binding section.
const QSet<QString> &feedbackFields();

// Whether the catalogue condition of def shows its row for the condition key's value: JSON
// equality with one of the condition values, inverted by the flag. No condition shows the row.
bool conditionShowsRow(const PropDef &def, const QJsonValue &conditionValue);

// Captions of the item form's dialog buttons, from the stored values.
QString enumMappingCaption(const QString &enumTable);
QString canInitialMappingCaption(const QString &stored);
QString canReceiveFilterCaption(const QString &stored);
QString slaveInitialValuesCaption(const QString &stored);
QString rowsTableCaption(qsizetype count);
// The label of "mbValue" by the kind of the Modbus function chosen in "mbFunc".
QString modbusValueLabel(const QString &mbFunc);

} // namespace tmsl
