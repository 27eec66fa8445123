/*
 * Runs a chat about the open project. sendPrompt() takes the typed text and pending attachments,
 * snapshots the project into requestProject and passes the recent history to AiService, whose
 * signals come back to onChunk(), finalizeAssistantBubble() or failAssistantBubble(). The reply
 * pointers name the one bubble still being written; detachBubble() clears them, and late results
 * then find nothing to fill. A patch found in a reply becomes a card, and only a click on its
 * button sends the changed project out as a signal.
 */
#include "designer/ai/ai_assistant_panel.h"

#include "core/catalog/widget_meta.h"
#include "core/text/translation.h"
#include "designer/canvas/canvas_item.h"
#include "kit/button/button.h"
#include "kit/card/card_widget.h"
#include "kit/edit/text_edit.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/scroll/scroll_area.h"
#include "runtime/app_dialog.h"

#include <QApplication>

#include <algorithm>
#include <utility>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tmsl {

namespace {

// Failure texts in both themes; the kit label switches with the theme itself.
void setAiPanelFailureColours(LumoraQt::LumoraLabelBase *label)
{
    label->setTextColor(QColor(QStringLiteral("#c42b1c")), QColor(QStringLiteral("#ff99a4")));
}

QString aiAttachmentTag(const AiAttachment &attachment)
{
    switch (attachment.kind) {
    case AiAttachment::Kind::Pdf:
        return QStringLiteral("[PDF]");
    case AiAttachment::Kind::Text:
        return translated("[文档]");
    case AiAttachment::Kind::Image:
        // Images leave the switch and share the final return, which keeps a return value on every
        // path.
        break;
    }
    return translated("[图片]");
}

// Model, user, file and server text is never read as rich text.
template <typename Label>
Label *aiPlainLabel(const QString &text, QWidget *parent)
{
    auto *label = new Label(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Gives a reference to one function-local chooser shared by all panels. Assigning through it
// replaces the file dialog for every later chooseAttachments() call.
AiAssistantPanel::FilesChooser &AiAssistantPanel::filesChooser()
{
    static FilesChooser chooser = [](QWidget *parent, const QString &caption, const QString &filter) {
        return QFileDialog::getOpenFileNames(parent, caption, QString(), filter);
    };
    return chooser;
}

AiAssistantPanel::AiAssistantPanel(QWidget *parent) : QWidget(parent)
{
    using namespace LumoraQt;
    service = new AiService(this);
    setObjectName(QStringLiteral("aiAssistantPanel"));
    // Without this Qt delivers no drag or drop events to the panel, and dragEnterEvent() and
    // dropEvent() would not run.
    setAcceptDrops(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);

    auto *contextRow = new QHBoxLayout;
    contextRow->setContentsMargins(0, 0, 0, 0);
    contextRow->setSpacing(6);
    contextLabel = new CaptionLabel(translated("上下文：全工程（未选中控件）"), this);
    contextLabel->setObjectName(QStringLiteral("aiContextLabel"));
    contextLabel->setTextFormat(Qt::PlainText);
    contextLabel->setWordWrap(true);
    contextLabel->setMinimumWidth(0);
    // With the width hint ignored and the minimum at 0, a long list of selected ids wraps inside
    // the panel instead of forcing it wider.
    contextLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    contextRow->addWidget(contextLabel, 1);
    auto *clearButton = new TransparentToolButton(icon(LumoraIcon::Broom), this);
    clearButton->setObjectName(QStringLiteral("aiClearChatButton"));
    clearButton->setFixedSize(28, 28);
    lumoraToolTip(clearButton, translated("清空对话记录"));
    connect(clearButton, &QAbstractButton::clicked, this, [this] { clearConversation(); });
    contextRow->addWidget(clearButton);
    layout->addLayout(contextRow);

    auto *quickRow = new QHBoxLayout;
    quickRow->setContentsMargins(0, 0, 0, 0);
    quickRow->setSpacing(4);
    // The helper captures locals by reference, which holds because it is called only inside this
    // constructor. The action itself is copied into the connection and so outlives it.
    const auto addQuick = [&](const char *text, const char *tip, std::function<void()> action) {
        auto *button = new PushButton(translated(text), this);
        button->setFixedHeight(26);
        lumoraToolTip(button, translated(tip));
        connect(button, &QAbstractButton::clicked, this, action);
        quickRow->addWidget(button);
    };
    // promptInput does not exist yet at this point. The lambda holds only the panel and reads the
    // member on a click, after the constructor has created it. It replaces the text in the input
    // and sends nothing, so the user can edit first.
    const auto prepare = [this](const QString &text) {
        promptInput->setPlainText(text);
        promptInput->setFocus();
    };
    addQuick("生成界面", "根据自然语言描述在画布上生成控件与布局", [prepare] {
        prepare(translated("帮我设计一个监控面板：包含电流仪表盘（0~2000A）、电压数值显示、运行状态指示灯和实时曲线，并合理排布在画布上。"));
    });
    addQuick("解析协议", "根据 HEX 报文、寄存器表或 CAN 信号描述生成接收模板与绑定", [prepare] {
        prepare(translated("请帮我解析以下通讯协议并配置接收帧模板与控件绑定：") + QLatin1Char('\n')
                + translated("帧格式：帧头 AA 55，字节2-3为电压(uint16大端，0.1V)，字节4-5为电流(int16大端，0.1A)，帧尾 0D 0A。"));
    });
    // selectedIds is read at the click, so the text follows the selection of that moment and not
    // the one at construction.
    addQuick("配置绑定", "为当前选中的控件配置数据源绑定、量程或换算公式", [this, prepare] {
        if (!selectedIds.isEmpty())
            prepare(translated("针对当前选中的控件 (%1)，帮我检查它的量程与属性设置，并配置合适的数据绑定：")
                        .arg(selectedIds.join(QStringLiteral(", "))));
        else
            prepare(translated("帮我将画布上的显示控件绑定到对应的连接卡片数据字段，并添加工程数据点与越限报警规则。"));
    });
    // Unlike the other quick buttons this one sends at once, and pending attachments go along with
    // it.
    addQuick("诊断工程", "立即检查当前工程中的控件属性、绑定路由、协议模板与报警配置", [this] {
        if (!service->isBusy())
            sendPrompt(translated("请全面检查当前工程的控件属性、量程设置、数据绑定路由、接收帧模板以及工程数据点/报警配置，指出潜在问题或优化建议。"));
    });
    layout->addLayout(quickRow);

    chatArea = new ScrollArea(this);
    chatArea->setWidgetResizable(true);
    chatArea->setFrameShape(QFrame::NoFrame);
    chatArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chatArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    // Created without a parent; setWidget() below hands it over to the scroll area, which then
    // owns it.
    chatContent = new QWidget;
    chatContent->setAttribute(Qt::WA_TranslucentBackground);
    chatContent->setStyleSheet(QStringLiteral("background: transparent;"));
    chatLayout = new QVBoxLayout(chatContent);
    chatLayout->setContentsMargins(0, 4, 4, 4);
    chatLayout->setSpacing(8);
    welcomeCard = new CardWidget(chatContent);
    welcomeCard->setObjectName(QStringLiteral("aiWelcomeCard"));
    auto *welcomeLayout = new QVBoxLayout(welcomeCard);
    welcomeLayout->setContentsMargins(12, 10, 12, 10);
    welcomeLayout->setSpacing(6);
    auto *welcomeTitle = new StrongBodyLabel(translated("Tamsel AI 助手"), welcomeCard);
    welcomeTitle->setWordWrap(true);
    welcomeLayout->addWidget(welcomeTitle);
    const QStringList welcomeLines{
        translated("我已连接当前画布与工程上下文，你可以随时问我："),
        translated("• 界面生成：用自然语言批量创建、排布或修改仪表盘、曲线、工业控件"),
        translated("• 协议解析：粘贴 HEX 帧、Modbus 寄存器表、S7 地址或 CAN 信号说明，自动生成模板与绑定"),
        translated("• 联调排障：选中任意控件询问量程、居中原因、表达式换算或通讯排障"),
        translated("• 安全可控：所有工程修改均会先生成变更预览卡片，点击“应用到工程”才生效，并支持 Ctrl+Z 撤销")};
    auto *welcomeText = new CaptionLabel(welcomeLines.join(QLatin1Char('\n')), welcomeCard);
    welcomeText->setTextFormat(Qt::PlainText);
    welcomeText->setWordWrap(true);
    welcomeLayout->addWidget(welcomeText);
    chatLayout->addWidget(welcomeCard);
    // The stretch must stay the last item: it pushes the bubbles to the top, new ones are inserted
    // in front of it, and clearConversation() counts on it being there.
    chatLayout->addStretch(1);
    chatArea->setWidget(chatContent);
    layout->addWidget(chatArea, 1);

    attachmentBar = new QWidget(this);
    attachmentBar->setObjectName(QStringLiteral("aiAttachmentBar"));
    attachmentLayout = new QVBoxLayout(attachmentBar);
    attachmentLayout->setContentsMargins(0, 2, 0, 2);
    attachmentLayout->setSpacing(4);
    attachmentBar->hide();
    layout->addWidget(attachmentBar);

    promptInput = new PlainTextEdit(this);
    promptInput->setObjectName(QStringLiteral("aiPromptInput"));
    promptInput->setPlaceholderText(translated("输入问题、粘贴截图或拖入图片/PDF协议文档… (Ctrl+Enter 发送)"));
    promptInput->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    promptInput->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    promptInput->setFixedHeight(78);
    // The panel sees the input's key presses first, which is how eventFilter() can take Ctrl+Enter
    // and pasted images before the editor handles them.
    promptInput->installEventFilter(this);
    layout->addWidget(promptInput);

    auto *actionRow = new QHBoxLayout;
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(6);
    auto *attachButton = new TransparentToolButton(icon(LumoraIcon::FolderAdd), this);
    attachButton->setObjectName(QStringLiteral("aiAttachFileButton"));
    attachButton->setFixedSize(28, 28);
    lumoraToolTip(attachButton, translated("添加图片、PDF 或协议文档附件（也支持 Ctrl+V 粘贴截图或拖拽文件）"));
    connect(attachButton, &QAbstractButton::clicked, this, [this] { chooseAttachments(); });
    actionRow->addWidget(attachButton);
    modelStatusLabel = new CaptionLabel(this);
    modelStatusLabel->setObjectName(QStringLiteral("aiModelStatusLabel"));
    modelStatusLabel->setTextFormat(Qt::PlainText);
    modelStatusLabel->setMinimumWidth(0);
    modelStatusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    actionRow->addWidget(modelStatusLabel, 1);
    stopButton = new PushButton(icon(LumoraIcon::Cancel), translated("停止"), this);
    stopButton->setObjectName(QStringLiteral("aiStopButton"));
    stopButton->hide();
    connect(stopButton, &QAbstractButton::clicked, this, [this] { stopRequest(); });
    actionRow->addWidget(stopButton);
    sendButton = new PrimaryPushButton(icon(LumoraIcon::Send), translated("发送"), this);
    sendButton->setObjectName(QStringLiteral("aiSendButton"));
    connect(sendButton, &QAbstractButton::clicked, this, [this] { sendPrompt(promptInput->toPlainText()); });
    actionRow->addWidget(sendButton);
    layout->addLayout(actionRow);

    connect(service, &AiService::chunkReceived, this, [this](const QString &delta) { onChunk(delta); });
    // The busy state is reset here and not in finalizeAssistantBubble(), because that returns
    // early when no bubble is attached and the input would then stay locked.
    connect(service, &AiService::finished, this, [this](const QString &fullText) {
        updateBusyState(false);
        finalizeAssistantBubble(fullText);
    });
    connect(service, &AiService::failed, this, [this](const QString &error) {
        updateBusyState(false);
        failAssistantBubble(error);
    });
    refreshModelIndicator();
}

AiAssistantPanel::~AiAssistantPanel() = default;

// The provider is called afresh for each request and each click on an apply button, so it has to
// give the project as it is at that moment. Without one, an empty Project is used.
void AiAssistantPanel::setProjectProvider(ProjectProvider provider)
{
    projectProvider = std::move(provider);
}

// Keeps the ids and not the item pointers, so the canvas may delete items without leaving anything
// dangling here. Null entries are skipped and do not count as selected.
void AiAssistantPanel::setSelectedItems(const QList<CanvasItem *> &items)
{
    selectedIds.clear();
    // Only a sole selection is named by its type: a paste selects hundreds of items.
    const CanvasItem *sole = nullptr;
    for (CanvasItem *item : items) {
        if (!item)
            continue;
        selectedIds.append(item->id);
        sole = item;
    }
    if (selectedIds.isEmpty()) {
        contextLabel->setText(translated("上下文：全工程（未选中控件）"));
    } else if (selectedIds.size() == 1) {
        // With exactly one id collected, sole was set exactly once, so it is the item that id
        // belongs to and cannot be null.
        const QString name = sole->meta ? translated(sole->meta->displayName) : QString();
        contextLabel->setText(translated("当前选中：%1").arg(name + QStringLiteral(" (") + sole->id + QLatin1Char(')')));
    } else {
        // The count is filled in before the ids. A number cannot contain a placeholder, whereas an
        // id with "%2" in it, inserted first, would be changed by the second arg(). Three items
        // read as 3 and then "a, b, c".
        contextLabel->setText(translated("当前选中：%1 个控件 (%2)")
                                  .arg(selectedIds.size())
                                  .arg(selectedIds.join(QStringLiteral(", "))));
    }
}

// Returns the panel to its first state: request, history, attachments, image numbering and
// bubbles. The request is stopped first, before the state it works with is emptied.
void AiAssistantPanel::clearConversation()
{
    service->abort();
    updateBusyState(false);
    promptInput->clear();
    requestProject = Project();
    chatHistory.clear();
    pendingAttachments.clear();
    pastedImageCount = 0;
    rebuildAttachmentBar();
    // The reply bubble is among the widgets deleted below, so its pointers are dropped first and
    // onChunk() cannot write to a deleted label.
    detachBubble();
    streamedText.clear();
    const int welcomeIndex = chatLayout->indexOf(welcomeCard);
    // Removes what lies between the welcome card and the stretch. With the card at 0, three
    // bubbles and the stretch, the count is 5; index 1 is taken three times until 2 items remain.
    while (chatLayout->count() > welcomeIndex + 2) {
        QLayoutItem *item = chatLayout->takeAt(welcomeIndex + 1);
        // takeAt() gives up the layout item but leaves its widget alive, so both are deleted.
        // Deleting at once is possible because the clear button is not inside this list.
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
    welcomeCard->show();
}

// Nothing is sent when there is neither text nor attachment, or while a request runs. Both tests
// come before the attachments are taken, so a refused call loses nothing.
void AiAssistantPanel::sendPrompt(const QString &prompt)
{
    QString text = prompt.trimmed();
    if (text.isEmpty() && pendingAttachments.isEmpty())
        return;
    if (service->isBusy())
        return;
    if (text.isEmpty())
        text = translated("请解析附件中的内容，并协助配置当前 HMI 工程。");
    // Takes the attachments and empties the member in one step, so the rebuild that follows finds
    // none and hides the bar.
    const QList<AiAttachment> attachments = std::exchange(pendingAttachments, {});
    rebuildAttachmentBar();
    refreshModelIndicator();
    promptInput->clear();
    appendUserBubble(text, attachments);
    startAssistantBubble();
    updateBusyState(true);
    // This snapshot is what the system prompt describes, and finalizeAssistantBubble() later reads
    // the patch against the same state, even if the user has edited the project meanwhile.
    requestProject = projectProvider ? projectProvider() : Project();

    QList<AiChatMessage> messages;
    messages.append({QStringLiteral("system"), AiService::buildSystemPrompt(requestProject, selectedIds), {}});
    // At most the last 8 entries go along: with 11 stored, entries 3 to 10 are sent. The size is
    // signed, so 2 stored entries give -6, which max() lifts to 0.
    const qsizetype first = std::max<qsizetype>(0, chatHistory.size() - 8);
    for (qsizetype i = first; i < chatHistory.size(); ++i)
        messages.append(chatHistory.at(i));
    // Joins the history only after the loop above has copied from it; otherwise the question would
    // be sent twice.
    const AiChatMessage question{QStringLiteral("user"), text, attachments};
    messages.append(question);
    chatHistory.append(question);

    // Loaded again for each request, so changed settings apply from the next message on.
    const AiConfig config = AiConfig::load();
    warnKeyInClear(config);
    service->sendChat(config, messages);
}

// Tells the user that the key travels unencrypted, once per host during the life of the panel. A
// second request to the same host adds no caption, one to another host does. The request is not
// held back.
void AiAssistantPanel::warnKeyInClear(const AiConfig &config)
{
    if (!AiConfig::sendsKeyInClear(config))
        return;
    const QString host = AiConfig::chatCompletionsUrl(config.baseUrl).host();
    if (warnedHosts.contains(host))
        return;
    warnedHosts.insert(host);
    auto *caption = aiPlainLabel<LumoraQt::CaptionLabel>(translated("API 密钥将通过未加密的 HTTP 发送到 %1").arg(host), chatContent);
    caption->setObjectName(QStringLiteral("aiPlainHttpWarning"));
    setAiPanelFailureColours(caption);
    // No scroll is needed here: the one queued with the reply bubble runs from the event loop,
    // after this caption has been inserted.
    chatLayout->insertWidget(chatLayout->count() - 1, caption);
}

// Inserts in front of the trailing stretch. In a fresh chat the card is item 0 and the stretch
// item 1, so the first bubble goes to index 1 and the stretch moves to 2.
void AiAssistantPanel::insertBubble(QWidget *bubble)
{
    chatLayout->insertWidget(chatLayout->count() - 1, bubble);
    scrollToBottom();
}

void AiAssistantPanel::appendUserBubble(const QString &text, const QList<AiAttachment> &attachments)
{
    // Hidden and not deleted, because clearConversation() uses its position as an anchor and shows
    // it again.
    welcomeCard->hide();
    auto *card = new LumoraQt::CardWidget(chatContent);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(10, 8, 10, 8);
    cardLayout->setSpacing(4);
    auto *who = new LumoraQt::CaptionLabel(translated("我"), card);
    who->setTextColor(QColor(QStringLiteral("#0078d4")), QColor(QStringLiteral("#4cc2ff")));
    cardLayout->addWidget(who);
    if (!attachments.isEmpty()) {
        QStringList entries;
        // The two-argument arg() fills both places in one pass, so a file name that contains "%1"
        // stays as it is.
        for (const AiAttachment &attachment : attachments)
            entries.append(QStringLiteral("%1 %2").arg(aiAttachmentTag(attachment), attachment.name));
        cardLayout->addWidget(aiPlainLabel<LumoraQt::CaptionLabel>(entries.join(QStringLiteral("  ")), card));
    }
    if (!text.isEmpty()) {
        auto *body = aiPlainLabel<LumoraQt::BodyLabel>(text, card);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        cardLayout->addWidget(body);
    }
    insertBubble(card);
}

// Sets up the empty reply and the three pointers that the service's signals write through. The
// layout is kept as well, since a patch card may be added below the text when the reply is
// complete.
void AiAssistantPanel::startAssistantBubble()
{
    // Text left from the previous reply would otherwise show up in front of the first chunk of
    // this one.
    streamedText.clear();
    replyCard = new LumoraQt::CardWidget(chatContent);
    replyLayout = new QVBoxLayout(replyCard);
    replyLayout->setContentsMargins(10, 8, 10, 8);
    replyLayout->setSpacing(6);
    auto *who = new LumoraQt::CaptionLabel(translated("AI 助手"), replyCard);
    who->setTextColor(QColor(QStringLiteral("#606060")), QColor(QStringLiteral("#b3b3b3")));
    replyLayout->addWidget(who);
    replyLabel = aiPlainLabel<LumoraQt::BodyLabel>(translated("思考中…"), replyCard);
    replyLabel->setObjectName(QStringLiteral("aiReplyLabel"));
    replyLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    replyLayout->addWidget(replyLabel);
    insertBubble(replyCard);
}

// Only forgets the bubble. The widgets stay in the chat and belong to chatContent.
void AiAssistantPanel::detachBubble()
{
    replyCard = nullptr;
    replyLabel = nullptr;
    replyLayout = nullptr;
}

// Each chunk is a piece to append, and the label is given the whole text so far: "Vol" and then
// "tage" shows as "Voltage". The first chunk thereby replaces the waiting text.
void AiAssistantPanel::onChunk(const QString &delta)
{
    streamedText += delta;
    if (replyLabel) {
        replyLabel->setText(streamedText);
        scrollToBottom();
    }
}

// Turns the streamed text into the final bubble. After a stop or a clear the pointers are null, so
// a late result changes neither the chat nor the history.
void AiAssistantPanel::finalizeAssistantBubble(const QString &fullText)
{
    if (!replyCard || !replyLabel || !replyLayout)
        return;
    // The chunks collected so far stand in when the final text arrives empty.
    const QString reply = fullText.isEmpty() ? streamedText : fullText;
    // The reply enters the history as received, before extractPatch() splits it, so the next
    // request carries all of it.
    chatHistory.append({QStringLiteral("assistant"), reply, {}});
    const AiPatchProposal proposal = AiService::extractPatch(reply, requestProject);
    // The label still shows the raw stream, so one of three texts replaces it: the reply's own
    // text, a line announcing the changes, or a note that there was no text.
    if (!proposal.text.isEmpty())
        replyLabel->setText(proposal.text);
    else if (proposal.hasPatch)
        replyLabel->setText(translated("已为你生成如下工程变更方案："));
    else
        replyLabel->setText(translated("（无文本回复）"));
    if (proposal.hasPatch) {
        auto *card = new LumoraQt::CardWidget(replyCard);
        card->setObjectName(QStringLiteral("aiPatchProposalCard"));
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(10, 8, 10, 8);
        cardLayout->setSpacing(6);
        cardLayout->addWidget(aiPlainLabel<LumoraQt::StrongBodyLabel>(proposal.title, card));
        // A patch that fails the project check still gets a card, but with the reason in place of
        // the apply button.
        if (proposal.valid) {
            QStringList lines;
            for (const QString &change : proposal.changes)
                lines.append(QStringLiteral("• %1").arg(change));
            auto *changes = aiPlainLabel<LumoraQt::CaptionLabel>(lines.join(QLatin1Char('\n')), card);
            changes->setObjectName(QStringLiteral("aiPatchChangesLabel"));
            cardLayout->addWidget(changes);
            auto *apply = new LumoraQt::PrimaryPushButton(LumoraQt::icon(LumoraQt::LumoraIcon::Accept),
                                                          translated("应用到工程"), card);
            apply->setObjectName(QStringLiteral("aiApplyPatchButton"));
            // The card stays clickable after later requests, which overwrite requestProject. The
            // handler therefore captures its own copies of the patch and of the project the model
            // saw.
            const QJsonObject patch = proposal.patch;
            const Project basis = requestProject;
            // Becomes null if the button is destroyed, so the handler can test it before touching
            // the button.
            QPointer<LumoraQt::PrimaryPushButton> guard(apply);
            // Applies the patch to the project as it is at the click, not to the old snapshot, so
            // edits made since the request are part of the input. The snapshot goes along as the
            // basis. On failure the button stays enabled and the user can try again.
            connect(apply, &QAbstractButton::clicked, this, [this, guard, patch, basis] {
                const Project current = projectProvider ? projectProvider() : Project();
                Project result;
                QStringList ids;
                QString error;
                if (!AiService::applyPatchObject(current, patch, &result, nullptr, &ids, &error, &basis)) {
                    Q_EMIT notify(translated("无法应用 AI 变更"), error, true);
                    return;
                }
                // The button is disabled before the signal goes out, so a second click cannot
                // apply the same patch again. The panel itself does not store the result; that is
                // left to the receiver of the signal.
                if (guard) {
                    guard->setText(translated("已应用（可 Ctrl+Z 撤销）"));
                    guard->setEnabled(false);
                }
                Q_EMIT applyProjectRequested(result, ids);
            });
            cardLayout->addWidget(apply);
        } else {
            auto *failure = aiPlainLabel<LumoraQt::CaptionLabel>(translated("变更未通过工程校验：%1").arg(proposal.error), card);
            setAiPanelFailureColours(failure);
            cardLayout->addWidget(failure);
        }
        replyLayout->addWidget(card);
    }
    detachBubble();
    scrollToBottom();
}

// The failed question is taken out of the history again, so the next request does not carry a
// question without an answer. Its bubble stays visible. The error replaces any text that had
// already arrived.
void AiAssistantPanel::failAssistantBubble(const QString &error)
{
    if (!chatHistory.isEmpty() && chatHistory.last().role == QLatin1String("user"))
        chatHistory.removeLast();
    if (replyLabel) {
        replyLabel->setText(translated("请求失败：%1").arg(error));
        setAiPanelFailureColours(static_cast<LumoraQt::LumoraLabelBase *>(replyLabel));
    }
    detachBubble();
    scrollToBottom();
}

// Text that has already streamed in stays on screen as it is; only a bubble still showing the
// waiting text gets the cancelled note.
void AiAssistantPanel::stopRequest()
{
    service->abort();
    updateBusyState(false);
    if (replyLabel && streamedText.isEmpty())
        replyLabel->setText(translated("已取消生成"));
    detachBubble();
}

// The input becomes read-only and not disabled, so its text can still be selected. The quick
// button for diagnosis and Ctrl+Enter do not depend on these widgets and ask the service
// themselves.
void AiAssistantPanel::updateBusyState(bool busy)
{
    sendButton->setEnabled(!busy);
    stopButton->setVisible(busy);
    promptInput->setReadOnly(busy);
}

void AiAssistantPanel::scrollToBottom()
{
    // A bubble just inserted has not been laid out yet, so the scroll bar's maximum is still the
    // old one. Waiting for the next turn of the event loop lets it grow first. With the panel as
    // context the call is dropped if the panel is destroyed.
    QTimer::singleShot(0, this, [this] {
        QScrollBar *bar = chatArea->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

void AiAssistantPanel::refreshModelIndicator()
{
    // Only the provider and model are shown, so the key is not asked for. An empty model name
    // falls back to the provider's preset.
    const AiConfig config = AiConfig::load(AiConfig::WithoutKey);
    const QString model = config.model.isEmpty() ? AiConfig::presetModel(config.provider) : config.model;
    modelStatusLabel->setText(QStringLiteral("%1 · %2").arg(AiConfig::providerDisplayName(config.provider), model));
}

void AiAssistantPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The settings may have changed while the panel was hidden, so the indicator is read again
    // each time it appears.
    refreshModelIndicator();
}

// On failure the user is told the reason, the pending list stays as it was, and the false result
// lets addLocalUrls() count only real additions.
bool AiAssistantPanel::addAttachmentFile(const QString &path)
{
    AiAttachment attachment;
    QString error;
    if (!AiAttachment::fromFile(path, &attachment, &error)) {
        Q_EMIT notify(translated("无法添加附件"), error, true);
        return false;
    }
    pendingAttachments.append(attachment);
    rebuildAttachmentBar();
    return true;
}

void AiAssistantPanel::chooseAttachments()
{
    const QStringList files = filesChooser()(
        this, translated("选择图片或协议文档"),
        translated("图片与文档 (*.png *.jpg *.jpeg *.webp *.bmp *.gif *.pdf *.dbc *.txt *.md *.csv *.json);;所有文件 (*)"));
    // A cancelled dialog gives an empty list. A file that cannot be read does not keep the others
    // from being added.
    for (const QString &file : files)
        addAttachmentFile(file);
}

void AiAssistantPanel::addImageAttachment(const QImage &image)
{
    // Counted before use, so the first image gets number 1. Removing an image does not lower the
    // counter, so a number is not given out twice until clearConversation() resets it. Dropped
    // images share the numbering.
    ++pastedImageCount;
    pendingAttachments.append(AiAttachment::fromClipboardImage(image, pastedImageCount));
    rebuildAttachmentBar();
}

// Gives the number of files really attached. Of a web link, an unreadable file and a good one,
// only the last counts, so the result is 1. Callers use 0 to tell that nothing was taken.
int AiAssistantPanel::addLocalUrls(const QMimeData *data)
{
    int added = 0;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && addAttachmentFile(url.toLocalFile()))
            ++added;
    }
    return added;
}

// Rebuilds all rows, because each remove button remembers the index of its row. Whoever changes
// pendingAttachments must call this afterwards, or the buttons would point at the wrong entries.
void AiAssistantPanel::rebuildAttachmentBar()
{
    while (QLayoutItem *item = attachmentLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // This can run from the click of a remove button inside one of these rows, so the row
            // must outlive the handler and is deleted later. Hiding it keeps the old row from
            // showing until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (pendingAttachments.isEmpty()) {
        attachmentBar->hide();
        return;
    }
    for (qsizetype i = 0; i < pendingAttachments.size(); ++i) {
        const AiAttachment &attachment = pendingAttachments.at(i);
        auto *row = new QWidget(attachmentBar);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(6, 2, 4, 2);
        rowLayout->setSpacing(6);
        rowLayout->addWidget(
            aiPlainLabel<LumoraQt::CaptionLabel>(QStringLiteral("%1 %2").arg(aiAttachmentTag(attachment), attachment.name), row), 1);
        auto *remove = new LumoraQt::TransparentToolButton(LumoraQt::icon(LumoraQt::LumoraIcon::Close), row);
        remove->setFixedSize(20, 20);
        connect(remove, &QAbstractButton::clicked, this, [this, i] {
            // Removing entry 0 of 3 leaves two, and the rebuild numbers them 0 and 1 again. The
            // bound check covers an index from a row that is already outdated.
            if (i < pendingAttachments.size())
                pendingAttachments.removeAt(i);
            rebuildAttachmentBar();
        });
        rowLayout->addWidget(remove);
        attachmentLayout->addWidget(row);
    }
    attachmentBar->show();
}

// Returning true keeps the key from the editor; whatever is not handled here goes on to it as
// usual.
bool AiAssistantPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == promptInput && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
            // The key is consumed even while a request runs, so Ctrl+Enter does nothing then and
            // does not reach the editor.
            if (!service->isBusy())
                sendPrompt(promptInput->toPlainText());
            return true;
        }
        // An image on the clipboard is preferred, then local files. If neither yields an
        // attachment, the editor's normal paste runs.
        if (key->matches(QKeySequence::Paste)) {
            const QMimeData *data = QApplication::clipboard()->mimeData();
            if (data && data->hasImage()) {
                const QImage image = qvariant_cast<QImage>(data->imageData());
                if (!image.isNull()) {
                    addImageAttachment(image);
                    return true;
                }
            }
            if (data && data->hasUrls() && addLocalUrls(data) > 0)
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The drop event only follows if the drag is accepted here. Any URL is let in at this stage;
// whether it is a local file is decided on the drop.
void AiAssistantPanel::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls() || event->mimeData()->hasImage()) {
        event->acceptProposedAction();
        return;
    }
    QWidget::dragEnterEvent(event);
}

void AiAssistantPanel::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    // Files take precedence: when the data holds URLs, an image that comes with them is not looked
    // at, even if no file could be added. The action is accepted only when something was attached.
    if (data->hasUrls()) {
        if (addLocalUrls(data) > 0)
            event->acceptProposedAction();
        return;
    }
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull()) {
            addImageAttachment(image);
            event->acceptProposedAction();
        }
    }
}

} // namespace tmsl
