#pragma once
// The closed expression language of templates: literals, dataset fields,
// variables, arithmetic, comparisons, logic and a fixed list of functions
// and aggregates. It has no access to files, processes, the network or the
// environment, and its depth is bounded. Field values are data: they are
// never parsed as expressions.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zk::report {

constexpr int kMaxExpressionDepth = 64;
constexpr int kMaxExpressionLength = 64 * 1024;

class ExpressionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct ExprNode;

// What an expression can see while it is evaluated.
class EvalContext
{
public:
    virtual ~EvalContext() = default;
    // A dataset field of the current row; nullopt when the dataset or the
    // field does not exist.
    virtual std::optional<QVariant> field(const QString& dataSet, const QString& field) = 0;
    // A system or template variable; nullopt when there is none. depth is the
    // evaluation depth of the caller, for variables that are expressions.
    virtual std::optional<QVariant> variable(const QString& name, int depth) = 0;
    // Runs body once per row an aggregate covers: the rows of the named band,
    // or of the current group or band when band is empty. Returns false when
    // there is no such band.
    virtual bool forEachAggregateRow(const QString& band, const std::function<void()>& body) = 0;
    // The moment "Date", "Time" and "Now" give (one per preparation).
    virtual QDateTime now() const = 0;
};

class Expression
{
public:
    Expression() = default;
    // Throws ExpressionError on a syntax error, a text longer than
    // kMaxExpressionLength or nesting deeper than kMaxExpressionDepth.
    static Expression parse(const QString& text);

    bool isEmpty() const { return !root_; }
    // Throws ExpressionError on an unknown name or function, a wrong argument
    // or a depth beyond the bound.
    QVariant evaluate(EvalContext& context, int depth = 0) const;
    // The dataset and field when the expression is one field reference.
    std::optional<std::pair<QString, QString>> singleField() const;

private:
    std::shared_ptr<const ExprNode> root_;
};

// Finds the expressions of a text between open and close delimiters (with
// nested brackets and quoted strings skipped); literal text parts keep
// expression empty.
struct TextPart
{
    QString literal;
    QString expressionText;
    bool isExpression = false;
};
std::vector<TextPart> splitTemplateText(const QString& text, const QString& open, const QString& close);

bool truthy(const QVariant& value);

} // namespace zk::report
