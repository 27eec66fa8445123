#pragma once

// The modal dialog that presents a newer release and takes the user through download,
// verification and preparation. The service and installer belong to the caller.

#include "designer/update/release_info.h"

#include "kit/dialog/message_box_base.h"

#include <QPointer>

class QLabel;

namespace LumoraQt {
class HyperlinkButton;
class ProgressBar;
class TextBrowser;
} // namespace LumoraQt

namespace tmsl {

class UpdateInstaller;
class UpdateService;

class UpdateDialog : public LumoraQt::MessageBoxBase {
    Q_OBJECT

public:
    enum State { Offer = 0, Working = 1, Ready = 2, Failed = 3 };
    Q_ENUM(State)

    UpdateDialog(const ReleaseInfo &release, UpdateService *service, UpdateInstaller *installer, bool offerSkip,
                 QWidget *parent = nullptr);

    void setState(State state, const QString &text);
    // The primary button's action.
    void proceed();

    State state() const { return m_state; }
    // Why this release cannot be installed automatically; empty when it can.
    QString manualReason() const { return m_manualReason; }
    LumoraQt::ProgressBar *progressBar() const { return m_progress; }
    QLabel *statusLabel() const { return m_status; }
    LumoraQt::TextBrowser *notesBrowser() const { return m_notes; }
    LumoraQt::HyperlinkButton *pageLink() const { return m_pageLink; }
    QPushButton *skipButton() const { return m_skip; }

Q_SIGNALS:
    void skipRequested();

private:
    void tintNotesLinks();
    void openNotesLink(const QUrl &url);
    void onProgress(qint64 received, qint64 total);
    void onDownloaded(const QString &path);
    void onPrepared();
    void onDownloadFailed(const QString &message);
    void onPrepareFailed(const QString &message);

    ReleaseInfo m_release;
    QPointer<UpdateService> m_service;
    QPointer<UpdateInstaller> m_installer;
    QString m_manualReason;
    State m_state = Offer;
    LumoraQt::TextBrowser *m_notes = nullptr;
    LumoraQt::HyperlinkButton *m_pageLink = nullptr;
    LumoraQt::ProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_skip = nullptr;
};

} // namespace tmsl
