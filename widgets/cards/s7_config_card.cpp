/*
 * Drives the card of an S7 PLC connection. The connection lives in the runtime context's S7Client,
 * which tells connections apart by widget id; the card itself keeps just the wish to be connected
 * and what it displays. On attach the project's properties configure the client, while a click on
 * the button configures it from the fields laid over those properties. Answers come back as
 * signals filtered by id: status goes to onStatus and errors to showFailure.
 */
#include "widgets/cards/s7_config_card.h"

#include "comm/s7/s7_client.h"
#include "core/s7/s7_address.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "runtime/app_dialog.h"
#include "runtime/runtime_context.h"
#include "widgets/cards/link_cards.h"
#include "widgets/display_helpers.h"

#include <QGridLayout>

#include <algorithm>

namespace tmsl {

namespace {

// Light and dark theme colors of the status text, passed as a pair to setTextColor.
const QColor kConnectedLight(0x10, 0x7C, 0x10);
const QColor kConnectedDark(0x6C, 0xCB, 0x5F);
const QColor kIdleLight(0x80, 0x80, 0x80);
const QColor kIdleDark(0xA0, 0xA0, 0xA0);

// Serves both as the time given to a notice and as the interval passed to errorNotice.shouldShow.
constexpr int kNoticeMs = 4000;

} // namespace

S7ConfigCardWidget::S7ConfigCardWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    grid = new QGridLayout(this);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setSpacing(4);
    grid->setSizeConstraint(QLayout::SetMinimumSize);

    // The title and the status are the project's and the PLC's own texts.
    titleLabel = new LumoraQt::StrongBodyLabel(this);
    // As plain text, a "<" in a title appears as typed and is not read as markup.
    titleLabel->setTextFormat(Qt::PlainText);
    hostEdit = new LumoraQt::LineEdit(this);
    hostEdit->setObjectName(QStringLiteral("s7Host"));
    portSpin = new LumoraQt::SpinBox(this);
    portSpin->setObjectName(QStringLiteral("s7Port"));
    portSpin->setRange(1, 65535);
    rackSpin = new LumoraQt::SpinBox(this);
    rackSpin->setRange(0, 7);
    slotSpin = new LumoraQt::SpinBox(this);
    slotSpin->setRange(0, 31);
    typeCombo = new LumoraQt::ComboBox(this);
    // The list position is the connectionType property minus one: index 0 is type 1 and index 2 is
    // type 3.
    typeCombo->addItems({QStringLiteral("PG"), QStringLiteral("OP"), QStringLiteral("S7 Basic")});

    // The order is a contract: arrangeForWidth picks captions by position, and in its wide form
    // puts each one above the entry of settingControls with the same index.
    for (const char *caption : {"地址", "端口", "机架", "插槽", "连接类型"}) {
        auto *label = new LumoraQt::CaptionLabel(translated(caption), this);
        // Two-word captions ("Connection type") may break between their words, never inside one,
        // so the card's narrow face keeps its start width.
        label->setWordWrap(true);
        // Takes the widest single word as the minimum: if "Connection" measures 60 pixels and
        // "type" 25, the label may shrink to 60 and wrap.
        int widestWord = 0;
        for (const QString &word : label->text().split(u' ', Qt::SkipEmptyParts))
            widestWord = std::max(widestWord, label->fontMetrics().horizontalAdvance(word));
        label->setMinimumWidth(widestWord);
        captions.append(label);
    }

    statusLabel = new LumoraQt::CaptionLabel(translated("S7 未连接"), this);
    statusLabel->setTextFormat(Qt::PlainText);
    // With the Ignored policy a long status does not widen the card; the label takes whatever
    // width the grid leaves it.
    statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusLabel->setWordWrap(false);
    statusLabel->setObjectName(QStringLiteral("s7Status"));
    statusLabel->setTextColor(kIdleLight, kIdleDark);
    lumoraToolTip(statusLabel, QString());

    connectButton = new LumoraQt::PrimaryPushButton(translated("连接"), this);
    connectButton->setMinimumWidth(96);
    connectButton->setObjectName(QStringLiteral("s7ConnectButton"));
    // Connected for the widget's whole life, also while it is not attached, which is why toggle
    // checks the context itself.
    connect(connectButton, &QAbstractButton::clicked, this, &S7ConfigCardWidget::toggle);

