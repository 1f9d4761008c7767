/*
 * Exercises TParametros, a settings document held as JSON text. documentoPadrao supplies the
 * default document. LoadJsonArr keeps the full document, and LoadParams keeps the flattened list
 * built by zk::MontarPropriedades, from which GetValueByProperty reads dotted paths.
 * UpdateJsonValue edits only the kept document, and mesclarPadroes adds missing defaults to an
 * older document. Several tests compare member order, so the JSON type must keep insertion order.
 */
#include "core/session/parametros.h"

#include <gtest/gtest.h>

namespace {

using zk::Json;
using zk::TParametros;

// Compact serialisation through dump(), turned into the QString form the loaders take.
QString jsonText(const Json& j)
{
    return QString::fromStdString(j.dump());
}

// The document loaded and flattened as a company open leaves it, without a database.
void loadAsOpened(TParametros& p, const Json& doc)
{
    p.LoadJsonArr(jsonText(doc));
    // GetValueByProperty reads this flattened copy, not the document loaded above, so both calls
    // are needed before values can be read.
    p.LoadParams(jsonText(*zk::MontarPropriedades(doc)));
}

TEST(ParametrosDefaultsTest, ShapeOrderAndValues)
{
    const Json& d = TParametros::documentoPadrao();
    ASSERT_TRUE(d.is_array());
    ASSERT_EQ(d.size(), 1u);
    const Json& group = d[0];
    std::vector<std::string> keys;
    // Keys are collected in stored order, so this check fails if the default group's member order
    // changes, not only its content.
    for (auto it = group.begin(); it != group.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "hidden", "configuracoes", "components"}));
    EXPECT_EQ(group["hidden"], true);
    EXPECT_TRUE(group["components"].is_array() && group["components"].empty());
    ASSERT_EQ(group["configuracoes"].size(), 1u);
    const Json& s = group["configuracoes"][0];
    keys.clear();
    for (auto it = s["impressao_automatica"].begin(); it != s["impressao_automatica"].end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"usa_impressao_automatica", "impressora_documentos_padrao",
                                        "impressora_documentos_etiqueta", "impressora_documentos_A4",
                                        "tempo_busca_documentos", "imprimir_documentos_cancelados_excluidos",
                                        "venda", "pedido", "orcamento", "bonificacao", "nota_fiscal"}));
    // The pedido defaults are required to be identical to the venda defaults, member for member.
    EXPECT_EQ(s["impressao_automatica"]["pedido"], s["impressao_automatica"]["venda"]);
    EXPECT_EQ(s["impressao_automatica"]["venda"].size(), 7u);
    EXPECT_EQ(s["impressao_automatica"]["nota_fiscal"].size(), 11u);
    EXPECT_TRUE(s["impressao_automatica"]["nota_fiscal"]["modelo_impressao_padrao"].is_number());
    // primeira_abertura has to be the first key of the settings object, not merely present.
    EXPECT_EQ(s.begin().key(), "primeira_abertura");

    TParametros p;
    loadAsOpened(p, d);
    struct Case
    {
        const char* path;
        const char* value;
    };
    // Values come back as text: modelo_impressao_padrao is a JSON number (checked above) yet reads
    // "0". A path that does not exist, and the empty path, both read as an empty string rather
    // than failing.
    for (const Case& c : std::vector<Case>{
             {"primeira_abertura", "S"},
             {"tela_abertura", ""},
             {"impressao_automatica.tempo_busca_documentos", "30"},
             {"impressao_automatica.imprimir_documentos_cancelados_excluidos", "S"},
             {"impressao_automatica.bonificacao.origem_pos", "N"},
             {"impressao_automatica.nota_fiscal.modelo_impressao_padrao", "0"},
             {"impressao_automatica.nota_fiscal.imprimir_fatura", "N"},
             {"impressao_automatica.nao_existe", ""},
             {"", ""},
         }) {
        EXPECT_EQ(p.GetValueByProperty(c.path), c.value) << c.path;
    }
}

TEST(MontarPropriedadesTest, FlattensNestedGroups)
{
    // Groups nest two deep, a plain object sits between them, one type differs only in case, and
    // the last group has no configuracoes.
    const Json nested = Json::parse(R"([
        {"type":"group","configuracoes":[{"type":"group","configuracoes":[{"a":"1"},{"b":"2"}]}]},
        {"c":"3"},
        {"type":"Group","configuracoes":[{"d":"4"}]},
        {"type":"group"}
    ])");
    const auto flat = zk::MontarPropriedades(nested);
    ASSERT_TRUE(flat);
    // Only type exactly "group" is unwrapped, recursively and in place, so a, b, c keep document
    // order. "Group" is kept whole as an ordinary entry, and a group without configuracoes
    // contributes nothing.
    EXPECT_EQ(*flat, Json::parse(R"([{"a":"1"},{"b":"2"},{"c":"3"},
        {"type":"Group","configuracoes":[{"d":"4"}]}])"));
    // An empty array and a non-array both give no result, rather than an empty list.
    EXPECT_FALSE(zk::MontarPropriedades(Json::array()));
    EXPECT_FALSE(zk::MontarPropriedades(Json::object()));
}

