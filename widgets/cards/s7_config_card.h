// The connection card of an S7 PLC. It owns no link: the running project's single S7 client keeps
// one session per card, keyed by the card's widget id; the card hands it the settings, shows the
// session's status and lets the operator connect and disconnect.
#pragma once

#include "runtime/hmi_widget.h"
#include "widgets/ui_helpers.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class QGridLayout;

namespace LumoraQt {
class CaptionLabel;
class ComboBox;
class LineEdit;
class PrimaryPushButton;
class SpinBox;
class StrongBodyLabel;
} // namespace LumoraQt

namespace tmsl {

class S7ConfigCardWidget : public HmiWidget {
    Q_OBJECT
public:
    // Below this width the card stacks its settings in four rows; from it on they share one row.
    static constexpr int kWideWidth = 760;

    explicit S7ConfigCardWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~S7ConfigCardWidget() override;

    bool fitsContentHeight() const override { return true; }

    // The button's handler: asks the client to connect with the controls' settings, or to close.
    void toggle();
    void refresh();
    void showFailure(const QString &text);
    // What the button hands the client: the type's defaults, the stored properties, then the
    // controls, without automatic connection.
    QJsonObject connectionSettings() const;

    // Read access for tests and the gallery.
    bool isConnectionWanted() const { return connectionWanted; }
    LumoraQt::StrongBodyLabel *titleLabelWidget() const { return titleLabel; }
    LumoraQt::LineEdit *hostEditor() const { return hostEdit; }
    LumoraQt::SpinBox *portEditor() const { return portSpin; }
    LumoraQt::SpinBox *rackEditor() const { return rackSpin; }
    LumoraQt::SpinBox *slotEditor() const { return slotSpin; }
    LumoraQt::ComboBox *connectionTypeChoice() const { return typeCombo; }
    LumoraQt::CaptionLabel *statusLabelWidget() const { return statusLabel; }
    LumoraQt::PrimaryPushButton *connectButtonWidget() const { return connectButton; }
    // The captions in the order address, port, rack, slot, connection type.
    const QList<LumoraQt::CaptionLabel *> &captionLabels() const { return captions; }
    QGridLayout *gridLayout() const { return grid; }

protected:
    void apply() override;
    void onAttached() override;
    void onDetached() override;
    void arrangeForWidth(int width) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString widgetId() const;
    void onStatus(bool connected, const QString &status);
    QList<QWidget *> settingControls() const;

    QGridLayout *grid = nullptr;
    LumoraQt::StrongBodyLabel *titleLabel = nullptr;
    LumoraQt::LineEdit *hostEdit = nullptr;
    LumoraQt::SpinBox *portSpin = nullptr;
    LumoraQt::SpinBox *rackSpin = nullptr;
    LumoraQt::SpinBox *slotSpin = nullptr;
    LumoraQt::ComboBox *typeCombo = nullptr;
    QList<LumoraQt::CaptionLabel *> captions;
    LumoraQt::CaptionLabel *statusLabel = nullptr;
    LumoraQt::PrimaryPushButton *connectButton = nullptr;
    bool connectionWanted = false;
    ConnectionErrorNotice errorNotice;
};

} // namespace tmsl
