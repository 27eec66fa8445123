// Buttons that carry a status colour (filled, outlined, text, the glowing Lumina button), the
// round buttons and the link buttons. All but HyperlinkButton paint their whole look themselves;
// the sheet only gives them their paddings.
#pragma once

#include "kit/button/button.h"
#include "kit/button/info_bar_severity.h"

#include <QUrl>

namespace LumoraQt {

// Any value outside the enumeration is read as Information.
enum class ButtonStatus { Information = 0, Success = 1, Attention = 2, Warning = 3, Error = 4 };

// The colour of the status in the effective theme (opaque).
QColor statusColor(ButtonStatus status);
// "information", "success", "attention", "warning", "error".
QString statusWord(ButtonStatus status);
// Success, Warning and Error map to their severity; everything else to Information.
InfoBarSeverity severityForStatus(ButtonStatus status);
ButtonStatus statusForSeverity(InfoBarSeverity severity);

// The painting functions the status buttons, chips and tags share.
namespace Private {
// White (light) or black (dark) on a filled background, else the status colour (Information:
// black or white); alpha 0.43 disabled, else 0.63 pressed.
QColor statusIconColor(ButtonStatus status, bool onFilled, bool enabled, bool pressed);
// Disabled grey, pressed 28 HSV value darker, hover 16 brighter.
QColor stateAdjustedColor(const QColor &color, bool enabled, bool hover, bool pressed);
QColor neutralButtonBackground(bool enabled, bool hover, bool pressed);
QColor neutralButtonBorder(bool enabled, bool pressed);
void paintTextButtonBackground(QPainter *painter, QWidget *widget);
// The icon centred with real halves, tinted; no mirroring.
void paintToolButtonContent(QPainter *painter, QAbstractButton *button, const QIcon &icon, const QColor &color);
// Icon and text centred inside a 12 px side padding, the text elided at its right end; mirrored in
// right-to-left layout.
void paintPushButtonContent(QPainter *painter, QAbstractButton *button, const QIcon &icon, const QColor &textColor,
                            const QColor &iconColor);
// Sets "severity", re-polishes and repaints.
void polishStatusWidget(QWidget *widget, ButtonStatus status);
} // namespace Private

class FilledPushButton : public PrimaryPushButton {
    Q_OBJECT
public:
    explicit FilledPushButton(QWidget *parent = nullptr);
    explicit FilledPushButton(const QString &text, QWidget *parent = nullptr);
    FilledPushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    ButtonStatus status() const { return m_status; }
    InfoBarSeverity severity() const { return severityForStatus(m_status); }

public Q_SLOTS:
    virtual void setSeverity(LumoraQt::InfoBarSeverity severity);
    virtual void setStatus(LumoraQt::ButtonStatus status);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ButtonStatus m_status = ButtonStatus::Information;
};

class FilledToolButton : public PrimaryToolButton {
    Q_OBJECT
public:
    explicit FilledToolButton(QWidget *parent = nullptr);
    explicit FilledToolButton(const QIcon &icon, QWidget *parent = nullptr);
    explicit FilledToolButton(const QString &iconPath, QWidget *parent = nullptr);

    ButtonStatus status() const { return m_status; }
    InfoBarSeverity severity() const { return severityForStatus(m_status); }

public Q_SLOTS:
    virtual void setSeverity(LumoraQt::InfoBarSeverity severity);
    virtual void setStatus(LumoraQt::ButtonStatus status);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ButtonStatus m_status = ButtonStatus::Information;
};

// Checkable from construction; shows its status colour only while checked.
class OutlinedPushButton : public PushButton {
    Q_OBJECT
public:
    explicit OutlinedPushButton(QWidget *parent = nullptr);
    explicit OutlinedPushButton(const QString &text, QWidget *parent = nullptr);
    OutlinedPushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    ButtonStatus status() const { return m_status; }
    InfoBarSeverity severity() const { return severityForStatus(m_status); }

public Q_SLOTS:
    virtual void setSeverity(LumoraQt::InfoBarSeverity severity);
    virtual void setStatus(LumoraQt::ButtonStatus status);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ButtonStatus m_status = ButtonStatus::Information;
};

class OutlinedToolButton : public ToolButton {
    Q_OBJECT
public:
    explicit OutlinedToolButton(QWidget *parent = nullptr);
    explicit OutlinedToolButton(const QIcon &icon, QWidget *parent = nullptr);
    explicit OutlinedToolButton(const QString &iconPath, QWidget *parent = nullptr);

