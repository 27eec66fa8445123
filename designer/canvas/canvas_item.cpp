#include "designer/canvas/canvas_item.h"

#include "core/catalog/widget_meta.h"
#include "core/catalog/widget_properties.h"
#include "core/text/translation.h"
#include "core/text/line_input.h"
#include "designer/canvas/design_scene.h"
#include "kit/config.h"
#include "runtime/hmi_widget.h"
#include "runtime/hmi_widget_factory.h"
#include "widgets/containers/container_widgets.h"
#include "widgets/widget_factory.h"

#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QFont>
#include <QCursor>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QJsonArray>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QSet>
#include <QStyleOptionGraphicsItem>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace tmsl {

namespace {

const QColor kAccent(0, 120, 212);
constexpr qreal kHandleSize = 8;
constexpr qreal kHandleHitMargin = 2;
constexpr qreal kBoundsMargin = 5;
// Stored coordinates and sizes beyond this are hostile or broken; keeping them inside makes every
// rounding to int well defined. A canvas is a few thousand pixels at most.
constexpr double kMaxCoordinate = 1000000;

double boundedCoordinate(const QJsonValue &value, double fallback)
{
    return std::clamp(value.toDouble(fallback), -kMaxCoordinate, kMaxCoordinate);
}

// setSize's rule for a size taken as given: at most the coordinate bound, at least 1 x 1.
QSizeF unclampedSize(const QSizeF &size)
{
    return QSizeF(std::max<qreal>(std::min(size.width(), kMaxCoordinate), 1),
                  std::max<qreal>(std::min(size.height(), kMaxCoordinate), 1));
}

// Whether an item can show its type's widget only once it is needed: the size of a connection card
// follows its content, a container places children below its content top, a type with a bit
// profile takes the scene's profiles and a slave table the scene's preview, all from the start.
bool widgetCanWait(const WidgetMeta &meta)
{
    return !meta.container && meta.category != WidgetCategory::Communication && !meta.prop(u"bitProfile");
}

// What decides a link card's height besides its type, properties and requested size. The kit's
// font families reach the labels and choices of cards built later without changing the
// application font.
struct CardHeightContext {
    quint64 factory = 0;
    bool dark = false;
    QFont font;
    QList<QString> kitFontFamilies;
    QString language;
    friend bool operator==(const CardHeightContext &, const CardHeightContext &) = default;
};

CardHeightContext cardHeightContext()
{
    return {hmiWidgetFactoryGeneration(), isDarkTheme(), QApplication::font(),
            LumoraQt::LumoraConfig::instance()->fontFamilies(), language()};
}

// The heights link cards took at requested sizes, learnt from the cards built: a canvas holds many
// cards of one kind, and building one only to learn its height costs as much as showing it. All
// is forgotten when the context changes. A project has a few dozen kinds of card; past the limit
// the oldest go.
class CardHeights {
public:
    std::optional<qreal> find(const QString &type, const QJsonObject &properties, const QSize &request)
    {
        forgetIfStale();
        for (const Entry &entry : std::as_const(m_entries)) {
            if (entry.request == request && entry.type == type && entry.properties == properties)
                return entry.height;
        }
        return std::nullopt;
    }

    void remember(const QString &type, const QJsonObject &properties, const QSize &request, qreal height)
    {
        forgetIfStale();
        if (find(type, properties, request))
            return;
        if (m_entries.size() >= kLimit)
            m_entries.removeFirst();
        m_entries.append({type, properties, request, height});
    }

private:
    static constexpr qsizetype kLimit = 256;
    struct Entry {
        QString type;
        QJsonObject properties;
        QSize request;
        qreal height = 0;
    };

    void forgetIfStale()
    {
        CardHeightContext now = cardHeightContext();
        if (now == m_context)
            return;
        m_context = std::move(now);
        m_entries.clear();
    }

    CardHeightContext m_context;
    QList<Entry> m_entries;
};

CardHeights &cardHeights()
{
    static CardHeights heights;
    return heights;
}

QSize requestOf(const QSizeF &size)
{
    return QSize(int(roundHalfAway(size.width())), int(roundHalfAway(size.height())));
}

// Qt gives every embedded widget a window of its own, and at each repaint the widget asks for it
// sizes that window's backing store to the widget before handing the repaint to the proxy, which
// draws the widget itself: the store is never painted into, yet holds 19 KB for a 120 x 40 widget,
// 38 MB for 2,000 of them. Shrunk once the repaint went on, it costs a few bytes; 1 x 1 rather than
// empty, which not every platform's store takes. A widget that is no window draws into its
// window's store, which is left alone.
void releaseBackingStore(QWidget *hosted)
{
    if (!hosted->isWindow())
        return;
    const QSize idle(1, 1);
    QBackingStore *store = hosted->backingStore();
    if (store && store->size() != idle)
        store->resize(idle);
}

// The hosted widget sits inside a graphics proxy; it must never react to the designer's wheel,
// keys, drags or context menus. Ignored events go on to the items below (the canvas item, its
// containers) or to the view.
//
// It draws the widget from a picture at the painter's scale, made again only when the widget asked
// for a repaint or the scale, size or sub-pixel place changed: a paste or a move over a large
// canvas repaints every widget under it, and most of them stay as they were. Every paint, the
// first one of a widget built late included, goes through the picture, so all show the same pixels.
class InertProxy : public QGraphicsProxyWidget {
public:
    using QGraphicsProxyWidget::QGraphicsProxyWidget;
    ~InertProxy() override { QPixmapCache::remove(m_pictureKey); }