// Each case lists stored and default documents, the stored document after the merge, and whether
// mesclarPadroes reported adding anything.
TEST(ParametrosMergeTest, Table)
{
    struct Case
    {
        const char* name;
        const char* stored;
        const char* defaults;
        const char* expected;
        bool appended;
    };
    // Taken together, the cases show these rules. Only missing names or elements are added, each
    // at the end of its object. A stored value is never replaced, even when its type differs from
    // the default. Arrays are matched by position. Anything extra in the stored document stays.
    const std::vector<Case> cases = {
        {"missing member appended at the end", R"([{"a":{"x":"1","z":"9"}}])", R"([{"a":{"x":"0","y":"N"}}])",
         R"([{"a":{"x":"1","z":"9","y":"N"}}])", true},
        {"nothing missing", R"([{"a":{"x":"1"}}])", R"([{"a":{"x":"0"}}])", R"([{"a":{"x":"1"}}])", false},
        {"stored value of another type kept", R"([{"n":"1","o":"texto"}])", R"([{"n":0,"o":{"k":"v"}}])",
         R"([{"n":"1","o":"texto"}])", false},
        {"shorter array gets the default element", R"([])", R"([{"a":"1"}])", R"([{"a":"1"}])", true},
        {"extra stored keys and elements kept", R"([{"a":"1","extra":"x"},{"mais":"y"}])", R"([{"a":"0"}])",
         R"([{"a":"1","extra":"x"},{"mais":"y"}])", false},
        {"nested arrays merged by position", R"([{"l":[{"p":"1"}]}])",
         R"([{"l":[{"p":"0","q":"0"},{"r":"0"}]}])", R"([{"l":[{"p":"1","q":"0"},{"r":"0"}]}])", true},
        {"names are case-sensitive", R"([{"A":"1"}])", R"([{"a":"0"}])", R"([{"A":"1","a":"0"}])", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json stored = Json::parse(c.stored);
        EXPECT_EQ(TParametros::mesclarPadroes(stored, Json::parse(c.defaults)), c.appended);
        // Comparing dump() text rather than Json values makes member order part of the check.
        EXPECT_EQ(stored.dump(), Json::parse(c.expected).dump()); // member order matters
    }
}

// Simulates a document saved before imprimir_fatura existed, with a non-default model chosen.
TEST(ParametrosMergeTest, OlderDocumentGetsImprimirFaturaLast)
{
    Json old = TParametros::documentoPadrao();
    Json& nf = old[0]["configuracoes"][0]["impressao_automatica"]["nota_fiscal"];
    nf.erase("imprimir_fatura");
    nf["modelo_impressao_padrao"] = "1";
    EXPECT_TRUE(TParametros::mesclarPadroes(old, TParametros::documentoPadrao()));
    // The added member lands after every existing one, with its default "N", while the chosen
    // model "1" is untouched.
    EXPECT_EQ(std::prev(nf.end()).key(), "imprimir_fatura");
    EXPECT_EQ(nf["imprimir_fatura"], "N");
    EXPECT_EQ(nf["modelo_impressao_padrao"], "1");
}

// Each case starts from a fresh default document. An empty expected value means the saved text
// must stay byte-identical.
TEST(ParametrosUpdateTest, PathTable)
{
    struct Case
    {
        const char* path;
        const char* value;
        const char* readPath; // in the saved document's first settings object
        const char* expected; // empty: the document is unchanged
        bool movesToEnd;
    };
    // Rejected paths: one through a missing object, one with an empty segment, one through a
    // string value, and the empty path. A new leaf under an existing object is added.
    const std::vector<Case> cases = {
        {"impressao_automatica.tempo_busca_documentos", "45", "impressao_automatica.tempo_busca_documentos",
         "45", true},
        {"primeira_abertura", "N", "primeira_abertura", "N", true},
        {"impressao_automatica.nota_fiscal.modelo_impressao_padrao", "2",
         "impressao_automatica.nota_fiscal.modelo_impressao_padrao", "2", true},
        {"impressao_automatica.nao_existe.tempo", "1", "", "", false},
        {"impressao_automatica.novo", "x", "impressao_automatica.novo", "x", true},
        {"impressao_automatica..tempo_busca_documentos", "1", "", "", false},
        {"primeira_abertura.sub", "1", "", "", false},
        {"", "1", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TParametros p;
        loadAsOpened(p, TParametros::documentoPadrao());
        const QString before = p.GetJsonArr();
        // After this call the edited member moves to the end of its parent (movesToEnd).
        p.UpdateJsonValue(c.path, c.value);
        const Json after = Json::parse(p.GetJsonArr().toStdString());
        if (QString(c.expected).isEmpty()) {
            EXPECT_EQ(p.GetJsonArr(), before);
            continue;
        }
        const Json& s = after[0]["configuracoes"][0];
        EXPECT_EQ(zk::ObterValorJsonTexto(s, c.readPath), c.expected);
        // The value is stored as a string even where the default held a number, as with
        // modelo_impressao_padrao.
        EXPECT_TRUE(zk::jsonAt(s, c.readPath)->is_string());
        // Readers keep the old value until the document is saved.
        if (QString(c.path) == "impressao_automatica.tempo_busca_documentos") {
            // Only the document changed; the flattened copy loaded by LoadParams still holds the
            // default "30".
            EXPECT_EQ(p.GetValueByProperty(c.path), "30");
        }
        if (c.movesToEnd) {
            // Parent is every segment but the last: for
            // "impressao_automatica.tempo_busca_documentos" it is "impressao_automatica" and the
            // key checked last is "tempo_busca_documentos". For "primeira_abertura" the parent is
            // empty, so the settings object itself is used.
            const QString parent = QString(c.readPath).section('.', 0, -2);
            const Json& obj = parent.isEmpty() ? s : *zk::jsonAt(s, parent);
            EXPECT_EQ(QString::fromStdString(std::prev(obj.end()).key()),
                      QString(c.readPath).section('.', -1));
        }
    }
}

TEST(ParametrosUpdateTest, ArrayElementReplacedWhereItStands)
{
    TParametros p;
    loadAsOpened(p, Json::parse(R"([{"type":"group","configuracoes":[{"lista":["a","b","c"]}]}])"));
    // A numeric segment indexes into an array. Index 7 is past the three elements, so the second
    // update neither extends the array nor changes it.
    p.UpdateJsonValue("lista.0", "z");
    p.UpdateJsonValue("lista.7", "fora");
    EXPECT_EQ(Json::parse(p.GetJsonArr().toStdString())[0]["configuracoes"][0]["lista"],
              Json::parse(R"(["z","b","c"])"));
}

TEST(ParametrosUpdateTest, WithoutDocumentOrConfiguracoesNothingChanges)
{
    TParametros p;
    p.UpdateJsonValue("primeira_abertura", "N"); // nothing loaded
    // With nothing loaded, the document text stays empty instead of being created by the update.
    EXPECT_EQ(p.GetJsonArr(), "");
    p.LoadJsonArr(R"([{"type":"group","configuracoes":"x"}])");
    p.UpdateJsonValue("primeira_abertura", "N");
    // A configuracoes that is not an array makes the update a no-op, so the text is returned
    // exactly as loaded.
    EXPECT_EQ(p.GetJsonArr(), R"([{"type":"group","configuracoes":"x"}])");
}

TEST(ParametrosLoadTest, UnusableTextLeavesNoDocumentAndIsFlagged)
{
    struct Case
    {
        const char* name;
        QString text;
        bool unreadable;
    };
    // Empty text leaves no document without being flagged. Every other case is flagged unreadable.
    // These include a text over 2 MiB, and 100000 levels of nesting that must be refused rather
    // than recursed into.
    const std::vector<Case> cases = {
        {"empty", "", false},
        {"truncated", R"([{"type":"group","configuracoes":[{"primeira_)", true},
        {"object instead of array", R"({"primeira_abertura":"N"})", true},
        {"array of numbers", "[1,2]", true},
        {"enormous", "[\"" + QString(2 * 1024 * 1024, 'x') + "\"]", true},
        {"deeply nested", QString(100000, '[') + QString(100000, ']'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParametros p;
        p.LoadJsonArr(c.text);
        EXPECT_EQ(p.GetJsonArr(), "");
        EXPECT_EQ(p.documentoIlegivel(), c.unreadable);
    }
    TParametros p;
    p.LoadParams("nao json");
    // Text that is not JSON leaves the flattened list with zero entries, so every read is empty.
    EXPECT_EQ(p.Count(), 0);
    EXPECT_EQ(p.GetValueByProperty("primeira_abertura"), "");
    p.LoadParams(R"([5])"); // first element not an object: empty, no exception
    EXPECT_EQ(p.GetValueByProperty("primeira_abertura"), "");
}

} // namespace
