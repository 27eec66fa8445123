/*
 * Turns a locale into an ordered list of catalogue paths, loads the first that opens and installs
 * the result on the application. Loading happens in the constructor, so a failure shows only as an
 * empty translator, which installLumoraTranslator checks for.
 */
#include "kit/translator.h"

#include <QCoreApplication>

namespace LumoraQt {

namespace {

QString catalogue(const QString &tag)
{
    return QStringLiteral(":/qlumorawidgets/i18n/qlumorawidgets.%1.qm").arg(tag);
}

bool isTraditionalChinese(const QLocale &locale)
{
    if (locale.script() == QLocale::TraditionalHanScript)
        return true;
    const QLocale::Territory territory = locale.territory();
    return territory == QLocale::HongKong || territory == QLocale::Macao || territory == QLocale::Taiwan;
}

} // namespace

LumoraTranslator::LumoraTranslator(QObject *parent)
    : LumoraTranslator(QLocale(), parent)
{
}

LumoraTranslator::LumoraTranslator(const QLocale &locale, QObject *parent)
    : QTranslator(parent)
{
    load(locale);
}

bool LumoraTranslator::load(const QLocale &locale)
{
    const QString name = locale.name();
    const bool chinese = locale.language() == QLocale::Chinese;
    QStringList candidates;
    // Skips repeats: zh_CN is tried as zh_CN, then zh; zh_TW as zh_TW, zh_HK, zh, zh_CN.
    const auto add = [&candidates](const QString &path) {
        if (!path.isEmpty() && !candidates.contains(path))
            candidates.append(path);
    };
    if (!name.isEmpty())
        add(catalogue(name));
    if (chinese && isTraditionalChinese(locale))
        add(catalogue(QStringLiteral("zh_HK")));
    const QString language = name.section(QLatin1Char('_'), 0, 0);
    if (!language.isEmpty())
        add(catalogue(language));
    if (chinese)
        add(catalogue(QStringLiteral("zh_CN")));
    for (const QString &candidate : std::as_const(candidates)) {
        // Qualified because this class's own load hides the QTranslator overloads.
        if (QTranslator::load(candidate))
            return true;
    }
    return false;
}

LumoraTranslator *installLumoraTranslator(QCoreApplication *application, const QLocale &locale)
{
    if (!application)
        return nullptr;
    auto *translator = new LumoraTranslator(locale, application);
    // An empty translator is dropped before it is installed; without deleteLater it would live on
    // as a child of the application.
    if (translator->isEmpty() || !QCoreApplication::installTranslator(translator)) {
        translator->deleteLater();
        return nullptr;
    }
    return translator;
}

} // namespace LumoraQt
