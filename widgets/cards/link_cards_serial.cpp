/*
 * Opens one serial port from the card's choices and arranges the same editors in three faces: a
 * single line, a compact grid and a full grid. apply builds the face and can run again on a live
 * card, so each face undoes what another one set; arrangeForWidth then decides whether the frame
 * settings need two lines. The link lives from onAttached to onDetached, and its signals lead to
 * refreshConnection, which sets the status and passes the editors on to setFieldsEnabled. The
 * chosen port matters there too, since the virtual pair takes no line settings.
 */
#include "widgets/cards/link_cards.h"

#include "comm/comm_hub.h"
#include "comm/links/serial_link.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "runtime/app_dialog.h"
#include "runtime/runtime_context.h"
#include "widgets/ui_helpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tmsl {

namespace {

// The kit combo's side paddings and arrow beside its text; its painter keeps a few more pixels.
constexpr int kComboChrome = 42;

// The single-line face has room for short words only: its English placeholder and idle status are
// its own ("Port", "Offline"); the Chinese texts are the same on every face.
constexpr const char *kSingleLineText = "single-line card";

bool isSingleLineMode(QStringView mode)
{
    // Compared with the property's stored value, not with a translated text, so the face does not
    // depend on the language.
    return mode == QStringView(u"单行");
}

QString serialIdleStatus(bool singleLine)
{
    // The second argument tells the translation apart, so one Chinese source text can have a short
    // and a normal wording.
    return singleLine ? translated("未连接", kSingleLineText) : translated("未连接");
}

LumoraQt::ComboBox *serialChoiceBox(QWidget *parent, const WidgetMeta &meta, QStringView key)
{
    // The key is also the one apply reads the selected value from, so the choices and the default
    // belong to one property.
    auto *box = new LumoraQt::ComboBox(parent);
    addValueItems(box, enumOptions(meta, key));
    return box;
}

LumoraQt::CaptionLabel *serialFrameCaption(const char *text, QWidget *parent)
{
    auto *label = new LumoraQt::CaptionLabel(translated(text), parent);
    label->setWordWrap(true);
    // A wrapped label asks for little width; short captions between stretching choices would
    // break after every character.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(label->text()));
    return label;
}

} // namespace

SerialConfigCardWidget::SerialConfigCardWidget(const WidgetMeta &meta, QWidget *parent) : LinkCardBase(meta, parent)
{
    portRow = new QWidget(this);
    portCombo = new LumoraQt::ComboBox(portRow);
    portCombo->setObjectName(QStringLiteral("serialPort"));
    portCombo->setPlaceholderText(translated("选择串口"));
    refreshButton = new LumoraQt::ToolButton(LumoraQt::icon(LumoraQt::LumoraIcon::Sync), portRow);
    lumoraToolTip(refreshButton, translated("搜索串口"));
    keepSquareBeside(refreshButton, portCombo);
    auto *portLayout = new QHBoxLayout(portRow);
    portLayout->setContentsMargins(0, 0, 0, 0);
    portLayout->setSpacing(4);
    portLayout->addWidget(portCombo, 1);
    portLayout->addWidget(refreshButton, 0);
    portRow->hide();

    baudCombo = serialChoiceBox(this, meta, u"defaultBaud");
    baudCombo->hide();

    frameRow = new QWidget(this);
    dataBitsCombo = serialChoiceBox(frameRow, meta, u"defaultDatabits");
    parityCombo = serialChoiceBox(frameRow, meta, u"defaultParity");
    stopBitsCombo = serialChoiceBox(frameRow, meta, u"defaultStopbits");
    parityCaption = serialFrameCaption("校验", frameRow);
    stopBitsCaption = serialFrameCaption("停止位", frameRow);
    frameLayout = new QGridLayout(frameRow);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setHorizontalSpacing(6);
    frameLayout->setVerticalSpacing(6);
    // The row starts on one line, and arrangeForWidth restacks it once the card's width is known.
    arrangeFrameRow(false);
    frameRow->hide();

    flowCombo = serialChoiceBox(this, meta, u"defaultFlow");
    flowCombo->hide();

    // 5. Port scanning works on the design canvas too.
    connect(refreshButton, &QAbstractButton::clicked, this, &SerialConfigCardWidget::refreshPorts);
    // Choosing the virtual pair greys out the line settings at once. The test of the link keeps a
    // change of index from unlocking the fields while the port is open.
    connect(portCombo, &LumoraQt::ComboBox::currentIndexChanged, this,
            [this] { setFieldsEnabled(!link || !link->isConnected()); });
}

