/*
 * Shows a project's data points as a filtered table between a navigation tree and a details pane,
 * with a list of open issues above. The page draws from the project copy, model rows and
 * references that refresh stores, while changes go out through m_edits as functions on a project.
 * The tree's current item sets m_scope, a list of texts that filters the table, supplies defaults
 * for new points and names the route for imports and migrations. updateTree may replace m_scope,
 * so updateFilter has to follow it. m_refreshing holds back the details pane until a refresh has
 * finished.
 */
#include "designer/data/data_points_page.h"

#include "core/catalog/widget_tree.h"
#include "core/diagnostics/project_diagnostics.h"
#include "core/diagnostics/route_migration_uses.h"
#include "core/logic/data_point_rename.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/data/point_details.h"
#include "designer/import/dbc_point_import_dialog.h"
#include "designer/import/modbus_point_import_dialog.h"
#include "designer/import/modbus_table_export.h"
#include "designer/points/point_table_model.h"
#include "designer/points/reference_impact_dialog.h"
#include "designer/routes/route_migration_dialog.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/menu/round_menu.h"
#include "kit/layout/flow_layout.h"
#include "kit/notice/info_badge.h"
#include "kit/style_sheet.h"
#include "kit/toggle/check_box.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "widgets/ui_helpers.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHash>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMimeData>
#include <QSet>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace tmsl {

namespace {

// The button is made without a parent and gets one from its layout, either at once or when that
// layout is added to one that already belongs to a widget.
LumoraQt::PushButton *pointsPageButton(QLayout *layout, const QString &text, const QString &objectName)
{
    auto *button = new LumoraQt::PushButton(text, nullptr);
    button->setObjectName(objectName);
    layout->addWidget(button);
    return button;
}

// The owner categories of deletion impact rows, by owner kind.
QString pointOwnerCategory(ProjectOwnerKind kind)
{
    switch (kind) {
    case ProjectOwnerKind::Point:
        return translated("数据点");
    case ProjectOwnerKind::Alarm:
        return translated("报警");
    case ProjectOwnerKind::Rule:
        return translated("联动规则");
    case ProjectOwnerKind::Widget:
        return translated("画布控件");
    }
    return {};
}

// Keys are {"all"}, {"group", name}, {"card", id}, {"card", id, endpoint}, {"automatic"},
// {"unassigned"}, {"formula"} or {"parameter"}. No item gives an empty list, on which value(0) is
// an empty text, so callers need no null check of their own.
QStringList navigationKey(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::UserRole).toStringList() : QStringList();
}

// The topology tree has a top-level item for a widget of one of these types; other widgets are
// passed over there.
bool isConnectionCardType(const QString &type)
{
    return type == WidgetType::CanConfigCard || type == WidgetType::TcpConfigCard || type == WidgetType::UdpConfigCard
        || type == WidgetType::SerialConfigCard || type == WidgetType::S7ConfigCard
        || type == WidgetType::MqttConfigCard;
}

// The inspector's code of a data point that something names but that does not exist.
const QString kPointMissing = QStringLiteral("point.missing");

// Both formats carry a JSON array of texts: for a channel the three-part navigation key of the
// dragged item, for point names the names themselves.
const QString kChannelMime = QStringLiteral("application/x-tamsel-topology-channel");
const QString kPointNamesMime = QStringLiteral("application/x-tamsel-point-names");

} // namespace

// Invalid JSON and anything but an array give an empty list, which a drop treats as nothing
// dropped. An entry that is not text becomes "" and keeps its place, so ["card","c1",5] still has
// three entries, the last one empty.
QStringList dataPageDragPayload(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    QStringList texts;
    if (!document.isArray())
        return texts;
    const QJsonArray array = document.array();
    for (const QJsonValue &value : array)
        texts.append(value.toString());
    return texts;
}

namespace {

// The navigation tree. It never moves its own items: a drop only reports what was dropped where,
// and only channel items can be dragged.
class GroupTree : public LumoraQt::TreeWidget {
public:
    using LumoraQt::TreeWidget::TreeWidget;

    std::function<void(const QStringList &names, const QString &group)> onGroupDrop;
    std::function<void(const QStringList &names, const QStringList &sourceKey, const QStringList &targetKey)>
        onRouteDrop;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Entering checks the format alone, because the item under the pointer changes during the
        // drag; dragMoveEvent then decides for each position.
        const QMimeData *data = event->mimeData();
        if (data && (data->hasFormat(kPointNamesMime) || data->hasFormat(kChannelMime)))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dragMoveEvent(QDragMoveEvent *event) override
    {
        const QMimeData *data = event->mimeData();
        const QString kind = navigationKey(itemAt(event->position().toPoint())).value(0);
        const bool names = data && data->hasFormat(kPointNamesMime);
        const bool channel = data && data->hasFormat(kChannelMime);
        // A group takes point names only, while a card or one of its channels takes names or
        // another channel. Over empty space kind is "" and the drag is refused.
        if ((kind == QLatin1String("group") && names) || (kind == QLatin1String("card") && (names || channel)))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dropEvent(QDropEvent *event) override
    {
        // The event starts out ignored and is accepted only after target, format and payload have
        // been checked, so every early return below leaves the drop refused.
        event->ignore();
        const QStringList key = navigationKey(itemAt(event->position().toPoint()));
        const QMimeData *data = event->mimeData();
        const bool names = data && data->hasFormat(kPointNamesMime);
        const bool channel = data && data->hasFormat(kChannelMime);
        if (!names && !channel)
            return;
        const QString kind = key.value(0);
        QString format;
        // When the data offers both formats, a card takes the names and the channel is not looked
        // at.
        if (kind == QLatin1String("card"))
            format = names ? kPointNamesMime : kChannelMime;
        else if (kind == QLatin1String("group") && names)
            format = kPointNamesMime;
        else
            return;
        const QStringList list = dataPageDragPayload(data->data(format));
        if (list.isEmpty())
            return;
        event->acceptProposedAction();
        if (kind == QLatin1String("group")) {
            // For the item of ungrouped points the second part of the key is empty, and
            // assignGroup then removes the group from the dropped points.
            if (onGroupDrop)
                onGroupDrop(list, key.value(1));
        } else if (format == kPointNamesMime) {
            // The two kinds of route drop share one callback and are told apart by what is empty:
            // names come without a source key, a channel comes without names.
            if (onRouteDrop)
                onRouteDrop(list, {}, key);
        } else if (list.size() == 3 && list.at(0) == QLatin1String("card") && list != key) {
            // The key comes from outside the widget as bytes, so its form is checked again here.
            // Dropping a channel on itself starts nothing; dropping it on its own card does, since
            // {"card","c1","e1"} differs from {"card","c1"}.
            if (onRouteDrop)
                onRouteDrop({}, list, key);
        }
    }

    QStringList mimeTypes() const override { return {kChannelMime, kPointNamesMime}; }

    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        // Only the first dragged item counts. Returning null for anything that is not a channel
        // keeps the view from starting a drag at all.
        const QStringList key = navigationKey(items.value(0));
        if (key.size() != 3 || key.at(0) != QLatin1String("card"))
            return nullptr;
        auto *data = new QMimeData;
        data->setData(kChannelMime, QJsonDocument(QJsonArray::fromStringList(key)).toJson(QJsonDocument::Compact));
        return data;
    }

