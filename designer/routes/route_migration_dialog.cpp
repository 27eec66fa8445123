#include "designer/routes/route_migration_dialog.h"

#include "core/catalog/widget_tree.h"
#include "core/diagnostics/route_migration.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/logic/data_points.h"
#include "core/protocol/data_route.h"
#include "core/text/translation.h"
#include "designer/commands/project_edits.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/label/label.h"
#include "kit/toggle/check_box.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "widgets/ui_helpers.h"

#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QJsonValue>
#include <QPointer>
#include <QSet>
#include <QSignalBlocker>
#include <QTableWidgetItem>

#include <functional>
#include <optional>
#include <utility>

namespace tmsl {

namespace {

// Takes the plan the user confirmed and returns why it could not be applied (empty on success).
using RouteApply = std::function<QString(const RouteMigrationPlan &)>;

enum PreviewColumn {
    PreviewObjectColumn = 0,
    PreviewCategoryColumn,
    PreviewOldRouteColumn,
    PreviewNewRouteColumn,
    PreviewCompatibilityColumn,
    PreviewColumnCount
};

constexpr int previewRowHeight = 36;

QString changeCategory(const RouteChange &change)
{
    switch (change.kind) {
    case RouteUseKind::DevicePoint:
        return translated("设备数据点");
    case RouteUseKind::WidgetBinding:
        return translated("控件绑定");
    case RouteUseKind::ChartCurve:
        return translated("曲线 %1").arg(change.index + 1);
    case RouteUseKind::ListenRoute:
        return translated("监听路由");
    case RouteUseKind::DirectSend:
        return translated("直接发送");
    }
    return QString();
}

// A read-only cell whose tool tip repeats its text: object names and routes are often cut off.
QTableWidgetItem *previewCell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    item->setToolTip(text);
    return item;
}

void setPreviewText(QTableWidget *table, int row, int column, const QString &text, const QString &toolTip)
{
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = previewCell(text);
        table->setItem(row, column, item);
    }
    item->setText(text);
    item->setToolTip(toolTip);
}

void appendRouteTextOnce(QStringList &texts, const QString &text)
{
    if (!texts.contains(text))
        texts.append(text);
}

// The route a device data point reads from; a point that leaves the card to automatic matching
// counts under the only card that fits it. The resolver is made on first need, so a selection of
// many points walks the widget tree once.
DataRoute selectedPointRoute(const Project &project, const QJsonObject &point, std::optional<RouteResolver> &resolver)
{
    const QJsonObject binding = point.value(QLatin1String("binding")).toObject();
    DataRoute route{binding.value(QLatin1String("sourceCardId")).toString(),
                    binding.value(QLatin1String("sourceEndpoint")).toString()};
    if (!route.linkId.isEmpty())
        return route;
    RouteFilter filter;
    filter.transport = bindingRouteTransport(binding.value(QLatin1String("parseMode")).toString());
    if (!resolver)
        resolver.emplace(project.widgets, project.parserType());
    const std::optional<DataRoute> resolved =
        resolver->resolve(filter, route, RoutePurpose::DataPoint, nullptr, ModbusParserChoice::ChooseAtConnect);
    if (resolved)
        route.linkId = resolved->linkId;
    return route;
}

class MigrationDialog : public AppDialog {
public:
    // cardMigration is present exactly for a card's sub-channel edit; projectAfter is then the
    // project with the card's new value, otherwise the same object as project. Both outlive the
    // dialog.
    MigrationDialog(const Project &project, const Project &projectAfter, std::optional<RouteMigrationSpec> cardMigration,
                    const QList<QString> &points, const QList<QString> &sourceNode, const QList<QString> &targetNode,
                    RouteApply apply, QWidget *parent);

    void refresh();
    void updateSelection();
    void fillEndpoints(bool target);

private:
    bool cardMode() const { return m_cardMigration.has_value(); }
    void buildLayout();
    void selectInitialChoices(const QList<QString> &sourceNode, const QList<QString> &targetNode);
    RouteMigrationSpec currentSpec() const;
    QList<RouteChange> selectedChanges() const;
    bool acceptSelected();
    void applyCardOnly();

