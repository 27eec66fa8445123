// The user guide window: heading anchors, both guide files and their links, the field help pages
// that point into them, following links (language switch, sections, example projects, web pages)
// and the fallback when a guide is missing.
#include "widgets/user_guide.h"
#include "widgets/field_help_p.h"

#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/edit/text_edit.h"
#include "kit/theme.h"
#include "runtime/app_dialog.h"
#include "widgets/display_helpers.h"
#include "tests/kit/support/kit_test.h"
#include "tests/runtime/runtime_harness.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/guide_links.h"
#include "tests/widgets/support/language_scope.h"
#include "tests/widgets/support/url_catcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

using namespace tmsl;
using tmsl::test::LanguageScope;
using tmsl::test::linkPoint;
using tmsl::test::UrlCatcher;

namespace {

// Every scheme the guide's links could hand to the desktop, so nothing leaves the machine and
// nothing local is started.
const QStringList kLinkSchemes = {QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("file"),
                                  QStringLiteral("javascript")};

// A file written beside the test program for one test and removed at its end.
class ProgramFile {
public:
    // The path hangs off the directory of the test binary, so the application object must exist
    // before a ProgramFile is built. With "examples/t.qdsn" the file lands in an examples folder
    // beside the program, the place where the tests expect a link to an installed example to be
    // found.
    explicit ProgramFile(const QString &relative)
        : m_path(QDir(QCoreApplication::applicationDirPath()).filePath(relative))
    {
        // QFile creates a missing file but not missing folders, so the parent has to exist before
        // the open below.
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.write("{}");
    }
    // Removes the file alone; a folder made by mkpath stays behind. Removing a file that is
    // already gone only returns false, so the order in which several of these end does not matter.
    ~ProgramFile() { QFile::remove(m_path); }
    // A copy would name the same path, and whichever object ended first would delete the file
    // under the other.
    ProgramFile(const ProgramFile &) = delete;
    ProgramFile &operator=(const ProgramFile &) = delete;

    // Absolute, so it can be compared directly with the path that the guide hands to its callback.
    QString path() const { return QFileInfo(m_path).absoluteFilePath(); }

private:
    QString m_path;
};

// One expected heading. The level uses the numbering of QTextBlockFormat::headingLevel, and the
// text is UTF-8, so it must go through QString::fromUtf8 before it is compared.
struct Heading {
    int level;
    const char *text;
};

// The expected sections of guide.zh.md in document order. The order and the levels are part of the
// check, so a section added to, moved in or dropped from the guide needs the same edit here.
const QList<Heading> &chineseHeadings()
{
    // Built on the first call and kept, which makes it valid to return a reference and loop over
    // it directly.
    static const QList<Heading> headings = {
        {2, "第一次运行"},           {2, "从空工程搭建一条收发链路"}, {2, "配置连接与收发方向"},
        {2, "一张 TCP 卡连接多台设备"}, {2, "把设备读数显示出来"},     {3, "按参数控制 Modbus 轮询"},
        {2, "发送、确认与周期任务"},   {3, "数值输入与范围"},         {3, "HEX 发送换算"},
        {2, "共用帧格式模板"},         {2, "工程数据与报警"},         {2, "联动规则"},
        {2, "分页导航与控件外观"},     {2, "用 AI 助手修改工程"},     {2, "核对报文与排错"},
        {3, "CAN 监控与自动滚动"},     {2, "保存、导出与升级"},
    };
    return headings;
}

// The English counterpart, row for row in the same order and with the same levels as the Chinese
// list: the sixth entry is the level 3 Modbus section in both, for example.
const QList<Heading> &englishHeadings()
{
    static const QList<Heading> headings = {
        {2, "First run"},
        {2, "Build a round trip from a blank project"},
        {2, "Connections and routing"},
        {2, "Connect multiple devices with one TCP card"},
        {2, "Bind a device reading"},
        {3, "Control Modbus polling with parameters"},
        {2, "Commands, confirmation, and periodic tasks"},
        {3, "Numeric input and limits"},
        {3, "HEX send conversions"},
        {2, "Shared frame templates"},
        {2, "Project data and alarms"},
        {2, "Automation rules"},
        {2, "Pages and widget appearance"},
        {2, "Edit a project with the AI assistant"},
        {2, "Inspect traffic and troubleshoot"},
        {3, "CAN monitor and auto-scroll"},
        {2, "Save, export, and upgrade"},
    };
    return headings;
}

// Every anchor name the document carries.
QSet<QString> anchorNames(const QTextDocument *document)
{
    // A set, because callers only ask whether a name exists; a name that occurs twice counts once.
    QSet<QString> names;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Character formats belong to fragments, the runs of equally formatted text in a block, so
        // anchors can only be found by walking down to that level.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Qt marks both named places and links as anchors. A link without a name has an empty
            // name list and adds nothing here.
            if (format.isAnchor()) {
                for (const QString &name : format.anchorNames())
                    names.insert(name);
            }
        }
    }
    return names;
}

