/*
 * Leads the user through one update in a modal dialog with four states: Offer, Working, Ready and
 * Failed. The primary button calls proceed, which starts the download, retries it or accepts,
 * depending on the state; the signals of the service and the installer move the dialog on from
 * Working. Each of those handlers returns unless the state is Working, since both objects belong
 * to the caller and are shared. When the update cannot be installed automatically, m_manualReason
 * is set and the primary button opens the release page instead. The dialog cleans nothing up on
 * cancel; its caller does that after exec returns.
 */
#include "designer/update/update_dialog.h"

#include "core/text/program_version.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/update/update_installer.h"
#include "designer/update/update_service.h"

#include "kit/button/button.h"
#include "kit/button/status_button.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/color.h"
#include "kit/progress/progress_bar.h"
#include "kit/theme.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace tmsl {

namespace {

// The bar counts thousandths of the download, so byte counts beyond int never reach it.
constexpr int kUpdateBarSteps = 1000;
constexpr double kBytesPerMiB = 1048576.0;

// The notes and the page address come from the network: nothing but web pages is opened.
const QStringList &updateLinkSchemes()
{
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https")};
    return schemes;
}

QString mibText(qint64 bytes)
{
    // One decimal: 1572864 bytes give "1.5".
    return QString::number(double(bytes) / kBytesPerMiB, 'f', 1);
}

} // namespace

UpdateDialog::UpdateDialog(const ReleaseInfo &release, UpdateService *service, UpdateInstaller *installer,
                           bool offerSkip, QWidget *parent)
    : LumoraQt::MessageBoxBase(parent)
    , m_release(release)
    , m_service(service)
    , m_installer(installer)
{
    setObjectName(QStringLiteral("updateDialog"));
    // Both files are needed, since the download is checked against the published digest. From here
    // on an empty m_manualReason means that the automatic update is possible.
    const bool hasPackage = m_release.packageUrl.isValid() && m_release.checksumUrl.isValid();
    if (hasPackage)
        UpdateInstaller::canInstall(&m_manualReason);
    else
        m_manualReason = translated("这个版本没有适用于本平台的安装包");

    auto *title = new LumoraQt::SubtitleLabel(translated("发现新版本 %1").arg(m_release.tag), this);
    title->setObjectName(QStringLiteral("updateTitle"));
    title->setTextFormat(Qt::PlainText);
    auto *current = new LumoraQt::BodyLabel(translated("当前版本 v%1").arg(programVersion()), this);
    current->setObjectName(QStringLiteral("updateCurrentVersion"));
    current->setTextFormat(Qt::PlainText);

    m_notes = new LumoraQt::TextBrowser(this);
    m_notes->setObjectName(QStringLiteral("updateNotes"));
    // With both settings off a click only emits anchorClicked, so openNotesLink decides what is
    // opened.
    m_notes->setOpenLinks(false);
    m_notes->setOpenExternalLinks(false);
    m_notes->setMinimumWidth(460);
    m_notes->setFixedHeight(220);
    const QString notes = UpdateRelease::notesFor(m_release.notes, language() == kLanguageEnglish);
    if (notes.trimmed().isEmpty())
        m_notes->setPlainText(translated("（这个版本没有更新说明）"));
    else
        // Markdown only: raw HTML in downloaded notes is shown as text, never rendered.
        m_notes->document()->setMarkdown(
            notes, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub) | QTextDocument::MarkdownNoHTML);
    connect(m_notes, &QTextBrowser::anchorClicked, this, &UpdateDialog::openNotesLink);
    // Must follow the filling of the document, because it colours the links found there. It runs
    // again whenever the theme or the accent colour changes.
    tintNotesLinks();
    connect(LumoraQt::ThemeManager::instance(), &LumoraQt::ThemeManager::themeChangedFinished, this,
            &UpdateDialog::tintNotesLinks);
    connect(LumoraQt::ThemeManager::instance(), &LumoraQt::ThemeManager::accentColorChanged, this,
            &UpdateDialog::tintNotesLinks);

    m_pageLink = new LumoraQt::HyperlinkButton(this);
    m_pageLink->setObjectName(QStringLiteral("updatePageLink"));
    m_pageLink->setText(translated("在浏览器中查看发布页"));
    m_pageLink->setUrl(m_release.pageUrl);
    m_pageLink->setAllowedUrlSchemes(updateLinkSchemes());

    m_progress = new LumoraQt::ProgressBar(this, true);
    m_progress->setObjectName(QStringLiteral("updateProgress"));
    m_progress->setRange(0, kUpdateBarSteps);
    m_progress->setValue(0);
    m_progress->hide();

    m_status = new LumoraQt::CaptionLabel(this);
    m_status->setObjectName(QStringLiteral("updateStatus"));
    // The status shows messages from the service and the installer; a label left to guess the
    // format could render them as rich text.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);

    viewLayout()->addWidget(title);
    viewLayout()->addWidget(current);
    viewLayout()->addWidget(m_notes);
    viewLayout()->addWidget(m_pageLink, 0, Qt::AlignLeft);
    viewLayout()->addWidget(m_progress);
    viewLayout()->addWidget(m_status);

    // The cancel button keeps its name: the dialog style sheet finds it by that.
    yesButton()->setObjectName(QStringLiteral("updateProceedButton"));
    if (offerSkip) {
        m_skip = new LumoraQt::PushButton(translated("跳过此版本"), buttonGroup());
        m_skip->setObjectName(QStringLiteral("updateSkipButton"));
        m_skip->setAttribute(Qt::WA_LayoutUsesWidgetRect);
        buttonLayout()->insertWidget(1, m_skip, 1, Qt::AlignVCenter);
        connect(m_skip, &QPushButton::clicked, this, [this] {
            if (isFinishing())
                return;
            // Emitted before the dialog closes, so the choice is stored by the time exec returns
            // to the caller.
            Q_EMIT skipRequested();
            reject();
        });
    }

    // The primary button walks through the states instead of accepting at once.
    disconnect(yesButton(), &QPushButton::clicked, this, nullptr);
    connect(yesButton(), &QPushButton::clicked, this, [this] {
        if (!isFinishing())
            proceed();
    });

    if (m_service) {
        connect(m_service, &UpdateService::progress, this, &UpdateDialog::onProgress);
        connect(m_service, &UpdateService::downloaded, this, &UpdateDialog::onDownloaded);
        connect(m_service, &UpdateService::failed, this, &UpdateDialog::onDownloadFailed);
    }
    if (m_installer) {
        connect(m_installer, &UpdateInstaller::prepared, this, &UpdateDialog::onPrepared);
        connect(m_installer, &UpdateInstaller::failed, this, &UpdateDialog::onPrepareFailed);
    }

    // Comes last because setState touches the status, the bar and all the buttons, which must
    // exist by then.
    setState(Offer, m_manualReason.isEmpty() ? QString() : translated("无法自动更新：%1").arg(m_manualReason));
}

