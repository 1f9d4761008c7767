// The fake service's sample data speaks the local schema. A member that no
// table column and no reader knows (a misspelt name, another system's name
// for a field) is dropped in silence by the clients, so the sample would show
// less than it seems to; this test names every such member.
//
// The rule, for whoever adds sample data (tests/fakecloud/sample/*.json):
// - a file named after a local table holds records of that table: each member
//   is one of its columns;
// - a member holding an object or an array of objects is allowed only where
//   kShapes below names its path (file, then members, joined by dots), and its
//   own members follow the shape given there;
// - a file that is not a local table (the users, sales, invoices, integrated
//   system) needs a shape of its own;
// - members starting with "_" are the fake's own bookkeeping, never sent.
// A member read without being stored is listed in its shape with the reader
// that reads it.
#include "core/store/database.h"
#include "core/store/schema.h"
#include "core/store/statement.h"
#include "fake_cloud.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

namespace zk::test {
namespace {

using fake::Json;

struct Shape
{
    const char* path;
    const char* table; // its columns are allowed ("" for none)
    std::vector<const char*> members;
};

// clang-format off
const Shape kShapes[] = {
    // Nested records the download clients store.
    {"produto.produto_unidade", "produto_unidade", {}},
    {"produto.produto_pacote_barra", "produto_pacote_barra", {}},
    {"produto.produto_foto", "produto_foto", {}},
    {"tabela_preco.tabela_preco_excecao", "tabela_preco_excecao", {}},
    {"compra.itens", "compra_item", {}},
    // The fake's users: "senha" is the password it checks; the links are the
    // records of the company users' download and the login answer.
    {"usuarios", "usuario", {"senha"}},
    {"usuarios.usuario_empresa", "usuario_empresa", {}},
    // Not stored, but what the clients' "ultima_alteracao" is compared with.
    {"cidade", "cidade", {"cid_ultima_alteracao"}},
    {"produto_origem", "produto_origem", {"pro_ultima_alteracao"}},
    // The settings synchronization's update scripts.
    {"sistema_integrado", "", {"sii_idpk"}},
    {"sistema_integrado.sii_json_apoio", "", {"versao", "refazer_bd", "resetar", "sql"}},
    // Sales: kept whole in the print queue; the feeder reads the queue
    // columns' members, the document printing the sale's data table.
    {"venda", "", {
        "ven_idpk", "ven_empresa_idpk", "ven_financeiro_categoria_idpk", "ven_caixa_idpk",
        "ven_tabela_preco_idpk", "ven_numero", "ven_tipo", "ven_status", "ven_data", "ven_hora",
        "ven_cliente_idpk", "ven_cliente_nome", "ven_cliente_apelido", "ven_cliente_documento",
        "ven_cliente_cep", "ven_cliente_logradouro", "ven_cliente_logradouro_numero",
        "ven_cliente_complemento", "ven_cliente_bairro", "ven_cliente_cidade_idpk", "ven_cliente_cidade",
        "ven_cliente_uf", "ven_cliente_pais_codigo", "ven_cliente_consumidorfinal", "ven_cliente_indicadorie",
        "ven_cliente_crt", "ven_cliente_perfil", "ven_cliente_responsavel", "ven_cliente_fone",
        "ven_cliente_email", "ven_catalogo_forma_recebimento", "ven_catalogo_pagar_entrega",
        "ven_vendedor_idpk", "ven_vendedor_nome", "ven_produtos_valor", "ven_desconto_valor",
        "ven_desconto_tipo", "ven_transportador_idpk", "ven_transportador_nome",
        "ven_transportador_documento", "ven_volume_qtde", "ven_frete_responsavel", "ven_total_seguro",
        "ven_total_despesas_acessorias", "ven_total_frete", "ven_valor_total", "ven_observacao_interna",
        "ven_observacao_cliente", "ven_origem", "ven_origem_id", "ven_validade_ate",
        "ven_previsao_faturamento", "ven_previsao_entrega_de", "ven_previsao_entrega_ate",
        "ven_link_compartilhamento", "ven_nota_gerada", "ven_peso_bruto", "ven_peso_liquido",
        "ven_romaneio", "ven_usuario_idpk", "ven_usuario", "ven_sistema_integrado_idpk",
        "ven_sistema_integrado_referencia", "ven_data_orcamento", "ven_data_pedido", "ven_data_venda",
        "ven_total_imp_icmsst_valor", "ven_total_imp_fcpst_valor", "ven_total_imp_ipi_valor",
        "ven_total_imp_ii_valor", "ven_ultima_alteracao"}},
    {"venda.sistema_integrado", "", {"sii_idpk"}},
    {"venda.itens", "", {
        "vei_idpk", "vei_venda_idpk", "vei_produto_nome", "vei_produto_unidade", "vei_ultima_alteracao",
        "vei_produto_codigo_interno", "vei_quantidade", "vei_valor_unitario", "vei_valor_total",
        "vei_detalhes", "vei_data_insercao"}},
    {"venda.itens.adicional", "", {"ita_quantidade"}},
    {"venda.itens.adicional.adicional", "", {"pra_nome"}},
    {"venda.itens.adicional.item", "", {"pai_nome"}},
    {"venda.formas_de_pagamento", "", {
        "vfp_forma_pagamento_descricao", "vfp_forma_pagamento_valor_recebido", "vfp_forma_pagamento_troco"}},
    // Invoices: kept whole in the print queue like sales; nof_tipo and
    // nof_romaneio_idpk are what the feeder's "tipo" and "where" ask about.
    {"nota_fiscal", "", {
        "nof_idpk", "nof_empresa_idpk", "nof_ultima_alteracao", "nof_status", "nof_tipo", "nof_numero",
        "nof_serie", "nof_nfe_chave", "nof_total_nota", "nof_data_emissao", "nof_hora_emissao",
        "nof_nfe_xml", "nof_romaneio_idpk", "nof_dest_razao_social", "nof_dest_nome_fantasia",
        "nof_dest_cnpj_cpf", "nof_dest_logradouro", "nof_dest_uf", "nof_dest_cep", "nof_dest_bairro",
        "nof_dest_cidade", "nof_dest_numero", "nof_dest_complemento"}},
    {"nota_fiscal.itens", "", {"nfi_pedido_numero"}},
    {"nota_fiscal.volume", "", {"nfv_quantidade", "nfv_especie"}},
};
// clang-format on

class SampleData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        Database db(dir_.filePath(QStringLiteral("schema.db")));
        CriarTabelasFaltantes(db);
        for (const TableSchema& t : tabelasDoBanco()) {
            Statement st(db, QStringLiteral("select name from pragma_table_info('%1')").arg(t.name));
            while (st.step())
                columns_[t.name].insert(st.columnText(0).toStdString());
        }
    }

