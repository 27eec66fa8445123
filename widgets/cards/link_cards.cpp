/*
 * Provides the common base of the link cards: the rows or strip they are laid out in, the status
 * they show, and the parser, Modbus slave and polling settings they give a link. A layout is built
 * with addField() calls closed by finishFields(), or in row 0 closed by finishStrip();
 * clearFields() empties it for the next one. Status changes run from setConnectedUi() through
 * showConnectedState() to showStatus(), which adds the Modbus state and refits the strip.
 * onAttached() sets up what depends on the project, configureParser() hands it to a link, and
 * onDetached() takes it back.
 */
#include "widgets/cards/link_cards.h"

#include "comm/comm_hub.h"
#include "comm/link.h"
#include "comm/modbus/modbus_slave.h"
#include "comm/modbus/modbus_slave_store.h"
#include "core/pointmap/modbus_map.h"
#include "core/protocol/frame_templates.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/label/label.h"
#include "runtime/app_dialog.h"
#include "runtime/runtime_context.h"
#include "widgets/display_helpers.h"
#include "widgets/ui_helpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace tmsl {

namespace {

const QColor kCardConnectedLight(0x10, 0x7C, 0x10);
const QColor kCardConnectedDark(0x6C, 0xCB, 0x5F);
const QColor kCardIdleLight(0x80, 0x80, 0x80);
const QColor kCardIdleDark(0xA0, 0xA0, 0xA0);

// Decides in onAttached() whether the slave role applies and which parser choices stay enabled for
// it.
bool isModbusParserName(const QString &name)
{
    return name == QLatin1StringView("modbus") || name == QLatin1StringView("modbus_tcp");
}

// The single-line status shares its row with the port, baud and button: when the row is short of
// room it ends in "…" and its tool tip tells it whole. It asks the layout for its whole text.
class StripStatusLabel : public LumoraQt::CaptionLabel {
public:
    using LumoraQt::CaptionLabel::CaptionLabel;

    // updateGeometry() is needed even if the shown text stays the same: sizeHint() follows the
    // whole text, which may have grown behind an unchanged shortened one.
    void setStatus(const QString &text, const QString &tip)
    {
        m_text = text;
        m_tip = tip;
        shorten();
        updateGeometry();
    }

    QSize sizeHint() const override
    {
        // The base measures the text shown, so the difference to the whole text is added: a hint
        // of 64 for a shown width of 60 becomes 144 when the whole text takes 140. Without it a
        // shortened label would ask for its short width and not grow back.
        QSize size = LumoraQt::CaptionLabel::sizeHint();
        size.rwidth() += fontMetrics().horizontalAdvance(m_text) - fontMetrics().horizontalAdvance(text());
        return size;
    }
    // A few letters and the "…".
    QSize minimumSizeHint() const override
    {
        QSize size = sizeHint();
        const int least = fontMetrics().horizontalAdvance(QStringLiteral("MM…"));
        size.setWidth(std::min(size.width(), least + contentsMargins().left() + contentsMargins().right()));
        return size;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        LumoraQt::CaptionLabel::resizeEvent(event);
        shorten();
    }
    // A hidden label holds its whole text, so the fit has to be checked again on showing.
    void showEvent(QShowEvent *event) override
    {
        LumoraQt::CaptionLabel::showEvent(event);
        shorten();
    }

private:
    void shorten()
    {
        // Hidden (a layout without the strip) it keeps its whole text.
        const int room = contentsRect().width();
        // isVisibleTo() the parent asks whether the label itself is hidden, so a label in a card
        // not yet on screen is already shortened.
        const bool squeezed = isVisibleTo(parentWidget()) && fontMetrics().horizontalAdvance(m_text) > room;
        const QString shown = squeezed ? fontMetrics().elidedText(m_text, Qt::ElideRight, room) : m_text;
        // Written only on a change, because setText() can ask for a new layout, which may resize
        // the label and lead back here.
        if (text() != shown)
            setText(shown);
        QString tip = m_tip;
        if (squeezed)
            tip = m_tip.isEmpty() ? m_text : m_text + u'\n' + m_tip;
        if (toolTip() != tip)
            setToolTip(tip);
    }

