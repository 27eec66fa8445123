// Chips (checkable, with a close glyph at the trailing end) and tags (never checkable, tinted by
// their status). Both paint themselves with the status buttons' functions.
#pragma once

#include "kit/button/status_button.h"

namespace LumoraQt {

class Chip : public PushButton {
    Q_OBJECT
    Q_PROPERTY(bool closable READ isClosable WRITE setClosable)
public:
    explicit Chip(QWidget *parent = nullptr);
    explicit Chip(const QString &text, QWidget *parent = nullptr);
    Chip(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    bool isClosable() const { return m_closable; }
    ButtonStatus status() const { return m_status; }
    // Side height - 18 within 10..14, 12 px from the right edge (10 from the left in
    // right-to-left layout), vertically centred. Press and release are tested against it.
    QRect closeButtonRect() const;
    // 18 px wider while closable.
    QSize sizeHint() const override;

Q_SIGNALS:
    // A press and release both on the glyph; the chip hides itself right after.
    void closedSignal();

public Q_SLOTS:
    void setClosable(bool closable);
    void setStatus(LumoraQt::ButtonStatus status);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_closable = true;
    bool m_closePressed = false;
    ButtonStatus m_status = ButtonStatus::Information;
};

class Tag : public OutlinedPushButton {
    Q_OBJECT
public:
    explicit Tag(QWidget *parent = nullptr);
    explicit Tag(const QString &text, QWidget *parent = nullptr);
    Tag(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace LumoraQt
