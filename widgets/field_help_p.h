// Internal to the help code (field help and the user guide viewer): the topic table and the
// online documentation address. Not for other callers.
#pragma once

#include "widgets/field_help.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

namespace tmsl {

// Help texts are translated in this context; example values never are.
inline constexpr char kFieldHelpContext[] = "FieldHelp";

// In an example: the caption and the value to copy. In a section: the heading and the paragraph.
struct HelpText {
    const char *title = nullptr;
    const char *text = nullptr;
};

struct HelpContent {
    FieldHelpTopic topic = FieldHelpTopic::CanInitialState;
    const char *id = nullptr;
    const char *title = nullptr;
    const char *summary = nullptr;
    QList<HelpText> examples;
    QList<HelpText> sections;
    // Relative to the documentation base address, possibly with an anchor; the English page is
    // null for topics documented in Chinese only.
    const char *chinesePage = nullptr;
    const char *englishPage = nullptr;
};

// The 36 rows in enumeration order, built on first use and never changed.
const QList<HelpContent> &fieldHelpTopics();
// The row of the topic, found by a linear search; null for a value outside the enumeration.
const HelpContent *fieldHelpContent(FieldHelpTopic topic);

// A help text in the help context; an empty or null text comes back empty.
QString fieldHelpText(const char *source);

// The program setting that holds the address of the online documentation folder, and its default.
inline constexpr char kDocumentationBaseSetting[] = "help/documentationBaseUrl";
inline constexpr char kDefaultDocumentationBase[] = "https://tamsel.dev/docs/";

// The documentation folder's address from the setting, always ending in "/" so that relative
// pages resolve inside the folder, not one level above it. An empty, relative or non-web setting
// gives the default address.
QUrl documentationBaseUrl();
// The base address resolved with path (which may carry "#anchor") by standard URL resolution.
QUrl documentationUrl(const QString &path);

} // namespace tmsl
