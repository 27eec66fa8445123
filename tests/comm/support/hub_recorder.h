/*
 * Connects a lambda to each hub signal named in the constructor and turns an emission into text
 * that starts with a short name for the signal, followed by its payload if it has one. The lambdas
 * all end in add(), which appends the text to events and the source to sources, so both lists
 * share one index. Bytes and messages are formatted by LinkRecorder::text(), which gives hub and
 * link tests the same notation. A test creates the recorder before the action it observes, then
 * compares the lists, and can call clear() between steps.
 */
#pragma once

// Records every signal of a CommHub as one line of text, in emission order, with the source of each.

#include "comm/comm_hub.h"
#include "tests/comm/support/link_recorder.h"

#include <QObject>
#include <QStringList>

class HubRecorder : public QObject {
public:
    // The hub must not be null, and signals emitted before this runs are not seen. Passing this as
    // the context ends the connections when the recorder is destroyed, so no lambda reaches freed
    // lists; it also delays an emission from another thread until the recorder's event loop runs.
    explicit HubRecorder(tmsl::CommHub *hub, QObject *parent = nullptr) : QObject(parent)
    {
        using tmsl::CommHub;
        using tmsl::DataSource;
        using tmsl::Message;
        connect(hub, &CommHub::messageReceived, this, [this](const Message &message, const DataSource &source) {
            add(QStringLiteral("message:") + LinkRecorder::text(message), source);
        });
        connect(hub, &CommHub::rawReceived, this, [this](const QByteArray &bytes, const DataSource &source) {
            add(QStringLiteral("raw:") + LinkRecorder::text(bytes), source);
        });
        connect(hub, &CommHub::unitReceived, this,
                [this](const QByteArray &bytes, const Message &message, const DataSource &source) {
                    // The bar separates the raw unit from its decoded form: bytes "AB" with the
                    // single pair t=1 give "unit:AB|t=1".
                    add(QStringLiteral("unit:") + LinkRecorder::text(bytes) + u'|' + LinkRecorder::text(message),
                        source);
                });
        connect(hub, &CommHub::wireReceived, this, [this](const QByteArray &bytes, const DataSource &source) {
            add(QStringLiteral("wire:") + LinkRecorder::text(bytes), source);
        });
        connect(hub, &CommHub::frameRejected, this, [this](const tmsl::FrameNotice &notice, const DataSource &source) {
            // Takes just the bytes of the notice; LinkRecorder also writes the kind, so the two
            // texts differ for the same rejection.
            add(QStringLiteral("rejected:") + LinkRecorder::text(notice.bytes), source);
        });
        connect(hub, &CommHub::bytesSent, this, [this](const QByteArray &bytes, const DataSource &source) {
            add(QStringLiteral("sent:") + LinkRecorder::text(bytes), source);
        });
        connect(hub, &CommHub::streamClosed, this, [this](const DataSource &source, tmsl::Link *link) {
            // A null link is accepted and recorded as "closed:null".
            add(QStringLiteral("closed:") + (link ? link->id() : QStringLiteral("null")), source);
        });
        connect(hub, &CommHub::linkConnected, this, [this](const QString &description, const DataSource &source) {
            add(QStringLiteral("connected:") + description, source);
        });
        connect(hub, &CommHub::linkDisconnected, this, [this](const QString &description, const DataSource &source) {
            add(QStringLiteral("disconnected:") + description, source);
        });
        connect(hub, &CommHub::linkError, this,
                [this](const QString &message, const DataSource &source) { add(QStringLiteral("error:") + message, source); });
        connect(hub, &CommHub::linkWarning, this, [this](const QString &message, const DataSource &source) {
            add(QStringLiteral("warning:") + message, source);
        });
        connect(hub, &CommHub::linkInfo, this,
                [this](const QString &message, const DataSource &source) { add(QStringLiteral("info:") + message, source); });
        // The bool is formatted as a number, so the texts to expect are "state:1" and "state:0".
        connect(hub, &CommHub::connectionStateChanged, this,
                [this](bool any) { add(QStringLiteral("state:%1").arg(any), {}); });
        connect(hub, &CommHub::linksChanged, this, [this] { add(QStringLiteral("links"), {}); });
        connect(hub, &CommHub::slaveLog, this, [this](const QString &text, const QString &level, const DataSource &source) {
            // The level comes first in the text although the signal passes it second. Both go into
            // one arg() call, which fills the places in a single pass, so a "%1" inside the log
            // text stays as it is.
            add(QStringLiteral("slaveLog:%1|%2").arg(level, text), source);
        });
        connect(hub, &CommHub::slavesChanged, this, [this] { add(QStringLiteral("slaves"), {}); });
        connect(hub, &CommHub::canLinkConnected, this,
                [this](tmsl::CanLink *link) { add(QStringLiteral("canConnected:") + link->id(), {}); });
        connect(hub, &CommHub::canFrames, this,
                [this](tmsl::CanLink *link, const QList<tmsl::CanFrame> &frames, bool sent, const DataSource &source) {
                    // One event per batch, holding the number of frames and not their content:
                    // three received frames on link "can0" give "canFrames:can0|3|0", and the last
                    // digit is 1 for sent ones.
                    add(QStringLiteral("canFrames:%1|%2|%3").arg(link->id()).arg(frames.size()).arg(sent), source);
                });
        connect(hub, &CommHub::canFrameDecoded, this,
                [this](const tmsl::CanFrame &, const Message &message, const DataSource &source) {
                    add(QStringLiteral("canDecoded:") + LinkRecorder::text(message), source);
                });
        connect(hub, &CommHub::canPeriodicResult, this, [this](quint64 task, tmsl::SendStatus status, const QString &error) {
            // The status appears as its enumerator's number, so reordering the enum changes the
            // expected texts. An empty error leaves the closing bar: "periodic:7|0|".
            add(QStringLiteral("periodic:%1|%2|%3").arg(task).arg(int(status)).arg(error), {});
        });
        connect(hub, &CommHub::canLegacyCyclesChanged, this, [this] { add(QStringLiteral("legacyCycles"), {}); });
    }

    // Both lists are emptied together to keep their indexes matched; the connections stay, so
    // recording goes on from index 0.
    void clear()
    {
        events.clear();
        sources.clear();
    }

    QStringList events;
    // Entry i belongs to events[i]; signals that carry no source leave a default-constructed
    // DataSource here, which keeps the positions aligned.
    QList<tmsl::DataSource> sources;

private:
    void add(const QString &event, const tmsl::DataSource &source)
    {
        events.append(event);
        sources.append(source);
    }
};
