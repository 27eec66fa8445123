/*
 * Declares a chat widget kept apart from the document it talks about. The project comes in by
 * value through a provider callback, and a patched one goes out through applyProjectRequested with
 * the ids to select, so the host has to supply the provider and connect the signal. History,
 * waiting attachments and streamed text are held as members of the panel.
 */
#pragma once
// The design page's chat panel: questions with attachments go to the AI service, answers stream
// into a bubble, and a change proposal waits in a card until the user applies it.
#include "core/document/project.h"
#include "designer/ai/ai_attachment.h"
#include "designer/ai/ai_service.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QMimeData;

namespace LumoraQt {
class CaptionLabel;
class CardWidget;
class PlainTextEdit;
class PrimaryPushButton;
class PushButton;
class ScrollArea;
} // namespace LumoraQt

namespace tmsl {

class CanvasItem;

class AiAssistantPanel : public QWidget {
    Q_OBJECT
public:
    using ProjectProvider = std::function<Project()>;
    // Several existing files; tests answer it instead of a dialog.
    using FilesChooser = std::function<QStringList(QWidget *parent, const QString &caption, const QString &filter)>;
    // The reference is writable and tied to no single panel, so a chooser assigned through it
    // stays in force until it is set back.
    static FilesChooser &filesChooser();

    explicit AiAssistantPanel(QWidget *parent = nullptr);
    ~AiAssistantPanel() override;

    void setProjectProvider(ProjectProvider provider);
    void setSelectedItems(const QList<CanvasItem *> &items);
    void clearConversation();

    // Also reached by the send button and Ctrl+Enter.
    void sendPrompt(const QString &prompt);
    bool addAttachmentFile(const QString &path);
    void chooseAttachments();

    const QList<AiChatMessage> &history() const { return chatHistory; }
    const QList<AiAttachment> &attachments() const { return pendingAttachments; }
    AiService *aiService() const { return service; }

Q_SIGNALS:
    void applyProjectRequested(const tmsl::Project &patchedProject, const QList<QString> &selectIds);
    void notify(const QString &title, const QString &content, bool error);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateBusyState(bool busy);
    void scrollToBottom();
    void startAssistantBubble();
    void refreshModelIndicator();
    void rebuildAttachmentBar();
    void appendUserBubble(const QString &text, const QList<AiAttachment> &attachments);
    void finalizeAssistantBubble(const QString &fullText);
    void failAssistantBubble(const QString &error);
    void stopRequest();
    void onChunk(const QString &delta);
    void addImageAttachment(const QImage &image);
    int addLocalUrls(const QMimeData *data);
    void insertBubble(QWidget *bubble);
    void detachBubble();
    // AiConfig::sendsKeyInClear holds the matching rule: a non-blank key, plain http, and a host
    // other than localhost or a loopback address. The Ollama preset is http on loopback, so it
    // does not count even with a key set.
    void warnKeyInClear(const AiConfig &config);

    AiService *service = nullptr;
    // Empty until a provider is set; calling an empty std::function throws std::bad_function_call.
    ProjectProvider projectProvider;
    Project requestProject;
    // Ids rather than CanvasItem pointers, so nothing here dangles when an item is deleted.
    QStringList selectedIds;
    QList<AiChatMessage> chatHistory;
    QList<AiAttachment> pendingAttachments;
    // AiAttachment::fromClipboardImage puts its index into the name: index 2 gives "剪贴板图片_2.png"
    // before translation. Reusing a number would give two pictures the same name.
    int pastedImageCount = 0;
    LumoraQt::CaptionLabel *contextLabel = nullptr;
    LumoraQt::CaptionLabel *modelStatusLabel = nullptr;
    LumoraQt::ScrollArea *chatArea = nullptr;
    QWidget *chatContent = nullptr;
    QVBoxLayout *chatLayout = nullptr;
    LumoraQt::CardWidget *welcomeCard = nullptr;
    LumoraQt::CardWidget *replyCard = nullptr;
    QLabel *replyLabel = nullptr;
    QVBoxLayout *replyLayout = nullptr;
    QString streamedText;
    QWidget *attachmentBar = nullptr;
    QVBoxLayout *attachmentLayout = nullptr;
    LumoraQt::PlainTextEdit *promptInput = nullptr;
    LumoraQt::PrimaryPushButton *sendButton = nullptr;
    LumoraQt::PushButton *stopButton = nullptr;
    // Kept in memory only, so a new panel starts with none.
    QSet<QString> warnedHosts;
};

} // namespace tmsl
