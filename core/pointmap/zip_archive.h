#pragma once

// Reading entries of a ZIP container held in memory, with the checks hostile input needs.

#include <QByteArray>
#include <QHash>

#include <optional>

namespace tmsl {

// One open ZIP container over bytes the caller keeps alive; alive for one parse.
class ZipArchive {
public:
    // Larger containers are refused before anything is read from them.
    static constexpr qsizetype kMaxSize = 134217728;
    // What all entries read from one container may add up to when extracted.
    static constexpr qint64 kExtractBudget = 67108864;

    // Finds and checks the end record and the whole central directory.
    bool open(const QByteArray &bytes);

    bool contains(const QByteArray &name) const { return m_entries.contains(name); }

    // The entry's bytes, checked against the central record, its CRC and the extraction budget;
    // nothing on any refusal, which leaves the budget as it was.
    std::optional<QByteArray> read(const QByteArray &name);

private:
    const uchar *m_data = nullptr;
    qsizetype m_size = 0;
    QHash<QByteArray, qsizetype> m_entries;
    qsizetype m_directoryStart = 0;
    qint64 m_budget = kExtractBudget;
};

} // namespace tmsl