    // With a copy action the view leaves the dragged item where it is; after a move it would
    // remove it from the tree.
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
};

// Asks for a group name: the trimmed text, or nothing when cancelled. A blank name keeps the dialog
// open unless allowEmpty; any existing name is simply that group.
std::optional<QString> requestGroup(QWidget *parent, const QString &title, const QStringList &groups,
                                    const QString &current, bool allowEmpty)
{
    auto *dialog = new AppDialog(title, parent ? parent->window() : nullptr);
    dialog->setObjectName(QStringLiteral("pointGroupDialog"));
    dialog->setPreferredSize(QSize(440, 240));
    auto *value = new LumoraQt::EditableComboBox(dialog);
    value->setObjectName(QStringLiteral("groupDialogValue"));
    // The empty entry comes first so that a user can pick "no group" from the list; whether that
    // can be confirmed is up to the validator below.
    value->addItem(QString());
    value->addItems(groups);
    value->setCurrentText(current);
    value->setPlaceholderText(allowEmpty ? translated("未分类") : translated("分类名称"));
    dialog->viewLayout()->addWidget(value);
    // The text is trimmed here and again for the result, so a name of spaces counts as blank in
    // both places.
    dialog->setValidator([value, allowEmpty] { return allowEmpty || !value->text().trimmed().isEmpty(); });
    return askDialog(dialog, [value](AppDialog &) { return value->text().trimmed(); });
}

// The five texts that find an issue again after a refresh.
QStringList issueKey(const ProjectIssue &issue)
{
    return {QString::number(int(issue.ownerKind)), issue.ownerId, issue.code, issue.location, issue.target};
}

} // namespace

// The model and filter have to exist before buildTable, which hands the filter to the table and
// then connects to the selection model this creates. The details pane is made last because it
// becomes the third part of the splitter; only the middle part, the table, takes up extra width.
DataPointsPage::DataPointsPage(ProjectEdits edits, QWidget *parent) : QWidget(parent), m_edits(std::move(edits))
{
    m_model = new PointTableModel(this);
    m_filter = new PointFilter(m_model);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildOverview(layout);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(buildNavigation());
    splitter->addWidget(buildTable());
    m_details = new PointDetails(m_edits, splitter);
    splitter->addWidget(m_details);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 836, 330});
    layout->addWidget(splitter, 1);

    connect(m_details, &PointDetails::migrateRequested, this,
            [this] { migratePointRoutes(m_edits, selection(), {}, {}, window()); });
    connect(m_details, &PointDetails::navigate, this, &DataPointsPage::navigate);
    connect(m_details, &PointDetails::workspaceRequested, this, &DataPointsPage::workspaceRequested);
    // A rename changes the only thing a selection is remembered by, so the point is selected again
    // under its new name.
    connect(m_details, &PointDetails::renamed, this, [this](const QString &name) { selectNames({name}, true); });
}

DataPointsPage::~DataPointsPage() = default;

