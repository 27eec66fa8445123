#include "designer/canvas/design_scene.h"

#include "core/catalog/widget_meta.h"
#include "core/logic/bit_profiles.h"
#include "core/text/error_text.h"
#include "core/text/translation.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/free_id.h"
#include "runtime/hmi_widget.h"
#include "widgets/charts/digital_timing_chart.h"
#include "widgets/industrial/industrial_widget.h"

#include <QCoreApplication>
#include <QGraphicsView>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QSignalBlocker>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace tmsl {

namespace {

constexpr qreal sceneMargin = 40;
// In KB, as QPixmapCache counts.
constexpr int canvasPixmapCacheKb = 64 * 1024;

// Numbers truncated toward zero, strings as base-10 integers, anything else 0; wide enough that a
// large "value" is never read as a small one.
qint64 designValueAsInteger(const QJsonValue &value)
{
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? number : 0;
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return 0;
        if (number >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        if (number <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(number);
    }
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    return 0;
}

QString designValueAsText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble() || value.isBool())
        return value.toVariant().toString();
    return QString();
}

// Whether a view shows the scene now.
bool shownInView(const QGraphicsScene &scene)
{
    const QList<QGraphicsView *> views = scene.views();
    return std::any_of(views.cbegin(), views.cend(), [](const QGraphicsView *view) { return view->isVisible(); });
}

void appendSubtree(CanvasItem *item, QList<CanvasItem *> &out)
{
    out.append(item);
    for (CanvasItem *child : std::as_const(item->canvasChildren))
        appendSubtree(child, out);
}

} // namespace

DesignScene::DesignScene(QObject *parent) : QGraphicsScene(parent)
{
    setSceneRect(-sceneMargin, -sceneMargin, m_canvasSize.width() + 2 * sceneMargin,
                 m_canvasSize.height() + 2 * sceneMargin);
    connect(this, &DesignScene::modified, this, &DesignScene::refreshSlaveTables);
    // Qt sizes its index of the items' places to their number, and builds it anew whenever the
    // number passes a power of two: 4,096 cells for the 4,000 items (widgets and their proxies) of
    // a 2,000-widget canvas, cells of 20 x 14 pixels that each widget spans by the dozen, megabytes
    // to find the few widgets under a point. 256 cells, each about a widget of a 1200 x 800 canvas,
    // find them among a few dozen.
    setBspTreeDepth(8);
    // Each widget on the canvas keeps a picture of itself there: 20 KB for a 120 x 40 widget at
    // 100 %, 40 MB for 2,000 of them. Past the cache's limit (Qt's default holds 10 MB) the oldest
    // pictures go, and a repaint of the whole canvas paints every widget again.
    if (QPixmapCache::cacheLimit() < canvasPixmapCacheKb)
        QPixmapCache::setCacheLimit(canvasPixmapCacheKb);
}

DesignScene::~DesignScene()
{
    // Deleting the remaining items must neither report edits nor refresh previews.
    blockSignals(true);
    m_dropTarget = nullptr;
    const QList<CanvasItem *> all = allItems();
    for (CanvasItem *item : all)
        item->disconnect(this);
}

// ---- Project context ----

void DesignScene::setCanvasSize(int width, int height)
{
    // Undo and redo set the size of every step; repainting all items for an unchanged one costs
    // more than the rest of the step.
    const QRectF rect(-sceneMargin, -sceneMargin, width + 2 * sceneMargin, height + 2 * sceneMargin);
    if (m_canvasSize == QSize(width, height) && sceneRect() == rect)
        return;
    m_canvasSize = QSize(width, height);
    setSceneRect(rect);
    update();
}

void DesignScene::setGridVisible(bool visible)
{
    m_gridVisible = visible;
    update();
}

