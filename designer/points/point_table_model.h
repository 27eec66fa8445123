#pragma once

// The rows behind the data points table: one row per project data point with its value source,
// connection, issues and reference count, and the proxy that narrows them to a navigation scope,
// a search text and the issues-only switch. Both only read the project.

#include "core/document/project_issue.h"

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

class QJsonObject;

namespace tmsl {

class Project;

// How a data point gets its value.
enum class PointMode : qint32 {
    Device = 0,    // from a connection, through its "binding"
    Formula = 1,   // from its "expression"
    Parameter = 2, // an operator parameter with an "initialValue"
};

// "initialValue" makes a parameter whatever else the point holds; an "expression" key makes a
// formula unless the point is a device point (binding object, blank expression); everything else,
// including a point with neither, is a device point.
PointMode pointMode(const QJsonObject &point);
// The translated title of the mode; an empty text for a value outside the enumeration.
QString modeTitle(PointMode mode);

// One row of the point table.
struct PointRow {
    QString name;
    QString group;
    // Device points only (empty otherwise): the card as written, the endpoint as written or else
    // the resolved one, and the card the binding resolves to.
    QString sourceCardId;
    QString endpoint;
    QString resolvedCardId;
    // Formula and parameter points: the expression, or the initial value as shown. Empty for a
    // device point, whose source is its binding (see sourceText).
    QString source;
    QString unit;
    // The point's binding, as stored.
    QJsonObject binding;
    QStringList issues;
    int references = 0;
    PointMode mode = PointMode::Device;
    // A device point without a usable connection: a source issue, a source problem or no card.
    bool unassigned = false;

    // What the source column shows: source, or for a device point its binding described as
    // dataPointSourceText describes it. Described when asked for, as a view asks only for the
    // rows it shows.
    QString sourceText() const;

    // name, group, sourceCardId, resolvedCardId, endpoint, sourceText, unit and the binding as
    // compact JSON, one per line: what the search text is looked for in. Made when asked for, as
    // most updates are never searched.
    QString searchText() const;

    // Whether the row lies in a navigation scope: ["group", g], ["card", c], ["card", c, e],
    // ["automatic"], ["unassigned"], ["formula"] or ["parameter"]; a missing argument counts as an
    // empty text, comparisons are exact, and an empty scope or any other kind takes every row.
    bool matches(const QStringList &scope) const;
};

// Read-only table of the project's data points, eight columns, rows in the order of the logic's
// "points" array. Rows carry the point name under Qt::UserRole in every column and drag as
// "application/x-tamsel-point-names", a compact JSON array of names.
class PointTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PointTableModel(QObject *parent = nullptr);

    // Rebuilds the rows from the project and the inspector's issues and references, which are
    // matched to points by name (points sharing a name share both). Where the names differ by one
    // inserted or removed run, or by one renamed row, the view hears only of those rows and keeps
    // its selection; otherwise the model resets and the result is true. An unchanged project
    // announces nothing. Bad shapes ("points" missing or not an array, elements that are not
    // objects) give no rows or rows with empty texts, never a failure.
    bool update(const Project &project, const QList<ProjectIssue> &issues, const QList<ProjectReference> &references);

    const QList<PointRow> &rows() const { return m_rows; }
    // searchText of the row case-folded, so that a search keystroke compares plainly. Folded on
    // the first search after the row changed and kept until it changes again; empty for a row out
    // of range. GUI thread only, like the model.
    QString foldedSearchText(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    // Each row of the valid indexes once, in the order of its first index; "[]" without one.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<PointRow> m_rows;
    // One per row, in step with m_rows; a null text until the row is first searched.
    mutable QStringList m_foldedSearch;
};

// The proxy between the point table model and its view: scope, search text (case-insensitive,
// within searchText) and the issues-only switch. It keeps the model's order. The model becomes its
// parent and its source.
class PointFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit PointFilter(PointTableModel *model);

    // Stores the three inputs and filters the rows again, but only when one of them changed, so
    // the view keeps its state on repeated calls.
    void filter(const QStringList &scope, const QString &text, bool onlyIssues);

    PointTableModel *model() const { return m_model; }
    const QStringList &scope() const { return m_scope; }
    const QString &text() const { return m_text; }
    bool onlyIssues() const { return m_onlyIssues; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    PointTableModel *m_model = nullptr;
    QStringList m_scope;
    QString m_text;
    QString m_foldedText;
    bool m_onlyIssues = false;
};

} // namespace tmsl
