/*
 * Lets the user try an expression by typing a value for each data point it refers to, and shows
 * the result at once. setExpression() rebuilds the input table when the references change, and
 * evaluate() finds a name's row through its position in m_references. Row i of the table thus
 * belongs to entry i of that list, and the two must change together. The table's height is fixed
 * by hand and recomputed when its rows or header change.
 */
#include "designer/points/expression_trial.h"

#include "core/expression/expression.h"
#include "core/logic/data_points.h"
#include "core/text/display_string.h"
#include "core/text/translation.h"
#include "designer/points/project_logic_dialog.h"
#include "kit/label/label.h"
#include "kit/view/item_views.h"
#include "widgets/ui_helpers.h"

#include <QHash>
#include <QHeaderView>
#include <QJsonValue>
#include <QMetaType>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include <cmath>

namespace tmsl {

namespace {

constexpr int trialRowHeight = 30;
// The table grows with this many rows and scrolls beyond them.
constexpr int trialRowsShown = 4;

// Only a whole number, a finite real or a boolean counts as a result.
bool isTrialResult(const QVariant &result)
{
    switch (result.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    case QMetaType::Double:
        return std::isfinite(result.toDouble());
    case QMetaType::Float:
        return std::isfinite(result.toFloat());
    default:
        return false;
    }
}

} // namespace

ExpressionTrial::ExpressionTrial(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LumoraQt::StrongBodyLabel(translated("表达式试算"), this));

    m_inputs = new LumoraQt::TableWidget(this);
    m_inputs->setObjectName(QStringLiteral("expressionTrialInputs"));
    configureTablePanel(m_inputs, trialRowHeight);
    m_inputs->setColumnCount(2);
    m_inputs->setHorizontalHeaderLabels({translated("依赖数据点"), translated("试算输入")});
    m_inputs->setColumnWidth(0, 160);
    m_inputs->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_inputs);

    m_result = new LumoraQt::BodyLabel(this);
    m_result->setObjectName(QStringLiteral("expressionTrialResult"));
    m_result->setTextFormat(Qt::PlainText);
    layout->addWidget(m_result);

    // Also fires when an item is set in code, which is why setExpression() blocks the table's
    // signals while it fills the rows.
    connect(m_inputs, &QTableWidget::itemChanged, this, &ExpressionTrial::evaluate);
    connect(m_inputs->verticalHeader(), &QHeaderView::sectionResized, this, &ExpressionTrial::updateInputHeight);
    connect(m_inputs->horizontalHeader(), &QHeaderView::geometriesChanged, this, &ExpressionTrial::updateInputHeight);
}

ExpressionTrial::~ExpressionTrial()
{
    // The table outlives this part of the object and its headers still report while it is hidden.
    disconnect(m_inputs, nullptr, this, nullptr);
    disconnect(m_inputs->verticalHeader(), nullptr, this, nullptr);
    disconnect(m_inputs->horizontalHeader(), nullptr, this, nullptr);
}

void ExpressionTrial::setExpression(const QString &expression, const QJsonObject &logic)
{
    m_expression = expression;
    const QStringList references = Expression::references(expression);
    // An edit that leaves the references as they were keeps the table and the typed inputs
    // untouched.
    if (references != m_references) {
        QHash<QString, QString> typed;
        // Inputs are saved under the old names before the rows are reassigned, so a value follows
        // its data point. If a, b becomes b, c and b held 5, b moves to row 0 with 5 and c starts
        // from its initial value.
        for (int row = 0; row < m_references.size(); ++row) {
            const QTableWidgetItem *input = m_inputs->item(row, 1);
            typed.insert(m_references.at(row), input ? input->text() : QString());
        }
        const bool wasBlocked = m_inputs->blockSignals(true);
        m_references = references;
        m_inputs->setRowCount(int(m_references.size()));
        for (int row = 0; row < m_references.size(); ++row) {
            const QString &name = m_references.at(row);
            auto *nameItem = new QTableWidgetItem(name);
            nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
            m_inputs->setItem(row, 0, nameItem);
            QString text;
            // A typed text wins over the initial value even when it is empty. Zero is used for a
            // point without an initialValue.
            if (const auto found = typed.constFind(name); found != typed.cend()) {
                text = found.value();
            } else {
                const QJsonObject point = findDataPoint(logic, name);
                text = point.contains(QLatin1String("initialValue"))
                           ? displayString(point.value(QLatin1String("initialValue")).toVariant())
                           : QStringLiteral("0");
            }
            m_inputs->setItem(row, 1, new QTableWidgetItem(text));
        }
        m_inputs->blockSignals(wasBlocked);
    }
    m_inputs->setVisible(!m_references.isEmpty());
    updateInputHeight();
    // Needed even when the table was not rebuilt, because the expression itself may have changed,
    // and after a rebuild because the signals were blocked.
    evaluate();
}

void ExpressionTrial::evaluate()
{
    const auto lookup = [this](const QString &name) -> QVariant {
        const qsizetype row = m_references.indexOf(name);
        // A name without a row yields an invalid variant, not a zero.
        if (row < 0)
            return QVariant();
        const QTableWidgetItem *input = m_inputs->item(int(row), 1);
        return scalarVariant(input ? input->text() : QString());
    };
    const QVariant result = Expression::evaluate(m_expression, QVariant(), lookup);
    if (!isTrialResult(result)) {
        m_result->setText(translated("表达式无法得出有效结果"));
        return;
    }
    m_result->setText(translated("试算结果 %1").arg(displayString(result)));
}

// Adds the header, the frame at top and bottom, and at most trialRowsShown rows. With a header of
// 30, a frame of 1 and six rows of 30, the height is 30 + 2 + 120 = 152.
void ExpressionTrial::updateInputHeight()
{
    int height = m_inputs->horizontalHeader()->height() + 2 * m_inputs->frameWidth();
    const int shown = qMin(m_inputs->rowCount(), trialRowsShown);
    for (int row = 0; row < shown; ++row)
        height += m_inputs->rowHeight(row);
    // setFixedHeight() also sets the minimum height, so that value tells what was set last.
    // Skipping equal heights keeps header signals caused by the resize from setting it over and
    // over.
    if (height != m_inputs->minimumHeight())
        m_inputs->setFixedHeight(height);
}

} // namespace tmsl
