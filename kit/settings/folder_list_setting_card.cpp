/*
 * Keeps an ordered list of folder paths and shows one row for each on an expandable card. Edits
 * come from the add button, from a row's remove button or from direct calls; each changes
 * m_folders first, then the rows, and emits folderChanged last, so a listener finds both in step.
 * The two lists run in parallel, row i showing folder i, and removal relies on that. The folder
 * chooser and the removal question run nested event loops, so the code after them can't take the
 * card for granted.
 */
#include "kit/settings/folder_list_setting_card.h"

#include "kit/button/button.h"
#include "kit/dialog/dialog.h"
#include "kit/icon.h"
#include "kit/style_sheet.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace LumoraQt {

FolderItem::FolderItem(const QString &path, QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(53);
    // The ignored horizontal policy keeps a long path from forcing the card wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(48, 0, 60, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignVCenter);
    m_pathLabel = new QLabel(this);
    m_pathLabel->setObjectName(QStringLiteral("titleLabel"));
    m_pathLabel->setTextFormat(Qt::PlainText);
    m_pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_removeButton = new ToolButton(icon(LumoraIcon::Close, Theme::Auto), this);
    LumoraStyleSheet::setRole(m_removeButton, QStringLiteral("FolderRemoveButton"));
    m_removeButton->setFixedSize(39, 29);
    m_removeButton->setIconSize(QSize(12, 12));
    m_removeButton->setToolTip(tr("Remove"));
    layout->addWidget(m_pathLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addSpacing(16);
    layout->addStretch(1);
    layout->addWidget(m_removeButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    LumoraStyleSheet::setRole(this, QStringLiteral("FolderItem"));
    // Comes after the label exists, because setPath writes to it. An empty path equals the initial
    // m_path, so setPath returns at once and the label stays empty.
    setPath(path);
    // m_path is read at the click, so a row whose path has been changed asks for the removal of
    // the new one.
    connect(m_removeButton, &QAbstractButton::clicked, this, [this] { Q_EMIT removeRequested(m_path); });
}

// Changes this row alone: the card connects to removeRequested and not to pathChanged, so its own
// list does not follow.
void FolderItem::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    m_pathLabel->setText(path);
    Q_EMIT pathChanged(path);
}

FolderListSettingCard::FolderListSettingCard(const QStringList &folders, const QIcon &icon, const QString &title,
                                             const QString &content, const QString &dialogDirectory, QWidget *parent)
    : ExpandSettingCard(icon, title, content, parent)
    , m_dialogDirectory(dialogDirectory)
{
    // The parameter named icon hides the function of that name, hence the qualified call.
    m_addFolderButton = new PushButton(LumoraQt::icon(LumoraIcon::FolderAdd, Theme::Auto), tr("Add folder"), this);
    addWidget(m_addFolderButton);
    viewLayout()->setContentsMargins(0, 0, 0, 0);
    viewLayout()->setSpacing(0);
    viewLayout()->setAlignment(Qt::AlignTop);
    connect(m_addFolderButton, &QAbstractButton::clicked, this, &FolderListSettingCard::chooseFolder);
    setFolders(folders);
    LumoraStyleSheet::setRole(this, QStringLiteral("FolderListSettingCard"));
}

FolderListSettingCard::FolderListSettingCard(const QStringList &folders, LumoraIcon icon, const QString &title,
                                             const QString &content, const QString &dialogDirectory, QWidget *parent)
    : FolderListSettingCard(folders, LumoraQt::icon(icon, Theme::Auto), title, content, dialogDirectory, parent)
{
}

// Keeps the first of each repeated entry, in order: "/a", "", "/b", "/a" becomes "/a", "/b". The
// cleaned list is what gets compared, so input differing just in blanks or repeats changes
// nothing, while a new order rebuilds the rows.
void FolderListSettingCard::setFolders(const QStringList &folders)
{
    QStringList cleaned;
    for (const QString &folder : folders)
        if (!folder.isEmpty() && !cleaned.contains(folder))
            cleaned.append(folder);
    if (cleaned == m_folders)
        return;
    m_folders = cleaned;
    rebuildRows();
    Q_EMIT folderChanged(m_folders);
}

void FolderListSettingCard::rebuildRows()
{
    for (FolderItem *row : std::as_const(m_folderItems)) {
        viewLayout()->removeWidget(row);
        row->hide();
        // Deferred, since a row may still be handling the signal that led here; hiding it takes it
        // off the screen until then.
        row->deleteLater();
    }
    m_folderItems.clear();
    for (const QString &folder : std::as_const(m_folders))
        createRow(folder);
    // createRow refreshes after each row, but for an empty list this is the one refresh.
    refreshExpandedGeometry();
}

// Appends at the end, so the caller must have put the folder at the end of m_folders as well, or
// the indexes drift apart.
void FolderListSettingCard::createRow(const QString &folder)
{
    auto *row = new FolderItem(folder, view());
    connect(row, &FolderItem::removeRequested, this, &FolderListSettingCard::confirmRemoval);
    m_folderItems.append(row);
    viewLayout()->addWidget(row);
    row->show();
    refreshExpandedGeometry();
}

bool FolderListSettingCard::addFolder(const QString &folder)
{
    if (folder.isEmpty() || m_folders.contains(folder))
        return false;
    m_folders.append(folder);
    createRow(folder);
    Q_EMIT folderChanged(m_folders);
    return true;
}

bool FolderListSettingCard::removeFolder(const QString &folder)
{
    const qsizetype index = m_folders.indexOf(folder);
    if (index < 0)
        return false;
    m_folders.removeAt(index);
    // The folder's index is also its row's index. The row's own click may have led here through
    // the question dialog, so it is hidden now and deleted once control is back in the event loop.
    if (index < m_folderItems.size()) {
        FolderItem *row = m_folderItems.takeAt(index);
        viewLayout()->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    refreshExpandedGeometry();
    Q_EMIT folderChanged(m_folders);
    return true;
}

void FolderListSettingCard::chooseFolder()
{
    const QString start = m_dialogDirectory.isEmpty() ? QDir::homePath() : m_dialogDirectory;
    // The chooser runs a nested event loop in which the card may be deleted.
    const QPointer<FolderListSettingCard> guard(this);
    const QString answer =
        QFileDialog::getExistingDirectory(this, tr("Choose folder"), start, QFileDialog::ShowDirsOnly);
    // The guard is tested first, because m_folders belongs to the card. A cancelled chooser or a
    // listed folder also leaves the start directory as it was.
    if (!guard || answer.isEmpty() || m_folders.contains(answer))
        return;
    addFolder(answer);
    m_dialogDirectory = answer;
}

void FolderListSettingCard::confirmRemoval(const QString &path)
{
    // The last part of the path: "/data/Music" gives "Music".
    const QString name = QFileInfo(path).fileName();
    const QString title = tr("Are you sure you want to delete the folder?");
    const QString message = tr("If you delete the ") + QLatin1Char('"') + name + QLatin1Char('"')
                            + tr(" folder and remove it from the list, the folder will no longer appear in the list, "
                                 "but will not be deleted.");
    // The dialog's labels are plain text, so a folder name with markup shows as its characters.
    // The question runs a nested loop in which the card may be deleted: the answer reaches it
    // only through a connection that dies with it. The dialog goes right after, so questions do
    // not pile up.
    QPointer<Dialog> dialog = new Dialog(title, message, window());
    // The path is captured by value, as the reference comes from the row that removeFolder takes
    // away.
    connect(dialog, &Dialog::yesSignal, this, [this, path] { removeFolder(path); });
    dialog->exec();
    // The parent window may have deleted the dialog during exec; the pointer is then null and
    // delete does nothing.
    delete dialog.data();
}

} // namespace LumoraQt
