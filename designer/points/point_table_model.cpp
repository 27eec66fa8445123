/*
 * Builds table rows from the project's data points and narrows them for a view. An update joins
 * each point with its issues and references by name, resolves the connection of device points,
 * then compares the new list with the old one by name to choose between inserting, removing,
 * patching or resetting rows. The filter tests those rows directly and reads their case-folded
 * search text, which is made on demand and cleared whenever a row is replaced. The row list and
 * the list of folded texts must therefore change together, and before the signal that makes a
 * proxy read them.
 */
#include "designer/points/point_table_model.h"

#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/logic/binding.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/text/display_string.h"
#include "core/text/translation.h"

#include <QApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSet>
#include <QStyle>

#include <optional>

namespace tmsl {

namespace {

// Must agree with the column cases in data() and headerData(); update() also uses it to announce a
// changed row across its full width.
constexpr int pointColumnCount = 8;
constexpr QLatin1StringView pointNamesMimeType("application/x-tamsel-point-names");

// Scope kinds of the navigation tree.
constexpr QLatin1StringView scopeGroup("group");
constexpr QLatin1StringView scopeCard("card");
constexpr QLatin1StringView scopeAutomatic("automatic");
constexpr QLatin1StringView scopeUnassigned("unassigned");
constexpr QLatin1StringView scopeFormula("formula");
constexpr QLatin1StringView scopeParameter("parameter");

// Lets a short scope be read without a bounds check: for ["group"] index 1 gives an empty text,
// which then selects the points without a group.
QString scopeArgument(const QStringList &scope, qsizetype index)
{
    return index < scope.size() ? scope.at(index) : QString();
}

// Column 4 of a device point.
QString connectionText(const PointRow &row)
{
    // A written card stands alone, as in "c1 / e1". Without one the text says the connection is
    // matched automatically and names the resolved card if there is one, as in "自动匹配连接 · c1 / e1".
    QString text = row.sourceCardId;
    if (text.isEmpty()) {
        text = translated("自动匹配连接");
        if (!row.resolvedCardId.isEmpty())
            text += QStringLiteral(" · ") + row.resolvedCardId;
    }
    if (!row.endpoint.isEmpty())
        text += QStringLiteral(" / ") + row.endpoint;
    return text;
}

// The fields that decide what a row shows; searchText already holds every displayed text.
// Equal in everything the row shows and is searched in.
bool sameShownRow(const PointRow &a, const PointRow &b)
{
    // The source column and the search text are derived from the fields compared here, so equality
    // covers both without describing any binding. A new field that is shown or searched has to be
    // added, or its changes would never reach the view.
    return a.name == b.name && a.group == b.group && a.sourceCardId == b.sourceCardId
        && a.resolvedCardId == b.resolvedCardId && a.endpoint == b.endpoint && a.source == b.source
        && a.unit == b.unit && a.binding == b.binding && a.references == b.references && a.issues == b.issues
        && a.mode == b.mode && a.unassigned == b.unassigned;
}

} // namespace

PointMode pointMode(const QJsonObject &point)
{
    if (isProjectParameter(point))
        return PointMode::Parameter;
    // The presence of the key decides, not its value, so a point still being given its expression
    // already counts as a formula unless it qualifies as a device point.
    if (point.contains(QLatin1StringView("expression")) && !isDeviceDataPoint(point))
        return PointMode::Formula;
    return PointMode::Device;
}

QString modeTitle(PointMode mode)
{
    // There is no default label, so a compiler that checks enumeration switches can point out a
    // mode added without a title.
    switch (mode) {
    case PointMode::Device:
        return translated("设备数据");
    case PointMode::Formula:
        return translated("计算表达式");
    case PointMode::Parameter:
        return translated("工程参数");
    }
    return QString();
}

bool PointRow::matches(const QStringList &scope) const
{
    if (scope.isEmpty())
        return true;
    const QString &kind = scope.constFirst();
    if (kind == scopeGroup)
        return group == scopeArgument(scope, 1);
    if (kind == scopeCard) {
        if (mode != PointMode::Device)
            return false;
        // The written card wins over the resolved one. A row with no written card that resolves to
        // c1 therefore appears under ["card", "c1"] as well as under ["automatic"].
        const QString &card = sourceCardId.isEmpty() ? resolvedCardId : sourceCardId;
        if (card != scopeArgument(scope, 1))
            return false;
        // The endpoint is compared only when the scope names one; ["card", "c1"] takes every
        // endpoint of that card.
        return scope.size() < 3 || endpoint == scope.at(2);
    }
    // Automatic leaves out rows without a usable connection, so they show under unassigned
    // instead. Unassigned has no such condition on the card: a row with a written card whose
    // source has a problem is listed there too.
    if (kind == scopeAutomatic)
        return mode == PointMode::Device && sourceCardId.isEmpty() && !unassigned;
    if (kind == scopeUnassigned)
        return mode == PointMode::Device && unassigned;
    if (kind == scopeFormula)
        return mode == PointMode::Formula;
    if (kind == scopeParameter)
        return mode == PointMode::Parameter;
    return true;
}

PointTableModel::PointTableModel(QObject *parent) : QAbstractTableModel(parent) {}

bool PointTableModel::update(const Project &project, const QList<ProjectIssue> &issues,
                             const QList<ProjectReference> &references)
{
    // Issues are grouped once up front, so each point needs a hash lookup instead of a scan of the
    // whole list. For point issues the owner id is matched against the point's name.
    QHash<QString, QStringList> issuesByPoint;
    QSet<QString> sourceIssuePoints;
    for (const ProjectIssue &issue : issues) {
        if (issue.ownerKind != ProjectOwnerKind::Point)
            continue;
        issuesByPoint[issue.ownerId].append(issue.message);
        // Only this code marks a point as lacking a connection; other issues show in the row but
        // leave it assigned.
        if (issue.code == QLatin1StringView("point.source"))
            sourceIssuePoints.insert(issue.ownerId);
    }
    QHash<QString, int> referenceCounts;
    // A missing entry starts at zero, so the first reference to a name makes its count 1.
    for (const ProjectReference &reference : references)
        ++referenceCounts[reference.pointName];

    const QJsonArray points = project.logic.value(QLatin1StringView("points")).toArray();
    // One resolver for the pass: the widget tree is walked once, not once per device point.
    std::optional<RouteResolver> resolver;
    QList<PointRow> fresh;
    fresh.reserve(points.size());
    for (const QJsonValue &value : points) {
        const QJsonObject point = value.toObject();
        PointRow row;
        row.name = point.value(QLatin1StringView("name")).toString();
        row.group = dataPointGroup(point);
        row.unit = point.value(QLatin1StringView("unit")).toString();
        row.mode = pointMode(point);
        row.references = referenceCounts.value(row.name);
        row.issues = issuesByPoint.value(row.name);
        const QJsonObject binding = point.value(QLatin1StringView("binding")).toObject();
        switch (row.mode) {
        case PointMode::Formula:
            row.source = point.value(QLatin1StringView("expression")).toString();
            break;
        case PointMode::Parameter:
            row.source = displayString(point.value(QLatin1StringView("initialValue")).toVariant());
            break;
        case PointMode::Device: {
            // Empty when no reading binding can be made of the object; the raw texts are then
            // shown instead, so that what was written stays visible.
            const std::optional<BindingEntry> entry = pointReadingBinding(binding);
            // The entry holds both texts as written, unless it reads another point.
            if (entry && entry->parseMode != ParseMode::DataPoint) {
                row.sourceCardId = entry->sourceCardId;
                row.endpoint = entry->sourceEndpoint;
            } else {
                row.sourceCardId = binding.value(QLatin1StringView("sourceCardId")).toString();
                row.endpoint = binding.value(QLatin1StringView("sourceEndpoint")).toString();
            }
            // Created at the first device point, so a project with only formulas and parameters
            // never pays for it.
            if (!resolver)
                resolver.emplace(project.widgets, project.parserType());
            DataRoute route;
            // Gives the problem text, empty when there is none, and fills the route, whose card
            // and endpoint are used below.
            const QString problem = dataPointSourceProblem(entry, *resolver, ModbusParserChoice::ChooseAtConnect, &route);
            row.resolvedCardId = route.linkId;
            // A written endpoint is kept even where the route names another one; the resolved
            // endpoint only fills a gap.
            if (row.endpoint.isEmpty())
                row.endpoint = route.endpoint;
            // Any one of the three is enough: a source issue from the inspector, a problem found
            // while resolving, or no card at the end of the route.
            row.unassigned = sourceIssuePoints.contains(row.name) || !problem.isEmpty() || row.resolvedCardId.isEmpty();
            break;
        }
        }
        row.binding = binding;
        fresh.append(std::move(row));
    }

    // Compare by name only: the common prefix, then the common suffix, which must not reach into
    // the prefix on either side (in [A, B, A] → [A] the last A is not a suffix of its own).
    const qsizetype oldCount = m_rows.size();
    // Taken before the new list is moved from; the later steps rely on these counts.
    const qsizetype newCount = fresh.size();
    qsizetype prefix = 0;
    while (prefix < oldCount && prefix < newCount && m_rows.at(prefix).name == fresh.at(prefix).name)
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < oldCount - prefix && suffix < newCount - prefix
           && m_rows.at(oldCount - 1 - suffix).name == fresh.at(newCount - 1 - suffix).name)
        ++suffix;
    // The rows that differ by name are [prefix, oldEnd) in the old list and [prefix, newEnd) in
    // the new one. For [A, B] → [A, X, Y, B] the prefix and suffix are both 1, so the old range is
    // empty and the new one covers rows 1 and 2.
    const qsizetype oldEnd = oldCount - suffix;
    const qsizetype newEnd = newCount - suffix;

