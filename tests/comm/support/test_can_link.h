#pragma once

// A CAN link whose direct open drives a FakeCanBackend, for the tests of the link's receive, send
// and periodic paths. The fake is made for any adapter word, so a row can name "PCAN" or "ZLG" to
// reach the adapter-dependent parts of the link without the hardware.

#include "comm/can/can_link.h"
#include "tests/comm/support/fake_can_backend.h"

#include <QPointer>
#include <QStringList>

#include <memory>

namespace tmsl::test {

class TestCanLink : public CanLink {
public:
    explicit TestCanLink(const QString &channelId = QString(), QObject *parent = nullptr)
        : CanLink(parent, channelId)
    {
    }

    // The fake of the last direct open; null before it and once the link has deleted it.
    FakeCanBackend *fake() const { return m_fake.data(); }

    using CanLink::writeBytes;

    // Copied into each fake the link makes.
    FakeCanScript script;
    // Shared by every fake the link makes; outlives them.
    std::shared_ptr<FakeCanLog> log = std::make_shared<FakeCanLog>();
    // The adapter words createBackend was asked for, in order.
    QStringList adapters;

protected:
    std::unique_ptr<CanBackend> createBackend(const QString &adapter, QString *error) override
    {
        Q_UNUSED(error);
        adapters.append(adapter);
        auto fake = std::make_unique<FakeCanBackend>(script, log);
        m_fake = fake.get();
        return fake;
    }

private:
    QPointer<FakeCanBackend> m_fake;
};

} // namespace tmsl::test