    // The proxy copies the widget's size limits once, when the widget is set into it, and would
    // keep drawing a resized widget inside its first box.
    void fitWidget(const QSizeF &size)
    {
        setMinimumSize(size);
        setMaximumSize(size);
        setGeometry(QRectF(QPointF(0, 0), size));
    }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *view) override
    {
        QWidget *hosted = widget();
        // A repaint the widget asked for may still wait in the queue, behind this paint.
        if (hosted) {
            QCoreApplication::sendPostedEvents(hosted, QEvent::UpdateRequest);
            releaseBackingStore(hosted);
        }
        const QTransform world = painter->worldTransform();
        if (!hosted || !hosted->isVisible() || world.type() > QTransform::TxScale) {
            QGraphicsProxyWidget::paint(painter, option, view);
            return;
        }
        const QRectF box = rect();
        const QRectF placed = world.mapRect(box);
        const QRect target = placed.toAlignedRect();
        if (target.isEmpty())
            return;
        const PictureShape shape{world.m11(), world.m22(), placed.topLeft() - QPointF(target.topLeft()), target.size(),
                                 painter->device()->devicePixelRatio()};
        QPixmap picture;
        if (!m_pictureValid || !(shape == m_pictureShape) || !QPixmapCache::find(m_pictureKey, &picture)) {
            picture = QPixmap(target.size() * shape.ratio);
            picture.setDevicePixelRatio(shape.ratio);
            picture.fill(Qt::transparent);
            QPainter into(&picture);
            into.setRenderHints(painter->renderHints());
            into.setWorldTransform(world * QTransform::fromTranslate(-target.left(), -target.top()));
            QStyleOptionGraphicsItem whole(*option);
            whole.exposedRect = box;
            QGraphicsProxyWidget::paint(&into, &whole, nullptr);
            into.end();
            QPixmapCache::remove(m_pictureKey);
            m_pictureKey = QPixmapCache::insert(picture);
            m_pictureShape = shape;
            m_pictureValid = true;
        }
        painter->save();
        painter->setWorldTransform(QTransform());
        painter->drawPixmap(target.topLeft(), picture);
        painter->restore();
    }

protected:
    // Every repaint the widget or a part of it asks for reaches the widget as one request.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest && object == widget())
            m_pictureValid = false;
        return QGraphicsProxyWidget::eventFilter(object, event);
    }

    void wheelEvent(QGraphicsSceneWheelEvent *event) override { event->ignore(); }
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override { event->ignore(); }
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override { event->ignore(); }
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override { event->ignore(); }
    void dropEvent(QGraphicsSceneDragDropEvent *event) override { event->ignore(); }
    void keyPressEvent(QKeyEvent *event) override { event->ignore(); }

private:
    // What the picture was made for: the painter's scale, where the box starts within its first
    // device pixel, the box in device pixels and the device's pixel ratio.
    struct PictureShape {
        qreal scaleX = 0;
        qreal scaleY = 0;
        QPointF offset;
        QSize size;
        qreal ratio = 0;
        bool operator==(const PictureShape &) const = default;
    };
    PictureShape m_pictureShape;
    // The picture sits in the application's pixmap cache, which drops the oldest past its limit.
    QPixmapCache::Key m_pictureKey;
    bool m_pictureValid = false;
};

// While it lives, the repaints the given widgets asked for are delivered and those of every other
// window are held; it puts them back into the queue, in their order, when it goes. A window's
// repaint delivered now would paint the canvas in the middle of a load, before the widgets' own.
// Each given widget's backing store goes back as soon as its repaint is done.
class OtherWindowsRepaintHold : public QObject {
public:
    explicit OtherWindowsRepaintHold(QSet<const QObject *> widgets) : m_widgets(std::move(widgets))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~OtherWindowsRepaintHold() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        if (m_lastRepainted)
            releaseBackingStore(m_lastRepainted);
        // As the widget kit asks for a window's repaint: the window still counts on this one.
        for (const QPointer<QObject> &window : std::as_const(m_held)) {
            if (window)
                QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        }
    }
    OtherWindowsRepaintHold(const OtherWindowsRepaintHold &) = delete;
    OtherWindowsRepaintHold &operator=(const OtherWindowsRepaintHold &) = delete;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return false;
        if (!m_widgets.contains(receiver)) {
            m_held.append(receiver);
            return true;
        }
        // The repaint before this one is done: its widget's store goes back before this one's is
        // sized, so that one block serves them all instead of a new one each.
        if (m_lastRepainted)
            releaseBackingStore(m_lastRepainted);
        m_lastRepainted = qobject_cast<QWidget *>(receiver);
        return false;
    }

private:
    QSet<const QObject *> m_widgets;
    QList<QPointer<QObject>> m_held;
    QPointer<QWidget> m_lastRepainted;
};

} // namespace

double roundHalfAway(double value)
{
    return std::round(value);
}

int CanvasItem::integerOf(const QJsonValue &value)
{
    if (value.isDouble())
        return static_cast<int>(std::clamp(value.toDouble(), -2147483648.0, 2147483647.0));
    return value.toVariant().toString().toInt();
}

