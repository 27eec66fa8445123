// Private to the icon module; included by kit/icon.cpp and by the kit's own tests only.
#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QString>

namespace LumoraQt::Private {

// Forwards every call to the light or the dark file icon by the effective theme at that moment.
class ThemedPathIconEngine : public QIconEngine {
public:
    ThemedPathIconEngine(const QString &lightPath, const QString &darkPath);
    ~ThemedPathIconEngine() override;

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    // "LumoraQt.ThemedIcon".
    QString key() const override;
    // A new engine that loads both paths again.
    QIconEngine *clone() const override;
    bool isNull() override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;

    QString lightPath() const { return m_lightPath; }
    QString darkPath() const { return m_darkPath; }

private:
    const QIcon &current() const;

    QString m_lightPath;
    QString m_darkPath;
    QIcon m_lightIcon;
    QIcon m_darkIcon;
};

} // namespace LumoraQt::Private
