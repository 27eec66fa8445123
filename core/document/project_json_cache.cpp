#include "core/document/project_json_cache.h"

#include "core/document/send_configuration.h"
#include "core/text/json_equality.h"

#include <QHash>

#include <utility>

namespace tmsl {

void ProjectJsonCache::clear()
{
    m_entries.clear();
    m_canCards.clear();
    m_canCardsKnown = false;
    m_v14CanCards.clear();
}

void ProjectJsonCache::take(const QJsonArray &widgets)
{
    QList<Entry> previous = std::exchange(m_entries, {});
    m_entries.reserve(widgets.size());
    // Built at the first widget that moved: an insertion or a removal shifts every later index.
    QHash<QString, qsizetype> previousById;
    bool indexed = false;
    // While every widget so far was found at its own index, no earlier entry is left to be found
    // under an id once the previous tree is used up: widgets added at the end need no index.
    bool allInPlace = true;
    for (qsizetype index = 0; index < widgets.size(); ++index) {
        const QJsonValue widget = widgets.at(index);
        if (index < previous.size() && sameJsonValue(previous.at(index).widget, widget)) {
            m_entries.append(std::move(previous[index]));
            // An equal widget in other data (a reload, an undo) is kept as given, so that the
            // next look sees it unchanged at once.
            m_entries.last().widget = widget;
            continue;
        }
        if (allInPlace && index >= previous.size()) {
            Entry entry;
            entry.widget = widget;
            m_entries.append(std::move(entry));
            continue;
        }
        allInPlace = false;
        // The usual miss: the widget at this index was edited, and no other one has moved.
        const QString id = widget.toObject().value(QLatin1String("id")).toString();
        if (index < previous.size() && previous.at(index).widget.toObject().value(QLatin1String("id")).toString() == id) {
            Entry entry;
            entry.widget = widget;
            m_entries.append(std::move(entry));
            continue;
        }
        if (!indexed) {
            for (qsizetype old = 0; old < previous.size(); ++old)
                previousById.insert(previous.at(old).widget.toObject().value(QLatin1String("id")).toString(), old);
            indexed = true;
        }
        const qsizetype old = previousById.value(id, -1);
        // A moved-from entry holds a null widget, which no widget equals.
        if (old >= 0 && sameJsonValue(previous.at(old).widget, widget)) {
            m_entries.append(std::move(previous[old]));
            m_entries.last().widget = widget;
            continue;
        }
        Entry entry;
        entry.widget = widget;
        m_entries.append(std::move(entry));
    }
    m_canCardsKnown = false;
}

QJsonArray ProjectJsonCache::saveForm()
{
    QJsonArray saved;
    for (Entry &entry : m_entries) {
        if (!entry.savedKnown) {
            entry.saved = widgetSendConfiguration(entry.widget, true);
            entry.savedKnown = true;
        }
        saved.append(entry.saved);
    }
    return saved;
}

bool ProjectJsonCache::uses(Feature feature)
{
    const auto bit = quint8(1u << unsigned(feature));
    for (Entry &entry : m_entries) {
        if (!(entry.answered & bit)) {
            if (widgetUses(feature, entry.widget))
                entry.used |= bit;
            entry.answered |= bit;
        }
        if (entry.used & bit)
            return true;
    }
    return false;
}

const QSet<QString> &ProjectJsonCache::canCards()
{
    if (m_canCardsKnown)
        return m_canCards;
    m_canCards.clear();
    for (Entry &entry : m_entries) {
        if (!entry.canCardsKnown) {
            entry.canCards = canCardIds(QJsonArray{entry.widget});
            entry.canCardsKnown = true;
        }
        m_canCards.unite(entry.canCards);
    }
    m_canCardsKnown = true;
    return m_canCards;
}

bool ProjectJsonCache::usesV14(const QSet<QString> &canCards)
{
    // A widget's 1.4 answer depends on which ids are CAN cards anywhere in the tree.
    if (canCards != m_v14CanCards) {
        for (Entry &entry : m_entries)
            entry.v14Known = false;
        m_v14CanCards = canCards;
    }
    for (Entry &entry : m_entries) {
        if (!entry.v14Known) {
            entry.v14 = widgetsUseV14Features(QJsonArray{entry.widget}, canCards);
            entry.v14Known = true;
        }
        if (entry.v14)
            return true;
    }
    return false;
}

} // namespace tmsl