// What the widget is built from when it waits, and what reached the item meanwhile.
struct CanvasItem::PendingWidget {
    QJsonObject properties;
    QString assetBaseDir;
    std::optional<QJsonObject> scopeTables;
    std::optional<QJsonObject> enumTables;
    std::optional<QString> assetBaseDirNow;
    bool propertiesChanged = false;
    bool sizeFromWidget = true;
    // A link card whose height was known, and the size it was asked for.
    bool fitsContent = false;
    QSize request;
    // Made ahead of its proxy (makeWidgets), with the size the item takes from it.
    std::unique_ptr<HmiWidget> made;
    QSizeF madeSize;
};

CanvasItem::CanvasItem(const QString &type, const QJsonObject &properties, const QString &id,
                       const QString &assetBaseDir, std::optional<QSizeF> storedSize, WidgetBuild build)
    : QGraphicsObject(nullptr)
{
    meta = WidgetRegistry::instance().find(type);
    Q_ASSERT(meta);
    this->id = id;
    if (this->id.isEmpty()) {
        const QString compact = QUuid::createUuid().toString(QUuid::Id128);
        this->id = QStringLiteral("%1_%2").arg(type, compact.left(6));
    }
    this->properties = normalizedWidgetProperties(type, properties, QString());
    if (isTabWidget())
        editorPage = clampTabIndex(integerOf(propertyValue(QStringLiteral("currentTab"))), tabPageNames().size());

    setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable |
             QGraphicsItem::ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);

    m_pending = std::make_unique<PendingWidget>();
    m_pending->properties = this->properties;
    m_pending->assetBaseDir = assetBaseDir;
    // A widget built later is built as it would have been here, inside the caller's tables.
    if (const QJsonObject *tables = HmiWidgetTablesScope::current())
        m_pending->scopeTables = *tables;
    if (storedSize) {
        itemSize = unclampedSize(*storedSize);
        m_pending->sizeFromWidget = false;
    }
    // Cards that agree on what decides their rows share one learnt height.
    std::optional<QJsonObject> heightKey;
    if (storedSize && build == WidgetBuild::WhenNeeded) {
        if (widgetCanWait(*meta))
            return;
        const QSize request = requestOf(itemSize);
        heightKey = heightDecidingProperties(meta->type, this->properties);
        if (const std::optional<qreal> height = cardHeights().find(meta->type, *heightKey, request)) {
            itemSize.setHeight(*height);
            m_pending->fitsContent = true;
            m_pending->request = request;
            return;
        }
    }
    buildWidget();
    // A link card is never lower than its content at the stored width, which only its widget knows.
    if (storedSize && isLinkCard()) {
        const QSize request = requestOf(itemSize);
        const qreal height = std::max<qreal>(itemSize.height(), m_hostedWidget->sizeForGeometry(request).height());
        if (!qFuzzyCompare(height, itemSize.height())) {
            itemSize.setHeight(height);
            syncWidget();
        }
        if (!heightKey)
            heightKey = heightDecidingProperties(meta->type, this->properties);
        cardHeights().remember(meta->type, *heightKey, request, itemSize.height());
    }
}

void CanvasItem::makeWidget() const
{
    PendingWidget &pending = *m_pending;
    HmiWidget *widget = nullptr;
    {
        std::optional<HmiWidgetTablesScope> tables;
        if (pending.scopeTables)
            tables.emplace(*pending.scopeTables);
        widget = createHmiWidget(meta->type, pending.properties, nullptr, pending.assetBaseDir);
        // A replaced factory may give nothing; the runtime's own always builds a registered type.
        if (!widget)
            widget = createPlaceholderHmiWidget(meta->type, pending.properties, nullptr, pending.assetBaseDir);
    }
    pending.made.reset(widget);
    pending.madeSize = itemSize;
    if (pending.sizeFromWidget) {
        pending.madeSize = widget->size();
        if (isVerticalSeparator())
            pending.madeSize.transpose();
    }
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setAttribute(Qt::WA_TranslucentBackground);

    // Sized before it is embedded: embedding gives it a window, and from then on each new size
    // constraint is also handed to the platform window.
    const QSizeF &size = pending.madeSize;
    widget->setFixedSize(int(roundHalfAway(size.width())), int(roundHalfAway(size.height())));
}

void CanvasItem::makeWidgets()
{
    if (!m_hostedWidget && !m_pending->made)
        makeWidget();
    for (CanvasItem *child : std::as_const(canvasChildren))
        child->makeWidgets();
}

void CanvasItem::buildWidget() const
{
    // Building changes nothing a caller of a const member can see: the size and the stored data
    // stay, the widget and its proxy (a child item) come into being.
    auto *self = const_cast<CanvasItem *>(this);
    if (!m_pending->made)
        makeWidget();
    const std::unique_ptr<PendingWidget> pending = std::move(m_pending);
    HmiWidget *widget = pending->made.release();
    m_hostedWidget = widget;
    if (pending->sizeFromWidget)
        self->itemSize = pending->madeSize;
    // The item's size may have changed since the widget was made.
    widget->setFixedSize(int(roundHalfAway(itemSize.width())), int(roundHalfAway(itemSize.height())));
    auto *proxy = new InertProxy(self);
    proxy->setWidget(widget);
    proxy->setAcceptedMouseButtons(Qt::NoButton);
    proxy->setAcceptHoverEvents(false);
    proxy->setFlag(QGraphicsItem::ItemStacksBehindParent);
    proxy->setFocusPolicy(Qt::NoFocus);
    m_widgetProxy = proxy;
    self->syncWidget();
    // Arranged for its width as a card sized at once is.
    if (pending->fitsContent)
        widget->sizeForGeometry(pending->request);

    if (pending->enumTables)
        widget->refreshEnumTables(*pending->enumTables);
    if (pending->propertiesChanged)
        self->applyWidgetProperties();
    if (pending->assetBaseDirNow)
        widget->setAssetBaseDir(*pending->assetBaseDirNow);
}