// Every link target in document order.
QStringList linkTargets(const QTextDocument *document)
{
    // A list rather than a set, since callers check the first link and the number of links.
    // Entries are counted per fragment: a link whose text changes format halfway, say partly bold,
    // appears twice.
    QStringList links;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor() && !format.anchorHref().isEmpty())
                links.append(format.anchorHref());
        }
    }
    return links;
}

// The anchors of a guide once loaded.
QSet<QString> guideAnchors(const QString &fileName)
{
    // A throwaway browser is enough, because the names are collected into a set of their own
    // before the document goes away with it.
    QTextBrowser browser;
    loadUserGuide(&browser, fileName);
    return anchorNames(browser.document());
}

// A shown window to open the guide over.
struct GuideGround {
    // The attribute must be set before show(): the window then counts as visible, with real
    // geometry and layout, without appearing on the screen. Its 1000 by 900 pixels exceed the 780
    // by 720 that the guide dialog prefers.
    QWidget window;
    GuideGround()
    {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(1000, 900);
        window.show();
    }
};

// Finds the document view by its object name. The result is null if the dialog has no such child,
// so renaming the widget breaks the tests that go through here.
QTextBrowser *guideBrowser(AppDialog *dialog)
{
    return dialog->findChild<QTextBrowser *>(QStringLiteral("userGuideDocument"));
}

// The colours of every link of the document.
QSet<QRgb> linkColours(const QTextDocument *document)
{
    // A result with exactly one entry proves that all links agree. A link left without a colour of
    // its own would report the black of a default brush and so show up as an extra entry.
    QSet<QRgb> colours;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.anchorHref().isEmpty())
                colours.insert(format.foreground().color().rgba());
        }
    }
    return colours;
}

// Whether the heading's first line lies within the visible part of the browser.
bool headingVisible(QTextBrowser *browser, const QString &heading)
{
    // Looks for a block whose whole text equals the heading and judges the first match. A heading
    // that is not in the document also gives false, which is what the section test relies on
    // before the other guide has been loaded.
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        if (block.text() == heading) {
            // cursorRect answers in viewport coordinates, so the current scroll position is
            // already included: a heading scrolled off the top has a negative y and falls outside
            // the viewport rectangle.
            const QRect rect = browser->cursorRect(QTextCursor(block));
            return browser->viewport()->rect().contains(rect.center());
        }
    }
    return false;
}

} // namespace

