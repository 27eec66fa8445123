// Field help: the topic table and its look-up, the help button, the help dialog with its copyable
// examples and its documentation link in both languages, and the documentation address setting.
#include "widgets/field_help.h"
#include "widgets/field_help_p.h"

#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/button/button.h"
#include "kit/button/status_button.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/scroll/scroll_area.h"
#include "runtime/app_dialog.h"
#include "tests/kit/support/kit_test.h"
#include "tests/runtime/runtime_harness.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/language_scope.h"
#include "tests/widgets/support/url_catcher.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextDocument>

using namespace tmsl;
using tmsl::test::LanguageScope;
using tmsl::test::UrlCatcher;

namespace {

// A shown window with the topic's help button; a click opens the dialog over the window.
struct HelpGround {
    // The window owns the button, and the dialog is looked up among its descendants, so both live
    // no longer than this struct. The button pointer below is a plain borrowed one.
    QWidget window;
    LumoraQt::TransparentToolButton *button = nullptr;

    // The attribute is set before show(), so the window counts as visible for Qt while nothing
    // appears on the screen. The default 1000 × 900 leaves room around the largest dialog size
    // expected below, 620 × 640.
    explicit HelpGround(FieldHelpTopic topic, const QSize &size = QSize(1000, 900))
    {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(size);
        button = createFieldHelpButton(topic, &window);
        window.show();
    }

    // Returns null when the click opened no dialog, so callers check the result first. They keep
    // it in a QPointer because the dialog deletes itself on closing, and the pointer then turns
    // null instead of dangling.
    AppDialog *open()
    {
        // click() runs the connected slots before it returns. The dialog must therefore exist when
        // the next line searches for it, and the click must not wait for the dialog to be closed.
        button->click();
        return window.findChild<AppDialog *>(QStringLiteral("fieldHelpDialog"));
    }
};

// Precondition: the topic has a row in the table. everyTopicHasOneCompleteRowAndAButton() checks
// this for the values 0 to 35; the other tests rely on it and pass named topics only.
const HelpContent &row(FieldHelpTopic topic)
{
    const HelpContent *content = fieldHelpContent(topic);
    Q_ASSERT(content);
    return *content;
}

} // namespace

