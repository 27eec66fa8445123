#pragma once

// What the tests of the frame previews, their dialogs and the send frame fields share: template
// field rows, data sources, Modbus answers and a window to open the dialogs over.

#include "core/protocol/data_source.h"
#include "core/protocol/message.h"
#include "core/text/hex_text.h"
#include "runtime/app_dialog.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tmsl::test {

// One field row of a template's "fields"; the byte order only when given.
inline QJsonArray frameField(const QString &name, int offset, int size, const QString &type, const QString &order = {})
{
    QJsonArray out{name, offset, size, type};
    if (!order.isEmpty())
        out.append(order);
    return out;
}

// A source of the link and sub-channel, with nothing else set.
inline DataSource previewSourceOf(const QString &linkId, const QString &endpoint = {})
{
    DataSource source;
    source.linkId = linkId;
    source.endpoint = endpoint;
    return source;
}

// The bytes of hex digits; empty when they are no valid hex.
inline QByteArray hexBytes(const char *text)
{
    return parseHexOrEmpty(QString::fromLatin1(text));
}

// "start" (when not negative) and the given area keys, as the Modbus parser decodes a paired
// answer.
inline Message answerMessage(int start, const QStringList &keys)
{
    Message message;
    if (start >= 0)
        message.insert(QStringLiteral("start"), start);
    for (const QString &key : keys)
        message.insert(key, 0);
    return message;
}

// A window to parent the dialogs on; each test opens one dialog on a fresh host.
class PreviewHost {
public:
    PreviewHost()
    {
        window.resize(1200, 800);
        window.show();
    }

    template <typename T = AppDialog>
    T *dialog(const char *name) const
    {
        return window.findChild<T *>(QString::fromLatin1(name));
    }

    QWidget window;
};

} // namespace tmsl::test
