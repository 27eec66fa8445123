#pragma once

// The dialogs that edit a CAN card's receive filter ("canFilter") and its initial transmit state
// mapping ("canTxInitialState") as tables. Both check that the filter still lets every feedback
// message of the mapping through; neither changes the card.

#include <QJsonObject>
#include <QString>

#include <optional>

class QWidget;

namespace tmsl {

class Project;

// The new filter text ("100-1FF, 18FF50E5"), or nothing when cancelled.
std::optional<QString> editCanReceiveFilter(const Project *project, const QJsonObject &card, QWidget *parent);

// The new mapping text (comment lines first, then one "control=feedback" line per row), or
// nothing when cancelled.
std::optional<QString> editCanInitialMapping(const Project *project, const QJsonObject &card, QWidget *parent);

} // namespace tmsl
