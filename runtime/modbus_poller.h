#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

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

    explicit ModbusPoller(RuntimeContext *context);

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

    bool isActive() const { return m_active; }
    bool waitingForConnection() const { return m_waiting; }
    const QList<LinkCard> &linkCards() const { return m_cards; }

Q_SIGNALS:
    void statusChanged(const QString &status, const QString &toolTip);

private:
    void poll();
    void halt();

    RuntimeContext *m_context = nullptr;
    QTimer *m_repeatTimer = nullptr;
    QTimer *m_singleShotTimer = nullptr;
    QList<LinkCard> m_cards;
    bool m_active = false;
    bool m_waiting = false;
    QString m_status;
    QString m_toolTip;
    bool m_polling = false;
};

} // namespace tmsl
