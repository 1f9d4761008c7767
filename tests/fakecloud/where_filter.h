#pragma once
// The small "where" language the clients send: col = literal, col is [not] null,
// and, or, parentheses. Literals are numbers, 'quoted text' or bare words.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace zk::fake {

class WhereFilter
{
public:
    // Throws std::invalid_argument on text it does not understand. An empty
    // text matches every record.
    explicit WhereFilter(const std::string& text);
    ~WhereFilter();
    WhereFilter(WhereFilter&&) noexcept;

    bool matches(const nlohmann::ordered_json& record) const;

    struct Node;

private:
    std::unique_ptr<Node> root_;
};

// A record's member as the service compares it: numbers as decimal text,
// texts as they are, null or missing as nothing.
std::optional<std::string> memberText(const nlohmann::ordered_json& record, const std::string& name);

} // namespace zk::fake
