// The connection cards: widgets that own the links of a running project and show their state.
// On the design canvas a card is only its settings form; attached to a runtime context it makes its
// links, registers them with the hub under the card's widget id, takes part in Modbus polling (or
// answers as a simulated slave) and reports the live connection state.
#pragma once

#include "core/protocol/tcp_targets.h"
#include "core/text/word.h"
#include "runtime/hmi_widget.h"
#include "runtime/modbus_poller.h"
#include "widgets/ui_helpers.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace LumoraQt {
class BodyLabel;
class CaptionLabel;
class CheckBox;
class ComboBox;
class LineEdit;
class LumoraLabelBase;
class PasswordLineEdit;
class PrimaryPushButton;
class SpinBox;
class StrongBodyLabel;
class ToolButton;
} // namespace LumoraQt

namespace tmsl {

class Link;
class ModbusSlave;
class MqttLink;
class SerialLink;
class TcpConfigCardWidget;
class UdpLink;

// The item data of the parser choice that stands for the card's receive frame templates.
inline constexpr Word kTemplateChoice = u"@frame-template";

// The options of the type's property definition under key; empty when the type has none.
QStringList enumOptions(const WidgetMeta &meta, QStringView key);

// The properties a card of the type lays its rows out from, and the texts of it that may take more
// than one line; the others only fill its editors, so two cards that agree on these are equally
// high at one width. Empty for a type not listed here.
QList<QLatin1StringView> linkCardLayoutProperties(QStringView type);

// The face every connection card paints under its fields: a rounded, lightly bordered surface.
void paintLinkCardFace(QWidget *card);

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
    // The card's tmslWidgetId as text.
    QString widgetId() const;

protected:
    void addField(const QString &caption, QWidget *editor, bool compact = false);
    void clearFields();
    void finishFields();
    void finishStrip(int column);
    // A single-line face gives the connect button the width of its text of the moment.
    void setButtonFitsText(bool fits);
    void setConnectedUi(bool connected, const QString &status, const QString &detail);
    // setConnectedUi without the button's text, for a card whose button always reads the same: a
    // text set and set back costs the button a new size hint and the card a new layout.
    void showConnectedState(bool connected, const QString &status, const QString &detail);
    void showStatus();
    void notifyError(const QString &title, const QString &text, int durationMs);
    bool configureParser(Link *link, QString *error = nullptr);
    // Closes a link of the card's, takes it out of the run's hub and deletes it.
    void retireLink(Link *link);
    void resetParserSelection();
    void updatePolling();

    // The raw "modbusMapFile" property, trimmed: what a target without a point map of its own uses.
    const QString &cardMapFile() const;

    void paintEvent(QPaintEvent *event) override;
    void onAttached() override;
    void onDetached() override;
    void arrangeForWidth(int width) override;
    void resizeEvent(QResizeEvent *event) override;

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
    void keepStripDescription(int width);

    QVBoxLayout *m_mainLayout = nullptr;
    bool m_statusExtended = false;
    bool m_buttonFitsText = false;
    int m_buttonWidth = 0;
    // The colour the status labels were given: 1 connected, 0 idle, -1 none yet.
    int m_colouredConnected = -1;
    // What every connect reads from the properties, and the properties it was read from: a card of
    // many targets asks at each of their connects, mostly of the very object read last time.
    struct Readings {
        ModbusPoller::Settings polling;
        QJsonObject parserConfig;
        QString mapFile;
    };
    const Readings &readings() const;
    mutable std::optional<QJsonObject> m_readProperties;
    mutable Readings m_readings;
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
    void arrangeForWidth(int width) override;

private:
    void arrangeFrameRow(bool stacked);

    QWidget *portRow = nullptr;
    QWidget *frameRow = nullptr;
    QGridLayout *frameLayout = nullptr;
    QWidget *parityCaption = nullptr;
    QWidget *stopBitsCaption = nullptr;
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

// Opens the TCP connections dialog of a target-list card without blocking and returns it; the
// runtime views install it. Without one the card's button opens nothing.
using TcpConnectionsDialogOpener = QDialog *(*)(TcpConfigCardWidget *card);
void setTcpConnectionsDialogOpener(TcpConnectionsDialogOpener opener);

// A TCP client of one host, a TCP server on one port, or, with "tcpTargets", a client of several
// devices with one session each, driven through the connections dialog. Links are made at connect
// time, not at attach time.
class TcpConfigCardWidget : public LinkCardBase {
    Q_OBJECT
public:
    struct Session {
        Link *link = nullptr;
        QString error;
    };

    explicit TcpConfigCardWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~TcpConfigCardWidget() override;

    Link *currentLink() const override;
    bool isServer() const;

    // 0 idle, 1 connecting, 2 connected, 3 failed; 0 for an index outside the sessions.
    int connectionState(int index) const;
    void connectEndpoint(int index);
    void disconnectEndpoint(int index);
    // Empty on success, else why nothing changed.
    QString setTargetAddresses(const QMap<int, TcpTarget> &changes);

    void toggleConnection();
    void refreshConnectionUi(int index);
    void finishDisconnect(int index, const QString &reason);
    void setFieldsEnabled(bool enabled);
    void closeManager();

