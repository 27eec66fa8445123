/*
 * Edits two text properties of a CAN card as two-column tables and returns the new text. Each
 * dialog splits the stored text into rows with addPair(), offers the CAN signal dialog for picking
 * entries, and joins the rows again with pairLines() in its validator. The validator keeps the
 * joined text in a local that is returned on acceptance, so the text returned is the text that was
 * checked. Both rely on canInitialMappingProblem(), which judges filter and mapping together: each
 * dialog passes its own edited text and the other property as the card holds it.
 */
#include "designer/can/can_card_editors.h"

#include "comm/can/can_initial_state.h"
#include "core/can/can_frame.h"
#include "core/can/can_signal_set.h"
#include "core/document/project.h"
#include "core/text/translation.h"
#include "designer/can/can_signal_editor.h"
#include "designer/can/can_signal_editor_p.h"
#include "designer/can/can_sources.h"
#include "kit/button/button.h"
#include "kit/label/label.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>
#include <QTableWidgetItem>
#include <QVBoxLayout>

namespace tmsl {

namespace {

QString cardText(const QJsonObject &properties, const char *key)
{
    return properties.value(QLatin1String(key)).toString();
}

// The first problem of the mapping against the card's signals and the filter; empty when both fit.
QString canInitialMappingProblem(const Project *project, const QJsonObject &properties, const QString &mapping,
                                 const QString &filter)
{
    QString error;
    const std::optional<CanFilter> parsed = CanFilter::parse(filter, &error);
    if (!parsed)
        return error;
    // Without a mapping only the syntax of the filter counts, so a card whose DBC cannot be read
    // may still get a new filter.
    if (mapping.trimmed().isEmpty())
        return QString();
    QString dbcError;
    const CanDatabasePtr database = designerCanDatabase(project, cardText(properties, "dbcFile"), &dbcError);
    if (!dbcError.isEmpty())
        return dbcError;
    // From here on the steps build on each other: the signal set needs the database, the mapping
    // is resolved against the set, and the filter is tested last against the resolved mapping. The
    // first failure is the one shown.
    const std::optional<CanSignalSet> signalSet =
        CanSignalSet::build(database, cardText(properties, "canSignals"), &error);
    if (!signalSet)
        return error;
    const std::optional<CanInitialState> state = CanInitialState::build(*signalSet, mapping, &error);
    if (!state)
        return error;
    if (!state->acceptsFilter(*parsed, &error))
        return error;
    return QString();
}

LumoraQt::TableWidget *pairTable(AppDialog &dialog, const QStringList &headers)
{
    auto *table = new LumoraQt::TableWidget(dialog.widget());
    configureTablePanel(table, 38);
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    QHeaderView *header = table->horizontalHeader();
    header->setMinimumSectionSize(64);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    if (headers.size() > 1)
        table->setColumnWidth(0, 220);
    dialog.viewLayout()->addWidget(table, 1);
    return table;
}

// Appends a row and makes it the current one, so that a delete right afterwards hits the new row.
// Callers that fill the table at opening move the current cell back to the top.
void addPair(LumoraQt::TableWidget *table, const QString &first, const QString &second)
{
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, new QTableWidgetItem(first));
    table->setItem(row, 1, new QTableWidgetItem(second));
    table->setCurrentCell(row, 0);
}

QString pairCell(const LumoraQt::TableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text().trimmed() : QString();
}

// One text per row, empty rows included.
QStringList pairLines(const LumoraQt::TableWidget *table, QChar separator)
{
    QStringList lines;
    for (int row = 0; row < table->rowCount(); ++row) {
        QString text = pairCell(table, row, 0);
        const QString second = pairCell(table, row, 1);
        // The two formats treat an empty second cell differently. With '-' a row holding only 100
        // becomes "100", a single ID, while 100 and 1FF become "100-1FF". With '=' the separator
        // always stays, so a half-filled mapping row becomes "201=" and a blank one "=", and both
        // reach the check.
        if (!second.isEmpty() || separator == u'=')
            text += separator + second;
        lines << text;
    }
    return lines;
}

void removeCurrentPair(LumoraQt::TableWidget *table)
{
    const int row = table->currentRow();
    if (row >= 0)
        table->removeRow(row);
}

LumoraQt::PushButton *pairButton(const char *text, QWidget *parent, QHBoxLayout *row)
{
    auto *button = new LumoraQt::PushButton(translated(text), parent);
    row->addWidget(button);
    return button;
}

// The endpoint stays empty, which lets the signal dialog preselect the card whatever its channel
// is.
DataRoute cardRoute(const QJsonObject &card)
{
    return DataRoute{card.value(QLatin1String("id")).toString(), QString()};
}

// Runs a dialog once; false when cancelled or when the parent closed it.
template<typename Dialog>
bool runCardEditor(QPointer<Dialog> &dialog)
{
    // exec() runs a nested event loop in which the parent may be destroyed, and this dialog with
    // it. Taking the QPointer by reference lets the test after exec() see that before anything is
    // read.
    const int code = dialog->exec();
    return dialog && code == QDialog::Accepted;
}

// One side of a mapping line picked from this card's messages or signals, under the column's title.
std::optional<CanSignalSelection> pickMappingSide(const Project *project, const QJsonObject &card, bool messageMode,
                                                  const QString &title, const QString &current, QWidget *parent)
{
    // The picker gets this one card as its only source and a limit of 0, which makes it a single
    // choice without check boxes.
    const DataRoute route = cardRoute(card);
    QPointer<CanSignalDialog> picker = new CanSignalDialog(project, designerCanSources(QJsonArray{card}, route), route,
                                                           current, false, parent, 0, messageMode, title);
    std::optional<CanSignalSelection> chosen;
    // If the picker died with its parent, chosen stays empty. The callers return on that before
    // touching their table, which would be gone too, and deleting the null pointer does nothing.
    if (runCardEditor(picker))
        chosen = picker->selection();
    delete picker.data();
    return chosen;
}

bool isMappingComment(const QString &line)
{
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(u'#') || trimmed.startsWith(QLatin1String("//"));
}

} // namespace

