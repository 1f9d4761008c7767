/*
 * Turns template expression text into an immutable tree of ExprNode values by recursive descent,
 * from comparisons at the lowest precedence through additive and multiplicative operators, prefix
 * operators and finally literals, references, arrays and calls. Parser keeps one cursor into the
 * text and moves it forward only; each grammar method skips leading whitespace through skipWs,
 * peekChar, symbol or keyword before matching. Two separate limits bound the result: DepthGuard
 * caps recursion in unary and primary, while makeNode rejects any node whose subtree height
 * exceeds kMaxTreeHeight. Left-assoc operator chains like 1+1+1 add no recursion depth, so only
 * the height check catches them. Every failure throws ExpressionError and leaves no partial tree.
 */
#include "report/expressionparser.h"

namespace zk::report {
namespace {

using NodePtr = std::shared_ptr<const ExprNode>;

// Each node's height is one more than its tallest child, so checking here on every operator, unary
// and call node limits the whole tree as it is built bottom-up. Leaves made by constant() or
// nameOrField keep the default height and skip this check.
NodePtr makeNode(ExprNode::Type type, QString name = {}, std::vector<NodePtr> kids = {})
{
    auto n = std::make_shared<ExprNode>();
    n->type = type;
    n->name = std::move(name);
    for (const auto& k : kids)
        n->height = std::max(n->height, k->height + 1);
    if (n->height > kMaxTreeHeight)
        throw ExpressionError("Expressão inválida (longa ou aninhada demais).");
    // The kids are moved only after the height check, so a throw leaves the caller's vector of
    // children intact.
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

// Holds a reference to the caller's text, so a Parser must not outlive the string passed to it;
// parseExpressionTree keeps the text alive for the whole parse.
class Parser
{
public:
    explicit Parser(const QString& text) : s_(text) {}

    NodePtr parseAll()
    {
        NodePtr n = relational();
        skipWs();
        // Whatever relational() left unread is an error, so "1 2" fails at "2". Empty or all-space
        // text fails earlier, in primary, with "fim inesperado".
        if (pos_ < s_.size())
            fail(QStringLiteral("texto inesperado \"%1\"").arg(s_.mid(pos_, 20)));
        return n;
    }

private:
    [[noreturn]] void fail(const QString& why) const
    {
        // The message quotes at most the first 200 characters of the expression, so long inputs
        // give a bounded error text.
        throw ExpressionError(
            QStringLiteral("Expressão inválida (%1): %2").arg(why, s_.left(200)).toStdString());
    }

    struct DepthGuard
    {
        explicit DepthGuard(Parser& p) : p_(p)
        {
            // The counter is incremented before the check and the destructor decrements it even
            // when fail throws, so depth_ is back to its old value on every exit path.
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
        // Matching is case-insensitive, so "AND", "And" and "and" are the same operator.
        if (s_.mid(pos_, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        const int end = pos_ + static_cast<int>(w.size());
        // A name character right after the word rejects the match, so "order" or "andy" stay
        // identifiers and are not read as or/and.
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

    // Comparisons bind loosest and chain left to right: a < b < c becomes (a < b) < c. Because
    // or/and sit at the additive and multiplicative levels, x = 1 or y = 2 parses as x = (1 or y)
    // = 2; comparisons inside logic need brackets.
    NodePtr relational()
    {
        NodePtr left = additive();
        for (;;) {
            QString op;
            // The two-character operators must be tried before "<", ">" and "=", or "<=" would
            // match as "<" and leave "=" to be parsed as a stray operand.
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

    // Prefix operators nest right to left and each level costs one DepthGuard step, so a run of
    // more than kMaxExpressionDepth "not" or "-" prefixes fails.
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
        // Unary plus builds no node; "+x" yields exactly the tree of "x". A negative literal like
        // -5 is a "-" Unary node over the constant 5, not a negative constant.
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
                // A doubled quote stands for one quote and does not close the string: 'it''s'
                // yields it's. Running out of text before a single closing quote fails.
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
        // Only one trailing '#' is taken and only after the name characters, so "Page#" is one
        // name while "Page ##" is not.
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char('#'))
            ++pos_; // Page#, TotalPages#, Line#
        return s_.mid(start, pos_ - start);
    }

    // After a name: ."field" or .field makes a dataset field.
    NodePtr nameOrField(const QString& name)
    {
        // The dot is read at the current position without skipping spaces, yet after a bare name
        // primary() has already skipped spaces through peekChar, so "Orders .Total" is still a
        // field there but "<Orders .Total>" is not.
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char('.') && pos_ + 1 < s_.size()) {
            const QChar next = s_[pos_ + 1];
            // A quoted field name may hold spaces or other characters, as in Orders."Unit Price";
            // an unquoted one is read by identifier and may end in '#'.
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
        // The guard covers every primary, so each bracket, array or call argument nested inside
        // another counts one level toward kMaxExpressionDepth.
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
            // A fraction needs a digit after the dot, so "2.5" is one number while in "2." the dot
            // is left unread and parseAll then rejects it.
            if (pos_ + 1 < s_.size() && s_[pos_] == QLatin1Char('.') && s_[pos_ + 1].isDigit()) {
                isFloat = true;
                ++pos_;
                while (pos_ < s_.size() && s_[pos_].isDigit())
                    ++pos_;
            }
            // The exponent is taken only when digits follow the optional sign; in "2e" or "2e+"
            // the 'e' is left for the next token.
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
                // A digit string that does not fit a qlonglong falls through to double, so
                // 99999999999999999999 becomes the double 1e20 instead of failing.
                const qlonglong v = t.toLongLong(&ok);
                if (ok)
                    return constant(v);
            }
            return constant(t.toDouble());
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            // 'text', #13 and runs of both joined: 'a'#13#10'b'
            QString out;
            // Quoted pieces and #code pieces join with no spaces between them: 'a'#13#10'b' yields
            // a, the characters with codes 13 and 10, then b, as one string constant.
            while (pos_ < s_.size() && (s_[pos_] == QLatin1Char('\'') || s_[pos_] == QLatin1Char('#'))) {
                if (s_[pos_] == QLatin1Char('\'')) {
                    out += quoted(QLatin1Char('\''));
                } else {
                    ++pos_;
                    const int start = pos_;
                    while (pos_ < s_.size() && s_[pos_].isDigit())
                        ++pos_;
                    const int code = s_.mid(start, pos_ - start).toInt();
                    // A '#' with no digits, a code of zero, or one above 0xFFFF fails; #65 gives
                    // "A".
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
            // Brackets build no node of their own, so they add recursion depth but no tree height.
            return inner;
        }
        if (c == QLatin1Char('[')) {
            ++pos_;
            std::vector<NodePtr> items;
            // An empty list "[]" is allowed; a trailing comma such as "[1,]" fails because an
            // operand must follow every comma.
            if (!symbol("]")) {
                do {
                    items.push_back(relational());
                } while (symbol(","));
                if (!symbol("]"))
                    fail(QStringLiteral("falta \"]\""));
            }
            return makeNode(ExprNode::Type::Array, {}, std::move(items));
        }
        // A '<' here starts a bracketed reference because no operand precedes it; a '<' after an
        // operand is taken by relational() as a comparison.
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
            // True, False, nil and Null are checked before any call or field lookup and match in
            // any case, so a bare name spelled this way is always a literal; the bracketed form
            // <True> skips this check and yields a Name node.
            if (name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return constant(true);
            if (name.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return constant(false);
            if (name.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0 ||
                name.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
                return constant(QVariant());
            // A name followed by '(', even after spaces, is a call; function names and argument
            // counts are not checked while parsing, so "Foo(1)" parses and any error comes only at
            // evaluation.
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
        // Any other character, such as '@' or a lone ')', ends the parse here.
        fail(QStringLiteral("caractere inesperado \"%1\"").arg(c));
    }

    const QString& s_;
    int pos_ = 0;
    // Counts the DepthGuard levels currently open; it is back at zero after any parse, whether it
    // succeeds or throws.
    int depth_ = 0;
};

} // namespace

// A fresh Parser per call starts at position 0 and depth 0, so separate parses share no state.
ExprNodePtr parseExpressionTree(const QString& text)
{
    Parser p(text);
    return p.parseAll();
}

} // namespace zk::report
