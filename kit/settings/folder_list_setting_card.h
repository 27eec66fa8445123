// The folder rows of the folder list card: a path shown as plain text and a remove button.
#pragma once

#include <QWidget>

class QLabel;

namespace LumoraQt {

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

} // namespace LumoraQt