// The one place that sets what is shown and enabled for a state. Calling it again with the same
// state is allowed and changes the text, as onDownloaded does when unpacking begins.
void UpdateDialog::setState(State state, const QString &text)
{
    m_state = state;
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
    m_progress->setVisible(state == Working || state == Ready);
    m_progress->setError(false);
    if (m_skip)
        m_skip->setVisible(state == Offer);
    // Disabled while Working so that no second download starts. The cancel button stays usable and
    // closes the dialog, after which the caller aborts the download.
    yesButton()->setEnabled(state != Working);

    switch (state) {
    case Offer:
        yesButton()->setText(m_manualReason.isEmpty() ? translated("立即更新") : translated("前往下载"));
        cancelButton()->setText(translated("以后再说"));
        break;
    case Working:
        yesButton()->setText(translated("正在更新…"));
        cancelButton()->setText(translated("取消"));
        break;
    case Ready:
        yesButton()->setText(translated("重启并更新"));
        cancelButton()->setText(translated("稍后"));
        break;
    case Failed:
        yesButton()->setText(translated("重试"));
        cancelButton()->setText(translated("关闭", kDialogButton));
        break;
    }
}

void UpdateDialog::proceed()
{
    switch (m_state) {
    case Offer:
    case Failed:
        // Without an automatic update the button offers the release page and then closes the
        // dialog. Failed cannot get here with a reason set, because Working is never entered in
        // that case.
        if (!m_manualReason.isEmpty()) {
            if (LumoraQt::isLinkUrlAllowed(m_release.pageUrl, updateLinkSchemes()))
                QDesktopServices::openUrl(m_release.pageUrl);
            reject();
            return;
        }
        if (!m_service)
            return;
        // Back to zero for a retry. The state must be Working before the download starts, or a
        // signal sent from within the call would be ignored.
        m_progress->setValue(0);
        setState(Working, translated("正在连接…"));
        m_service->download(m_release, UpdateInstaller::stagingDir());
        return;
    case Ready:
        // The only accept in this code, so Accepted tells the caller that the user wants to
        // restart now.
        accept();
        return;
    case Working:
        return;
    }
}