// Tests that open the dialog build their surroundings in a fixed order: isolated settings first,
// then the ground window, then the dialog. The settings come first because the documentation
// address is read from them. Locals end in reverse order, so the settings outlast the window and
// whatever it still owns.
class TstUserGuide : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so a row does
    // not start from the kit state left by the one before it.
    void init() { LumoraQt::test::resetKit(); }

    void headingAnchorsKeepLettersDigitsAndDashes_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("anchor");
        // Letters become lower case, spaces become dashes and commas vanish without leaving a
        // dash, so ", " yields one dash and not two.
        QTest::newRow("commas dropped") << QStringLiteral("Save, export, and upgrade")
                                        << QStringLiteral("save-export-and-upgrade");
        QTest::newRow("chinese kept") << QStringLiteral("HEX 发送换算") << QStringLiteral("hex-发送换算");
        QTest::newRow("long heading") << QStringLiteral("Commands, confirmation, and periodic tasks")
                                      << QStringLiteral("commands-confirmation-and-periodic-tasks");
        QTest::newRow("mixed") << QStringLiteral("按参数控制 Modbus 轮询") << QStringLiteral("按参数控制-modbus-轮询");
        // The Chinese enumeration comma is dropped like the Latin one. No space follows it, so the
        // words on either side join directly.
        QTest::newRow("chinese punctuation") << QStringLiteral("发送、确认与周期任务")
                                             << QStringLiteral("发送确认与周期任务");
        // The outer spaces must go before spaces turn into dashes, or the anchor would begin with
        // two dashes. The dash in "auto-scroll" and the underscore in "_2" belong to the heading
        // and survive.
        QTest::newRow("trimmed, dash and underscore kept")
            << QStringLiteral("  CAN monitor and auto-scroll_2 ") << QStringLiteral("can-monitor-and-auto-scroll_2");
        // Nothing is left once the punctuation is dropped, so the anchor is empty.
        QTest::newRow("only punctuation") << QStringLiteral("?!…") << QString();
    }
    void headingAnchorsKeepLettersDigitsAndDashes()
    {
        QFETCH(QString, heading);
        QFETCH(QString, anchor);
        QCOMPARE(userGuideAnchor(heading), anchor);
    }

    void guidesHoldTheSectionsInOrderWithoutTheirTitle_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("title");
        QTest::newRow("chinese") << QStringLiteral("guide.zh.md") << false << QStringLiteral("Tamsel 使用指南");
        QTest::newRow("english") << QStringLiteral("guide.en.md") << true << QStringLiteral("Tamsel User Guide");
    }
    // Loads a guide into a bare browser without the dialog, then compares its structure, anchors,
    // title, margin, address and scroll position with what the window depends on.
    void guidesHoldTheSectionsInOrderWithoutTheirTitle()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, english);
        QFETCH(QString, title);
        test::IsolatedSettings settings(QStringLiteral("TamselUserGuideTest"));
        QTextBrowser browser;
        loadUserGuide(&browser, fileName);
        QTextDocument *document = browser.document();

        QList<Heading> found;
        QStringList texts;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            // Ordinary paragraphs report level 0, so this keeps headings only.
            const int level = block.blockFormat().headingLevel();
            if (level > 0)
                texts.append(QStringLiteral("%1 %2").arg(level).arg(block.text()));
        }
        // Level and text are joined into one string, such as "3 HEX send conversions", so a wrong
        // level and a wrong text both show up in a single list comparison.
        QStringList expected;
        for (const Heading &heading : english ? englishHeadings() : chineseHeadings())
            expected.append(QStringLiteral("%1 %2").arg(heading.level).arg(QString::fromUtf8(heading.text)));
        // Comparing whole lists catches a missing, an extra and a misplaced heading alike.
        QCOMPARE(texts, expected);

        // The headings being present does not prove they can be reached: each one also needs a
        // named anchor spelled exactly as userGuideAnchor derives it, or section links would find
        // no target.
        const QSet<QString> anchors = anchorNames(document);
        for (const Heading &heading : english ? englishHeadings() : chineseHeadings())
            QVERIFY2(anchors.contains(userGuideAnchor(QString::fromUtf8(heading.text))), heading.text);

        // Searches the whole text, not just the headings, so the title may not survive as a plain
        // paragraph either.
        QVERIFY(!document->toPlainText().contains(title));
        QCOMPARE(document->documentMargin(), 12.0);
        QCOMPARE(document->baseUrl(), QUrl(QStringLiteral("https://tamsel.dev/docs/") + fileName));
        QCOMPARE(browser.verticalScrollBar()->value(), 0);
    }

    // Fragment links must name an anchor of the guide they point into; links to the examples
    // must name a project file; everything else resolves into the online documentation.
    void everyGuideLinkResolves_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("otherGuide");
        QTest::newRow("chinese") << QStringLiteral("guide.zh.md") << QStringLiteral("guide.en.md");
        QTest::newRow("english") << QStringLiteral("guide.en.md") << QStringLiteral("guide.zh.md");
    }
    void everyGuideLinkResolves()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, otherGuide);
        test::IsolatedSettings settings(QStringLiteral("TamselUserGuideTest"));
        // Both guides are loaded up front and keyed by file name, because a link in one may point
        // to a section of the other.
        const QHash<QString, QSet<QString>> anchors = {
            {fileName, guideAnchors(fileName)},
            {otherGuide, guideAnchors(otherGuide)},
        };
        QTextBrowser browser;
        loadUserGuide(&browser, fileName);
        const QUrl base = browser.document()->baseUrl();
        const QStringList links = linkTargets(browser.document());
        // Keeps the loop below from passing on a document that has lost its links.
        QVERIFY(links.size() > 20);

        // The first lines: the other guide, then the sections of this one.
        QCOMPARE(links.first(), otherGuide);
        int fragmentLinks = 0;
        bool examples = false;
        for (const QString &link : links) {
            // A bare "#section" resolves to the guide's own address plus the fragment, while
            // "guide.en.md#section" replaces the last path segment. After this step both forms can
            // be checked in the same way.
            const QUrl target = base.resolved(QUrl(link));
            QCOMPARE(target.scheme(), QStringLiteral("https"));
            QCOMPARE(target.host(), QStringLiteral("tamsel.dev"));
            const QString page = QFileInfo(target.path(QUrl::FullyDecoded)).fileName();
            if (target.hasFragment()) {
                // A link with a fragment may only lead into one of the two guides, as these are
                // the pages whose anchors are known here.
                QVERIFY2(anchors.contains(page), qPrintable(link));
                // Fragments with Chinese letters can be percent-encoded in a URL, while the anchor
                // names are plain text, so the fragment is decoded before the lookup.
                QVERIFY2(anchors.value(page).contains(target.fragment(QUrl::FullyDecoded)), qPrintable(link));
                ++fragmentLinks;
            } else if (link.startsWith(QLatin1StringView("../examples/")) && link.endsWith(QLatin1StringView(".qdsn"))) {
                // Only the spelling of the link is checked, not whether the project file exists.
                examples = true;
            } else {
                const QString path = target.path();
                QVERIFY2(path.startsWith(QLatin1StringView("/docs/")) || path.startsWith(QLatin1StringView("/examples/")),
                         qPrintable(link));
            }
        }
        // Lower bounds, so adding links to a guide does not break the test, while losing the
        // section links or the last example link does.
        QVERIFY(fragmentLinks >= 13);
        QVERIFY(examples);
    }

    // Checks the help topics against the real guides, so that renaming a heading, which changes
    // its anchor, cannot leave a help page pointing at nothing.
    void fieldHelpPagesIntoTheGuidesNameExistingAnchors()
    {
        test::IsolatedSettings settings(QStringLiteral("TamselUserGuideTest"));
        const QHash<QString, QSet<QString>> anchors = {
            {QStringLiteral("guide.zh.md"), guideAnchors(QStringLiteral("guide.zh.md"))},
            {QStringLiteral("guide.en.md"), guideAnchors(QStringLiteral("guide.en.md"))},
        };
        int checked = 0;
        for (const HelpContent &content : fieldHelpTopics()) {
            for (const char *page : {content.chinesePage, content.englishPage}) {
                // A topic may have no page in a language; a null pointer stands for that.
                if (!page)
                    continue;
                const QUrl url(QString::fromUtf8(page));
                // The path of "guide.en.md#first-run" is "guide.en.md", which is a key of the
                // table. Pages in other documents are passed over, since their anchors have not
                // been loaded.
                if (!anchors.contains(url.path()))
                    continue;
                // A help page that names a guide must also name a section; the bare guide is not
                // accepted.
                QVERIFY2(url.hasFragment(), page);
                QVERIFY2(anchors.value(url.path()).contains(url.fragment(QUrl::FullyDecoded)), page);
                ++checked;
            }
        }
        // Without this the test would pass even if every topic had been skipped.
        QVERIFY(checked > 0);
    }

    void guideDialogOpensOncePerWindow()
    {
        test::IsolatedSettings settings(QStringLiteral("TamselUserGuideTest"));
        GuideGround ground;
        // The empty braces pass an empty callback, meaning that nobody can open example projects.
        // QPointer turns null when the dialog is deleted, which is how the closing is observed
        // further down.
        QPointer<AppDialog> dialog = showUserGuide(&ground.window, {});
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("userGuideDialog"));
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("使用帮助"));
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->preferredSize(), QSize(780, 720));
        QCOMPARE(dialog->yesButton()->text(), QStringLiteral("关闭"));
        auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("appDialogCancel"));
        // isHidden asks about the button's own state, so it tells a deliberately hidden button
        // from one that is merely not on display because its parent is not.
        QVERIFY(cancel && cancel->isHidden());
        // The cast succeeds only for the kit's own text browser, so a plain QTextBrowser under the
        // same object name would fail here.
        auto *browser = qobject_cast<LumoraQt::TextBrowser *>(guideBrowser(dialog));
        QVERIFY(browser);
        QCOMPARE(browser->accessibleName(), QStringLiteral("使用帮助"));
        // With openLinks on, QTextBrowser would navigate by itself on a click. Off, a click only
        // emits anchorClicked and the guide decides what happens, which is why tests can emit that
        // signal in place of a click.
        QVERIFY(!browser->openLinks());
        QCOMPARE(browser->document()->baseUrl(), QUrl(QStringLiteral("https://tamsel.dev/docs/guide.zh.md")));

        // A second request returns the dialog already open over this window; the child count
        // confirms that no hidden twin was created.
        QCOMPARE(showUserGuide(&ground.window, {}), dialog.data());
        QCOMPARE(ground.window.findChildren<AppDialog *>(QStringLiteral("userGuideDialog")).size(), 1);

        dialog->yesButton()->click();
        // Deletion on close is deferred to the event loop, so the pointer needs a retrying check.
        // Once it is null, the next request has to build a fresh dialog.
        QTRY_VERIFY(!dialog);
        QPointer<AppDialog> again = showUserGuide(&ground.window, {});
        QVERIFY(again);
        delete again;
    }

    void linksTakeTheAccentColourOfTheTheme()
    {
        test::IsolatedSettings settings(QStringLiteral("TamselUserGuideTest"));
        GuideGround ground;
        QPointer<AppDialog> dialog = showUserGuide(&ground.window, {});
        QTextDocument *document = guideBrowser(dialog)->document();
        QCOMPARE(linkColours(document), QSet<QRgb>{accentColor().rgba()});
        // Changing the theme while the guide is open must recolour the document already loaded.
        // accentColor() is asked again after the change, so the comparison follows the current
        // theme.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Dark);
        QCOMPARE(linkColours(document), QSet<QRgb>{accentColor().rgba()});
        // A guide loaded later takes the colour too.
        Q_EMIT guideBrowser(dialog)->anchorClicked(QUrl(QStringLiteral("guide.en.md")));
        QCOMPARE(linkColours(guideBrowser(dialog)->document()), QSet<QRgb>{accentColor().rgba()});
        // The theme manager is shared by the whole program, so the dark theme is undone here.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        delete dialog;
    }

    void englishInterfaceShowsTheEnglishGuide()
    {
        test::IsolatedSettings settings(QStringLiteral("TamselUserGuideTest"));
        // The language has to be in place before the dialog is built, as it decides the title, the
        // accessible name and which guide is loaded first.
        LanguageScope english(kLanguageEnglish.toString());
        GuideGround ground;
        QPointer<AppDialog> dialog = showUserGuide(&ground.window, {});
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Help"));
        QTextBrowser *browser = guideBrowser(dialog);
        QCOMPARE(browser->accessibleName(), QStringLiteral("Help"));
        QCOMPARE(browser->document()->baseUrl(), QUrl(QStringLiteral("https://tamsel.dev/docs/guide.en.md")));
        QVERIFY(browser->document()->toPlainText().contains(QStringLiteral("First run")));
        delete dialog;
    }

    void languageLinkLoadsTheOtherGuideAtItsStart()
    {
        test::IsolatedSettings settings(QStringLiteral("TamselUserGuideTest"));
        UrlCatcher catcher(kLinkSchemes);
        GuideGround ground;
        QPointer<AppDialog> dialog = showUserGuide(&ground.window, {});
        QTextBrowser *browser = guideBrowser(dialog);
        // The position of a link is only meaningful once the dialog has been laid out, so this
        // waits for a viewport of real height.
        QTRY_VERIFY(browser->viewport()->height() > 100);
        // Moves away from the top, so that the later check for 0 shows a reset and not a position
        // that never changed.
        browser->verticalScrollBar()->setValue(5);

        const QPoint point = linkPoint(browser, QStringLiteral("guide.en.md"));
        QVERIFY(browser->viewport()->rect().contains(point));
        // A real mouse click covers the whole route from viewport to anchorClicked; the other link
        // tests emit the signal directly.
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);

        QTRY_COMPARE(browser->document()->baseUrl(), QUrl(QStringLiteral("https://tamsel.dev/docs/guide.en.md")));
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(browser->verticalScrollBar()->value(), 0);
        // Nothing reached the desktop services, so the switch took place inside the window.
        QVERIFY(catcher.opened.isEmpty());

        // And back.
        Q_EMIT browser->anchorClicked(QUrl(QStringLiteral("guide.zh.md")));
        // The signal is delivered directly, so the guide has been replaced by the time the emit
        // returns and no waiting is needed.
        QCOMPARE(browser->document()->baseUrl(), QUrl(QStringLiteral("https://tamsel.dev/docs/guide.zh.md")));
        QVERIFY(catcher.opened.isEmpty());
        delete dialog;
    }

    void sectionLinksScrollToTheirHeading_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("guide");
        QTest::addColumn<QString>("heading");
        QTest::newRow("into the other guide") << QStringLiteral("guide.en.md#hex-send-conversions")
                                              << QStringLiteral("guide.en.md") << QStringLiteral("HEX send conversions");
        // The fragment is the heading "保存、导出与升级" without its enumeration comma, as userGuideAnchor
        // would produce it. The link has no file name, so the guide on show must stay.
        QTest::newRow("within the guide") << QStringLiteral("#保存导出与升级") << QStringLiteral("guide.zh.md")
                                          << QStringLiteral("保存、导出与升级");
        // Naming the guide already on show, with a section, scrolls within the window. The same
        // name without a section is treated as a web page, which webLinksOpenInTheDesktopBrowser
        // checks.
        QTest::newRow("own guide by name") << QStringLiteral("guide.zh.md#hex-发送换算") << QStringLiteral("guide.zh.md")
                                           << QStringLiteral("HEX 发送换算");
    }
    void sectionLinksScrollToTheirHeading()
    {
        QFETCH(QString, link);
        QFETCH(QString, guide);
        QFETCH(QString, heading);
        test::IsolatedSettings settings(QStringLiteral("TamselUserGuideTest"));
        UrlCatcher catcher(kLinkSchemes);
        GuideGround ground;
        QPointer<AppDialog> dialog = showUserGuide(&ground.window, {});
        QTextBrowser *browser = guideBrowser(dialog);
        QTRY_VERIFY(browser->viewport()->height() > 100);
        // The heading must start out of view, or the check after the click would prove nothing.
        QVERIFY(!headingVisible(browser, heading));

        Q_EMIT browser->anchorClicked(QUrl(link));
        QCOMPARE(browser->document()->baseUrl(), QUrl(QStringLiteral("https://tamsel.dev/docs/") + guide));
        QVERIFY(browser->verticalScrollBar()->value() > 0);
        QTRY_VERIFY(headingVisible(browser, heading));
        QVERIFY(dialog->isVisible());
        QVERIFY(catcher.opened.isEmpty());
        delete dialog;
    }

    void installedExampleOpensAfterTheGuideClosed()
    {
        test::IsolatedSettings settings(QStringLiteral("TamselUserGuideTest"));
        // Must exist before the link is followed: the local copy is what makes this an example to
        // open in the program and not a web link.
        const ProgramFile example(QStringLiteral("examples/t.qdsn"));
        UrlCatcher catcher(kLinkSchemes);
        GuideGround ground;
        QStringList opened;
        // The callback only records paths, so both the moment and the number of calls can be
        // checked.
        QPointer<AppDialog> dialog = showUserGuide(&ground.window, [&opened](const QString &path) { opened.append(path); });
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        QTextBrowser *browser = guideBrowser(dialog);

        Q_EMIT browser->anchorClicked(QUrl(QStringLiteral("../examples/t.qdsn")));
        // The disabled browser marks a guide that is on its way out. The window is still there,
        // and the two signals emitted next must have no effect.
        QVERIFY(!browser->isEnabled());
        // Nothing more while the guide closes: no second project, no page change.
        Q_EMIT browser->anchorClicked(QUrl(QStringLiteral("../examples/t.qdsn")));
        Q_EMIT browser->anchorClicked(QUrl(QStringLiteral("guide.en.md")));
        QCOMPARE(browser->document()->baseUrl(), QUrl(QStringLiteral("https://tamsel.dev/docs/guide.zh.md")));
        // The project must not open while the guide is still closing, so the callback has not run
        // yet.
        QVERIFY(opened.isEmpty());

        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
        // One entry although the link was followed twice, and it is the local file, not its web
        // address.
        QCOMPARE(opened, QStringList{example.path()});
        QVERIFY(QFileInfo(opened.first()).isAbsolute());
        QTRY_VERIFY(!dialog);
        // Checked again after the dialog is gone, in case its destruction triggered a late second
        // call.
        QCOMPARE(opened.size(), 1);
        QVERIFY(catcher.opened.isEmpty());
    }

    // Without a local copy, without a caller to open it, or when the link could name a file
    // outside the examples folder, an example link is an ordinary web link.
    void otherExampleLinksOpenOnline_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("withCallback");
        // The file is there in this row, so the missing callback alone sends the link online.
        QTest::newRow("no caller") << QStringLiteral("../examples/t.qdsn") << false;
        QTest::newRow("not installed") << QStringLiteral("../examples/missing.qdsn") << true;
        // The match on the suffix respects case: a file with this spelling is created too, yet the
        // link still goes online.
        QTest::newRow("suffix in other case") << QStringLiteral("../examples/t.QDSN") << true;
        QTest::newRow("outside the examples") << QStringLiteral("../other/t.qdsn") << true;
        // %2E is an encoded dot, so the decoded path is examples/../escape.qdsn, which leads to
        // escape.qdsn beside the program. The next row encodes the slash as well, and the one
        // after it uses %5C, a backslash, which separates folders on Windows.
        QTest::newRow("encoded dot segment") << QStringLiteral("../examples/%2E%2E/escape.qdsn") << true;
        QTest::newRow("encoded dots and slash") << QStringLiteral("../examples/%2E%2E%2Fescape.qdsn") << true;
        QTest::newRow("backslash dots") << QStringLiteral("../examples/..%5Cescape.qdsn") << true;
        QTest::newRow("other host") << QStringLiteral("https://example.org/examples/t.qdsn") << true;
    }
    void otherExampleLinksOpenOnline()
    {
        QFETCH(QString, link);
        QFETCH(bool, withCallback);
        test::IsolatedSettings settings(QStringLiteral("TamselUserGuideTest"));
        const ProgramFile example(QStringLiteral("examples/t.qdsn"));
        // On a file system that ignores case this is the same file as the one above; elsewhere it
        // is a second one. Either way the upper-case link has a file to find.
        const ProgramFile upper(QStringLiteral("examples/t.QDSN"));
        // What a link escaping the examples folder would reach.
        const ProgramFile outside(QStringLiteral("escape.qdsn"));
        UrlCatcher catcher(kLinkSchemes);
        GuideGround ground;
        QStringList opened;
        // Left empty in the row without a caller; an empty std::function is how showUserGuide
        // learns that nobody can open projects.
        std::function<void(const QString &)> callback;
        if (withCallback)
            callback = [&opened](const QString &path) { opened.append(path); };
        QPointer<AppDialog> dialog = showUserGuide(&ground.window, callback);
        QTextBrowser *browser = guideBrowser(dialog);

        Q_EMIT browser->anchorClicked(QUrl(link));
        QCOMPARE(catcher.opened.size(), 1);
        QCOMPARE(catcher.opened.first().scheme(), QStringLiteral("https"));
        QCOMPARE(catcher.opened.first(), browser->document()->baseUrl().resolved(QUrl(link)));
        QVERIFY(browser->isEnabled());
        // Opening an example happens with a delay, after the guide has closed. Without this pause
        // the checks below would run too early to notice a wrongly started close or callback.
        QTest::qWait(50);
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(opened.isEmpty());
        delete dialog;
    }

    void linksOfOtherSchemesDoNothing_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("http") << QStringLiteral("http://tamsel.dev/docs/install.md");
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd");
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)");
        // Has the host and path of an online example but not the https scheme, which is enough to
        // have it ignored.
        QTest::newRow("http example") << QStringLiteral("http://tamsel.dev/examples/t.qdsn");
    }
    void linksOfOtherSchemesDoNothing()
    {
        QFETCH(QString, link);
        test::IsolatedSettings settings(QStringLiteral("TamselUserGuideTest"));
        UrlCatcher catcher(kLinkSchemes);
        GuideGround ground;
        QStringList opened;
        QPointer<AppDialog> dialog =
            showUserGuide(&ground.window, [&opened](const QString &path) { opened.append(path); });
        QTextBrowser *browser = guideBrowser(dialog);
        Q_EMIT browser->anchorClicked(QUrl(link));
        // The catcher listens for these schemes as well, so a link passed on by mistake would be
        // recorded here and not start anything.
        QVERIFY(catcher.opened.isEmpty());
        QVERIFY(opened.isEmpty());
        QVERIFY(dialog->isVisible());
        QCOMPARE(browser->document()->baseUrl(), QUrl(QStringLiteral("https://tamsel.dev/docs/guide.zh.md")));
        delete dialog;
    }

    void webLinksOpenInTheDesktopBrowser()
    {
        test::IsolatedSettings settings(QStringLiteral("TamselUserGuideTest"));
        // Written after the settings are isolated, so it does not touch real ones, and before the
        // dialog opens, since the guide takes its base from it. The value has no trailing slash;
        // the guide's address below shows that one is added.
        QSettings().setValue(QLatin1StringView(kDocumentationBaseSetting), QStringLiteral("https://docs.example.org/tamsel/docs"));
        UrlCatcher catcher(kLinkSchemes);
        GuideGround ground;
        QPointer<AppDialog> dialog = showUserGuide(&ground.window, {});
        QTextBrowser *browser = guideBrowser(dialog);
        QCOMPARE(browser->document()->baseUrl(), QUrl(QStringLiteral("https://docs.example.org/tamsel/docs/guide.zh.md")));
        Q_EMIT browser->anchorClicked(QUrl(QStringLiteral("install.md")));
        // The current guide without a section is a page like any other.
        Q_EMIT browser->anchorClicked(QUrl(QStringLiteral("guide.zh.md")));
        // Both links open online, in the order they were followed, under the configured address
        // and not the default one.
        QCOMPARE(catcher.opened,
                 (QList<QUrl>{QUrl(QStringLiteral("https://docs.example.org/tamsel/docs/install.md")),
                              QUrl(QStringLiteral("https://docs.example.org/tamsel/docs/guide.zh.md"))}));
        QVERIFY(dialog->isVisible());
        delete dialog;
    }

    void missingGuideShowsOneOnlineLink_data()
    {
        QTest::addColumn<QString>("baseSetting");
        QTest::addColumn<QString>("base");
        QTest::newRow("default") << QString() << QStringLiteral("https://tamsel.dev/docs/");
        // The quotes and angle brackets would break the link's markup if they were inserted
        // unescaped. The empty base skips the comparison with a literal address; documentationUrl
        // gives the expected value.
        QTest::newRow("markup in the setting") << QStringLiteral("https://docs.example.org/a\"b'<i>c/")
                                               << QString();
    }
    void missingGuideShowsOneOnlineLink()
    {
        QFETCH(QString, baseSetting);
        QFETCH(QString, base);
        test::IsolatedSettings settings(QStringLiteral("TamselUserGuideTest"));
        if (!baseSetting.isEmpty())
            QSettings().setValue(QLatin1StringView(kDocumentationBaseSetting), baseSetting);
        const QString fileName = QStringLiteral("guide.fr.md");
        QTextBrowser browser;
        browser.verticalScrollBar()->setValue(5);
        loadUserGuide(&browser, fileName);
        QTextDocument *document = browser.document();
        // The label must be the entire text, so no piece of the address may spill into the page,
        // which matters for the row with markup in its setting.
        QCOMPARE(document->toPlainText(), QStringLiteral("在线详情"));
        const QStringList links = linkTargets(document);
        QCOMPARE(links.size(), 1);
        // Compared as URLs, so the address must come through the document's markup unchanged.
        QCOMPARE(QUrl(links.first()), documentationUrl(fileName));
        if (!base.isEmpty())
            QCOMPARE(QUrl(links.first()), QUrl(base + fileName));
        QCOMPARE(document->baseUrl(), documentationUrl(fileName));
        QCOMPARE(document->documentMargin(), 12.0);
        QCOMPARE(browser.verticalScrollBar()->value(), 0);
        // The single link is an anchor in Qt's sense but carries no name, and the fallback page
        // has no headings that would bring one.
        QVERIFY(anchorNames(document).isEmpty());
    }
};

TMSL_TEST_MAIN(TstUserGuide)
#include "tst_user_guide.moc"