    QString m_text;
    QString m_tip;
};

} // namespace

QStringList enumOptions(const WidgetMeta &meta, QStringView key)
{
    const PropDef *def = meta.prop(key);
    return def ? def->options : QStringList();
}

LinkCardBase::LinkCardBase(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(14, 10, 14, 12);
    m_mainLayout->setSpacing(8);

    // 2. Title and status show the project's and the devices' own texts.
    auto *header = new QHBoxLayout;
    titleLabel = new LumoraQt::StrongBodyLabel(this);
    titleLabel->setTextFormat(Qt::PlainText);
    statusLabel = new LumoraQt::CaptionLabel(this);
    statusLabel->setTextFormat(Qt::PlainText);
    // The width of the text is ignored, so a long device message cannot widen the card; the label
    // gets what the title leaves.
    statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lumoraToolTip(statusLabel, QString());
    header->addWidget(titleLabel, 0);
    header->addWidget(statusLabel, 1);

    // showStatus() casts this pointer to StripStatusLabel without a check, so the object must stay
    // one.
    stripStatusLabel = new StripStatusLabel(this);
    stripStatusLabel->setTextFormat(Qt::PlainText);
    stripStatusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lumoraToolTip(stripStatusLabel, QString());
    stripStatusLabel->hide();

    fieldGrid = new QGridLayout;
    fieldGrid->setHorizontalSpacing(10);
    fieldGrid->setVerticalSpacing(6);
    fieldGrid->setColumnStretch(1, 1);

    // Hidden until a layout takes it in: addField() shows the editor it is given.
    parserCombo = new LumoraQt::ComboBox(this);
    addParserItems(parserCombo, enumOptions(meta, u"defaultParser"));
    parserCombo->hide();

    // 6. Measured with the installed language, so switching texts never resizes the button.
    connectButton = new LumoraQt::PrimaryPushButton(this);
    // The widest caption counts: widths of 64, 72 and 60 give 72. setButtonFitsText(false) returns
    // to this width.
    int buttonWidth = 0;
    for (const char *caption : {"连接", "断开", "取消"}) {
        connectButton->setText(translated(caption));
        buttonWidth = std::max(buttonWidth, connectButton->sizeHint().width());
    }
    m_buttonWidth = buttonWidth;
    connectButton->setFixedWidth(buttonWidth);
    connectButton->hide();

    m_mainLayout->addLayout(header);
    m_mainLayout->addLayout(fieldGrid);
    m_mainLayout->addStretch();

    // Needs the labels and the button, and replaces the caption the measuring loop left behind.
    setConnectedUi(false, translated("未连接"), QString());
}

void LinkCardBase::addField(const QString &caption, QWidget *editor, bool compact)
{
    // An empty QGridLayout already counts one row, so fields start at row 1, and the count does
    // not shrink when items are taken out: once rows 1 to 4 are cleared, the next field goes to
    // row 5. Rows without items take no height.
    const int row = fieldGrid->rowCount();
    LumoraQt::LumoraLabelBase *label = compact ? static_cast<LumoraQt::LumoraLabelBase *>(new LumoraQt::CaptionLabel(this))
                                               : new LumoraQt::BodyLabel(this);
    label->setText(caption);
    label->setWordWrap(true);
    // A wrapped label asks for little width: short captions stay on one line, long ones may wrap.
    // Two-word English captions ("Flow control") keep one line: the card's rows are one line high.
    label->setMinimumWidth(std::min(label->fontMetrics().horizontalAdvance(caption), 100));
    fieldGrid->addWidget(label, row, 0);
    fieldGrid->addWidget(editor, row, 1);
    // Polished with the card when it is shown; an editor an earlier layout hid shows again.
    showNewChild(label);
    showNewChild(editor);
    fieldLabels.append(label);
    // finishFields() needs the last editor and its row to put the button beside it.
    lastFieldEditor = editor;
    lastFieldRow = row;
}

