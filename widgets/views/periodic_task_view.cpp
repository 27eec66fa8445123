/*
 * Shows a PeriodicSender's tasks in a dialog and supplies the button that opens it. Data flows one
 * way: refresh reads the sender's tasks on its changed signal and on a timer, writes them into the
 * table and stores the detail texts in the first column's items, from which updateDetails fills
 * the preview and the skip reason. Stop requests go to the sender, and the table follows with the
 * next refresh. The dialog owns the list object and its widgets; the sender is only watched, and
 * its destruction stops the timer and closes the dialog.
 */
#include "widgets/views/periodic_task_view.h"

#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "runtime/periodic_sender.h"
#include "widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableWidgetItem>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tmsl {

namespace {

constexpr int TaskRefreshIntervalMs = 250;
// These roles are set on column 0 items only, so code that needs a task's id or details has to
// start from that column.
constexpr int TaskIdRole = Qt::UserRole;
constexpr int TaskPreviewRole = Qt::UserRole + 1;
constexpr int TaskSkipReasonRole = Qt::UserRole + 2;
const char *const TaskDialogName = "periodicTasksDialog";

// Keys and destinations come from the project; a tool tip label would read markup in them.
QString taskToolTip(const QString &text)
{
    // Text without markup passes unchanged. Something like "<b>x</b>" is escaped first, so the
    // tool tip shows the tags as typed instead of bold text.
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

// The list behind the dialog; a child of it, so it goes with it.
class PeriodicTaskList : public QObject {
public:
    // build must run first, because the connections below need the table, the buttons and the
    // timer it creates.
    PeriodicTaskList(PeriodicSender *sender, AppDialog *dialog) : QObject(dialog), m_sender(sender), m_dialog(dialog)
    {
        build();
        // The kit's fade-out runs after the reject, and the sender is already gone by then.
        connect(sender, &QObject::destroyed, m_timer, &QTimer::stop);
        connect(sender, &QObject::destroyed, dialog, &QDialog::reject);
        connect(m_table, &QTableWidget::itemSelectionChanged, this, &PeriodicTaskList::updateDetails);
        connect(m_stopSelected, &QPushButton::clicked, this, &PeriodicTaskList::stopSelected);
        // The button can still be clicked while the dialog fades out after the sender's
        // destruction, hence the check.
        connect(m_stopAll, &QPushButton::clicked, this, [this] {
            if (m_sender)
                m_sender->stopAll();
        });
        connect(sender, &PeriodicSender::changed, this, &PeriodicTaskList::refresh);
        connect(m_timer, &QTimer::timeout, this, &PeriodicTaskList::refresh);
        // Polling picks up values that move without a changed signal, at the latest about 250 ms
        // later.
        m_timer->start(TaskRefreshIntervalMs);
    }

    QTableWidget *table() const { return m_table; }

    // Rewrites the rows in place and keeps the selection on the same task rather than the same
    // row. If task 7 is selected in row 2 and the task in row 0 ends, task 7 is written into row 1
    // and that row is selected. Does nothing once the sender is gone.
    void refresh()
    {
        if (!m_sender)
            return;
        // Read before the row count changes: shrinking the table deletes the items of the removed
        // rows, and the selected one may be among them.
        const quint64 selectedId = idOf(firstSelectedItem());
        const QList<PeriodicTask> tasks = m_sender->tasks();
        // Keeps itemSelectionChanged from running updateDetails on half-written rows. The model
        // and the selection model are separate objects and still signal, so the view keeps itself
        // up to date.
        const bool wasBlocked = m_table->blockSignals(true);
        m_table->setRowCount(int(tasks.size()));
        int selectedRow = -1;
        for (int row = 0; row < tasks.size(); ++row) {
            const PeriodicTask &task = tasks.at(row);
            const QString texts[] = {task.name,
                                     task.target.simplified(),
                                     QString::number(task.intervalMs),
                                     periodicTaskStateText(task),
                                     QString::number(task.submitted),
                                     QString::number(task.skipped)};
            for (int column = 0; column < 6; ++column) {
                QTableWidgetItem *item = m_table->item(row, column);
                // Rows added by setRowCount have no items yet; existing items are reused.
                if (!item) {
                    item = new QTableWidgetItem;
                    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                    m_table->setItem(row, column, item);
                }
                // Unchanged texts are left alone, since model changes make the table recompute its
                // row heights.
                if (item->text() != texts[column])
                    item->setText(texts[column]);
            }
            QTableWidgetItem *first = m_table->item(row, 0);
            first->setData(TaskIdRole, QVariant::fromValue<quint64>(task.id));
            first->setData(TaskPreviewRole, task.frameText);
            first->setData(TaskSkipReasonRole, task.skipReason);
            first->setToolTip(taskToolTip(task.key));
            m_table->item(row, 1)->setToolTip(taskToolTip(task.target));
            // An id of 0 stands for "nothing selected", as idOf returns it for a null item.
            if (selectedId != 0 && task.id == selectedId)
                selectedRow = row;
        }
        QItemSelectionModel *selection = m_table->selectionModel();
        if (selectedRow >= 0) {
            if (m_table->currentRow() != selectedRow || !selection->hasSelection())
                m_table->selectRow(selectedRow);
        } else {
            // The selected task has ended or nothing was selected. Clearing also drops the current
            // cell, so a task that moved up into the old row is not selected in its place.
            selection->clear();
        }
        m_notice->setVisible(tasks.isEmpty());
        m_stopAll->setEnabled(!tasks.isEmpty());
        // Called directly because the table's signals are blocked, and because the selected task's
        // frame text or skip reason may have changed under an unchanged selection.
        updateDetails();
        m_table->blockSignals(wasBlocked);
    }

private:
    void build()
    {
        m_table = new LumoraQt::TableWidget(m_dialog);
        m_table->setObjectName(QStringLiteral("periodicTasksTable"));
        // The row height of 42 appears again in the table's minimum height below; change both
        // together.
        configureTablePanel(m_table, 42);
        enableHorizontalWheelScroll(m_table);
        m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_table->setColumnCount(6);
        m_table->setHorizontalHeaderLabels({translated("任务"), translated("发送目标"), translated("间隔(ms)"),
                                            translated("状态"), translated("已提交"), translated("跳过")});
        QHeaderView *header = m_table->horizontalHeader();
        header->setMinimumSectionSize(56);
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setSectionResizeMode(1, QHeaderView::Stretch);
        // The 0 marks the target column, which stretches over what the other five leave of the
        // width; those start at 530 px in total and can be dragged.
        const int widths[] = {190, 0, 86, 108, 78, 68};
        for (int column = 0; column < 6; ++column) {
            if (widths[column] > 0)
                m_table->setColumnWidth(column, widths[column]);
        }
        // At least three task rows under the header, however small the dialog is made; the
        // dialog grows to fit instead of squeezing the list to one row.
        m_table->setMinimumHeight(header->sizeHint().height() + 3 * 42 + 2 * m_table->frameWidth());

        m_notice = new LumoraQt::BodyLabel(translated("当前没有周期任务"), m_dialog);
        m_previewCaption = new LumoraQt::CaptionLabel(translated("最近组帧内容"), m_dialog);
        m_preview = new LumoraQt::PlainTextEdit(m_dialog);
        m_preview->setReadOnly(true);
        m_preview->setAccessibleName(m_previewCaption->text());
        m_preview->setFixedHeight(72);
        m_skipReason = new LumoraQt::CaptionLabel(m_dialog);
        m_skipReason->setObjectName(QStringLiteral("periodicTaskSkipReason"));
        m_skipReason->setWordWrap(true);
        // Markup characters in a reason are shown as written.
        m_skipReason->setTextFormat(Qt::PlainText);
        m_skipReason->setTextColor(QColor(0xc4, 0x2b, 0x1c), QColor(0xff, 0x99, 0xa4));

        m_stopSelected = new LumoraQt::PushButton(m_dialog);
        m_stopSelected->setText(translated("停止所选"));
        m_stopSelected->setObjectName(QStringLiteral("stopPeriodicTask"));
        m_stopAll = new LumoraQt::PushButton(m_dialog);
        m_stopAll->setText(translated("停止全部"));
        m_stopAll->setObjectName(QStringLiteral("stopAllPeriodicTasks"));
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(m_stopSelected);
        buttons->addWidget(m_stopAll);
        buttons->addStretch(1);

        QVBoxLayout *layout = m_dialog->viewLayout();
        layout->addWidget(m_table, 1);
        layout->addWidget(m_notice);
        layout->addWidget(m_previewCaption);
        layout->addWidget(m_preview);
        layout->addWidget(m_skipReason);
        layout->addLayout(buttons);

        // Created here but started in the constructor, after its connections are made.
        m_timer = new QTimer(m_dialog);
    }

    // Returns the column 0 item of the topmost selected row, or null without a selection. The
    // minimum is searched for because selectedRows promises no order.
    QTableWidgetItem *firstSelectedItem() const
    {
        const QModelIndexList rows = m_table->selectionModel()->selectedRows(0);
        if (rows.isEmpty())
            return nullptr;
        const auto first = std::min_element(rows.cbegin(), rows.cend(),
                                            [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
        return m_table->item(first->row(), 0);
    }

    static quint64 idOf(const QTableWidgetItem *item) { return item ? item->data(TaskIdRole).toULongLong() : 0; }

    void updateDetails()
    {
        const QTableWidgetItem *item = firstSelectedItem();
        const QString preview = item ? item->data(TaskPreviewRole).toString() : QString();
        // Setting the same text again would reset the cursor, the scroll position and any text the
        // user has marked, on each timer tick.
        if (m_preview->toPlainText() != preview)
            m_preview->setPlainText(preview);
        const bool showPreview = item && !preview.isEmpty();
        m_previewCaption->setVisible(showPreview);
        m_preview->setVisible(showPreview);
        const QString reason = item ? item->data(TaskSkipReasonRole).toString() : QString();
        m_skipReason->setText(reason);
        m_skipReason->setVisible(!reason.isEmpty());
        m_stopSelected->setEnabled(item != nullptr);
    }

    // The order matters. The id is copied first because stopping can trigger a refresh that
    // deletes the item. Clearing the selection next runs updateDetails, which disables the button,
    // and leaves the following refresh no id to restore, so no other task becomes selected.
    void stopSelected()
    {
        if (!m_sender)
            return;
        const QTableWidgetItem *item = firstSelectedItem();
        if (!item)
            return;
        const quint64 id = idOf(item);
        m_table->selectionModel()->clear();
        m_sender->stopTask(id);
    }

    // Turns null when the sender is destroyed; refresh and both stop actions test it, since the
    // dialog outlives the sender during its fade-out.
    QPointer<PeriodicSender> m_sender;
    AppDialog *m_dialog = nullptr;
    LumoraQt::TableWidget *m_table = nullptr;
    LumoraQt::BodyLabel *m_notice = nullptr;
    LumoraQt::CaptionLabel *m_previewCaption = nullptr;
    LumoraQt::PlainTextEdit *m_preview = nullptr;
    LumoraQt::CaptionLabel *m_skipReason = nullptr;
    LumoraQt::PushButton *m_stopSelected = nullptr;
    LumoraQt::PushButton *m_stopAll = nullptr;
    QTimer *m_timer = nullptr;
};

// The sender must not be null. With a count of 0 the button is hidden.
void updateTasksButton(LumoraQt::PushButton *button, const PeriodicSender *sender)
{
    const qint64 count = sender->count();
    button->setText(translated("周期任务 · %1").arg(count));
    button->setVisible(count > 0);
}

} // namespace

// The first matching condition wins: a task with 5 submitted frames and a skip reason reads
// "等待有效输入", not "运行中". Without a skip reason or takeover, the submitted count alone decides, and 0
// gives "等待首帧".
QString periodicTaskStateText(const PeriodicTask &task)
{
    if (!task.skipReason.isEmpty())
        return translated("等待有效输入");
    if (task.takeover)
        return translated("等待接管");
    return task.submitted > 0 ? translated("运行中") : translated("等待首帧");
}

// Without a sender the result is a hidden button showing 0 and connected to nothing, so callers
// get a button either way.
LumoraQt::PushButton *createPeriodicTasksButton(PeriodicSender *sender, QWidget *parent)
{
    auto *button = new LumoraQt::PushButton(parent);
    button->setObjectName(QStringLiteral("openPeriodicTasks"));
    if (!sender) {
        button->setText(translated("周期任务 · %1").arg(0));
        button->hide();
        return button;
    }
    updateTasksButton(button, sender);
    QObject::connect(sender, &PeriodicSender::changed, button, [button, sender] { updateTasksButton(button, sender); });
    // With the sender as context, the connection ends when the sender is destroyed and the
    // captured pointer is not used afterwards. The parent window is looked up at the click, not
    // when the button is made.
    QObject::connect(button, &QPushButton::clicked, sender,
                     [button, sender] { openPeriodicTasks(sender, visibleWindow(button)); });
    return button;
}

void openPeriodicTasks(PeriodicSender *sender, QWidget *parent)
{
    if (!sender)
        return;
    // A visible task dialog directly under this parent is raised instead of opening a second one;
    // a hidden one is passed over. Without a parent there is nothing to search, so a new dialog is
    // made.
    if (parent) {
        const QList<AppDialog *> open =
            parent->findChildren<AppDialog *>(QLatin1String(TaskDialogName), Qt::FindDirectChildrenOnly);
        for (AppDialog *dialog : open) {
            if (dialog->isVisible()) {
                dialog->raise();
                requestWindowActivation(dialog);
                return;
            }
        }
    }
    auto *dialog = new AppDialog(translated("周期任务"), parent);
    dialog->setObjectName(QLatin1String(TaskDialogName));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->hideCancelButton();
    dialog->yesButton()->setText(translated("关闭", kDialogButton));
    // Must come before the measurement below, which needs the finished layout.
    auto *list = new PeriodicTaskList(sender, dialog);
    // 455 px fits the list with compact fonts; with wider ones the panel grows to what its layout
    // needs rather than squeezing the list under the preview.
    const QLayout *panelLayout = dialog->widget()->layout();
    // Measured before refresh hides the parts that have nothing to show, so the height leaves room
    // for the preview even when the list starts empty. A needed height of 510 gives 510, while 400
    // gives 455.
    const int needed = panelLayout ? panelLayout->minimumSize().height() : 0;
    dialog->setPreferredSize(QSize(840, std::max(455, needed)));
    list->refresh();
    // The first refresh leaves no selection. Selecting row 0 afterwards, with signals unblocked,
    // fills the details and enables the stop button.
    if (list->table()->rowCount() > 0)
        list->table()->selectRow(0);
    dialog->open();
}

} // namespace tmsl
