/*
 * Sets the program's language through applyLanguage, then replaces the widget kit's translator to
 * match the language returned.
 */
#include "widgets/language.h"

#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include "kit/translator.h"

#include <QCoreApplication>
#include <QLocale>

namespace tmsl {

QString installLanguage(QCoreApplication *app, const QString &setting)
{
    const QString language = applyLanguage(app, setting);
    if (app) {
        const QList<LumoraQt::LumoraTranslator *> installed =
            app->findChildren<LumoraQt::LumoraTranslator *>(Qt::FindDirectChildrenOnly);
        // Takes out kit translators already under the app, so none from before stays active. The
        // list is separate from the app's children, so deleting them does not disturb the walk.
        for (LumoraQt::LumoraTranslator *translator : installed) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    // Without the kit's catalogue its own captions stay English; nothing else depends on it.
    if (language == kLanguageChinese)
        LumoraQt::installLumoraTranslator(app, QLocale(QLocale::Chinese, QLocale::China));
    return language;
}

} // namespace tmsl
