#include "studio/preview_page.h"

#include "comm/comm_hub.h"
#include "comm/latest_reading.h"
#include "comm/link.h"
#include "core/text/same_text.h"
#include "core/text/translation.h"
#include "designer/notice/show_info_bar.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "runtime/widget_layer_host.h"
#include "widgets/project_data_view.h"
#include "widgets/views/periodic_task_view.h"

#include "kit/button/button.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/scroll/scroll_area.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QVBoxLayout>

#include <utility>

namespace tmsl {

namespace {

const QString kLineParser = QStringLiteral("line");

bool hasDataPoints(const Project &project)
{
    return !project.logic.value(QLatin1String("points")).toArray().isEmpty();
}

// A record of other keys than the held one, mostly the first of a read: taken whole, out of the
// short loop below.
Q_DECL_COLD_FUNCTION Q_NEVER_INLINE void takeWhole(Message &held, const Message &record)
{
    held = record;
}

// A read's records mostly have the keys of the one before: their values are written over the held
// record, which keeps its keys and their index. Numbers, what line records mostly carry, are copied
// as they lie; a copy of a variant destroys and remakes it through its meta type. Every record of a
// read comes here, so nothing here calls out of line for them.
void keepLatest(Message &held, const Message &record)
{
    const qsizetype count = record.pairs.size();
    if (held.pairs.size() != count) {
        takeWhole(held, record);
        return;
    }
    const QtPrivate::QMetaTypeInterface *const real = QMetaType::fromType<double>().iface();
    const QtPrivate::QMetaTypeInterface *const integer = QMetaType::fromType<qlonglong>().iface();
    MessagePairs::value_type *heldField = held.pairs.data();
    const MessagePairs::value_type *latestField = record.pairs.constData();
    for (qsizetype i = 0; i < count; ++i) {
        // Other keys: the record is taken whole, over the values written so far.
        if (!sameText(heldField[i].first, latestField[i].first)) {
            takeWhole(held, record);
            return;
        }
        QVariant::Private &value = heldField[i].second.data_ptr();
        const QVariant::Private &latest = latestField[i].second.data_ptr();
        const QtPrivate::QMetaTypeInterface *type = latest.typeInterface();
        // A number held in place on both sides is its own bitwise copy.
        if ((type == real || type == integer) && !latest.is_shared && !value.is_shared
            && value.typeInterface() == type)
            value = latest;
        else
            heldField[i].second = latestField[i].second;
    }
}

} // namespace

PreviewPage::PreviewPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("previewPage"));

    m_runButton = new LumoraQt::PrimaryPushButton(this);
    m_exportButton = new LumoraQt::PushButton(LumoraQt::icon(LumoraQt::LumoraIcon::Application),
                                              translated("导出应用"), this);
    m_monitorButton = new LumoraQt::PushButton(translated("工程数据监视"), this);
    m_monitorButton->setObjectName(QStringLiteral("openProjectDataMonitor"));
    m_monitorButton->hide();
    m_statusLabel = new LumoraQt::CaptionLabel(this);

    // Created once without a parent; the scroll area takes it over.
    m_surface = new RuntimeSurface;
    // Displays and charts repaint many times a second over the widgets below them.
    m_layerHost = new WidgetLayerHost(m_surface);
    RuntimeContext *context = m_surface->context();
    m_tasksButton = createPeriodicTasksButton(context->periodicSender(), this);

    auto *tools = new QHBoxLayout;
    tools->addWidget(m_runButton);
    tools->addWidget(m_exportButton);
    tools->addWidget(m_monitorButton);
    tools->addWidget(m_tasksButton);
    tools->addSpacing(12);
    tools->addWidget(m_statusLabel);
    tools->addStretch();

    m_scrollArea = new LumoraQt::ScrollArea(this);
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setAlignment(Qt::AlignCenter);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->enableTransparentBackground(true);
    m_scrollArea->setWidget(m_surface);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(10);
    layout->addLayout(tools);
    layout->addWidget(m_scrollArea, 1);

    showStopped(translated("已停止"));

    connect(m_runButton, &QAbstractButton::clicked, this, [this] {
        if (m_running)
            stop();
        else
            start();
    });
    connect(m_exportButton, &QAbstractButton::clicked, this, &PreviewPage::exportRequested);
    connect(m_monitorButton, &QAbstractButton::clicked, this, [this] {
        openProjectDataMonitor(m_project.logic, m_surface->context()->projectData(), window());
    });
    connect(m_surface, &RuntimeSurface::notificationRequested, this, &PreviewPage::showNotification);
    connect(context, &RuntimeContext::receivePointRequested, this, &PreviewPage::receivePointRequested);

    // The surface, its context and its hub live as long as the page: connected once.
    CommHub *hub = context->hub();
    connect(hub, &CommHub::wireReceived, this, [this](const QByteArray &, const DataSource &source) {
        if (!source.endpoint.isEmpty())
            Q_EMIT endpointObserved(source.linkId, source.endpoint);
    });
    connect(hub, &CommHub::linksChanged, this, &PreviewPage::observeLinks);
    connect(hub, &CommHub::messageReceived, this, &PreviewPage::observeMessage);
}

