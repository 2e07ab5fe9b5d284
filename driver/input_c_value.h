#ifndef TIRVO_DRIVER_INPUT_C_VALUE_H
#define TIRVO_DRIVER_INPUT_C_VALUE_H

#include "core/vector.h"
#include "core/variables.h"

class Statement;
template <class T> class ValueStatement;

// Longest identifier the language accepts; a longer one is a syntax error.
enum { INPUT_C_MAX_IDENTIFIER = 255 };

// Semantic value of one token or grammar symbol. The scanner fills the first six members, the
// parser's actions the others. Pointers to statements, expressions and lists are owned by the parse
// stack entry that holds them until an enclosing rule takes them over.
union yy_InputCParser_stype {
    int Integer;
    long long Line; // the line of a "{" or a "for"
    double Real;
    char Text[INPUT_C_MAX_IDENTIFIER + 1];
    const Oxlume::Variable<double>* DoubleVariable;
    const Oxlume::Variable<Oxlume::Vector<double> >* VectorVariable;
    Statement* Stmt;
    ValueStatement<double>* Expr;
    Oxlume::Vector<int>* IntList;
    Oxlume::Vector<double>* RealList;
};

#endif
