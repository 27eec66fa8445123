/*
 * Shows the help buttons as they sit beside a setting, and under them pictures of two help dialogs
 * in Chinese and in English. Each picture comes from a temporary window: the language is switched,
 * the button is clicked, and the window is grabbed into a label. Language and translator belong to
 * the whole application, so the pictures are taken one after another and each call puts Chinese
 * back before it returns.
 */
#include "gallery_pages.h"

#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/button/button.h"
#include "kit/label/label.h"
#include "runtime/app_dialog.h"
#include "widgets/field_help.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>

namespace tmsl::gallery {

namespace {

// The help dialog of a topic as its button opens it over a window, in the given language; the
// picture is taken once the fade-in ended.
QLabel *fieldHelpPicture(QWidget *page, FieldHelpTopic topic, const QString &language)
{
    // Stays null for any other language, and the cleanup below tests it for that reason.
    TableTranslator *english = nullptr;
    applyLanguage(nullptr, language);
    if (language == kLanguageEnglish) {
        english = new TableTranslator;
        english->loadTable(QString::fromLatin1(kEnglishTable));
        QCoreApplication::installTranslator(english);
    }

    QWidget window;
    // Qt still lays the window out and treats it as shown, but nothing appears on the screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(680, 720);
    // A palette, not a sheet: a sheet would cascade into the dialog's transparent page.
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x7a, 0xa6, 0xc2));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    LumoraQt::TransparentToolButton *button = createFieldHelpButton(topic, &window);
    window.show();
    button->click();
    // Found by object name, so this string must match the one the dialog is given. If nothing is
    // found, the wait below ends at once and the picture shows the bare window.
    const auto *dialog = window.findChild<AppDialog *>(QStringLiteral("fieldHelpDialog"));
    // The dialog carries a graphics effect while it fades; the wait ends when that is gone, or
    // after 1000 ms.
    LumoraQt::test::processEventsUntil([&] { return !(dialog && dialog->graphicsEffect()); }, 1000);
    QCoreApplication::processEvents();
    auto *picture = new QLabel(page);
    picture->setPixmap(window.grab());

    if (english) {
        // The application holds only a pointer to the translator, so it is removed before it is
        // deleted.
        QCoreApplication::removeTranslator(english);
        delete english;
    }
    applyLanguage(nullptr, kLanguageChinese.toString());
    return picture;
}

} // namespace

QWidget *fieldHelpPage()
{
    auto *page = new QWidget;
    auto *layout = new QGridLayout(page);

    // The button as forms place it: beside the setting it explains.
    auto *row = new QHBoxLayout;
    row->addWidget(new LumoraQt::BodyLabel(QStringLiteral("转换表达式"), page));
    row->addWidget(createFieldHelpButton(FieldHelpTopic::DataExpression, page));
    row->addSpacing(24);
    row->addWidget(new LumoraQt::BodyLabel(QStringLiteral("CAN 多帧传输"), page));
    row->addWidget(createFieldHelpButton(FieldHelpTopic::CanMultiframe, page));
    row->addStretch(1);
    layout->addLayout(row, 0, 0, 1, 2);

    const QString chinese = kLanguageChinese.toString();
    const QString english = kLanguageEnglish.toString();
    layout->addWidget(fieldHelpPicture(page, FieldHelpTopic::CanMultiframe, chinese), 1, 0, Qt::AlignTop);
    layout->addWidget(fieldHelpPicture(page, FieldHelpTopic::CanMultiframe, english), 1, 1, Qt::AlignTop);
    layout->addWidget(fieldHelpPicture(page, FieldHelpTopic::CanMonitorModes, chinese), 2, 0, Qt::AlignTop);
    layout->addWidget(fieldHelpPicture(page, FieldHelpTopic::CanMonitorModes, english), 2, 1, Qt::AlignTop);
    return page;
}

} // namespace tmsl::gallery