void LinkCardBase::clearFields()
{
    // 1. Editors only leave the grid; the card keeps them for the next layout.
    while (QLayoutItem *item = fieldGrid->takeAt(0)) {
        // The row that finishFields() nests holds widgets the outer loop does not reach. Here the
        // item is the layout itself, so the delete below removes the row.
        if (QLayout *row = item->layout()) {
            while (QLayoutItem *inner = row->takeAt(0)) {
                // The button is passed over because finishFields() and finishStrip() show it
                // again.
                if (QWidget *widget = inner->widget(); widget && widget != connectButton)
                    widget->hide();
                // Deleting a layout item leaves its widget alive.
                delete inner;
            }
        } else if (QWidget *widget = item->widget(); widget && widget != connectButton) {
            widget->hide();
        }
        delete item;
    }
    // Captions are made anew by addField(), so unlike the editors they are deleted.
    qDeleteAll(fieldLabels);
    fieldLabels.clear();
    lastFieldEditor = nullptr;
    lastFieldRow = -1;
}

void LinkCardBase::finishFields()
{
    if (lastFieldEditor) {
        // The editor has to leave its cell first, as the nested row takes that cell and shares it
        // between editor and button. Without fields the button is only shown, not placed.
        fieldGrid->removeWidget(lastFieldEditor);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(fieldGrid->horizontalSpacing());
        row->addWidget(lastFieldEditor, 1);
        row->addWidget(connectButton, 0);
        fieldGrid->addLayout(row, lastFieldRow, 1);
    }
    connectButton->show();
    updateMinimumHeight();
}

void LinkCardBase::finishStrip(int column)
{
    // Row 0 is the only one keepStripDescription() measures, so the strip's other widgets belong
    // there too.
    fieldGrid->addWidget(connectButton, 0, column);
    connectButton->show();
    updateMinimumHeight();
}

void LinkCardBase::setConnectedUi(bool isConnected, const QString &status, const QString &detail)
{
    connectButton->setText(translated(isConnected ? "断开" : "连接"));
    // Measured after the caption is set, as the width follows the new text.
    if (m_buttonFitsText)
        connectButton->setFixedWidth(connectButton->sizeHint().width());
    showConnectedState(isConnected, status, detail);
}

// Changes the state but not the button, so a caption set elsewhere stays.
void LinkCardBase::showConnectedState(bool isConnected, const QString &status, const QString &detail)
{
    connected = isConnected;
    statusText = status;
    detailText = detail;
    // Colouring a label rebuilds its style sheet; most updates keep the colour.
    if (m_colouredConnected != int(isConnected)) {
        m_colouredConnected = int(isConnected);
        for (LumoraQt::CaptionLabel *label : {statusLabel, stripStatusLabel}) {
            if (isConnected)
                label->setTextColor(kCardConnectedLight, kCardConnectedDark);
            else
                label->setTextColor(kCardIdleLight, kCardIdleDark);
        }
    }
    showStatus();
}

void LinkCardBase::showStatus()
{
    // A call starts again from statusText, so the signals of the poller and the slave can trigger
    // it repeatedly without additions piling up.
    QString text = statusText;
    QString toolTipOverride;
    bool extended = false;
    RuntimeContext *ctx = context();
    if (ctx && connected) {
        if (Link *link = currentLink()) {
            // A link that answers as a slave shows the slave's status, otherwise a Modbus link
            // that can send shows the poller's. The card's flag and the link's own state must both
            // say connected.
            if (link->isConnected() && link->answersModbus() && link->modbusSlave()) {
                text += QStringLiteral(" · ") + link->modbusSlave()->status();
                extended = true;
            } else if (link->isConnected() && link->parsesModbus() && link->canSend()) {
                ModbusPoller *poller = ctx->modbusPoller();
                // A null poller gives an empty text, and the test below relies on this: it calls
                // the poller only when the text is not empty.
                const QString pollStatus = poller ? poller->status(link) : QString();
                // A link the poller has no channel for gives no status: the poller is idle for it.
                if (!pollStatus.isEmpty() && poller->isActive()) {
                    text += QStringLiteral(" · ") + pollStatus;
                    extended = true;
                    const QString tip = poller->toolTip(link);
                    // A tip that only repeats the status is dropped, which lets the card's own
                    // detail text show instead.
                    if (tip != pollStatus)
                        toolTipOverride = tip;
                }
            }
        }
    }
    const QString tip = toolTipOverride.isEmpty() ? detailText : toolTipOverride;
    statusLabel->setText(text);
    statusLabel->setToolTip(tip);
    static_cast<StripStatusLabel *>(stripStatusLabel)->setStatus(text, tip);
    // Has to be set before the next call, which reserves the description's width only if something
    // was appended.
    m_statusExtended = extended;
    keepStripDescription(width());
}

