#pragma once

// A rebuild that the event loop delivers after the event that asked for it. No code of the old
// form runs then, unless a nested event loop (a dialog, a menu, a drag) delivered it: so the old
// form goes at once, as the scope and dialog checks of the retirement allow, instead of being
// taken out of the panel, which restyles every one of its widgets before they are deleted.

#include "designer/properties/property_editor.h"

#include <QThread>

namespace tmsl {

class QueuedRebuildScope {
public:
    explicit QueuedRebuildScope(PropertyEditor &editor) : m_editor(editor), m_discarding(editor.discardingForm)
    {
        // The application's own loop runs at level 1; code that only processes events, at 0.
        if (QThread::currentThread()->loopLevel() <= 1)
            m_editor.discardingForm = true;
    }
    ~QueuedRebuildScope() { m_editor.discardingForm = m_discarding; }
    QueuedRebuildScope(const QueuedRebuildScope &) = delete;
    QueuedRebuildScope &operator=(const QueuedRebuildScope &) = delete;

private:
    PropertyEditor &m_editor;
    bool m_discarding;
};

} // namespace tmsl