    // Rows copied from the new list just now need no comparison.
    qsizetype insertedFrom = 0;
    qsizetype insertedTo = 0;
    if (oldEnd == prefix && newEnd > prefix) {
        insertedFrom = prefix;
        insertedTo = newEnd;
        // The last row is inclusive here, hence newEnd - 1. The rows must not change before this
        // call, as views and proxies still read the old state.
        beginInsertRows(QModelIndex(), int(prefix), int(newEnd - 1));
        if (m_rows.isEmpty()) {
            // The first update: the new list becomes the rows.
            m_rows = std::move(fresh);
            m_foldedSearch = QStringList(m_rows.size(), QString());
            endInsertRows();
            return false;
        }
        // Opens the gap with blank rows first, then moves the new ones in, all before
        // endInsertRows, when listeners may read them. The folded texts get an equal gap of null
        // entries to stay in step.
        m_rows.insert(prefix, newEnd - prefix, PointRow());
        m_foldedSearch.insert(prefix, newEnd - prefix, QString());
        for (qsizetype row = prefix; row < newEnd; ++row)
            m_rows[row] = std::move(fresh[row]);
        endInsertRows();
    } else if (newEnd == prefix && oldEnd > prefix) {
        // For [A, X, B] → [A, B] the old range is row 1 alone and the new one is empty, so just
        // that row is removed.
        beginRemoveRows(QModelIndex(), int(prefix), int(oldEnd - 1));
        m_rows.remove(prefix, oldEnd - prefix);
        m_foldedSearch.remove(prefix, oldEnd - prefix);
        endRemoveRows();
    } else if (!(oldCount == newCount && oldEnd - prefix <= 1)) {
        // Reached when the differing ranges are neither a pure insertion or removal nor a single
        // renamed row. [A, B] → [B, A] shares no prefix or suffix and leaves two differing rows,
        // so it resets.
        beginResetModel();
        m_rows = std::move(fresh);
        m_foldedSearch = QStringList(m_rows.size(), QString());
        endResetModel();
        return true;
    }