SerialConfigCardWidget::~SerialConfigCardWidget()
{
    // Called here while this class's part still exists, so that the virtual onDetached of this
    // class can still run and retire the link.
    detach();
}

Link *SerialConfigCardWidget::currentLink() const
{
    return link;
}

void SerialConfigCardWidget::apply()
{
    titleLabel->setText(text("title"));
    // 2. A running card keeps the port the operator chose.
    if (!link) {
        // An idle card lists the configured port alone until a scan fills the list; with an empty
        // property nothing is selected and the placeholder shows.
        portCombo->clear();
        const QString portName = text("defaultPortName");
        if (!portName.isEmpty()) {
            // The label is only what the list shows. The raw name goes in as item data, by which
            // refreshPorts finds the port again.
            portCombo->addItem(SerialLink::portLabel(portName), QIcon(), portName);
            portCombo->setCurrentIndex(0);
        }
    }
    selectValue(baudCombo, text("defaultBaud"));
    selectValue(dataBitsCombo, text("defaultDatabits"));
    selectValue(parityCombo, text("defaultParity"));
    selectValue(stopBitsCombo, text("defaultStopbits"));
    selectValue(flowCombo, text("defaultFlow"));
    resetParserSelection();
    updatePolling();
    clearFields();
    // These rows are not part of every face, and outside a layout they would stay visible at their
    // old place, so they are hidden until a face adds them.
    frameRow->hide();
    flowCombo->hide();
    parserCombo->hide();

    const QString mode = text("displayMode");
    const bool singleLine = isSingleLineMode(mode);
    portCombo->setPlaceholderText(singleLine ? translated("选择串口", kSingleLineText) : translated("选择串口"));
    // The idle status follows the face.
    refreshConnection();
    if (singleLine) {
        titleLabel->hide();
        statusLabel->hide();
        // The port column takes all spare width, while the baud column keeps the fixed width set
        // below.
        fieldGrid->setColumnStretch(0, 1);
        fieldGrid->setColumnStretch(1, 0);
        mainLayout()->setContentsMargins(8, 4, 8, 4);
        // Port, baud, button and status share 360 px even in English: tighter gaps, the port name
        // squeezed to a few letters before the card grows (the list shows it whole).
        fieldGrid->setHorizontalSpacing(4);
        // At least the strip's 90 px, wide enough for the longest rate beside the arrow.
        baudCombo->ensurePolished();
        int widestRate = 0;
        for (int index = 0; index < baudCombo->count(); ++index)
            widestRate = std::max(widestRate, baudCombo->fontMetrics().horizontalAdvance(baudCombo->itemText(index)));
        // If the widest rate takes 50 px, 50 + 42 + 4 gives 96 px; at 40 px the sum is 86 and the
        // 90 px floor applies.
        baudCombo->setFixedWidth(std::max(90, widestRate + kComboChrome + 4));
        // A style sheet's font reaches the widget only when it is polished, so measuring earlier
        // could use the wrong font.
        portCombo->ensurePolished();
        portCombo->setMinimumWidth(kComboChrome + portCombo->fontMetrics().horizontalAdvance(QStringLiteral("000")));
        setButtonFitsText(true);
        // Port, baud and status take columns 0, 1 and 3; column 2 is left free and handed to
        // finishStrip below.
        fieldGrid->addWidget(portRow, 0, 0);
        fieldGrid->addWidget(baudCombo, 0, 1);
        fieldGrid->addWidget(stripStatusLabel, 0, 3);
        showNewChild(portRow);
        showNewChild(baudCombo);
        showNewChild(stripStatusLabel);
        finishStrip(2);
        return;
    }
    // From here on the settings of the single-line face are taken back, because apply can switch
    // faces on the same widgets. A new setting in that branch needs its counterpart here.
    showNewChild(titleLabel);
    showNewChild(statusLabel);
    fieldGrid->setColumnStretch(0, 0);
    fieldGrid->setColumnStretch(1, 1);
    mainLayout()->setContentsMargins(14, 10, 14, 12);
    fieldGrid->setHorizontalSpacing(10);
    setButtonFitsText(false);
    portCombo->setMinimumWidth(0);
    // setFixedWidth sets both the minimum and the maximum, so both have to be released.
    baudCombo->setMinimumWidth(0);
    baudCombo->setMaximumWidth(QWIDGETSIZE_MAX);
    addField(translated("串口"), portRow);
    addField(translated("波特率"), baudCombo);
    // The compact face leaves these rows hidden, but their choices still hold the property values
    // and toggleConnection still uses them.
    if (mode != QStringView(u"简洁")) {
        addField(translated("数据位"), frameRow, true);
        addField(translated("流控制"), flowCombo);
        addField(translated("解析模式"), parserCombo);
    }
    finishFields();
}

