#pragma once

// What converting a project to its document found out about each top-level widget, kept for the
// next conversion: an editor converts the whole project after every change, and most widgets are
// then the very same (implicitly shared) values as the last time.

#include "core/document/format_version.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

namespace tmsl {

// Used through Project::toJson(ProjectJsonCache *). A widget counts as unchanged when it equals the
// one remembered at its index or under its id, so the result never depends on what the cache held
// before; an unchanged widget costs a comparison, which stops at once for a shared value. The
// cache holds copies of the widgets it remembers (shared with the project, so they cost little)
// until the next conversion or clear(). One cache serves one thread.
class ProjectJsonCache final : private WidgetTreeFeatures {
public:
    ProjectJsonCache() = default;
    ProjectJsonCache(const ProjectJsonCache &) = delete;
    ProjectJsonCache &operator=(const ProjectJsonCache &) = delete;
    ~ProjectJsonCache() = default;

    // Forgets every remembered widget.
    void clear();

    // Makes widgets the tree that the calls below are about, keeping what is known of the unchanged
    // top-level widgets.
    void take(const QJsonArray &widgets);
    // The save form of the taken tree, equal to projectSendConfiguration(widgets, true).
    QJsonArray saveForm();
    // The questions of the version stamp about the taken tree.
    WidgetTreeFeatures &features() { return *this; }

private:
    struct Entry {
        QJsonValue widget;
        QJsonValue saved;
        QSet<QString> canCards;
        quint8 answered = 0; // one bit per Feature
        quint8 used = 0;
        bool savedKnown = false;
        bool canCardsKnown = false;
        bool v14Known = false;
        bool v14 = false;
    };

    bool uses(Feature feature) override;
    const QSet<QString> &canCards() override;
    bool usesV14(const QSet<QString> &canCards) override;

    QList<Entry> m_entries;
    QSet<QString> m_canCards;
    bool m_canCardsKnown = false;
    // The CAN card ids that the entries' 1.4 answers were given for.
    QSet<QString> m_v14CanCards;
};

} // namespace tmsl
