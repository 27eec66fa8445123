#pragma once

// The ground of the connection card tests: a project of card nodes built live on a RuntimeSurface
// with the real widget factory, the cards found by id, and every operator notification recorded.
// The cards make and register their own links; tests start only the device ends of their peers
// (SocatPair, LoopbackTcpPeer, MosquittoBroker, Snap7Server).

#include "tests/widgets/widget_harness.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QItemSelectionModel>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTableWidget>

#include <memory>

namespace tmsl::test {

// One notification as the context asked for it.
struct RecordedNotice {
    QString title;
    QString text;
    QString level;
    int durationMs = 0;
};

// A card node at a fixed place, with the given properties over the type's defaults.
inline QJsonObject cardNode(const QString &id, const QString &type, const QJsonObject &properties = {})
{
    return widgetNode(id, type, geometryOf(10, 10, 360, 320), {}, properties);
}

// The caption texts in column 0 of a card's settings grid, top to bottom.
inline QStringList gridCaptions(QGridLayout *grid)
{
    QStringList captions;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QLayoutItem *item = grid->itemAtPosition(row, 0);
        if (auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr)
            captions.append(label->text());
    }
    return captions;
}

// A target row of a TCP client card on 127.0.0.1; the Modbus map file only when given.
inline QJsonObject targetRow(const QString &name, quint16 port, const QString &mapFile = {})
{
    QJsonObject row{{"name", name}, {"host", "127.0.0.1"}, {"port", int(port)}};
    if (!mapFile.isEmpty())
        row.insert("modbusMapFile", mapFile);
    return row;
}

// Exactly the rows selected, as whole rows.
inline void selectRows(QTableWidget *table, const QList<int> &rows)
{
    table->clearSelection();
    for (int row : rows)
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The text of a cell of a card's table; "<none>" for a cell without an item.
inline QString tableCellText(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// The push button of the given object name in a card's dialog; null when there is none.
inline QPushButton *buttonOf(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

class CardRun {
public:
    CardRun()
    {
        run.surface = std::make_unique<RuntimeSurface>();
        QObject::connect(run.context(), &RuntimeContext::notificationRequested, run.surface.get(),
                         [this](const QString &title, const QString &text, const QString &level, int durationMs) {
                             notices.append({title, text, level, durationMs});
                         });
    }

    // Builds the project live: every card is attached and makes its links.
    void start(const Project &project) { run.build(project); }
    void start(const QJsonArray &cards) { start(projectOf(cards, 800, 600)); }
    // Detaches and deletes every card, as stopping a run does.
    void stop() { run.surface->clear(); }

    // The widget built for the project id, as the card class; null when there is none of that class.
    template <class Card>
    Card *card(const QString &id) const
    {
        for (HmiWidget *widget : run.surface->widgets()) {
            if (widget->property("tmslWidgetId").toString() == id)
                return qobject_cast<Card *>(widget);
        }
        return nullptr;
    }

    RuntimeContext *context() const { return run.context(); }
    CommHub *hub() const { return run.context()->hub(); }
    // The texts of every notice so far.
    QStringList noticeTexts() const
    {
        QStringList texts;
        for (const RecordedNotice &notice : notices)
            texts.append(notice.text);
        return texts;
    }

    WidgetFactoryScope factory;
    RunningProject run;
    QList<RecordedNotice> notices;
};

} // namespace tmsl::test