    ButtonStatus status() const { return m_status; }
    InfoBarSeverity severity() const { return severityForStatus(m_status); }

public Q_SLOTS:
    virtual void setSeverity(LumoraQt::InfoBarSeverity severity);
    virtual void setStatus(LumoraQt::ButtonStatus status);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ButtonStatus m_status = ButtonStatus::Information;
};

class TextPushButton : public PushButton {
    Q_OBJECT
public:
    explicit TextPushButton(QWidget *parent = nullptr);
    explicit TextPushButton(const QString &text, QWidget *parent = nullptr);
    TextPushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    ButtonStatus status() const { return m_status; }
    InfoBarSeverity severity() const { return severityForStatus(m_status); }

public Q_SLOTS:
    virtual void setSeverity(LumoraQt::InfoBarSeverity severity);
    virtual void setStatus(LumoraQt::ButtonStatus status);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ButtonStatus m_status = ButtonStatus::Information;
};

class TextToolButton : public ToolButton {
    Q_OBJECT
public:
    explicit TextToolButton(QWidget *parent = nullptr);
    explicit TextToolButton(const QIcon &icon, QWidget *parent = nullptr);
    explicit TextToolButton(const QString &iconPath, QWidget *parent = nullptr);

    ButtonStatus status() const { return m_status; }
    InfoBarSeverity severity() const { return severityForStatus(m_status); }

public Q_SLOTS:
    virtual void setSeverity(LumoraQt::InfoBarSeverity severity);
    virtual void setStatus(LumoraQt::ButtonStatus status);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ButtonStatus m_status = ButtonStatus::Information;
};

// A status-tinted button with a glow of the status colour. The glow takes the theme of its last
// status change.
class LuminaPushButton : public FilledPushButton {
    Q_OBJECT
public:
    explicit LuminaPushButton(QWidget *parent = nullptr);
    explicit LuminaPushButton(const QString &text, QWidget *parent = nullptr);
    LuminaPushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    // Creates the drop shadow once, then only re-colours it.
    void updateGlow();

public Q_SLOTS:
    void setSeverity(LumoraQt::InfoBarSeverity severity) override;
    void setStatus(LumoraQt::ButtonStatus status) override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class RoundPushButton : public PushButton {
    Q_OBJECT
public:
    explicit RoundPushButton(QWidget *parent = nullptr);
    explicit RoundPushButton(const QString &text, QWidget *parent = nullptr);
    RoundPushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class RoundToolButton : public ToolButton {
    Q_OBJECT
public:
    explicit RoundToolButton(QWidget *parent = nullptr);
    explicit RoundToolButton(const QIcon &icon, QWidget *parent = nullptr);
    explicit RoundToolButton(const QString &iconPath, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A click hands the URL to the desktop only when it is valid and its scheme allowed ("http",
// "https", "mailto" unless widened), because link targets may come from downloaded documents.
class HyperlinkButton : public PushButton {
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(bool isHover READ isHover)
public:
    explicit HyperlinkButton(QWidget *parent = nullptr);
    HyperlinkButton(const QString &url, const QString &text, QWidget *parent = nullptr);
    HyperlinkButton(const QIcon &icon, const QString &url, const QString &text, QWidget *parent = nullptr);

    QUrl url() const { return m_url; }
    QStringList allowedUrlSchemes() const { return m_allowedSchemes; }
    // An explicit opt-in, for example "file" for local help pages.
    void setAllowedUrlSchemes(const QStringList &schemes);

public Q_SLOTS:
    void setUrl(const QUrl &url) { m_url = url; }
    // Parsed in tolerant mode.
    void setUrl(const QString &url);
    void setIcon(const QIcon &icon) override;

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;

private:
    void onLinkClicked();

    QUrl m_url;
    QStringList m_allowedSchemes;
};

class HyperlinkToolButton : public ToolButton {
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
public:
    explicit HyperlinkToolButton(QWidget *parent = nullptr);
    HyperlinkToolButton(const QIcon &icon, const QString &url, QWidget *parent = nullptr);
    HyperlinkToolButton(const QString &iconPath, const QString &url, QWidget *parent = nullptr);

    QUrl url() const { return m_url; }
    QStringList allowedUrlSchemes() const { return m_allowedSchemes; }
    void setAllowedUrlSchemes(const QStringList &schemes);

public Q_SLOTS:
    void setUrl(const QUrl &url) { m_url = url; }
    void setUrl(const QString &url);

protected:
    void drawIcon(QPainter *painter, const QRectF &rect) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onLinkClicked();

    QUrl m_url;
    QStringList m_allowedSchemes;
};

} // namespace LumoraQt

Q_DECLARE_METATYPE(LumoraQt::ButtonStatus)
