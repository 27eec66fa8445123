#include "runtime/runtime_surface.h"

#include "comm/comm_hub.h"
#include "core/catalog/widget_properties.h"
#include "core/logic/binding.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "runtime/child_geometry_keeper.h"
#include "runtime/hmi_widget.h"
#include "runtime/hmi_widget_factory.h"
#include "runtime/runtime_context.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QPainter>

#include <cmath>

namespace tmsl {

namespace {

// A stored coordinate or extent as int, truncated toward zero. Values outside what a widget can
// take (or not numbers at all) are clamped rather than converted, which would be undefined.
int surfaceGeometryInt(const QJsonValue &value, int fallback, int lowest)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return fallback;
    return int(std::clamp(std::trunc(number), double(lowest), double(QWIDGETSIZE_MAX)));
}

// Qt merges a posted layout request into one already queued for the same widget by walking the
// thread's whole queue, and until the event loop runs a build fills that queue with a polish
// request per widget: thousands of widgets made building quadratic. A widget left unshown needs
// neither request: a layout request activates nothing in a widget that is not visible, and its
// show polishes it and activates its layout anyway.
void dropPolishAndLayoutRequests(QWidget *widget)
{
    const auto drop = [](QObject *target) {
        QCoreApplication::removePostedEvents(target, QEvent::LayoutRequest);
        QCoreApplication::removePostedEvents(target, QEvent::PolishRequest);
    };
    drop(widget);
    for (QWidget *child : widget->findChildren<QWidget *>())
        drop(child);
}

} // namespace

RuntimeSurface::RuntimeSurface(QWidget *parent) : QWidget(parent)
{
    m_context = new RuntimeContext(this);
    connect(m_context, &RuntimeContext::notificationRequested, this, &RuntimeSurface::notificationRequested);
    connect(LumoraQt::ThemeManager::instance(), &LumoraQt::ThemeManager::effectiveThemeChanged, this,
            [this] { update(); });
}

RuntimeSurface::~RuntimeSurface()
{
    clear();
}

void RuntimeSurface::build(const Project &project, bool live)
{
    if (m_clearing) {
        const bool alreadyQueued = m_queuedBuild.has_value();
        m_queuedBuild = QueuedBuild{project, live};
        if (!alreadyQueued)
            QMetaObject::invokeMethod(this, &RuntimeSurface::runQueuedBuild, Qt::QueuedConnection);
        return;
    }

    // 1.
    clear();
    // 2.
    m_assetFolder = project.assetBaseDir();
    // 3.
    m_context->setBitProfiles(project.bitProfiles);
    Q_EMIT m_context->bitProfilesChanged();
    // 4.
    if (live) {
        m_context->configureData(project);
        QJsonObject hubProject = project.serial;
        hubProject.insert(QStringLiteral("parser"), project.parserType());
        hubProject.insert(QStringLiteral("parserConfig"), project.parserConfig());
        m_context->hub()->configure(hubProject);
    }
    // 5.
    setFixedSize(project.canvasWidth, project.canvasHeight);
    // 6. Nothing registers or withdraws a resource while the widgets are made, so the kit finds
    // each family's sheet once for them all.
    {
        const LumoraQt::SheetLookupBatch sheets;
        for (const QJsonValue &node : project.widgets)
            buildWidget(node.toObject(), nullptr, project.enumTables);
    }
    // 7.
    if (live) {
        for (const QPointer<HmiWidget> &widget : std::as_const(m_widgets)) {
            if (widget)
                widget->attach(m_context);
        }
        m_context->setActive(true);
    }
}

void RuntimeSurface::runQueuedBuild()
{
    if (!m_queuedBuild)
        return;
    if (m_clearing) {
        // Still inside the clear that queued it (its flush runs the event loop): wait for the end.
        QMetaObject::invokeMethod(this, &RuntimeSurface::runQueuedBuild, Qt::QueuedConnection);
        return;
    }
    const QueuedBuild queued = std::move(*m_queuedBuild);
    m_queuedBuild.reset();
    build(queued.project, queued.live);
}

