/*
 * Builds repeatable product records shaped like the service's JSON and serializes them in pages
 * for benchmarks to store. productPages seeds one generator with 42 and hands it to productRecord
 * for each record in turn. productRecord draws the cost and five dates from it through dateText.
 * Because every draw comes from that single generator in a fixed order, the same records and
 * pageSize give the same draws on every run. recordBytes adds up each record's own dump, so the
 * page envelopes are not counted.
 */
#pragma once
// Product records as the service writes them, shared by the benchmarks that
// store them.
#include "core/base/json.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace bench {

// Each call takes six draws in a fixed order: year, month, day, hour, minute, second. The day is
// capped at 28, so every month and year give a real date. Example: y=2019, m=3, d=7 gives
// "07/03/2019 …" when regional and "2019-03-07 …" otherwise.
inline std::string dateText(std::mt19937& rng, bool regional)
{
    // The year stays at four digits (2015..2024), so the longest text is 19 characters plus the
    // terminator.
    char buf[32];
    const int y = 2015 + static_cast<int>(rng() % 10), m = 1 + static_cast<int>(rng() % 12),
              d = 1 + static_cast<int>(rng() % 28);
    const int h = static_cast<int>(rng() % 24), mi = static_cast<int>(rng() % 60),
              s = static_cast<int>(rng() % 60);
    if (regional)
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", d, m, y, h, mi, s);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, mi, s);
    return buf;
}

