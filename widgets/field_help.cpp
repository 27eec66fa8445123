/*
 * Builds the help behind a field: an info button that opens a dialog with a summary, copyable
 * examples, further sections and a link to the online page. A topic is looked up as a row of the
 * table from fieldHelpTopics(), and the button keeps a pointer to that row until it is clicked.
 * The click builds a new dialog from the row, opens it, and only then fits its height to the
 * laid-out content. Help texts pass through fieldHelpText() for translation, while example values
 * and page paths bypass it. The online link is resolved against a base address that the settings
 * can override.
 */
#include "widgets/field_help.h"

#include "widgets/field_help_p.h"

#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/button/button.h"
#include "kit/button/status_button.h"
#include "kit/card/card_widget.h"
#include "kit/edit/text_edit.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/scroll/scroll_area.h"
#include "kit/style_sheet.h"
#include "runtime/app_dialog.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QSettings>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace tmsl {

namespace {

constexpr int helpDialogWidth = 620;
// Both the height the dialog opens with and the upper limit when it is fitted to its content.
constexpr int helpDialogMaxHeight = 640;
constexpr int helpCopiedFeedbackMs = 1500;
// Room of the example box around its lines: the edit's frame and document margins.
constexpr int helpExampleExtraHeight = 36;

// Help paragraphs wrap to the page, whatever their longest word, and can be selected and copied.
LumoraQt::BodyLabel *helpParagraph(const QString &text, QWidget *parent)
{
    auto *label = new LumoraQt::BodyLabel(parent);
    label->setTextFormat(Qt::PlainText);
    // Ignored makes the layout disregard the label's width hint, so one long word cannot widen the
    // page. Height-for-width lets the layout ask how tall the wrapped text is at the width it
    // gets.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    label->setMinimumWidth(0);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setText(text);
    return label;
}

QWidget *helpExampleCard(int index, const HelpText &example, QWidget *parent)
{
    const QString caption = fieldHelpText(example.title);
    // Example values are what the user types into a field: never translated.
    const QString value = QString::fromUtf8(example.text);

    auto *card = new LumoraQt::SimpleCardWidget(parent);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 12);

    auto *header = new QHBoxLayout;
    header->addWidget(helpParagraph(caption, card), 1);
    auto *copy = new LumoraQt::PushButton(translated("复制示例"), card);
    // Auto-default buttons in a dialog take over the Enter key when focused; switching it off
    // leaves Enter to the close button.
    copy->setAutoDefault(false);
    copy->setObjectName(QStringLiteral("fieldHelpCopy%1").arg(index));
    copy->setAccessibleName(translated("复制示例：%1").arg(caption));
    header->addWidget(copy);
    layout->addLayout(header);

    auto *edit = new LumoraQt::PlainTextEdit(card);
    edit->setObjectName(QStringLiteral("fieldHelpExample%1").arg(index));
    edit->setAccessibleName(caption);
    edit->setReadOnly(true);
    // Without wrapping, each text block takes exactly one line, which the height calculation below
    // relies on.
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    const QFont fixedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    edit->setFont(fixedFont);
    // The kit's edit sheet names its own font families, which would win over setFont.
    const QString fontSheet =
        QStringLiteral("QWidget[lqw=\"PlainTextEdit\"] { font-family: \"%1\"; }").arg(fixedFont.family());
    LumoraQt::LumoraStyleSheet::setCustomStyleSheet(edit, fontSheet, fontSheet);
    edit->setPlainText(value);
    // Three lines at a line spacing of 16 give 3 * 16 + 36 = 84 pixels. A trailing newline in the
    // example counts as one more line.
    edit->setFixedHeight(edit->document()->blockCount() * QFontMetrics(fixedFont).lineSpacing() +
                         helpExampleExtraHeight);
    layout->addWidget(edit);