// Data bits, parity and stop bits share one line where the card is wide enough; in a card at its
// start width with longer captions (English) the stop bits go below the parity, so the card keeps
// its width instead of pushing the fields past its edge.
void SerialConfigCardWidget::arrangeFrameRow(bool stacked)
{
    int row = 0;
    int column = 0;
    int rows = 0;
    int columns = 0;
    // The first call, from the constructor, finds no stop bits choice in the empty grid and goes
    // on to fill it. Later calls return early when the choice already sits in the wanted row, so
    // resizing does not rebuild the layout each time.
    if (const int index = frameLayout->indexOf(stopBitsCombo); index >= 0) {
        frameLayout->getItemPosition(index, &row, &column, &rows, &columns);
        if ((row == 1) == stacked)
            return;
    }
    // takeAt hands over the layout item, not the widget: deleting the item leaves the choices and
    // captions as children of frameRow, ready to be added again.
    while (QLayoutItem *item = frameLayout->takeAt(0))
        delete item;
    // Column stretches outlive the items. Without the reset, column 4 would keep its share of the
    // width after a change to the stacked form, although it is then empty.
    for (column = 0; column < 5; ++column)
        frameLayout->setColumnStretch(column, 0);
    frameLayout->addWidget(dataBitsCombo, 0, 0);
    frameLayout->addWidget(parityCaption, 0, 1);
    frameLayout->addWidget(parityCombo, 0, 2);
    // On one line the caption and its choice take columns 3 and 4; stacked they move to columns 1
    // and 2 of the second row, right below the parity.
    frameLayout->addWidget(stopBitsCaption, stacked ? 1 : 0, stacked ? 1 : 3);
    frameLayout->addWidget(stopBitsCombo, stacked ? 1 : 0, stacked ? 2 : 4);
    frameLayout->setColumnStretch(0, 1);
    frameLayout->setColumnStretch(2, 1);
    if (!stacked)
        frameLayout->setColumnStretch(4, 1);
    // The card's grid keeps the row's old minimum until told.
    frameRow->updateGeometry();
}

void SerialConfigCardWidget::arrangeForWidth(int width)
{
    LinkCardBase::arrangeForWidth(width);
    // The smallest widths are compared, not the preferred ones, so the row is stacked only when
    // one line cannot fit. The explicit minimum counts as well, because the wrapped captions get
    // their real need from it and not from their size hint.
    const auto least = [](const QWidget *widget) {
        return std::max(widget->minimumSizeHint().width(), widget->minimumWidth());
    };
    int labels = 0;
    for (const LumoraQt::LumoraLabelBase *label : std::as_const(fieldLabels))
        labels = std::max(labels, least(label));
    const QMargins margins = mainLayout()->contentsMargins();
    // What is left for the editor column: a card of 360 px with side margins of 14, captions of 60
    // and a gap of 10 leaves 360 - 28 - 60 - 10 = 262 px.
    const int room = width - margins.left() - margins.right() - labels - fieldLayout()->horizontalSpacing();
    // Five widgets on one line have four gaps, 24 px at a spacing of 6. If the widgets need 250
    // px, the sum of 274 exceeds the 262 px of the example above and the row is stacked.
    int oneLine = 4 * frameLayout->horizontalSpacing();
    for (const QWidget *widget : {static_cast<QWidget *>(dataBitsCombo), parityCaption,
                                  static_cast<QWidget *>(parityCombo), stopBitsCaption,
                                  static_cast<QWidget *>(stopBitsCombo)})
        oneLine += least(widget);
    arrangeFrameRow(oneLine > room);
}

void SerialConfigCardWidget::refreshPorts()
{
    // The choice is remembered before the list is cleared; when nothing is selected, the
    // configured port is looked for instead.
    QString keep = selectedValue(portCombo);
    if (portCombo->currentIndex() < 0)
        keep = text("defaultPortName");
    portCombo->clear();
    for (const QString &name : SerialLink::selectablePorts())
        portCombo->addItem(SerialLink::portLabel(name), QIcon(), name);
    // A port that the scan does not list gives -1, which leaves the choice empty instead of moving
    // it to another port.
    const int index = keep.isEmpty() ? -1 : portCombo->findData(keep);
    portCombo->setCurrentIndex(index);
    // Called directly, because the index signal comes only when the index changes.
    setFieldsEnabled(!link || !link->isConnected());
}

