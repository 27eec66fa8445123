/*
 * Stacks one sample of each text style in a column, from the caption up to the display size,
 * followed by a caption with its own colours and two hyperlinks. The pixel sizes are plain sample
 * text, so they have to be edited by hand if a label's font changes.
 */
#include "gallery_pages.h"

#include "kit/label/label.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace LumoraQt::gallery {

QWidget *typographyPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new CaptionLabel(QStringLiteral("Caption 说明文字 12 px"), page));
    layout->addWidget(new BodyLabel(QStringLiteral("Body 正文 14 px"), page));
    layout->addWidget(new StrongBodyLabel(QStringLiteral("Strong body 加粗正文 14 px"), page));
    layout->addWidget(new SubtitleLabel(QStringLiteral("Subtitle 副标题 20 px"), page));
    layout->addWidget(new TitleLabel(QStringLiteral("Title 标题 28 px"), page));
    layout->addWidget(new LargeTitleLabel(QStringLiteral("Large title 大标题"), page));
    layout->addWidget(new DisplayLabel(QStringLiteral("Display 展示"), page));
    auto *hint = new CaptionLabel(QStringLiteral("Custom colours: 提示 red in light, green in dark"), page);
    // One colour for each theme, red first for light and green second for dark, as the sample text
    // says.
    hint->setTextColor(QColor(196, 43, 28), QColor(108, 203, 95));
    layout->addWidget(hint);
    layout->addWidget(new HyperlinkLabel(QUrl(QStringLiteral("https://example.com/help")),
                                         QStringLiteral("Hyperlink 帮助链接"), page));
    auto *underlined = new HyperlinkLabel(QUrl(QStringLiteral("https://example.com")),
                                          QStringLiteral("Underlined hyperlink"), page);
    // The link above keeps its default, so the two can be compared.
    underlined->setUnderlineVisible(true);
    layout->addWidget(underlined);
    // Takes the spare height, so the labels stay together at the top.
    layout->addStretch();
    page->resize(760, 520);
    return page;
}

} // namespace LumoraQt::gallery