void DataPointsPage::buildOverview(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    // The order matters: refresh writes the total into the first badge and the count of mode
    // number n into badge n + 1, so the three mode titles have to follow the numeric order of
    // PointMode.
    const QStringList titles{translated("总点数"), modeTitle(PointMode::Device), modeTitle(PointMode::Formula),
                             modeTitle(PointMode::Parameter)};
    for (const QString &title : titles) {
        row->addWidget(new LumoraQt::BodyLabel(title, this));
        QLabel *badge = LumoraQt::InfoBadge::info(0, this);
        badge->setAccessibleName(title);
        m_badges.append(badge);
        row->addWidget(badge);
        row->addSpacing(6);
    }
    row->addStretch(1);
    m_issuesButton = pointsPageButton(row, QString(), QStringLiteral("projectIssuesToggle"));
    m_issuesButton->setCheckable(true);
    layout->addLayout(row);

    m_issuesPanel = new QWidget(this);
    m_issuesPanel->setObjectName(QStringLiteral("projectIssuesPanel"));
    auto *panel = new QVBoxLayout(m_issuesPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    m_issuesTree = new LumoraQt::TreeWidget(m_issuesPanel);
    m_issuesTree->setObjectName(QStringLiteral("projectIssues"));
    m_issuesTree->setColumnCount(2);
    m_issuesTree->setHeaderLabels({translated("对象"), translated("待处理异常")});
    m_issuesTree->setColumnWidth(0, 180);
    m_issuesTree->header()->setStretchLastSection(true);
    m_issuesTree->setRootIsDecorated(false);
    m_issuesTree->setMaximumHeight(148);
    panel->addWidget(m_issuesTree);
    auto *actions = new QHBoxLayout;
    m_revealIssue = pointsPageButton(actions, translated("定位到画布控件"), QStringLiteral("revealIssueWidget"));
    m_createMissing = pointsPageButton(actions, translated("以此名称补建数据点"), QStringLiteral("createMissingPoint"));
    actions->addStretch(1);
    panel->addLayout(actions);
    layout->addWidget(m_issuesPanel);
    m_issuesPanel->hide();

    connect(m_issuesButton, &QPushButton::toggled, m_issuesPanel, &QWidget::setVisible);
    connect(m_revealIssue, &QPushButton::clicked, this, [this] { issueAction(false); });
    connect(m_createMissing, &QPushButton::clicked, this, [this] { issueAction(true); });
    connect(m_issuesTree, &QTreeWidget::currentItemChanged, this, &DataPointsPage::updateIssueButtons);
    const auto follow = [this](QTreeWidgetItem *item) {
        // Row n of the tree shows entry n of m_issues; updateIssues keeps the two in step, and the
        // item is turned back into its issue through its position alone.
        const ProjectIssue issue = m_issues.value(m_issuesTree->indexOfTopLevelItem(item));
        // A widget is shown on the canvas only on request, through the reveal button.
        if (issue.ownerKind != ProjectOwnerKind::Widget)
            Q_EMIT navigate(issue.ownerKind, issue.ownerId, issue.location);
    };
    connect(m_issuesTree, &QTreeWidget::itemClicked, this, follow);
    connect(m_issuesTree, &QTreeWidget::itemActivated, this, follow);
    updateIssueButtons();
}

// Rows are reused instead of rebuilt. Going from five issues to three deletes the last two rows
// and rewrites the first three; the issue that was current is then looked up by its key and made
// current again, even if it now sits in another row.
void DataPointsPage::updateIssues(const QList<ProjectIssue> &issues)
{
    m_issuesButton->setText(translated("待处理异常 (%1)").arg(issues.size()));
    // This must be read before the loop below, which overwrites the keys stored in the rows.
    const QVariant remembered = m_issuesTree->currentItem()
                                    ? m_issuesTree->currentItem()->data(0, Qt::UserRole)
                                    : QVariant();
    // The new list is stored before any row goes, since removing the current row can run
    // updateIssueButtons, which reads m_issues by row number.
    m_issues = issues;
    while (m_issuesTree->topLevelItemCount() > issues.size())
        delete m_issuesTree->takeTopLevelItem(m_issuesTree->topLevelItemCount() - 1);
    QTreeWidgetItem *marked = nullptr;
    for (qsizetype index = 0; index < issues.size(); ++index) {
        const ProjectIssue &issue = issues.at(index);
        QTreeWidgetItem *item = m_issuesTree->topLevelItem(int(index));
        if (!item)
            item = new QTreeWidgetItem(m_issuesTree);
        const QStringList key = issueKey(issue);
        item->setData(0, Qt::UserRole, key);
        item->setText(0, issue.ownerId);
        item->setText(1, issue.message);
        item->setToolTip(1, issue.message);
        if (remembered.isValid() && remembered.toStringList() == key)
            marked = item;
    }
    // If the remembered issue is gone the first row becomes current; with no issues
    // topLevelItem(0) is null and nothing is current.
    m_issuesTree->setCurrentItem(marked ? marked : m_issuesTree->topLevelItem(0));
    // Called directly because Qt reports no change when the same item stays current, although that
    // item may by now show a different issue.
    updateIssueButtons();
}

void DataPointsPage::updateIssueButtons()
{
    QTreeWidgetItem *current = m_issuesTree->currentItem();
    const ProjectIssue issue = current ? m_issues.value(m_issuesTree->indexOfTopLevelItem(current)) : ProjectIssue();
    const bool widget = current && issue.ownerKind == ProjectOwnerKind::Widget;
    m_revealIssue->setVisible(widget);
    // Creating is offered only where a widget names a point that does not exist; the missing name
    // is then the issue's target.
    m_createMissing->setVisible(widget && issue.code == kPointMissing);
}

// Unlike a click on a row, this also navigates for issues of widgets, which is how the reveal
// button reaches the canvas.
void DataPointsPage::issueAction(bool create)
{
    QTreeWidgetItem *current = m_issuesTree->currentItem();
    if (!current)
        return;
    // The issue is a copy, so the texts handed on stay valid even if the edit refreshes the page
    // and replaces m_issues.
    const ProjectIssue issue = m_issues.value(m_issuesTree->indexOfTopLevelItem(current));
    if (create && issue.code == kPointMissing)
        addPoint(issue.target, issue.location);
    else
        Q_EMIT navigate(issue.ownerKind, issue.ownerId, issue.location);
}

QWidget *DataPointsPage::buildNavigation()
{
    auto *pane = new QWidget(this);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *mode = new LumoraQt::ComboBox(pane);
    mode->setObjectName(QStringLiteral("pointNavigationMode"));
    mode->addItems({translated("按业务分类"), translated("按通信拓扑")});
    layout->addWidget(mode, 0);

    auto *tree = new GroupTree(pane);
    tree->setObjectName(QStringLiteral("pointGroups"));
    tree->setHeaderHidden(true);
    // These four settings belong together: the column grows with its longest label, labels are not
    // shortened, and what does not fit is reached by scrolling sideways.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree->setTextElideMode(Qt::ElideNone);
    tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree->setAcceptDrops(true);
    tree->setDragDropMode(QAbstractItemView::DragDrop);
    tree->setDefaultDropAction(Qt::CopyAction);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->onGroupDrop = [this](const QStringList &names, const QString &group) { assignGroup(names, group); };
    tree->onRouteDrop = [this](const QStringList &names, const QStringList &sourceKey, const QStringList &targetKey) {
        routeDrop(names, sourceKey, targetKey);
    };
    m_tree = tree;
    layout->addWidget(tree, 1);

    m_groupButtons = new QWidget(pane);
    auto *buttons = new QHBoxLayout(m_groupButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto *create = pointsPageButton(buttons, translated("新建"), QStringLiteral("newPointGroup"));
    m_renameGroup = pointsPageButton(buttons, translated("改名 / 合并"), QStringLiteral("renamePointGroup"));
    m_deleteGroup = pointsPageButton(buttons, translated("删除"), QStringLiteral("deletePointGroup"));
    layout->addWidget(m_groupButtons, 0);

    connect(create, &QPushButton::clicked, this, [this] { manageGroup(false); });
    connect(m_renameGroup, &QPushButton::clicked, this, [this] { manageGroup(true); });
    connect(m_deleteGroup, &QPushButton::clicked, this, &DataPointsPage::deleteGroup);
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        // Without a current item the scope is kept as it was, so an emptied tree does not wipe out
        // the filter.
        if (!current)
            return;
        m_scope = navigationKey(current);
        updateFilter();
    });
    // Connected after the two entries were added, so filling the box cannot run updateFilter while
    // the search field and check box it reads do not exist yet.
    connect(mode, &LumoraQt::ComboBox::currentIndexChanged, this, [this](int index) {
        m_topologyMode = index == 1;
        m_groupButtons->setVisible(!m_topologyMode);
        // Most keys of one view have no item in the other, so the scope is dropped. updateTree
        // then falls back to "all" and writes that into m_scope before updateFilter uses it.
        m_scope.clear();
        updateTree();
        updateFilter();
    });
    connect(tree, &QWidget::customContextMenuRequested, this, &DataPointsPage::showTreeMenu);
    return pane;
}