HmiWidget *CanvasItem::hostedWidget() const
{
    if (!m_hostedWidget)
        buildWidget();
    return m_hostedWidget;
}

QGraphicsProxyWidget *CanvasItem::widgetProxy() const
{
    if (!m_hostedWidget)
        buildWidget();
    return m_widgetProxy;
}

void CanvasItem::settleWidget()
{
    if (!m_hostedWidget)
        return;
    QCoreApplication::sendPostedEvents(m_hostedWidget, 0);
    const QList<QObject *> parts = m_hostedWidget->findChildren<QObject *>();
    for (QObject *part : parts)
        QCoreApplication::sendPostedEvents(part, 0);
    // The parts' layouts moved them, which asked the widget for another repaint.
    QCoreApplication::sendPostedEvents(m_hostedWidget, QEvent::UpdateRequest);
    releaseBackingStore(m_hostedWidget);
}

void CanvasItem::settleWidgets(const QList<CanvasItem *> &items)
{
    QSet<const QObject *> widgets;
    for (const CanvasItem *item : items) {
        if (item->m_hostedWidget)
            widgets.insert(item->m_hostedWidget);
    }
    if (widgets.isEmpty())
        return;
    // A send for one receiver walks the thread's whole queue, which keeps what was delivered until
    // the event loop clears it: one for every part of thousands of widgets took quadratic time.
    // A send of one kind for all walks it once. These kinds only do work left for later (polish,
    // arrange, mark for repaint), which is the same for the studio's other widgets done now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    {
        const OtherWindowsRepaintHold hold(std::move(widgets));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
    // Whatever the parts asked for meanwhile, or of another kind; a part without any costs nothing.
    for (CanvasItem *item : items)
        item->settleWidget();
}

void CanvasItem::setEnumTables(const QJsonObject &tables)
{
    if (m_hostedWidget)
        m_hostedWidget->refreshEnumTables(tables);
    else
        m_pending->enumTables = tables;
}

CanvasItem::~CanvasItem()
{
    if (auto *design = qobject_cast<DesignScene *>(scene()))
        design->itemDestroying(this);
    if (parentContainer)
        parentContainer->canvasChildren.removeOne(this);
    // The graphics framework deletes the children after this body; they must not reach back.
    for (CanvasItem *child : std::as_const(canvasChildren))
        child->parentContainer = nullptr;
}

bool CanvasItem::isTabWidget() const
{
    return meta->type == QLatin1String("TabWidget");
}

// ---- Persistence ----

CanvasItem *CanvasItem::fromJson(const QJsonObject &node, const QString &assetBaseDir, QStringList *skippedTypes)
{
    NodeReading reading;
    reading.type = node.value(QLatin1String("type")).toString();
    if (!WidgetRegistry::instance().find(reading.type))
        return nullptr;
    const QJsonValue geometryValue = node.value(QLatin1String("geometry"));
    reading.hasGeometry = !geometryValue.isUndefined();
    const QJsonObject geometry = geometryValue.toObject();
    reading.width = geometry.value(QLatin1String("w"));
    reading.height = geometry.value(QLatin1String("h"));
    reading.position = QPointF(boundedCoordinate(geometry.value(QLatin1String("x")), 0),
                               boundedCoordinate(geometry.value(QLatin1String("y")), 0));
    const QJsonValue id = node.value(QLatin1String("id"));
    reading.hasId = !id.isUndefined();
    return fromJson(node, reading, id.toString(), assetBaseDir, skippedTypes);
}

CanvasItem *CanvasItem::fromJson(const QJsonObject &node, const NodeReading &reading, const QString &id,
                                 const QString &assetBaseDir, QStringList *skippedTypes)
{
    const QJsonValue &width = reading.width;
    const QJsonValue &height = reading.height;
    std::optional<QSizeF> storedSize;
    if (width.isDouble() && height.isDouble())
        storedSize = QSizeF(boundedCoordinate(width, 0), boundedCoordinate(height, 0));
    const QJsonValue properties = reading.valuesRead ? reading.properties : node.value(QLatin1String("properties"));
    // A node holding only the keys read so far (its type is registered, so it has one) has no
    // binding, page or children to look up: most nodes of a canvas hold just these four. A reading
    // with its values tells whether anything besides the binding is left.
    const qsizetype keysRead = qsizetype(reading.hasGeometry) + qsizetype(!properties.isUndefined())
                               + qsizetype(reading.hasId) + 1;
    const bool moreKeys = node.size() > keysRead;
    const bool pageOrChildren = moreKeys && (!reading.valuesRead || reading.hasOtherKeys);
    auto *item = new CanvasItem(reading.type, properties.toObject(), id, assetBaseDir, storedSize,
                                WidgetBuild::WhenNeeded);
    if (moreKeys) {
        item->binding = (reading.valuesRead ? reading.binding : node.value(QLatin1String("binding"))).toObject();
        if (pageOrChildren)
            item->tabIndex = integerOf(node.value(QLatin1String("tabIndex")));
    }
    item->setPos(reading.position);
    // A missing side is the widget's own.
    if (!storedSize) {
        item->setSize(QSizeF(boundedCoordinate(width, item->itemSize.width()),
                             boundedCoordinate(height, item->itemSize.height())),
                      false);
    }
    const QJsonArray children = pageOrChildren ? node.value(QLatin1String("children")).toArray() : QJsonArray();
    for (const QJsonValue &element : children) {
        const QJsonObject childNode = element.toObject();
        CanvasItem *child = fromJson(childNode, assetBaseDir, skippedTypes);
        if (!child) {
            // Only real nodes count as lost widgets; a stray number in the array never was one.
            if (skippedTypes && element.isObject())
                skippedTypes->append(childNode.value(QLatin1String("type")).toString());
            continue;
        }
        const QPointF position = child->pos();
        item->addChild(child, child->tabIndex, &position);
    }
    item->relayoutChildren();
    return item;
}