void DesignScene::setGridSize(int size)
{
    const int previous = m_gridSize;
    m_gridSize = size < 1 ? 1 : size;
    const QList<CanvasItem *> roots = topLevelItems();
    for (CanvasItem *item : roots)
        item->setGridSize(m_gridSize);
    // The grid is drawn in the background; the same size leaves it as it is.
    if (m_gridSize != previous)
        update();
}

void DesignScene::setProjectParser(const QString &parser)
{
    if (parser == m_projectParser)
        return;
    m_projectParser = parser;
    refreshSlaveTables();
}

void DesignScene::setAssetBaseDir(const QString &folder)
{
    m_assetBaseDir = folder;
    const QList<CanvasItem *> roots = topLevelItems();
    for (CanvasItem *item : roots)
        item->setAssetBaseDir(folder);
    refreshSlaveTables();
}

void DesignScene::setEnumTables(const QJsonObject &tables)
{
    if (tables == m_enumTables)
        return;
    m_enumTables = tables;
    const QList<CanvasItem *> items = allItems();
    for (CanvasItem *item : items)
        item->setEnumTables(m_enumTables);
}

void DesignScene::setBitProfiles(const QJsonObject &profiles)
{
    m_bitProfiles = profiles;
    const QList<CanvasItem *> items = allItems();
    for (CanvasItem *item : items)
        applyBitProfiles(item, m_bitProfiles);
}

void DesignScene::applyBitProfiles(CanvasItem *item, const QJsonObject &profiles)
{
    if (!item || !item->meta || !item->meta->prop(u"bitProfile"))
        return;
    if (auto *chart = qobject_cast<DigitalTimingChartWidget *>(item->hostedWidget()))
        chart->setBitProfiles(profiles);
    else if (auto *industrial = dynamic_cast<IndustrialWidget *>(item->hostedWidget()))
        industrial->setBitProfiles(profiles);
    const int width = bitProfileWidth(profiles, designValueAsText(item->propertyValue(QStringLiteral("bitProfile"))));
    const qint64 maximum = (qint64(1) << width) - 1;
    if (designValueAsInteger(item->propertyValue(QStringLiteral("value"))) > maximum)
        item->setPropertyValue(QStringLiteral("value"), QJsonValue(maximum));
}

// ---- Tree ----

CanvasItem *DesignScene::buildWholeItem(const QJsonObject &node, QString *error) const
{
    QStringList skipped;
    CanvasItem *item = CanvasItem::fromJson(node, m_assetBaseDir, &skipped);
    if (item && skipped.isEmpty())
        return item;
    const QString type = item ? skipped.constFirst() : node.value(QLatin1String("type")).toString();
    delete item;
    setError(error, translated("无法创建控件: %1").arg(type));
    return nullptr;
}

bool DesignScene::loadWidgets(const QJsonArray &widgets, QString *error)
{
    QList<CanvasItem *> built;
    built.reserve(widgets.size());
    for (const QJsonValue &element : widgets) {
        CanvasItem *item = buildWholeItem(element.toObject(), error);
        if (!item) {
            qDeleteAll(built);
            return false;
        }
        built.append(item);
    }
    clearAll();
    makeWidgetsBeforeAdoption(built);
    AdoptionBatch batch(*this);
    for (CanvasItem *item : std::as_const(built)) {
        addItem(item);
        adopt(item);
    }
    batch.settle();
    refreshSlaveTables();
    return true;
}

void DesignScene::makeWidgetsBeforeAdoption(const QList<CanvasItem *> &items) const
{
    // A shown view has the widgets built as they are adopted. Made first and polished in one pass
    // over the posted events, none has its polish still posted when it is embedded and shown: Qt
    // walks the whole queue for each repaint it posts for a widget with an event posted, and a
    // button polished after its window was laid out has the window laid out again.
    if (!shownInView(*this))
        return;
    for (CanvasItem *item : items)
        item->makeWidgets();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
}

QJsonArray DesignScene::widgetsJson() const
{
    return widgetsJson(nullptr);
}

namespace {

// Shared by every scene and every kind of revision, so that a number never names two trees.
std::atomic<quint64> lastRevision{0};

} // namespace