// One product as the service writes it: every column of the table, some
// numbers as strings, nulls, a nested unit, two package barcodes and a photo,
// and fields the table does not have.
inline zk::Json productRecord(int id, std::mt19937& rng)
{
    // rng()%100000 is 0..99999, and dividing by 100 gives 0.00..999.99, so the cost runs from 1.00
    // to 1000.99. Example: 12345 gives 124.45.
    const double cost = 1.0 + (rng() % 100000) / 100.0;
    // Rounds to cents. Example: 124.45*1.355 = 168.62975 becomes 168.63.
    const auto money = [](double v) {
        return std::round(v * 100.0) / 100.0;
    };
    zk::Json p = zk::Json::object();
    p["pro_idpk"] = id;
    p["pro_empresa_idpk"] = 1234;
    p["pro_descricao"] = "CAFÉ TORRADO 500G 'EXTRA' " + std::to_string(id);
    p["pro_codigo_interno"] = std::to_string(100000 + id);
    p["pro_tipo"] = "S";
    p["pro_produto_pai_idpk"] = nullptr;
    p["pro_qtde_filhos"] = 0;
    p["pro_sku"] = "SKU-" + std::to_string(id);
    // Example: id 5 gives "7891000000005".
    p["pro_cod_barra"] = "789" + std::to_string(1000000000 + id);
    // The calls run in this order, and that order consumes the generator. Only the last purchase
    // date uses the day/month/year form.
    p["pro_data_cadastro"] = dateText(rng, false);
    p["pro_data_ultima_compra"] = dateText(rng, true);
    p["pro_data_ultima_venda"] = dateText(rng, false);
    p["pro_data_remarcacao_custo"] = nullptr;
    p["pro_data_remarcacao_venda"] = dateText(rng, false);
    // The cost is stored as drawn, while the prices derived from it go through money.
    p["pro_preco_custo"] = cost;
    p["pro_custo_medio"] = money(cost * 1.01);
    // The minimum markup is a string, while the sale markup below is a number.
    p["pro_markup_minimo"] = "10.00";
    p["pro_preco_minimo"] = money(cost * 1.1);
    p["pro_markup_venda"] = 35.5;
    // The factor 1.355 is the 35.5 sale markup applied to the cost.
    p["pro_preco_venda"] = money(cost * 1.355);
    p["pro_peso_liquido"] = 0.5;
    p["pro_peso_bruto"] = 0.52;
    p["pro_volume_qtde"] = 1;
    p["pro_controlar_estoque"] = 1;
    p["pro_permite_estoque_negativo"] = 1;
    p["pro_permite_mudar_preco"] = 1;
    p["pro_permite_venda_fracionada"] = 0;
    p["pro_estoque_minimo"] = 5;
    p["pro_observacao"] = "Manter em local seco.";
    p["pro_exibir_catalogo"] = 1;
    p["pro_inativo"] = 0;
    p["pro_favorito"] = 0;
    p["pro_usa_balanca"] = 0;
    p["pro_balanca_validade"] = 0;
    p["pro_balanca_validade_dias"] = 1;
    p["pro_largura"] = 10.5;
    p["pro_altura"] = 20.0;
    p["pro_comprimento"] = 5.25;
    p["pro_produto_origem_codigo"] = 0;
    p["pro_produto_marca_idpk"] = 55;
    p["pro_produto_categoria_idpk"] = 12;
    p["pro_produto_unidade_idpk"] = 1;
    p["pro_ncm"] = "09012100";
    p["pro_ncm_descricao"] = "Café torrado";
    p["pro_ncm_status"] = "A";
    p["pro_cbenef"] = nullptr;
    p["pro_produto_tipo_codigo"] = "00";
    p["pro_produto_cest_codigo"] = "1709600";
    p["pro_produto_cest_descricao"] = "Café torrado e moído";
    p["pro_produto_regra_fiscal_idpk"] = 3;
    p["pro_icmsstret_base"] = 0;
    p["pro_icmsstret_aliquota"] = 0;
    p["pro_icmsstret_valor"] = 0;
    p["pro_icmsstret_substituto"] = 0;
    p["pro_icmsstret_fcp_aliquota"] = 0;
    p["pro_ultima_alteracao"] = dateText(rng, false);
    p["produto_unidade"] = {{"pru_idpk", 1}, {"pru_descricao", "UNIDADE"}, {"pru_sigla", "UN"}};
    // The package ids id*10 and id*10+1 keep the ids distinct across products. Example: id 7 gives
    // 70 and 71.
    p["produto_pacote_barra"] = zk::Json::array({{{"pcb_idpk", id * 10},
                                                  {"pcb_empresa_idpk", 1234},
                                                  {"pcb_produto_idpk", id},
                                                  {"pcb_produto_unidade_idpk", 1},
                                                  {"pcb_cod_barra", "1789" + std::to_string(id)},
                                                  {"pcb_multiplicador", 12},
                                                  {"pcb_descricao", "CAIXA 12"}},
                                                 {{"pcb_idpk", id * 10 + 1},
                                                  {"pcb_empresa_idpk", 1234},
                                                  {"pcb_produto_idpk", id},
                                                  {"pcb_produto_unidade_idpk", 1},
                                                  {"pcb_cod_barra", "2789" + std::to_string(id)},
                                                  {"pcb_multiplicador", 24},
                                                  {"pcb_descricao", "FARDO 24"}}});
    p["produto_foto"] =
        zk::Json::array({{{"prf_idpk", id},
                          {"prf_empresa_idpk", 1234},
                          {"prf_produto_idpk", id},
                          {"prf_foto_path", "https://cdn.test/fotos/" + std::to_string(id) + ".jpg"},
                          {"prf_foto_principal", 1}}});
    p["marca_descricao"] = "MARCA EXEMPLO";
    return p;
}

// records products in pages of pageSize, each as the service's answer text;
// recordBytes gets the JSON size of all records.
inline std::vector<std::string> productPages(int records, int pageSize, size_t& recordBytes)
{
    // The fixed seed makes every call produce the same sequence of records.
    std::mt19937 rng(42);
    std::vector<std::string> pages;
    recordBytes = 0;
    // pageSize must be positive; with zero, start never advances.
    for (int start = 0; start < records; start += pageSize) {
        // total_registros is always the grand total of records, not the number of records on this
        // page.
        zk::Json page = {
            {"status", "sucesso"}, {"total_registros", records}, {"registros", zk::Json::array()}};
        // Ids start at 1, and the last page may be short. Example: 25 records in pages of 10 gives
        // pages of 10, 10 and 5.
        for (int i = start; i < start + pageSize && i < records; ++i) {
            zk::Json r = productRecord(i + 1, rng);
            // The size is taken before r is moved into the page.
            recordBytes += r.dump().size();
            page["registros"].push_back(std::move(r));
        }
        // With zero records there are no pages and recordBytes stays 0.
        pages.push_back(page.dump());
    }
    return pages;
}

} // namespace bench
