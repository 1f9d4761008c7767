#include "autoprint/tabelasimpressao.h"
#include "documentos_fixture.h"
#include "support/named_rows.h"

namespace zk::test {
namespace {

using autoprint::TabelasImpressao;

QStringList coluna(const MemTable& t, const char* field)
{
    QStringList out;
    for (int r = 0; r < t.recordCount(); ++r)
        out << t.rowValue(r, t.fieldIndex(QLatin1String(field))).toString();
    return out;
}

class TabelasTest : public AutoprintDbTest
{
protected:
    std::shared_ptr<TabelasImpressao> t = TabelasImpressao::criar();
};

TEST_F(TabelasTest, PaymentFormsComeOutReversedWithTheChangeSummedLast)
{
    const Json v = Json::parse(R"({"formas_de_pagamento": [
        {"vfp_forma_pagamento_descricao": "Dinheiro", "vfp_forma_pagamento_valor_recebido": 50,
         "vfp_forma_pagamento_troco": 5},
        null,
        {"vfp_forma_pagamento_descricao": "Pix", "vfp_forma_pagamento_valor_recebido": 20},
        {"vfp_forma_pagamento_descricao": "Vale", "vfp_forma_pagamento_valor_recebido": 10,
         "vfp_forma_pagamento_troco": 2}]})");
    t->PreencherVendaFormasPagamento(v);
    EXPECT_EQ(coluna(t->mtVendaFormaPagamento, "vfp_forma_pagamento_descricao"),
              (QStringList{"Vale", "Pix", "Dinheiro", "TROCO"}));
    EXPECT_EQ(coluna(t->mtVendaFormaPagamento, "vfp_forma_pagamento_valor_receb"),
              (QStringList{"10", "20", "50", "7"}));
}

struct AdicionaisCase
{
    std::string name;
    const char* adicionais;
    QString comentario;
    QString esperado;
};
void PrintTo(const AdicionaisCase& c, std::ostream* os)
{
    *os << c.name;
}

class AdicionaisTable : public ::testing::TestWithParam<AdicionaisCase>
{
};

TEST_P(AdicionaisTable, AddOnsGroupIntoLinesAndTheCommentFollows)
{
    EXPECT_EQ(autoprint::textoAdicionais(Json::parse(GetParam().adicionais), GetParam().comentario),
              GetParam().esperado);
}

const AdicionaisCase kAdicionais[] = {
    {"two_groups",
     R"([{"adicional": {"pra_nome": "A"}, "item": {"pai_nome": "a1"}, "ita_quantidade": 1},
         {"adicional": {"pra_nome": "A"}, "item": {"pai_nome": "a2"}, "ita_quantidade": 2},
         {"adicional": {"pra_nome": "B"}, "item": {"pai_nome": "b1"}, "ita_quantidade": 1}])",
     {},
     QStringLiteral("- A: 1x a1, 2x a2\r\n- B: 1x b1")},
    {"fraction_and_thousands",
     R"([{"adicional": {"pra_nome": "Peso"}, "item": {"pai_nome": "queijo"}, "ita_quantidade": 1234.5}])",
     {},
     QStringLiteral("- Peso: 1.234,5x queijo")},
    {"no_group_name_gives_no_line",
     R"([{"adicional": {"pra_nome": ""}, "item": {"pai_nome": "x"}, "ita_quantidade": 1}])",
     {},
     QString()},
    {"empty_array_with_comment", "[]", QStringLiteral("sem cebola"),
     QStringLiteral("\r\n- Comentário: sem cebola")},
    {"group_then_comment",
     R"([null, {"adicional": {"pra_nome": "Molho"}, "item": {"pai_nome": "alho"}, "ita_quantidade": 1}])",
     QStringLiteral("bem passado"), QStringLiteral("- Molho: 1x alho\r\n- Comentário: bem passado")},
};
INSTANTIATE_TEST_SUITE_P(Itens, AdicionaisTable, ::testing::ValuesIn(kAdicionais), RowName{});

TEST_F(TabelasTest, ItemsCopyTheirFieldsAndBuildTheAddOnText)
{
    const Json v = Json::parse(R"({"itens": [null,
        {"vei_idpk": 7, "vei_produto_nome": "Pizza", "vei_quantidade": 1.5, "vei_detalhes": "sem borda",
         "campo_desconhecido": 1,
         "adicional": [{"adicional": {"pra_nome": "Extra"}, "item": {"pai_nome": "queijo"}, "ita_quantidade": 1}]},
        {"vei_idpk": 8, "vei_produto_nome": "Suco"}]})");
    t->PreencherVendaItens(v);
    EXPECT_EQ(coluna(t->mtVendaItens, "vei_produto_nome"), (QStringList{"Pizza", "Suco"}));
    EXPECT_EQ(coluna(t->mtVendaItens, "vei_quantidade").first(), QStringLiteral("1.5"));
    EXPECT_EQ(coluna(t->mtVendaItens, "adicionais"),
              (QStringList{"- Extra: 1x queijo\r\n- Comentário: sem borda", ""}));
    EXPECT_EQ(coluna(t->mtVendaItens, "vei_detalhes"), (QStringList{"sem borda", ""}));
}

struct VolumeCase
{
    std::string name;
    const char* nota;
    int linhas;
    QString primeira, ultima;
};
void PrintTo(const VolumeCase& c, std::ostream* os)
{
    *os << c.name;
}

