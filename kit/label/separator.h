// Thin separator strips, 3 px across, with a translucent line on their middle row or column
// whose colour follows the effective theme at every paint.
#pragma once

#include <QColor>
#include <QWidget>

namespace LumoraQt {

class HorizontalSeparator : public QWidget {
    Q_OBJECT
public:
    explicit HorizontalSeparator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class VerticalSeparator : public QWidget {
    Q_OBJECT
public:
    explicit VerticalSeparator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

namespace Private {
// White at alpha 51 in the dark theme, black at alpha 22 otherwise.
QColor separatorLineColor();
} // namespace Private

} // namespace LumoraQt
