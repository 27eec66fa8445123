#pragma once

// The designer's settings file in a temporary folder, and a credential store of the test's choice,
// both put back when the scope ends.

#include "designer/ai/secret_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace tmsl::test {

class AiSettingsScope {
public:
    // With no store given, an in-memory one.
    explicit AiSettingsScope(std::unique_ptr<SecretStore> store = nullptr)
    {
        m_organisation = QCoreApplication::organizationName();
        m_application = QCoreApplication::applicationName();
        QCoreApplication::setOrganizationName(QStringLiteral("Tamsel"));
        QCoreApplication::setApplicationName(QStringLiteral("Tamsel Studio"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, m_folder.path() + QStringLiteral("/system"));
        if (!store) {
            auto memory = std::make_unique<MemorySecretStore>();
            m_memory = memory.get();
            store = std::move(memory);
        }
        m_previous = installSecretStore(std::move(store));
    }
    ~AiSettingsScope()
    {
        installSecretStore(std::move(m_previous));
        QCoreApplication::setOrganizationName(m_organisation);
        QCoreApplication::setApplicationName(m_application);
    }
    AiSettingsScope(const AiSettingsScope &) = delete;
    AiSettingsScope &operator=(const AiSettingsScope &) = delete;

    // Null when the scope was given a store of its own.
    MemorySecretStore *memory() const { return m_memory; }

    static void put(const QString &key, const QVariant &value)
    {
        QSettings settings;
        settings.setValue(key, value);
    }
    static QVariant get(const QString &key) { return QSettings().value(key); }
    static bool has(const QString &key) { return QSettings().contains(key); }

    // The bytes of the settings file as it is on disk.
    static QByteArray fileBytes()
    {
        QFile file(QSettings().fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_folder;
    QString m_organisation;
    QString m_application;
    MemorySecretStore *m_memory = nullptr;
    std::unique_ptr<SecretStore> m_previous;
};

} // namespace tmsl::test