// Serves both the new and the rename button. Renaming starts from the group in m_scope;
// updateFilter enables that button only for a group with a name, so scope.at(1) is then that name.
void DataPointsPage::manageGroup(bool rename)
{
    const QString current = rename && m_scope.size() > 1 ? m_scope.at(1) : QString();
    const std::optional<QString> entered =
        requestGroup(this, rename ? translated("重命名或合并分类") : translated("新建分类"),
                     dataPointGroups(m_project.logic), current, false);
    if (!entered)
        return;
    const QString group = *entered;
    // The scope is set before the edit, so that a refresh caused by the edit can already find the
    // group's item and make it current. If m_project does not list the group by the time
    // updateTree runs, the scope becomes "all".
    m_scope = {QStringLiteral("group"), group};
    m_edits.apply(
        [rename, current, group](Project &project) {
            if (rename)
                renameDataPointGroup(&project, current, group);
            addDataPointGroup(project, group);
        },
        QString());
    updateTree();
    updateFilter();
}

void DataPointsPage::deleteGroup()
{
    // Once the group has disappeared from m_project, the next updateTree finds no item for this
    // scope and moves to "all".
    const QString group = m_scope.size() > 1 ? m_scope.at(1) : QString();
    // The points stay; they only lose the group, so nothing needs confirming.
    m_edits.apply([group](Project &project) { renameDataPointGroup(&project, group, QString()); }, QString());
}

// Every point whose name is in names gets the group, including several rows that share a name.
// Rows are replaced in place, so the order of the points does not change.
void DataPointsPage::assignGroup(const QStringList &names, const QString &group)
{
    const QSet<QString> wanted(names.cbegin(), names.cend());
    m_edits.apply(
        [wanted, group](Project &project) {
            addDataPointGroup(project, group);
            QJsonArray points = project.logic.value(QLatin1String("points")).toArray();
            for (qsizetype index = 0; index < points.size(); ++index) {
                QJsonObject point = points.at(index).toObject();
                // The isObject test is needed because a row that is no object reads as an empty
                // one with the name "", and writing that back would replace the row.
                if (!points.at(index).isObject() || !wanted.contains(point.value(QLatin1String("name")).toString()))
                    continue;
                // Points without a group have no "group" field at all, rather than an empty text.
                if (group.isEmpty())
                    point.remove(QLatin1String("group"));
                else
                    point.insert(QStringLiteral("group"), group);
                points.replace(index, point);
            }
            project.logic.insert(QStringLiteral("points"), points);
        },
        QString());
}

// Receives both kinds of drop on a card. Names are checked first, while a channel drop has none
// and goes straight to the migration with its source key.
void DataPointsPage::routeDrop(const QStringList &names, const QStringList &sourceKey, const QStringList &targetKey)
{
    if (!names.isEmpty()) {
        // One device point among the names is enough, and then the full list is passed on. Names
        // that no longer exist and formula or parameter points do not count, so dropping only
        // those opens nothing.
        const bool anyDevice = std::any_of(names.cbegin(), names.cend(), [this](const QString &name) {
            const QJsonObject point = findDataPoint(m_project.logic, name);
            return !point.isEmpty() && isDeviceDataPoint(point);
        });
        if (!anyDevice)
            return;
    }
    migratePointRoutes(m_edits, names, sourceKey, targetKey, window());
}