// Qt Test runs the private slots in turn. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and reads its columns with QFETCH.
class TstFieldHelp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and also before each data row, so a row can't build on kit
    // state left by the one before it.
    void init() { LumoraQt::test::resetKit(); }

    void topicIdsMatchWholeAndCaseSensitive_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("topic"); // -1 for none
        QTest::newRow("exact") << QStringLiteral("data.binding") << int(FieldHelpTopic::DataBinding);
        QTest::newRow("last topic") << QStringLiteral("data.recording") << int(FieldHelpTopic::DataRecording);
        // Each miss differs from a real id in one way: letter case, a blank at the end, a missing
        // end ("data.bind" for "data.binding"), or no text at all. A look-up that folded case,
        // trimmed or accepted prefixes would fail exactly the row for it.
        QTest::newRow("other letter case") << QStringLiteral("Data.binding") << -1;
        QTest::newRow("trailing blank") << QStringLiteral("data.binding ") << -1;
        QTest::newRow("prefix only") << QStringLiteral("data.bind") << -1;
        QTest::newRow("empty") << QString() << -1;
    }
    void topicIdsMatchWholeAndCaseSensitive()
    {
        QFETCH(QString, id);
        QFETCH(int, topic);
        const std::optional<FieldHelpTopic> found = fieldHelpTopic(id);
        // For an expected topic a failed look-up becomes -1 through value_or(), so the comparison
        // fails and prints both numbers, and an empty optional is never read.
        if (topic < 0)
            QVERIFY(!found.has_value());
        else
            QCOMPARE(int(found.value_or(FieldHelpTopic(-1))), topic);
    }

    // Thirty-six rows in total and exactly one row for each value from 0 to 35 together leave no
    // room for a stray or repeated row. A new topic changes the number in three places: the size,
    // the loop bound, and the first value past the end that must give no button.
    void everyTopicHasOneCompleteRowAndAButton()
    {
        QCOMPARE(fieldHelpTopics().size(), 36);
        QSet<QString> ids;
        // Parent of the buttons made in the loop; it deletes them when the test ends.
        QWidget parent;
        for (int value = 0; value < 36; ++value) {
            const auto topic = FieldHelpTopic(value);
            // Counts over the whole table instead of stopping at the first hit, since a second row
            // for the same topic would otherwise stay hidden.
            int rows = 0;
            for (const HelpContent &content : fieldHelpTopics())
                rows += content.topic == topic ? 1 : 0;
            QCOMPARE(rows, 1);
            const HelpContent &content = row(topic);
            const QString id = QString::fromLatin1(content.id);
            QVERIFY2(!ids.contains(id), qPrintable(id));
            ids.insert(id);
            // The way back: the id stored in the row must lead to the same topic through the
            // public look-up.
            QCOMPARE(fieldHelpTopic(id), std::optional<FieldHelpTopic>(topic));
            // Each pair checks the pointer and then the first character, so neither a null nor an
            // empty text passes. The Chinese page is required of each topic because it is the
            // fallback when there is no English one, as theLinkFollowsTheLanguage() shows.
            QVERIFY(content.chinesePage && *content.chinesePage);
            QVERIFY(content.summary && *content.summary);
            QVERIFY(!content.sections.isEmpty());

            LumoraQt::TransparentToolButton *button = createFieldHelpButton(topic, &parent);
            QVERIFY(button);
            QCOMPARE(button->parentWidget(), &parent);
            QCOMPARE(button->size(), QSize(24, 24));
            QCOMPARE(button->iconSize(), QSize(16, 16));
            const QString tip = QStringLiteral("查看%1的帮助").arg(QString::fromUtf8(content.title));
            QCOMPARE(button->toolTip(), tip);
            QCOMPARE(button->accessibleName(), tip);
        }
        // The values just outside the range on both sides give a null button, not one with an
        // empty tip.
        QVERIFY(!createFieldHelpButton(FieldHelpTopic(36), &parent));
        QVERIFY(!createFieldHelpButton(FieldHelpTopic(-1), &parent));
    }

    // The expected text joins a translated pattern with a translated title, so a missing entry for
    // either one shows up here.
    void theButtonSpeaksTheTranslatedTitle()
    {
        // The language is switched before the button is made, because the tip is compared as it
        // was built; no language change reaches the button afterwards.
        LanguageScope english(kLanguageEnglish.toString());
        QWidget parent;
        LumoraQt::TransparentToolButton *button = createFieldHelpButton(FieldHelpTopic::CanMultiframe, &parent);
        QCOMPARE(button->toolTip(), QStringLiteral("Help for CAN multi-frame transport"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Help for CAN multi-frame transport"));
    }

    void theCloseButtonReadsCloseInEnglish()
    {
        LanguageScope english(kLanguageEnglish.toString());
        HelpGround ground(FieldHelpTopic::DataExpression);
        QPointer<AppDialog> dialog = ground.open();
        QVERIFY(dialog);
        // "关闭" alone is the switch state "Off".
        QCOMPARE(dialog->yesButton()->text(), QStringLiteral("Close"));
    }

    // Counts a text as untranslated when the look-up gives it back unchanged or empty. An English
    // entry equal to its Chinese source would therefore fail too.
    void everyHelpTextHasAnEnglishEntry()
    {
        LanguageScope english(kLanguageEnglish.toString());
        // A failing QVERIFY2 leaves only the lambda, so the loop goes on and one run reports each
        // missing entry. The source text is the message and tells which one it is.
        const auto checkTranslated = [](const char *source) {
            const QString text = fieldHelpText(source);
            QVERIFY2(!text.isEmpty() && text != QString::fromUtf8(source), source);
        };
        for (const HelpContent &content : fieldHelpTopics()) {
            checkTranslated(content.title);
            checkTranslated(content.summary);
            // Only the caption of an example is checked. Its value is shown as stored in both
            // languages, which the next test covers.
            for (const HelpText &example : content.examples)
                checkTranslated(example.title);
            for (const HelpText &section : content.sections) {
                checkTranslated(section.title);
                checkTranslated(section.text);
            }
        }
    }

    void exampleValuesAreShownAsStoredInBothLanguages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("Chinese") << kLanguageChinese.toString();
        QTest::newRow("English") << kLanguageEnglish.toString();
    }
    void exampleValuesAreShownAsStoredInBothLanguages()
    {
        QFETCH(QString, language);
        LanguageScope scope(language);
        for (const HelpContent &content : fieldHelpTopics()) {
            if (content.examples.isEmpty())
                continue;
            // A new window per topic, so the look-up by object name can't find the dialog of an
            // earlier topic.
            HelpGround ground(content.topic);
            QPointer<AppDialog> dialog = ground.open();
            QVERIFY(dialog);
            for (int i = 0; i < content.examples.size(); ++i) {
                // The fields are numbered from 0 in table order: the second example of a topic is
                // "fieldHelpExample1". The numbering starts again in each dialog.
                const auto *edit = dialog->findChild<LumoraQt::PlainTextEdit *>(QStringLiteral("fieldHelpExample%1").arg(i));
                QVERIFY2(edit, content.id);
                QCOMPARE(edit->toPlainText(), QString::fromUtf8(content.examples.at(i).text));
                QCOMPARE(edit->accessibleName(), fieldHelpText(content.examples.at(i).title));
            }
            // Deletes the dialog at once, without waiting for the event loop as a close would, and
            // before its window goes. The QPointer is null afterwards.
            delete dialog;
        }
    }

    void theFramingExamplesKeepTheirExactCharacters()
    {
        const HelpContent &framing = row(FieldHelpTopic::ReceiveFraming);
        // The value is two characters, a backslash and the letter n. Written with a single
        // backslash in the table, it would be one line break and the size would be 1.
        QCOMPARE(QString::fromUtf8(framing.examples.at(0).text), QStringLiteral("\\n"));
        QCOMPARE(QString::fromUtf8(framing.examples.at(0).text).size(), 2);
        const HelpContent &modbus = row(FieldHelpTopic::ModbusAddressing);
        // Here the line break is a real one, so the example has two lines; the height and
        // clipboard checks in copyingPutsBothLinesOnTheClipboardForAWhile() build on that.
        QCOMPARE(QString::fromUtf8(modbus.examples.at(0).text), QStringLiteral("hr10=1234\nco3=1"));
        const HelpContent &dbc = row(FieldHelpTopic::CanSignalDefinitions);
        QCOMPARE(QString::fromUtf8(dbc.examples.at(0).text),
                 QStringLiteral("102 EngSpeed : 16|16@1+ (1,0) [0|8000] \"rpm\""));
    }

    void theDialogShowsTheTopic()
    {
        HelpGround ground(FieldHelpTopic::DataExpression);
        QPointer<AppDialog> dialog = ground.open();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // The window title carries a prefix before the topic's title, while the heading inside the
        // dialog shows the title alone.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("帮助：转换表达式"));
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("转换表达式"));
        // This attribute makes the last check of the test possible: closing is enough to destroy
        // the dialog.
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!dialog->cancelButton()->isVisible());
        QPushButton *close = dialog->yesButton();
        QCOMPARE(close->objectName(), QStringLiteral("fieldHelpClose"));
        QCOMPARE(close->text(), QStringLiteral("关闭"));
        // Enter presses the default button and so closes the dialog. The link and copy buttons
        // give up autoDefault, as other tests check, because an autoDefault button takes over that
        // role when it gets the focus.
        QVERIFY(close->isDefault());

        auto *scroll = dialog->findChild<LumoraQt::ScrollArea *>(QStringLiteral("fieldHelpScroll"));
        QVERIFY(scroll);
        // The page follows the width of the scroll area, which the wrapped paragraphs need to
        // reflow instead of running out of sight.
        QVERIFY(scroll->widgetResizable());
        // The page holds the summary, the two example cards, then heading and paragraph per section.
        QStringList texts;
        // findChildren() goes through the children in their order, so the comparison below fixes
        // the reading order as well as the texts. Labels without text are left out.
        for (const QLabel *label : scroll->widget()->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                texts.append(label->text());
        }
        const HelpContent &content = row(FieldHelpTopic::DataExpression);
        // Only the captions of the examples are expected here, because their values sit in edit
        // fields, which are no labels.
        QStringList expected{QString::fromUtf8(content.summary), QString::fromUtf8(content.examples.at(0).title),
                             QString::fromUtf8(content.examples.at(1).title)};
        for (const HelpText &section : content.sections)
            expected << QString::fromUtf8(section.title) << QString::fromUtf8(section.text);
        QCOMPARE(texts, expected);
        // The summary is the first label of the page. Plain text format keeps a character such as
        // "<" from being read as markup.
        const auto *summary = scroll->widget()->findChildren<LumoraQt::BodyLabel *>().constFirst();
        QCOMPARE(summary->textFormat(), Qt::PlainText);
        QVERIFY(summary->wordWrap());
        QVERIFY(summary->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        // As many strong labels as sections, so an example caption drawn like a section heading
        // would fail here.
        QCOMPARE(scroll->widget()->findChildren<LumoraQt::StrongBodyLabel *>().size(), content.sections.size());

        close->click();
        // The deletion after a close is deferred to the event loop. qWaitFor() runs that loop and
        // ends as soon as the QPointer is null, or fails after two seconds.
        QVERIFY(QTest::qWaitFor([&dialog] { return dialog.isNull(); }, 2000));
    }

    void theLinkFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("topic");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("linkText");
        // A topic with no English page falls back to the Chinese one in the English interface, and
        // the link text says so. In the Chinese interface the Chinese page is opened even when an
        // English one exists.
        QTest::newRow("English, Chinese page only")
            << kLanguageEnglish.toString() << int(FieldHelpTopic::CanRecovery)
            << QStringLiteral("qdsn/can.md#设备识别自动恢复与负载") << QStringLiteral("Online reference (Chinese)");
        QTest::newRow("English page")
            << kLanguageEnglish.toString() << int(FieldHelpTopic::CanMonitorModes)
            << QStringLiteral("guide.en.md#can-monitor-and-auto-scroll") << QStringLiteral("Online reference");
        QTest::newRow("Chinese")
            << kLanguageChinese.toString() << int(FieldHelpTopic::InputLimits)
            << QStringLiteral("guide.zh.md#数值输入与范围") << QStringLiteral("在线详情");
        QTest::newRow("Chinese, English page exists")
            << kLanguageChinese.toString() << int(FieldHelpTopic::CanMonitorModes)
            << QStringLiteral("guide.zh.md#can-监控与自动滚动") << QStringLiteral("在线详情");
    }
    void theLinkFollowsTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(int, topic);
        QFETCH(QString, page);
        QFETCH(QString, linkText);
        // The expected address starts with the default base, so a base address stored in the
        // user's own settings must not be seen here.
        test::IsolatedSettings settings(QStringLiteral("TamselFieldHelpTest"));
        LanguageScope scope(language);
        UrlCatcher catcher;

        // The braces matter: with parentheses this line would declare a function taking a
        // parameter named topic, not create a window.
        HelpGround ground{FieldHelpTopic(topic)};
        QPointer<AppDialog> dialog = ground.open();
        QVERIFY(dialog);
        auto *link = dialog->findChild<LumoraQt::HyperlinkButton *>();
        QVERIFY(link);
        QCOMPARE(link->text(), linkText);
        QVERIFY(!link->autoDefault());
        link->click();
        QCOMPARE(catcher.opened.size(), 1);
        const QUrl opened = catcher.opened.constFirst();
        QCOMPARE(opened, QUrl(QString::fromLatin1(kDefaultDocumentationBase) + page));
        const qsizetype hash = page.indexOf(QLatin1Char('#'));
        // The part behind "#" must arrive percent-encoded as UTF-8, three bytes for each Chinese
        // character here: 数 becomes %E6%95%B0. Letters and hyphens of the English anchor stay as
        // they are. Splitting at "#" keeps the slash and the "#" itself out of the encoding.
        const QByteArray encodedEnd = page.left(hash + 1).toUtf8() + QUrl::toPercentEncoding(page.mid(hash + 1));
        QVERIFY2(opened.toEncoded().endsWith(encodedEnd), opened.toEncoded().constData());
        delete dialog;
    }

    void theBaseAddressSettingIsReadAsAFolder_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("address");
        QTest::newRow("with final slash")
            << QStringLiteral("https://docs.example.org/tamsel/docs/") << QStringLiteral("guide.zh.md#工程数据与报警")
            << QStringLiteral("https://docs.example.org/tamsel/docs/guide.zh.md#工程数据与报警");
        QTest::newRow("without final slash")
            << QStringLiteral("https://docs.example.org/tamsel/docs") << QStringLiteral("qdsn/can.md")
            << QStringLiteral("https://docs.example.org/tamsel/docs/qdsn/can.md");
        // Shows why the missing final slash has to be added before the page is resolved. With it,
        // ".." removes "docs" and leaves /tamsel/examples/pump.qdsn; without it, "docs" would
        // count as a file name and ".." would remove "tamsel", giving /examples/pump.qdsn.
        QTest::newRow("examples beside the folder")
            << QStringLiteral("https://docs.example.org/tamsel/docs") << QStringLiteral("../examples/pump.qdsn")
            << QStringLiteral("https://docs.example.org/tamsel/examples/pump.qdsn");
        QTest::newRow("host only")
            << QStringLiteral("https://docs.example.org") << QStringLiteral("qdsn/data.md")
            << QStringLiteral("https://docs.example.org/qdsn/data.md");
        QTest::newRow("not set") << QString() << QStringLiteral("qdsn/data.md")
                                 << QStringLiteral("https://tamsel.dev/docs/qdsn/data.md");
        // An address that is no web address falls back to the default as a whole, just like one
        // that was not set.
        QTest::newRow("local file refused") << QStringLiteral("file:///etc/") << QStringLiteral("qdsn/data.md")
                                            << QStringLiteral("https://tamsel.dev/docs/qdsn/data.md");
        QTest::newRow("relative refused") << QStringLiteral("docs/") << QStringLiteral("qdsn/data.md")
                                          << QStringLiteral("https://tamsel.dev/docs/qdsn/data.md");
    }
    void theBaseAddressSettingIsReadAsAFolder()
    {
        QFETCH(QString, setting);
        QFETCH(QString, page);
        QFETCH(QString, address);
        test::IsolatedSettings settings(QStringLiteral("TamselFieldHelpTest"));
        // A null string marks the row in which the key is not written at all, which differs from
        // storing an empty value.
        if (!setting.isNull())
            QSettings().setValue(QLatin1StringView(kDocumentationBaseSetting), setting);
        QCOMPARE(documentationUrl(page), QUrl(address));
        QVERIFY(documentationBaseUrl().path().endsWith(QLatin1Char('/')));
    }

    void eachExampleGetsItsOwnCard()
    {
        HelpGround ground(FieldHelpTopic::CanMultiframe);
        QPointer<AppDialog> dialog = ground.open();
        QVERIFY(dialog);
        const QStringList captions{QStringLiteral("充电机节点地址"), QStringLiteral("BMS 节点地址"),
                                   QStringLiteral("ISO-TP 通道配对")};
        for (int i = 0; i < 3; ++i) {
            auto *copy = dialog->findChild<LumoraQt::PushButton *>(QStringLiteral("fieldHelpCopy%1").arg(i));
            QVERIFY(copy);
            QCOMPARE(copy->text(), QStringLiteral("复制示例"));
            // The visible text is the same on all three copy buttons, so the accessible name adds
            // the caption to tell them apart for a screen reader.
            QCOMPARE(copy->accessibleName(), QStringLiteral("复制示例：%1").arg(captions.at(i)));
            QVERIFY(!copy->autoDefault());
            auto *edit = dialog->findChild<LumoraQt::PlainTextEdit *>(QStringLiteral("fieldHelpExample%1").arg(i));
            QVERIFY(edit);
            QVERIFY(edit->isReadOnly());
            QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
            QCOMPARE(edit->accessibleName(), captions.at(i));
        }
        // The topic has three examples, numbered 0 to 2; a fourth button would mean a card without
        // an example.
        QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("fieldHelpCopy3")));
        delete dialog;

        HelpGround without(FieldHelpTopic::CanMonitorModes);
        dialog = without.open();
        QVERIFY(dialog);
        QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("fieldHelpCopy0")));
        QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("fieldHelpExample0")));
        delete dialog;
    }

    void copyingPutsBothLinesOnTheClipboardForAWhile()
    {
        // Emptied first, so a text left by an earlier test can't pass for the copied one.
        QGuiApplication::clipboard()->clear();
        HelpGround ground(FieldHelpTopic::ModbusAddressing);
        QPointer<AppDialog> dialog = ground.open();
        QVERIFY(dialog);
        auto *edit = dialog->findChild<LumoraQt::PlainTextEdit *>(QStringLiteral("fieldHelpExample0"));
        QVERIFY(edit);
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // Two text lines plus 36 pixels around them. With a line spacing of 17, for instance, that
        // is 2 × 17 + 36 = 70.
        QCOMPARE(edit->height(), 2 * QFontMetrics(fixed).lineSpacing() + 36);
        QCOMPARE(edit->font().family(), fixed.family());

        auto *copy = dialog->findChild<LumoraQt::PushButton *>(QStringLiteral("fieldHelpCopy0"));
        QVERIFY(copy);
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hr10=1234\nco3=1"));
        // The caption changes during the click itself, before the event loop runs again. It has to
        // be back within the 1600 ms wait, so a longer display time needs a longer wait here and
        // in the next test.
        QCOMPARE(copy->text(), QStringLiteral("已复制"));
        QTest::qWait(1600);
        QCOMPARE(copy->text(), QStringLiteral("复制示例"));
        delete dialog;
    }

    void closingWhileCopiedIsShownIsHarmless()
    {
        HelpGround ground(FieldHelpTopic::CanMultiframe);
        QPointer<AppDialog> dialog = ground.open();
        QVERIFY(dialog);
        auto *copy = dialog->findChild<LumoraQt::PushButton *>(QStringLiteral("fieldHelpCopy2"));
        QVERIFY(copy);
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("7E0:7E8"));
        dialog->yesButton()->click();
        QVERIFY(QTest::qWaitFor([&dialog] { return dialog.isNull(); }, 2000));
        // The reset would have come now; it must have died with its button.
        QTest::qWait(1600);
    }

    // The width is 620 in both cases. The height follows the content up to 640; beyond that the
    // page scrolls.
    void shortTopicsOpenLowerAndLongOnesScroll()
    {
        HelpGround shortGround(FieldHelpTopic::CanRecovery);
        QPointer<AppDialog> shortDialog = shortGround.open();
        QVERIFY(shortDialog);
        QCOMPARE(shortDialog->widget()->width(), 620);
        QVERIFY2(shortDialog->widget()->height() < 640, qPrintable(QString::number(shortDialog->widget()->height())));
        QCOMPARE(shortDialog->preferredSize().height(), shortDialog->widget()->height());
        auto *shortScroll = shortDialog->findChild<LumoraQt::ScrollArea *>(QStringLiteral("fieldHelpScroll"));
        // The pending layout events have to run first, as the scroll bar has its final range only
        // after them.
        QCoreApplication::processEvents();
        // Fitted, not cut: the whole page shows without scrolling.
        QCOMPARE(shortScroll->verticalScrollBar()->maximum(), 0);
        delete shortDialog;

        HelpGround longGround(FieldHelpTopic::ProjectLogic);
        QPointer<AppDialog> longDialog = longGround.open();
        QVERIFY(longDialog);
        QCOMPARE(longDialog->widget()->size(), QSize(620, 640));
        auto *longScroll = longDialog->findChild<LumoraQt::ScrollArea *>(QStringLiteral("fieldHelpScroll"));
        QCoreApplication::processEvents();
        QVERIFY(longScroll->verticalScrollBar()->maximum() > 0);
        delete longDialog;
    }
};

TMSL_TEST_MAIN(TstFieldHelp)
#include "tst_field_help.moc"
