// The kit's masked dialog for editing a list of folders: an "add" card, one card per folder
// (a click asks whether to remove it) and "Done", which reports a changed list once.
#pragma once

#include "kit/dialog/mask_dialog_base.h"

#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace LumoraQt {

// A fixed 292 × 72 clickable panel that paints its own hover and press looks.
class ClickableWindow : public QWidget {
    Q_OBJECT
public:
    explicit ClickableWindow(QWidget *parent = nullptr);

    bool isPressed() const { return m_pressed; }
    bool isEnter() const { return m_entered; }

Q_SIGNALS:
    // A left-button release.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_pressed = false;
    bool m_entered = false;
};

// One folder: its name in bold over its path (both plain text, elided), with a close mark.
class FolderCard : public ClickableWindow {
    Q_OBJECT
    Q_PROPERTY(QString folderPath READ folderPath)
    Q_PROPERTY(QString folderName READ folderName)
public:
    FolderCard(const QString &folderPath, QWidget *parent = nullptr);

    QString folderPath() const { return m_folderPath; }
    QString folderName() const { return m_folderName; }
    // The texts as drawn: the name elided to width − 48, the path to width − 24.
    QString elidedName(int pointSize) const;
    QString elidedPath(int pointSize) const;
    void drawText(QPainter *painter, int nameX, int namePointSize, int pathX, int pathPointSize);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_folderPath;
    QString m_folderName;
    QPixmap m_closeMark;
};

// The card that opens the folder chooser: a plus mark.
class AddFolderCard : public ClickableWindow {
    Q_OBJECT
public:
    explicit AddFolderCard(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_plusMark;
};

class FolderListDialog : public MaskDialogBase {
    Q_OBJECT
    Q_PROPERTY(QList<QString> folderPaths READ folderPaths)
public:
    // Asks for a folder: (parent, caption, start directory) → the chosen path, empty when
    // cancelled.
    using FolderChooser = std::function<QString(QWidget *, const QString &, const QString &)>;

    FolderListDialog(const QList<QString> &folderPaths, const QString &title, const QString &content,
                     QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString content() const { return m_content; }
    QList<QString> folderPaths() const { return m_folderPaths; }
    QVBoxLayout *vBoxLayout() const { return m_vBoxLayout; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *contentLabel() const { return m_contentLabel; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    QWidget *scrollWidget() const { return m_scrollWidget; }
    QPushButton *completeButton() const { return m_completeButton; }
    AddFolderCard *addFolderCard() const { return m_addFolderCard; }
    QList<FolderCard *> folderCards() const { return m_folderCards; }
    QVBoxLayout *scrollLayout() const { return m_scrollLayout; }

    // The platform's folder chooser by default; an empty function restores it.
    void setFolderChooser(FolderChooser chooser);

Q_SIGNALS:
    void folderChanged(const QList<QString> &folderPaths);

protected:
    // Enables the dialog again: a reported change leaves it disabled, and a dialog kept for
    // reuse must not open dead.
    void showEvent(QShowEvent *event) override;

private:
    void initWidget();
    void initLayout();
    void setQss();
    void adjustWidgetSize();
    FolderCard *createFolderCard(const QString &folderPath);
    void showFileDialog();
    void showDeleteFolderCardDialog(FolderCard *card);
    void deleteFolderCard(FolderCard *card);
    void onButtonClicked();

    QString m_title;
    QString m_content;
    QList<QString> m_startingPaths;
    QList<QString> m_folderPaths;
    QVBoxLayout *m_vBoxLayout = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_scrollWidget = nullptr;
    QPushButton *m_completeButton = nullptr;
    AddFolderCard *m_addFolderCard = nullptr;
    QList<FolderCard *> m_folderCards;
    QVBoxLayout *m_scrollLayout = nullptr;
    FolderChooser m_chooser;
};

} // namespace LumoraQt