void RuntimeSurface::buildWidget(const QJsonObject &node, HmiWidget *parent, const QJsonObject &enumTables)
{
    // 1. Built with the tables already, a table-driven choice is made once; step 2 then finds
    // nothing changed.
    const QString type = node.value(QStringLiteral("type")).toString();
    HmiWidget *widget = nullptr;
    {
        const HmiWidgetTablesScope tables(enumTables);
        widget = createHmiWidget(type, node.value(QStringLiteral("properties")).toObject(), nullptr, m_assetFolder);
    }
    if (!widget)
        return;
    // 2.
    widget->setEnumTables(enumTables);
    // 3.
    const QJsonObject geometry = node.value(QStringLiteral("geometry")).toObject();
    const int width = surfaceGeometryInt(geometry.value(QStringLiteral("w")), widget->width(), 0);
    const int height = surfaceGeometryInt(geometry.value(QStringLiteral("h")), widget->height(), 0);
    const QSize size = widget->sizeForGeometry(QSize(width, height));
    const int x = surfaceGeometryInt(geometry.value(QStringLiteral("x")), 0, -QWIDGETSIZE_MAX);
    const int y = surfaceGeometryInt(geometry.value(QStringLiteral("y")), 0, -QWIDGETSIZE_MAX);
    const QRect rect(QPoint(x, y), size);
    // 4.
    if (parent) {
        QWidget *host = parent->childHost(node.value(QStringLiteral("tabIndex")).toInt(0));
        ChildGeometryKeeper::of(parent)->place(widget, host ? host : parent, rect);
    } else {
        widget->setParent(this);
        widget->setGeometry(rect);
    }
    // 5.
    if (m_showsBuiltWidgets)
        widget->show();
    m_widgets.append(widget);
    // 6.
    m_context->registerWidget(node.value(QStringLiteral("id")).toString(), widget);
    // 7.
    if (widgetReadsStoredBinding(widget->meta(), widget->properties())) {
        if (std::optional<BindingEntry> binding = BindingEntry::fromWidget(node))
            m_context->addBinding(std::move(*binding));
    }
    // 8. The widget may be gone when a child's build ran the event loop; its children go with it.
    const QPointer<HmiWidget> guard(widget);
    for (const QJsonValue &child : node.value(QStringLiteral("children")).toArray()) {
        if (!guard)
            return;
        buildWidget(child.toObject(), widget, enumTables);
    }
    if (!m_showsBuiltWidgets && !parent && guard)
        dropPolishAndLayoutRequests(widget);
}

void RuntimeSurface::clear()
{
    if (m_clearing)
        return;
    m_clearing = true;

    // 1. Guarded copies: a release may run code that deletes widgets.
    const QList<QPointer<HmiWidget>> widgets = m_widgets;
    for (const QPointer<HmiWidget> &widget : widgets) {
        if (widget)
            widget->finishMomentaryRelease();
    }
    // 2. and 3.
    m_context->setActive(false);
    m_context->flushPendingWrites();
    // 4.
    for (const QPointer<HmiWidget> &widget : widgets) {
        if (widget)
            widget->detach();
    }
    // 5.
    m_context->hub()->disconnectAll();
    // 6. Only after the flush loop, so no widget goes while one of its signals may still run.
    for (const QPointer<HmiWidget> &widget : std::as_const(m_widgets)) {
        if (widget && widget->parentWidget() == this)
            delete widget.data();
    }
    // 7. and 8. Released rather than cleared: the guarded copy still shares the list, and a clear
    // would give it a fresh buffer as large as the old one.
    m_widgets = {};
    m_context->clear();

    m_clearing = false;
}

QList<HmiWidget *> RuntimeSurface::widgets() const
{
    QList<HmiWidget *> living;
    living.reserve(m_widgets.size());
    for (const QPointer<HmiWidget> &widget : m_widgets) {
        if (widget)
            living.append(widget.data());
    }
    return living;
}

void RuntimeSurface::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), isDarkTheme() ? QColor(0x2B, 0x2B, 0x2B) : QColor(0xFB, 0xFB, 0xFB));
}

} // namespace tmsl
