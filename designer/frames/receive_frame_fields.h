#pragma once

// The editable rows that set how a connection cuts its received bytes into records: the options of
// text lines ("line") and the HEX framing ("hex"). The rows keep no configuration of their own:
// they read it through a getter and write every change back through a setter.

#include "core/protocol/parser.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>
#include <optional>

class QWidget;

namespace LumoraQt {
class CaptionLabel;
class ComboBox;
} // namespace LumoraQt

namespace tmsl {

// The current parser configuration, fetched again before every write.
using FramingConfigGetter = std::function<QJsonObject()>;
// The whole updated configuration and the key of the row that changed it.
using FramingConfigSetter = std::function<void(const QJsonObject &config, const QString &rowKey)>;
// Places one row: its key, its (translated) label, its editor and a help topic (empty for most).
using FramingRowAdder =
    std::function<void(const QString &key, const QString &label, QWidget *editor, const QString &helpTopic)>;
using FramingRowVisibility = std::function<void(const QString &key, bool visible)>;

// Row keys of the "line" mode.
inline constexpr std::array<QLatin1StringView, 4> kLineFrameKeys{
    QLatin1StringView("separator"), QLatin1StringView("terminator"), QLatin1StringView("kvSeparator"),
    QLatin1StringView("encoding")};

// Row keys of the "hex" mode; "lengthMode" is the frame length choice, never stored.
inline constexpr std::array<QLatin1StringView, 16> kHexFrameKeys{
    QLatin1StringView("header"),         QLatin1StringView("footer"),        QLatin1StringView("matchBytes"),
    QLatin1StringView("matchOffset"),    QLatin1StringView("lengthOffset"),  QLatin1StringView("lengthSize"),
    QLatin1StringView("lengthEndian"),   QLatin1StringView("lengthCovers"),  QLatin1StringView("fixedLength"),
    QLatin1StringView("checksum"),       QLatin1StringView("checksumStart"), QLatin1StringView("checksumEndian"),
    QLatin1StringView("idleTimeout"),    QLatin1StringView("maxFrameLength"), QLatin1StringView("fields"),
    QLatin1StringView("lengthMode")};

// Builds the rows of a format: empty gives the line rows and then the HEX rows, "line" the line
// rows only, anything else the HEX rows only; withFieldTable adds the field table after the HEX
// rows. Nothing is written while building. All three callbacks must be set; without one nothing
// is built.
void addReceiveFrameFields(QWidget *parent, const FramingConfigGetter &currentConfig,
                           const FramingConfigSetter &applyConfig, const FramingRowAdder &addRow, bool withFieldTable,
                           QStringView format);

// Shows the rows of the format's mode ("line" or "hex", exactly) and, for "hex", only the rows its
// configuration uses; every other mode hides all of them.
void updateReceiveFrameFields(const LinkParser::Format &format, const FramingRowVisibility &setRowVisible);

// A word-wrapped caption under a checksum box (filled with the checksum words in their order) that
// explains the chosen algorithm and follows the box; hidden for "无".
LumoraQt::CaptionLabel *createChecksumRuleHint(LumoraQt::ComboBox *checksumBox, QWidget *parent);

// The terminator as the rows show it: tab, line feed, carriage return and backslash escaped.
QString escapedTerminator(const QString &terminator);
// The shown terminator read back; an unknown escape or a trailing backslash stays literal.
QString unescapedTerminator(QStringView shown);

// The field table text read line by line. On success the rows, in line order; otherwise the number
// (from 1, blank and comment lines counted) of the first malformed line in badLine.
std::optional<QJsonArray> parseReceiveFieldTable(const QString &text, int *badLine = nullptr);
// The field rows as the table shows them: one line per row, its elements joined by ",".
QString receiveFieldTableText(const QJsonValue &fields);

} // namespace tmsl