class VolumeTable : public ::testing::TestWithParam<VolumeCase>
{
};

TEST_P(VolumeTable, OneRowPerVolumeOfTheInvoice)
{
    auto t = TabelasImpressao::criar();
    t->PreencherNotaFiscalVolumes(Json::parse(GetParam().nota));
    ASSERT_EQ(t->mtNotaFiscal.recordCount(), GetParam().linhas);
    const QStringList v = coluna(t->mtNotaFiscal, "qtde_volume");
    EXPECT_EQ(v.first(), GetParam().primeira);
    EXPECT_EQ(v.last(), GetParam().ultima);
}

const VolumeCase kVolumes[] = {
    {"no_volume", R"({"nof_numero": 12})", 1, "1 de 1 VOLUME(s)", "1 de 1 VOLUME(s)"},
    {"zero", R"({"volume": {"nfv_quantidade": 0, "nfv_especie": "caixa"}})", 1, "1 de 1 CAIXA",
     "1 de 1 CAIXA"},
    {"three_boxes", R"({"volume": {"nfv_quantidade": 3, "nfv_especie": "caixa"}})", 3, "1 de 3 CAIXA",
     "3 de 3 CAIXA"},
    {"count_from_outside_capped", R"({"volume": {"nfv_quantidade": 1e9}})", TabelasImpressao::kMaxVolumes,
     "1 de 9999 VOLUME(s)", "9999 de 9999 VOLUME(s)"},
    {"not_a_number_as_text", R"({"volume": {"nfv_quantidade": "nan", "nfv_especie": "caixa"}})", 1,
     "1 de 1 CAIXA", "1 de 1 CAIXA"},
};
INSTANTIATE_TEST_SUITE_P(NotaFiscal, VolumeTable, ::testing::ValuesIn(kVolumes), RowName{});

TEST_F(TabelasTest, VolumeRowsCarryTheInvoiceAndTheOrderNumberOfTheFirstItem)
{
    t->PreencherNotaFiscalVolumes(Json::parse(R"({"nof_numero": 345, "nof_serie": 1,
        "nof_dest_razao_social": "Cliente SA", "itens": [{"nfi_pedido_numero": "PED-9"}],
        "volume": {"nfv_quantidade": 2, "nfv_especie": "Fardo"}})"));
    EXPECT_EQ(coluna(t->mtNotaFiscal, "nof_numero"), (QStringList{"345", "345"}));
    EXPECT_EQ(coluna(t->mtNotaFiscal, "venda_numero"), (QStringList{"PED-9", "PED-9"}));
    EXPECT_EQ(coluna(t->mtNotaFiscal, "nof_dest_complemento"), (QStringList{"", ""}));
    EXPECT_EQ(coluna(t->mtNotaFiscal, "qtde_volume").last(), QStringLiteral("2 de 2 FARDO"));
}

TEST_F(TabelasTest, SaleCountsAnEarlierPrintAndShowsADeletionCopy)
{
    t->PreencherVenda(*db, venda(), QStringLiteral("Aberta"));
    EXPECT_EQ(coluna(t->mtVenda, "qtde_impressao"), QStringList{"0"});
    EXPECT_EQ(coluna(t->mtVenda, "ven_status"), QStringList{"Finalizada"});

    const qint64 id = addFila(QStringLiteral("venda"), QStringLiteral("1001"), QStringLiteral("{}"));
    exec(QStringLiteral("update fila_impressao set imp_status = 3 where idpk = :i"), {{":i", id}});
    Json v = venda();
    v["sistema_integrado"] = {{"sii_idpk", 517341123}};
    t->PreencherVenda(*db, v, QStringLiteral("excluido"));
    EXPECT_EQ(coluna(t->mtVenda, "qtde_impressao"), QStringList{"1"});
    EXPECT_EQ(coluna(t->mtVenda, "ven_status"), QStringList{"excluido"});
    EXPECT_EQ(coluna(t->mtVenda, "ven_sistema_integrado_idpk"), QStringList{"517341123"});
    EXPECT_EQ(coluna(t->mtVenda, "ven_cliente_nome"), QStringList{"Maria Souza"});
}

TEST_F(TabelasTest, CompanyComesFromItsPrintIdentityOnlyWhenConfigSaysSo)
{
    t->PreencherEmpresa(*db, kEmpresa);
    EXPECT_EQ(coluna(t->mtEmpresa, "nome_fantasia"), QStringList{"Loja Zelkoria"});
    EXPECT_EQ(coluna(t->mtEmpresa, "cidade"), QStringList{"Curitiba"});
    EXPECT_EQ(coluna(t->mtEmpresa, "telefone"), QStringList{"4133334444"});

    exec(QStringLiteral("insert into config (empresa_idpk, usar_dados_empresa_impressao) values (10, 1)"));
    t->PreencherEmpresa(*db, kEmpresa);
    EXPECT_EQ(coluna(t->mtEmpresa, "nome_fantasia"), QStringList{"Marca de Impressao"});
    EXPECT_EQ(coluna(t->mtEmpresa, "cidade"), QStringList{"Londrina"});
    EXPECT_EQ(coluna(t->mtEmpresa, "idpk"), QStringList{"10"});

    t->PreencherEmpresa(*db, 999);
    EXPECT_EQ(coluna(t->mtEmpresa, "nome_fantasia"), QStringList{""});
}

} // namespace
} // namespace zk::test
