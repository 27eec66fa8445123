// The rows that edit one CAN sub-channel entry (run-time dialog and property editor alike) and the
// run-time manager of a multi-channel CAN card.
#pragma once

#include "core/can/can_channels.h"
#include "core/can/can_settings.h"
#include "runtime/app_dialog.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QFormLayout;
class QWidget;

namespace LumoraQt {
class PrimaryPushButton;
class PushButton;
class TableWidget;
} // namespace LumoraQt

namespace tmsl {

class CanConfigCardWidget;

enum class CanChannelEditMode : int {
    // Connection parameters only.
    Runtime = 0,
    // Everything, for the designer.
    Design = 1,
};

// Appends the entry's rows to layout (controls are children of the layout's parent widget) and
// returns the reader of the edited entry. The reader starts from a copy of entry, validates
// nothing and stays valid while the controls live.
std::function<CanChannelTarget()> addCanChannelFields(QFormLayout *layout, const CanSettings &settings,
                                                      const CanChannelTarget &entry, CanChannelEditMode mode,
                                                      const QList<CanChannel> &adapterChannels,
                                                      const QString &baseFolder);

class CanChannelsDialog : public AppDialog {
    Q_OBJECT
public:
    // One row per channel the card uses now; the row count stays while the dialog lives.
    CanChannelsDialog(CanConfigCardWidget *card, QWidget *parent);
    ~CanChannelsDialog() override;

    LumoraQt::TableWidget *channelTable() const { return table; }
    AppDialog *parameterDialog() const { return editor; }
    CanConfigCardWidget *channelCard() const { return card; }

public Q_SLOTS:
    void refresh();
    void updateActions();
    void editChannel();
    // Closes once, the parameter dialog with it; later calls do nothing.
    void done(int result) override;

private:
    QList<int> selectedRows() const;
    void connectRows(const QList<int> &rows, bool connect);

    QPointer<CanConfigCardWidget> card;
    QPointer<AppDialog> editor;
    QWidget *buttonRow = nullptr;
    LumoraQt::PrimaryPushButton *connectAllButton = nullptr;
    LumoraQt::PushButton *connectSelectedButton = nullptr;
    LumoraQt::PushButton *disconnectSelectedButton = nullptr;
    LumoraQt::PushButton *editButton = nullptr;
    LumoraQt::TableWidget *table = nullptr;
    bool closing = false;
};

// The dialog of card (not null) over its visible window, shown without blocking.
CanChannelsDialog *openCanChannelsDialog(CanConfigCardWidget *card);

} // namespace tmsl
