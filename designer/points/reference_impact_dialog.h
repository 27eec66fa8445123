#pragma once

// The confirmations shown before an edit that changes or breaks references in the project: a
// table of every affected place, then yes or cancel (or, for deleted points, a replacement).

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QJsonObject;
class QWidget;

namespace tmsl {

// One line of an impact table; the texts are shown unchanged, so callers translate them.
struct ReferenceRow {
    QString category;  // "类别": the kind of place
    QString reference; // "字段或引用": which field or reference of it
    QString change;    // "变更或用途": what changes there, or how the place uses the item

    friend bool operator==(const ReferenceRow &, const ReferenceRow &) = default;
};

// The label of a widget node in such lines: "title · id", with "text" standing in for a title that
// is not a string; the id alone when the title is blank or equals the id.
QString widgetLabel(const QJsonObject &widget);

// A modal confirmation listing rows below intro; the dialog has objectName and its table
// objectName + "References". True only when the user pressed acceptText; closing or rejectText
// gives false, and the caller then applies nothing.
bool confirmReferences(QWidget *parent, const QString &title, const QString &intro, const QList<ReferenceRow> &rows,
                       const QString &acceptText, const QString &rejectText, const QString &objectName);

// The confirmation of a point deletion ("pointDeletionImpact"): nothing when cancelled; an empty
// text when the user deletes and keeps the references for later repair; otherwise the candidate
// chosen to replace the deleted points in every reference. Without candidates only keeping the
// references or cancelling is possible.
std::optional<QString> confirmPointDeletion(QWidget *parent, const QList<ReferenceRow> &rows,
                                            const QStringList &candidates);

} // namespace tmsl