namespace {

// Whether object still holds what stored took from it. An object edited since is compared, and
// one that came back to the same content is taken as it is now, so that the next look is quick.
bool sameStoredObject(QJsonObject &stored, quint64 &storedEdits, const CountedJsonObject &object)
{
    if (storedEdits == object.edits())
        return true;
    if (!(stored == object))
        return false;
    stored = object;
    storedEdits = object.edits();
    return true;
}

} // namespace

bool CanvasItem::storedJsonCurrent(bool ownBinding) const
{
    // A canvas of hundreds of items is asked on every pass of the property form while one item
    // changed, so the unchanged ones must answer without comparing their objects. Positions
    // compare exactly, not fuzzily.
    if (!storedJsonValid || storedTabIndex != tabIndex || storedChildren != canvasChildren)
        return false;
    if (!storedId.isSharedWith(id)) {
        if (storedId != id)
            return false;
        storedId = id;
    }
    if (storedSize.width() != itemSize.width() || storedSize.height() != itemSize.height())
        return false;
    if (storedPositionChanges != positionChanges) {
        const QPointF position = pos();
        if (storedPos.x() != position.x() || storedPos.y() != position.y())
            return false;
        storedPositionChanges = positionChanges;
    }
    if (!sameStoredObject(storedProperties, storedPropertiesEdits, properties)
        || (ownBinding && !sameStoredObject(storedBinding, storedBindingEdits, binding)))
        return false;
    for (qsizetype index = 0; index < canvasChildren.size(); ++index) {
        const CanvasItem *child = canvasChildren.at(index);
        if (!child->storedJsonCurrent() || child->storedGenerations.node != storedChildGenerations.value(index).node)
            return false;
    }
    return true;
}

CanvasItem::JsonGenerations CanvasItem::jsonGenerations() const
{
    if (!storedJsonCurrent())
        toJson();
    return storedGenerations;
}

quint64 CanvasItem::nodeGenerationApartFromBinding() const
{
    if (!storedJsonCurrent(false))
        toJson();
    return storedGenerations.node;
}

QJsonObject CanvasItem::toJson() const
{
    if (storedJsonCurrent())
        return storedJson;
    // Each insertion into a JSON object searches and stores its key anew, which costs more than
    // the rest of a node; the usual keys come from templates and only their values are set.
    static const QJsonObject geometryTemplate{{QLatin1String("x"), 0}, {QLatin1String("y"), 0},
                                              {QLatin1String("w"), 0}, {QLatin1String("h"), 0}};
    static const QJsonObject nodeTemplate{{QLatin1String("id"), QString()},
                                          {QLatin1String("type"), QString()},
                                          {QLatin1String("geometry"), QJsonObject()},
                                          {QLatin1String("properties"), QJsonObject()}};
    // Where each key stands in its template: setting a value by its position spares searching
    // for the key.
    const auto slotOf = [](const QJsonObject &object, const char *key) {
        return object.constFind(QLatin1String(key)) - object.constBegin();
    };
    static const qsizetype xSlot = slotOf(geometryTemplate, "x");
    static const qsizetype ySlot = slotOf(geometryTemplate, "y");
    static const qsizetype wSlot = slotOf(geometryTemplate, "w");
    static const qsizetype hSlot = slotOf(geometryTemplate, "h");
    static const qsizetype idSlot = slotOf(nodeTemplate, "id");
    static const qsizetype geometrySlot = slotOf(nodeTemplate, "geometry");
    static const qsizetype propertiesSlot = slotOf(nodeTemplate, "properties");
    const auto integer = [](qreal value) { return static_cast<qint64>(roundHalfAway(value)); };
    QJsonObject geometry = geometryTemplate;
    const QJsonObject::iterator geometryValues = geometry.begin();
    geometryValues[xSlot] = integer(pos().x());
    geometryValues[ySlot] = integer(pos().y());
    geometryValues[wSlot] = integer(itemSize.width());
    geometryValues[hSlot] = integer(itemSize.height());
    // A text value costs far more to set than a number, and a canvas repeats a few dozen types:
    // each type's template holds its type already.
    thread_local QHash<QString, QJsonObject> typedTemplates;
    auto typed = typedTemplates.constFind(meta->type);
    if (typed == typedTemplates.cend()) {
        QJsonObject made = nodeTemplate;
        made[QLatin1String("type")] = meta->type;
        typed = typedTemplates.insert(meta->type, made);
    }
    // Every type's template has the keys of nodeTemplate, so the positions hold for it.
    QJsonObject node = *typed;
    const QJsonObject::iterator nodeValues = node.begin();
    nodeValues[idSlot] = id;
    nodeValues[geometrySlot] = geometry;
    nodeValues[propertiesSlot] = properties;
    if (!binding.isEmpty())
        node.insert(QLatin1String("binding"), binding);
    if (tabIndex != 0)
        node.insert(QLatin1String("tabIndex"), tabIndex);
    if (!canvasChildren.isEmpty()) {
        QJsonArray children;
        for (const CanvasItem *child : canvasChildren)
            children.append(child->toJson());
        node.insert(QLatin1String("children"), children);
    }
    QList<JsonGenerations> childGenerations;
    childGenerations.reserve(canvasChildren.size());
    for (const CanvasItem *child : canvasChildren)
        childGenerations.append(child->storedGenerations);
    const QPointF position = pos();
    bool bindingsOnly = storedJsonValid && storedId == id && storedTabIndex == tabIndex
        && storedChildren == canvasChildren && storedPos.x() == position.x() && storedPos.y() == position.y()
        && storedSize.width() == itemSize.width() && storedSize.height() == itemSize.height()
        && storedProperties == properties;
    for (qsizetype index = 0; bindingsOnly && index < childGenerations.size(); ++index)
        bindingsOnly = childGenerations.at(index).withoutBindings == storedChildGenerations.at(index).withoutBindings;
    storedJson = node;
    storedId = id;
    storedPos = pos();
    storedPositionChanges = positionChanges;
    storedSize = itemSize;
    storedProperties = properties;
    storedBinding = binding;
    storedPropertiesEdits = properties.edits();
    storedBindingEdits = binding.edits();
    storedTabIndex = tabIndex;
    storedChildren = canvasChildren;
    storedChildGenerations = childGenerations;
    // Shared by every item of every scene, so that a number never names two nodes.
    static std::atomic<quint64> lastGeneration{0};
    storedGenerations.node = ++lastGeneration;
    if (!bindingsOnly)
        storedGenerations.withoutBindings = storedGenerations.node;
    storedJsonValid = true;
    return node;
}