void UpdateDialog::tintNotesLinks()
{
    // The Markdown import colours links with the application's light link colour; they take the
    // accent colour of the theme in force instead, readable on the dark background too. Both the
    // links' own format and the view's palette carry it: the view paints with the palette.
    const QColor accent = LumoraQt::themeColor();
    // The ranges are collected first and coloured afterwards: changing formats can split or join
    // fragments, which would upset the iteration over them.
    QList<QPair<int, int>> links;
    for (QTextBlock block = m_notes->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Positions count from the start of the document, not of the block: a link at 12 with
            // 5 characters gives the range 12 to 17.
            if (fragment.isValid() && fragment.charFormat().isAnchor())
                links.append({fragment.position(), fragment.position() + fragment.length()});
        }
    }
    QTextCharFormat tint;
    tint.setForeground(accent);
    QTextCursor cursor(m_notes->document());
    for (const auto &[from, to] : std::as_const(links)) {
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        // Merging replaces just the foreground; the link's address and its other formatting stay,
        // so a repeated run is harmless.
        cursor.mergeCharFormat(tint);
    }
    QPalette palette = m_notes->palette();
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::LinkVisited, accent);
    m_notes->setPalette(palette);
}

void UpdateDialog::openNotesLink(const QUrl &url)
{
    // A link of another scheme, such as file, does nothing when clicked.
    if (LumoraQt::isLinkUrlAllowed(url, updateLinkSchemes()))
        QDesktopServices::openUrl(url);
}

void UpdateDialog::onProgress(qint64 received, qint64 total)
{
    // Without a known total there is no share to show, and dividing by zero must not happen; the
    // earlier text then stays.
    if (m_state != Working || total <= 0)
        return;
    // Multiplied before dividing, because whole-number division would give 0 until the end: 25 of
    // 100 MiB gives 25 * 1000 / 100 = 250. More bytes than announced stop at 1000.
    m_progress->setValue(int(qBound(qint64(0), received * kUpdateBarSteps / total, qint64(kUpdateBarSteps))));
    m_status->setText(translated("正在下载 %1 / %2 MB").arg(mibText(received), mibText(total)));
    m_status->setVisible(true);
}

void UpdateDialog::onDownloaded(const QString &path)
{
    if (m_state != Working)
        return;
    // Still Working, so the button stays disabled and the result of prepare is accepted by
    // onPrepared or onPrepareFailed.
    setState(Working, translated("校验通过，正在解压…"));
    if (m_installer)
        m_installer->prepare(path);
}

void UpdateDialog::onPrepared()
{
    if (m_state != Working)
        return;
    // Fills the bar even if no progress was reported, as when the total was unknown; it stays
    // visible in Ready.
    m_progress->setValue(kUpdateBarSteps);
    setState(Ready, translated("新版本已就绪。重启 Studio 即完成更新；也可以稍后，退出时会自动更新。"));
}

void UpdateDialog::onDownloadFailed(const QString &message)
{
    if (m_state != Working)
        return;
    // The retry button leads back through proceed, which starts the download from the beginning.
    setState(Failed, translated("下载失败：%1").arg(message));
}

void UpdateDialog::onPrepareFailed(const QString &message)
{
    if (m_state != Working)
        return;
    // A failed unpacking also returns to the download on retry, not to prepare alone. The
    // installer's message is shown as it is, without the prefix for download failures.
    setState(Failed, message);
}

} // namespace tmsl