    // One timer per button, so a second click keeps "已复制" for a full interval; it dies with the
    // button, so a closed dialog leaves nothing behind.
    auto *reset = new QTimer(copy);
    reset->setSingleShot(true);
    reset->setInterval(helpCopiedFeedbackMs);
    QObject::connect(reset, &QTimer::timeout, copy, [copy] { copy->setText(translated("复制示例")); });
    QObject::connect(copy, &QPushButton::clicked, copy, [copy, reset, value] {
        QGuiApplication::clipboard()->setText(value);
        copy->setText(translated("已复制"));
        reset->start();
    });
    return card;
}

// Fits the dialog to its content once it is laid out: short topics get a short dialog, long ones
// keep the full height and scroll.
void fitHelpDialogHeight(AppDialog *dialog, QScrollArea *scroll)
{
    // Pending layout work is done now, because the widths and heights read below would otherwise
    // be stale.
    if (QLayout *panelLayout = dialog->widget()->layout())
        panelLayout->activate();
    QLayout *pageLayout = scroll->widget()->layout();
    pageLayout->activate();
    const int viewportWidth = scroll->viewport()->width();
    const int pageHeight = pageLayout->hasHeightForWidth() ? pageLayout->heightForWidth(viewportWidth)
                                                           : pageLayout->sizeHint().height();
    // Panel height less scroll area height is what everything around the page takes up; the frame
    // and the page's full height are added to that. With a 640 panel, a 480 scroll area, no frame
    // and a 200 page, 160 + 200 gives 360. A 700 page gives 860 and is capped at 640, so it
    // scrolls.
    const int needed =
        dialog->widget()->height() - scroll->height() + 2 * scroll->frameWidth() + pageHeight;
    dialog->setPreferredSize(QSize(helpDialogWidth, qMin(needed, helpDialogMaxHeight)));
}

