// Private to kit/combo: the model side that the push-button and the editable model combo boxes
// share (the weak model, its connections, the changing flag and the row reads and writes). The
// boxes keep the selection and its signals themselves. Implemented in model_combo_box.cpp.
#pragma once

#include "kit/combo/combo_box.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>

namespace LumoraQt::Private {

class ModelComboRows {
public:
    QAbstractItemModel *model() const { return m_model; }
    // Drops the connections, takes the new model and deletes the old one later when owner owns
    // it. The caller binds its own handlers afterwards.
    void replaceModel(QAbstractItemModel *model, QObject *owner);
    void setConnections(const QList<QMetaObject::Connection> &connections) { m_connections = connections; }
    void dropConnections();
    // True while the box itself inserts or removes rows: the model handlers then do nothing.
    bool isChanging() const { return m_isChanging; }

    QModelIndex index(int row) const;
    int count() const;
    bool isValidRow(int row) const;
    QString text(int row) const;
    QIcon icon(int row) const;
    QVariant data(int row, int role) const;
    // Qt::EditRole, then Qt::DisplayRole while the row still exists.
    void setText(int row, const QString &text);
    void setData(int row, const QVariant &value, int role);
    int find(const QVariant &value, int role, Qt::MatchFlags flags) const;

    // index is clamped to 0 .. count() in place; an invalid result without a model or when refused.
    QModelIndex insert(int &index, const QString &text, const QIcon &icon, const QVariant &userData);
    // The texts from index (clamped in place) on; returns how many rows the model took.
    int insertTexts(int &index, const QStringList &texts);
    // False when the model refuses.
    bool remove(int row);
    // The rows as menu items, enabled by Qt::ItemIsEnabled.
    QList<ComboItem> menuItems() const;

private:
    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_connections;
    bool m_isChanging = false;
};

} // namespace LumoraQt::Private
