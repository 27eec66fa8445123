/*
 * Serves translated texts from a JSON table and tracks when they may have changed. applyLanguage
 * resolves and stores the language, then swaps the TableTranslator that the application owns; the
 * translated overloads ask Qt, which asks the installed translators. A shared generation counter
 * rises on applied languages and loaded tables, and, once translationGeneration has set up its
 * watcher, on language change events sent to the application. Callers compare that number to
 * decide whether cached texts are still usable.
 */
#include "core/text/translation.h"

#include "core/text/vocabulary.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QThread>

#include <atomic>

namespace tmsl {

namespace {

// Returned by reference because applyLanguage writes the new code through it; the initial value is
// built on first use.
QString &currentLanguage()
{
    static QString code = kLanguageChinese.toString();
    return code;
}

std::atomic<quint64> lastTranslationGeneration{1};

void newTranslationGeneration()
{
    ++lastTranslationGeneration;
}

// The application hears of every translator installed or removed, whoever does it, as a language
// change sent to itself.
class LanguageChangeWatcher final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A filter on the application object sees events for the other objects too, so the target
        // is compared to avoid counting widgets' own language changes.
        if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
            newTranslationGeneration();
        // The event is only observed; returning true would keep the application from handling it.
        return false;
    }
};

} // namespace

TableTranslator::TableTranslator(QObject *parent) : QTranslator(parent) {}

bool TableTranslator::loadTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    // Filled apart from m_table so that the failures above leave the old entries in use.
    QHash<QString, QString> table;
    table.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // Entries with empty or non-string values are left out, so they count as misses and do not
        // blank out a text.
        if (it.value().isString() && !it.value().toString().isEmpty())
            table.insert(it.key(), it.value().toString());
    }
    m_table = std::move(table);
    // An installed translator answers from the new table at once.
    newTranslationGeneration();
    return true;
}

QString TableTranslator::translate(const char *, const char *sourceText, const char *disambiguation, int) const
{
    // A null result means "not found" to Qt, which goes on to the next translator and finally
    // shows the source text.
    if (!sourceText || m_table.isEmpty())
        return {};
    const QString source = QString::fromUtf8(sourceText);
    if (disambiguation && *disambiguation) {
        const auto found = m_table.constFind(source + QLatin1Char('|') + QString::fromUtf8(disambiguation));
        if (found != m_table.constEnd())
            return *found;
    }
    return m_table.value(source);
}

// The base class knows only catalogues it loaded itself, so a filled table has to be reported
// here.
bool TableTranslator::isEmpty() const
{
    return m_table.isEmpty();
}

QString language()
{
    return currentLanguage();
}

quint64 translationGeneration()
{
    // Watched from the first question on: no text was kept under an earlier number.
    static QPointer<QObject> watcher;
    QCoreApplication *app = QCoreApplication::instance();
    // An event filter must live in the same thread as the object it watches, so a call from
    // another thread just reads the counter. The watcher is a child of the application, and the
    // QPointer clears with it, letting a later application instance get its own.
    if (!watcher && app && QThread::currentThread() == app->thread()) {
        watcher = new LanguageChangeWatcher(app);
        app->installEventFilter(watcher);
        newTranslationGeneration();
    }
    return lastTranslationGeneration;
}

QString translated(const char *sourceText)
{
    return QCoreApplication::translate("tmsl", sourceText);
}

QString translated(const char *sourceText, const char *disambiguation)
{
    return QCoreApplication::translate("tmsl", sourceText, disambiguation);
}

QString translated(const QString &sourceText)
{
    if (sourceText.isEmpty())
        return sourceText;
    return QCoreApplication::translate("tmsl", sourceText.toUtf8().constData());
}

QString resolveLanguage(const QString &setting)
{
    if (setting == kLanguageChinese || setting == kLanguageEnglish)
        return setting;
    const QLocale system = QLocale::system();
    const QStringList languages = system.uiLanguages();
    // Only the language is compared, not script or region: a first entry of zh-Hant-TW gives
    // zh_CN, and de-DE gives en_US.
    const QLocale first = languages.isEmpty() ? system : QLocale(languages.constFirst());
    return first.language() == QLocale::Chinese ? kLanguageChinese.toString() : kLanguageEnglish.toString();
}

QString applyLanguage(QCoreApplication *app, const QString &setting)
{
    // Stored before translators are removed or installed, so code that reacts to the resulting
    // language change already reads the new code from language().
    currentLanguage() = resolveLanguage(setting);
    newTranslationGeneration();
    // One table per application: a repeated call replaces it, and Chinese takes it away, so the
    // texts always follow the language last applied.
    if (app) {
        // Finds the tables of earlier calls by type and parent, which is why the translator below
        // is created with app as its parent. The returned list is separate from the child list, so
        // deleting inside the loop does not disturb it.
        const QList<TableTranslator *> installed = app->findChildren<TableTranslator *>(Qt::FindDirectChildrenOnly);
        for (TableTranslator *translator : installed) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    if (currentLanguage() == kLanguageEnglish && app) {
        auto *translator = new TableTranslator(app);
        // If the table cannot be loaded, the translator is dropped but the language remains en_US,
        // and that is what the caller gets back.
        if (translator->loadTable(QString::fromLatin1(kEnglishTable)))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
    return currentLanguage();
}

} // namespace tmsl