    repaintOnThemeChange(this);
    refresh();
    updateMinimumHeight();
}

S7ConfigCardWidget::~S7ConfigCardWidget()
{
    detach();
}

QString S7ConfigCardWidget::widgetId() const
{
    return property("tmslWidgetId").toString();
}

// Listed in the same order as the captions: host, port, rack, slot, type.
QList<QWidget *> S7ConfigCardWidget::settingControls() const
{
    return {hostEdit, portSpin, rackSpin, slotSpin, typeCombo};
}

// Lays the same widgets out again for the given width. Narrow cards get pairs of caption and
// control in rows, wide ones a row of captions above a row of controls.
void S7ConfigCardWidget::arrangeForWidth(int width)
{
    // Deletes only the layout items; the widgets belong to the card and are added again below.
    while (QLayoutItem *item = grid->takeAt(0))
        delete item;
    // Stretch factors stay in a grid after its items are gone. Without this reset, the stretch
    // that the narrow form gives columns 1 and 3 would remain in the wide form.
    for (int i = 0; i <= 5; ++i) {
        grid->setColumnStretch(i, 0);
        grid->setRowStretch(i, 0);
    }
    if (width < kWideWidth) {
        grid->addWidget(titleLabel, 0, 0, 1, 4);
        grid->addWidget(captions.at(0), 1, 0);
        grid->addWidget(hostEdit, 1, 1, 1, 3);
        grid->addWidget(captions.at(1), 2, 0);
        grid->addWidget(portSpin, 2, 1);
        grid->addWidget(captions.at(4), 2, 2);
        grid->addWidget(typeCombo, 2, 3);
        grid->addWidget(captions.at(2), 3, 0);
        grid->addWidget(rackSpin, 3, 1);
        grid->addWidget(captions.at(3), 3, 2);
        grid->addWidget(slotSpin, 3, 3);
        grid->addWidget(statusLabel, 4, 0, 1, 3);
        grid->addWidget(connectButton, 4, 3);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
        // Row 5 is empty and takes the spare height, so the rows above stay together at the top.
        grid->setRowStretch(5, 1);
    } else {
        grid->addWidget(titleLabel, 0, 0, 1, 2);
        grid->addWidget(statusLabel, 0, 2, 1, 4);
        for (int column = 0; column < captions.size(); ++column)
            grid->addWidget(captions.at(column), 1, column);
        const QList<QWidget *> controls = settingControls();
        for (int column = 0; column < controls.size(); ++column)
            grid->addWidget(controls.at(column), 2, column);
        // The five captions and controls fill columns 0 to 4, which leaves column 5 for the
        // button.
        grid->addWidget(connectButton, 2, 5);
        grid->setColumnStretch(0, 1);
        grid->setRowStretch(3, 1);
    }
}

void S7ConfigCardWidget::apply()
{
    titleLabel->setText(text("title"));
    hostEdit->setText(text("host"));
    portSpin->setValue(integer("port"));
    rackSpin->setValue(integer("rack"));
    slotSpin->setValue(integer("slot"));
    // Type 2 selects index 1; connectionSettings adds the one back.
    typeCombo->setCurrentIndex(integer("connectionType") - 1);
    refresh();
}

// Follows the wish to connect, not the actual state, so the fields stay locked during an attempt
// as well. Without a context the button is disabled.
void S7ConfigCardWidget::refresh()
{
    for (QWidget *control : settingControls())
        control->setEnabled(!connectionWanted);
    connectButton->setText(translated(connectionWanted ? "断开" : "连接"));
    connectButton->setEnabled(context() != nullptr);
}

// Builds the settings in layers, each insert replacing an earlier value of the same key: defaults,
// then the project's properties, then the fields. With port 2000 in the project and 3000 in the
// field, the result is 3000.
QJsonObject S7ConfigCardWidget::connectionSettings() const
{
    QJsonObject settings = meta().defaultProperties();
    for (auto it = properties().begin(); it != properties().end(); ++it)
        settings.insert(it.key(), it.value());
    settings.insert(QStringLiteral("host"), hostEdit->text());
    settings.insert(QStringLiteral("port"), portSpin->value());
    settings.insert(QStringLiteral("rack"), rackSpin->value());
    settings.insert(QStringLiteral("slot"), slotSpin->value());
    // Switched off because toggle opens the connection itself right after configuring it.
    settings.insert(QStringLiteral("autoConnect"), false);
    settings.insert(QStringLiteral("connectionType"), typeCombo->currentIndex() + 1);
    return settings;
}

