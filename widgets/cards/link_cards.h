// The connection cards: widgets that own the links of a running project and show their state.
// On the design canvas a card is only its settings form; attached to a runtime context it makes its
// links, registers them with the hub under the card's widget id, takes part in Modbus polling (or
// answers as a simulated slave) and reports the live connection state.
#pragma once

#include "core/text/word.h"
#include "runtime/hmi_widget.h"
#include "runtime/modbus_poller.h"
#include "widgets/ui_helpers.h"

#include <QList>
#include <QString>
#include <QStringList>

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace LumoraQt {
class BodyLabel;
class CaptionLabel;
class ComboBox;
class LumoraLabelBase;
class PrimaryPushButton;
class StrongBodyLabel;
class ToolButton;
} // namespace LumoraQt

namespace tmsl {

class Link;
class ModbusSlave;
class SerialLink;

// The item data of the parser choice that stands for the card's receive frame templates.
inline constexpr Word kTemplateChoice = u"@frame-template";

// The options of the type's property definition under key; empty when the type has none.
QStringList enumOptions(const WidgetMeta &meta, QStringView key);

// What every connection card shares: title, status line, the settings grid, the parser choice, the
// connect button, error notices with repeat suppression, parser set-up and Modbus polling or the
// simulated slave. A subclass adds its editors and links; its onAttached makes and registers its
// links first and then calls the base, its onDetached closes and deletes them first.
class LinkCardBase : public HmiWidget {
    Q_OBJECT
public:
    explicit LinkCardBase(const WidgetMeta &meta, QWidget *parent = nullptr);

    bool fitsContentHeight() const override { return true; }
    // The link whose state the status line reports and the poller polls; null when there is none.
    virtual Link *currentLink() const = 0;

    // Read access for tests and the gallery.
    LumoraQt::StrongBodyLabel *titleLabelWidget() const { return titleLabel; }
    LumoraQt::CaptionLabel *statusLabelWidget() const { return statusLabel; }
    LumoraQt::CaptionLabel *stripStatusLabelWidget() const { return stripStatusLabel; }
    LumoraQt::ComboBox *parserChoice() const { return parserCombo; }
    LumoraQt::PrimaryPushButton *connectButtonWidget() const { return connectButton; }
    QGridLayout *fieldLayout() const { return fieldGrid; }
    ModbusSlave *simulatedSlave() const { return slave; }
    bool isConnectedUi() const { return connected; }
    const QString &shownStatusText() const { return statusText; }
    // The polling settings the properties ask for, with the point map resolved in the run's folder.
    ModbusPoller::Settings pollingSettings(const QString &mapFile) const;

protected:
    void addField(const QString &caption, QWidget *editor, bool compact = false);
    void clearFields();
    void finishFields();
    void finishStrip(int column);
    void setConnectedUi(bool connected, const QString &status, const QString &detail);
    void showStatus();
    void notifyError(const QString &title, const QString &text, int durationMs);
    bool configureParser(Link *link, QString *error = nullptr);
    void resetParserSelection();
    void updatePolling();

    void paintEvent(QPaintEvent *event) override;
    void onAttached() override;
    void onDetached() override;

    QVBoxLayout *mainLayout() const { return m_mainLayout; }

    LumoraQt::StrongBodyLabel *titleLabel = nullptr;
    LumoraQt::CaptionLabel *statusLabel = nullptr;
    LumoraQt::CaptionLabel *stripStatusLabel = nullptr;
    LumoraQt::ComboBox *parserCombo = nullptr;
    LumoraQt::PrimaryPushButton *connectButton = nullptr;
    QGridLayout *fieldGrid = nullptr;
    QList<LumoraQt::LumoraLabelBase *> fieldLabels;
    ModbusSlave *slave = nullptr;
    QWidget *lastFieldEditor = nullptr;
    qint32 lastFieldRow = -1;
    bool connected = false;
    QString statusText;
    QString detailText;
    ConnectionErrorNotice errorNotice;

private:
    QVBoxLayout *m_mainLayout = nullptr;
};

// One serial port, or one end of the project's virtual serial pair, with its line settings.
class SerialConfigCardWidget : public LinkCardBase {
    Q_OBJECT
public:
    explicit SerialConfigCardWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~SerialConfigCardWidget() override;

    Link *currentLink() const override;

    void refreshPorts();
    void setFieldsEnabled(bool enabled);
    void toggleConnection();
    void refreshConnection();

    // Read access for tests and the gallery.
    LumoraQt::ComboBox *portChoice() const { return portCombo; }
    LumoraQt::ToolButton *refreshPortsButton() const { return refreshButton; }
    LumoraQt::ComboBox *baudChoice() const { return baudCombo; }
    LumoraQt::ComboBox *dataBitsChoice() const { return dataBitsCombo; }
    LumoraQt::ComboBox *parityChoice() const { return parityCombo; }
    LumoraQt::ComboBox *stopBitsChoice() const { return stopBitsCombo; }
    LumoraQt::ComboBox *flowChoice() const { return flowCombo; }
    QWidget *frameRowWidget() const { return frameRow; }
    QWidget *portRowWidget() const { return portRow; }
    SerialLink *serialLink() const { return link; }

protected:
    void apply() override;
    void onAttached() override;
    void onDetached() override;

private:
    QWidget *portRow = nullptr;
    QWidget *frameRow = nullptr;
    LumoraQt::ComboBox *portCombo = nullptr;
    LumoraQt::ToolButton *refreshButton = nullptr;
    LumoraQt::ComboBox *baudCombo = nullptr;
    LumoraQt::ComboBox *dataBitsCombo = nullptr;
    LumoraQt::ComboBox *parityCombo = nullptr;
    LumoraQt::ComboBox *stopBitsCombo = nullptr;
    LumoraQt::ComboBox *flowCombo = nullptr;
    SerialLink *link = nullptr;
    // True while the button opens the port: what the port reports then is the open failure.
    bool m_opening = false;
};

} // namespace tmsl