void SerialConfigCardWidget::setFieldsEnabled(bool enabled)
{
    // These three follow enabled alone, as the virtual pair also needs a port and a parser.
    portCombo->setEnabled(enabled);
    refreshButton->setEnabled(enabled);
    parserCombo->setEnabled(enabled);
    // The virtual pair has no line settings.
    const bool lineSettings = enabled && !SerialLink::isVirtualPort(selectedValue(portCombo));
    // Disabling frameRow also disables the choices and captions inside it.
    baudCombo->setEnabled(lineSettings);
    frameRow->setEnabled(lineSettings);
    flowCombo->setEnabled(lineSettings);
}

void SerialConfigCardWidget::toggleConnection()
{
    if (!link)
        return;
    if (link->isConnected()) {
        // No refresh here: connectedChanged leads to refreshConnection.
        link->close();
        return;
    }
    SerialSettings settings;
    settings.portName = selectedValue(portCombo);
    bool isNumber = false;
    // "9600" gives 9600; a text that is not a decimal number is passed on as 0.
    const int baud = selectedValue(baudCombo).toInt(&isNumber, 10);
    settings.baudRate = isNumber ? baud : 0;
    settings.dataBits = selectedValue(dataBitsCombo);
    settings.parity = selectedValue(parityCombo);
    settings.stopBits = selectedValue(stopBitsCombo);
    settings.flowControl = selectedValue(flowCombo);
    // 3. Not subject to repeat suppression.
    if (settings.portName.isEmpty()) {
        if (RuntimeContext *ctx = context())
            ctx->notify(translated("提示"), translated("请先选择串口"), QString(NotifyType::Warning), 2000);
        return;
    }
    if (!configureParser(link))
        return;
    QString error;
    // The flag covers errors the link reports from within open. The handler in onAttached skips
    // those, so a failed opening gives one notice, the one below, and not two.
    m_opening = true;
    const bool opened = link->open(settings, &error);
    m_opening = false;
    if (!opened)
        notifyError(translated("打开串口失败"), error, 4000);
}

void SerialConfigCardWidget::refreshConnection()
{
    const bool isConnected = link && link->isConnected();
    // An open link that cannot send yet is shown as waiting for the other end, although it counts
    // as connected and its fields are locked.
    QString status;
    if (isConnected)
        status = link->canSend() ? link->description() : translated("等待另一端");
    else
        status = serialIdleStatus(isSingleLineMode(text("displayMode")));
    setConnectedUi(isConnected, status, QString());
    setFieldsEnabled(!isConnected);
}

void SerialConfigCardWidget::onAttached()
{
    RuntimeContext *ctx = context();
    if (!ctx)
        return;
    link = new SerialLink(this, ctx->hub()->virtualSerialPair());
    ctx->hub()->addLink(link, property("tmslWidgetId").toString());
    // Scans once the link exists. From then on apply leaves the port list alone, so the operator's
    // choice survives later property changes.
    refreshPorts();
    keepConnection(connect(connectButton, &QAbstractButton::clicked, this, &SerialConfigCardWidget::toggleConnection));
    keepConnection(connect(link, &Link::connectedChanged, this, &SerialConfigCardWidget::refreshConnection));
    // The other end can come or go while this port stays open, so connectedChanged alone would
    // leave the status out of date.
    keepConnection(connect(link, &Link::canSendChanged, this, &SerialConfigCardWidget::refreshConnection));
    keepConnection(connect(link, &Link::errorOccurred, this, [this](const QString &message) {
        if (!m_opening)
            notifyError(translated("串口错误"), message, 4000);
    }));
    // Called after the link is made and registered, because the base's polling asks currentLink
    // for it.
    LinkCardBase::onAttached();
}

void SerialConfigCardWidget::onDetached()
{
    // The member is null before the link is closed, so a signal sent while closing finds no link
    // and the card shows its idle state.
    if (link)
        retireLink(std::exchange(link, nullptr));
    LinkCardBase::onDetached();
    // Brings back the idle status and unlocks the fields, so the card can be used as a settings
    // form again.
    refreshConnection();
}

} // namespace tmsl
