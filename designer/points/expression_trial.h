#pragma once

// A panel that tries an expression against values typed for the points it reads, without running
// the project. It changes nothing and emits nothing of its own.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace LumoraQt {
class BodyLabel;
class TableWidget;
} // namespace LumoraQt

namespace tmsl {

class ExpressionTrial : public QWidget {
public:
    explicit ExpressionTrial(QWidget *parent = nullptr);
    ~ExpressionTrial() override;

    // Lists the points the expression reads (typed inputs kept by name, new ones prefilled from the
    // point's initial value in logic, else "0") and shows the result.
    void setExpression(const QString &expression, const QJsonObject &logic);
    // Shows the result for the current inputs.
    void evaluate();
    // Fits the table to its header and its first four rows.
    void updateInputHeight();

private:
    QString m_expression;
    QStringList m_references;
    LumoraQt::TableWidget *m_inputs = nullptr;
    LumoraQt::BodyLabel *m_result = nullptr;
};

} // namespace tmsl
