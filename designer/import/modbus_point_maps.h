#pragma once

// Point map files of Modbus connection cards: naming a card's (or a TCP client target's) map in
// the project, saving a map where the user chooses, and the one-button notice that reports why a
// save failed. Shared by the point table import and export.

#include <QJsonObject>
#include <QString>

class QWidget;

namespace LumoraQt {
class ComboBox;
class PushButton;
} // namespace LumoraQt

namespace tmsl {

class Project;
struct DataRoute;
struct ModbusMap;

// The small builders of the point map dialogs: a kit button with the text, a kit combo box, each
// under the object name.
LumoraQt::PushButton *button(QWidget *parent, const QString &objectName, const QString &text);
LumoraQt::ComboBox *combo(QWidget *parent, const QString &objectName);

// Shows text (plain, wrapped) under title in a modal dialog "modbusMapNotice" with only its OK
// button; returns when the user closed it.
void notice(QWidget *parent, const QString &title, const QString &text);

// Stores file (an absolute path) as the map of the route's card, relative to the project's asset
// folder: the card's "modbusMapFile" for a route without endpoint, else the "modbusMapFile" of the
// client target with exactly that endpoint. card is the widget as the caller last saw it; the
// property is written only while the project's card of the route's id still has that type and
// that value (compare-and-set). False, with the project untouched, when the endpoint is not a
// client target of the card (server mode, no targets) or the card is gone or changed.
bool associateMap(Project &project, const QJsonObject &card, const DataRoute &route, const QString &file);

enum class MapSaveFormats {
    PointMap,      // the ".mbmap.json" point map only
    PointMapOrCsv, // the point map or a ".csv" point table, as the user picks
};

// Asks for a file name starting in startPath and writes the map there atomically: as a point map,
// or with PointMapOrCsv as a CSV table when the name ends in ".csv" or has no ".json"/".csv" ending
// and the CSV filter was picked. The format's ending is appended when missing (".json" becoming
// ".mbmap.json"); a name so changed that names an existing file is overwritten only after the user
// agreed. Returns the path written, or an empty text when the user cancelled or the write failed;
// a failure (including a map that does not validate) has been shown through notice and leaves any
// old file as it was.
QString saveMap(const ModbusMap &map, const QString &startPath, QWidget *parent, MapSaveFormats formats);

} // namespace tmsl