// Qt reports the position in viewport coordinates for a scrolling view, which is what itemAt
// expects and why the viewport maps it to the screen below. The menu opens on cards and channels
// only.
void DataPointsPage::showTreeMenu(const QPoint &position)
{
    QTreeWidgetItem *item = m_tree->itemAt(position);
    const QStringList key = navigationKey(item);
    if (key.value(0) != QLatin1String("card"))
        return;
    // Making the item current also moves the scope and the table filter to it, so the table shows
    // the points the menu entry is about.
    m_tree->setCurrentItem(item);
    auto *menu = new LumoraQt::RoundMenu(this);
    menu->setObjectName(QStringLiteral("topologyRouteMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *migrate = menu->addAction(translated("整组迁移连接/子通道…"));
    connect(migrate, &QAction::triggered, this, [this, key] {
        // The menu may be deleted while the dialog runs; the key is copied first.
        const QStringList source = key;
        migratePointRoutes(m_edits, {}, source, {}, window());
    });
    menu->exec(m_tree->viewport()->mapToGlobal(position), true, LumoraQt::MenuAnimationType::DropDown);
}

// Brings the tree up to date without rebuilding it: existing items are collected by key, place
// moves or creates each wanted item in display order, and whatever was not asked for again is
// deleted at the end. Items that stay keep their expanded state.
void DataPointsPage::updateTree()
{
    // With signals blocked, moving items and setting the current one does not run the filter each
    // time. In return the caller has to call updateFilter itself afterwards.
    const QSignalBlocker blocker(m_tree);
    QMap<QStringList, QTreeWidgetItem *> existing;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        existing.insert(navigationKey(*it), *it);

    struct Count {
        int points = 0;
        int issues = 0;
    };
    QHash<QStringList, Count> counts;
    const auto count = [&counts](const QStringList &key, int issues) {
        Count &entry = counts[key];
        ++entry.points;
        entry.issues += issues;
    };
    // One point is counted under several keys. A device point without a source card that resolves
    // to card "c1" and endpoint "e1" and has two issues adds 1 point and 2 issues to "all", to its
    // group, to the card, to the channel and to "automatic". Keys of the view not shown are
    // counted as well but not looked up.
    for (const PointRow &row : m_model->rows()) {
        const int issues = int(row.issues.size());
        count({QStringLiteral("all")}, issues);
        count({QStringLiteral("group"), row.group}, issues);
        if (row.mode == PointMode::Device) {
            // The card named by the point wins; the resolved one stands in only when none is
            // named.
            const QString card = row.sourceCardId.isEmpty() ? row.resolvedCardId : row.sourceCardId;
            count({QStringLiteral("card"), card}, issues);
            count({QStringLiteral("card"), card, row.endpoint}, issues);
            // The test for unassigned comes first, so a point that names no card and also matches
            // none is listed as unassigned and not as automatic.
            if (row.unassigned)
                count({QStringLiteral("unassigned")}, issues);
            else if (row.sourceCardId.isEmpty())
                count({QStringLiteral("automatic")}, issues);
        } else if (row.mode == PointMode::Formula) {
            count({QStringLiteral("formula")}, issues);
        } else {
            count({QStringLiteral("parameter")}, issues);
        }
    }

    QTreeWidgetItem *current = nullptr;
    QHash<QTreeWidgetItem *, int> placedUnder;
    int placedTop = 0;
    // Puts the item for key at the next free position under parent, or at the top level when
    // parent is null. A reused item leaves existing, which saves it from the final deletion; for
    // the same reason a key can be placed only once per update.
    const auto place = [&](const QStringList &key, const QString &text, QTreeWidgetItem *parent) {
        // A reference, so the increment further down advances the counter of this parent. Parents
        // are counted separately, and each starts at 0.
        int &position = parent ? placedUnder[parent] : placedTop;
        QTreeWidgetItem *item = existing.take(key);
        if (item) {
            QTreeWidgetItem *owner = item->parent();
            const bool sameParent = owner == parent;
            const int index = owner ? owner->indexOfChild(item) : m_tree->indexOfTopLevelItem(item);
            // With items A, B, C and C wanted first, C is found at index 2 instead of 0, is taken
            // out and inserted at 0; A and B move down. Items no longer wanted are pushed behind
            // the placed ones in the same way.
            if (!sameParent || index != position) {
                // Taking an item out of the tree loses its expanded state, so it is read before
                // and set again after the insertion.
                const bool expanded = item->isExpanded();
                if (owner)
                    owner->takeChild(index);
                else
                    m_tree->takeTopLevelItem(index);
                if (parent)
                    parent->insertChild(position, item);
                else
                    m_tree->insertTopLevelItem(position, item);
                item->setExpanded(expanded);
            }
        } else {
            item = new QTreeWidgetItem;
            item->setData(0, Qt::UserRole, key);
            if (parent)
                parent->insertChild(position, item);
            else
                m_tree->insertTopLevelItem(position, item);
            // This works only once the item is in the tree, because the view and not the item
            // holds the state.
            item->setExpanded(true);
        }
        ++position;
        const Count counted = counts.value(key);
        QString label = text + QStringLiteral(" (%1)").arg(counted.points);
        if (counted.issues > 0)
            label += QStringLiteral(" · ") + translated("%1 异常").arg(counted.issues);
        item->setText(0, label);
        item->setToolTip(0, label);
        // The item matching the scope is noted while placing; if none matches, the first item is
        // used below.
        if (key == m_scope)
            current = item;
        return item;
    };

    // Placed first in both views, so it is top-level item 0; selectNames relies on that to return
    // to all points.
    QTreeWidgetItem *fallback = place({QStringLiteral("all")}, translated("全部"), nullptr);
    const QJsonObject logic = m_project.logic;
    if (m_topologyMode) {
        visitWidgets(m_project.widgets, [&](const QJsonObject &widget) {
            const QString type = widget.value(QLatin1String("type")).toString();
            if (!isConnectionCardType(type))
                return true;
            const QString id = widget.value(QLatin1String("id")).toString();
            QTreeWidgetItem *card = place({QStringLiteral("card"), id}, widgetLabel(widget), nullptr);
            QHash<QString, QString> labels;
            const QStringList endpoints = cardRouteEndpoints(widget, &labels);
            QSet<QString> placed;
            for (const QString &endpoint : endpoints) {
                place({QStringLiteral("card"), id, endpoint}, labels.value(endpoint), card);
                placed.insert(endpoint);
            }
            // Points can name a channel that their card does not list. Those channels are gathered
            // from the counts, so the points stay reachable in the tree instead of being visible
            // only under the card.
            QList<QStringList> used;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                if (it.key().size() == 3 && it.key().at(0) == QLatin1String("card") && it.key().at(1) == id
                    && !placed.contains(it.key().at(2)))
                    used.append(it.key());
            // The order of a hash is arbitrary; sorting gives these channels the same places on
            // every update.
            std::sort(used.begin(), used.end());
            for (const QStringList &key : std::as_const(used))
                place(key, key.at(2).isEmpty() ? translated("未指定子通道") : key.at(2), card);
            return true;
        });
        place({QStringLiteral("automatic")}, translated("自动匹配连接"), nullptr);
        place({QStringLiteral("unassigned")}, translated("待分配/异常连接"), nullptr);
        place({QStringLiteral("formula")}, modeTitle(PointMode::Formula), nullptr);
        place({QStringLiteral("parameter")}, modeTitle(PointMode::Parameter), nullptr);
    } else {
        const QStringList groups = dataPointGroups(logic);
        for (const QString &group : groups)
            place({QStringLiteral("group"), group}, group, nullptr);
        // The empty group name stands for points without a group and comes after all named groups.
        place({QStringLiteral("group"), QString()}, translated("未分类"), nullptr);
    }

    // Greatest key first, so channels go before their card.
    for (auto it = existing.end(); it != existing.begin();) {
        --it;
        delete it.value();
    }
    // The scope may name a group, card or channel that no longer exists, or may have been cleared
    // by a change of view.
    if (!current)
        current = fallback;
    m_tree->setCurrentItem(current);
    // From here on the scope is the key of an item that is really in the tree.
    m_scope = navigationKey(current);
}

QWidget *DataPointsPage::buildTable()
{
    auto *pane = new QWidget(this);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *searchRow = new QHBoxLayout;
    auto *search = new LumoraQt::LineEdit(pane);
    search->setObjectName(QStringLiteral("pointSearch"));
    search->setPlaceholderText(translated("搜索名称、连接、来源或单位"));
    search->setClearButtonEnabled(true);
    m_search = search;
    searchRow->addWidget(search, 1);
    auto *onlyIssues = new LumoraQt::CheckBox(translated("仅看异常"), pane);
    onlyIssues->setObjectName(QStringLiteral("pointsOnlyIssues"));
    const QString padding = QStringLiteral("QCheckBox { padding-right: 10px; }");
    LumoraQt::LumoraStyleSheet::setCustomStyleSheet(onlyIssues, padding, padding);
    m_onlyIssues = onlyIssues;
    searchRow->addWidget(onlyIssues, 0);
    layout->addLayout(searchRow);

    auto *table = new LumoraQt::TableView(pane);
    table->setObjectName(QStringLiteral("projectDataPoints"));
    table->setModel(m_filter);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setDragEnabled(true);
    table->setDragDropMode(QAbstractItemView::DragOnly);
    table->setDefaultDropAction(Qt::CopyAction);
    table->setBorderVisible(true);
    table->setShowGrid(false);
    table->verticalHeader()->hide();
    QHeaderView *header = table->horizontalHeader();
    header->setMinimumSectionSize(56);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    // Column 5 takes the remaining width, which is why it is missing from the list of fixed widths
    // below.
    header->setSectionResizeMode(5, QHeaderView::Stretch);
    const QList<QPair<int, int>> widths{{0, 68}, {1, 114}, {2, 74}, {3, 112}, {4, 132}, {6, 58}, {7, 64}};
    for (const auto &[column, width] : widths)
        table->setColumnWidth(column, width);
    enableTableWordWrap(table, 32);
    m_table = table;
    layout->addWidget(table, 1);

    m_summary = new LumoraQt::CaptionLabel(pane);
    layout->addWidget(m_summary);

    auto *actions = new LumoraQt::FlowLayout(0, 6, 4, nullptr, false, false);
    actions->setObjectName(QStringLiteral("pointActions"));
    auto *add = pointsPageButton(actions, translated("添加"), QStringLiteral("addPoint"));
    m_clone = pointsPageButton(actions, translated("复制所选"), QStringLiteral("clonePoints"));
    m_delete = pointsPageButton(actions, translated("删除所选"), QStringLiteral("deletePoints"));
    m_assignGroup = pointsPageButton(actions, translated("批量改分类…"), QStringLiteral("assignPointGroup"));
    auto *migrate = pointsPageButton(actions, translated("批量迁移通道…"), QStringLiteral("migratePointRoutes"));
    auto *importDbc = pointsPageButton(actions, translated("从 DBC 批量导入…"), QStringLiteral("importDbcPoints"));
    auto *importModbus =
        pointsPageButton(actions, translated("导入 Modbus 点表…"), QStringLiteral("importModbusPoints"));
    auto *exportModbus =
        pointsPageButton(actions, translated("导出 Modbus 点表…"), QStringLiteral("exportModbusPoints"));
    layout->addLayout(actions);

    connect(add, &QPushButton::clicked, this, [this] { addPoint(QString(), QString()); });
    connect(m_clone, &QPushButton::clicked, this, &DataPointsPage::clonePoints);
    connect(m_delete, &QPushButton::clicked, this, &DataPointsPage::deletePoints);
    connect(m_assignGroup, &QPushButton::clicked, this, [this] {
        // The names are taken before the dialog opens, so the answer applies to the points that
        // were selected when the button was pressed. A blank answer is allowed and takes them out
        // of their groups.
        const QList<QString> names = selection();
        const std::optional<QString> group =
            requestGroup(this, translated("批量改分类…"), dataPointGroups(m_project.logic), QString(), true);
        if (group)
            assignGroup(names, *group);
    });
    connect(migrate, &QPushButton::clicked, this, [this] {
        const QList<QString> points = selection();
        QList<QString> source;
        // Selected points go first; only without a selection does the current card or channel
        // serve as the source to migrate from.
        if (points.isEmpty() && !m_scope.isEmpty() && m_scope.constFirst() == QLatin1String("card"))
            source = m_scope;
        migratePointRoutes(m_edits, points, source, {}, window());
    });
    connect(importDbc, &QPushButton::clicked, this, [this] {
        const QStringList names = importDbcPoints(m_edits, scopeRoute(), window());
        if (!names.isEmpty())
            selectNames(names, true);
    });
    connect(importModbus, &QPushButton::clicked, this, [this] {
        const QStringList names = importModbusPoints(m_edits, scopeRoute(), window());
        if (!names.isEmpty())
            selectNames(names, true);
    });
    connect(exportModbus, &QPushButton::clicked, this,
            [this] { exportModbusPoints(m_project, scopeRoute(), window()); });
    connect(search, &QLineEdit::textChanged, this, &DataPointsPage::updateFilter);
    connect(onlyIssues, &QCheckBox::toggled, this, &DataPointsPage::updateFilter);
    // This has to come after setModel, because the view gets a new selection model with each model
    // and a connection made earlier would belong to the old one.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DataPointsPage::selectionChanged);
    return pane;
}

// For a card the endpoint stays empty, for a channel both fields are filled, and for any other
// scope the route is returned as constructed.
DataRoute DataPointsPage::scopeRoute() const
{
    DataRoute route;
    if (!m_scope.isEmpty() && m_scope.constFirst() == QLatin1String("card")) {
        route.linkId = m_scope.value(1);
        route.endpoint = m_scope.value(2);
    }
    return route;
}

// Names are returned from top to bottom as the table shows them. selectedRows promises no order,
// and without the sort clonePoints could append its copies in a different order from the rows.
QList<QString> DataPointsPage::selection() const
{
    QModelIndexList rows = m_table->selectionModel()->selectedRows(0);
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QList<QString> names;
    names.reserve(rows.size());
    for (const QModelIndex &index : std::as_const(rows))
        names.append(m_filter->data(index, Qt::UserRole).toString());
    return names;
}

// Selects the rows with these names and drops any other selection; unknown names are ignored. With
// reveal, filters that hide at least one wanted point are cleared first and the first match is
// scrolled into view. Without it, hidden points simply stay unselected.
void DataPointsPage::selectNames(const QList<QString> &names, bool reveal)
{
    const QSet<QString> wanted(names.cbegin(), names.cend());
    if (reveal) {
        // The rows of the model are searched here and not those of the filter, since a hidden
        // point is missing from the latter.
        const QList<PointRow> &rows = m_model->rows();
        const QString folded = m_filter->text().toCaseFolded();
        for (int row = 0; row < rows.size(); ++row) {
            const PointRow &point = rows.at(row);
            if (!wanted.contains(point.name))
                continue;
            // Repeats the three conditions of the table: scope, issue box and search text. If
            // "Point7" is a formula while the scope is card "c1", the first one fails, so the tree
            // goes to "all", the search is emptied and the box is unchecked.
            const bool shown = point.matches(m_filter->scope()) && (!m_filter->onlyIssues() || !point.issues.isEmpty())
                && m_model->foldedSearchText(row).contains(folded);
            if (shown)
                continue;
            if (QTreeWidgetItem *all = m_tree->topLevelItem(0))
                m_tree->setCurrentItem(all);
            m_search->clear();
            m_onlyIssues->setChecked(false);
            // One hidden point is enough: everything is shown after that, so the other names need
            // no check.
            break;
        }
    }
    QItemSelection chosen;
    QModelIndex first;
    const int lastColumn = m_filter->columnCount() - 1;
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        const QModelIndex index = m_filter->index(row, 0);
        if (!wanted.contains(m_filter->data(index, Qt::UserRole).toString()))
            continue;
        chosen.select(index, m_filter->index(row, lastColumn));
        if (!first.isValid())
            first = index;
    }
    QItemSelectionModel *model = m_table->selectionModel();
    model->select(chosen, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the keyboard position only; another flag could change the selection just
    // made.
    model->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    if (reveal && first.isValid())
        m_table->scrollTo(first, QAbstractItemView::EnsureVisible);
    // Called directly because no signal arrives when the same rows were selected before, while the
    // details may still need the new project.
    selectionChanged();
}

void DataPointsPage::selectPoint(const QString &name, const QString &field)
{
    selectNames({name}, true);
    // If the point is still not selected, for example because the edit creating it did not take
    // effect, the field is left alone, as it would belong to another point.
    if (!field.isEmpty() && selection().contains(name))
        m_details->focusField(field);
}

void DataPointsPage::selectionChanged()
{
    // During a refresh the model, project and references are not all of the same state yet;
    // refresh calls this again when they are.
    if (m_refreshing)
        return;
    const QList<QString> names = selection();
    m_summary->setText(translated("显示 %1 / 共 %2 项（已选 %3 项）")
                           .arg(m_filter->rowCount())
                           .arg(m_model->rowCount())
                           .arg(names.size()));
    const bool any = !names.isEmpty();
    m_clone->setEnabled(any);
    m_delete->setEnabled(any);
    m_assignGroup->setEnabled(any);
    m_details->display(m_project, names, m_references);
}

// Reads scope, search text and issue box together, so each of the three can call it after a
// change. The summary is renewed at the end even if the selection is the same, as the number of
// rows shown may differ.
void DataPointsPage::updateFilter()
{
    // The item for points without a group has an empty name and can be neither renamed nor
    // deleted.
    const bool group = m_scope.value(0) == QLatin1String("group") && !m_scope.value(1).isEmpty();
    m_renameGroup->setEnabled(group);
    m_deleteGroup->setEnabled(group);
    m_filter->filter(m_scope, m_search->text().trimmed(), m_onlyIssues->isChecked());
    selectionChanged();
}

// The order counts: the selection is read while the old rows are there, the model is updated
// before updateTree counts its rows, and updateTree settles the scope before updateFilter applies
// it.
void DataPointsPage::refresh(const Project &project, const QList<ProjectIssue> &issues,
                             const QList<ProjectReference> &references)
{
    // The earlier value is put back at the end instead of false, so a refresh running inside
    // another one does not lift the guard too soon.
    const bool wasRefreshing = m_refreshing;
    m_refreshing = true;
    const QList<QString> selected = selection();
    m_project = project;
    m_references = references;
    updateIssues(issues);
    const bool reset = m_model->update(project, issues, references);
    updateTree();
    updateFilter();
    // Resetting a model clears the selection, so it is restored by name. reveal is false because a
    // refresh must not clear the user's filters; points that are now deleted or hidden drop out.
    if (reset)
        selectNames(selected, false);
    int counts[3] = {0, 0, 0};
    for (const PointRow &row : m_model->rows()) {
        const int mode = int(row.mode);
        // A mode outside the three counted ones is kept out of the array; its point still shows in
        // the total, which comes from the row count.
        if (mode >= 0 && mode < 3)
            ++counts[mode];
    }
    if (m_badges.size() == 4) {
        m_badges.at(0)->setText(QString::number(m_model->rowCount()));
        for (int mode = 0; mode < 3; ++mode)
            m_badges.at(mode + 1)->setText(QString::number(counts[mode]));
    }
    m_refreshing = wasRefreshing;
    // The details pane and summary are updated once here, with all data in place.
    selectionChanged();
}

// With a name it creates the point a widget is missing, and location decides its kind. Without one
// it invents a name, and the current scope decides the kind. In both cases the resulting point is
// selected with its name field focused.
void DataPointsPage::addPoint(const QString &name, const QString &location)
{
    // Copied before the edit, because a refresh during it may change m_scope.
    const QStringList scope = m_scope;
    QString created = name;
    // created is a local variable captured by reference, so the edit has to run before apply
    // returns.
    m_edits.apply(
        [&created, name, location, scope](Project &project) {
            QJsonArray points = project.logic.value(QLatin1String("points")).toArray();
            const QStringList names = dataPointNames(project.logic, false);
            // If "Point1" and "Point2" are taken, nextPointName goes through both and returns
            // "Point3".
            created = name.isEmpty() ? nextPointName(QStringLiteral("Point"), names) : name;
            // The project is left unchanged, but created keeps the name, so the existing point is
            // selected afterwards.
            if (names.contains(created))
                return;
            QJsonObject point{{QStringLiteral("name"), created}};
            const QString kind = scope.value(0);
            // A given name puts the scope aside: a location for S7 or Modbus writing gets a
            // binding with that parse mode, and any other location gets a parameter starting at 0.
            if (!name.isEmpty()) {
                if (location == S7WritePoint)
                    point.insert(QStringLiteral("binding"), QJsonObject{{QStringLiteral("parseMode"), ParseMode::S7.toString()}});
                else if (location == ModbusWritePoint)
                    point.insert(QStringLiteral("binding"),
                                 QJsonObject{{QStringLiteral("parseMode"), ParseMode::Modbus.toString()}});
                else
                    point.insert(QStringLiteral("initialValue"), 0);
            } else if (kind == QLatin1String("parameter")) {
                point.insert(QStringLiteral("initialValue"), 0);
            } else if (kind == QLatin1String("formula")) {
                point.insert(QStringLiteral("expression"), QStringLiteral("0"));
            } else if (kind == QLatin1String("card")) {
                const QString cardId = scope.value(1);
                QJsonObject binding{{QStringLiteral("sourceCardId"), cardId}};
                // Only a channel key has a third part; for a whole card the endpoint is left out
                // of the binding.
                if (scope.size() == 3)
                    binding.insert(QStringLiteral("sourceEndpoint"), scope.at(2));
                visitWidgets(project.widgets, [&binding, &cardId](const QJsonObject &widget) {
                    if (widget.value(QLatin1String("id")).toString() != cardId)
                        return true;
                    // CAN and S7 cards fix the parse mode of their points; for the other card
                    // types the binding names none.
                    const QString type = widget.value(QLatin1String("type")).toString();
                    if (type == WidgetType::CanConfigCard)
                        binding.insert(QStringLiteral("parseMode"), ParseMode::CanField.toString());
                    else if (type == WidgetType::S7ConfigCard)
                        binding.insert(QStringLiteral("parseMode"), ParseMode::S7.toString());
                    return false;
                });
                point.insert(QStringLiteral("binding"), binding);
            } else {
                point.insert(QStringLiteral("binding"), QJsonObject());
            }
            // The group comes from the scope even when a name was given, so a point created from
            // an issue lands in the group being viewed.
            if (kind == QLatin1String("group") && !scope.value(1).isEmpty())
                point.insert(QStringLiteral("group"), scope.at(1));
            points.append(point);
            project.logic.insert(QStringLiteral("points"), points);
        },
        QString());
    // The name is decided inside the edit; a dropped edit leaves an empty name to select.
    if (!created.isEmpty())
        selectPoint(created, QStringLiteral("name"));
}

// Copies go to the end of the points in table order and end up as the new selection. Cloning
// "Point1" and "Point2" gives "Point3" and "Point4".
void DataPointsPage::clonePoints()
{
    const QList<QString> selected = selection();
    QStringList created;
    m_edits.apply(
        [&created, selected](Project &project) {
            // Starts from empty, so the list matches the project even if the edit function should
            // be run more than once.
            created.clear();
            QJsonArray points = project.logic.value(QLatin1String("points")).toArray();
            QStringList names = dataPointNames(project.logic, false);
            for (const QString &name : selected) {
                QJsonObject copy = findDataPoint(project.logic, name);
                if (copy.isEmpty())
                    continue;
                const QString copyName = nextPointName(copy.value(QLatin1String("name")).toString(), names);
                copy.insert(QStringLiteral("name"), copyName);
                points.append(copy);
                // The new name joins the taken ones at once; otherwise the clones of "Point1" and
                // "Point2" would both become "Point3".
                names.append(copyName);
                created.append(copyName);
            }
            project.logic.insert(QStringLiteral("points"), points);
        },
        QString());
    selectNames(created, true);
}

// Lists what still refers to the selected points, asks for a replacement if there is anything to
// list, and then removes the points and redirects the references in one edit.
void DataPointsPage::deletePoints()
{
    const QList<QString> selected = selection();
    if (selected.isEmpty())
        return;
    const Project snapshot = m_edits.snapshot();
    const QSet<QString> doomed(selected.cbegin(), selected.cend());
    QStringList candidates;
    // Only points that survive the deletion are offered as a replacement.
    for (const QString &name : dataPointNames(snapshot.logic, false))
        if (!doomed.contains(name))
            candidates.append(name);
    QList<ReferenceRow> rows;
    for (const ProjectReference &reference : collectDataPointReferences(snapshot, QString())) {
        if (!doomed.contains(reference.pointName))
            continue;
        // A reference held by a point that is deleted too disappears with it and needs no
        // decision.
        if (reference.ownerKind == ProjectOwnerKind::Point && doomed.contains(reference.ownerId))
            continue;
        rows.append({pointOwnerCategory(reference.ownerKind), reference.pointName,
                     reference.detail + QStringLiteral(" · ") + reference.location});
    }
    QString replacement;
    if (!rows.isEmpty()) {
        // No answer cancels the deletion, while an empty one deletes the points and leaves the
        // references as they are.
        const std::optional<QString> answer = confirmPointDeletion(window(), rows, candidates);
        if (!answer)
            return;
        replacement = *answer;
    }
    m_edits.apply(
        [selected, doomed, replacement](Project &project) {
            // The dialog worked on a snapshot. If the replacement has disappeared since, nothing
            // is deleted, as the references would be pointed at a missing name.
            if (!replacement.isEmpty() && findDataPoint(project.logic, replacement).isEmpty())
                return;
            QJsonArray points = project.logic.value(QLatin1String("points")).toArray();
            // Running backwards keeps the indexes still to be visited valid after a removal.
            for (qsizetype index = points.size() - 1; index >= 0; --index)
                if (doomed.contains(points.at(index).toObject().value(QLatin1String("name")).toString()))
                    points.removeAt(index);
            // The shortened array is stored before references are replaced; storing it afterwards
            // would overwrite any replacement made inside the remaining points.
            project.logic.insert(QStringLiteral("points"), points);
            if (!replacement.isEmpty())
                for (const QString &name : selected)
                    replaceDataPointReferences(project, name, replacement);
        },
        QString());
}

} // namespace tmsl
