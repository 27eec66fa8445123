/*
 * Turns connection events and decoded records into HTML lines and writes them to a read-only
 * terminal in batches. While the widget is attached, hub signals lead to appendLog, which drops
 * the line when paused and otherwise queues it in pendingLines. The first line of a batch
 * schedules flushLog for the next run of the event loop, and flushLog moves the whole queue into
 * the document and empties it. Attaching resets the pause and shows the tool bar; detaching hides
 * the bar but leaves the lines on view.
 */
#include "widgets/data/log_box.h"

#include "comm/comm_hub.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/edit/text_edit.h"
#include "kit/icon.h"
#include "runtime/app_dialog.h"
#include "runtime/runtime_context.h"
#include "widgets/data/receive_log.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QHash>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

namespace tmsl {

namespace {

const QHash<QString, QString> &logColors()
{
    static const QHash<QString, QString> colours{
        {QStringLiteral("info"), QStringLiteral("#a8d8ea")}, {QStringLiteral("warn"), QStringLiteral("#FFD54F")},
        {QStringLiteral("error"), QStringLiteral("#EF5350")}, {QStringLiteral("ok"), QStringLiteral("#81C784")},
        {QStringLiteral("sent"), QStringLiteral("#F9E2AF")}, {QStringLiteral("system"), QStringLiteral("#9399b2")},
    };
    return colours;
}

// The button shows what a click will do, not the present state: Play while paused, Pause while
// running.
void showPauseState(LumoraQt::ToolButton *button, bool paused)
{
    button->setIcon(LumoraQt::icon(paused ? LumoraQt::LumoraIcon::Play : LumoraQt::LumoraIcon::Pause,
                                   LumoraQt::Theme::Auto));
    lumoraToolTip(button, paused ? translated("恢复日志") : translated("暂停日志"));
}

} // namespace

LogBoxWidget::LogBoxWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    toolBar = new QWidget(this);
    auto *bar = new QHBoxLayout(toolBar);
    bar->setContentsMargins(2, 0, 2, 0);
    bar->setSpacing(4);
    bar->addStretch(1);
    pauseButton = new LumoraQt::ToolButton(toolBar);
    pauseButton->setObjectName(QStringLiteral("logPause"));
    pauseButton->setCheckable(true);
    pauseButton->setFixedSize(24, 24);
    showPauseState(pauseButton, false);
    bar->addWidget(pauseButton);
    clearButton = new LumoraQt::ToolButton(LumoraQt::icon(LumoraQt::LumoraIcon::Delete, LumoraQt::Theme::Auto), toolBar);
    clearButton->setObjectName(QStringLiteral("logClear"));
    clearButton->setFixedSize(24, 24);
    lumoraToolTip(clearButton, translated("清空日志"));
    bar->addWidget(clearButton);
    toolBar->hide();
    layout->addWidget(toolBar);

    terminal = createTerminal(this);
    layout->addWidget(terminal, 1);

    // Runs for setChecked as well as for clicks, but just when the state changes.
    connect(pauseButton, &QAbstractButton::toggled, this, [this](bool checked) {
        paused = checked;
        showPauseState(pauseButton, checked);
    });
    // The queue goes too, or lines made earlier in this turn would appear after the clear. A flush
    // already scheduled then finds nothing and returns.
    connect(clearButton, &QAbstractButton::clicked, this, [this] {
        pendingLines.clear();
        terminal->clear();
    });
}

LogBoxWidget::~LogBoxWidget()
{
    // Called here and not left to the base class: after this destructor ends, virtual calls no
    // longer reach this class's overrides.
    detach();
}

void LogBoxWidget::apply()
{
    // The editor's range; a hand-edited file must not buy an unbounded document.
    terminal->document()->setMaximumBlockCount(std::clamp(integer("maxLines"), 50, 50000));
}

void LogBoxWidget::onAttached()
{
    // A pause does not carry over from an earlier run.
    paused = false;
    pauseButton->setChecked(false);
    toolBar->show();

    CommHub *hub = context()->hub();
    // Link events take the lenient rule: an event without endpoint belongs to every endpoint route.
    const auto event = [this](const QString &text, const DataSource &source, const QString &level) {
        // The route is read for each event, so a changed source applies without connecting again.
        if (routeAcceptsEvent(widgetReceiveRoute(*this), source))
            appendLog(withSource(text, source), level);
    };
    keepConnection(connect(hub, &CommHub::linkConnected, this, [event](const QString &text, const DataSource &source) {
        event(translated("已连接: %1").arg(text), source, QStringLiteral("ok"));
    }));
    keepConnection(connect(hub, &CommHub::linkDisconnected, this, [event](const QString &text, const DataSource &source) {
        event(translated("已断开: %1").arg(text), source, QStringLiteral("warn"));
    }));
    keepConnection(connect(hub, &CommHub::linkError, this, [event](const QString &text, const DataSource &source) {
        event(translated("错误: %1").arg(text), source, QStringLiteral("error"));
    }));
    keepConnection(connect(hub, &CommHub::linkWarning, this, [event](const QString &text, const DataSource &source) {
        event(translated("警告: %1").arg(text), source, QStringLiteral("warn"));
    }));
    keepConnection(connect(hub, &CommHub::linkInfo, this, [event](const QString &text, const DataSource &source) {
        event(text, source, QStringLiteral("info"));
    }));
    keepConnection(connect(hub, &CommHub::slaveLog, this,
                           [event](const QString &text, const QString &level, const DataSource &source) {
                               event(text, source, level);
                           }));
    keepConnection(connect(hub, &CommHub::messageReceived, this, [this](const Message &message, const DataSource &source) {
        // Records need an active project and the strict route test, unlike the link events above.
        // The context is fetched for each message and may be null.
        RuntimeContext *running = context();
        if (running && running->isActive() && widgetReceiveRoute(*this).accepts(source))
            appendLog(withSource(messageText(message), source), QStringLiteral("info"));
    }));
}

void LogBoxWidget::onDetached()
{
    toolBar->hide();
}

void LogBoxWidget::appendLog(const QString &text, const QString &level)
{
    if (paused)
        return;
    const QString colour = logColors().value(level, logColors().value(QStringLiteral("info")));
    // An empty queue means no flush is due for these lines, so three lines in one turn start one
    // timer, not three.
    if (pendingLines.isEmpty())
        QTimer::singleShot(0, this, &LogBoxWidget::flushLog);
    // The three texts go in with one arg call, so a "%1" inside the log text stays as typed;
    // chained calls would replace it.
    pendingLines.append(QStringLiteral("<span style=\"color:#9399b2\">[%1]</span> <span style=\"color:%2\">%3</span>")
                            .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), colour, terminalEscape(text)));
}

void LogBoxWidget::flushLog()
{
    if (pendingLines.isEmpty())
        return;
    QScrollBar *vertical = terminal->verticalScrollBar();
    // Read before inserting, since new lines raise the maximum. A view at 300 of 300 follows to
    // 340 when the maximum grows to 340; one scrolled up to 200 is not moved.
    const bool atBottom = vertical->value() == vertical->maximum();
    QTextDocument *document = terminal->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (const QString &line : std::as_const(pendingLines)) {
        // As QTextEdit::append does: a new block unless the document is empty.
        if (!document->isEmpty())
            cursor.insertBlock();
        cursor.insertHtml(line);
    }
    cursor.endEditBlock();
    pendingLines.clear();
    if (atBottom)
        vertical->setValue(vertical->maximum());
}

} // namespace tmsl
