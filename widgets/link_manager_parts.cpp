/*
 * Builds the common part of a manager dialog in two steps. buildLinkManager creates the button row
 * and the table but puts neither into the dialog's layout; the caller then appends its own
 * buttons, and finishLinkManager closes the row and lays both out. The widgets belong to their Qt
 * parents, so LinkManagerParts only carries pointers and may be copied.
 */
#include "widgets/link_manager_parts.h"

#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace tmsl {

LinkManagerParts buildLinkManager(AppDialog *dialog, const QString &prefix, const QString &tableName,
                                  const QStringList &headers, const QList<int> &widths)
{
    LinkManagerParts parts;
    parts.buttonRow = new QWidget(dialog);
    parts.buttons = new QHBoxLayout(parts.buttonRow);
    parts.buttons->setContentsMargins(0, 0, 0, 0);
    parts.connectAll = new LumoraQt::PrimaryPushButton(translated("连接全部"), parts.buttonRow);
    parts.connectAll->setObjectName(prefix + QStringLiteral("ConnectAll"));
    parts.connectSelected = new LumoraQt::PushButton(parts.buttonRow);
    parts.connectSelected->setText(translated("连接所选"));
    parts.connectSelected->setObjectName(prefix + QStringLiteral("ConnectSelected"));
    parts.disconnectSelected = new LumoraQt::PushButton(parts.buttonRow);
    parts.disconnectSelected->setText(translated("断开所选"));
    parts.disconnectSelected->setObjectName(prefix + QStringLiteral("DisconnectSelected"));
    parts.buttons->addWidget(parts.connectAll);
    parts.buttons->addWidget(parts.connectSelected);
    parts.buttons->addWidget(parts.disconnectSelected);

    parts.table = new LumoraQt::TableWidget(dialog);
    parts.table->setObjectName(tableName);
    configureTablePanel(parts.table, 32);
    parts.table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    parts.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    enableHorizontalWheelScroll(parts.table);
    // Labels and widths apply only to columns that exist, so the count is set first.
    parts.table->setColumnCount(int(headers.size()));
    parts.table->setHorizontalHeaderLabels(headers);
    QHeaderView *header = parts.table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    // The list may be shorter than headers: a column without an entry keeps the default width.
    for (int column = 0; column < widths.size(); ++column)
        parts.table->setColumnWidth(column, widths.at(column));
    return parts;
}

void finishLinkManager(AppDialog *dialog, const LinkManagerParts &parts, FieldHelpTopic topic)
{
    // The stretch follows the caller's buttons and pushes the help button to the far end; a button
    // added afterwards would land beyond it.
    parts.buttons->addStretch(1);
    if (QWidget *help = createFieldHelpButton(topic, parts.buttonRow))
        parts.buttons->addWidget(help);
    dialog->viewLayout()->addWidget(parts.buttonRow);
    dialog->viewLayout()->addWidget(parts.table, 1);
}

} // namespace tmsl
