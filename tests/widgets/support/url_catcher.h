// Catches the addresses that links hand to the desktop, so a test that clicks a link never starts a
// browser and can compare what would have opened.
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace tmsl::test {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Takes over the schemes for its lifetime.
    explicit UrlCatcher(const QStringList &schemes = {QStringLiteral("https")});
    ~UrlCatcher() override;

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url);

private:
    QStringList m_schemes;
};

} // namespace tmsl::test
