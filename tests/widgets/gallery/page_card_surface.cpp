/*
 * Paints the shared card background in three styles next to each other, using a small widget that
 * hands its style name to the common paint helper and shows that name as its heading.
 */
#include "gallery_pages.h"

#include "kit/label/label.h"
#include "widgets/display_helpers.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tmsl::gallery {

namespace {

class CardSurface : public QWidget {
public:
    CardSurface(const QString &style, QWidget *parent) : QWidget(parent), m_style(style)
    {
        setFixedSize(200, 120);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new LumoraQt::StrongBodyLabel(style, this), 0, Qt::AlignCenter);
        layout->addWidget(new LumoraQt::CaptionLabel(QStringLiteral("25.3 °C"), this), 0, Qt::AlignCenter);
    }

protected:
    // Draws only the background. The two labels are child widgets, so they paint themselves on top
    // of it afterwards.
    void paintEvent(QPaintEvent *) override { paintCardSurface(this, m_style); }

private:
    QString m_style;
};

} // namespace

QWidget *cardSurfacePage()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);
    for (const QString &style : {QStringLiteral("标准"), QStringLiteral("描边"), QStringLiteral("透明")})
        layout->addWidget(new CardSurface(style, page));
    return page;
}

} // namespace tmsl::gallery
