// Built-in field help: 36 fixed topics, the small help button that forms, cards and dialogs place
// beside a setting, and the help dialog it opens (summary, copyable examples, short sections and a
// link to the online documentation page of the topic).
#pragma once

#include <QStringView>

#include <optional>

class QWidget;

namespace LumoraQt {
class TransparentToolButton;
}

namespace tmsl {

enum class FieldHelpTopic : int {
    CanInitialState = 0,
    CanSignalCommand = 1,
    CanSignalDefinitions = 2,
    CanTiming = 3,
    CanMultiframe = 4,
    CanMultichannel = 5,
    CanReceiveFilter = 6,
    CanMonitorModes = 7,
    DataRouting = 8,
    DataBinding = 9,
    DataExpression = 10,
    CommandTemplates = 11,
    CommandPeriodic = 12,
    CommandReply = 13,
    ModbusAddressing = 14,
    S7Addressing = 15,
    ReceiveFraming = 16,
    IndustrialTextLayout = 17,
    DisplayEnum = 18,
    DisplayThreshold = 19,
    ProjectLogic = 20,
    ProjectRules = 21,
    CanRecovery = 22,
    LayoutPages = 23,
    WidgetAppearance = 24,
    WidgetSelection = 25,
    InputNumber = 26,
    InputLimits = 27,
    CommandHexConversion = 28,
    ModbusPollParameters = 29,
    AlarmFilters = 30,
    TcpTargets = 31,
    CommandInputs = 32,
    DisplayRanges = 33,
    ChartTiming = 34,
    DataRecording = 35,
};

// The topic whose text id ("data.binding") equals the whole of id, letter case included; nothing
// for any other text. Callers place no help button without a topic.
std::optional<FieldHelpTopic> fieldHelpTopic(QStringView id);

// A new 24 × 24 transparent tool button with the "info" icon whose tool tip and accessible name
// read "查看<title>的帮助"; a click opens the topic's help dialog over the button's visible window.
// The caller owns it through parent and places it. Null for a value outside the enumeration.
LumoraQt::TransparentToolButton *createFieldHelpButton(FieldHelpTopic topic, QWidget *parent);

} // namespace tmsl
