/*
 * Evaluates the template language's expressions. Expression::parse builds a tree with
 * parseExpressionTree; evaluate runs an Evaluator over it, which asks the EvalContext for fields,
 * variables, the current time and the rows of an aggregate's band. Integer QVariants stay 64-bit,
 * with checked addition, subtraction and negation; other numbers go through finite doubles. Every
 * failure throws ExpressionError through evalFail, and splitTemplateText cuts a text into literal
 * parts and the expressions between delimiters.
 */
#include "report/expression.h"

#include "report/expressionparser.h"
#include "report/formatting.h"

#include <cmath>
#include <limits>

namespace zk::report {

namespace {

// Every evaluation failure passes through here, converting the message to std::string for the
// exception.
[[noreturn]] void evalFail(const QString& why)
{
    throw ExpressionError(why.toStdString());
}

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

// Only these types take the integer paths; a Bool, or a double holding a whole number, uses double
// arithmetic.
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
    // A value toNumber cannot convert, or NaN or infinity, throws with the operator or function
    // named by what.
    if (!n || !std::isfinite(*n))
        evalFail(QStringLiteral("valor não numérico em %1: \"%2\"").arg(QLatin1String(what), defaultText(v)));
    return *n;
}

// Whole number of a finite double, clamped so the conversion is defined.
qlonglong clampedInt(double d)
{
    // Truncated, then clamped to ±9e18, inside qlonglong's range, so the cast is defined:
    // Copy('abc', 1e30) starts at index 9e18.
    return static_cast<qlonglong>(std::clamp(std::trunc(d), -9e18, 9e18));
}

// 64-bit integer arithmetic, checked: a result out of range is an invalid
// value of the template language (the part prints empty and is noted), never
// a wrapped number.
[[noreturn]] void outOfRange()
{
    evalFail(QStringLiteral("resultado fora do intervalo dos números inteiros"));
}

qlonglong checkedAdd(qlonglong a, qlonglong b)
{
    qlonglong r = 0;
    // The GCC/Clang builtin returns true on overflow; the wrapped result left in r is discarded,
    // so LLONG_MAX + 1 throws.
    if (__builtin_add_overflow(a, b, &r))
        outOfRange();
    return r;
}

qlonglong checkedSub(qlonglong a, qlonglong b)
{
    qlonglong r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        outOfRange();
    return r;
}

qlonglong checkedNeg(qlonglong a)
{
    // Negating LLONG_MIN overflows 0 - a and is refused.
    return checkedSub(0, a);
}

// A finite double as a 64-bit integer (truncated), or out of range. 2^63 is
// exact as a double; everything below it in magnitude converts.
qlonglong checkedInt(double d)
{
    // The accepted range is [-2^63, 2^63), exactly qlonglong's.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(d) || d >= kLimit || d < -kLimit)
        outOfRange();
    return static_cast<qlonglong>(d);
}

QString text(const QVariant& v)
{
    return defaultText(v);
}

// A date moved by a number of days (fractions are times of day). Beyond
// the years a date can hold the result is out of range.
QDateTime addDays(const QDateTime& from, double days)
{
    constexpr double kMaxDays = 3.6e6; // about 9,800 years
    if (!std::isfinite(days) || std::abs(days) > kMaxDays)
        outOfRange();
    // Days become milliseconds, rounded: 1.5 days adds 129,600,000 ms, 36 hours. A result
    // QDateTime cannot hold is refused.
    const QDateTime out = from.addMSecs(checkedInt(std::round(days * 86400000.0)));
    if (!out.isValid())
        outOfRange();
    return out;
}

QVariant numberResult(double d)
{
    // A NaN or infinite result is an error, so 1e308 * 10 never prints as infinity.
    if (!std::isfinite(d))
        evalFail(QStringLiteral("resultado numérico inválido"));
    return d;
}

// Returns -1, 0 or 1. Rules in order: nulls; dates when both convert; two texts; two numbers; else
// the default texts.
int compareValues(const QVariant& a, const QVariant& b)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull) {
        if (aNull && bNull)
            return 0;
        // Null equals the empty text and zero, as the template language treats it.
        const QVariant other = aNull ? b : a;
        // Null sorts as zero: null vs 5 gives -1, null vs -5 gives 1, null vs "" gives 0, null vs
        // "x" gives -1; against any other kind null sorts first.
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
        // When either side does not convert to a date, the later rules decide.
        if (da && db)
            return *da < *db ? -1 : (*da > *db ? 1 : 0);
    }
    if (isText(a) && isText(b)) {
        // Case-sensitive, by UTF-16 code units.
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const auto na = toNumber(a);
    const auto nb = toNumber(b);
    if (na && nb)
        return *na < *nb ? -1 : (*na > *nb ? 1 : 0);
    // Mixed kinds that are not both numbers compare as text: "abc" against 5 compares "abc" with
    // "5".
    const int c = QString::compare(text(a), text(b), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// One per evaluate call; it keeps the context and the variable nesting depth that evaluate was
// given.
class Evaluator
{
public:
    Evaluator(EvalContext& ctx, int variableDepth) : ctx_(ctx), variableDepth_(variableDepth) {}

    QVariant eval(const ExprNode& n, int depth)
    {
        // A node deeper than kMaxTreeHeight + 1 below the root stops evaluation with an error
        // instead of recursing further.
        if (depth > kMaxTreeHeight + 1)
            evalFail(QStringLiteral("expressão profunda demais"));
        switch (n.type) {
        case ExprNode::Type::Const:
            return n.value;
        case ExprNode::Type::Field: {
            auto v = ctx_.field(n.name, n.name2);
            // An empty optional means the context has no such field, an error naming dataset and
            // field.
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
            // "not" works on truthiness; unary minus negates integers with overflow checked and
            // everything else as a double.
            if (n.name == QLatin1String("not"))
                return !truthy(v);
            if (isIntegral(v))
                return checkedNeg(v.toLongLong());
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
        // Now is checked before variables, so a variable named Now is never read; Date and Time
        // yield to variables of those names.
        if (lower == QLatin1String("now"))
            return ctx_.now();
        // Variables are evaluated one level deeper, so a chain of variables naming one another
        // stops at kMaxExpressionDepth in Expression::evaluate.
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
        // Two integers combine bitwise (6 and 3 is 2); otherwise the result is logical. With an
        // integer on the left the right side is always evaluated.
        if (op == QLatin1String("and")) {
            const QVariant a = eval(*n.kids[0], depth + 1);
            if (isIntegral(a)) {
                const QVariant b = eval(*n.kids[1], depth + 1);
                if (isIntegral(b))
                    return a.toLongLong() & b.toLongLong();
                return truthy(a) && truthy(b);
            }
            // The right side is evaluated only when the left is true, so its errors cannot arise
            // otherwise; "or" below mirrors this.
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
        // From here on both sides are always evaluated, left first.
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
            // Any text makes + concatenate default texts: 'N' + 5 gives "N5", refused beyond 16
            // times kMaxExpressionLength.
            if (isText(a) || isText(b)) {
                QString out = text(a) + text(b);
                if (out.size() > kMaxExpressionLength * 16)
                    evalFail(QStringLiteral("texto grande demais"));
                return out;
            }
            if (isIntegral(a) && isIntegral(b))
                return checkedAdd(a.toLongLong(), b.toLongLong());
            // A date plus a number moves it by days: date + 1.5 moves it 36 hours.
            if (isDateLike(a) && !isDateLike(b))
                return addDays(*toDateTime(a), num(b, "+"));
            return numberResult(num(a, "+") + num(b, "+"));
        }
        if (op == QLatin1String("-")) {
            if (isIntegral(a) && isIntegral(b))
                return checkedSub(a.toLongLong(), b.toLongLong());
            return numberResult(num(a, "-") - num(b, "-"));
        }
        if (op == QLatin1String("*")) {
            // The product of two integers is returned as a double, so 3 * 4 gives 12.0; a product
            // beyond double range is refused by numberResult.
            if (isIntegral(a) && isIntegral(b))
                return numberResult(static_cast<double>(a.toLongLong()) *
                                    static_cast<double>(b.toLongLong()));
            return numberResult(num(a, "*") * num(b, "*"));
        }
        if (op == QLatin1String("/")) {
            // Division is always in doubles: 7 / 2 gives 3.5.
            const double d = num(b, "/");
            if (d == 0)
                evalFail(QStringLiteral("divisão por zero"));
            return numberResult(num(a, "/") / d);
        }
        if (op == QLatin1String("div") || op == QLatin1String("mod")) {
            // Both operands are truncated: 7.9 div 2.1 is 7 div 2, 3. mod takes the dividend's
            // sign, so -7 mod 2 is -1. Errors from either name "div".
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
        // Bounds are inclusive.
        if (n.kids.size() < min || n.kids.size() > max)
            evalFail(QStringLiteral("número de argumentos errado em %1").arg(n.name));
    }

    QVariant arg(const ExprNode& n, size_t i, int depth) { return eval(*n.kids[i], depth + 1); }

    // The band argument is read from the tree, not evaluated: a bare name or a constant gives its
    // text, and an absent one gives empty text, passed to forEachAggregateRow as it is.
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
            // forEachAggregateRow runs the callback once per row of the band and returns false
            // when the band is unknown.
            if (!ctx_.forEachAggregateRow(bandArg(n, 0), [&] { ++count; }))
                evalFail(QStringLiteral("Banda desconhecida em COUNT: %1").arg(bandArg(n, 0)));
            return count;
        }
        // The first argument is evaluated once per row; the second, when given, names the band; a
        // third is accepted but not read here.
        arity(n, 1, 3);
        double sum = 0;
        qlonglong count = 0;
        bool allIntegral = true;
        QVariant bestValue;
        const bool ok = ctx_.forEachAggregateRow(bandArg(n, 1), [&] {
            const QVariant v = arg(n, 0, depth);
            // Null rows are skipped, so AVG over 2, null and 4 is (2 + 4) / 2 = 3.
            if (!v.isValid() || v.isNull())
                return;
            if (fn == QLatin1String("min") || fn == QLatin1String("max")) {
                // Keeps the first of equal values; with no non-null row the result is an invalid
                // QVariant.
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
        if (fn == QLatin1String("min") || fn == QLatin1String("max"))
            return bestValue;
        if (fn == QLatin1String("avg"))
            return count == 0 ? QVariant(0.0) : numberResult(sum / static_cast<double>(count));
        // Integers only, and under 9e15 in magnitude, just below 2^53, where a double still holds
        // every integer exactly: the sum comes back as an integer.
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
            // Only the chosen branch is evaluated, so the other one's errors never arise.
            return truthy(arg(n, 0, depth)) ? arg(n, 1, depth) : arg(n, 2, depth);
        }
        if (fn == QLatin1String("formatfloat")) {
            arity(n, 2, 2);
            return formatFloat(text(arg(n, 0, depth)), num(arg(n, 1, depth), "FormatFloat"));
        }
        if (fn == QLatin1String("formatdatetime")) {
            arity(n, 2, 2);
            const QVariant v = arg(n, 1, depth);
            // A null or blank date gives empty text rather than an error.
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
            // An array argument supplies several values; any other value is wrapped as the only
            // one.
            QVariantList list =
                values.typeId() == QMetaType::QVariantList ? values.toList() : QVariantList{values};
            try {
                return formatValues(text(arg(n, 0, depth)), list);
            } catch (const std::invalid_argument& e) {
                // evalFail never returns, so no fall-through into the next function.
                evalFail(QStringLiteral("Format: %1").arg(QString::fromUtf8(e.what())));
            }
        }
        if (fn == QLatin1String("copy")) {
            arity(n, 2, 3);
            const QString s = text(arg(n, 0, depth));
            // Copy is 1-based: Copy('abcdef', 2, 3) starts at offset 1 and gives "bcd"; an index
            // below 1 starts at the first character, and a missing count takes the whole text.
            const auto index = clampedInt(num(arg(n, 1, depth), "Copy"));
            const auto count = n.kids.size() > 2 ? clampedInt(num(arg(n, 2, depth), "Copy"))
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
            // A list gives its element count; anything else the length of its text.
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
            // Pos(sub, s) is 1-based and gives 0 when sub is absent, since indexOf's -1 plus 1 is
            // 0.
            return static_cast<qlonglong>(text(arg(n, 1, depth)).indexOf(text(arg(n, 0, depth))) + 1);
        }
        if (fn == QLatin1String("strtoint")) {
            arity(n, 1, 1);
            const QVariant v = arg(n, 0, depth);
            bool ok = false;
            // Only a whole number parses: "12.5" is an error.
            const qlonglong i = text(v).trimmed().toLongLong(&ok);
            if (!ok)
                evalFail(QStringLiteral("\"%1\" não é um número inteiro").arg(text(v)));
            return i;
        }
        if (fn == QLatin1String("strtofloat")) {
            arity(n, 1, 1);
            const QVariant v = arg(n, 0, depth);
            // A non-text value is turned into its text first and then parsed.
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
            // Truncates: IntToStr(2.9) gives "2".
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
            // Always in dd/MM/yyyy form.
            return dt->date().toString(QStringLiteral("dd/MM/yyyy"));
        }
        // The called forms Date(), Time() and Now() take no arguments; bare names go through
        // name() instead.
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
            if (isIntegral(v)) {
                const qlonglong i = v.toLongLong();
                // Abs of LLONG_MIN is refused by checkedNeg.
                return i < 0 ? checkedNeg(i) : i;
            }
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
    // Null is false; a bool is itself; a number is true when nonzero; text is true only as "True"
    // in any case or "1", after trimming, so "yes" is false; dates, lists and other kinds are
    // false.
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
    // The length is checked before parsing; blank text gives an Expression with no tree, which
    // evaluates to empty text.
    if (text.size() > kMaxExpressionLength)
        throw ExpressionError("Expressão longa demais.");
    Expression e;
    if (text.trimmed().isEmpty())
        return e;
    e.root_ = parseExpressionTree(text);
    return e;
}

QVariant Expression::evaluate(EvalContext& context, int depth) const
{
    if (!root_)
        return QString();
    // depth here is the nesting of variables passed in by callers, not the height of the tree.
    if (depth > kMaxExpressionDepth)
        throw ExpressionError("Expressão profunda demais (variáveis encadeadas).");
    Evaluator ev(context, depth);
    return ev.eval(*root_, 0);
}

std::optional<std::pair<QString, QString>> Expression::singleField() const
{
    // Set only when the whole expression is one field reference, so a caller can bind to that
    // field, for example to use its display pattern.
    if (root_ && root_->type == ExprNode::Type::Field)
        return std::make_pair(root_->name, root_->name2);
    return std::nullopt;
}

// With "[" and "]", "Total: [SUM(x)] un" gives the literal "Total: ", the expression "SUM(x)" and
// the literal " un"; an opener with no close makes the rest of the text literal.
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
            // Inside quotes every character is skipped until the same quote character returns.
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
            // Nesting is counted only with single-bracket delimiters, so "[a[1]]" yields the
            // expression "a[1]".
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
        // An expression part holds the text between the delimiters, without them; scanning resumes
        // after the close.
        parts.push_back({{}, text.mid(i + open.size(), end - i - open.size()), true});
        i = end + static_cast<int>(close.size());
    }
    if (!literal.isEmpty())
        parts.push_back({literal, {}, false});
    return parts;
}

} // namespace zk::report
