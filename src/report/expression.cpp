#include "report/expression.h"

#include "report/formatting.h"

#include <cmath>
#include <limits>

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

namespace {

using NodePtr = std::shared_ptr<const ExprNode>;

// Longest path from a node to a leaf; bounds long operator chains as well as
// nesting, so evaluation and destruction never recurse deeply.
constexpr int kMaxTreeHeight = kMaxExpressionDepth * 4;

NodePtr makeNode(ExprNode::Type type, QString name = {}, std::vector<NodePtr> kids = {})
{
    auto n = std::make_shared<ExprNode>();
    n->type = type;
    n->name = std::move(name);
    for (const auto& k : kids)
        n->height = std::max(n->height, k->height + 1);
    if (n->height > kMaxTreeHeight)
        throw ExpressionError("Expressão inválida (longa ou aninhada demais).");
    n->kids = std::move(kids);
    return n;
}

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

class Parser
{
public:
    explicit Parser(const QString& text) : s_(text) {}

    NodePtr parseAll()
    {
        NodePtr n = relational();
        skipWs();
        if (pos_ < s_.size())
            fail(QStringLiteral("texto inesperado \"%1\"").arg(s_.mid(pos_, 20)));
        return n;
    }

private:
    [[noreturn]] void fail(const QString& why) const
    {
        throw ExpressionError(
            QStringLiteral("Expressão inválida (%1): %2").arg(why, s_.left(200)).toStdString());
    }

    struct DepthGuard
    {
        explicit DepthGuard(Parser& p) : p_(p)
        {
            if (++p_.depth_ > kMaxExpressionDepth)
                p_.fail(QStringLiteral("aninhamento profundo demais"));
        }
        ~DepthGuard() { --p_.depth_; }
        Parser& p_;
    };

    void skipWs()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }

    bool peekChar(QChar c)
    {
        skipWs();
        return pos_ < s_.size() && s_[pos_] == c;
    }