    const Shape* shapeOf(const std::string& path) const
    {
        for (const Shape& s : kShapes)
            if (path == s.path)
                return &s;
        return nullptr;
    }

    bool allowed(const Shape& shape, const std::string& member) const
    {
        if (auto t = columns_.find(shape.table); t != columns_.end() && t->second.count(member))
            return true;
        for (const char* m : shape.members)
            if (member == m)
                return true;
        return false;
    }

    // Every member of one record at path, and of the records nested in it.
    void check(const Json& record, const std::string& path, const Shape& shape,
               std::set<std::string>& unknown)
    {
        for (auto it = record.begin(); it != record.end(); ++it) {
            const std::string& member = it.key();
            if (member.rfind('_', 0) == 0)
                continue;
            const std::string nestedPath = path + "." + member;
            if (const Shape* nested = shapeOf(nestedPath)) {
                const Json& value = it.value();
                if (value.is_object())
                    check(value, nestedPath, *nested, unknown);
                else if (value.is_array())
                    for (const Json& element : value)
                        if (element.is_object())
                            check(element, nestedPath, *nested, unknown);
                continue;
            }
            if (!allowed(shape, member))
                unknown.insert(nestedPath);
        }
    }

    QTemporaryDir dir_;
    std::map<std::string, std::set<std::string>> columns_;
};

TEST_F(SampleData, EveryMemberIsAColumnOrAMemberAReaderNames)
{
    namespace fs = std::filesystem;
    std::set<std::string> unknown;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(ZK_FAKECLOUD_SAMPLE_DIR)) {
        if (entry.path().extension() != ".json")
            continue;
        ++files;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        std::ifstream in(entry.path());
        const Json records = Json::parse(in, nullptr, false);
        ASSERT_TRUE(records.is_array());
        const Shape* shape = shapeOf(name);
        const Shape asTable{"", name.c_str(), {}};
        if (!shape && columns_.count(name))
            shape = &asTable;
        ASSERT_TRUE(shape) << name << ".json is not a local table: give it a shape in this test";
        for (const Json& record : records)
            check(record, name, *shape, unknown);
    }
    EXPECT_GT(files, 10);
    std::string list;
    for (const auto& u : unknown)
        list += "\n  " + u;
    EXPECT_TRUE(unknown.empty()) << "members no column and no reader names:" << list;
}

// The checker itself: a misspelt column, a nested record without a shape and
// a misspelt member of a nested record are each reported; the fake's own
// members and a known nested record are not.
TEST_F(SampleData, TheCheckerReportsWhatTheClientsWouldDrop)
{
    const Json produto = Json::parse(R"({
        "pro_idpk": 1, "pro_codigo_barras": "789", "_marcadores": [1],
        "produto_unidade": {"pru_idpk": 1, "pru_sigla_errada": "UN"},
        "produto_desconhecido": [{"x": 1}]})");
    std::set<std::string> unknown;
    const Shape asTable{"", "produto", {}};
    check(produto, "produto", asTable, unknown);
    EXPECT_EQ(unknown, (std::set<std::string>{"produto.pro_codigo_barras", "produto.produto_desconhecido",
                                              "produto.produto_unidade.pru_sigla_errada"}));
}

} // namespace
} // namespace zk::test
