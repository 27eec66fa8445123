// The kit's own translations of the texts its widgets show.
#pragma once

#include <QLocale>
#include <QTranslator>

class QCoreApplication;

namespace LumoraQt {

// Loads the kit's catalogue for a locale from the compiled resources: the exact locale, the
// Traditional Chinese catalogue for Traditional script, Hong Kong, Macao and Taiwan, the bare
// language, and the Simplified Chinese catalogue for any other Chinese locale.
class LumoraTranslator : public QTranslator {
    Q_OBJECT
public:
    explicit LumoraTranslator(QObject *parent = nullptr);
    explicit LumoraTranslator(const QLocale &locale, QObject *parent = nullptr);

    // True when a catalogue was loaded; otherwise the translator stays empty.
    bool load(const QLocale &locale);
};

// Installs the kit's translator for the locale as a child of the application and returns it.
// Null without an application, when the locale has no catalogue or when installing fails (the
// translator is then deleted later); the kit then shows its English texts.
LumoraTranslator *installLumoraTranslator(QCoreApplication *application, const QLocale &locale);

} // namespace LumoraQt