void LinkCardBase::setButtonFitsText(bool fits)
{
    // Fitting again while already fitting is let through, so a changed caption is measured anew.
    if (!fits && !m_buttonFitsText)
        return;
    m_buttonFitsText = fits;
    connectButton->setFixedWidth(fits ? connectButton->sizeHint().width() : m_buttonWidth);
    keepStripDescription(width());
}

// An appended status never hides the link's own description, as far as the strip has room for it;
// a strip short of room squeezes the status before the card grows past its place.
void LinkCardBase::keepStripDescription(int width)
{
    int least = m_statusExtended ? stripStatusLabel->fontMetrics().horizontalAdvance(statusText) : 0;
    if (stripStatusLabel->isVisibleTo(this) && width > 0) {
        const QMargins margins = m_mainLayout->contentsMargins();
        int room = width - margins.left() - margins.right();
        int others = 0;
        for (int index = 0; index < fieldGrid->count(); ++index) {
            int row = 0;
            int column = 0;
            int rows = 0;
            int columns = 0;
            fieldGrid->getItemPosition(index, &row, &column, &rows, &columns);
            QLayoutItem *item = fieldGrid->itemAt(index);
            // Only items that share the strip's row and are not hidden take room from it.
            if (row != 0 || item->widget() == stripStatusLabel || item->isEmpty())
                continue;
            room -= item->minimumSize().width();
            ++others;
        }
        // There is one gap for each other item. With a width of 400, margins of 14, three items of
        // 100, 80 and 72 and a spacing of 10, the room is 372 - 252 - 30 = 90. A description 110
        // wide then gets a minimum of 90, while a card with more room gives it the full 110.
        room -= others * fieldGrid->horizontalSpacing();
        // The label's own least width is compared too, because an explicit minimum overrides it
        // and lets the label shrink further. The value stays at 1 or more, as Qt takes 0 for no
        // minimum set.
        if (room < std::max(least, stripStatusLabel->minimumSizeHint().width()))
            least = std::max(1, room);
    }
    if (stripStatusLabel->minimumWidth() != least)
        stripStatusLabel->setMinimumWidth(least);
}

void LinkCardBase::arrangeForWidth(int width)
{
    HmiWidget::arrangeForWidth(width);
    keepStripDescription(width);
}

void LinkCardBase::resizeEvent(QResizeEvent *event)
{
    HmiWidget::resizeEvent(event);
    keepStripDescription(width());
}

void LinkCardBase::notifyError(const QString &title, const QString &text, int durationMs)
{
    RuntimeContext *ctx = context();
    if (!ctx)
        return;
    // errorNotice may hold the notice back, judging by text and duration and not by the title.
    if (errorNotice.shouldShow(text, durationMs))
        ctx->notify(title, text, QString(NotifyType::Error), durationMs);
}

bool LinkCardBase::configureParser(Link *link, QString *error)
{
    RuntimeContext *ctx = context();
    // In this case error stays untouched, so a false result does not always come with a reason.
    if (!ctx || !link)
        return false;
    // 2. to 5.
    const QString choice = selectedValue(parserCombo);
    // Template ids count only while the template choice is selected; for another choice
    // linkFormat() gets an empty list.
    const QStringList ids = choice == kTemplateChoice ? FrameTemplates::receiveIds(properties()) : QStringList();
    const LinkParser::Format defaultFormat{ctx->hub()->inheritedParser(), ctx->hub()->inheritedParserConfig()};
    const LinkParser::Format format = FrameTemplates::linkFormat(ctx->frameTemplates(), ids, choice,
                                                                 readings().parserConfig, defaultFormat);
    // 6. The slave goes first so that the Modbus modes cut requests instead of replies.
    link->setModbusSlave(slave);
    if (slave)
        slave->resetCounts();
    // 7. to 9.
    QString reason;
    const bool ok = link->setParser(format.parser, format.config, &reason);
    // A caller that passes error gets the reason and no notice appears; otherwise the card shows
    // one for 4000 ms.
    if (!ok) {
        if (error)
            *error = reason;
        else
            notifyError(translated("解析模式无效"), reason, 4000);
    }
    return ok;
}