std::optional<QString> editCanReceiveFilter(const Project *project, const QJsonObject &card, QWidget *parent)
{
    const QJsonObject properties = card.value(QLatin1String("properties")).toObject();
    QPointer<AppDialog> dialog = new AppDialog(translated("CAN 接收过滤"), parent);
    dialog->setObjectName(QStringLiteral("canReceiveFilterDialog"));
    dialog->setPreferredSize(QSize(610, 385));

    auto *buttons = new QHBoxLayout;
    LumoraQt::PushButton *pick = pairButton("从报文选择…", dialog->widget(), buttons);
    LumoraQt::PushButton *add = pairButton("添加 ID 或范围", dialog->widget(), buttons);
    buttons->addStretch(1);
    LumoraQt::PushButton *remove = pairButton("删除所选", dialog->widget(), buttons);
    dialog->viewLayout()->addLayout(buttons);
    LumoraQt::TableWidget *table = pairTable(*dialog, {translated("起始 ID"), translated("结束 ID（可空）")});
    table->setObjectName(QStringLiteral("canReceiveFilterRows"));
    auto *message = new LumoraQt::BodyLabel(dialog->widget());
    message->setObjectName(QStringLiteral("canReceiveFilterMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    dialog->viewLayout()->addWidget(message);

    QString filterText = cardText(properties, "canFilter");
    // A full-width comma is turned into the ASCII one first, so both split the list.
    filterText.replace(QChar(0xFF0C), u',');
    // A run of commas, semicolons and white space counts as one separator: "100-1FF; 200" gives
    // the items "100-1FF" and "200".
    static const QRegularExpression separators(QStringLiteral(R"([,;\s]+)"));
    const QStringList items = filterText.split(separators, Qt::SkipEmptyParts);
    for (const QString &item : items) {
        // Split at the first dash: "100-1FF" has it at index 3, giving "100" and "1FF". An item
        // without a dash leaves the second cell empty.
        const qsizetype dash = item.indexOf(u'-');
        addPair(table, dash < 0 ? item : item.left(dash), dash < 0 ? QString() : item.mid(dash + 1));
    }
    // Opened at the top: the table shows only a few rows in this size.
    if (table->rowCount() > 0)
        table->setCurrentCell(0, 0);

    AppDialog *raw = dialog.data();
    QObject::connect(pick, &QPushButton::clicked, raw, [=] {
        const std::optional<CanSignalSelection> chosen =
            chooseCanMessage(project, QJsonArray{card}, cardRoute(card), QString(), raw, true);
        if (chosen)
            addPair(table, chosen->key, QString());
    });
    QObject::connect(add, &QPushButton::clicked, raw, [table] {
        addPair(table, QString(), QString());
        table->editItem(table->item(table->rowCount() - 1, 0));
    });
    QObject::connect(remove, &QPushButton::clicked, raw, [table] { removeCurrentPair(table); });

    QString result;
    dialog->setValidator([=, &result] {
        QStringList kept = pairLines(table, u'-');
        // Blank rows give empty texts and are dropped here, so a row that was added and never
        // filled does not reach the filter.
        kept.removeAll(QString());
        result = kept.join(QStringLiteral(", "));
        // The card's stored mapping is checked against the new filter, since a narrower filter
        // could shut out a feedback message the mapping needs.
        const QString problem =
            canInitialMappingProblem(project, properties, cardText(properties, "canTxInitialState"), result);
        message->setText(problem);
        return problem.isEmpty();
    });

    const bool accepted = runCardEditor(dialog);
    // The validator wrote to result by reference, and result outlives the dialog, so the dialog
    // can go first.
    delete dialog.data();
    if (!accepted)
        return std::nullopt;
    return result;
}

std::optional<QString> editCanInitialMapping(const Project *project, const QJsonObject &card, QWidget *parent)
{
    const QJsonObject properties = card.value(QLatin1String("properties")).toObject();
    QPointer<AppDialog> dialog = new AppDialog(translated("发送初值映射"), parent);
    dialog->setObjectName(QStringLiteral("canInitialMappingDialog"));
    dialog->setPreferredSize(QSize(720, 435));

    auto *caption = new LumoraQt::CaptionLabel(translated("先选控制端，再选反馈端。双击表格可重新选择。"), dialog->widget());
    caption->setWordWrap(true);
    dialog->viewLayout()->addWidget(caption);
    auto *buttons = new QHBoxLayout;
    LumoraQt::PushButton *addMessages = pairButton("添加报文映射…", dialog->widget(), buttons);
    LumoraQt::PushButton *addSignals = pairButton("添加信号映射…", dialog->widget(), buttons);
    buttons->addStretch(1);
    LumoraQt::PushButton *remove = pairButton("删除所选", dialog->widget(), buttons);
    dialog->viewLayout()->addLayout(buttons);
    const QStringList headers{translated("控制报文或信号"), translated("反馈报文或信号")};
    LumoraQt::TableWidget *table = pairTable(*dialog, headers);
    table->setObjectName(QStringLiteral("canInitialMappingRows"));
    // Cells are filled from the picker only. Typing is off so that a double click leads to the
    // handler below and not into a cell editor.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *message = new LumoraQt::BodyLabel(dialog->widget());
    message->setObjectName(QStringLiteral("canInitialMappingMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    dialog->viewLayout()->addWidget(message);

    // Comments cannot be shown as rows; they are kept as written and saved first.
    QStringList comments;
    const QStringList lines = cardText(properties, "canTxInitialState").split(u'\n');
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (isMappingComment(line)) {
            comments << line;
            continue;
        }
        // The first equals sign splits the line: "201 = 301" becomes the cells "201" and "301". A
        // line without one keeps its text in the first cell, where the check can judge it.
        const qsizetype equals = trimmed.indexOf(u'=');
        addPair(table, (equals < 0 ? trimmed : trimmed.left(equals)).trimmed(),
                equals < 0 ? QString() : trimmed.mid(equals + 1).trimmed());
    }
    // Opened at the top: the table shows only a few rows in this size.
    if (table->rowCount() > 0)
        table->setCurrentCell(0, 0);

    AppDialog *raw = dialog.data();
    const auto pick = [=](bool messageMode, int column, const QString &current) {
        return pickMappingSide(project, card, messageMode, headers.at(column), current, raw);
    };
    const auto addMapping = [=](bool messageMode) {
        // Both sides are picked before a row is added, so cancelling either one leaves the table
        // as it was.
        const std::optional<CanSignalSelection> control = pick(messageMode, 0, QString());
        if (!control)
            return;
        const std::optional<CanSignalSelection> feedback = pick(messageMode, 1, QString());
        if (feedback)
            addPair(table, control->key, feedback->key);
    };
    QObject::connect(addMessages, &QPushButton::clicked, raw, [=] { addMapping(true); });
    QObject::connect(addSignals, &QPushButton::clicked, raw, [=] { addMapping(false); });
    QObject::connect(remove, &QPushButton::clicked, raw, [table] { removeCurrentPair(table); });
    QObject::connect(table, &QTableWidget::cellDoubleClicked, raw, [=](int row, int column) {
        if (row < 0 || column < 0 || column > 1)
            return;
        // A dot in either cell marks a row of signals, as in the DBC keys of the form
        // message.signal. Looking at both cells keeps the mode right when the clicked one is still
        // empty.
        const bool signalRow = pairCell(table, row, 0).contains(u'.') || pairCell(table, row, 1).contains(u'.');
        QTableWidgetItem *item = table->item(row, column);
        const std::optional<CanSignalSelection> chosen = pick(!signalRow, column, item ? item->text() : QString());
        if (!chosen)
            return;
        if (!item) {
            item = new QTableWidgetItem;
            table->setItem(row, column, item);
        }
        item->setText(chosen->key);
    });

    QString result;
    dialog->setValidator([=, &result] {
        result = (comments + pairLines(table, u'=')).join(u'\n');
        // An emptied table is accepted without any check, so a mapping can be cleared even while
        // the DBC or the signals are in error. The comment lines are still saved.
        if (table->rowCount() == 0) {
            message->clear();
            return true;
        }
        const QString problem = canInitialMappingProblem(project, properties, result, cardText(properties, "canFilter"));
        message->setText(problem);
        return problem.isEmpty();
    });

    const bool accepted = runCardEditor(dialog);
    delete dialog.data();
    if (!accepted)
        return std::nullopt;
    return result;
}

} // namespace tmsl