// ---- Properties ----

QJsonValue CanvasItem::propertyValue(const QString &key) const
{
    const auto stored = properties.constFind(key);
    if (stored != properties.constEnd())
        return stored.value();
    if (const PropDef *definition = meta->prop(key))
        return definition->defaultValue;
    return QJsonValue(QJsonValue::Null);
}

void CanvasItem::setPropertyValue(const QString &key, const QJsonValue &value)
{
    const bool fit = isLinkCard() && (key == QLatin1String("displayMode") ||
                                      std::abs(itemSize.height() - minimumHeight()) < 1);
    const bool wasVertical = isVerticalSeparator();
    bool navigationChange = false;
    int oldContentTop = 0;
    if (isTabWidget() && key == QLatin1String("navigationStyle") && value != propertyValue(key)) {
        oldContentTop = hostedWidget()->contentTop();
        navigationChange = true;
    }

    QJsonObject updated = properties;
    updated.insert(key, value);
    if (isTabWidget()) {
        const QString namesKey = QStringLiteral("tabNames");
        const QString namesText = updated.contains(namesKey) ? updated.value(namesKey).toString()
                                                             : propertyValue(namesKey).toString();
        const int pages = tabNames(namesText).size();
        const QString currentKey = QStringLiteral("currentTab");
        if (updated.contains(currentKey))
            updated.insert(currentKey, clampTabIndex(integerOf(updated.value(currentKey)), pages));
        editorPage = clampTabIndex(editorPage, pages);
        if (key == namesKey) {
            for (CanvasItem *child : std::as_const(canvasChildren))
                child->tabIndex = clampTabIndex(child->tabIndex, pages);
        }
    }
    properties = normalizedWidgetProperties(meta->type, updated, key);
    applyWidgetProperties();

    if (wasVertical != isVerticalSeparator()) {
        setSize(itemSize.transposed(), true);
        if (parentContainer)
            parentContainer->relayoutChildren();
    }

    if (navigationChange) {
        // Freely placed children keep their distance from the page area when the navigation
        // grows or shrinks; managed pages are arranged anew below.
        const qreal delta = hostedWidget()->contentTop() - oldContentTop;
        for (CanvasItem *child : std::as_const(canvasChildren)) {
            const QJsonValue mode = properties.value(QStringLiteral("_tabLayout_%1").arg(child->tabIndex));
            if (mode.toString(LayoutMode::Free) == LayoutMode::Free)
                child->setPos(child->pos().x(), child->pos().y() + delta);
        }
        relayoutPages();
    } else if (isTabWidget()) {
        if (key == QLatin1String("tabNames"))
            relayoutPages();
        else if (key != QLatin1String("currentTab"))
            relayoutChildren();
    } else if (meta->container) {
        relayoutChildren();
    }

    if (isLinkCard() && (fit || minimumHeight() > itemSize.height()))
        setSize(QSizeF(itemSize.width(), minimumHeight()), true);
    update();
}

void CanvasItem::applyWidgetProperties()
{
    if (!m_hostedWidget) {
        m_pending->propertiesChanged = true;
        return;
    }
    QJsonObject shown = properties;
    if (isTabWidget())
        shown.insert(QStringLiteral("currentTab"), editorPage);
    m_hostedWidget->setProperties(shown);
}

