// analysis_expression.cpp - composing the analysis call.
#include "analysis_expression.h"

namespace rvz99 {

// The monoid text brings the blanks that part it from "Vendas" and the closing parenthesis;
// without attributes the makeset call simply has no arguments.
QString analysisExpression(const QStringList& attributes, const char* monoidText) {
    QString expression = QStringLiteral("(txt2File \"olap.txt\" (ffs2cnv ((rvz (makeset ");
    for (const QString& attribute : attributes) expression += u'"' + attribute + QStringLiteral("\" ");
    expression += QStringLiteral(") \"Vendas\"") + QLatin1String(monoidText) + QStringLiteral(") t)))");
    return expression;
}

}  // namespace rvz99