QJsonArray DesignScene::widgetsJson(quint64 *revisionWithoutBindings) const
{
    const QList<CanvasItem *> roots = topLevelItems();
    // A paste or a new widget beside the canvas only adds roots after the standing ones, whose
    // nodes are kept rather than made into a new array of thousands.
    const qsizetype kept = m_widgetRoots.size();
    const bool extended = m_widgetsRevision != 0 && roots.size() > kept
                          && std::equal(m_widgetRoots.cbegin(), m_widgetRoots.cend(), roots.cbegin());
    if (m_widgetsRevision == 0 || (!extended && roots != m_widgetRoots)) {
        QJsonArray widgets;
        QList<CanvasItem::JsonGenerations> generations;
        generations.reserve(roots.size());
        for (const CanvasItem *item : roots) {
            generations.append(item->jsonGenerations());
            widgets.append(item->toJson());
        }
        m_widgets = widgets;
        m_widgetRoots = roots;
        m_widgetGenerations = generations;
        m_widgetsRevision = ++lastRevision;
        m_treeRevision = ++lastRevision;
    } else {
        // Only the nodes that were rebuilt are replaced: one edited widget among hundreds.
        bool bindingsOnly = !extended;
        bool replaced = extended;
        for (qsizetype index = 0; index < kept; ++index) {
            const CanvasItem::JsonGenerations generations = roots.at(index)->jsonGenerations();
            CanvasItem::JsonGenerations &known = m_widgetGenerations[index];
            if (generations == known)
                continue;
            bindingsOnly = bindingsOnly && generations.withoutBindings == known.withoutBindings;
            known = generations;
            m_widgets.replace(index, roots.at(index)->toJson());
            replaced = true;
        }
        if (extended) {
            m_widgetGenerations.reserve(roots.size());
            for (qsizetype index = kept; index < roots.size(); ++index) {
                const CanvasItem *item = roots.at(index);
                m_widgetGenerations.append(item->jsonGenerations());
                m_widgets.append(item->toJson());
            }
            m_widgetRoots = roots;
        }
        if (!bindingsOnly)
            m_widgetsRevision = ++lastRevision;
        if (replaced)
            m_treeRevision = ++lastRevision;
    }
    if (revisionWithoutBindings)
        *revisionWithoutBindings = m_widgetsRevision;
    return m_widgets;
}

quint64 DesignScene::widgetsRevision() const
{
    widgetsJson(nullptr);
    return m_treeRevision;
}

quint64 DesignScene::widgetsRevisionApartFromBinding(const CanvasItem *item) const
{
    const QList<CanvasItem *> roots = topLevelItems();
    const bool fresh = m_apartRevision == 0 || m_apartItem != item || roots != m_apartRoots;
    if (fresh)
        m_apartGenerations.resize(roots.size());
    bool found = false;
    bool changed = fresh;
    for (qsizetype index = 0; index < roots.size(); ++index) {
        const CanvasItem *root = roots.at(index);
        quint64 generation = 0;
        if (root == item) {
            found = true;
            generation = root->nodeGenerationApartFromBinding();
        } else {
            generation = root->jsonGenerations().node;
        }
        if (m_apartGenerations.at(index) != generation) {
            m_apartGenerations[index] = generation;
            changed = true;
        }
    }
    if (!found) {
        m_apartRevision = 0;
        return widgetsRevision();
    }
    if (changed) {
        m_apartItem = item;
        m_apartRoots = roots;
        m_apartRevision = ++lastRevision;
    }
    return m_apartRevision;
}

void DesignScene::clearAll()
{
    highlightDropTarget(nullptr);
    m_dropTarget = nullptr;
    // A selected item going away reports the selection while it is half destroyed, so listeners
    // would meet it among the selected items: the selection goes first, while every item is whole.
    clearSelection();
    const QList<CanvasItem *> roots = topLevelItems();
    qDeleteAll(roots);
}