// ---- Sizes ----

bool CanvasItem::isLinkCard() const
{
    return m_hostedWidget ? m_hostedWidget->fitsContentHeight() : m_pending->fitsContent;
}

qreal CanvasItem::rowsHeight() const
{
    return hostedWidget()->minimumSizeHint().height();
}

bool CanvasItem::isVerticalSeparator() const
{
    return meta->type == QLatin1String("Separator") &&
           propertyValue(QStringLiteral("orientation")).toString() == QLatin1String("vertical");
}

qreal CanvasItem::minimumWidth() const
{
    return isVerticalSeparator() ? meta->minHeight : meta->minWidth;
}

qreal CanvasItem::minimumHeight() const
{
    const qreal own = isVerticalSeparator() ? meta->minWidth : meta->minHeight;
    return isLinkCard() ? std::max(own, rowsHeight()) : own;
}

void CanvasItem::setSize(const QSizeF &size, bool clampToMinimum)
{
    // A link card's content height is enforced below at the requested width, not the current one.
    const qreal heightFloor = isLinkCard() ? qreal(meta->minHeight) : minimumHeight();
    qreal width = std::min(size.width(), kMaxCoordinate);
    qreal height = std::min(size.height(), kMaxCoordinate);
    if (clampToMinimum) {
        width = std::max(width, minimumWidth());
        height = std::max(height, heightFloor);
    } else {
        width = std::max<qreal>(width, 1);
        height = std::max<qreal>(height, 1);
    }
    if (isLinkCard()) {
        const QSize request(int(roundHalfAway(width)), int(roundHalfAway(height)));
        height = std::max<qreal>(height, hostedWidget()->sizeForGeometry(request).height());
    }
    if (qFuzzyCompare(width, itemSize.width()) && qFuzzyCompare(height, itemSize.height()))
        return;
    prepareGeometryChange();
    itemSize = QSizeF(width, height);
    syncWidget();
    if (isTabWidget())
        relayoutPages();
    else if (meta->container)
        relayoutChildren();
}

void CanvasItem::fitWidth(qreal width)
{
    setSize(QSizeF(width, itemSize.height()), true);
}

void CanvasItem::syncWidget()
{
    // A widget built later is sized from itemSize then.
    if (!m_hostedWidget)
        return;
    m_hostedWidget->setFixedSize(int(roundHalfAway(itemSize.width())), int(roundHalfAway(itemSize.height())));
    static_cast<InertProxy *>(m_widgetProxy)->fitWidget(itemSize);
}

QRectF CanvasItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), itemSize).adjusted(-kBoundsMargin, -kBoundsMargin, kBoundsMargin, kBoundsMargin);
}

// ---- Grid, assets, highlight ----

void CanvasItem::setGridSize(int size)
{
    gridSize = size <= 0 ? 1 : size;
    for (CanvasItem *child : std::as_const(canvasChildren))
        child->setGridSize(gridSize);
}

QPointF CanvasItem::snapped(const QPointF &point) const
{
    const qreal step = gridSize;
    return QPointF(roundHalfAway(point.x() / step) * step, roundHalfAway(point.y() / step) * step);
}

void CanvasItem::snapToGrid()
{
    if (flags() & QGraphicsItem::ItemIsMovable)
        setPos(snapped(pos()));
}

void CanvasItem::setAssetBaseDir(const QString &folder)
{
    if (m_hostedWidget)
        m_hostedWidget->setAssetBaseDir(folder);
    else
        m_pending->assetBaseDirNow = folder;
    for (CanvasItem *child : std::as_const(canvasChildren))
        child->setAssetBaseDir(folder);
}

void CanvasItem::setDropHighlight(bool on)
{
    if (dropHighlight == on)
        return;
    dropHighlight = on;
    update();
}

QVariant CanvasItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange) {
        // Only the item under the mouse lands on the grid; the rest of a dragged selection follows
        // by the same raw offset, and positions set by code stay as they are.
        if (activeHandle == 0 && (flags() & ItemIsMovable) && scene() && scene()->mouseGrabberItem() == this)
            return snapped(value.toPointF());
    } else if (change == ItemPositionHasChanged) {
        ++positionChanges;
    } else if (change == ItemSelectedHasChanged) {
        update();
    } else if (change == ItemSceneChange || change == ItemParentHasChanged || change == ItemZValueHasChanged) {
        if (auto *design = qobject_cast<DesignScene *>(scene()))
            design->forgetTopLevelItems();
    } else if (change == ItemSceneHasChanged) {
        if (auto *design = qobject_cast<DesignScene *>(value.value<QGraphicsScene *>()))
            design->forgetTopLevelItems();
    }
    return QGraphicsObject::itemChange(change, value);
}

// ---- Handles ----

QList<QPair<int, QRectF>> CanvasItem::handleRects() const
{
    const qreal w = itemSize.width();
    const qreal h = itemSize.height();
    const qreal half = kHandleSize / 2;
    const auto square = [half](qreal x, qreal y) { return QRectF(x - half, y - half, kHandleSize, kHandleSize); };
    if (widthManagedByLayout())
        return {{TopEdge, square(w / 2, 0)}, {BottomEdge, square(w / 2, h)}};
    return {
        {LeftEdge | TopEdge, square(0, 0)},        {TopEdge, square(w / 2, 0)},
        {RightEdge | TopEdge, square(w, 0)},       {RightEdge, square(w, h / 2)},
        {RightEdge | BottomEdge, square(w, h)},    {BottomEdge, square(w / 2, h)},
        {LeftEdge | BottomEdge, square(0, h)},     {LeftEdge, square(0, h / 2)},
    };
}