    // Matches a keyword operator (and, or, div...) not followed by a name char.
    bool keyword(const char* word)
    {
        skipWs();
        const QLatin1String w(word);
        if (s_.mid(pos_, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        const int end = pos_ + static_cast<int>(w.size());
        if (end < s_.size() && isIdentChar(s_[end]))
            return false;
        pos_ = end;
        return true;
    }

    bool symbol(const char* sym)
    {
        skipWs();
        const QLatin1String w(sym);
        if (s_.mid(pos_, w.size()) != w)
            return false;
        pos_ += static_cast<int>(w.size());
        return true;
    }

    NodePtr binary(const QString& op, NodePtr a, NodePtr b)
    {
        return makeNode(ExprNode::Type::Binary, op, {a, b});
    }

    NodePtr relational()
    {
        NodePtr left = additive();
        for (;;) {
            QString op;
            if (symbol("<>"))
                op = QStringLiteral("<>");
            else if (symbol("<="))
                op = QStringLiteral("<=");
            else if (symbol(">="))
                op = QStringLiteral(">=");
            else if (symbol("="))
                op = QStringLiteral("=");
            else if (symbol("<"))
                op = QStringLiteral("<");
            else if (symbol(">"))
                op = QStringLiteral(">");
            else
                return left;
            left = binary(op, left, additive());
        }
    }

    NodePtr additive()
    {
        NodePtr left = multiplicative();
        for (;;) {
            QString op;
            if (symbol("+"))
                op = QStringLiteral("+");
            else if (symbol("-"))
                op = QStringLiteral("-");
            else if (keyword("or"))
                op = QStringLiteral("or");
            else if (keyword("xor"))
                op = QStringLiteral("xor");
            else
                return left;
            left = binary(op, left, multiplicative());
        }
    }

    NodePtr multiplicative()
    {
        NodePtr left = unary();
        for (;;) {
            QString op;
            if (symbol("*"))
                op = QStringLiteral("*");
            else if (symbol("/"))
                op = QStringLiteral("/");
            else if (keyword("div"))
                op = QStringLiteral("div");
            else if (keyword("mod"))
                op = QStringLiteral("mod");
            else if (keyword("and"))
                op = QStringLiteral("and");
            else
                return left;
            left = binary(op, left, unary());
        }
    }

    NodePtr unary()
    {
        if (keyword("not")) {
            DepthGuard g(*this);
            return makeNode(ExprNode::Type::Unary, QStringLiteral("not"), {unary()});
        }
        if (symbol("-")) {
            DepthGuard g(*this);
            return makeNode(ExprNode::Type::Unary, QStringLiteral("-"), {unary()});
        }
        if (symbol("+")) {
            DepthGuard g(*this);
            return unary();
        }
        return primary();
    }

    QString quoted(QChar q)
    {
        // at the opening quote; '' (or "") inside is one quote
        QString out;
        ++pos_;
        for (;;) {
            if (pos_ >= s_.size())
                fail(QStringLiteral("texto sem aspas de fechamento"));
            if (s_[pos_] == q) {
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == q) {
                    out += q;
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return out;
            }
            out += s_[pos_++];
        }
    }

    NodePtr constant(QVariant v)
    {
        auto n = std::make_shared<ExprNode>();
        n->type = ExprNode::Type::Const;
        n->value = std::move(v);
        return n;
    }

    QString identifier()
    {
        const int start = pos_;
        while (pos_ < s_.size() && isIdentChar(s_[pos_]))
            ++pos_;
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char('#'))
            ++pos_; // Page#, TotalPages#, Line#
        return s_.mid(start, pos_ - start);
    }

    // After a name: ."field" or .field makes a dataset field.
    NodePtr nameOrField(const QString& name)
    {
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char('.') && pos_ + 1 < s_.size()) {
            const QChar next = s_[pos_ + 1];
            if (next == QLatin1Char('"')) {
                ++pos_;
                const QString field = quoted(QLatin1Char('"'));
                auto n = std::make_shared<ExprNode>();
                n->type = ExprNode::Type::Field;
                n->name = name;
                n->name2 = field;
                return n;
            }
            if (isIdentStart(next)) {
                ++pos_;
                const QString field = identifier();
                auto n = std::make_shared<ExprNode>();
                n->type = ExprNode::Type::Field;
                n->name = name;
                n->name2 = field;
                return n;
            }
        }
        return makeNode(ExprNode::Type::Name, name);
    }

