/*
 * Listens to the signals of one link and writes them down as text, so that a test can compare a
 * whole sequence of emissions with a list of strings. The constructor's lambdas format the payload
 * with the two text() overloads and hand it to add(), which extends events and sources by one
 * entry each. The text() functions are static and keep no state, so other recorders can use them
 * without an instance.
 */
#pragma once

// Records every signal of a Link as one line of text, in emission order, with the source of each.

#include "comm/link.h"

#include <QObject>
#include <QRegularExpression>
#include <QStringList>

class LinkRecorder : public QObject {
public:
    // The link must not be null. Emissions made before construction are missing from the lists, so
    // create the recorder before opening or feeding the link.
    explicit LinkRecorder(tmsl::Link *link, QObject *parent = nullptr) : QObject(parent)
    {
        using tmsl::DataSource;
        using tmsl::Link;
        using tmsl::Message;
        connect(link, &Link::connectedChanged, this,
                [this](bool connected) { add(QStringLiteral("connected:%1").arg(connected), {}); });
        connect(link, &Link::canSendChanged, this, [this] { add(QStringLiteral("canSend"), {}); });
        connect(link, &Link::messageReceived, this, [this](const Message &message, const DataSource &source) {
            add(QStringLiteral("message:") + text(message), source);
        });
        connect(link, &Link::rawReceived, this, [this](const QByteArray &bytes, const DataSource &source) {
            add(QStringLiteral("raw:") + text(bytes), source);
        });
        connect(link, &Link::unitReceived, this,
                [this](const QByteArray &bytes, const Message &message, const DataSource &source) {
                    add(QStringLiteral("unit:") + text(bytes) + u'|' + text(message), source);
                });
        connect(link, &Link::wireReceived, this, [this](const QByteArray &bytes, const DataSource &source) {
            add(QStringLiteral("wire:") + text(bytes), source);
        });
        connect(link, &Link::frameRejected, this, [this](const tmsl::FrameNotice &notice, const DataSource &source) {
            // The bytes are appended after arg() has run, so a percent sign in them cannot be
            // taken for a placeholder.
            add(QStringLiteral("rejected:%1:").arg(notice.kind) + text(notice.bytes), source);
        });
        connect(link, &Link::bytesSent, this, [this](const QByteArray &bytes, const DataSource &source) {
            // The endpoint is part of the text, so one comparison checks both content and target:
            // "sent:AB@peer". An empty endpoint still leaves the "@" at the end.
            add(QStringLiteral("sent:") + text(bytes) + u'@' + source.endpoint, source);
        });
        connect(link, &Link::streamClosed, this,
                [this](const DataSource &source) { add(QStringLiteral("closed:") + source.endpoint, source); });
        // Errors, warnings and infos arrive with an endpoint string and no DataSource, so the
        // endpoint is kept in the text and the entry in sources is a default one.
        connect(link, &Link::errorOccurred, this, [this](const QString &message, const QString &endpoint) {
            add(QStringLiteral("error:") + message + u'@' + endpoint, {});
        });
        connect(link, &Link::warningMessage, this, [this](const QString &message, const QString &endpoint) {
            add(QStringLiteral("warning:") + message + u'@' + endpoint, {});
        });
        connect(link, &Link::infoMessage, this, [this](const QString &message, const QString &endpoint) {
            add(QStringLiteral("info:") + message + u'@' + endpoint, {});
        });
    }

    // Printable ASCII as it is (a line end as "\n"); anything else as spaced upper-case hex.
    static QString text(const QByteArray &bytes)
    {
        for (const char c : bytes) {
            // Bytes from 0x80 up are caught whether char is signed (negative, so below 0x20) or
            // unsigned (above 0x7E). A single such byte switches the whole array to hex, and a
            // carriage return counts as one: "A\r" becomes "41 0D".
            if ((c < 0x20 || c > 0x7E) && c != '\n')
                return QString::fromLatin1(bytes.toHex(' ').toUpper());
        }
        return QString::fromLatin1(bytes).replace(u'\n', QStringLiteral("\\n"));
    }
    // "key=value" pairs joined by ";".
    static QString text(const tmsl::Message &message)
    {
        // Pairs keep the order in which message.pairs yields them, so order matters in a
        // comparison; a message without pairs gives an empty string.
        QStringList pairs;
        for (const auto &[key, value] : message.pairs)
            pairs.append(key + u'=' + value.toString());
        return pairs.join(u';');
    }

    // Events whose text starts with the prefix.
    QStringList only(const QString &prefix) const { return events.filter(QRegularExpression(u'^' + QRegularExpression::escape(prefix))); }

    // To find the source of an event, use its index in this full list: only() returns the matching
    // texts without their positions.
    QStringList events;
    QList<tmsl::DataSource> sources;

private:
    void add(const QString &event, const tmsl::DataSource &source)
    {
        events.append(event);
        sources.append(source);
    }
};
