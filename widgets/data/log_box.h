// The log box ("LogBox"): while a project runs, the events of the connections on its route as
// time-stamped, coloured rich-text lines (connects, disconnects, errors, warnings, information,
// simulated slave log lines and, while the project is active, decoded records), with a tool bar
// that pauses and clears the list. It keeps no records: each line is HTML appended once.
#pragma once

#include "runtime/hmi_widget.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace LumoraQt {
class TextEdit;
class ToolButton;
} // namespace LumoraQt

namespace tmsl {

class LogBoxWidget : public HmiWidget {
    Q_OBJECT
public:
    explicit LogBoxWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~LogBoxWidget() override;

    // Appends one line of the level's colour ("info" for a level it does not know); nothing while
    // paused. The text shows literally: markup as typed, a line feed as a break within the line.
    // Lines of one event-loop turn are written together when the loop next runs (or flushLog).
    void appendLog(const QString &text, const QString &level);
    // Writes the lines that wait, in one edit block, following the bottom when the view is there.
    void flushLog();

    LumoraQt::TextEdit *terminalView() const { return terminal; }
    LumoraQt::ToolButton *pauseButtonWidget() const { return pauseButton; }
    LumoraQt::ToolButton *clearButtonWidget() const { return clearButton; }
    QWidget *toolBarWidget() const { return toolBar; }
    bool isPaused() const { return paused; }

protected:
    void apply() override;
    void onAttached() override;
    void onDetached() override;

private:
    QWidget *toolBar = nullptr;
    LumoraQt::ToolButton *pauseButton = nullptr;
    LumoraQt::ToolButton *clearButton = nullptr;
    LumoraQt::TextEdit *terminal = nullptr;
    bool paused = false;
    // Lines made this turn, as HTML; a fast link would otherwise lay the list out per line.
    QStringList pendingLines;
};

} // namespace tmsl
