#pragma once

// The strip above the real-time chart's plot: the chart's title, then one entry per curve and
// reference curve (a swatch in the curve's colour, its name and value), flowing left to right and
// wrapping onto further rows; its height follows its width. A left click on an entry calls back
// into the chart, which shows or hides that curve.

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

class QFont;

namespace tmsl {

class ChartHeader : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString name;
        QString value;
        QColor color;
        bool dashed = false; // reference curves
        bool visible = true; // a hidden curve's entry is drawn greyed
    };

    // Where places() puts the title and the entries for a width.
    struct Layout {
        QRectF title; // empty without a title
        QList<QRectF> entries;
        int height = 0;
    };

    // Size policy preferred in both directions, with height for width.
    explicit ChartHeader(QWidget *parent = nullptr);

    // Replaces the entries. An entry's remembered text width only grows (its first width leaves
    // room for a value like "-0000.00"), so changing values do not make the later entries jitter.
    // Asks the layout for a new geometry only when the height changed; always repaints.
    void setEntries(const QList<Entry> &list);
    // Rows from (8, 2), a new row only when an item that does not start the row would pass the
    // width less 8; gaps of 20 px after the title and 14 px otherwise. Lays out only as many
    // entries as there are remembered widths.
    Layout places(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override;

    // Written by the owner: the toggle called with an entry's index, the title, the text colour
    // (on theme changes) and the remembered widths, which it trims to forget entries.
    std::function<void(int)> onToggle;
    QString title;
    QColor textColor = QColor(32, 32, 32);
    QList<Entry> entries;
    QList<double> widths;

protected:
    // Every press is accepted, so none reaches the chart underneath.
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;
    QFont entryFont() const;
};

} // namespace tmsl