PreviewPage::~PreviewPage()
{
    // The surface's clear reports closing links; without this it would reach a page that is no
    // longer one while its children are deleted.
    RuntimeContext *context = m_surface->context();
    disconnect(context->hub(), nullptr, this, nullptr);
    disconnect(context, nullptr, this, nullptr);
    disconnect(m_surface, nullptr, this, nullptr);
    m_layerHost->detach();
    delete m_scrollArea;
}

void PreviewPage::setProject(const Project &project)
{
    m_project = project;
    if (!m_running)
        m_surface->setFixedSize(m_project.canvasWidth, m_project.canvasHeight);
}

void PreviewPage::start()
{
    m_surface->build(m_project, true);
    m_layerHost->attach();
    m_running = true;
    m_runButton->setText(translated("停止预览"));
    m_runButton->setIcon(LumoraQt::icon(LumoraQt::LumoraIcon::Pause));
    m_statusLabel->setText(translated("运行中 · 用链路卡片连接设备"));
    m_monitorButton->setVisible(hasDataPoints(m_project));
}

void PreviewPage::stop()
{
    m_layerHost->detach();
    m_surface->clear();
    showStopped(translated("已停止"));
}

void PreviewPage::invalidate()
{
    if (!m_running)
        return;
    stop();
    m_statusLabel->setText(translated("设计已修改，预览已停止"));
}

void PreviewPage::showNotification(const QString &title, const QString &content, const QString &type, int durationMs)
{
    showInfoBar(window(), title, content, type, durationMs);
}

void PreviewPage::showStopped(const QString &status)
{
    m_running = false;
    m_runButton->setText(translated("运行预览"));
    m_runButton->setIcon(LumoraQt::icon(LumoraQt::LumoraIcon::Play));
    m_statusLabel->setText(status);
    m_monitorButton->hide();
}

void PreviewPage::observeLinks()
{
    // An empty route matches every link: each connected one, in the hub's order.
    for (Link *link : m_surface->context()->hub()->connectedLinks(DataRoute())) {
        const QString id = link->id();
        for (const QString &endpoint : link->sendEndpoints()) {
            if (!endpoint.isEmpty())
                Q_EMIT endpointObserved(id, endpoint);
        }
    }
}

void PreviewPage::observeMessage(const Message &message, const DataSource &source)
{
    if (source.isCan || source.fromModbusSlave || source.parsesModbus || source.linkId.isEmpty())
        return;
    // A read brings thousands of records a second; the design page keeps only the last one of a
    // connection, so a read passes on one. A connection's parser stays for the read.
    for (PendingSample &pending : m_pendingSamples) {
        if (sameText(pending.connectionId, source.linkId)) {
            keepLatest(pending.record, message);
            return;
        }
    }
    observeFirstOfRead(message, source);
}

void PreviewPage::observeFirstOfRead(const Message &message, const DataSource &source)
{
    const Link *link = m_surface->context()->hub()->sourceLink(source);
    if (!link || link->parserName() != kLineParser)
        return;
    const bool deferred = !m_pendingSamples.empty() || LatestReadingScope::defer(this, [](QObject *page) {
        static_cast<PreviewPage *>(page)->passSamplesOn();
    });
    if (deferred)
        m_pendingSamples.push_back(PendingSample{source.linkId, message});
    else
        Q_EMIT textSampleObserved(source.linkId, message);
}

void PreviewPage::passSamplesOn()
{
    const std::vector<PendingSample> samples = std::exchange(m_pendingSamples, {});
    for (const PendingSample &sample : samples)
        Q_EMIT textSampleObserved(sample.connectionId, sample.record);
}

} // namespace tmsl
