#pragma once

// A fixed interface text kept translated while the translations stay as they are: for texts handed
// out again and again (the property rules' placeholders, a status asked for at every cycle).
// GUI thread only.

#include "core/text/translation.h"

#include <QString>

namespace tmsl {

class KeptTranslation {
public:
    // translate returns the text, as translated("…") of its source.
    explicit KeptTranslation(QString (*translate)()) : m_translate(translate) {}

    const QString &text()
    {
        const quint64 generation = translationGeneration();
        if (!m_kept || generation != m_generation) {
            m_text = m_translate();
            m_generation = generation;
            m_kept = true;
        }
        return m_text;
    }

private:
    QString (*m_translate)();
    QString m_text;
    quint64 m_generation = 0;
    bool m_kept = false;
};

} // namespace tmsl
