// Switches the interface language for one test and back to Chinese at its end; English installs
// the built-in table for the scope's lifetime.
#pragma once

#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QCoreApplication>
#include <QTest>

namespace tmsl::test {

class LanguageScope {
public:
    explicit LanguageScope(const QString &code)
    {
        applyLanguage(nullptr, code);
        if (code == kLanguageEnglish) {
            m_translator = new TableTranslator;
            QVERIFY(m_translator->loadTable(QString::fromLatin1(kEnglishTable)));
            QCoreApplication::installTranslator(m_translator);
        }
    }
    ~LanguageScope()
    {
        if (m_translator) {
            QCoreApplication::removeTranslator(m_translator);
            delete m_translator;
        }
        applyLanguage(nullptr, kLanguageChinese.toString());
    }
    LanguageScope(const LanguageScope &) = delete;
    LanguageScope &operator=(const LanguageScope &) = delete;

private:
    TableTranslator *m_translator = nullptr;
};

} // namespace tmsl::test
