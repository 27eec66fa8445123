/*
 * Registers itself as the desktop's handler for the given schemes and collects each address handed
 * over until it is destroyed.
 */
#include "tests/widgets/support/url_catcher.h"

#include <QDesktopServices>

namespace tmsl::test {

UrlCatcher::UrlCatcher(const QStringList &schemes) : m_schemes(schemes)
{
    // The slot is named by string, so renaming it breaks this at run time.
    for (const QString &scheme : m_schemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlCatcher::~UrlCatcher()
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void UrlCatcher::open(const QUrl &url)
{
    opened.append(url);
}

} // namespace tmsl::test
