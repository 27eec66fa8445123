// The connection manager of a TCP card with a target list: every target's address, state and
// failure reason, connecting and disconnecting them, and address edits for the current run only.
#pragma once

#include "runtime/app_dialog.h"

#include <QPointer>

class QWidget;

namespace LumoraQt {
class PrimaryPushButton;
class PushButton;
class TableWidget;
} // namespace LumoraQt

namespace tmsl {

class TcpConfigCardWidget;

class ConnectionsDialog : public AppDialog {
    Q_OBJECT
public:
    // One row per target the card uses now; the row count stays as it is while the manager lives.
    ConnectionsDialog(TcpConfigCardWidget *card, QWidget *parent);
    ~ConnectionsDialog() override;

    // The row's address (with the project's in the tool tip when they differ), state and failure
    // reason; nothing for a row outside the table or the card's lists, or once the card is gone.
    void refreshRow(int row);
    // Enables the actions for the selection: connect while something selected is idle or failed,
    // disconnect while something selected is busy, edit while all selected are disconnected.
    void updateActions();
    // Opens the address editor of the selected rows when they may be edited.
    void editAddresses();
    // Closes once: the editor (unapplied) with it, every later handler does nothing.
    void done(int result) override;

    // The editor while it is open.
    AppDialog *openAddressEditor() const { return addressEditor; }

private:
    QList<int> selectedRows() const;
    void connectRows(const QList<int> &rows, bool connect);
    bool applyAddresses(const QList<int> &rows);

    QPointer<TcpConfigCardWidget> card;
    QWidget *buttonRow = nullptr;
    LumoraQt::TableWidget *table = nullptr;
    LumoraQt::PrimaryPushButton *connectAllButton = nullptr;
    LumoraQt::PushButton *connectSelectedButton = nullptr;
    LumoraQt::PushButton *disconnectSelectedButton = nullptr;
    LumoraQt::PushButton *editAddressesButton = nullptr;
    QPointer<AppDialog> addressEditor;
    bool closing = false;
};

// The manager of card (not null) over its visible window, shown without blocking; the card keeps
// the returned dialog.
ConnectionsDialog *openTcpConnectionsDialog(TcpConfigCardWidget *card);

} // namespace tmsl