// Returns while the dialog is still open; the dialog deletes itself on closing. The content is
// read only during this call, since the copy handlers hold their own strings.
void showHelp(const HelpContent &content, QWidget *parent)
{
    const QString title = fieldHelpText(content.title);
    auto *dialog = new AppDialog(title, parent);
    dialog->setObjectName(QStringLiteral("fieldHelpDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(translated("帮助：%1").arg(title));

    auto *scroll = new LumoraQt::ScrollArea(dialog->widget());
    scroll->setObjectName(QStringLiteral("fieldHelpScroll"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 8, 0);
    pageLayout->setSpacing(12);

    pageLayout->addWidget(helpParagraph(fieldHelpText(content.summary), page));
    for (int i = 0; i < content.examples.size(); ++i)
        pageLayout->addWidget(helpExampleCard(i, content.examples.at(i), page));
    for (const HelpText &section : content.sections) {
        auto *heading = new LumoraQt::StrongBodyLabel(fieldHelpText(section.title), page);
        heading->setTextFormat(Qt::PlainText);
        heading->setWordWrap(true);
        pageLayout->addWidget(heading);
        pageLayout->addWidget(helpParagraph(fieldHelpText(section.text), page));
    }
    // Takes up spare height, so a short page stays at the top instead of spreading its paragraphs
    // apart.
    pageLayout->addStretch(1);
    // The page has no parent until here, where the scroll area takes ownership. Its layout must
    // already be set at this point.
    scroll->setWidget(page);
    scroll->enableTransparentBackground();
    dialog->viewLayout()->addWidget(scroll, 1);

    // English readers get the English page where one exists, and are told when they are sent to
    // a Chinese one.
    const bool english = language() == kLanguageEnglish;
    // A null englishPage means the topic has no English page. An English reader then gets the
    // Chinese page and the link text that says so; every other language gets the Chinese page with
    // the plain text.
    const bool englishPage = english && content.englishPage;
    const char *pagePath = englishPage ? content.englishPage : content.chinesePage;
    const QString linkText = english && !englishPage ? translated("在线详情（中文）") : translated("在线详情");
    auto *link = new LumoraQt::HyperlinkButton(dialog->widget());
    link->setUrl(documentationUrl(QString::fromUtf8(pagePath)));
    link->setText(linkText);
    link->setAutoDefault(false);
    dialog->viewLayout()->addWidget(link, 0, Qt::AlignLeft);

    dialog->hideCancelButton();
    dialog->yesButton()->setText(translated("关闭", kDialogButton));
    dialog->yesButton()->setObjectName(QStringLiteral("fieldHelpClose"));
    dialog->yesButton()->setDefault(true);

    // Opens at full height first, because the fitting needs the real viewport width, which is
    // known only after open().
    dialog->setPreferredSize(QSize(helpDialogWidth, helpDialogMaxHeight));
    dialog->open();
    fitHelpDialogHeight(dialog, scroll);
}

} // namespace

// Returns a pointer into the table, or null for a topic without a row. The help button holds the
// pointer for its whole life, so the rows must stay in place that long.
const HelpContent *fieldHelpContent(FieldHelpTopic topic)
{
    for (const HelpContent &row : fieldHelpTopics()) {
        if (row.topic == topic)
            return &row;
    }
    return nullptr;
}

// Null and empty sources give an empty string; a source without a translation comes back
// unchanged. The lookup happens on each call, so the result follows the language in force at that
// moment.
QString fieldHelpText(const char *source)
{
    if (!source || !*source)
        return {};
    return QCoreApplication::translate(kFieldHelpContext, source);
}

// The id must match exactly, including case; an unknown one gives no topic.
std::optional<FieldHelpTopic> fieldHelpTopic(QStringView id)
{
    for (const HelpContent &row : fieldHelpTopics()) {
        if (id.compare(QLatin1StringView(row.id), Qt::CaseSensitive) == 0)
            return row.topic;
    }
    return std::nullopt;
}

QUrl documentationBaseUrl()
{
    const QString setting = QSettings().value(QLatin1StringView(kDocumentationBaseSetting)).toString().trimmed();
    QUrl base(setting, QUrl::StrictMode);
    const QString scheme = base.scheme();
    // The setting counts only as a full http or https address with a host. A bare word such as
    // "intranet" parses as a relative path without scheme or host, so the default base is used, as
    // it is for an unset setting.
    const bool webAddress = base.isValid() && !base.host().isEmpty() &&
                            (scheme == QLatin1StringView("https") || scheme == QLatin1StringView("http"));
    if (!webAddress)
        base = QUrl(QString::fromLatin1(kDefaultDocumentationBase));
    // Without the final "/" resolution would drop the folder's own name and every page would
    // point one level too high.
    if (!base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path() + QLatin1Char('/'));
    return base;
}

QUrl documentationUrl(const QString &path)
{
    // With a base path of /help/, "fields/a.html" becomes /help/fields/a.html. A path that starts
    // with "/" would replace the base's folder instead of extending it.
    return documentationBaseUrl().resolved(QUrl(path));
}

// Returns null when the topic has no content, so callers must check before placing the button.
LumoraQt::TransparentToolButton *createFieldHelpButton(FieldHelpTopic topic, QWidget *parent)
{
    const HelpContent *content = fieldHelpContent(topic);
    if (!content)
        return nullptr;
    auto *button = new LumoraQt::TransparentToolButton(
        LumoraQt::icon(LumoraQt::LumoraIcon::Info, LumoraQt::Theme::Auto), parent);
    button->setIconSize(QSize(16, 16));
    // Clears padding and minimum sizes that a style sheet may impose, so the 16-pixel icon fits
    // the fixed 24-pixel square.
    const QString sheet = QStringLiteral("QToolButton { padding: 0px; min-width: 0px; min-height: 0px; }");
    LumoraQt::LumoraStyleSheet::setCustomStyleSheet(button, sheet, sheet);
    button->setFixedSize(24, 24);
    // Translated once, at creation, unlike the dialog's texts, which are translated at each
    // opening.
    const QString tip = translated("查看%1的帮助").arg(fieldHelpText(content->title));
    button->setAccessibleName(tip);
    lumoraToolTip(button, tip);
    // The parent window is looked up at click time, so the button may be moved to another window
    // after it is created.
    QObject::connect(button, &QToolButton::clicked, button,
                     [button, content] { showHelp(*content, visibleWindow(button)); });
    return button;
}

} // namespace tmsl
