// A frame's bytes as a grid of bits: one row per byte, bit 7 in the first column.
#pragma once

#include "kit/view/item_views.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QColor>
#include <QList>

namespace tmsl {

struct CanSignalDef;

// A run of bits painted in one colour. Bit n is bit n mod 8 of byte n div 8, bit 0 the least
// significant.
struct BitRange {
    int start = 0;
    int count = 0;
    QColor colour;

    bool contains(int bit) const { return start <= bit && qint64(bit) - start < count; }
};

class BitMapView : public LumoraQt::TableView {
    Q_OBJECT
public:
    class Model;

    explicit BitMapView(QWidget *parent = nullptr);

    // byteCount rows; data null shows bit numbers instead of values; focusBit < 0 scrolls nowhere.
    void setBits(int byteCount, const QByteArray *data, QList<BitRange> ranges, int focusBit);
    // One single-bit range per bit of the signal, in the field colour of tint 1.
    void setCanSignal(int byteCount, const QByteArray *data, const CanSignalDef *signal, int focusBit);

Q_SIGNALS:
    void bitClicked(int bit);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Model *m_model = nullptr;
};

class BitMapView::Model : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void show(int byteCount, const QByteArray *data, QList<BitRange> ranges);

private:
    QString valueText(int bit) const;

    int m_byteCount = 0;
    bool m_hasData = false;
    QByteArray m_data;
    QList<BitRange> m_ranges;
};

} // namespace tmsl