    // By now both lists have the same length and the same names, except for at most one renamed
    // row, so rows can be compared by position. This finds renamed rows and those whose other
    // fields changed.
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (row == insertedFrom && insertedTo > insertedFrom) {
            // Jumps to the last inserted row, and the loop's increment moves past it. Those
            // entries of the new list were moved from, so comparing or copying them would damage
            // good rows.
            row = insertedTo - 1;
            continue;
        }
        if (sameShownRow(m_rows.at(row), fresh.at(row)))
            continue;
        m_rows[row] = fresh.at(row);
        // Cleared before the signal, because a proxy may filter the row again while the signal is
        // being handled and would otherwise match the old text.
        m_foldedSearch[row] = QString();
        Q_EMIT dataChanged(index(int(row), 0), index(int(row), pointColumnCount - 1));
    }
    return false;
}

QString PointRow::sourceText() const
{
    // A device row leaves its source empty, so the text is worked out from the stored binding on
    // each call.
    return mode == PointMode::Device ? dataPointSourceText(pointReadingBinding(binding)) : source;
}

QString PointRow::searchText() const
{
    QString text;
    const QString described = sourceText();
    // The line break after each part keeps a search from matching across two fields: "ab" followed
    // by "cd" is not found by "bc".
    for (const QString *part : {&name, &group, &sourceCardId, &resolvedCardId, &endpoint, &described, &unit}) {
        text += *part;
        text += QLatin1Char('\n');
    }
    text += QString::fromUtf8(QJsonDocument(binding).toJson(QJsonDocument::Compact));
    return text;
}

