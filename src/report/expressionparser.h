#pragma once
// The syntax tree of template expressions and the parser that builds it.
// Internal to the expression language; callers use Expression.
#include "report/expression.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace zk::report {

struct ExprNode
{
    enum class Type
    {
        Const,
        Field,
        Name,
        Call,
        Unary,
        Binary,
        Array
    };
    Type type = Type::Const;
    QVariant value;
    QString name;  // field's dataset, variable or function name, operator
    QString name2; // field name
    std::vector<std::shared_ptr<const ExprNode>> kids;
    int height = 1;
};

using ExprNodePtr = std::shared_ptr<const ExprNode>;

// Longest path from a node to a leaf the parser accepts; bounds long operator
// chains as well as nesting, so evaluation and destruction never recurse deeply.
constexpr int kMaxTreeHeight = kMaxExpressionDepth * 4;

// Throws ExpressionError on a syntax error or a tree beyond the bounds.
ExprNodePtr parseExpressionTree(const QString& text);

} // namespace zk::report
