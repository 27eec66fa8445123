// The folder rows of the folder list card: a path shown as plain text and a remove button.
#pragma once

#include "kit/settings/expand_setting_card.h"

#include <QStringList>
#include <QWidget>

class QLabel;

namespace LumoraQt {

class PushButton;
class ToolButton;

// The path comes from disk, so it is shown as plain text, never as markup. The row only asks for
// its removal; whoever holds the list decides.
class FolderItem : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
public:
    explicit FolderItem(const QString &path, QWidget *parent = nullptr);

    QString path() const { return m_path; }
    QLabel *pathLabel() const { return m_pathLabel; }
    ToolButton *removeButton() const { return m_removeButton; }

public Q_SLOTS:
    void setPath(const QString &path);

Q_SIGNALS:
    void pathChanged(const QString &path);
    void removeRequested(const QString &path);

private:
    QString m_path;
    QLabel *m_pathLabel = nullptr;
    ToolButton *m_removeButton = nullptr;
};

// An ordered list of folders, none empty and none repeated (compared case-sensitively). The card
// only edits the list: nothing on disk is created, moved or deleted.
class FolderListSettingCard : public ExpandSettingCard {
    Q_OBJECT
    Q_PROPERTY(QStringList folders READ folders WRITE setFolders NOTIFY folderChanged)
    Q_PROPERTY(QString dialogDirectory READ dialogDirectory WRITE setDialogDirectory)
public:
    FolderListSettingCard(const QStringList &folders, const QIcon &icon, const QString &title,
                          const QString &content = QString(), const QString &dialogDirectory = QString(),
                          QWidget *parent = nullptr);
    FolderListSettingCard(const QStringList &folders, LumoraIcon icon, const QString &title,
                          const QString &content = QString(), const QString &dialogDirectory = QString(),
                          QWidget *parent = nullptr);

    QStringList folders() const { return m_folders; }
    QString dialogDirectory() const { return m_dialogDirectory; }
    PushButton *addFolderButton() const { return m_addFolderButton; }
    QList<FolderItem *> folderItems() const { return m_folderItems; }

public Q_SLOTS:
    // Empty and repeated entries are skipped; an unchanged list emits nothing.
    void setFolders(const QStringList &folders);
    void setDialogDirectory(const QString &directory) { m_dialogDirectory = directory; }
    // False, and nothing changes, for an empty or listed folder.
    bool addFolder(const QString &folder);
    // False, and nothing changes, for a folder not listed.
    bool removeFolder(const QString &folder);
    // Asks with the directory chooser; a new folder is added and becomes the next start directory.
    void chooseFolder();
    // Asks the removal question for a row's folder; OK removes it from the list (never from disk).
    void confirmRemoval(const QString &path);

Q_SIGNALS:
    void folderChanged(const QStringList &folders);

private:
    void rebuildRows();
    void createRow(const QString &folder);

    QStringList m_folders;
    QString m_dialogDirectory;
    PushButton *m_addFolderButton = nullptr;
    QList<FolderItem *> m_folderItems;
};

} // namespace LumoraQt
