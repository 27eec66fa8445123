/*
 * Styles the text labels and the link button from one font cache, a role name and a pair of theme
 * colours. Label constructors fetch a shared font, store the light and dark colours and hand the
 * role to LumoraStyleSheet; later setters change a copy of the font or pass the colour pair on
 * again. The typography classes differ just in role, pixel size and weight, which a macro fills
 * in. The link button keeps its URL and its allowed schemes apart and brings them together at each
 * click.
 */
#include "kit/label/label.h"

#include "kit/config.h"
#include "kit/menu/label_context_menu.h"
#include "kit/style_sheet.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHash>

#include <utility>

namespace LumoraQt {

namespace {

// Every label asks for one of a few fonts; the same request gives the same font, shared.
QFont labelKitFont(int pixelSize, QFont::Weight weight)
{
    // The cache is valid for one family list. When the configured families change, it is emptied
    // and new requests build new fonts; labels already styled keep the font they hold until they
    // are styled again.
    static QList<QString> madeFor;
    static QHash<std::pair<int, int>, QFont> made;
    const QList<QString> families = Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies());
    if (families != madeFor) {
        made.clear();
        madeFor = families;
    }
    // Size and weight are the whole key, so underline or strike-out must never be set on a cached
    // font, only on a label's own copy.
    const std::pair<int, int> key(pixelSize, int(weight));
    if (const auto found = made.constFind(key); found != made.constEnd())
        return *found;
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    // Seven sizes in two weights; a size set from outside is not kept for long.
    if (made.size() >= 32)
        made.clear();
    made.insert(key, font);
    return font;
}

} // namespace

QStringList defaultLinkUrlSchemes()
{
    return {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")};
}

QStringList normalizedLinkUrlSchemes(const QStringList &schemes)
{
    // Turns " File " into "file"; order and duplicates are kept.
    QStringList normalized;
    for (const QString &scheme : schemes)
        normalized.append(scheme.trimmed().toLower());
    return normalized;
}

// allowedSchemes must already be in lower case, because only the URL's side is lowered here. A
// relative target such as page.html has no scheme, so the default list refuses it, and an empty
// list refuses everything.
bool isLinkUrlAllowed(const QUrl &url, const QStringList &allowedSchemes)
{
    return url.isValid() && !url.isEmpty() && allowedSchemes.contains(url.scheme().toLower());
}

LumoraLabelBase::LumoraLabelBase(QWidget *parent)
    : QLabel(parent)
{
    setLumoraTextStyle(QStringLiteral("BodyLabel"), 14, QFont::Normal);
}

LumoraLabelBase::LumoraLabelBase(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setLumoraTextStyle(QStringLiteral("BodyLabel"), 14, QFont::Normal);
}

LumoraLabelBase::LumoraLabelBase(QWidget *parent, const QString &role, int pixelSize, QFont::Weight weight)
    : QLabel(parent)
{
    setLumoraTextStyle(role, pixelSize, weight);
}

LumoraLabelBase::LumoraLabelBase(const QString &text, QWidget *parent, const QString &role, int pixelSize,
                                 QFont::Weight weight)
    : QLabel(text, parent)
{
    setLumoraTextStyle(role, pixelSize, weight);
}

LumoraLabelBase::LumoraLabelBase(QWidget *parent, const QString &role, int pixelSize, QFont::Weight weight, QColor light,
                                 QColor dark)
    : QLabel(parent)
{
    setFont(labelKitFont(pixelSize, weight));
    m_lightColor = light;
    m_darkColor = dark;
    LumoraStyleSheet::setTextRole(this, role, light, dark);
}

// Starts the look afresh: the new font carries no underline or strike-out, and colours set earlier
// go back to black and white. Calls that customise the label therefore belong after this one.
void LumoraLabelBase::setLumoraTextStyle(const QString &role, int pixelSize, QFont::Weight weight)
{
    setFont(labelKitFont(pixelSize, weight));
    m_lightColor = QColor(0, 0, 0, 255);
    m_darkColor = QColor(255, 255, 255, 255);
    LumoraStyleSheet::setTextRole(this, role);
}

// The sheet call takes both colours at once, so the stored dark colour goes along unchanged.
void LumoraLabelBase::setLightColor(QColor color)
{
    setTextColor(color, m_darkColor);
}

void LumoraLabelBase::setDarkColor(QColor color)
{
    setTextColor(m_lightColor, color);
}

void LumoraLabelBase::setTextColor(QColor light, QColor dark)
{
    m_lightColor = light;
    m_darkColor = dark;
    LumoraStyleSheet::setTextColours(this, light, dark);
}

// Works on a copy: QFont shares its data until written to, so the cached font and the other labels
// using it keep their size. QFont ignores a size of 0 or less with a warning.
void LumoraLabelBase::setPixelFontSize(int size)
{
    QFont copy = font();
    copy.setPixelSize(size);
    setFont(copy);
}

void LumoraLabelBase::setStrikeOut(bool strikeOut)
{
    QFont copy = font();
    copy.setStrikeOut(strikeOut);
    setFont(copy);
}

void LumoraLabelBase::setUnderline(bool underline)
{
    QFont copy = font();
    copy.setUnderline(underline);
    setFont(copy);
}

// One of the two selection flags is enough for the kit's menu; a label without either leaves the
// event to QLabel.
void LumoraLabelBase::contextMenuEvent(QContextMenuEvent *event)
{
    if (!(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))) {
        QLabel::contextMenuEvent(event);
        return;
    }
    auto *menu = new LabelContextMenu(this);
    // Set before exec, so that the menu is already marked for deletion whenever it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->exec(event->globalPos(), true, MenuAnimationType::FadeInDropDown);
}

