// The kit's typography labels in seven fixed sizes, with per-theme text colours, and the
// hyperlink label.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QUrl>

namespace LumoraQt {

// A QLabel in the kit's fonts whose text is black in the light theme and white in the dark one,
// or in a colour pair of its own that follows theme switches; styled by its palette where no sheet
// is set above it (see LumoraStyleSheet::setTextRole). Text format stays Qt's: callers showing
// outside text set Qt::PlainText themselves.
class LumoraLabelBase : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QColor lightColor READ lightColor WRITE setLightColor)
    Q_PROPERTY(QColor darkColor READ darkColor WRITE setDarkColor)
    Q_PROPERTY(int pixelFontSize READ pixelFontSize WRITE setPixelFontSize)
    Q_PROPERTY(bool strikeOut READ strikeOut WRITE setStrikeOut)
    Q_PROPERTY(bool underline READ underline WRITE setUnderline)
public:
    explicit LumoraLabelBase(QWidget *parent = nullptr);
    explicit LumoraLabelBase(const QString &text, QWidget *parent = nullptr);

    // Kit fonts at the size and weight, the role's sheet, and black / white as the colours; no
    // custom sheet is written.
    void setLumoraTextStyle(const QString &role, int pixelSize, QFont::Weight weight);

    // The stored colours, not the ones the role's sheet gives.
    QColor lightColor() const { return m_lightColor; }
    QColor darkColor() const { return m_darkColor; }
    int pixelFontSize() const { return font().pixelSize(); }
    bool strikeOut() const { return font().strikeOut(); }
    bool underline() const { return font().underline(); }

public Q_SLOTS:
    void setLightColor(QColor color);
    void setDarkColor(QColor color);
    // Writes one sheet per theme for the label's role at the time of the call.
    void setTextColor(QColor light, QColor dark);
    // Keeps families, weight, strike-out and underline.
    void setPixelFontSize(int size);
    void setStrikeOut(bool strikeOut);
    void setUnderline(bool underline);

protected:
    // Styled once, in the given role, size and weight, not first as a body label and then again.
    LumoraLabelBase(QWidget *parent, const QString &role, int pixelSize, QFont::Weight weight);
    LumoraLabelBase(const QString &text, QWidget *parent, const QString &role, int pixelSize, QFont::Weight weight);
    // As setTextColor(light, dark) right after, styled once in those colours.
    LumoraLabelBase(QWidget *parent, const QString &role, int pixelSize, QFont::Weight weight, QColor light, QColor dark);

    // Selectable text opens the kit's label menu, deleted when it closes.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QColor m_lightColor;
    QColor m_darkColor;
};

// 12 px, normal weight.
class CaptionLabel : public LumoraLabelBase {
    Q_OBJECT
public:
    explicit CaptionLabel(QWidget *parent = nullptr);
    explicit CaptionLabel(const QString &text, QWidget *parent = nullptr);
    // In its own colour pair from the start (setTextColor), styled once.
    CaptionLabel(QColor light, QColor dark, QWidget *parent);
};

// 14 px, normal weight.
class BodyLabel : public LumoraLabelBase {
    Q_OBJECT
public:
    explicit BodyLabel(QWidget *parent = nullptr);
    explicit BodyLabel(const QString &text, QWidget *parent = nullptr);
    // In its own colour pair from the start (setTextColor), styled once.
    BodyLabel(QColor light, QColor dark, QWidget *parent);
};

// 14 px, demi-bold.
class StrongBodyLabel : public LumoraLabelBase {
    Q_OBJECT
public:
    explicit StrongBodyLabel(QWidget *parent = nullptr);
    explicit StrongBodyLabel(const QString &text, QWidget *parent = nullptr);
};

// 20 px, demi-bold.
class SubtitleLabel : public LumoraLabelBase {
    Q_OBJECT
public:
    explicit SubtitleLabel(QWidget *parent = nullptr);
    explicit SubtitleLabel(const QString &text, QWidget *parent = nullptr);
};

// 28 px, demi-bold.
class TitleLabel : public LumoraLabelBase {
    Q_OBJECT
public:
    explicit TitleLabel(QWidget *parent = nullptr);
    explicit TitleLabel(const QString &text, QWidget *parent = nullptr);
};

// 40 px, demi-bold.
class LargeTitleLabel : public LumoraLabelBase {
    Q_OBJECT
public:
    explicit LargeTitleLabel(QWidget *parent = nullptr);
    explicit LargeTitleLabel(const QString &text, QWidget *parent = nullptr);
};

// 68 px, demi-bold.
class DisplayLabel : public LumoraLabelBase {
    Q_OBJECT
public:
    explicit DisplayLabel(QWidget *parent = nullptr);
    explicit DisplayLabel(const QString &text, QWidget *parent = nullptr);
};

// The URL rule of every kit link (labels and hyperlink buttons): a click hands only a valid URL
// with an allowed scheme to the desktop. "http", "https" and "mailto" by default.
QStringList defaultLinkUrlSchemes();
// Trimmed, lower-case scheme names, as the rule compares them.
QStringList normalizedLinkUrlSchemes(const QStringList &schemes);
bool isLinkUrlAllowed(const QUrl &url, const QStringList &allowedSchemes);

// A flat button styled as a link in the accent colour. A click opens a valid URL with the
// desktop's handler, but only with a scheme the label allows: "http", "https" and "mailto"
// unless the caller widens the list, because link targets may come from downloaded documents.
class HyperlinkLabel : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
    Q_PROPERTY(bool underlineVisible READ underlineVisible WRITE setUnderlineVisible)
public:
    explicit HyperlinkLabel(QWidget *parent = nullptr);
    explicit HyperlinkLabel(const QString &text, QWidget *parent = nullptr);
    HyperlinkLabel(const QUrl &url, const QString &text, QWidget *parent = nullptr);

    QUrl url() const { return m_url; }
    bool underlineVisible() const { return m_underlineVisible; }
    // Lower-case scheme names; an explicit opt-in, for example "file" for local help pages.
    QStringList allowedUrlSchemes() const { return m_allowedSchemes; }
    void setAllowedUrlSchemes(const QStringList &schemes);
    // True when a click would hand the URL to the desktop.
    bool isUrlAllowed() const;

public Q_SLOTS:
    void setUrl(const QUrl &url);
    // Parsed in tolerant mode.
    void setUrl(const QString &url);
    void setUnderlineVisible(bool visible);

private:
    void init();
    void openUrl();

    QUrl m_url;
    bool m_underlineVisible = false;
    QStringList m_allowedSchemes;
};

} // namespace LumoraQt
