/*
 * Renders the user guide four times into pixmaps and lays them out with one column per language,
 * the top row at the start of the guide and the bottom row at a section. Each picture switches the
 * application's language, shows the dialog in a temporary window, grabs it and switches back. That
 * state is global, so the pictures are made strictly one after another.
 */
#include "gallery_pages.h"

#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "runtime/app_dialog.h"
#include "widgets/user_guide.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QTextBrowser>

namespace tmsl::gallery {

namespace {

// The guide window over a window in the given language, at its start or at a section; the picture
// is taken once the fade-in ended.
QLabel *userGuidePicture(QWidget *page, const QString &language, const QString &sectionLink)
{
    TableTranslator *english = nullptr;
    applyLanguage(nullptr, language);
    if (language == kLanguageEnglish) {
        // The translator must be installed before the dialog is built, so that its texts are
        // looked up in the English table.
        english = new TableTranslator;
        english->loadTable(QString::fromLatin1(kEnglishTable));
        QCoreApplication::installTranslator(english);
    }

    QWidget window;
    // The window gets its show events and layout without appearing on the screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(840, 780);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x7a, 0xa6, 0xc2));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.show();
    AppDialog *dialog = showUserGuide(&window, {});
    // A graphics effect still set on the dialog means the fade is running; the wait is limited to
    // 1000.
    LumoraQt::test::processEventsUntil([&] { return !dialog->graphicsEffect(); }, 1000);
    QCoreApplication::processEvents();
    if (!sectionLink.isEmpty()) {
        auto *browser = dialog->findChild<QTextBrowser *>(QStringLiteral("userGuideDocument"));
        // Emitting the signal takes the same path as a click on the link, so the browser's
        // connected handler does the jump.
        Q_EMIT browser->anchorClicked(QUrl(sectionLink));
        QCoreApplication::processEvents();
    }
    auto *picture = new QLabel(page);
    // The pixmap is a copy, so the label outlives the local window.
    picture->setPixmap(window.grab());
    // Deleted while the translator is still installed and the window still exists.
    delete dialog;

    if (english) {
        QCoreApplication::removeTranslator(english);
        delete english;
    }
    // Chinese is put back whatever was drawn, so the next picture starts from the same state.
    applyLanguage(nullptr, kLanguageChinese.toString());
    return picture;
}

} // namespace

QWidget *userGuidePage()
{
    auto *page = new QWidget;
    auto *layout = new QGridLayout(page);
    const QString chinese = kLanguageChinese.toString();
    const QString english = kLanguageEnglish.toString();
    layout->addWidget(userGuidePicture(page, chinese, {}), 0, 0, Qt::AlignTop);
    layout->addWidget(userGuidePicture(page, english, {}), 0, 1, Qt::AlignTop);
    // The section anchors are spelled per language, so the link has to match the language of its
    // picture.
    layout->addWidget(userGuidePicture(page, chinese, QStringLiteral("#hex-发送换算")), 1, 0, Qt::AlignTop);
    layout->addWidget(userGuidePicture(page, english, QStringLiteral("#hex-send-conversions")), 1, 1, Qt::AlignTop);
    return page;
}

} // namespace tmsl::gallery