// #Class turns the class name into the role, so CaptionLabel gets the role "CaptionLabel";
// renaming a class also renames the role its sheet rules look for.
#define TMSL_LUMORA_LABEL_CONSTRUCTORS(Class, pixelSize, weight)                                    \
    Class::Class(QWidget *parent)                                                                    \
        : LumoraLabelBase(parent, QStringLiteral(#Class), pixelSize, weight)                         \
    {                                                                                                \
    }                                                                                                \
    Class::Class(const QString &text, QWidget *parent)                                              \
        : LumoraLabelBase(text, parent, QStringLiteral(#Class), pixelSize, weight)                   \
    {                                                                                                \
    }

TMSL_LUMORA_LABEL_CONSTRUCTORS(CaptionLabel, 12, QFont::Normal)
TMSL_LUMORA_LABEL_CONSTRUCTORS(BodyLabel, 14, QFont::Normal)
TMSL_LUMORA_LABEL_CONSTRUCTORS(StrongBodyLabel, 14, QFont::DemiBold)
TMSL_LUMORA_LABEL_CONSTRUCTORS(SubtitleLabel, 20, QFont::DemiBold)
TMSL_LUMORA_LABEL_CONSTRUCTORS(TitleLabel, 28, QFont::DemiBold)
TMSL_LUMORA_LABEL_CONSTRUCTORS(LargeTitleLabel, 40, QFont::DemiBold)
TMSL_LUMORA_LABEL_CONSTRUCTORS(DisplayLabel, 68, QFont::DemiBold)

#undef TMSL_LUMORA_LABEL_CONSTRUCTORS

CaptionLabel::CaptionLabel(QColor light, QColor dark, QWidget *parent)
    : LumoraLabelBase(parent, QStringLiteral("CaptionLabel"), 12, QFont::Normal, light, dark)
{
}

// Role, size and weight repeat the class's row in the macro list, so a change there has to be made
// here too.
BodyLabel::BodyLabel(QColor light, QColor dark, QWidget *parent)
    : LumoraLabelBase(parent, QStringLiteral("BodyLabel"), 14, QFont::Normal, light, dark)
{
}

HyperlinkLabel::HyperlinkLabel(QWidget *parent)
    : QPushButton(parent)
{
    init();
}

HyperlinkLabel::HyperlinkLabel(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    init();
}

HyperlinkLabel::HyperlinkLabel(const QUrl &url, const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    init();
    setUrl(url);
}

// Runs once in each constructor. A second call would connect the click again and open the URL
// twice, and would put the scheme list back to the default.
void HyperlinkLabel::init()
{
    m_allowedSchemes = defaultLinkUrlSchemes();
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setFont(labelKitFont(14, QFont::Normal));
    LumoraStyleSheet::setRole(this, QStringLiteral("HyperlinkLabel"));
    setProperty("underline", m_underlineVisible);
    connect(this, &QPushButton::clicked, this, &HyperlinkLabel::openUrl);
}

void HyperlinkLabel::setAllowedUrlSchemes(const QStringList &schemes)
{
    m_allowedSchemes = normalizedLinkUrlSchemes(schemes);
}

bool HyperlinkLabel::isUrlAllowed() const
{
    return isLinkUrlAllowed(m_url, m_allowedSchemes);
}

// The check happens at the click, so setUrl and setAllowedUrlSchemes may come in either order; a
// refused URL makes the click do nothing here.
void HyperlinkLabel::openUrl()
{
    if (isUrlAllowed())
        QDesktopServices::openUrl(m_url);
}

void HyperlinkLabel::setUrl(const QUrl &url)
{
    m_url = url;
}

void HyperlinkLabel::setUrl(const QString &url)
{
    m_url = QUrl(url, QUrl::TolerantMode);
}

// The property serves sheet rules and the font draws the line. Qt does not re-evaluate rules that
// test a dynamic property by itself, so polish comes last, when both have changed.
void HyperlinkLabel::setUnderlineVisible(bool visible)
{
    m_underlineVisible = visible;
    setProperty("underline", visible);
    QFont copy = font();
    copy.setUnderline(visible);
    setFont(copy);
    LumoraStyleSheet::polish(this);
}

} // namespace LumoraQt
