// Where a link of a shown guide or help text lies, for a test that clicks it as a user would.
#pragma once

#include <QPoint>
#include <QString>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

namespace tmsl::test {

// The middle of the first link with this target, in viewport coordinates; (-1, -1) when there is
// none. With scrollIntoView the browser first scrolls until the link shows.
inline QPoint linkPoint(QTextBrowser *browser, const QString &href, bool scrollIntoView = false)
{
    QTextDocument *document = browser->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            if (scrollIntoView) {
                browser->setTextCursor(cursor);
                browser->ensureCursorVisible();
            }
            return browser->cursorRect(cursor).center();
        }
    }
    return {-1, -1};
}

} // namespace tmsl::test