    const Project &m_project;
    const Project &m_projectAfter;
    std::optional<RouteMigrationSpec> m_cardMigration;
    RouteApply m_apply;
    QSet<QString> m_selectedPoints;
    QList<DataRoute> m_selectedRoutes;
    QList<DataRoute> m_usedRoutes;
    RouteMigrationPlan m_plan;

    LumoraQt::ComboBox *m_matchMode = nullptr;
    LumoraQt::ComboBox *m_sourceCard = nullptr;
    LumoraQt::ComboBox *m_sourceEndpoint = nullptr;
    LumoraQt::ComboBox *m_targetCard = nullptr;
    LumoraQt::ComboBox *m_targetEndpoint = nullptr;
    LumoraQt::CheckBox *m_includeCanvas = nullptr;
    LumoraQt::TableWidget *m_table = nullptr;
    LumoraQt::BodyLabel *m_summary = nullptr;
};

MigrationDialog::MigrationDialog(const Project &project, const Project &projectAfter,
                                 std::optional<RouteMigrationSpec> cardMigration, const QList<QString> &points,
                                 const QList<QString> &sourceNode, const QList<QString> &targetNode, RouteApply apply,
                                 QWidget *parent)
    : AppDialog(translated("批量迁移连接与子通道"), parent), m_project(project), m_projectAfter(projectAfter),
      m_cardMigration(std::move(cardMigration)), m_apply(std::move(apply))
{
    setObjectName(cardMode() ? QStringLiteral("cardRouteMigrationDialog") : QStringLiteral("routeMigrationDialog"));
    setPreferredSize(QSize(1090, 800));

    const QSet<QString> wanted(points.cbegin(), points.cend());
    std::optional<RouteResolver> resolver;
    const QJsonArray pointRows = project.logic.value(QLatin1String("points")).toArray();
    for (const QJsonValue &value : pointRows) {
        const QJsonObject point = value.toObject();
        const QString name = point.value(QLatin1String("name")).toString();
        if (!wanted.contains(name) || !isDeviceDataPoint(point))
            continue;
        m_selectedPoints.insert(name);
        const DataRoute route = selectedPointRoute(project, point, resolver);
        if (!m_selectedRoutes.contains(route))
            m_selectedRoutes.append(route);
    }
    m_usedRoutes = usedProjectRoutes(project);

    buildLayout();

    m_matchMode->addItem(translated("按选中设备点（%1 项）").arg(m_selectedPoints.size()));
    m_matchMode->addItem(translated("按原连接/通道匹配"));
    m_matchMode->setItemEnabled(0, !m_selectedPoints.isEmpty());
    m_matchMode->setCurrentIndex(!m_selectedPoints.isEmpty() && sourceNode.isEmpty() ? 0 : 1);

    visitWidgets(project.widgets, [this](const QJsonObject &widget) {
        if (isConnectionCard(widget.value(QLatin1String("type")).toString())) {
            const QString id = widget.value(QLatin1String("id")).toString();
            m_sourceCard->addItem(id, QIcon(), id);
            m_targetCard->addItem(id, QIcon(), id);
        }
        return true;
    });
    // Routes may still name a card that was deleted; its uses must stay movable.
    for (const DataRoute &route : std::as_const(m_usedRoutes)) {
        if (route.linkId.isEmpty() || route.linkId == DataRoute::Broadcast || m_sourceCard->findData(route.linkId) >= 0)
            continue;
        m_sourceCard->addItem(route.linkId, QIcon(), route.linkId);
    }
    m_sourceCard->addItem(translated("自动匹配连接"), QIcon(), QString());

    selectInitialChoices(sourceNode, targetNode);
    if (cardMode()) {
        // The edited card is the only possible target; only its sub-channel is the user's choice.
        if (!m_cardMigration->mappings.isEmpty())
            selectValue(m_targetCard, m_cardMigration->mappings.first().from.linkId);
        m_targetCard->setEnabled(false);
    }
    m_includeCanvas->setChecked(cardMode() || m_matchMode->currentIndex() == 1);

    fillEndpoints(false);
    fillEndpoints(true);
    if (sourceNode.size() == 3)
        selectValue(m_sourceEndpoint, sourceNode.at(2));
    else if (sourceNode.isEmpty() && !m_selectedRoutes.isEmpty())
        selectValue(m_sourceEndpoint, m_selectedRoutes.first().endpoint);
    if (targetNode.size() == 3)
        selectValue(m_targetEndpoint, targetNode.at(2));

    connect(m_matchMode, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(m_sourceCard, &LumoraQt::ComboBox::currentIndexChanged, this, [this] {
        fillEndpoints(false);
        refresh();
    });
    connect(m_targetCard, &LumoraQt::ComboBox::currentIndexChanged, this, [this] {
        fillEndpoints(true);
        refresh();
    });
    connect(m_sourceEndpoint, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(m_targetEndpoint, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(m_includeCanvas, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(m_table, &QTableWidget::itemChanged, this, [this] { updateSelection(); });
    refresh();
}

void MigrationDialog::buildLayout()
{
    QWidget *content = widget();
    const auto label = [content](const char *text) {
        auto *caption = new LumoraQt::BodyLabel(translated(text), content);
        return caption;
    };
    m_matchMode = new LumoraQt::ComboBox(content);
    m_matchMode->setObjectName(QStringLiteral("routeMatchMode"));
    m_sourceCard = new LumoraQt::ComboBox(content);
    m_sourceCard->setObjectName(QStringLiteral("routeSourceCard"));
    m_sourceEndpoint = new LumoraQt::ComboBox(content);
    m_sourceEndpoint->setObjectName(QStringLiteral("routeSourceEndpoint"));
    m_targetCard = new LumoraQt::ComboBox(content);
    m_targetCard->setObjectName(QStringLiteral("routeTargetCard"));
    m_targetEndpoint = new LumoraQt::ComboBox(content);
    m_targetEndpoint->setObjectName(QStringLiteral("routeTargetEndpoint"));

    auto *grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    if (cardMode()) {
        auto *notice =
            new LumoraQt::BodyLabel(translated("新卡片配置会影响以下路由。请选择目标子通道并核对要迁移的对象。"), content);
        notice->setWordWrap(true);
        grid->addWidget(notice, 0, 0, 1, 4);
        m_matchMode->hide();
        m_sourceCard->hide();
        m_sourceEndpoint->hide();
    } else {
        grid->addWidget(label("迁移范围"), 0, 0);
        grid->addWidget(m_matchMode, 0, 1, 1, 3);
        grid->addWidget(label("原连接卡"), 1, 0);
        grid->addWidget(m_sourceCard, 1, 1);
        grid->addWidget(label("原子通道"), 1, 2);
        grid->addWidget(m_sourceEndpoint, 1, 3);
    }
    grid->addWidget(label("目标连接"), 2, 0);
    grid->addWidget(m_targetCard, 2, 1);
    grid->addWidget(label("目标子通道"), 2, 2);
    grid->addWidget(m_targetEndpoint, 2, 3);
    viewLayout()->addLayout(grid);

    m_includeCanvas = new LumoraQt::CheckBox(translated("同时迁移使用相同原通道的画布控件收发路由"), content);
    m_includeCanvas->setObjectName(QStringLiteral("routeIncludeCanvas"));
    m_includeCanvas->setVisible(!cardMode());
    viewLayout()->addWidget(m_includeCanvas);

    m_table = new LumoraQt::TableWidget(content);
    m_table->setObjectName(QStringLiteral("routeMigrationPreview"));
    configureTablePanel(m_table, previewRowHeight);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setColumnCount(PreviewColumnCount);
    m_table->setHorizontalHeaderLabels(
        {translated("对象"), translated("类别"), translated("原路由"), translated("新路由"), translated("兼容性")});
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(PreviewObjectColumn, QHeaderView::Stretch);
    m_table->setColumnWidth(PreviewCategoryColumn, 112);
    m_table->setColumnWidth(PreviewOldRouteColumn, 185);
    m_table->setColumnWidth(PreviewNewRouteColumn, 185);
    m_table->setColumnWidth(PreviewCompatibilityColumn, 232);
    viewLayout()->addWidget(m_table, 1);

    // Apply errors name project objects: never read as markup.
    m_summary = new LumoraQt::BodyLabel(content);
    m_summary->setObjectName(QStringLiteral("routeMigrationSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    viewLayout()->addWidget(m_summary);

    yesButton()->setText(translated("迁移并应用"));
    setValidator([this] { return acceptSelected(); });
    if (cardMode()) {
        auto *cardOnly = new LumoraQt::PushButton(translated("仅改卡片，稍后处理"), buttonGroup());
        cardOnly->setObjectName(QStringLiteral("applyCardOnly"));
        cardOnly->setAttribute(Qt::WA_LayoutUsesWidgetRect);
        buttonLayout()->insertWidget(1, cardOnly, 1, Qt::AlignVCenter);
        connect(cardOnly, &QPushButton::clicked, this, [this] { applyCardOnly(); });
    }
}

void MigrationDialog::selectInitialChoices(const QList<QString> &sourceNode, const QList<QString> &targetNode)
{
    if (sourceNode.isEmpty() && !m_selectedRoutes.isEmpty())
        selectValue(m_sourceCard, m_selectedRoutes.first().linkId);
    else if (!sourceNode.isEmpty())
        selectValue(m_sourceCard, sourceNode.value(1));
    const QString targetCard = targetNode.isEmpty() ? selectedValue(m_sourceCard) : targetNode.value(1);
    selectValue(m_targetCard, targetCard);
}

void MigrationDialog::fillEndpoints(bool target)
{
    LumoraQt::ComboBox *combo = target ? m_targetEndpoint : m_sourceEndpoint;
    const QSignalBlocker blocker(combo);
    combo->clear();
    const QString cardId = selectedValue(target ? m_targetCard : m_sourceCard);
    if (!target)
        combo->addItem(translated("全部子通道"));
    combo->addItem(translated("未指定子通道"), QIcon(), QString());

    // The target offers what the card will have after the edit, the source what routes name now.
    QJsonObject card;
    visitWidgets((target ? m_projectAfter : m_project).widgets, [&](const QJsonObject &widget) {
        if (widget.value(QLatin1String("id")).toString() != cardId)
            return true;
        card = widget;
        return false;
    });
    QHash<QString, QString> labels;
    QStringList endpoints = cardRouteEndpoints(card, &labels);
    if (!target) {
        // A sub-channel that vanished from the card while routes still name it stays choosable.
        for (const DataRoute &route : std::as_const(m_usedRoutes)) {
            if (route.linkId == cardId && !route.endpoint.isEmpty() && !endpoints.contains(route.endpoint))
                endpoints.append(route.endpoint);
        }
    }
    for (const QString &endpoint : std::as_const(endpoints)) {
        const QString label = labels.value(endpoint);
        combo->addItem(label.isEmpty() ? endpoint : label, QIcon(), endpoint);
    }
    combo->setCurrentIndex(target && !endpoints.isEmpty() ? 1 : 0);
}

RouteMigrationSpec MigrationDialog::currentSpec() const
{
    const DataRoute target{selectedValue(m_targetCard), selectedValue(m_targetEndpoint)};
    RouteMigrationSpec spec;
    if (cardMode()) {
        spec = *m_cardMigration;
        for (RouteMapping &mapping : spec.mappings)
            mapping.to = target;
    } else if (m_matchMode->currentIndex() == 0) {
        spec.selectedPoints = m_selectedPoints;
        for (const DataRoute &route : m_selectedRoutes)
            spec.mappings.append(RouteMapping{route, target, false});
    } else {
        // "全部子通道" and "未指定子通道" both read as an empty endpoint; only the position tells
        // the whole card from the uses without a sub-channel.
        const DataRoute source{selectedValue(m_sourceCard), selectedValue(m_sourceEndpoint)};
        spec.mappings.append(RouteMapping{source, target, m_sourceEndpoint->currentIndex() == 0});
    }
    spec.includeCanvas = m_includeCanvas->isChecked();
    return spec;
}

void MigrationDialog::refresh()
{
    const bool byPoints = !cardMode() && m_matchMode->currentIndex() == 0;
    m_sourceCard->setEnabled(!byPoints);
    m_sourceEndpoint->setEnabled(!byPoints);

    // In point mode the project after is the project itself: plan against it once, not twice.
    const Project *after = &m_projectAfter == &m_project ? nullptr : &m_projectAfter;
    m_plan = planRouteMigration(m_project, currentSpec(), after);

    const QSignalBlocker blocker(m_table);
    m_table->clearContents();
    const int changeCount = int(m_plan.changes.size());
    m_table->setRowCount(changeCount + int(m_plan.followers.size()));
    for (int row = 0; row < changeCount; ++row) {
        const RouteChange &change = m_plan.changes.at(row);
        QTableWidgetItem *object = previewCell(change.owner);
        object->setFlags(object->flags() | Qt::ItemIsUserCheckable);
        object->setCheckState(Qt::Checked);
        m_table->setItem(row, PreviewObjectColumn, object);
        m_table->setItem(row, PreviewCategoryColumn, previewCell(changeCategory(change)));
        m_table->setItem(row, PreviewOldRouteColumn, previewCell(routeText(change.from)));
        m_table->setItem(row, PreviewNewRouteColumn, previewCell(routeText(change.to)));
        m_table->setItem(row, PreviewCompatibilityColumn,
                         previewCell(change.problem.isEmpty() ? translated("兼容")
                                                              : translated("不兼容 · %1").arg(change.problem)));
        m_table->setRowHidden(row, false);
    }
    for (int i = 0; i < m_plan.followers.size(); ++i) {
        const int row = changeCount + i;
        m_table->setItem(row, PreviewObjectColumn, previewCell(m_plan.followers.at(i).detail));
        m_table->setItem(row, PreviewCategoryColumn, previewCell(translated("间接跟随")));
        for (int column = PreviewOldRouteColumn; column < PreviewColumnCount; ++column)
            m_table->setItem(row, column, previewCell(QString()));
        m_table->setRowHidden(row, false);
    }
    updateSelection();
}

QList<RouteChange> MigrationDialog::selectedChanges() const
{
    QList<RouteChange> selected;
    for (int row = 0; row < m_plan.changes.size(); ++row) {
        const QTableWidgetItem *item = m_table->item(row, PreviewObjectColumn);
        if (item && item->checkState() == Qt::Checked)
            selected.append(m_plan.changes.at(row));
    }
    return selected;
}

void MigrationDialog::updateSelection()
{
    const QSignalBlocker blocker(m_table);
    const QList<RouteChange> selected = selectedChanges();
    int incompatible = 0;
    QHash<QString, const RouteChange *> movedPoints;
    for (const RouteChange &change : selected) {
        if (!change.problem.isEmpty())
            ++incompatible;
        if (change.kind == RouteUseKind::DevicePoint)
            movedPoints.insert(change.owner, &change);
    }

    int activeFollowers = 0;
    const int changeCount = int(m_plan.changes.size());
    for (int i = 0; i < m_plan.followers.size(); ++i) {
        const int row = changeCount + i;
        QStringList names, oldTexts, newTexts;
        for (const QString &name : m_plan.followers.at(i).points) {
            const RouteChange *change = movedPoints.value(name);
            if (!change)
                continue;
            appendRouteTextOnce(names, name);
            appendRouteTextOnce(oldTexts, routeText(change->from));
            appendRouteTextOnce(newTexts, routeText(change->to));
        }
        m_table->setRowHidden(row, names.isEmpty());
        if (names.isEmpty())
            continue;
        ++activeFollowers;
        const QString oldText = oldTexts.join(QLatin1Char('\n'));
        const QString newText = newTexts.join(QLatin1Char('\n'));
        setPreviewText(m_table, row, PreviewOldRouteColumn, oldText, oldText);
        setPreviewText(m_table, row, PreviewNewRouteColumn, newText, newText);
        setPreviewText(m_table, row, PreviewCompatibilityColumn,
                       names.size() == 1 ? translated("随数据点 %1 自动更新").arg(names.first())
                                         : translated("随 %1 个数据点自动更新").arg(names.size()),
                       names.join(QLatin1Char('\n')));
    }

    if (incompatible > 0) {
        m_summary->setText(translated("已选路由中有 %1 项不兼容。请更改目标或取消勾选这些项。").arg(incompatible));
        yesButton()->setEnabled(false);
    } else {
        m_summary->setText(translated("已选 %1 条路由，%2 项间接跟随").arg(selected.size()).arg(activeFollowers));
        yesButton()->setEnabled(!selected.isEmpty());
    }
}

bool MigrationDialog::acceptSelected()
{
    RouteMigrationPlan chosen;
    chosen.changes = selectedChanges();
    const QString error = m_apply(chosen);
    if (error.isEmpty())
        return true;
    m_summary->setText(error);
    return false;
}

void MigrationDialog::applyCardOnly()
{
    const QString error = m_apply(RouteMigrationPlan());
    if (error.isEmpty())
        accept();
    else
        m_summary->setText(error);
}

// Runs the dialog and deletes it; held weakly, as the parent's owner may delete it during exec.
bool runMigrationDialog(MigrationDialog *created)
{
    QPointer<MigrationDialog> dialog = created;
    const int result = dialog->exec();
    const bool accepted = dialog && result == QDialog::Accepted;
    delete dialog.data();
    return accepted;
}

} // namespace

QString routeText(const DataRoute &route)
{
    const QString card = route.linkId.isEmpty() ? translated("自动匹配连接") : route.linkId;
    const QString endpoint = route.endpoint.isEmpty() ? translated("未指定子通道") : route.endpoint;
    return card + QStringLiteral(" / ") + endpoint;
}

void migratePointRoutes(const ProjectEdits &edits, const QList<QString> &points, const QList<QString> &sourceNode,
                        const QList<QString> &targetNode, QWidget *parent)
{
    if (!edits.snapshot || !edits.apply)
        return;
    const Project project = edits.snapshot();
    const RouteApply apply = [&edits](const RouteMigrationPlan &plan) {
        QString error;
        // The migration checks the whole plan before writing, so a refusal records no step.
        edits.apply([&](Project &live) { applyRouteMigration(live, plan, &error); }, QString());
        return error;
    };
    runMigrationDialog(new MigrationDialog(project, project, std::nullopt, points, sourceNode, targetNode, apply, parent));
}

bool editCardRoutes(const ProjectEdits &edits, const QJsonObject &card, const QString &key, const QJsonArray &value,
                    QWidget *parent)
{
    if (!edits.snapshot || !edits.apply)
        return false;
    const Project project = edits.snapshot();
    const QString id = card.value(QLatin1String("id")).toString();
    const QString type = card.value(QLatin1String("type")).toString();
    QJsonObject properties = card.value(QLatin1String("properties")).toObject();
    const QJsonValue oldValue = properties.value(key);

    Project after = project;
    if (!replaceCardProperty(after.widgets, id, type, key, oldValue, value))
        return false;
    properties.insert(key, value);
    QJsonObject newCard = card;
    newCard.insert(QLatin1String("properties"), properties);

    const RouteMigrationSpec migration = cardRouteMigrationSpec(project, card, newCard);
    const RouteMigrationPlan plan = planRouteMigration(project, migration, &after);

    // The card change and its route changes land together against the live project, or not at all.
    const RouteApply apply = [&](const RouteMigrationPlan &chosen) {
        QString error;
        edits.apply(
            [&](Project &live) {
                Project working = live;
                if (!replaceCardProperty(working.widgets, id, type, key, oldValue, value)) {
                    error = translated("连接配置已变化，请重新预览");
                    return;
                }
                if (applyRouteMigration(working, chosen, &error))
                    live = std::move(working);
            },
            QString());
        return error;
    };
    if (plan.changes.isEmpty())
        return apply(plan).isEmpty();
    return runMigrationDialog(new MigrationDialog(project, after, migration, {}, {}, {}, apply, parent));
}

} // namespace tmsl