    // Read access for the connections dialog, tests and the gallery.
    const QList<TcpTarget> &currentTargets() const { return targets; }
    const QList<TcpTarget> &projectTargetList() const { return projectTargets; }
    int sessionCount() const { return sessions.size(); }
    QString sessionError(int index) const;
    Link *sessionLink(int index) const;
    QDialog *openManager() const { return manager; }
    LumoraQt::ComboBox *modeChoice() const { return modeCombo; }
    LumoraQt::LineEdit *hostEditor() const { return hostEdit; }
    LumoraQt::SpinBox *portEditor() const { return portSpin; }

Q_SIGNALS:
    void connectionChanged(int index);

protected:
    void hideEvent(QHideEvent *event) override;
    void apply() override;
    void onAttached() override;
    void onDetached() override;

private:
    bool hasTargets() const { return !targets.isEmpty(); }
    bool validIndex(int index) const { return index >= 0 && index < sessions.size(); }
    void dropLink(int index);
    void endpointChanged();
    void onConnectedChanged(int index, Link *link, bool isConnected);
    void onErrorOccurred(int index, Link *link, const QString &message);
    void queueDisconnectCheck(int index, Link *link);
    // The point map file the target polls with.
    QString targetMapFile(const TcpTarget &target) const;

    // A row of the settings grid: its caption and the editor beside it.
    struct ShownField {
        QString caption;
        QWidget *editor = nullptr;
        bool operator==(const ShownField &other) const = default;
    };

    LumoraQt::ComboBox *modeCombo = nullptr;
    LumoraQt::LineEdit *hostEdit = nullptr;
    LumoraQt::SpinBox *portSpin = nullptr;
    // The rows the grid was last laid out with, and whether the button then sat in the strip.
    QList<ShownField> shownFields;
    bool shownStrip = false;
    bool fieldsShown = false;
    QList<TcpTarget> projectTargets;
    // The endpoint of each project target, the identity its link is made with.
    QStringList projectEndpoints;
    QList<TcpTarget> targets;
    QList<Session> sessions;
    QPointer<QDialog> manager;
    int plainButtonWidth = 0;
    // The target-list summary last made, for its count, number of targets and translation.
    struct Summary {
        QString status;
        QString manage;
        quint64 generation = 0;
        int connected = -1;
        qsizetype targets = -1;
    };
    Summary summary;
};

// One UDP socket bound to a local port, optionally aimed at one remote host and port.
class UdpConfigCardWidget : public LinkCardBase {
    Q_OBJECT
public:
    explicit UdpConfigCardWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~UdpConfigCardWidget() override;

    Link *currentLink() const override;
    void toggleConnection();
    void refreshState();

    // Read access for tests and the gallery.
    LumoraQt::SpinBox *localPortEditor() const { return localPortSpin; }
    LumoraQt::LineEdit *remoteHostEditor() const { return remoteHostEdit; }
    LumoraQt::SpinBox *remotePortEditor() const { return remotePortSpin; }
    QWidget *remoteRowWidget() const { return remoteRow; }
    UdpLink *udpLink() const { return link; }

protected:
    void apply() override;
    void onAttached() override;
    void onDetached() override;

private:
    LumoraQt::SpinBox *localPortSpin = nullptr;
    LumoraQt::LineEdit *remoteHostEdit = nullptr;
    LumoraQt::SpinBox *remotePortSpin = nullptr;
    QWidget *remoteRow = nullptr;
    UdpLink *link = nullptr;
};

// One MQTT broker: the subscribed topics feed the hub, commands go to the publish topic. Topic
// levels "{session}" take the run's token, so several runs can share one broker.
class MqttConfigCardWidget : public LinkCardBase {
    Q_OBJECT
public:
    explicit MqttConfigCardWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~MqttConfigCardWidget() override;

    Link *currentLink() const override;
    // A hidden row widget, child of the first widget's parent, holding the widgets with their
    // stretches side by side.
    static QWidget *row(const QList<QPair<QWidget *, int>> &widgets);

    void toggleConnection();
    void refreshState();

    // Read access for tests and the gallery.
    LumoraQt::LineEdit *brokerHostEditor() const { return brokerHostEdit; }
    LumoraQt::SpinBox *brokerPortEditor() const { return brokerPortSpin; }
    LumoraQt::LineEdit *clientIdEditor() const { return clientIdEdit; }
    LumoraQt::LineEdit *userNameEditor() const { return usernameEdit; }
    LumoraQt::PasswordLineEdit *passwordEditor() const { return passwordEdit; }
    LumoraQt::LineEdit *subscribeEditor() const { return subscribeEdit; }
    LumoraQt::LineEdit *publishEditor() const { return publishEdit; }
    LumoraQt::ComboBox *qosChoice() const { return qosCombo; }
    LumoraQt::CheckBox *tlsChoice() const { return tlsCheck; }
    QWidget *brokerRowWidget() const { return brokerRow; }
    QWidget *credentialsRowWidget() const { return credentialsRow; }
    QWidget *qosRowWidget() const { return qosRow; }
    MqttLink *mqttLink() const { return link; }

protected:
    void apply() override;
    void onAttached() override;
    void onDetached() override;

private:
    LumoraQt::LineEdit *brokerHostEdit = nullptr;
    LumoraQt::SpinBox *brokerPortSpin = nullptr;
    LumoraQt::LineEdit *clientIdEdit = nullptr;
    LumoraQt::LineEdit *usernameEdit = nullptr;
    LumoraQt::PasswordLineEdit *passwordEdit = nullptr;
    LumoraQt::LineEdit *subscribeEdit = nullptr;
    LumoraQt::LineEdit *publishEdit = nullptr;
    LumoraQt::ComboBox *qosCombo = nullptr;
    LumoraQt::CheckBox *tlsCheck = nullptr;
    QWidget *brokerRow = nullptr;
    QWidget *credentialsRow = nullptr;
    QWidget *qosRow = nullptr;
    MqttLink *link = nullptr;
};

} // namespace tmsl
