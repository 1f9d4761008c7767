/*
 * Serves an in-memory fake of a JSON HTTP service on a loopback port through cpp-httplib, so tests
 * can seed users and records, queue faults and inspect every request. One handler receives all
 * /api/v1 requests: it logs the request, applies the request cap and takes the next matching
 * fault. Then, under State's mutex, it calls dispatch, which picks a handler by resource path and
 * verb and builds an Answer. Shared data lives in State, and the public methods that touch it take
 * the same mutex. start must come before requests; stop, also run by the destructor, wakes held
 * answers and joins the server thread.
 */
#include "fake_cloud.h"

#include "service_dates.h"
#include "where_filter.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zk::fake {

namespace fs = std::filesystem;

namespace {

// Lowercases ASCII only, going through unsigned char. Used to compare e-mails, header names and
// the word desc.
std::string lower(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Returns the text between the first and the last non-blank character; an all-blank input gives an
// empty string.
std::string trim(const std::string& s)
{
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Splits on sep, trims each piece and drops empty pieces. For example, "a, ,b" split on ',' gives
// {"a","b"}.
std::vector<std::string> splitList(const std::string& text, char sep)
{
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, sep)) {
        item = trim(item);
        if (!item.empty())
            out.push_back(item);
    }
    return out;
}

// Decodes standard base64 bit by bit. Each known character adds 6 bits to buffer, and each time 8
// or more bits are pending the top byte is emitted. Four characters carry 24 bits and give three
// bytes; three characters before '=' carry 18 bits and give two bytes, with 2 bits left unused.
// The first '=' ends decoding, and any other character outside the alphabet is skipped.
std::string base64Decode(const std::string& in)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned int buffer = 0;
    int bits = 0;
    for (char c : in) {
        if (c == '=')
            break;
        auto pos = alphabet.find(c);
        if (pos == std::string::npos)
            continue; // line breaks of the 76-column form
        buffer = (buffer << 6) | static_cast<unsigned int>(pos);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

// One downloadable resource: which table answers it and how its records are keyed.
struct Resource
{
    // The route after /api/v1/, matched exactly by findResource.
    const char* path;
    const char* table;
    // The default sort column in pageOf, and the member deleteRecord compares with the given key.
    const char* key;
    // Otherwise, the member compared with empresa_idpk. listResource and changedTables dereference
    // it, so it must not be null.
    const char* company; // "" = the table is not per company
    // Compared with the ultima_alteracao mark in pageOf and changedTables.
    const char* change;  // the member holding the record's last change
    bool bearer;
    const char* changedName; // name in the changed-tables answer
};

// Table names and paths are each unique here. The order of entries is the order of rows in the
// changed-tables answer.
const Resource kResources[] = {
    {"Produto/Produto", "produto", "pro_idpk", "pro_empresa_idpk", "pro_ultima_alteracao", true, "produto"},
    {"TabelaPreco/Consultar", "tabela_preco", "tap_idpk", "tap_empresa_idpk", "tap_ultima_alteracao", true,
     "tabela_preco"},
    {"Empresa/Empresa", "empresa", "emp_idpk", "emp_idpk", "emp_ultima_alteracao", true, "empresa"},
    {"ProdutoUnidade/ProdutoUnidade", "produto_unidade", "pru_idpk", "pru_empresa_idpk",
     "pru_ultima_alteracao", true, "produto_unidade"},
    {"ProdutoOrigem/ProdutoOrigem", "produto_origem", "pro_codigo", "", "pro_ultima_alteracao", true,
     "produto_origem"},
    {"ProdutoPacoteBarra/ProdutoPacoteBarra", "produto_pacote_barra", "pcb_idpk", "pcb_empresa_idpk",
     "pcb_ultima_alteracao", true, "produto_pacote_barra"},
    {"ProdutoCategoria/Consultar", "produto_categoria", "prc_idpk", "prc_empresa_idpk",
     "prc_ultima_alteracao", true, "categoria"},
    {"Compra/Compra", "compra", "com_idpk", "com_empresa_idpk", "com_ultima_alteracao", true, "compra"},
    {"Boleto/Consultar", "financeiro_movimento_boleto", "fmb_idpk", "fmb_empresa_idpk",
     "fmb_ultima_alteracao", true, "financeiro_movimento_boleto"},
    {"Cidade/Cidade", "cidade", "cid_idpk", "", "cid_ultima_alteracao", false, "cidade"},
    {"Pix/Cobranca", "financeiro_movimento_pix", "fmp_idpk", "fmp_empresa_idpk", "fmp_ultima_alteracao", true,
     "financeiro_movimento_pix"},
    {"ProdutoAdicional/Consultar", "produto_adicional", "pra_idpk", "pra_empresa_idpk",
     "pra_ultima_alteracao", true, "produto_adicional"},
    {"ProdutoAdicional/Item", "produto_adicional_item", "pai_idpk", "pai_empresa_idpk",
     "pai_ultima_alteracao", true, "produto_adicional_item"},
    {"Venda/Venda", "venda", "ven_idpk", "ven_empresa_idpk", "ven_ultima_alteracao", true, "venda"},
    {"NotaFiscal/NotaFiscal", "nota_fiscal", "nof_idpk", "nof_empresa_idpk", "nof_ultima_alteracao", true,
     "nota_fiscal"},
    {"Relatorio/Modelo", "relatorio_empresa", "ree_idpk", "ree_empresa_idpk", "ree_ultima_alteracao", true,
     "relatorio_empresa"},
    {"SistemaIntegrado/Parametro", "sistema_integrado_parametro", "sip_idpk", "sip_empresa_idpk",
     "sip_ultima_alteracao", true, "sistema_integrado_parametro"},
};

// Linear search on the exact path; returns nullptr for any unknown route.
const Resource* findResource(const std::string& path)
{
    for (const auto& r : kResources)
        if (path == r.path)
            return &r;
    return nullptr;
}

// Used by deleteRecord to find a table's key and company members; returns nullptr for a table not
// listed here.
const Resource* resourceOfTable(const std::string& table)
{
    for (const auto& r : kResources)
        if (table == r.table)
            return &r;
    return nullptr;
}

// An answer before it is written to the wire.
struct Answer
{
    // The HTTP status. Answers built by erro keep 200 unless given another status, so the error
    // shows only in the JSON body.
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
};

Answer jsonAnswer(const Json& j, int status = 200)
{
    return {status, j.dump(), "application/json; charset=utf-8"};
}

// Builds {"status":"erro","mensagem":...}, adding "tag" only when one is given; the HTTP status
// defaults to 200.
Answer erro(const std::string& mensagem, const std::string& tag = {}, int status = 200)
{
    Json j = {{"status", "erro"}, {"mensagem", mensagem}};
    if (!tag.empty())
        j["tag"] = tag;
    return jsonAnswer(j, status);
}

// Parses the whole text as a base-10 integer. Absent, empty, out-of-range or partly numeric text
// such as "12a" gives nullopt.
std::optional<long long> asInteger(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return std::nullopt;
    try {
        size_t used = 0;
        long long v = std::stoll(*text, &used);
        if (used != text->size())
            return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

// ---------------------------------------------------------------------------

std::optional<std::string> LoggedRequest::param(const std::string& name) const
{
    // The first pair with that name wins, so a parameter given twice keeps its first value. Names
    // compare case-sensitively.
    for (const auto& [k, v] : query)
        if (k == name)
            return v;
    return std::nullopt;
}

std::vector<std::string> LoggedRequest::paramNames() const
{
    std::vector<std::string> names;
    for (const auto& [k, v] : query)
        names.push_back(k);
    return names;
}

// Header names compare without regard to ASCII case; the first match wins.
std::optional<std::string> LoggedRequest::header(const std::string& name) const
{
    for (const auto& [k, v] : headers)
        if (lower(k) == lower(name))
            return v;
    return std::nullopt;
}

// ---------------------------------------------------------------------------

struct Token
{
    std::string email;
    // Set and checked with Clock::now(), so setClock does not move it.
    Clock::time_point expiresAt;
    // Set by expireTokens; userOfRequest refuses a revoked token just as it refuses an expired
    // one.
    bool revoked = false;
};

// Everything the server threads and the test thread share. Members are read and written with mutex
// held.
struct FakeCloud::State
{
    mutable std::mutex mutex;
    std::condition_variable wake; // interrupts slow answers on stop
    // Set by stop under the lock. Once it is true, held Slow and Stall answers return at once
    // without a body.
    bool stopping = false;
    // Each held request is numbered from 1 in arrival order.
    int stalled = 0;      // requests a Stall fault has held
    // releaseStalls raises this to stalled, so only the requests held so far go on; later ones
    // wait for the next release.
    int releasedUpTo = 0; // held requests numbered up to this one may go on
    // Notified each time stalled grows, for waitForStalled.
    mutable std::condition_variable stallChanged;

    httplib::Server server;
    std::thread thread;
    // The port actually bound, copied in start and used to build absolute file addresses.
    int port = 0;

    std::vector<Json> users;
    std::map<std::string, Json> tables; // table -> array of records
    // Deletion events answered by Exclusao/Consultar; recordDeletion numbers new ones from the
    // vector's size.
    std::vector<Json> deletions;
    // Maps a name, the path after /files/, to its bytes.
    std::map<std::string, std::string> files;
    std::vector<Json> errors;
    std::map<std::string, Token> tokens;
    // Maps (device token, company id) to the id handed out at login, so the same pair always gets
    // the same id.
    std::map<std::pair<std::string, long long>, long long> devices;
    long long nextDeviceId = 1;
    // Set by setClock; now() returns it for stamps and the server-time answer.
    std::optional<Clock::time_point> fixedClock;
    std::chrono::seconds tokenLifetime{24 * 3600};
    // When non-empty, replaces the computed token_exp text in the login answer.
    std::string tokenExpText;
    // Maps a route prefix to its faults, which takeFault takes in queue order.
    std::map<std::string, std::deque<Fault>> faults;
    std::vector<LoggedRequest> log;
    // Zero or less turns the cap off.
    int requestCap = FakeCloud::kDefaultRequestCap;
    int served = 0; // API requests since the cap was set
    bool capReached = false;
    // Seeded from std::random_device, so tokens differ from run to run.
    std::mt19937_64 random{std::random_device{}()};

    Clock::time_point now() const { return fixedClock ? *fixedClock : Clock::now(); }
    // Returns the named table. A missing table, or one holding a value that is not an array,
    // becomes an empty array stored in the map.
    Json& table(const std::string& name)
    {
        auto& t = tables[name];
        if (!t.is_array())
            t = Json::array();
        return t;
    }

    // --- helpers used under the lock --------------------------------------
    const Json* userByEmail(const std::string& email) const
    {
        for (const auto& u : users)
            if (lower(u.value("usu_email", std::string())) == lower(email))
                return &u;
        return nullptr;
    }

    // Returns a user only for an "Authorization: Bearer <token>" header naming a known token that
    // is neither revoked nor expired. The user is then found by the token's e-mail.
    const Json* userOfRequest(const httplib::Request& req) const
    {
        auto auth = req.get_header_value("Authorization");
        const std::string prefix = "Bearer ";
        if (auth.rfind(prefix, 0) != 0)
            return nullptr;
        auto it = tokens.find(auth.substr(prefix.size()));
        if (it == tokens.end() || it->second.revoked || Clock::now() >= it->second.expiresAt)
            return nullptr;
        return userByEmail(it->second.email);
    }

    // True when any of the user's usuario_empresa links has that use_empresa_idpk; a user without
    // links has no company.
    static bool userHasCompany(const Json& user, long long empresa)
    {
        for (const auto& link : user.value("usuario_empresa", Json::array()))
            if (asInteger(memberText(link, "use_empresa_idpk")) == empresa)
                return true;
        return false;
    }

    // Two 64-bit random numbers in hexadecimal, so at most 32 hex digits, and fewer when a number
    // has leading zeros.
    std::string newToken()
    {
        std::ostringstream out;
        out << std::hex << random() << random();
        return out.str();
    }

    // A fault registered for a route also applies to every resource below it, so "Route" matches
    // "Route/12". Routes are tried in map order. Within a queue, the first fault whose method is
    // empty or equal to the request's applies; while its skip is positive, each such request
    // decrements skip and goes unfaulted. A positive count is used up one per request, and the
    // fault is removed at zero; a count of zero or less keeps it for good.
    std::optional<Fault> takeFault(const std::string& resource, const std::string& method)
    {
        for (auto& [route, queue] : faults) {
            if (resource != route && resource.rfind(route + "/", 0) != 0)
                continue;
            for (auto it = queue.begin(); it != queue.end(); ++it) {
                if (!it->method.empty() && it->method != method)
                    continue;
                if (it->skip > 0) {
                    --it->skip;
                    return std::nullopt;
                }
                Fault f = *it;
                if (it->count > 0 && --it->count == 0)
                    queue.erase(it);
                return f;
            }
        }
        return std::nullopt;
    }

    // Records the deletion event of a record, stamped with the service clock.
    void recordDeletion(const std::string& table, const std::string& key, long long empresa)
    {
        // exc_idpk is the vector's size after the push, so the fourth event gets 4.
        deletions.push_back({{"exc_idpk", static_cast<long long>(deletions.size() + 1)},
                             {"exc_chave", key},
                             {"exc_tabela", table},
                             {"exc_empresa_idpk", empresa},
                             {"exc_evento_data_hora", formatServiceMoment(now())}});
    }

    // --- handlers -----------------------------------------------------------
    Answer login(const httplib::Request& req);
    Answer listResource(const Resource& r, const LoggedRequest& lr, const Json* user, bool truncate);
    Answer usuarios(const LoggedRequest& lr, const Json* user);
    Answer changedTables(const LoggedRequest& lr, const Json* user);
    Answer exclusoes(const LoggedRequest& lr, const Json* user, bool truncate);
    Answer postTemplate(const LoggedRequest& lr, const Json* user, const std::string& idText);
    Answer deleteTemplate(const LoggedRequest& lr, const Json* user, const std::string& idText);
    Answer postSettings(const LoggedRequest& lr, const Json* user);
    Answer integratedSystem(const LoggedRequest& lr);
    Answer postError(const LoggedRequest& lr);
    Answer uploadFile(const LoggedRequest& lr);
    Answer dispatch(const LoggedRequest& lr, const httplib::Request& req, bool truncate);

    // Returns an error answer to send back, or nullopt with empresa set. A missing or non-integer
    // empresa_idpk is refused first; a null user skips the permission check.
    std::optional<Answer> companyCheck(const LoggedRequest& lr, const Json* user, long long& empresa) const
    {
        auto id = asInteger(lr.param("empresa_idpk"));
        if (!id)
            return erro("Informe a empresa (empresa_idpk).");
        if (user && !userHasCompany(*user, *id))
            return erro("Usuário sem permissão de acesso à empresa.", "PERMISSAO_ACESSO_EMPRESA");
        empresa = *id;
        return std::nullopt;
    }
};

// Paging, "ultima_alteracao", where, orderby and fields_remove shared by every listing.
static Json pageOf(std::vector<Json> rows, const LoggedRequest& lr, const char* changeColumn, const char* key,
                   bool truncate)
{
    // Keeps rows changed at or after the mark. A row whose change member is missing or unreadable
    // is kept, an unreadable mark filters nothing, and an empty changeColumn turns the filter off.
    if (auto mark = lr.param("ultima_alteracao"); mark && changeColumn && *changeColumn) {
        auto since = parseServiceMoment(*mark);
        if (since) {
            std::erase_if(rows, [&](const Json& r) {
                auto when = memberText(r, changeColumn);
                auto moment = when ? parseServiceMoment(*when) : std::nullopt;
                return moment && *moment < *since;
            });
        }
    }
    if (auto where = lr.param("where"); where) {
        WhereFilter filter(*where);
        std::erase_if(rows, [&](const Json& r) { return !filter.matches(r); });
    }
    std::string orderColumn = key;
    bool descending = false;
    // orderby is "column" or "column desc"; the default is the key, ascending. Words after the
    // second are ignored, and any second word other than desc (in any case) means ascending.
    if (auto order = lr.param("orderby"); order && !trim(*order).empty()) {
        auto words = splitList(*order, ' ');
        orderColumn = words.at(0);
        descending = words.size() > 1 && lower(words[1]) == "desc";
    }
    // stable_sort keeps the table's order among equal values, and a missing member sorts as null.
    std::stable_sort(rows.begin(), rows.end(), [&](const Json& a, const Json& b) {
        const Json& va = a.contains(orderColumn) ? a[orderColumn] : Json();
        const Json& vb = b.contains(orderColumn) ? b[orderColumn] : Json();
        // nulls first, as the service's database does
        if (va.is_null() != vb.is_null())
            return descending ? vb.is_null() : va.is_null();
        return descending ? vb < va : va < vb;
    });
    // Counted after filtering and before paging; this is the number total_registros reports.
    const long long total = static_cast<long long>(rows.size());
    // registro_inicial is a zero-based offset, and qtde_registros is a page size that defaults to
    // all rows. With 10 rows, start 8 and size 5 give rows 8 and 9. A start past the end gives an
    // empty page, and so does a negative size.
    long long start = asInteger(lr.param("registro_inicial")).value_or(0);
    long long size = asInteger(lr.param("qtde_registros")).value_or(total);
    start = std::clamp(start, 0LL, total);
    long long end = std::min(total, start + std::max(0LL, size));
    std::vector<Json> page(rows.begin() + start, rows.begin() + end);
    // The TruncatedPage fault drops the last row of a non-empty page.
    if (truncate && !page.empty())
        page.pop_back();
    // fields_remove is a comma list of member names taken off every returned row.
    auto removed = splitList(lr.param("fields_remove").value_or(""), ',');
    Json registros = Json::array();
    for (auto& r : page) {
        for (const auto& name : removed)
            r.erase(name);
        for (auto it = r.begin(); it != r.end();) {
            // members starting with "_" are the fake's own bookkeeping
            if (!it.key().empty() && it.key()[0] == '_')
                it = r.erase(it);
            else
                ++it;
        }
        registros.push_back(std::move(r));
    }
    Json answer = {{"status", "sucesso"}, {"mensagem", ""}};
    // total_registros appears only when asked for with exactly "S".
    if (lr.param("total_registros").value_or("") == "S")
        answer["total_registros"] = total;
    answer["registros"] = std::move(registros);
    return answer;
}

Answer FakeCloud::State::listResource(const Resource& r, const LoggedRequest& lr, const Json* user,
                                      bool truncate)
{
    std::vector<Json> rows;
    long long empresa = 0;
    // A company-keyed table needs empresa_idpk and, when there is a user, that user's access to
    // the company; a refusal is returned as it is.
    if (*r.company) {
        if (auto refused = companyCheck(lr, user, empresa))
            return *refused;
    }
    for (const auto& rec : table(r.table)) {
        if (*r.company) {
            auto owner = asInteger(memberText(rec, r.company));
            // records without a company (global templates) belong to everyone
            if (owner && *owner != empresa)
                continue;
        }
        rows.push_back(rec);
    }
    const std::string table = r.table;
    if (table == "compra") {
        if (auto status = lr.param("status"); status && !status->empty())
            std::erase_if(rows, [&](const Json& rec) { return memberText(rec, "com_status") != *status; });
    }
    if (table == "venda") {
        // "marcadores": "[12,15]"; a sale matches when one of its own markers is listed
        if (auto m = lr.param("marcadores"); m && !m->empty()) {
            // Parsed without exceptions. Text that is not a JSON array drops every sale, and so
            // does a sale without _marcadores, which pageOf later strips from the answer.
            Json wanted = Json::parse(*m, nullptr, false);
            std::erase_if(rows, [&](const Json& rec) {
                if (!wanted.is_array() || !rec.contains("_marcadores"))
                    return true;
                for (const auto& mine : rec["_marcadores"])
                    for (const auto& w : wanted)
                        if (mine == w)
                            return false;
                return true;
            });
        }
    }
    if (table == "nota_fiscal") {
        if (auto tipo = lr.param("tipo"); tipo && !trim(*tipo).empty()) {
            // tipo is a comma list; a note is kept when its nof_tipo text is one of the items.
            auto kinds = splitList(*tipo, ',');
            std::erase_if(rows, [&](const Json& rec) {
                auto mine = memberText(rec, "nof_tipo");
                return !mine || std::find(kinds.begin(), kinds.end(), *mine) == kinds.end();
            });
        }
        if (auto status = lr.param("status"); status && !trim(*status).empty()) {
            // status is a JSON array of words mapped to nof_status codes, and unknown words are
            // ignored. An array of only unknown words, or text that is not an array, therefore
            // drops every note.
            static const std::map<std::string, long long> codes = {{"digitacao", 1}, {"validada", 2},
                                                                   {"emitida", 3},   {"cancelada", 4},
                                                                   {"denegada", 5},  {"estornada", 6}};
            Json words = Json::parse(*status, nullptr, false);
            std::vector<long long> allowed;
            if (words.is_array())
                for (const auto& w : words)
                    if (w.is_string() && codes.count(w.get<std::string>()))
                        allowed.push_back(codes.at(w.get<std::string>()));
            std::erase_if(rows, [&](const Json& rec) {
                auto code = asInteger(memberText(rec, "nof_status"));
                return !code || std::find(allowed.begin(), allowed.end(), *code) == allowed.end();
            });
        }
    }
    try {
        Json answer = pageOf(std::move(rows), lr, r.change, r.key, truncate);
        // Stored file addresses are relative to the service.
        for (auto& rec : answer["registros"])
            for (auto it = rec.begin(); it != rec.end(); ++it)
                if (it->is_string() && it->get<std::string>().rfind("/files/", 0) == 0)
                    *it = "http://127.0.0.1:" + std::to_string(port) + it->get<std::string>();
        return jsonAnswer(answer);
    } catch (const std::invalid_argument& e) {
        return erro(std::string("Filtro inválido: ") + e.what());
    }
}

// Lists one row per usuario_empresa link to the asked company, across all users. Each row is the
// link with a usuario object holding the user's id, name and e-mail, sorted by use_idpk by
// default.
Answer FakeCloud::State::usuarios(const LoggedRequest& lr, const Json* user)
{
    long long empresa = 0;
    if (auto refused = companyCheck(lr, user, empresa))
        return *refused;
    std::vector<Json> rows;
    for (const auto& u : users) {
        for (const auto& link : u.value("usuario_empresa", Json::array())) {
            if (asInteger(memberText(link, "use_empresa_idpk")) != empresa)
                continue;
            Json rec = link;
            rec["usuario"] = {{"usu_idpk", u.value("usu_idpk", Json())},
                              {"usu_nome", u.value("usu_nome", Json())},
                              {"usu_email", u.value("usu_email", Json())}};
            rows.push_back(std::move(rec));
        }
    }
    return jsonAnswer(pageOf(std::move(rows), lr, "use_ultima_alteracao", "use_idpk", false));
}

// Answers which tables have a record of the company changed at or after ultima_alteracao: one row
// per qualifying resource in kResources order, then usuario_empresa and exclusao when they
// qualify. A missing or unreadable mark is replaced by 0, and a record without a readable change
// moment always counts as changed.
Answer FakeCloud::State::changedTables(const LoggedRequest& lr, const Json* user)
{
    long long empresa = 0;
    if (auto refused = companyCheck(lr, user, empresa))
        return *refused;
    auto since = parseServiceMoment(lr.param("ultima_alteracao").value_or("")).value_or(0);
    auto changedSince = [&](const Json& rec, const char* column) {
        auto when = memberText(rec, column);
        auto moment = when ? parseServiceMoment(*when) : std::nullopt;
        return !moment || *moment >= since;
    };
    std::vector<Json> rows;
    for (const auto& r : kResources) {
        bool changed = false;
        for (const auto& rec : table(r.table)) {
            if (*r.company) {
                auto owner = asInteger(memberText(rec, r.company));
                if (owner && *owner != empresa)
                    continue;
            }
            if (changedSince(rec, r.change)) {
                changed = true;
                break;
            }
        }
        if (changed)
            rows.push_back({{"ula_tabela", r.changedName}});
    }
    for (const auto& u : users)
        for (const auto& link : u.value("usuario_empresa", Json::array()))
            if (asInteger(memberText(link, "use_empresa_idpk")) == empresa &&
                changedSince(link, "use_ultima_alteracao")) {
                // Added only once, even when several links qualify.
                if (std::none_of(rows.begin(), rows.end(),
                                 [](const Json& j) { return j["ula_tabela"] == "usuario_empresa"; }))
                    rows.push_back({{"ula_tabela", "usuario_empresa"}});
            }
    for (const auto& ev : deletions)
        if (changedSince(ev, "exc_evento_data_hora")) {
            rows.push_back({{"ula_tabela", "exclusao"}});
            break;
        }
    // ula_idpk numbers the rows 1..n in the order they were built, which is also the default sort
    // that pageOf applies.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]["ula_idpk"] = static_cast<long long>(i + 1);
    LoggedRequest withoutDate = lr; // the mark was applied above, per table
    std::erase_if(withoutDate.query, [](const auto& p) { return p.first == "ultima_alteracao"; });
    return jsonAnswer(pageOf(std::move(rows), withoutDate, "", "ula_idpk", false));
}

// Lists the company's deletion events, plus events with no company or company 0, which every
// company sees.
Answer FakeCloud::State::exclusoes(const LoggedRequest& lr, const Json* user, bool truncate)
{
    long long empresa = 0;
    if (auto refused = companyCheck(lr, user, empresa))
        return *refused;
    std::vector<Json> rows;
    for (const auto& ev : deletions) {
        auto owner = asInteger(memberText(ev, "exc_empresa_idpk"));
        if (owner && *owner != 0 && *owner != empresa)
            continue;
        rows.push_back(ev);
    }
    return jsonAnswer(pageOf(std::move(rows), lr, "exc_evento_data_hora", "exc_idpk", truncate));
}

// With an idText, updates that template of the company. With an empty idText, creates one whose id
// is one above the highest ree_idpk of any company, so ids 2 and 7 give 8. Only the listed members
// are copied from the body. imagem_base64 and relatorio_base64 are decoded into files named
// ree_<id>.svg and .fr3, and their /files/ addresses are stored. The change stamp comes from
// now().
Answer FakeCloud::State::postTemplate(const LoggedRequest& lr, const Json* user, const std::string& idText)
{
    long long empresa = 0;
    if (auto refused = companyCheck(lr, user, empresa))
        return *refused;
    Json body = Json::parse(lr.body, nullptr, false);
    if (!body.is_object())
        return erro("Corpo da requisição inválido.");
    auto& rows = table("relatorio_empresa");
    Json* target = nullptr;
    long long id = 0;
    if (!idText.empty()) {
        auto wanted = asInteger(idText);
        // When several records match, the last one is the one updated.
        for (auto& rec : rows)
            if (wanted && asInteger(memberText(rec, "ree_idpk")) == *wanted &&
                asInteger(memberText(rec, "ree_empresa_idpk")) == empresa)
                target = &rec;
        if (!target)
            return erro("Modelo de relatório não encontrado.");
        id = *wanted;
    } else {
        for (const auto& rec : rows)
            id = std::max(id, asInteger(memberText(rec, "ree_idpk")).value_or(0));
        ++id;
        rows.push_back({{"ree_idpk", id}, {"ree_empresa_idpk", empresa}});
        target = &rows.back();
    }
    for (const char* member :
         {"ree_descricao", "ree_observacao", "ree_editavel", "ree_tipo_padrao", "ree_tipo"})
        if (body.contains(member))
            (*target)[member] = body[member];
    const std::string base = "ree_" + std::to_string(id);
    if (body.contains("imagem_base64")) {
        files[base + ".svg"] = base64Decode(body.value("imagem_base64", std::string()));
        (*target)["ree_imagem_url"] = "/files/" + base + ".svg";
    }
    if (body.contains("relatorio_base64")) {
        files[base + ".fr3"] = base64Decode(body.value("relatorio_base64", std::string()));
        (*target)["ree_caminho_url"] = "/files/" + base + ".fr3";
    }
    (*target)["ree_ultima_alteracao"] = formatServiceMoment(now());
    return jsonAnswer({{"status", "sucesso"}, {"mensagem", ""}, {"ree_idpk", id}});
}

// Removes the company's template with that id and records a deletion event keyed by idText as
// given; its stored files stay in files.
Answer FakeCloud::State::deleteTemplate(const LoggedRequest& lr, const Json* user, const std::string& idText)
{
    long long empresa = 0;
    if (auto refused = companyCheck(lr, user, empresa))
        return *refused;
    auto wanted = asInteger(idText);
    auto& rows = table("relatorio_empresa");
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (wanted && asInteger(memberText(*it, "ree_idpk")) == *wanted &&
            asInteger(memberText(*it, "ree_empresa_idpk")) == empresa) {
            // Returns right after the erase, which invalidates the loop's iterator.
            rows.erase(it);
            recordDeletion("relatorio_empresa", idText, empresa);
            return jsonAnswer({{"status", "sucesso"}, {"mensagem", ""}});
        }
    }
    return erro("Modelo de relatório não encontrado.");
}

// Keeps one parameter record per company and dispositivo_idpk, and a missing device matches
// records whose device does not read as an integer. An existing record gets the new sip_dados and
// stamp; otherwise a record is created with the next sip_idpk.
Answer FakeCloud::State::postSettings(const LoggedRequest& lr, const Json* user)
{
    long long empresa = 0;
    if (auto refused = companyCheck(lr, user, empresa))
        return *refused;
    Json body = Json::parse(lr.body, nullptr, false);
    if (!body.is_object() || !body.contains("sip_dados"))
        return erro("Informe sip_dados.");
    auto device = asInteger(lr.param("dispositivo_idpk"));
    auto& rows = table("sistema_integrado_parametro");
    Json* target = nullptr;
    long long id = 0;
    for (auto& rec : rows) {
        // id ends as the highest sip_idpk across all companies, so a new record gets one more than
        // that.
        id = std::max(id, asInteger(memberText(rec, "sip_idpk")).value_or(0));
        if (asInteger(memberText(rec, "sip_empresa_idpk")) == empresa &&
            asInteger(memberText(rec, "sip_dispositivo_idpk")) == device)
            target = &rec;
    }
    if (!target) {
        rows.push_back({{"sip_idpk", id + 1},
                        {"sip_empresa_idpk", empresa},
                        {"sip_dispositivo_idpk", device ? Json(*device) : Json()},
                        {"sip_dispositivo_sistema_integrado_idpk", kSistemaIntegradoIdpk}});
        target = &rows.back();
    }
    (*target)["sip_dados"] = body["sip_dados"];
    (*target)["sip_ultima_alteracao"] = formatServiceMoment(now());
    return jsonAnswer({{"status", "sucesso"}, {"mensagem", ""}, {"sip_idpk", (*target)["sip_idpk"]}});
}

// Lists the sistema_integrado table with no company filter and no change mark; dispatch answers it
// without a token.
Answer FakeCloud::State::integratedSystem(const LoggedRequest& lr)
{
    try {
        return jsonAnswer(
            pageOf(table("sistema_integrado").get<std::vector<Json>>(), lr, "", "sii_idpk", false));
    } catch (const std::invalid_argument& e) {
        return erro(std::string("Filtro inválido: ") + e.what());
    }
}

// Keeps any JSON object posted to Interno/Erro for receivedErrors; no token is needed.
Answer FakeCloud::State::postError(const LoggedRequest& lr)
{
    Json body = Json::parse(lr.body, nullptr, false);
    if (!body.is_object())
        return erro("Conteúdo do erro inválido.");
    errors.push_back(body);
    return jsonAnswer({{"status", "sucesso"}, {"mensagem", "Erro registrado."}});
}

// Stores the decoded file_base64 under "<bucket>/<name>". bucket defaults to geral, and name is
// cut to its last path part, so "x/y/a.pdf" in bucket "notas" is kept as "notas/a.pdf". The answer
// gives the file's /files/ address on this server.
Answer FakeCloud::State::uploadFile(const LoggedRequest& lr)
{
    Json body = Json::parse(lr.body, nullptr, false);
    if (!body.is_object() || !body.contains("file_name") || !body.contains("file_base64"))
        return erro("Informe file_name e file_base64.");
    std::string bucket = body.value("aws_bucket", std::string("geral"));
    std::string name = fs::path(body.value("file_name", std::string())).filename().string();
    if (name.empty() || bucket.find('/') != std::string::npos || bucket.find("..") != std::string::npos)
        return erro("Nome de arquivo inválido.");
    files[bucket + "/" + name] = base64Decode(body.value("file_base64", std::string()));
    return jsonAnswer(
        {{"status", "sucesso"},
         {"mensagem", ""},
         {"url", "http://127.0.0.1:" + std::to_string(port) + "/files/" + bucket + "/" + name}});
}

// Checks the e-mail (in any case) and senha against the users. A body that is not JSON gets HTTP
// 400, and wrong credentials get an erro with status 200. Each success issues a new token valid
// for tokenLifetime and lists every usuario_empresa link of the user, with its usuario, the
// matching empresa records and a dispositivo.
Answer FakeCloud::State::login(const httplib::Request& req)
{
    Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object())
        return erro("Corpo da requisição inválido.", {}, 400);
    const Json* user = userByEmail(body.value("email", std::string()));
    if (!user || user->value("senha", std::string()) != body.value("senha", std::string()))
        return erro("E-mail ou senha inválidos.");
    const std::string deviceToken =
        body.contains("dispositivo") ? body["dispositivo"].value("dis_token", std::string()) : std::string();

    const std::string token = newToken();
    // The token keeps the e-mail as written on the user, for userOfRequest to look the user up
    // again.
    tokens[token] = {user->value("usu_email", std::string()), Clock::now() + tokenLifetime, false};

    Json links = Json::array();
    for (const auto& link : user->value("usuario_empresa", Json::array())) {
        Json rec = link;
        auto empresa = asInteger(memberText(link, "use_empresa_idpk")).value_or(0);
        rec["usuario"] = {{"usu_idpk", user->value("usu_idpk", Json())},
                          {"usu_nome", user->value("usu_nome", Json())},
                          {"usu_email", user->value("usu_email", Json())},
                          {"usu_senha", "$2y$10$" + std::string(22, 'x')}};
        Json companies = Json::array();
        for (const auto& emp : table("empresa"))
            if (asInteger(memberText(emp, "emp_idpk")) == empresa)
                companies.push_back(emp);
        rec["empresa"] = companies;
        Json device = {{"dis_idpk", nullptr}};
        // With a dis_token, the device id is looked up or assigned per (token, company), so a
        // later login for the same company gets the same dis_idpk. Without a dis_token, dis_idpk
        // is null.
        if (!deviceToken.empty()) {
            auto key = std::make_pair(deviceToken, empresa);
            if (!devices.count(key))
                devices[key] = nextDeviceId++;
            device["dis_idpk"] = devices[key];
        }
        rec["dispositivo"] = device;
        links.push_back(std::move(rec));
    }
    // token_exp is computed from now(), which follows setClock, unless setTokenExpText gave a
    // fixed text.
    Json answer = {
        {"status", "sucesso"},
        {"mensagem", "Login efetuado com sucesso."},
        {"token", token},
        {"token_exp", tokenExpText.empty() ? formatServiceMoment(now() + tokenLifetime) : tokenExpText},
        {"usu_idpk", user->value("usu_idpk", Json())},
        {"usu_nome", user->value("usu_nome", Json())},
        {"usu_email", user->value("usu_email", Json())},
        {"usuario_empresa", links}};
    return jsonAnswer(answer);
}

// The routes that need no token come first: login, error report, server time, upload,
// sistema_integrado and Cidade. Everything else needs a bearer user. Routes with an id in the path
// come next, then the fixed routes, and finally any listed resource by GET; anything else gets a
// 404 erro.
Answer FakeCloud::State::dispatch(const LoggedRequest& lr, const httplib::Request& req, bool truncate)
{
    const std::string& path = lr.resource;
    const std::string& verb = lr.method;
    if (path == "Login/Logar" && verb == "POST")
        return login(req);
    if (path == "Interno/Erro" && verb == "POST")
        return postError(lr);
    if (path == "Interno/ServidorDados" && verb == "GET")
        return jsonAnswer({{"status", "sucesso"}, {"data_hora", formatServiceMoment(now())}});
    if (path == "Interno/ArquivoGerarUrl" && verb == "POST")
        return uploadFile(lr);
    if (path == "SistemaIntegrado/Consultar" && verb == "GET")
        return integratedSystem(lr);
    // findResource cannot return null here, because Cidade/Cidade is in kResources.
    if (path == "Cidade/Cidade" && verb == "GET")
        return listResource(*findResource(path), lr, nullptr, truncate);

    // Everything else needs a valid bearer token.
    const Json* user = userOfRequest(req);
    if (!user)
        return erro("Token inválido ou expirado.", "TOKEN_INVALIDO", 401);

    // The id is one path segment, as in "Relatorio/Modelo/3" or "NotaFiscal/NotaFiscal/5".
    static const std::regex withId(R"(^(Relatorio/Modelo|NotaFiscal/NotaFiscal)/([^/]+)$)");
    std::smatch m;
    if (std::regex_match(path, m, withId)) {
        const std::string base = m[1], id = m[2];
        if (base == "Relatorio/Modelo" && verb == "PUT")
            return postTemplate(lr, user, id);
        if (base == "Relatorio/Modelo" && verb == "DELETE")
            return deleteTemplate(lr, user, id);
        if (base == "NotaFiscal/NotaFiscal" && verb == "GET") {
            // A single note is served as the listing with nof_idpk = id added to the caller's
            // where. With id 5, a where W becomes "(W) and nof_idpk = 5".
            LoggedRequest one = lr;
            const std::string theirs = trim(lr.param("where").value_or(""));
            std::erase_if(one.query, [](const auto& p) { return p.first == "where"; });
            one.query.emplace_back("where", theirs.empty() ? "nof_idpk = " + id
                                                           : "(" + theirs + ") and nof_idpk = " + id);
            return listResource(*findResource(base), one, user, truncate);
        }
        // Any other verb on these paths, such as GET Relatorio/Modelo/3, is not found.
        return erro("Rota não encontrada.", {}, 404);
    }
    if (path == "UltimaAlteracao/Consultar" && verb == "GET")
        return changedTables(lr, user);
    if (path == "Exclusao/Consultar" && verb == "GET")
        return exclusoes(lr, user, truncate);
    if (path == "Usuario/Usuario" && verb == "GET")
        return usuarios(lr, user);
    if (path == "Relatorio/Modelo" && verb == "POST")
        return postTemplate(lr, user, {});
    if (path == "SistemaIntegrado/Parametro" && verb == "POST")
        return postSettings(lr, user);
    if (const Resource* r = findResource(path); r && verb == "GET")
        return listResource(*r, lr, user, truncate);
    return erro("Rota não encontrada.", {}, 404);
}

// ---------------------------------------------------------------------------

FakeCloud::FakeCloud() : state_(std::make_unique<State>())
{
    State& s = *state_;
    // The one handler for every /api/v1 route; the part after /api/v1/ becomes the resource. It
    // runs on the server's threads, so it touches State only under the mutex and releases the
    // mutex before it writes the answer.
    auto api = [&s](const httplib::Request& req, httplib::Response& res) {
        LoggedRequest lr;
        lr.method = req.method;
        lr.path = req.path;
        lr.resource = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
        auto q = req.target.find('?');
        // The query is split from the raw target by hand, which keeps duplicates and their order.
        // Each name and value is URL-decoded, with '+' read as a space.
        lr.rawQuery = q == std::string::npos ? std::string() : req.target.substr(q + 1);
        std::stringstream pairs(lr.rawQuery);
        std::string pair;
        while (std::getline(pairs, pair, '&')) {
            if (pair.empty())
                continue;
            auto eq = pair.find('=');
            std::string name = eq == std::string::npos ? pair : pair.substr(0, eq);
            std::string value = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
            lr.query.emplace_back(httplib::detail::decode_url(name, true),
                                  httplib::detail::decode_url(value, true));
        }
        for (const auto& [k, v] : req.headers)
            lr.headers.emplace_back(k, v);
        lr.body = req.body;

        std::optional<Fault> fault;
        {
            std::lock_guard lock(s.mutex);
            // Every request is logged, including those refused by the cap or answered by a fault.
            s.log.push_back(lr);
            // served counts requests since setRequestCap. With a cap of 3, the fourth and every
            // later request get 429 and set capReached, and no fault is taken for them.
            if (s.requestCap > 0 && ++s.served > s.requestCap) {
                s.capReached = true;
                res.status = 429;
                res.set_content(
                    R"({"status":"erro","mensagem":"Limite de requisições do serviço de teste."})",
                    "application/json");
                return;
            }
            // Taken under the same lock as the log, so a counted fault is used up exactly once per
            // request it applies to.
            fault = s.takeFault(lr.resource, lr.method);
        }
        bool truncate = false;
        bool cut = false;
        int statusOnAnswer = 0;
        if (fault) {
            // Faults that answer by themselves return before dispatch, so the request changes no
            // state.
            switch (fault->kind) {
            case FaultKind::Status401:
                res.status = 401;
                res.set_content(R"({"status":"erro","mensagem":"Não autorizado."})", "application/json");
                return;
            case FaultKind::Status500:
                res.status = 500;
                res.set_content(R"({"status":"erro","mensagem":"Erro interno do servidor."})",
                                "application/json");
                return;
            case FaultKind::NonJson:
                // Sends an HTML page with the fault's status, or 200 when none is given.
                res.status = fault->status ? fault->status : 200;
                res.set_content("<html><head><title>502 Bad Gateway</title></head><body><h1>Bad Gateway</h1>"
                                "</body></html>",
                                "text/html");
                return;
            case FaultKind::Body:
                res.status = fault->status ? fault->status : 200;
                // the content type of the normal answers: the server library
                // compresses a bare "application/json" body with brotli when
                // the client accepts it, which takes seconds for a large page
                res.set_content(fault->body, "application/json; charset=utf-8");
                return;
            case FaultKind::CloseConnection:
                // The content provider returns false at once, so none of the promised 1000 bytes
                // is ever sent.
                res.set_content_provider(
                    1000, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; },
                    nullptr);
                return;
            case FaultKind::Slow: {
                std::unique_lock lock(s.mutex);
                // Waits delayMs, or less if stop is called, with the mutex released while waiting;
                // after that the answer proceeds normally.
                s.wake.wait_for(lock, std::chrono::milliseconds(fault->delayMs), [&s] { return s.stopping; });
                if (s.stopping)
                    return;
                break;
            }
            // This fault and the next two change how the normal answer is made or sent, and fall
            // through to dispatch.
            case FaultKind::TruncatedPage:
                truncate = true;
                break;
            case FaultKind::CutBody:
                cut = true;
                break;
            case FaultKind::StatusOnAnswer:
                statusOnAnswer = fault->status ? fault->status : 500;
                break;
            case FaultKind::Redirect: {
                const std::string route = fault->location.empty() ? lr.resource : fault->location;
                res.status = fault->status ? fault->status : 302;
                res.set_header("Location", fault->origin + "/api/v1/" + route +
                                               (lr.rawQuery.empty() ? std::string() : "?" + lr.rawQuery));
                res.set_content(fault->body, "application/json; charset=utf-8");
                return;
            }
            case FaultKind::Stall: {
                std::unique_lock lock(s.mutex);
                // Numbers this request and tells waitForStalled. The request then waits until
                // releaseStalls reaches its number or stop is called.
                const int number = ++s.stalled;
                s.stallChanged.notify_all();
                s.wake.wait(lock, [&s, number] { return s.stopping || s.releasedUpTo >= number; });
                if (s.stopping)
                    return;
                break;
            }
            }
        }
        Answer answer;
        {
            std::lock_guard lock(s.mutex);
            answer = s.dispatch(lr, req, truncate);
        }
        // StatusOnAnswer keeps the normal body but replaces its HTTP status.
        res.status = statusOnAnswer ? statusOnAnswer : answer.status;
        if (cut) {
            // CutBody promises the full length but sends only the first half, 10 of 20 bytes for
            // example. The provider then returns false so the transfer ends short. The half is
            // captured by value because answer does not outlive this call.
            res.set_content_provider(
                answer.body.size(), answer.contentType,
                [half = answer.body.substr(0, answer.body.size() / 2)](size_t offset, size_t,
                                                                       httplib::DataSink& sink) {
                    if (offset < half.size())
                        sink.write(half.data() + offset, half.size() - offset);
                    return offset < half.size();
                },
                nullptr);
            return;
        }
        res.set_content(answer.body, answer.contentType.c_str());
    };
    s.server.Get(R"(/api/v1/(.+))", api);
    s.server.Post(R"(/api/v1/(.+))", api);
    s.server.Put(R"(/api/v1/(.+))", api);
    s.server.Delete(R"(/api/v1/(.+))", api);
    // Serves stored files by the whole path after /files/, such as "ree_3.svg" or "geral/a.pdf",
    // looked up exactly.
    s.server.Get(R"(/files/(.+))", [&s](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(s.mutex);
        auto it = s.files.find(req.matches[1]);
        if (it == s.files.end()) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        res.set_content(it->second, "application/octet-stream");
    });
    // The connectivity probe.
    s.server.Get(
        "/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
}

FakeCloud::~FakeCloud()
{
    stop();
}

// Port 0 lets httplib pick a free port, and a failed bind throws. The server listens on its own
// thread, and start returns only once the server reports running, so requests can be sent right
// after.
void FakeCloud::start(int port, const std::string& host)
{
    State& s = *state_;
    int bound = port == 0 ? s.server.bind_to_any_port(host) : (s.server.bind_to_port(host, port) ? port : -1);
    if (bound <= 0)
        throw std::runtime_error("the fake service cannot bind " + host + ":" + std::to_string(port));
    port_ = bound;
    {
        std::lock_guard lock(s.mutex);
        s.port = bound;
        // Reset here because stop sets it.
        s.stopping = false;
    }
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    while (!s.server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Sets stopping under the lock before notifying, so a Slow or Stall wait cannot miss the wake-up.
// Then stops the server and joins its thread when it is joinable.
void FakeCloud::stop()
{
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
    }
    s.wake.notify_all();
    s.server.stop();
    if (s.thread.joinable())
        s.thread.join();
}

// Reads port_ as set by start.
std::string FakeCloud::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

// Loads fixtures from the top level of dir. A "files" subdirectory is read recursively into files.
// Each *.json file must be a JSON array, whose items are appended to the table named by the file's
// stem; usuarios goes to the users and exclusao to the deletion events. A JSON file that fails to
// parse or is not an array throws, and other entries are ignored.
void FakeCloud::loadDirectory(const std::string& dir)
{
    std::lock_guard lock(state_->mutex);
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_directory() && entry.path().filename() == "files") {
            for (const auto& f : fs::recursive_directory_iterator(entry.path())) {
                if (!f.is_regular_file())
                    continue;
                std::ifstream in(f.path(), std::ios::binary);
                std::ostringstream bytes;
                bytes << in.rdbuf();
                // dir/files/geral/a.pdf is stored as "geral/a.pdf", the name that /files/ serves
                // it under.
                state_->files[fs::relative(f.path(), entry.path()).generic_string()] = bytes.str();
            }
            continue;
        }
        if (entry.path().extension() != ".json")
            continue;
        std::ifstream in(entry.path());
        Json data = Json::parse(in, nullptr, false);
        if (!data.is_array())
            throw std::runtime_error("fixture is not a JSON array: " + entry.path().string());
        const std::string name = entry.path().stem().string();
        if (name == "usuarios") {
            for (auto& u : data)
                state_->users.push_back(u);
        } else if (name == "exclusao") {
            for (auto& e : data)
                state_->deletions.push_back(e);
        } else {
            auto& t = state_->table(name);
            for (auto& r : data)
                t.push_back(r);
        }
    }
}

void FakeCloud::addUser(const Json& user)
{
    std::lock_guard lock(state_->mutex);
    state_->users.push_back(user);
}

void FakeCloud::setRecords(const std::string& table, const Json& records)
{
    std::lock_guard lock(state_->mutex);
    // Replaces the whole table; a value that is not an array empties it.
    state_->tables[table] = records.is_array() ? records : Json::array();
}

void FakeCloud::addRecord(const std::string& table, const Json& record)
{
    std::lock_guard lock(state_->mutex);
    state_->table(table).push_back(record);
}

// Restarts the count, so the cap applies to requests from now on; 0 or less turns it off.
void FakeCloud::setRequestCap(int requests)
{
    std::lock_guard lock(state_->mutex);
    state_->requestCap = requests;
    state_->served = 0;
    state_->capReached = false;
}

bool FakeCloud::requestCapReached() const
{
    std::lock_guard lock(state_->mutex);
    return state_->capReached;
}

void FakeCloud::addDeletion(const Json& event)
{
    std::lock_guard lock(state_->mutex);
    state_->deletions.push_back(event);
}

// Removes the records of table whose key member reads as key and that belong to empresa, then
// records one deletion event if any record went. A record with no readable company counts as the
// company's own. For usuario_empresa the users' links are searched by use_idpk, whatever their
// company. A table not in kResources returns false and changes nothing.
bool FakeCloud::deleteRecord(const std::string& table, const std::string& key, long long empresa)
{
    std::lock_guard lock(state_->mutex);
    State& s = *state_;
    bool removed = false;
    if (table == "usuario_empresa") {
        for (auto& user : s.users) {
            auto& links = user["usuario_empresa"];
            if (!links.is_array())
                continue;
            for (auto it = links.begin(); it != links.end();) {
                if (memberText(*it, "use_idpk") == key) {
                    it = links.erase(it);
                    removed = true;
                } else {
                    ++it;
                }
            }
        }
    } else {
        const Resource* r = resourceOfTable(table);
        if (!r)
            return false;
        auto& rows = s.table(table);
        const std::string keyColumn = r->key;
        const std::string companyColumn = r->company;
        for (auto it = rows.begin(); it != rows.end();) {
            const bool mine = companyColumn.empty() ||
                              asInteger(memberText(*it, companyColumn)).value_or(empresa) == empresa;
            if (mine && memberText(*it, keyColumn) == key) {
                it = rows.erase(it);
                removed = true;
            } else {
                ++it;
            }
        }
    }
    if (removed)
        s.recordDeletion(table, key, empresa);
    return removed;
}

void FakeCloud::putFile(const std::string& name, const std::string& bytes)
{
    std::lock_guard lock(state_->mutex);
    state_->files[name] = bytes;
}

void FakeCloud::setClock(const std::string& moment)
{
    std::lock_guard lock(state_->mutex);
    if (moment.empty()) {
        state_->fixedClock.reset();
        return;
    }
    // Parses "DD/MM/YYYY HH:MM:SS" as local time through mktime, with tm_isdst -1 letting mktime
    // decide on daylight saving. Month 3 is stored as tm_mon 2, and year Y as Y - 1900.
    std::tm tm{};
    // Exactly six numbers must be read; otherwise invalid_argument is thrown and the clock stays
    // as it was.
    if (std::sscanf(moment.c_str(), "%d/%d/%d %d:%d:%d", &tm.tm_mday, &tm.tm_mon, &tm.tm_year, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec) != 6)
        throw std::invalid_argument("clock moment must read DD/MM/YYYY HH:MM:SS: " + moment);
    tm.tm_mon -= 1;
    tm.tm_year -= 1900;
    tm.tm_isdst = -1;
    state_->fixedClock = Clock::from_time_t(std::mktime(&tm));
}

void FakeCloud::setTokenLifetime(std::chrono::seconds lifetime)
{
    std::lock_guard lock(state_->mutex);
    state_->tokenLifetime = lifetime;
}

void FakeCloud::setTokenExpText(const std::string& text)
{
    std::lock_guard lock(state_->mutex);
    state_->tokenExpText = text;
}

// Revokes every token issued so far; tokens from later logins are not affected.
void FakeCloud::expireTokens()
{
    std::lock_guard lock(state_->mutex);
    for (auto& [k, t] : state_->tokens)
        t.revoked = true;
}

// Removes the user's usuario_empresa links to that company, so companyCheck refuses the user and
// login no longer lists the company. The user's existing tokens stay valid.
void FakeCloud::revokeAccess(const std::string& email, long long empresaIdpk)
{
    std::lock_guard lock(state_->mutex);
    for (auto& u : state_->users) {
        if (lower(u.value("usu_email", std::string())) != lower(email) || !u.contains("usuario_empresa"))
            continue;
        auto& links = u["usuario_empresa"];
        for (auto it = links.begin(); it != links.end();) {
            if (asInteger(memberText(*it, "use_empresa_idpk")) == empresaIdpk)
                it = links.erase(it);
            else
                ++it;
        }
    }
}

// Adds a token for email without a login, using the current lifetime. If no user has that e-mail,
// userOfRequest finds no one for the token.
std::string FakeCloud::issueToken(const std::string& email)
{
    std::lock_guard lock(state_->mutex);
    std::string token = state_->newToken();
    state_->tokens[token] = {email, Clock::now() + state_->tokenLifetime, false};
    return token;
}

void FakeCloud::addFault(const std::string& route, Fault fault)
{
    std::lock_guard lock(state_->mutex);
    // Faults for one route queue up in the order they are added.
    state_->faults[route].push_back(std::move(fault));
}

int FakeCloud::stalledRequests() const
{
    std::lock_guard lock(state_->mutex);
    return state_->stalled;
}

bool FakeCloud::waitForStalled(int n, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(state_->mutex);
    // True once at least n requests have been held; false if limit passes first.
    return state_->stallChanged.wait_for(lock, limit, [this, n] { return state_->stalled >= n; });
}

void FakeCloud::releaseStalls()
{
    {
        std::lock_guard lock(state_->mutex);
        // Releases the requests held so far; a request that stalls later needs another call.
        state_->releasedUpTo = state_->stalled;
    }
    state_->wake.notify_all();
}

// Drops the queued faults; requests already held by a Stall stay held.
void FakeCloud::clearFaults()
{
    std::lock_guard lock(state_->mutex);
    state_->faults.clear();
}

std::vector<LoggedRequest> FakeCloud::requests() const
{
    std::lock_guard lock(state_->mutex);
    return state_->log;
}

std::vector<LoggedRequest> FakeCloud::requestsTo(const std::string& route) const
{
    std::lock_guard lock(state_->mutex);
    std::vector<LoggedRequest> out;
    // Same prefix rule as for faults: a route matches itself and every resource below it.
    for (const auto& r : state_->log)
        if (r.resource == route || r.resource.rfind(route + "/", 0) == 0)
            out.push_back(r);
    return out;
}

void FakeCloud::clearLog()
{
    std::lock_guard lock(state_->mutex);
    state_->log.clear();
}

std::vector<Json> FakeCloud::receivedErrors() const
{
    std::lock_guard lock(state_->mutex);
    return state_->errors;
}

Json FakeCloud::records(const std::string& table) const
{
    std::lock_guard lock(state_->mutex);
    return state_->table(table);
}

std::optional<std::string> FakeCloud::file(const std::string& name) const
{
    std::lock_guard lock(state_->mutex);
    auto it = state_->files.find(name);
    if (it == state_->files.end())
        return std::nullopt;
    return it->second;
}

// Returns 0 when that device token has not logged in for that company.
long long FakeCloud::deviceId(const std::string& deviceToken, long long empresaIdpk) const
{
    std::lock_guard lock(state_->mutex);
    auto it = state_->devices.find({deviceToken, empresaIdpk});
    return it == state_->devices.end() ? 0 : it->second;
}

} // namespace zk::fake
