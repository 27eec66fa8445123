#pragma once

// Offering project frame templates as a card's receive format: the combo box fill, the check list
// of a template group, the menu that picks one member of a group, and the review before a card or
// the project default switches templates.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

class QWidget;

namespace LumoraQt {
class ComboBox;
}

namespace tmsl {

class Project;

// Refills box without change signals: the leading entry (data "") then the templates by name,
// only those of parser when it is given (bare names), else every one with its kind. The entry of
// currentId becomes current, else the leading one.
void fillFrameTemplates(LumoraQt::ComboBox *box, const QJsonObject &frameTemplates, const QString &currentId,
                        const QString &leadingText, QStringView parser);

// Whether at least two templates are HEX templates.
bool hasMultipleHexTemplates(const QJsonObject &frameTemplates);

// The check list of receive templates. An empty connectionLabel chooses a HEX template group;
// otherwise it changes that connection's templates (none or one allowed). The checked ids go to
// accept on OK, whose answer decides whether the dialog closes.
void editReceiveTemplateSelection(const QJsonObject &frameTemplates, const QList<QString> &selectedIds, QWidget *parent,
                                  const std::function<bool(const QList<QString> &)> &accept,
                                  const QString &connectionLabel);

// The dialog's height for that many listed templates.
int receiveTemplateSelectionHeight(qsizetype listed, bool connectionMode);

// The framing summary shown under a HEX template of the check list; empty when the configuration
// does not parse.
QString hexTemplateSummary(const QJsonObject &parserConfig);

// A menu of the group's templates (the one currentKey belongs to checked); the chosen id, or ""
// when the menu closed without a choice.
QString chooseReceiveTemplate(const QJsonObject &groupConfig, const QString &currentKey, QWidget *anchor);

// Reviews the references that a switch of receive templates from before to after affects (the
// project default when cardId is empty, else that card). true lets the switch go ahead, with after
// replaced by the migrated copy when the user was asked; false leaves after as passed.
bool confirmReceiveTemplateSelection(const Project &before, Project &after, const QString &cardId, QWidget *parent);

} // namespace tmsl