int CanvasItem::handleAt(const QPointF &point) const
{
    if (!isSelected() || !meta->resizable)
        return 0;
    for (const auto &[code, rect] : handleRects()) {
        const QRectF hit = rect.adjusted(-kHandleHitMargin, -kHandleHitMargin, kHandleHitMargin, kHandleHitMargin);
        // Edges count as inside, unlike QRectF::contains on the right and bottom.
        if (point.x() >= hit.left() && point.x() <= hit.right() && point.y() >= hit.top() &&
            point.y() <= hit.bottom())
            return code;
    }
    return 0;
}

// ---- Mouse ----

void CanvasItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    moved = false;
    if (event->button() == Qt::LeftButton) {
        activeHandle = handleAt(event->pos());
        if (activeHandle != 0) {
            pressScenePos = event->scenePos();
            pressPos = pos();
            pressSize = itemSize;
            event->accept();
            return;
        }
    } else {
        activeHandle = 0;
    }
    QGraphicsObject::mousePressEvent(event);
}

void CanvasItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    moved = true;
    if (activeHandle == 0) {
        QGraphicsObject::mouseMoveEvent(event);
        return;
    }
    const QPointF d = event->scenePos() - pressScenePos;
    const qreal g = gridSize;
    const auto onGrid = [g](qreal value) { return roundHalfAway(value / g) * g; };
    qreal x = pressPos.x();
    qreal y = pressPos.y();
    qreal width = pressSize.width();
    qreal height = pressSize.height();
    if (activeHandle & RightEdge)
        width = std::max(onGrid(pressPos.x() + pressSize.width() + d.x()) - pressPos.x(), minimumWidth());
    if (activeHandle & BottomEdge)
        height = std::max(onGrid(pressPos.y() + pressSize.height() + d.y()) - pressPos.y(), minimumHeight());
    if (activeHandle & LeftEdge) {
        const qreal right = pressPos.x() + pressSize.width();
        x = std::min(onGrid(pressPos.x() + d.x()), right - minimumWidth());
        width = right - x;
    }
    if (activeHandle & TopEdge) {
        const qreal bottom = pressPos.y() + pressSize.height();
        y = std::min(onGrid(pressPos.y() + d.y()), bottom - minimumHeight());
        height = bottom - y;
    }
    setPos(x, y);
    setSize(QSizeF(width, height), true);
    event->accept();
}

void CanvasItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    const int handle = activeHandle;
    activeHandle = 0;
    if (handle != 0) {
        event->accept();
        if (moved) {
            if (parentContainer)
                parentContainer->relayoutChildren();
            Q_EMIT changed(this, true);
        }
    } else {
        QGraphicsObject::mouseReleaseEvent(event);
        if (moved) {
            if (parentContainer)
                parentContainer->relayoutChildren();
            Q_EMIT changed(this, false);
        } else if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && isTabWidget()) {
            if (const auto *tabs = dynamic_cast<const TabContainerWidget *>(hostedWidget())) {
                const QPoint at(int(roundHalfAway(event->pos().x())), int(roundHalfAway(event->pos().y())));
                const int page = tabs->navigationPageAt(at);
                if (page >= 0)
                    setEditorPage(page);
            }
        }
    }
    moved = false;
}

void CanvasItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    switch (handleAt(event->pos())) {
    case LeftEdge:
    case RightEdge:
        setCursor(Qt::SizeHorCursor);
        break;
    case TopEdge:
    case BottomEdge:
        setCursor(Qt::SizeVerCursor);
        break;
    case LeftEdge | TopEdge:
    case RightEdge | BottomEdge:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case RightEdge | TopEdge:
    case LeftEdge | BottomEdge:
        setCursor(Qt::SizeBDiagCursor);
        break;
    default:
        setCursor((flags() & ItemIsMovable) ? Qt::SizeAllCursor : Qt::ArrowCursor);
        break;
    }
    QGraphicsObject::hoverMoveEvent(event);
}

void CanvasItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    unsetCursor();
    QGraphicsObject::hoverLeaveEvent(event);
}

// ---- Painting ----

void CanvasItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    if (!m_hostedWidget) {
        // First exposure. The pass painting this item listed its items before the proxy existed,
        // so the proxy is drawn here, behind the rest of the item as it always is.
        buildWidget();
        // A widget built at once would have laid out its children by now, in the event loop, after
        // the scene's tables or edits reached it; this one does so before it is drawn.
        settleWidget();
        painter->save();
        m_widgetProxy->paint(painter, option, widget);
        painter->restore();
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
    const qreal w = itemSize.width();
    const qreal h = itemSize.height();
    if (dropHighlight) {
        painter->setPen(QPen(kAccent, 2, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
        QColor fill = kAccent;
        fill.setAlpha(25);
        painter->setBrush(fill);
        painter->drawRect(QRectF(1, 1, w - 2, h - 2));
    }
    if (!isSelected())
        return;
    painter->setPen(QPen(kAccent, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(0, 0, w, h));
    if (!meta->resizable)
        return;
    painter->setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(kAccent);
    for (const auto &handle : handleRects())
        painter->drawRect(handle.second);
}

} // namespace tmsl