QString PointTableModel::foldedSearchText(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return QString();
    QString &folded = m_foldedSearch[row];
    // Null means not folded yet, which differs from empty. A made text holds at least its line
    // breaks, so it is never null and is not folded twice.
    if (folded.isNull())
        folded = m_rows.at(row).searchText().toCaseFolded();
    return folded;
}

int PointTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gives zero; without this a tree-aware caller
    // would find the whole table again under each cell.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PointTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : pointColumnCount;
}

QVariant PointTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= pointColumnCount)
        return QVariant();
    const PointRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return row.issues.isEmpty() ? translated("正常") : translated("异常");
        case 1:
            return row.name;
        case 2:
            return row.group;
        case 3:
            return modeTitle(row.mode);
        case 4:
            return row.mode == PointMode::Device ? connectionText(row) : QString();
        case 5:
            return row.sourceText();
        case 6:
            return row.unit;
        case 7:
            return row.references;
        }
        break;
    case Qt::DecorationRole:
        // The style belongs to a widget application; a model read elsewhere shows no icon.
        if (index.column() == 0 && !row.issues.isEmpty() && qobject_cast<QApplication *>(QCoreApplication::instance()))
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        break;
    case Qt::ToolTipRole:
        // Independent of the column, so hovering anywhere on the row lists its issues, one per
        // line.
        if (!row.issues.isEmpty())
            return row.issues.join(QLatin1Char('\n'));
        break;
    case Qt::UserRole:
        return row.name;
    }
    return QVariant();
}

QVariant PointTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers get no text, so rows carry no numbers.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return translated("状态");
    case 1:
        return translated("名称");
    case 2:
        return translated("分类");
    case 3:
        return translated("取值方式");
    case 4:
        return translated("连接 / 子通道");
    case 5:
        return translated("来源 / 表达式");
    case 6:
        return translated("单位");
    case 7:
        return translated("引用数");
    }
    return QString();
}

QStringList PointTableModel::mimeTypes() const
{
    return {pointNamesMimeType};
}

QMimeData *PointTableModel::mimeData(const QModelIndexList &indexes) const
{
    QJsonArray names;
    QSet<int> seen;
    for (const QModelIndex &index : indexes) {
        // Indexes of another model, such as the proxy's, are skipped, since their row numbers do
        // not refer to these rows.
        if (!index.isValid() || index.model() != this || index.row() >= m_rows.size())
            continue;
        // A selected row arrives as one index per column, up to eight, but its name must be
        // dragged once.
        if (seen.contains(index.row()))
            continue;
        seen.insert(index.row());
        names.append(m_rows.at(index.row()).name);
    }
    auto *mime = new QMimeData;
    mime->setData(pointNamesMimeType, QJsonDocument(names).toJson(QJsonDocument::Compact));
    return mime;
}

Qt::ItemFlags PointTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Dragging is added to the default flags; editing is not, so the table stays read-only.
    return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
}

PointFilter::PointFilter(PointTableModel *model) : QSortFilterProxyModel(model), m_model(model)
{
    setSourceModel(model);
}

void PointFilter::filter(const QStringList &scope, const QString &text, bool onlyIssues)
{
    // Compares the text as typed, not folded, so a change of case alone filters again with the
    // same outcome.
    if (scope == m_scope && text == m_text && onlyIssues == m_onlyIssues)
        return;
    m_scope = scope;
    m_text = text;
    m_foldedText = text.toCaseFolded();
    m_onlyIssues = onlyIssues;
    invalidateRowsFilter();
}

bool PointFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_model || sourceParent.isValid() || sourceRow < 0 || sourceRow >= m_model->rows().size())
        return false;
    // The cheap tests come first, so a row outside the scope or without issues never has its
    // search text made. An empty search text is contained in every row and excludes none.
    const PointRow &row = m_model->rows().at(sourceRow);
    if (!row.matches(m_scope))
        return false;
    if (m_onlyIssues && row.issues.isEmpty())
        return false;
    // Both sides folded once beforehand: the same answer as a case-insensitive search, without
    // folding every row's text on every keystroke.
    return m_model->foldedSearchText(sourceRow).contains(m_foldedText);
}

} // namespace tmsl
