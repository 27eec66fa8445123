// What the connection managers (TCP targets, CAN channels) build alike: the action row with the
// three connect buttons and the table of rows.
#pragma once

#include "widgets/field_help.h"

#include <QList>
#include <QString>
#include <QStringList>

class QHBoxLayout;
class QWidget;

namespace LumoraQt {
class PrimaryPushButton;
class PushButton;
class TableWidget;
} // namespace LumoraQt

namespace tmsl {

class AppDialog;

struct LinkManagerParts {
    QWidget *buttonRow = nullptr;
    QHBoxLayout *buttons = nullptr;
    LumoraQt::PrimaryPushButton *connectAll = nullptr;
    LumoraQt::PushButton *connectSelected = nullptr;
    LumoraQt::PushButton *disconnectSelected = nullptr;
    LumoraQt::TableWidget *table = nullptr;
};

// The action row and the table of a manager dialog. Object names start with prefix ("tcp" gives
// "tcpConnectAll"); the table, named tableName, has one column per header, the widths of all but
// the last (which stretches). The caller adds its own buttons to `buttons`, then finishes.
LinkManagerParts buildLinkManager(AppDialog *dialog, const QString &prefix, const QString &tableName,
                                  const QStringList &headers, const QList<int> &widths);
// Ends the action row with a stretch and the help button of the topic, and puts the row and the
// table into the dialog.
void finishLinkManager(AppDialog *dialog, const LinkManagerParts &parts, FieldHelpTopic topic);

} // namespace tmsl