QList<CanvasItem *> DesignScene::topLevelItems() const
{
    if (m_topLevelKnown)
        return m_topLevel;
    QList<CanvasItem *> roots;
    const QList<QGraphicsItem *> stacked = items(Qt::AscendingOrder);
    for (QGraphicsItem *item : stacked) {
        if (item->type() == CanvasItem::Type && !item->parentItem())
            roots.append(static_cast<CanvasItem *>(item));
    }
    // An item between its destructor and its removal would be listed after it is gone.
    if (m_itemsDestroying == 0) {
        m_topLevel = roots;
        m_topLevelKnown = true;
    }
    return roots;
}

void DesignScene::itemDestroying(CanvasItem *item)
{
    ++m_itemsDestroying;
    forgetTopLevelItems();
    // Emitted once the graphics item has left the scene.
    connect(item, &QObject::destroyed, this, [this] {
        --m_itemsDestroying;
        forgetTopLevelItems();
    });
}

QList<CanvasItem *> DesignScene::allItems() const
{
    QList<CanvasItem *> all;
    const QList<CanvasItem *> roots = topLevelItems();
    for (CanvasItem *item : roots)
        appendSubtree(item, all);
    return all;
}

CanvasItem *DesignScene::findItem(const QString &id) const
{
    const QList<CanvasItem *> all = allItems();
    for (CanvasItem *item : all) {
        if (item->id == id)
            return item;
    }
    return nullptr;
}

void DesignScene::selectIds(const QStringList &ids)
{
    // One walk of the tree for all ids: a look-up each walks it again, which an undo with the
    // whole canvas selected pays thousands of times. The first item of an id wins, as in findItem.
    QHash<QString, CanvasItem *> byId;
    if (!ids.isEmpty()) {
        const QList<CanvasItem *> all = allItems();
        byId.reserve(all.size());
        for (CanvasItem *item : all) {
            if (!byId.contains(item->id))
                byId.insert(item->id, item);
        }
    }
    QList<CanvasItem *> chosen;
    for (const QString &id : ids) {
        if (CanvasItem *item = byId.value(id))
            chosen.append(item);
    }
    selectOnly(chosen);
}

void DesignScene::selectOnly(const QList<CanvasItem *> &items)
{
    const auto sorted = [](QList<QGraphicsItem *> list) {
        std::sort(list.begin(), list.end());
        return list;
    };
    const QList<QGraphicsItem *> before = sorted(selectedItems());
    {
        const QSignalBlocker blocker(this);
        clearSelection();
        for (CanvasItem *item : items)
            item->setSelected(true);
    }
    // After clearing, only the given items can be selected; from none, any of them is a change.
    const bool changed = before.isEmpty()
                             ? std::any_of(items.cbegin(), items.cend(), [](const CanvasItem *item) { return item->isSelected(); })
                             : sorted(selectedItems()) != before;
    if (changed)
        Q_EMIT selectionChanged();
}

QList<CanvasItem *> DesignScene::selectedCanvasItems() const
{
    QList<CanvasItem *> selected;
    const QList<QGraphicsItem *> chosen = selectedItems();
    for (QGraphicsItem *item : chosen) {
        if (item->type() == CanvasItem::Type)
            selected.append(static_cast<CanvasItem *>(item));
    }
    return selected;
}

CanvasItem *DesignScene::insertItem(const WidgetMeta &meta, const QJsonObject &properties, const QPointF &position)
{
    auto *item = new CanvasItem(meta.type, properties, uniqueId(meta.type), m_assetBaseDir);
    item->setPos(position);
    addItem(item);
    adopt(item, Adoption::New);
    return item;
}

