#pragma once

#include "comm/modbus/modbus_blocks.h"
#include "comm/modbus/modbus_master.h"
#include "core/text/kept_translation.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>

class QTimer;

namespace tmsl {

class Link;
class RuntimeContext;

// Reads, at their periods, the registers and bits the running project's Modbus bindings need, on
// every connected link that acts as a Modbus master. Connection cards register their links and
// polling settings; the context switches it on and off. GUI thread only.
class ModbusPoller : public QObject {
    Q_OBJECT
public:
    // The polling settings of one connection card.
    struct Settings {
        int periodMs = 500;
        int timeoutMs = 1000;
        int defaultSlave = 1;
        // The largest unread gap bridged inside one block; none for the planner's own limits.
        std::optional<int> registerGapLimit;

        friend bool operator==(const Settings &, const Settings &) = default;
    };

    // One registered card; the card object is an identity only and is never dereferenced.
    struct LinkCard {
        const QObject *card = nullptr;
        QPointer<Link> link;
        Settings settings;
    };

    // The polling state of one endpoint's master. Shared: a pending request's callback holds a weak
    // reference, so a result for a dropped channel finds nothing.
    struct Channel {
        QPointer<Link> link;
        QPointer<ModbusMaster> master;
        // Empty for the link's default endpoint.
        QString endpoint;
        // Those of the link's card, copied anew in every poll cycle.
        Settings settings;
        // In planning order: slave, function, start.
        QList<ModbusBlock> blocks;
        // Run-clock ms, one per block; 0 means now.
        QList<qint64> dueTimes;
        // The same times with their block indexes, in order: a cycle finds the block to read among
        // the first entries instead of scanning every block. Sorted in a deque: the block read
        // mostly leaves from the front and comes back at the back, which a tree rebalanced twice.
        std::deque<std::pair<qint64, int>> dueOrder;
        // Results since the plan or the last completed cycle, one slot per block. A read that
        // succeeded keeps only its ok: the status needs nothing else of it. A failed block's first
        // failure of the cycle is kept whole in cycleFailures, under the block's index: a slot
        // that could hold a whole result made every read write one into a cold slot of its own.
        enum class CycleResult : quint8 { Missing, Ok, Failed };
        QList<CycleResult> cycleResults;
        QHash<int, ModbusResult> cycleFailures;
        // How many slots of cycleResults hold a result, so that a read need not walk them all.
        qsizetype cycleResultCount = 0;
        QString status;
        // One line per block, or the status when there are none.
        QString detail;
        // Raised with every plan change; results of older generations do not count for the status.
        int generation = 0;
        // The generation whose blocks detail lists, so that a finished cycle does not list them anew.
        int describedGeneration = -1;
        // The shortest period of the blocks, at least 1; INT_MAX without blocks.
        int shortestBlockPeriodMs = std::numeric_limits<int>::max();
        // What the last plan was made from, so that a cycle with the same inputs keeps the plan
        // without planning anew. Kept only when the plan read no parameter and no local slave.
        bool planReusable = false;
        QList<ModbusNeed> plannedNeeds;
        Settings plannedSettings;
        DataSource plannedSource;
        bool plannedAddressed = false;
    };

    // The context hands it the changed values of its project data (takeValues).
    explicit ModbusPoller(RuntimeContext *context);

    // The values a pass of the project data changed, as valuesChanged reports them: a watched
    // parameter among them makes the poller poll soon.
    void takeValues(const Message &values);

    // Registers the card, or updates its link and settings, then polls.
    void setLinkCard(const QObject *card, Link *link, const Settings &settings);
    // Forgets every entry of the card, keeping the others in order, then polls.
    void removeLinkCard(const QObject *card);
    // Starts or halts polling; nothing when the value does not change.
    void setActive(bool active);
    // Halts, deactivates and forgets every card and both overall texts.
    void reset();

    // With a link: the settings of the first card whose live link is that link. Without: those of
    // the first card whose link is alive, connected and a Modbus master. Defaults when none fits.
    Settings settings(const Link *link) const;

    // The status lines of the link's channels, an endpoint before each only when the link has
    // several; the overall status for a null link.
    QString status(const Link *link) const;
    // The detail lines of the link's channels; the overall tool tip for a null link.
    QString toolTip(const Link *link) const;

    bool isActive() const { return m_active; }
    // True when the last poll cycle found no master to poll.
    bool waitingForConnection() const { return m_waiting; }
    const QList<LinkCard> &linkCards() const { return m_cards; }

Q_SIGNALS:
    void statusChanged(const QString &status, const QString &toolTip);

private:
    void poll();
    // Runs a cycle now, or right after the one that is running.
    void pollSoon();
    void replan(Channel &channel, const QList<ModbusNeed> &needs);
    void blockDone(Channel &channel, int index, int generation, const ModbusResult &result);
    void describe(Channel &channel, const QString &status);
    // masters: those of this cycle, which are exactly the keys of m_channels.
    void updateStatus(std::span<const ModbusMaster *const> masters);
    // Keeps and announces the overall texts when they differ from the last ones.
    void publishStatus(const QString &status, const QString &toolTip);
    void halt();
    // The endpoints of the link polled in this cycle (from m_neededRoutes), first occurrence kept.
    QStringList pollEndpoints(Link &link) const;
    // Issues the block's read; a refused request completes at once as failed.
    void issue(const std::shared_ptr<Channel> &channel, int index, qint64 now);
    QList<const Channel *> channelsOf(const Link *link) const;

    RuntimeContext *m_context = nullptr;
    QTimer *m_repeatTimer = nullptr;
    QTimer *m_singleShotTimer = nullptr;
    // When the single-shot timer is due, and whether the running cycle started it (a cycle asked
    // for while one runs): such a timer stays as it is.
    QDeadlineTimer m_singleShotDue;
    bool m_singleShotFromThisCycle = false;
    QList<LinkCard> m_cards;
    bool m_active = false;
    bool m_waiting = false;
    QString m_status;
    QString m_toolTip;
    // Asked for at every cycle without a Modbus link, and at each connect of a card of many targets.
    KeptTranslation m_waitingText{[] { return tr("等待连接"); }};
    QHash<ModbusMaster *, std::shared_ptr<Channel>> m_channels;
    QSet<QString> m_watchedParameters;
    // The needs m_watchedParameters and m_neededRoutes were taken from: the context hands out the
    // same shared list while the needs stay the same, and every read starts a cycle.
    QList<ModbusNeed> m_scannedNeeds;
    bool m_scanned = false;
    // The distinct routes with an endpoint of the visible needs, in the order of their first need.
    QList<DataRoute> m_neededRoutes;
    // The connected links of the running cycle, kept between cycles for its block: only poll fills
    // it, and never while it runs.
    QList<Link *> m_cycleLinks;
    bool m_polling = false;
};

} // namespace tmsl
