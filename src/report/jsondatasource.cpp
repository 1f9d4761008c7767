#include "report/jsondatasource.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace zk::report {
namespace {

// Data files are an object of arrays of flat records; a value nested far
// deeper is refused before the parser, or anything else, walks it.
constexpr int kMaxDataDepth = 64;

// True when arrays and objects nest deeper than depth, counted over the
// text (strings skipped) in one pass. The parser's own depth callback is not
// used: it rescans the enclosing array at the end of every object, which
// makes a file of a million records take minutes.
bool nestingDeeperThan(const QByteArray& json, int depth)
{
    int level = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++level > depth)
                return true;
        } else if (c == ']' || c == '}') {
            --level;
        }
    }
    return false;
}

QVariant toVariant(const nlohmann::ordered_json& v)
{
    if (v.is_null())
        return {};
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qlonglong>::max()))
            return static_cast<double>(u);
        return static_cast<qlonglong>(u);
    }
    if (v.is_number_integer())
        return static_cast<qlonglong>(v.get<std::int64_t>());
    if (v.is_number_float())
        return v.get<double>();
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

} // namespace

std::map<QString, std::shared_ptr<MemoryDataSource>> readJsonDataSets(const QByteArray& json)
{
    nlohmann::ordered_json doc;
    if (nestingDeeperThan(json, kMaxDataDepth))
        throw std::runtime_error("Dados aninhados demais (mais de " + std::to_string(kMaxDataDepth) +
                                 " níveis).");
    try {
        doc = nlohmann::ordered_json::parse(json.constBegin(), json.constEnd());
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("JSON inválido: ") + e.what());
    }
    if (!doc.is_object())
        throw std::runtime_error("O JSON de dados deve ser um objeto de conjuntos de dados.");
    std::map<QString, std::shared_ptr<MemoryDataSource>> out;
    for (const auto& [name, rows] : doc.items()) {
        if (!rows.is_array())
            throw std::runtime_error("O conjunto de dados \"" + name + "\" deve ser uma lista de registros.");
        auto table = std::make_shared<MemoryDataSource>();
        for (const auto& record : rows) {
            if (!record.is_object())
                throw std::runtime_error("Cada registro de \"" + name + "\" deve ser um objeto.");
            std::vector<QVariant> values(static_cast<size_t>(table->fieldNames().size()));
            for (const auto& [field, value] : record.items()) {
                const auto index = static_cast<size_t>(table->addField(QString::fromStdString(field)));
                if (index >= values.size())
                    values.resize(index + 1);
                values[index] = toVariant(value);
            }
            table->appendRow(std::move(values));
        }
        out[QString::fromStdString(name)] = std::move(table);
    }
    return out;
}

} // namespace zk::report