void DesignScene::adopt(CanvasItem *item, Adoption adoption)
{
    if (!item)
        return;
    // A shown page fits its whole canvas into the view, so what it takes in is on screen at once:
    // built now, it never waits for a paint. Off screen, items build when first painted.
    if (shownInView(*this))
        item->hostedWidget();
    item->setGridSize(m_gridSize);
    item->setEnumTables(m_enumTables);
    applyBitProfiles(item, m_bitProfiles);
    // An item adopted again (pasted back, re-parented) keeps one connection of each; a new one
    // holds none.
    if (adoption == Adoption::Again) {
        disconnect(item, &CanvasItem::changed, this, nullptr);
        disconnect(item, &CanvasItem::editorPageChanged, this, nullptr);
    }
    connect(item, &CanvasItem::changed, this, &DesignScene::itemGestureFinished);
    // The window holding the view often has a repaint queued before the new widget's own: settled
    // later, the widget would throw away the picture the canvas just kept of it.
    if (m_unsettled)
        m_unsettled->append(item);
    else
        item->settleWidget();
    // A paste brings hundreds of items, and only page containers announce a page.
    if (item->isTabWidget())
        connect(item, &CanvasItem::editorPageChanged, this, [this, item] { Q_EMIT editorPageChanged(item); });
    for (CanvasItem *child : std::as_const(item->canvasChildren))
        adopt(child, adoption);
}

DesignScene::AdoptionBatch::AdoptionBatch(DesignScene &scene) : m_scene(scene)
{
    if (m_scene.m_unsettled)
        return;
    m_scene.m_unsettled.emplace();
    m_owner = true;
}

void DesignScene::AdoptionBatch::settle()
{
    if (!m_owner)
        return;
    m_owner = false;
    const QList<QPointer<CanvasItem>> adopted = std::move(*m_scene.m_unsettled);
    m_scene.m_unsettled.reset();
    QList<CanvasItem *> items;
    items.reserve(adopted.size());
    for (const QPointer<CanvasItem> &item : adopted) {
        if (item)
            items.append(item.data());
    }
    CanvasItem::settleWidgets(items);
}

QString DesignScene::uniqueId(const QString &type) const
{
    QSet<QString> taken;
    const QList<CanvasItem *> all = allItems();
    for (const CanvasItem *item : all)
        taken.insert(item->id);
    return freeId(type, taken);
}

CanvasItem *DesignScene::createItem(const QString &type, const QPointF &scenePoint)
{
    const WidgetMeta *meta = WidgetRegistry::instance().find(type);
    if (!meta)
        return nullptr;
    const qreal step = m_gridSize;
    const QPointF position(roundHalfAway(scenePoint.x() / step) * step, roundHalfAway(scenePoint.y() / step) * step);
    CanvasItem *item = insertItem(*meta, meta->newWidgetProperties(), position);
    if (CanvasItem *container = containerAt(scenePoint, item))
        container->addChild(item, -1, nullptr);
    clearSelection();
    item->setSelected(true);
    Q_EMIT modified(QString());
    return item;
}

// ---- Gestures ----

CanvasItem *DesignScene::containerAt(const QPointF &scenePoint, const CanvasItem *exclude) const
{
    const QList<QGraphicsItem *> under = items(scenePoint, Qt::IntersectsItemShape, Qt::DescendingOrder);
    for (QGraphicsItem *graphics : under) {
        if (graphics->type() != CanvasItem::Type || !graphics->isVisible())
            continue;
        auto *candidate = static_cast<CanvasItem *>(graphics);
        if (!candidate->meta || !candidate->meta->container || candidate == exclude)
            continue;
        if (exclude && exclude->isAncestorOf(candidate))
            continue;
        if (QRectF(QPointF(0, 0), candidate->itemSize).contains(candidate->mapFromScene(scenePoint)))
            return candidate;
    }
    return nullptr;
}

void DesignScene::reparentAfterMove(CanvasItem *item)
{
    highlightDropTarget(nullptr);
    if (!item || item->scene() != this)
        return;
    const QPointF centre = item->scenePos() + QPointF(item->itemSize.width() / 2, item->itemSize.height() / 2);
    CanvasItem *target = containerAt(centre, item);
    if (target == item->parentContainer)
        return;
    if (target)
        target->addChild(item, -1, nullptr);
    else
        item->parentContainer->removeChild(item);
    item->snapToGrid();
}