void LinkCardBase::resetParserSelection()
{
    if (!FrameTemplates::receiveIds(properties()).isEmpty()) {
        const int index = parserCombo->findData(kTemplateChoice.toString());
        // The item can be missing although there are ids: onAttached() adds it, and for a single
        // id only if that template is found. The stored default parser is selected then.
        if (index >= 0) {
            parserCombo->setCurrentIndex(index);
            return;
        }
    }
    selectValue(parserCombo, text("defaultParser"));
}

// Reads and clamps the properties once and keeps the result until they differ. The reference
// points to the stored readings, so a later call after a property change alters what it shows.
const LinkCardBase::Readings &LinkCardBase::readings() const
{
    // The properties mostly are the very object last read, which compares equal at once.
    if (!m_readProperties || !(*m_readProperties == properties())) {
        // Values out of range are pulled to the nearest limit: a period of 5 becomes 10, and a
        // slave of 300 becomes 247.
        m_readings.polling.periodMs = std::clamp(integer("modbusPeriod"), 10, 60000);
        m_readings.polling.timeoutMs = std::clamp(integer("modbusTimeout"), 10, 60000);
        m_readings.polling.defaultSlave = std::clamp(integer("modbusSlave"), 1, 247);
        m_readings.parserConfig = prop("parserConfig").toObject();
        m_readings.mapFile = effectiveTcpTargetMap(properties(), TcpTarget{});
        m_readProperties = properties();
    }
    return m_readings;
}

const QString &LinkCardBase::cardMapFile() const
{
    return readings().mapFile;
}

QString LinkCardBase::widgetId() const
{
    return property("tmslWidgetId").toString();
}

ModbusPoller::Settings LinkCardBase::pollingSettings(const QString &mapFile) const
{
    const Readings &read = readings();
    ModbusPoller::Settings settings;
    settings.periodMs = read.polling.periodMs;
    settings.timeoutMs = read.polling.timeoutMs;
    settings.defaultSlave = read.polling.defaultSlave;
    RuntimeContext *ctx = context();
    const QString folder = ctx ? ctx->assetBaseDir() : assetBaseDir();
    // The map is loaded at each call, not kept with the readings. If that fails, the gap limit
    // keeps the default of Settings.
    if (const std::optional<ModbusMap> map = ModbusMap::loadAttachment(folder, mapFile))
        settings.registerGapLimit = map->device.maxGapRegisters;
    return settings;
}

void LinkCardBase::updatePolling()
{
    RuntimeContext *ctx = context();
    if (!ctx || !ctx->modbusPoller())
        return;
    // The link is handed over as it is at this moment, so a changed link needs another call.
    // showStatus() follows because the poller's status for it may differ.
    ctx->modbusPoller()->setLinkCard(this, currentLink(), pollingSettings(text("modbusMapFile")));
    showStatus();
}

QList<QLatin1StringView> linkCardLayoutProperties(QStringView type)
{
    // As each card's apply reads them: the modes and the targets choose the rows, and the title and
    // the texts the choices show set the height of their lines (a Chinese text is higher than a
    // Latin one). Editors of text and numbers are as high whatever they hold.
    if (type == u"TcpConfigCard") {
        return {QLatin1StringView("title"), QLatin1StringView("displayMode"), QLatin1StringView("defaultMode"),
                QLatin1StringView("tcpTargets"), QLatin1StringView("defaultParser")};
    }
    if (type == u"SerialConfigCard") {
        return {QLatin1StringView("title"),           QLatin1StringView("displayMode"),
                QLatin1StringView("defaultPortName"), QLatin1StringView("defaultBaud"),
                QLatin1StringView("defaultDatabits"), QLatin1StringView("defaultParity"),
                QLatin1StringView("defaultStopbits"), QLatin1StringView("defaultFlow"),
                QLatin1StringView("defaultParser")};
    }
    // Other types get an empty list. A property that comes to decide rows or line heights in a
    // card's apply() has to be listed above as well.
    return {};
}

