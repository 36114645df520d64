// analysis_expression.h - the monoids the window offers and the one
// expression that has the model aggregate its table over chosen attributes
// and write the result to olap.txt.
#ifndef RVZ99_ANALYSIS_EXPRESSION_H
#define RVZ99_ANALYSIS_EXPRESSION_H

#include <QString>
#include <QStringList>
#include <array>

namespace rvz99 {

struct Monoid {
    const char* shown;  // the item of the monoid list
    const char* text;   // what goes into the expression, blanks included
};

inline constexpr std::array<Monoid, 2> kMonoids{{{"add,0", " add 0 "}, {"mul,1", " mul 1 "}}};

// For the attributes A and B and the first monoid:
// (txt2File "olap.txt" (ffs2cnv ((rvz (makeset "A" "B" ) "Vendas" add 0 ) t)))
QString analysisExpression(const QStringList& attributes, const char* monoidText);

}  // namespace rvz99

#endif
