/*
 * Matches JSON records against a small SQL-like where text. The constructor tokenizes the text,
 * and a recursive-descent Parser builds a tree of Node objects from the tokens. For each record,
 * matches walks that tree, reads members as text through memberText and compares them with
 * foldAccents applied to both sides. The grammar has and, or, parentheses, "column = literal" and
 * "column is [not] null", and and binds tighter than or. Malformed text throws
 * std::invalid_argument from the constructor.
 */
#include "where_filter.h"

#include <cctype>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zk::fake {

// Gives a member as the text that a where literal is compared with. Integers go through to_string,
// so both 5 and "5" match "= 5". Booleans become "true" or "false", and anything else goes through
// dump. A missing member and JSON null both give nothing, which IsNull reads as null and which
// Equal never matches.
std::optional<std::string> memberText(const nlohmann::ordered_json& record, const std::string& name)
{
    if (!record.is_object())
        return std::nullopt;
    auto it = record.find(name);
    if (it == record.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return it->get<std::string>();
    if (it->is_number_integer())
        return std::to_string(it->get<long long>());
    if (it->is_boolean())
        return it->get<bool>() ? "true" : "false";
    return it->dump();
}

// The service's text comparison ignores accents: "orcamento" finds the stored
// "orçamento". Folds the accented letters of Latin-1 (two-byte UTF-8) to
// their plain letter.
std::string foldAccents(const std::string& text)
{
    // U+00C0 to U+00FF, by the second byte of their UTF-8 form (0x80 to 0xBF).
    static const char kPlain[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTs"
                                 "aaaaaaaceeeeiiiidnooooo/ouuuuyty";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // Only a 0xC3 lead byte followed by a continuation byte is folded, to the single letter
        // kPlain holds at next - 0x80. Other bytes are copied as they are, including other
        // multi-byte sequences and a 0xC3 at the end of the text. Letter case is kept.
        if (c == 0xC3 && next >= 0x80 && next <= 0xBF) {
            out += kPlain[next - 0x80];
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

struct WhereFilter::Node
{
    enum Kind
    {
        And,
        Or,
        Equal,
        IsNull,
        IsNotNull,
        // True is the default kind and the one a blank where text gets, and it matches every
        // record. left and right are set only for And and Or, while column and literal are set
        // only for the leaf kinds.
        True
    } kind = True;
    std::unique_ptr<Node> left, right;
    std::string column;
    std::optional<std::string> literal;

    bool eval(const nlohmann::ordered_json& record) const
    {
        switch (kind) {
        case And:
            return left->eval(record) && right->eval(record);
        case Or:
            return left->eval(record) || right->eval(record);
        case IsNull:
            return !memberText(record, column).has_value();
        case IsNotNull:
            return memberText(record, column).has_value();
        case Equal: {
            auto value = memberText(record, column);
            // Equality ignores accents but not case, and a literal the parser left empty never
            // matches.
            return value && literal && foldAccents(*value) == foldAccents(*literal);
        }
        case True:
            return true;
        }
        return false;
    }
};

namespace {

struct Token
{
    enum Kind
    {
        Word,
        Text,
        Symbol,
        End
    } kind;
    std::string text;
};

std::vector<Token> tokenize(const std::string& s)
{
    std::vector<Token> out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (c == '(' || c == ')' || c == '=') {
            out.push_back({Token::Symbol, std::string(1, static_cast<char>(c))});
            ++i;
        } else if (c == '\'') {
            std::string text;
            ++i;
            while (true) {
                if (i >= s.size())
                    throw std::invalid_argument("unterminated text in where");
                if (s[i] == '\'') {
                    // Two quotes in a row inside quoted text stand for one quote, so 'd''agua'
                    // gives d'agua.
                    if (i + 1 < s.size() && s[i + 1] == '\'') {
                        text += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += s[i++];
            }
            out.push_back({Token::Text, text});
        } else if (std::isalnum(c) || c == '_' || c == '.' || c == '-') {
            size_t start = i;
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' ||
                                    s[i] == '.' || s[i] == '-'))
                ++i;
            out.push_back({Token::Word, s.substr(start, i - start)});
        } else {
            throw std::invalid_argument(std::string("unexpected character in where: ") + s[i]);
        }
    }
    // The closing End token lets the parser peek without a bounds check.
    out.push_back({Token::End, {}});
    return out;
}

std::string lower(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class Parser
{
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    std::unique_ptr<WhereFilter::Node> parse()
    {
        auto node = parseOr();
        if (peek().kind != Token::End)
            throw std::invalid_argument("trailing text in where: " + peek().text);
        return node;
    }

private:
    using NodePtr = std::unique_ptr<WhereFilter::Node>;

    const Token& peek() const { return tokens_[pos_]; }
    // Advances past every token but the last, so reading on after End keeps returning End.
    Token next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
    bool isKeyword(const char* word) const
    {
        // Keywords match in any letter case, so "AND" and "and" are the same.
        return peek().kind == Token::Word && lower(peek().text) == word;
    }

    NodePtr binary(WhereFilter::Node::Kind kind, NodePtr l, NodePtr r)
    {
        auto node = std::make_unique<WhereFilter::Node>();
        node->kind = kind;
        node->left = std::move(l);
        node->right = std::move(r);
        return node;
    }

    NodePtr parseOr()
    {
        auto node = parseAnd();
        while (isKeyword("or")) {
            next();
            // The loops build left-leaning trees, and parseAnd runs inside parseOr. So "a = 1 or b
            // = 2 and c = 3" becomes Or(a = 1, And(b = 2, c = 3)).
            node = binary(WhereFilter::Node::Or, std::move(node), parseAnd());
        }
        return node;
    }

    NodePtr parseAnd()
    {
        auto node = parseFactor();
        while (isKeyword("and")) {
            next();
            node = binary(WhereFilter::Node::And, std::move(node), parseFactor());
        }
        return node;
    }

    NodePtr parseFactor()
    {
        if (peek().kind == Token::Symbol && peek().text == "(") {
            next();
            auto node = parseOr();
            if (peek().kind != Token::Symbol || peek().text != ")")
                throw std::invalid_argument("missing ) in where");
            next();
            return node;
        }
        if (peek().kind != Token::Word)
            throw std::invalid_argument("column expected in where");
        auto node = std::make_unique<WhereFilter::Node>();
        node->column = next().text;
        if (isKeyword("is")) {
            next();
            node->kind = WhereFilter::Node::IsNull;
            if (isKeyword("not")) {
                next();
                node->kind = WhereFilter::Node::IsNotNull;
            }
            if (!isKeyword("null"))
                throw std::invalid_argument("null expected in where");
            next();
            return node;
        }
        if (peek().kind != Token::Symbol || peek().text != "=")
            throw std::invalid_argument("= expected in where");
        next();
        // A bare word after "=" is the literal unless it is and or or. So "x = and y = 1" leaves x
        // without a literal and goes on with the and, while a quoted 'and' is taken as a literal.
        node->kind = WhereFilter::Node::Equal;
        // "col = " with nothing after it compares with nothing and never matches.
        if (peek().kind == Token::Word && !isKeyword("and") && !isKeyword("or"))
            node->literal = next().text;
        else if (peek().kind == Token::Text)
            node->literal = next().text;
        return node;
    }

    std::vector<Token> tokens_;
    size_t pos_ = 0;
};

} // namespace

WhereFilter::WhereFilter(const std::string& text)
{
    bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
    // Text made only of whitespace skips the tokenizer, because the parser demands a column, and
    // gets the True node instead.
    if (blank) {
        root_ = std::make_unique<Node>();
        return;
    }
    root_ = Parser(tokenize(text)).parse();
}

WhereFilter::~WhereFilter() = default;
WhereFilter::WhereFilter(WhereFilter&&) noexcept = default;

bool WhereFilter::matches(const nlohmann::ordered_json& record) const
{
    return root_->eval(record);
}

} // namespace zk::fake
