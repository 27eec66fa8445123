#pragma once

#include <QHash>
#include <QString>
#include <QTranslator>

class QCoreApplication;

namespace tmsl {

// The built-in Chinese-to-English table.
inline constexpr char kEnglishTable[] = ":/tamsel/i18n/en.json";

// Answers every lookup, whatever its context, from one table of exact source texts.
class TableTranslator : public QTranslator {
    Q_OBJECT
public:
    explicit TableTranslator(QObject *parent = nullptr);

    // Reads a JSON object of source text to English text. On a missing file or a document that is
    // not an object, returns false and keeps the current table.
    bool loadTable(const QString &path);

    // A disambiguated text is looked up as "source|disambiguation" first, then as the plain source
    // text, so one Chinese word can stand for two English ones ("关闭" is "Off" as a state and
    // "Close" as a dialog button). Context and plural count are ignored; a miss gives a null text.
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override;

private:
    QHash<QString, QString> m_table;
};

// The current language code: "zh_CN" until a language is applied.
QString language();

// A number that changes whenever translated texts may have changed: a language applied, a table
// loaded, a translator installed into or removed from the application. Texts kept under one
// number may be reused while it stays; call from the application's thread.
quint64 translationGeneration();

// A source text translated in the context "tmsl" by the installed translators.
QString translated(const char *sourceText);
// The disambiguation of a dialog's button text whose plain entry means something else.
inline constexpr const char *kDialogButton = "dialog button";

// The same with a disambiguation, for a source text that means two things.
QString translated(const char *sourceText, const char *disambiguation);
// The same for a text; an empty text comes back without a lookup.
QString translated(const QString &sourceText);

// "zh_CN" and "en_US" as they are; any other setting follows the system's first UI language.
QString resolveLanguage(const QString &setting);

// Resolves and stores the language; for English installs the built-in table into app (may be
// null). Returns the resolved code.
QString applyLanguage(QCoreApplication *app, const QString &setting);

} // namespace tmsl