void paintLinkCardFace(QWidget *card)
{
    // Shared with the manual send card, so a change here alters both.
    paintCardSurface(card, QString());
}

void LinkCardBase::retireLink(Link *link)
{
    // The hub has to let go of the link before it is deleted, or it would keep a pointer to freed
    // memory. The link must not be null, and the caller's own pointer is invalid afterwards.
    link->close();
    if (RuntimeContext *ctx = context())
        ctx->hub()->removeLink(link);
    // Deleted at once, not through deleteLater(), so this must not run inside a signal of the same
    // link.
    delete link;
}

void LinkCardBase::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    paintLinkCardFace(this);
}

void LinkCardBase::onAttached()
{
    RuntimeContext *ctx = context();
    if (!ctx)
        return;
    CommHub *hub = ctx->hub();
    const QString projectParser = hub->inheritedParser();
    showInheritedParser(parserCombo, projectParser);
    const QStringList ids = FrameTemplates::receiveIds(properties());
    if (ids.size() >= 2) {
        parserCombo->addItem(translated("接收模板组 · %1 个").arg(ids.size()), QIcon(), kTemplateChoice.toString());
    } else if (ids.size() == 1) {
        if (const std::optional<FrameTemplates::Entry> entry = FrameTemplates::find(ctx->frameTemplates(), ids.first()))
            parserCombo->addItem(translated("模板 · %1").arg(entry->name), QIcon(), kTemplateChoice.toString());
    }
    // Only now can the template item be found, so the selection follows the additions.
    resetParserSelection();
    // An empty value and Inherit both stand for the project's parser: if that is "modbus_tcp", an
    // inheriting card can still be a slave.
    const auto effective = [&projectParser](const QString &value) {
        return value.isEmpty() || value == LinkParser::Inherit ? projectParser : value;
    };
    const bool slaveRole = text("modbusRole") == QStringView(u"从站") && ids.isEmpty()
                           && isModbusParserName(effective(text("defaultParser")));
    // Runs outside the slave role too, where it enables items that an earlier attachment as a
    // slave disabled.
    for (int i = 0; i < parserCombo->count(); ++i) {
        const QString value = effective(parserCombo->itemData(i).toString());
        parserCombo->setItemEnabled(i, !slaveRole || isModbusParserName(value));
    }
    if (slaveRole) {
        // The card is the parent, but onDetached() deletes the slave earlier, since an attachment
        // in the slave role makes its own.
        slave = new ModbusSlave(ModbusSlave::settingsFromProperties(properties()),
                                ModbusSlaveStore::fromProperties(properties()), this);
        hub->addModbusSlave(slave, property("tmslWidgetId").toString());
        // This connection ends with the slave; the poller is not the card's to delete, so its
        // connection below goes through keepConnection().
        connect(slave, &ModbusSlave::statusChanged, this, &LinkCardBase::showStatus);
    }
    if (ModbusPoller *poller = ctx->modbusPoller())
        keepConnection(connect(poller, &ModbusPoller::statusChanged, this, &LinkCardBase::showStatus));
    updatePolling();
}

void LinkCardBase::onDetached()
{
    // Removed so that the next onAttached() does not add a second one.
    const int templateItem = parserCombo->findData(kTemplateChoice.toString());
    if (templateItem >= 0)
        parserCombo->removeItem(templateItem);
    if (RuntimeContext *ctx = context(); ctx && ctx->modbusPoller())
        ctx->modbusPoller()->removeLinkCard(this);
    delete slave;
    // configureParser() hands this pointer to links, and a later attachment outside the slave role
    // does not set it again.
    slave = nullptr;
    setConnectedUi(false, translated("未连接"), QString());
    // The next attachment starts without the time of an earlier notice.
    errorNotice.timer.invalidate();
}

} // namespace tmsl