void S7ConfigCardWidget::toggle()
{
    RuntimeContext *ctx = context();
    if (!ctx)
        return;
    S7Client *client = ctx->s7Client();
    if (connectionWanted) {
        // Cleared before close, so a status signal sent during the call already redraws the card
        // with unlocked fields.
        connectionWanted = false;
        client->close(widgetId());
    } else {
        const QJsonObject settings = connectionSettings();
        QString error;
        // Serves only as a check of the settings. If they are refused, the client has not been
        // touched and the reason goes to the card.
        if (!S7::config(settings, &error)) {
            showFailure(error);
            return;
        }
        client->configure(widgetId(), settings);
        // Set before open, because a failure reported during that call may clear it through
        // showFailure; set afterwards, it would hide that failure.
        connectionWanted = true;
        client->open(widgetId());
    }
    refresh();
}

void S7ConfigCardWidget::showFailure(const QString &text)
{
    // With autoReconnect the wish stays, so the fields remain locked and the button still offers
    // to disconnect. Without it one failure ends the attempt and frees both.
    if (!flag("autoReconnect")) {
        connectionWanted = false;
        refresh();
    }
    statusLabel->setText(translated("连接失败"));
    // The label has room only for the short text; the full message goes into the tooltip.
    statusLabel->setToolTip(text);
    statusLabel->setTextColor(kIdleLight, kIdleDark);
    RuntimeContext *ctx = context();
    // The tooltip is updated on every failure, but the notice only when errorNotice allows it, so
    // a repeating error need not flood the user.
    if (ctx && errorNotice.shouldShow(text, kNoticeMs))
        ctx->notify(this->text("title"), text, QString(NotifyType::Error), kNoticeMs);
}

void S7ConfigCardWidget::onStatus(bool isConnected, const QString &status)
{
    statusLabel->setText(status);
    // Removes the message of an earlier failure, which would no longer fit the new status.
    statusLabel->setToolTip(QString());
    if (isConnected)
        statusLabel->setTextColor(kConnectedLight, kConnectedDark);
    else
        statusLabel->setTextColor(kIdleLight, kIdleDark);
    refresh();
    // After a good connection the next failure is always worth a notice.
    if (isConnected)
        errorNotice.timer.invalidate();
}

void S7ConfigCardWidget::onAttached()
{
    RuntimeContext *ctx = context();
    if (!ctx)
        return;
    S7Client *client = ctx->s7Client();
    // Both signals are connected before configure is called, so nothing it reports is missed. The
    // client serves several ids, hence the comparison in each handler.
    keepConnection(connect(client, &S7Client::statusChanged, this,
                           [this](const QString &id, bool isConnected, const QString &status) {
                               if (id == widgetId())
                                   onStatus(isConnected, status);
                           }));
    keepConnection(connect(client, &S7Client::errorOccurred, this, [this](const QString &id, const QString &message) {
        if (id == widgetId())
            showFailure(message);
    }));
    QString error;
    // The properties are parsed first, and the client is configured only if they are valid. open
    // is not called here; the wish simply takes over autoConnect from the parsed settings.
    if (const std::optional<S7::Config> config = S7::config(properties(), &error)) {
        connectionWanted = config->autoConnect;
        client->configure(widgetId(), properties());
    } else {
        // Needed before showFailure, which leaves the wish alone when autoReconnect is on; the
        // fields must be free so that the user can correct them.
        connectionWanted = false;
        showFailure(error);
    }
    refresh();
}

void S7ConfigCardWidget::onDetached()
{
    if (RuntimeContext *ctx = context())
        ctx->s7Client()->remove(widgetId());
    // Cleared before onStatus, whose refresh then unlocks the fields and sets the button's caption
    // back to "连接".
    connectionWanted = false;
    onStatus(false, translated("S7 未连接"));
    // The design face again; the context is forgotten only after this returns.
    connectButton->setEnabled(false);
}

void S7ConfigCardWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    paintLinkCardFace(this);
}

void S7ConfigCardWidget::resizeEvent(QResizeEvent *event)
{
    HmiWidget::resizeEvent(event);
    // The arrangement depends on the width, so the height the card needs can change with each
    // resize.
    updateMinimumHeight();
}

} // namespace tmsl