void DesignScene::highlightDropTarget(CanvasItem *item)
{
    if (item == m_dropTarget.data())
        return;
    if (m_dropTarget)
        m_dropTarget->setDropHighlight(false);
    m_dropTarget = item;
    if (item)
        item->setDropHighlight(true);
}

void DesignScene::deleteSelected()
{
    const QList<CanvasItem *> selected = selectedCanvasItems();
    const QSet<CanvasItem *> chosen(selected.cbegin(), selected.cend());
    QList<CanvasItem *> roots;
    for (CanvasItem *item : selected) {
        bool carried = false;
        for (CanvasItem *up = item->parentContainer; up && !carried; up = up->parentContainer)
            carried = chosen.contains(up);
        if (!carried)
            roots.append(item);
    }
    if (roots.isEmpty())
        return;
    // A selected item leaving the scene from its own destructor would announce the selection
    // change while half destroyed, to listeners that still hold it: clear first, with every item
    // whole.
    clearSelection();
    for (CanvasItem *item : std::as_const(roots)) {
        CanvasItem *container = item->parentContainer;
        if (m_dropTarget && (m_dropTarget == item || item->isAncestorOf(m_dropTarget.data())))
            highlightDropTarget(nullptr);
        delete item;
        if (container)
            container->relayoutChildren();
    }
    Q_EMIT modified(QString());
}

void DesignScene::itemGestureFinished(CanvasItem *item, bool resized)
{
    if (!item)
        return;
    if (resized) {
        Q_EMIT itemPropertiesChanged(item);
        Q_EMIT modified(QString());
        return;
    }
    QList<CanvasItem *> moving = movableTopSelection();
    if (!moving.contains(item) && (item->flags() & QGraphicsItem::ItemIsMovable))
        moving.prepend(item);
    if (moving.isEmpty())
        return;
    for (CanvasItem *each : std::as_const(moving)) {
        CanvasItem *before = each->parentContainer;
        reparentAfterMove(each);
        CanvasItem *after = each->parentContainer;
        if (before)
            before->relayoutChildren();
        if (after && after != before)
            after->relayoutChildren();
        Q_EMIT itemPropertiesChanged(each);
    }
    Q_EMIT modified(QString());
}

// ---- Painting ----

void DesignScene::drawBackground(QPainter *painter, const QRectF &rect)
{
    const bool dark = isDarkTheme();
    painter->fillRect(rect, dark ? QColor(0x20, 0x20, 0x20) : QColor(0xE9, 0xEC, 0xF0));
    const QRectF canvas(0, 0, m_canvasSize.width(), m_canvasSize.height());
    painter->fillRect(canvas, dark ? QColor(0x2B, 0x2B, 0x2B) : QColor(0xFB, 0xFB, 0xFB));

    if (m_gridVisible && m_gridSize >= 4) {
        const int spacing = m_gridSize < 8 ? m_gridSize * 2 : m_gridSize;
        const QRectF part = rect.intersected(canvas);
        if (!part.isEmpty()) {
            QPen dots(dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 30));
            dots.setWidth(1);
            painter->setPen(dots);
            const qint64 left = qint64(std::floor(part.left() / spacing)) * spacing;
            const qint64 top = qint64(std::floor(part.top() / spacing)) * spacing;
            QList<QPointF> points;
            for (qint64 y = top; y <= part.bottom(); y += spacing) {
                points.clear();
                for (qint64 x = left; x <= part.right(); x += spacing)
                    points.append(QPointF(x, y));
                painter->drawPoints(points.constData(), int(points.size()));
            }
        }
    }

    QPen frame(dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 40));
    frame.setWidth(1);
    painter->setPen(frame);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(canvas);
}

} // namespace tmsl
