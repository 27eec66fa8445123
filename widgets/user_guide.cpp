#include "widgets/user_guide.h"

#include "widgets/field_help_p.h"

#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/edit/text_edit.h"
#include "kit/theme.h"
#include "runtime/app_dialog.h"
#include "widgets/display_helpers.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace tmsl {

namespace {

constexpr char kGuideResourceFolder[] = ":/tamsel/help/";
constexpr char kChineseGuide[] = "guide.zh.md";
constexpr char kEnglishGuide[] = "guide.en.md";
constexpr char kExampleSuffix[] = ".qdsn";
constexpr int guideDocumentMargin = 12;
const QSize guideDialogSize(780, 720);

void moveToStart(QTextBrowser *browser)
{
    browser->moveCursor(QTextCursor::Start);
    browser->verticalScrollBar()->setValue(0);
    browser->horizontalScrollBar()->setValue(0);
}

// A heading anchor on the heading's first character, merged so the heading keeps its look.
void setHeadingAnchors(QTextDocument *document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() <= 0 || block.length() <= 1)
            continue;
        const QString name = userGuideAnchor(block.text());
        if (name.isEmpty())
            continue;
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorNames({name});
        cursor.mergeCharFormat(format);
    }
}

// Links in the accent colour of the theme in force: the Markdown reader writes the application
// palette's link colour into the text, which is unreadable on the dark theme.
void colourGuideLinks(QTextDocument *document)
{
    QList<QTextFragment> links;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (!it.fragment().charFormat().anchorHref().isEmpty())
                links.append(it.fragment());
        }
    }
    QTextCharFormat colour;
    colour.setForeground(accentColor());
    QTextCursor cursor(document);
    for (const QTextFragment &link : links) {
        cursor.setPosition(link.position());
        cursor.setPosition(link.position() + link.length(), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(colour);
    }
}

// The local copy of an example project the link names, or empty. Only links into the online
// examples folder that end in the project suffix count; a relative part with a ".." segment
// (percent-encoded dots survive URL resolution) could name a file outside the local examples
// folder and is never opened locally.
QString localExample(const QUrl &target)
{
    const QUrl examples = documentationUrl(QStringLiteral("../examples/"));
    if (target.host() != examples.host())
        return {};
    const QString path = target.path(QUrl::FullyDecoded);
    const QString folder = examples.path(QUrl::FullyDecoded);
    if (!path.startsWith(folder) || !path.endsWith(QLatin1StringView(kExampleSuffix)))
        return {};
    const QString relative = path.mid(folder.size());
    if (relative.contains(QChar(0)))
        return {};
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    if (relative.split(separators).contains(QLatin1StringView("..")))
        return {};

    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString candidates[] = {
        programDir.filePath(QStringLiteral("examples/") + relative),
        programDir.filePath(QStringLiteral("../Resources/examples/") + relative),
    };
    for (const QString &candidate : candidates) {
        const QFileInfo info(QDir::cleanPath(candidate));
        if (info.isFile())
            return info.absoluteFilePath();
    }
    return {};
}

void followGuideLink(QTextBrowser *browser, AppDialog *dialog,
                     const std::function<void(const QString &)> &openExample, const QUrl &link)
{
    if (!browser->isEnabled())
        return;
    const QUrl current = browser->document()->baseUrl();
    const QUrl target = current.resolved(link);
    const QUrl page = target.adjusted(QUrl::RemoveFragment);
    const QString fragment = target.fragment(QUrl::FullyDecoded);

    for (const char *guide : {kChineseGuide, kEnglishGuide}) {
        if (page != documentationUrl(QString::fromLatin1(guide)))
            continue;
        if (page != current) {
            loadUserGuide(browser, QFileInfo(page.path(QUrl::FullyDecoded)).fileName());
            if (target.hasFragment())
                browser->scrollToAnchor(fragment);
            return;
        }
        if (target.hasFragment()) {
            browser->scrollToAnchor(fragment);
            return;
        }
        break;
    }

    if (openExample) {
        const QString path = localExample(target);
        if (!path.isEmpty()) {
            // Further clicks while the dialog fades out would start a second project.
            browser->setEnabled(false);
            QObject::connect(dialog, &QDialog::finished, dialog, [openExample, path] { openExample(path); });
            dialog->reject();
            return;
        }
    }

    if (target.scheme() == QLatin1StringView("https"))
        QDesktopServices::openUrl(target);
}

} // namespace

QString userGuideAnchor(const QString &heading)
{
    static const QRegularExpression dropped(QStringLiteral("[^\\p{L}\\p{N} _-]"));
    QString name = heading.trimmed().toLower();
    name.remove(dropped);
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return name;
}

void loadUserGuide(QTextBrowser *browser, const QString &fileName)
{
    const QUrl online = documentationUrl(fileName);
    QTextDocument *document = browser->document();
    // No undo history: every reload would otherwise keep the formats of the last one.
    document->setUndoRedoEnabled(false);

    QFile file(QLatin1StringView(kGuideResourceFolder) + fileName);
    if (file.open(QIODevice::ReadOnly)) {
        QString text = QString::fromUtf8(file.readAll());
        // The first line is the file's title; the window has its own.
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
        if (lineEnd >= 0)
            text.remove(0, lineEnd + 1);
        document->setMarkdown(text, QTextDocument::MarkdownDialectGitHub);
        // One edit block, so the document reports one change instead of one per heading and link.
        QTextCursor batch(document);
        batch.beginEditBlock();
        setHeadingAnchors(document);
        colourGuideLinks(document);
        batch.endEditBlock();
    } else {
        // Escaped, so an odd address setting can never become markup.
        browser->setHtml(QStringLiteral("<a href=\"%1\">%2</a>")
                             .arg(online.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                  fieldHelpText("在线详情").toHtmlEscaped()));
        colourGuideLinks(document);
    }
    document->setDocumentMargin(guideDocumentMargin);
    document->setBaseUrl(online);
    moveToStart(browser);
}

AppDialog *showUserGuide(QWidget *parent, std::function<void(const QString &path)> openExample)
{
    if (parent) {
        if (auto *open = parent->findChild<AppDialog *>(QStringLiteral("userGuideDialog")))
            return open;
    }

    const QString title = fieldHelpText("使用帮助");
    auto *dialog = new AppDialog(title, parent);
    dialog->setObjectName(QStringLiteral("userGuideDialog"));
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setPreferredSize(guideDialogSize);
    dialog->hideCancelButton();
    dialog->yesButton()->setText(translated("关闭", kDialogButton));

    auto *browser = new LumoraQt::TextBrowser(dialog->widget());
    browser->setObjectName(QStringLiteral("userGuideDocument"));
    browser->setAccessibleName(title);
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    dialog->viewLayout()->addWidget(browser, 1);

    LumoraQt::ThemeManager *theme = LumoraQt::ThemeManager::instance();
    const auto recolour = [browser] { colourGuideLinks(browser->document()); };
    QObject::connect(theme, &LumoraQt::ThemeManager::effectiveThemeChanged, browser, recolour);
    QObject::connect(theme, &LumoraQt::ThemeManager::accentColorChanged, browser, recolour);

    const QString fileName = QString::fromLatin1(language() == kLanguageEnglish ? kEnglishGuide : kChineseGuide);
    loadUserGuide(browser, fileName);

    QObject::connect(browser, &QTextBrowser::anchorClicked, browser,
                     [browser, dialog, openExample = std::move(openExample)](const QUrl &link) {
                         followGuideLink(browser, dialog, openExample, link);
                     });

    dialog->open();
    return dialog;
}

} // namespace tmsl
