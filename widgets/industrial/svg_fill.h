// The pieces the industrial widget fills its drawings with, kept apart so they can be checked on
// small hand-made templates without the catalogue. Only the widget's own files include this.
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace tmsl::industrial {

// A battery pack comes from a device and has no length limit; more cells than this are never
// drawn, because each drawn cell is one more item to fill on every paint.
inline constexpr qsizetype kMaxDrawnCells = 512;

// Replaces every "{{name}}" of the document by value, matches taken left to right without
// overlap. The inserted text is not searched again by this call (later calls do search it).
void fillPlaceholder(QString &document, QStringView name, const QString &value);

struct PlaceholderFill {
    QString name;
    QString value;
};

// The same text as fillPlaceholder for each fill in turn. Where every brace of the document stands
// in a "{{name}}" of a non-empty name without braces and no value but the last holds a brace, no
// fill can find anything another one inserted, so it is done in one walk over the document;
// anywhere else the fills run in turn.
void fillPlaceholders(QString &document, std::span<const PlaceholderFill> fills);

// &, <, > and the double quote as character entities; everything else unchanged.
QString escapeMarkup(const QString &text);

// printf's %.Ng in the C locale, whatever the process locale is.
QString generalNumber(double value, int significantDigits);

// One tile per bit of the profile ("width", "bits" with "name" and "color"), filled from the item
// template and the palette. "lit" follows the reading's bits.
QString statusWordItems(const QString &itemSvg, const QHash<QString, QString> &palette,
                        const QJsonObject &profile, const std::optional<double> &reading);

// One cell per voltage, laid out in a grid of at most kMaxDrawnCells; the lowest and highest of
// the whole list are outlined.
QString cellMatrixItems(const QString &itemSvg, const QHash<QString, QString> &palette,
                        const QList<double> &voltages);

} // namespace tmsl::industrial