    NodePtr primary()
    {
        DepthGuard g(*this);
        skipWs();
        if (pos_ >= s_.size())
            fail(QStringLiteral("fim inesperado"));
        const QChar c = s_[pos_];
        if (c.isDigit()) {
            const int start = pos_;
            while (pos_ < s_.size() && s_[pos_].isDigit())
                ++pos_;
            bool isFloat = false;
            if (pos_ + 1 < s_.size() && s_[pos_] == QLatin1Char('.') && s_[pos_ + 1].isDigit()) {
                isFloat = true;
                ++pos_;
                while (pos_ < s_.size() && s_[pos_].isDigit())
                    ++pos_;
            }
            if (pos_ < s_.size() && (s_[pos_] == QLatin1Char('e') || s_[pos_] == QLatin1Char('E'))) {
                int p = pos_ + 1;
                if (p < s_.size() && (s_[p] == QLatin1Char('+') || s_[p] == QLatin1Char('-')))
                    ++p;
                if (p < s_.size() && s_[p].isDigit()) {
                    isFloat = true;
                    pos_ = p;
                    while (pos_ < s_.size() && s_[pos_].isDigit())
                        ++pos_;
                }
            }
            const QString t = s_.mid(start, pos_ - start);
            bool ok = false;
            if (!isFloat) {
                const qlonglong v = t.toLongLong(&ok);
                if (ok)
                    return constant(v);
            }
            return constant(t.toDouble());
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            // 'text', #13 and runs of both joined: 'a'#13#10'b'
            QString out;
            while (pos_ < s_.size() && (s_[pos_] == QLatin1Char('\'') || s_[pos_] == QLatin1Char('#'))) {
                if (s_[pos_] == QLatin1Char('\'')) {
                    out += quoted(QLatin1Char('\''));
                } else {
                    ++pos_;
                    const int start = pos_;
                    while (pos_ < s_.size() && s_[pos_].isDigit())
                        ++pos_;
                    const int code = s_.mid(start, pos_ - start).toInt();
                    if (pos_ == start || code <= 0 || code > 0xFFFF)
                        fail(QStringLiteral("código de caractere inválido"));
                    out += QChar(code);
                }
            }
            return constant(out);
        }
        if (c == QLatin1Char('"'))
            return constant(quoted(QLatin1Char('"')));
        if (c == QLatin1Char('(')) {
            ++pos_;
            NodePtr inner = relational();
            if (!symbol(")"))
                fail(QStringLiteral("falta \")\""));
            return inner;
        }
        if (c == QLatin1Char('[')) {
            ++pos_;
            std::vector<NodePtr> items;
            if (!symbol("]")) {
                do {
                    items.push_back(relational());
                } while (symbol(","));
                if (!symbol("]"))
                    fail(QStringLiteral("falta \"]\""));
            }
            return makeNode(ExprNode::Type::Array, {}, std::move(items));
        }
        if (c == QLatin1Char('<')) {
            // <Dataset."field"> or <Variable>
            ++pos_;
            skipWs();
            if (pos_ >= s_.size() || !isIdentStart(s_[pos_]))
                fail(QStringLiteral("referência inválida"));
            const QString name = identifier();
            NodePtr ref = nameOrField(name);
            if (!symbol(">"))
                fail(QStringLiteral("falta \">\""));
            return ref;
        }
        if (isIdentStart(c)) {
            const QString name = identifier();
            if (name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return constant(true);
            if (name.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return constant(false);
            if (name.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0 ||
                name.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
                return constant(QVariant());
            if (peekChar(QLatin1Char('('))) {
                ++pos_;
                std::vector<NodePtr> args;
                if (!symbol(")")) {
                    do {
                        args.push_back(relational());
                    } while (symbol(","));
                    if (!symbol(")"))
                        fail(QStringLiteral("falta \")\""));
                }
                return makeNode(ExprNode::Type::Call, name, std::move(args));
            }
            return nameOrField(name);
        }
        fail(QStringLiteral("caractere inesperado \"%1\"").arg(c));
    }

    const QString& s_;
    int pos_ = 0;
    int depth_ = 0;
};

[[noreturn]] void evalFail(const QString& why)
{
    throw ExpressionError(why.toStdString());
}

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

bool isIntegral(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

bool isDateLike(const QVariant& v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime ||
           v.typeId() == QMetaType::QTime;
}

double num(const QVariant& v, const char* what)
{
    const auto n = toNumber(v);
    if (!n)
        evalFail(QStringLiteral("valor não numérico em %1: \"%2\"").arg(QLatin1String(what), defaultText(v)));
    return *n;
}

QString text(const QVariant& v)
{
    return defaultText(v);
}

QVariant numberResult(double d)
{
    if (!std::isfinite(d))
        evalFail(QStringLiteral("resultado numérico inválido"));
    return d;
}

int compareValues(const QVariant& a, const QVariant& b)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull) {
        if (aNull && bNull)
            return 0;
        // Null equals the empty text and zero, as the template language treats it.
        const QVariant other = aNull ? b : a;
        const int sign = aNull ? -1 : 1;
        if (isText(other))
            return other.toString().isEmpty() ? 0 : sign;
        if (isNumeric(other))
            return other.toDouble() == 0 ? 0 : (other.toDouble() > 0 ? sign : -sign);
        return sign;
    }
    if (isDateLike(a) || isDateLike(b)) {
        const auto da = toDateTime(a);
        const auto db = toDateTime(b);
        if (da && db)
            return *da < *db ? -1 : (*da > *db ? 1 : 0);
    }
    if (isText(a) && isText(b)) {
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const auto na = toNumber(a);
    const auto nb = toNumber(b);
    if (na && nb)
        return *na < *nb ? -1 : (*na > *nb ? 1 : 0);
    const int c = QString::compare(text(a), text(b), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

class Evaluator
{
public:
    Evaluator(EvalContext& ctx, int variableDepth) : ctx_(ctx), variableDepth_(variableDepth) {}

    QVariant eval(const ExprNode& n, int depth)
    {
        if (depth > kMaxTreeHeight + 1)
            evalFail(QStringLiteral("expressão profunda demais"));
        switch (n.type) {
        case ExprNode::Type::Const:
            return n.value;
        case ExprNode::Type::Field: {
            auto v = ctx_.field(n.name, n.name2);
            if (!v)
                evalFail(QStringLiteral("Campo desconhecido: %1.\"%2\"").arg(n.name, n.name2));
            return *v;
        }
        case ExprNode::Type::Name:
            return name(n.name, depth);
        case ExprNode::Type::Array: {
            QVariantList list;
            for (const auto& k : n.kids)
                list.append(eval(*k, depth + 1));
            return list;
        }
        case ExprNode::Type::Unary: {
            const QVariant v = eval(*n.kids[0], depth + 1);
            if (n.name == QLatin1String("not"))
                return !truthy(v);
            if (isIntegral(v))
                return -v.toLongLong();
            return numberResult(-num(v, "-"));
        }
        case ExprNode::Type::Binary:
            return binary(n, depth);
        case ExprNode::Type::Call:
            return call(n, depth);
        }
        return {};
    }

private:
    QVariant name(const QString& name, int /*depth*/)
    {
        const QString lower = name.toLower();
        if (lower == QLatin1String("now"))
            return ctx_.now();
        auto v = ctx_.variable(name, variableDepth_ + 1);
        if (v)
            return *v;
        if (lower == QLatin1String("date"))
            return ctx_.now().date();
        if (lower == QLatin1String("time"))
            return ctx_.now().time();
        evalFail(QStringLiteral("Nome desconhecido: %1").arg(name));
    }

    QVariant binary(const ExprNode& n, int depth)
    {
        const QString& op = n.name;
        if (op == QLatin1String("and")) {
            const QVariant a = eval(*n.kids[0], depth + 1);
            if (isIntegral(a)) {
                const QVariant b = eval(*n.kids[1], depth + 1);
                if (isIntegral(b))
                    return a.toLongLong() & b.toLongLong();
                return truthy(a) && truthy(b);
            }
            return truthy(a) && truthy(eval(*n.kids[1], depth + 1));
        }
        if (op == QLatin1String("or")) {
            const QVariant a = eval(*n.kids[0], depth + 1);
            if (isIntegral(a)) {
                const QVariant b = eval(*n.kids[1], depth + 1);
                if (isIntegral(b))
                    return a.toLongLong() | b.toLongLong();
                return truthy(a) || truthy(b);
            }
            return truthy(a) || truthy(eval(*n.kids[1], depth + 1));
        }
        const QVariant a = eval(*n.kids[0], depth + 1);
        const QVariant b = eval(*n.kids[1], depth + 1);
        if (op == QLatin1String("xor"))
            return truthy(a) != truthy(b);
        if (op == QLatin1String("="))
            return compareValues(a, b) == 0;
        if (op == QLatin1String("<>"))
            return compareValues(a, b) != 0;
        if (op == QLatin1String("<"))
            return compareValues(a, b) < 0;
        if (op == QLatin1String(">"))
            return compareValues(a, b) > 0;
        if (op == QLatin1String("<="))
            return compareValues(a, b) <= 0;
        if (op == QLatin1String(">="))
            return compareValues(a, b) >= 0;
        if (op == QLatin1String("+")) {
            if (isText(a) || isText(b)) {
                QString out = text(a) + text(b);
                if (out.size() > kMaxExpressionLength * 16)
                    evalFail(QStringLiteral("texto grande demais"));
                return out;
            }
            if (isIntegral(a) && isIntegral(b))
                return a.toLongLong() + b.toLongLong();
            if (isDateLike(a) && !isDateLike(b))
                return toDateTime(a)->addMSecs(static_cast<qint64>(num(b, "+") * 86400000.0));
            return numberResult(num(a, "+") + num(b, "+"));
        }
        if (op == QLatin1String("-")) {
            if (isIntegral(a) && isIntegral(b))
                return a.toLongLong() - b.toLongLong();
            return numberResult(num(a, "-") - num(b, "-"));
        }
        if (op == QLatin1String("*")) {
            if (isIntegral(a) && isIntegral(b))
                return numberResult(static_cast<double>(a.toLongLong()) *
                                    static_cast<double>(b.toLongLong()));
            return numberResult(num(a, "*") * num(b, "*"));
        }
        if (op == QLatin1String("/")) {
            const double d = num(b, "/");
            if (d == 0)
                evalFail(QStringLiteral("divisão por zero"));
            return numberResult(num(a, "/") / d);
        }
        if (op == QLatin1String("div") || op == QLatin1String("mod")) {
            const double x = std::trunc(num(a, "div"));
            const double y = std::trunc(num(b, "div"));
            if (y == 0)
                evalFail(QStringLiteral("divisão por zero"));
            if (std::abs(x) > 9e18 || std::abs(y) > 9e18)
                evalFail(QStringLiteral("número grande demais"));
            const auto xi = static_cast<qlonglong>(x);
            const auto yi = static_cast<qlonglong>(y);
            return op == QLatin1String("div") ? xi / yi : xi % yi;
        }
        evalFail(QStringLiteral("operador desconhecido %1").arg(op));
    }

    void arity(const ExprNode& n, size_t min, size_t max)
    {
        if (n.kids.size() < min || n.kids.size() > max)
            evalFail(QStringLiteral("número de argumentos errado em %1").arg(n.name));
    }

    QVariant arg(const ExprNode& n, size_t i, int depth) { return eval(*n.kids[i], depth + 1); }

    QString bandArg(const ExprNode& n, size_t i)
    {
        if (n.kids.size() <= i)
            return {};
        const auto& k = *n.kids[i];
        if (k.type == ExprNode::Type::Name)
            return k.name;
        if (k.type == ExprNode::Type::Const)
            return k.value.toString();
        evalFail(QStringLiteral("banda inválida em %1").arg(n.name));
    }

    QVariant aggregate(const ExprNode& n, const QString& fn, int depth)
    {
        if (fn == QLatin1String("count")) {
            arity(n, 0, 2);
            qlonglong count = 0;
            if (!ctx_.forEachAggregateRow(bandArg(n, 0), [&] { ++count; }))
                evalFail(QStringLiteral("Banda desconhecida em COUNT: %1").arg(bandArg(n, 0)));
            return count;
        }
        arity(n, 1, 3);
        double sum = 0;
        double best = 0;
        qlonglong count = 0;
        bool allIntegral = true;
        QVariant bestValue;
        const bool ok = ctx_.forEachAggregateRow(bandArg(n, 1), [&] {
            const QVariant v = arg(n, 0, depth);
            if (!v.isValid() || v.isNull())
                return;
            if (fn == QLatin1String("min") || fn == QLatin1String("max")) {
                if (!bestValue.isValid() || (fn == QLatin1String("min") ? compareValues(v, bestValue) < 0
                                                                        : compareValues(v, bestValue) > 0))
                    bestValue = v;
                return;
            }
            allIntegral = allIntegral && isIntegral(v);
            sum += num(v, "SUM");
            ++count;
        });
        if (!ok)
            evalFail(QStringLiteral("Banda desconhecida em %1: %2").arg(n.name, bandArg(n, 1)));
        (void)best;
        if (fn == QLatin1String("min") || fn == QLatin1String("max"))
            return bestValue;
        if (fn == QLatin1String("avg"))
            return count == 0 ? QVariant(0.0) : numberResult(sum / static_cast<double>(count));
        if (allIntegral && std::abs(sum) < 9e15)
            return static_cast<qlonglong>(sum);
        return numberResult(sum);
    }

    QVariant call(const ExprNode& n, int depth)
    {
        const QString fn = n.name.toLower();
        if (fn == QLatin1String("sum") || fn == QLatin1String("count") || fn == QLatin1String("min") ||
            fn == QLatin1String("max") || fn == QLatin1String("avg"))
            return aggregate(n, fn, depth);
        if (fn == QLatin1String("iif")) {
            arity(n, 3, 3);
            return truthy(arg(n, 0, depth)) ? arg(n, 1, depth) : arg(n, 2, depth);
        }
        if (fn == QLatin1String("formatfloat")) {
            arity(n, 2, 2);
            return formatFloat(text(arg(n, 0, depth)), num(arg(n, 1, depth), "FormatFloat"));
        }
        if (fn == QLatin1String("formatdatetime")) {
            arity(n, 2, 2);
            const QVariant v = arg(n, 1, depth);
            if (!v.isValid() || v.isNull() || (isText(v) && v.toString().trimmed().isEmpty()))
                return QString();
            const auto dt = toDateTime(v);
            if (!dt)
                evalFail(QStringLiteral("data inválida em FormatDateTime: \"%1\"").arg(text(v)));
            return formatDateTime(text(arg(n, 0, depth)), *dt);
        }
        if (fn == QLatin1String("format")) {
            arity(n, 2, 2);
            const QVariant values = arg(n, 1, depth);
            QVariantList list =
                values.typeId() == QMetaType::QVariantList ? values.toList() : QVariantList{values};
            try {
                return formatValues(text(arg(n, 0, depth)), list);
            } catch (const std::invalid_argument& e) {
                evalFail(QStringLiteral("Format: %1").arg(QString::fromUtf8(e.what())));
            }
        }
        if (fn == QLatin1String("copy")) {
            arity(n, 2, 3);
            const QString s = text(arg(n, 0, depth));
            const auto index = static_cast<qlonglong>(num(arg(n, 1, depth), "Copy"));
            const auto count = n.kids.size() > 2 ? static_cast<qlonglong>(num(arg(n, 2, depth), "Copy"))
                                                 : static_cast<qlonglong>(s.size());
            const qlonglong start = std::max<qlonglong>(index, 1) - 1;
            if (count <= 0 || start >= s.size())
                return QString();
            return s.mid(static_cast<qsizetype>(start),
                         static_cast<qsizetype>(std::min<qlonglong>(count, s.size())));
        }
        if (fn == QLatin1String("length")) {
            arity(n, 1, 1);
            const QVariant v = arg(n, 0, depth);
            if (v.typeId() == QMetaType::QVariantList)
                return static_cast<qlonglong>(v.toList().size());
            return static_cast<qlonglong>(text(v).size());
        }
        if (fn == QLatin1String("trim")) {
            arity(n, 1, 1);
            return text(arg(n, 0, depth)).trimmed();
        }
        if (fn == QLatin1String("uppercase")) {
            arity(n, 1, 1);
            return text(arg(n, 0, depth)).toUpper();
        }
        if (fn == QLatin1String("lowercase")) {
            arity(n, 1, 1);
            return text(arg(n, 0, depth)).toLower();
        }
        if (fn == QLatin1String("pos")) {
            arity(n, 2, 2);
            return static_cast<qlonglong>(text(arg(n, 1, depth)).indexOf(text(arg(n, 0, depth))) + 1);
        }
        if (fn == QLatin1String("strtoint")) {
            arity(n, 1, 1);
            const QVariant v = arg(n, 0, depth);
            bool ok = false;
            const qlonglong i = text(v).trimmed().toLongLong(&ok);
            if (!ok)
                evalFail(QStringLiteral("\"%1\" não é um número inteiro").arg(text(v)));
            return i;
        }
        if (fn == QLatin1String("strtofloat")) {
            arity(n, 1, 1);
            const QVariant v = arg(n, 0, depth);
            const auto d = toNumber(isText(v) ? v : QVariant(text(v)));
            if (!d)
                evalFail(QStringLiteral("\"%1\" não é um número").arg(text(v)));
            return *d;
        }
        if (fn == QLatin1String("inttostr")) {
            arity(n, 1, 1);
            const double d = num(arg(n, 0, depth), "IntToStr");
            if (std::abs(d) > 9e18)
                evalFail(QStringLiteral("número grande demais"));
            return QString::number(static_cast<qlonglong>(std::trunc(d)));
        }
        if (fn == QLatin1String("floattostr")) {
            arity(n, 1, 1);
            return floatToStr(num(arg(n, 0, depth), "FloatToStr"));
        }
        if (fn == QLatin1String("datetostr")) {
            arity(n, 1, 1);
            const QVariant v = arg(n, 0, depth);
            const auto dt = toDateTime(v);
            if (!dt)
                evalFail(QStringLiteral("data inválida em DateToStr: \"%1\"").arg(text(v)));
            return dt->date().toString(QStringLiteral("dd/MM/yyyy"));
        }
        if (fn == QLatin1String("date")) {
            arity(n, 0, 0);
            return ctx_.now().date();
        }
        if (fn == QLatin1String("time")) {
            arity(n, 0, 0);
            return ctx_.now().time();
        }
        if (fn == QLatin1String("now")) {
            arity(n, 0, 0);
            return ctx_.now();
        }
        if (fn == QLatin1String("round") || fn == QLatin1String("trunc")) {
            arity(n, 1, 1);
            const double d = num(arg(n, 0, depth), "Round");
            // Round halves to the even neighbour, as the template language does.
            const double r = fn == QLatin1String("round") ? std::nearbyint(d) : std::trunc(d);
            if (std::abs(r) > 9e18)
                evalFail(QStringLiteral("número grande demais"));
            return static_cast<qlonglong>(r);
        }
        if (fn == QLatin1String("abs")) {
            arity(n, 1, 1);
            const QVariant v = arg(n, 0, depth);
            if (isIntegral(v))
                return std::llabs(v.toLongLong());
            return std::abs(num(v, "Abs"));
        }
        evalFail(QStringLiteral("Função desconhecida: %1").arg(n.name));
    }

    EvalContext& ctx_;
    int variableDepth_ = 0;
};

} // namespace

bool truthy(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumeric(value))
        return value.toDouble() != 0;
    if (isText(value)) {
        const QString t = value.toString().trimmed();
        return t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1");
    }
    return false;
}

Expression Expression::parse(const QString& text)
{
    if (text.size() > kMaxExpressionLength)
        throw ExpressionError("Expressão longa demais.");
    Expression e;
    if (text.trimmed().isEmpty())
        return e;
    Parser p(text);
    e.root_ = p.parseAll();
    return e;
}

QVariant Expression::evaluate(EvalContext& context, int depth) const
{
    if (!root_)
        return QString();
    if (depth > kMaxExpressionDepth)
        throw ExpressionError("Expressão profunda demais (variáveis encadeadas).");
    Evaluator ev(context, depth);
    return ev.eval(*root_, 0);
}

std::optional<std::pair<QString, QString>> Expression::singleField() const
{
    if (root_ && root_->type == ExprNode::Type::Field)
        return std::make_pair(root_->name, root_->name2);
    return std::nullopt;
}

std::vector<TextPart> splitTemplateText(const QString& text, const QString& open, const QString& close)
{
    std::vector<TextPart> parts;
    QString literal;
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n) {
        if (text.mid(i, open.size()) != open) {
            literal += text[i++];
            continue;
        }
        // Find the matching close, skipping quoted strings and nested brackets.
        int j = i + static_cast<int>(open.size());
        int nest = 0;
        QChar quote;
        int end = -1;
        while (j < n) {
            const QChar c = text[j];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                ++j;
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
                ++j;
                continue;
            }
            if (nest == 0 && text.mid(j, close.size()) == close) {
                end = j;
                break;
            }
            if (text.mid(j, open.size()) == open && open == QLatin1String("["))
                ++nest;
            else if (c == QLatin1Char(']') && nest > 0 && close == QLatin1String("]"))
                --nest;
            ++j;
        }
        if (end < 0) {
            literal += text.mid(i);
            break;
        }
        if (!literal.isEmpty()) {
            parts.push_back({literal, {}, false});
            literal.clear();
        }
        parts.push_back({{}, text.mid(i + open.size(), end - i - open.size()), true});
        i = end + static_cast<int>(close.size());
    }
    if (!literal.isEmpty())
        parts.push_back({literal, {}, false});
    return parts;
}

} // namespace zk::report
