/*
 * Defines the local SQLite store's tables, each as its CREATE TABLE text, and the indexes the
 * program wants on fila_impressao, and brings an open database up to that schema.
 * CriarTabelasFaltantes holds the database lock while it creates each listed table whose name is
 * absent (ignoring case), drops indexes built with the earlier customer expression, and then
 * creates each index that indicesFaltantes reports, under a free name. An index counts as present
 * when some non-partial index on the table has the same key columns in the same order, direction
 * and collation, and, if it holds an expression, when its stored SQL ends with the program's
 * definition. An index whose table or columns are absent is neither reported nor created.
 * tabelasDoBanco and nomesDoBanco expose the table list and the preferred table and index names.
 */
#include "core/store/schema.h"

#include "core/store/sqltext.h"
#include "core/store/statement.h"

#include <QSet>
#include <algorithm>
#include <cstring>
#include <map>
#include <sqlite3.h>

namespace zk {

// Used as the last entry of the customer index; the '(' makes ehExpressao treat it as an
// expression, so it is written unquoted and matched by text. If this text changes, an index
// already built with the old text no longer counts as equivalent. The next open then creates a new
// one, named fila_impressao_empresa_cliente_2 because the old index still holds the name.
const char* const kClienteFilaMinusculo = "lower(doc_cliente)";

namespace {

// The tables in creation order. Declared types, keys, defaults, collations and
// constraints are kept exactly as the program has always created them: the
// conversion routines take their field types from these declarations.
const std::vector<TableSchema> kTables = {
    {"config",
     R"sql(CREATE TABLE config (
    codigo INTEGER PRIMARY KEY,
    empresa_idpk INTEGER,
    usar_dados_empresa_impressao INTEGER DEFAULT 0,
    data_ultima_sincronizacao DATETIME DEFAULT NULL
))sql"},
    {"cidade",
     R"sql(CREATE TABLE cidade (
    cid_idpk INTEGER PRIMARY KEY NOT NULL,
    cid_cidade VARCHAR(100) DEFAULT NULL COLLATE NOCASE,
    cid_uf VARCHAR(2) DEFAULT NULL COLLATE NOCASE,
    cid_ibge VARCHAR(10) DEFAULT NULL COLLATE NOCASE,
    cid_pais_idpk INTEGER NOT NULL,
    cid_timezone VARCHAR(6) DEFAULT NULL COLLATE NOCASE,
    CONSTRAINT fk_cidade_pais1 FOREIGN KEY (cid_pais_idpk) REFERENCES pais (pai_idpk) ON DELETE RESTRICT ON UPDATE RESTRICT
))sql"},
    {"pais",
     R"sql(CREATE TABLE pais (
    pai_idpk INTEGER PRIMARY KEY NOT NULL,
    pai_descricao VARCHAR(100) DEFAULT NULL COLLATE NOCASE
))sql"},
    {"empresa",
     R"sql(CREATE TABLE empresa (
    emp_idpk INTEGER PRIMARY KEY NOT NULL,
    emp_sistema_idpk INTEGER NOT NULL,
    emp_representante_idpk INTEGER DEFAULT NULL,
    emp_empresa_representante_idpk INTEGER DEFAULT NULL,
    emp_financeiro_categoria_venda_idpk INTEGER DEFAULT NULL,
    emp_cidade_idpk INTEGER DEFAULT NULL,
    emp_crt_idpk INTEGER DEFAULT NULL,
    emp_ramoatividade_idpk INTEGER DEFAULT NULL,
    emp_plano_idpk INTEGER DEFAULT NULL,
    emp_sistema_tipo_uso VARCHAR(1) NOT NULL DEFAULT 'C' COLLATE NOCASE,
    emp_usafiliais INTEGER DEFAULT 2,
    emp_microempresa INTEGER DEFAULT 1,
    emp_responsavel VARCHAR(50) DEFAULT NULL COLLATE NOCASE,
    emp_data_nascimento_abertura DATE DEFAULT NULL,
    emp_rntrc VARCHAR(20) DEFAULT NULL COLLATE NOCASE,
    emp_codigoseapi INTEGER DEFAULT NULL,
    emp_cpf_responsavelsiga VARCHAR(11) DEFAULT NULL COLLATE NOCASE,
    emp_contador_cpf VARCHAR(11) DEFAULT NULL COLLATE NOCASE,
    emp_contador_nome VARCHAR(60) DEFAULT NULL COLLATE NOCASE,
    emp_contador_razaosocial VARCHAR(100) DEFAULT NULL COLLATE NOCASE,
    emp_contador_cnpj VARCHAR(14) DEFAULT NULL COLLATE NOCASE,
    emp_contador_ibge VARCHAR(7) DEFAULT NULL COLLATE NOCASE,
    emp_contador_cidade VARCHAR(30) DEFAULT NULL COLLATE NOCASE,
    emp_contador_uf VARCHAR(2) DEFAULT NULL COLLATE NOCASE,
    emp_contador_crc VARCHAR(15) DEFAULT NULL COLLATE NOCASE,
    emp_contador_cep VARCHAR(8) DEFAULT NULL COLLATE NOCASE,
    emp_contador_cidade_idpk INTEGER DEFAULT NULL,
    emp_contador_logradouro VARCHAR(60) DEFAULT NULL COLLATE NOCASE,
    emp_contador_numero VARCHAR(5) DEFAULT NULL COLLATE NOCASE,
    emp_contador_complemento VARCHAR(45) DEFAULT NULL COLLATE NOCASE,
    emp_contador_bairro VARCHAR(30) DEFAULT NULL COLLATE NOCASE,
    emp_contador_fone VARCHAR(14) DEFAULT NULL COLLATE NOCASE,
    emp_contador_email VARCHAR(60) DEFAULT NULL COLLATE NOCASE,
    emp_imposto_permitecredito INTEGER DEFAULT 1,
    emp_imposto_icmscredito DECIMAL(5,2) DEFAULT 0,
    emp_imposto_funrural_aliquota DECIMAL(15,2) DEFAULT NULL,
    emp_imposto_funrural_descontar INTEGER DEFAULT 2,
    emp_observacoes VARCHAR(255) DEFAULT NULL COLLATE NOCASE,
    emp_ultima_alteracao DATETIME DEFAULT NULL,
    emp_tipo_pessoa CHAR(1) NOT NULL DEFAULT 'J' COLLATE NOCASE,
    emp_nome_razaosocial VARCHAR(100) DEFAULT NULL COLLATE NOCASE,
    emp_nome_fantasia VARCHAR(100) DEFAULT NULL COLLATE NOCASE,
    emp_cnpj_cpf VARCHAR(14) DEFAULT NULL COLLATE NOCASE,
    emp_ie_rg VARCHAR(25) DEFAULT NULL COLLATE NOCASE,
    emp_ie_rg_indicador INTEGER DEFAULT 1,
    emp_im VARCHAR(15) DEFAULT NULL COLLATE NOCASE,
    emp_rg_orgao VARCHAR(5) DEFAULT NULL COLLATE NOCASE,
    emp_rg_estado VARCHAR(2) DEFAULT NULL COLLATE NOCASE,
    emp_rg_emissao DATE DEFAULT NULL,
    emp_cnae VARCHAR(10) DEFAULT NULL COLLATE NOCASE,
    emp_logotipo_dataenvio DATETIME DEFAULT NULL,
    emp_logotipo_foto VARCHAR(255) DEFAULT NULL COLLATE NOCASE,
    emp_doc_estrangeiro VARCHAR(25) DEFAULT NULL COLLATE NOCASE,
    emp_logradouro VARCHAR(100) DEFAULT NULL COLLATE NOCASE,
    emp_logradouro_numero VARCHAR(10) DEFAULT NULL COLLATE NOCASE,
    emp_bairro VARCHAR(30) DEFAULT NULL COLLATE NOCASE,
    emp_complemento VARCHAR(80) DEFAULT NULL COLLATE NOCASE,
    emp_telefone_principal VARCHAR(20) DEFAULT NULL COLLATE NOCASE,
    emp_telefone_secundario VARCHAR(20) DEFAULT NULL COLLATE NOCASE,
    emp_email VARCHAR(200) DEFAULT NULL COLLATE NOCASE,
    emp_certificado_dataenvio DATETIME DEFAULT NULL,
    emp_certificado TEXT DEFAULT NULL COLLATE NOCASE,
    emp_certificado_atual VARCHAR(255) DEFAULT NULL,
    emp_certificado_atual_caminho VARCHAR(255) DEFAULT NULL,
    emp_certificado_senha VARCHAR(30) DEFAULT NULL COLLATE NOCASE,
    emp_certificado_validade DATE DEFAULT NULL,
    emp_certificado_CSC VARCHAR(100) DEFAULT NULL COLLATE NOCASE,
    emp_certificado_CSC_id VARCHAR(100) DEFAULT NULL COLLATE NOCASE,
    emp_captacao VARCHAR(100) DEFAULT NULL COLLATE NOCASE,
    emp_cep VARCHAR(8) DEFAULT NULL COLLATE NOCASE,
    emp_financeiro_juros_mes DECIMAL(15,2) NOT NULL DEFAULT 1.0,
    emp_financeiro_multa DECIMAL(15,2) NOT NULL DEFAULT 1.0,
    emp_financeiro_carencia_dias INTEGER DEFAULT 0,
    emp_financeiro_sabado INTEGER NOT NULL DEFAULT 1,
    emp_financeiro_domingo INTEGER NOT NULL DEFAULT 0,
    emp_financeiro_feriado INTEGER DEFAULT 0,
    emp_fiscal_ambiente INTEGER DEFAULT 2,
    emp_fiscal_tipo_emissao INTEGER DEFAULT 1,
    emp_fiscal_uf_emissao VARCHAR(2) DEFAULT NULL COLLATE NOCASE,
    emp_iest VARCHAR(14) DEFAULT NULL COLLATE NOCASE,
    emp_chave_cadastro VARCHAR(100) DEFAULT NULL COLLATE NOCASE,
    emp_webhook_padrao VARCHAR(300) DEFAULT NULL COLLATE NOCASE,
    emp_webhook_token VARCHAR(100) DEFAULT NULL COLLATE NOCASE,
    emp_notificacao INTEGER NOT NULL DEFAULT 1,
    emp_fintech_extrato_temporario INTEGER NOT NULL DEFAULT 2,
    CONSTRAINT fk_empresa_cidade1 FOREIGN KEY (emp_cidade_idpk) REFERENCES cidade (cid_idpk) ON DELETE RESTRICT ON UPDATE CASCADE,
    CONSTRAINT fk_empresa_sistema FOREIGN KEY (emp_sistema_idpk) REFERENCES sistema (sis_idpk) ON DELETE CASCADE ON UPDATE CASCADE
))sql"},
    {"empresa_impressao",
     R"sql(CREATE TABLE empresa_impressao (
    empresa_idpk INTEGER PRIMARY KEY NOT NULL,
    emi_nome_fantasia VARCHAR(100),
    emi_nome_razaosocial VARCHAR(100),
    emi_cnpj_cpf VARCHAR(14),
    emi_ie_rg VARCHAR(25),
    emi_logradouro VARCHAR(100),
    emi_logradouro_numero VARCHAR(10),
    emi_bairro VARCHAR(30),
    emi_complemento VARCHAR(80),
    emi_telefone VARCHAR(20),
    emi_email VARCHAR(200),
    emi_cidade VARCHAR(100),
    emi_uf VARCHAR(2),
    emi_cep VARCHAR(8)
))sql"},
    {"erro",
     R"sql(CREATE TABLE erro (
    sincronizacao INTEGER NOT NULL DEFAULT 1,
    err_idpk INTEGER PRIMARY KEY NOT NULL,
    err_origem INTEGER NOT NULL DEFAULT 3,
    err_conteudo TEXT,
    err_ultima_alteracao DATETIME DEFAULT NULL
))sql"},
    {"exclusao",
     R"sql(CREATE TABLE exclusao (
    exc_idpk INTEGER PRIMARY KEY NOT NULL,
    exc_empresa_idpk INTEGER NOT NULL,
    exc_tabela VARCHAR(60) NOT NULL COLLATE NOCASE,
    exc_chave INTEGER NOT NULL,
    exc_evento_data_hora DATETIME DEFAULT NULL
))sql"},
    {"produto",
     R"sql(CREATE TABLE produto (
    pro_idpk INTEGER PRIMARY KEY NOT NULL,
    pro_empresa_idpk INTEGER NOT NULL,
    pro_descricao VARCHAR(150) NOT NULL COLLATE NOCASE,
    pro_codigo_interno BIGINT NOT NULL DEFAULT 0,
    pro_tipo VARCHAR(1) NOT NULL DEFAULT 'S' COLLATE NOCASE,
    pro_produto_pai_idpk INTEGER DEFAULT NULL,
    pro_qtde_filhos INTEGER NOT NULL DEFAULT 0,
    pro_sku VARCHAR(45) DEFAULT NULL COLLATE NOCASE,
    pro_cod_barra VARCHAR(30) DEFAULT NULL COLLATE NOCASE,
    pro_data_cadastro DATE DEFAULT NULL,
    pro_data_ultima_compra DATE DEFAULT NULL,
    pro_data_ultima_venda DATE DEFAULT NULL,
    pro_data_remarcacao_custo DATE DEFAULT NULL,
    pro_data_remarcacao_venda DATE DEFAULT NULL,
    pro_preco_custo FLOAT(15,10) DEFAULT 0,
    pro_custo_medio FLOAT(15,10) DEFAULT 0,
    pro_markup_minimo FLOAT(15,2) DEFAULT 0,
    pro_preco_minimo FLOAT(15,10) DEFAULT 0,
    pro_markup_venda FLOAT(15,4) DEFAULT 0,
    pro_preco_venda FLOAT(15,10) DEFAULT 0,
    pro_peso_liquido FLOAT(15,4) DEFAULT 0,
    pro_peso_bruto FLOAT(15,4) DEFAULT 0,
    pro_volume_qtde INTEGER DEFAULT 0,
    pro_controlar_estoque INTEGER DEFAULT 1,
    pro_permite_estoque_negativo INTEGER DEFAULT 1,
    pro_permite_mudar_preco INTEGER DEFAULT 1,
    pro_permite_venda_fracionada INTEGER DEFAULT 1,
    pro_estoque_minimo FLOAT(15,2) DEFAULT 0,
    pro_observacao VARCHAR(300) DEFAULT NULL COLLATE NOCASE,
    pro_exibir_catalogo INTEGER DEFAULT 1,
    pro_inativo INTEGER DEFAULT 0,
    pro_favorito INTEGER DEFAULT 0,
    pro_usa_balanca INTEGER NOT NULL DEFAULT 0,
    pro_balanca_validade INTEGER DEFAULT 0,
    pro_balanca_validade_dias INTEGER DEFAULT 1,
    pro_largura FLOAT(15,2) DEFAULT NULL,
    pro_altura FLOAT(15,2) DEFAULT NULL,
    pro_comprimento FLOAT(15,2) DEFAULT NULL,
    pro_produto_origem_codigo INTEGER DEFAULT 0,
    pro_produto_marca_idpk INTEGER DEFAULT NULL,
    pro_produto_categoria_idpk INTEGER DEFAULT NULL,
    pro_produto_unidade_idpk INTEGER DEFAULT NULL,
    pro_ncm VARCHAR(10) DEFAULT NULL COLLATE NOCASE,
    pro_ncm_descricao VARCHAR(300) DEFAULT NULL COLLATE NOCASE,
    pro_ncm_status VARCHAR(1) DEFAULT 'P' COLLATE NOCASE,
    pro_cbenef VARCHAR(10) DEFAULT NULL COLLATE NOCASE,
    pro_produto_tipo_codigo VARCHAR(2) DEFAULT '00' COLLATE NOCASE,
    pro_produto_cest_codigo VARCHAR(8) DEFAULT NULL COLLATE NOCASE,
    pro_produto_cest_descricao VARCHAR(600) DEFAULT NULL COLLATE NOCASE,
    pro_produto_regra_fiscal_idpk INTEGER DEFAULT NULL,
    pro_icmsstret_base FLOAT(15,2) NOT NULL DEFAULT 0,
    pro_icmsstret_aliquota FLOAT(15,4) NOT NULL DEFAULT 0,
    pro_icmsstret_valor FLOAT(15,2) NOT NULL DEFAULT 0,
    pro_icmsstret_substituto FLOAT(15,2) NOT NULL DEFAULT 0,
    pro_icmsstret_fcp_aliquota FLOAT(15,4) NOT NULL DEFAULT 0,
    pro_ultima_alteracao DATETIME DEFAULT NULL
))sql"},
    {"produto_adicional",
     R"sql(CREATE TABLE produto_adicional (
    pra_idpk VARCHAR(32) NOT NULL,
    pra_empresa_idpk INTEGER NOT NULL,
    pra_data_insercao DATETIME NOT NULL,
    pra_status INTEGER unsigned NOT NULL DEFAULT 1,
    pra_nome VARCHAR(100) NOT NULL,
    pra_detalhes TEXT,
    pra_tipo_preco INTEGER NOT NULL DEFAULT 1,
    pra_obrigatorio VARCHAR(1) NOT NULL DEFAULT 'N',
    pra_tipo_selecao INTEGER NOT NULL DEFAULT 1,
    pra_quantidade_minima INTEGER unsigned NOT NULL DEFAULT 0,
    pra_quantidade_maxima INTEGER unsigned NOT NULL DEFAULT 1,
    pra_ordenacao INTEGER NOT NULL DEFAULT 1,
    pra_ultima_alteracao DATETIME DEFAULT NULL,
    PRIMARY KEY (pra_idpk),
    CONSTRAINT fk_produto_adicional_empresa1 FOREIGN KEY (pra_empresa_idpk) REFERENCES empresa (emp_idpk) ON DELETE CASCADE ON UPDATE CASCADE
))sql"},
    {"produto_adicional_item",
     R"sql(CREATE TABLE produto_adicional_item (
    pai_idpk VARCHAR(32) NOT NULL,
    pai_empresa_idpk INTEGER NOT NULL,
    pai_data_insercao DATETIME NOT NULL,
    pai_produto_idpk INTEGER NOT NULL,
    pai_produto_adicional_idpk VARCHAR(32) DEFAULT NULL,
    pai_status INTEGER NOT NULL DEFAULT 1,
    pai_nome VARCHAR(100) NOT NULL,
    pai_detalhes TEXT,
    pai_imagem VARCHAR(200) DEFAULT NULL,
    pai_valor_unitario FLOAT(15,4) NOT NULL DEFAULT 0.0000,
    pai_aceita_multiplos VARCHAR(1) NOT NULL DEFAULT 'S',
    pai_ultima_alteracao DATETIME DEFAULT NULL,
    PRIMARY KEY (pai_idpk),
    CONSTRAINT fk_produto_adicional_item_produto1 FOREIGN KEY (pai_produto_idpk) REFERENCES produto (pro_idpk) ON DELETE CASCADE ON UPDATE CASCADE,
    CONSTRAINT fk_table1_empresa1 FOREIGN KEY (pai_empresa_idpk) REFERENCES empresa (emp_idpk) ON DELETE CASCADE ON UPDATE CASCADE,
    CONSTRAINT fk_table1_produto_adicional1 FOREIGN KEY (pai_produto_adicional_idpk) REFERENCES produto_adicional (pra_idpk) ON DELETE SET NULL ON UPDATE CASCADE
))sql"},
    {"produto_categoria",
     R"sql(CREATE TABLE produto_categoria (
    prc_idpk INTEGER PRIMARY KEY NOT NULL,
    prc_empresa_idpk INTEGER NOT NULL,
    prc_descricao VARCHAR(100) NOT NULL COLLATE NOCASE,
    prc_caminho VARCHAR(300) DEFAULT NULL COLLATE NOCASE,
    prc_sequencia VARCHAR(45) DEFAULT NULL COLLATE NOCASE,
    prc_imagem VARCHAR(255) DEFAULT NULL COLLATE NOCASE,
    prc_ultima_alteracao DATETIME DEFAULT NULL,
    CONSTRAINT fk_categoria_empresa1 FOREIGN KEY (prc_empresa_idpk) REFERENCES empresa (emp_idpk) ON DELETE CASCADE ON UPDATE CASCADE
))sql"},
    {"produto_foto",
     R"sql(CREATE TABLE produto_foto (
    prf_idpk INTEGER PRIMARY KEY NOT NULL,
    prf_empresa_idpk INTEGER NOT NULL,
    prf_produto_idpk INTEGER NOT NULL,
    prf_foto_path VARCHAR(200) NOT NULL COLLATE NOCASE,
    prf_descricao VARCHAR(50) DEFAULT NULL COLLATE NOCASE,
    prf_ultima_alteracao DATETIME DEFAULT NULL,
    prf_foto_principal INTEGER NOT NULL DEFAULT 0,
    CONSTRAINT fk_produto_foto_empresa1 FOREIGN KEY (prf_empresa_idpk) REFERENCES empresa (emp_idpk) ON DELETE RESTRICT ON UPDATE RESTRICT,
    CONSTRAINT fk_produtofoto_produto1 FOREIGN KEY (prf_produto_idpk) REFERENCES produto (pro_idpk) ON DELETE RESTRICT ON UPDATE RESTRICT
))sql"},
    {"produto_origem",
     R"sql(CREATE TABLE produto_origem (
    pro_codigo INTEGER PRIMARY KEY NOT NULL,
    pro_descricao VARCHAR(120) DEFAULT NULL COLLATE NOCASE
))sql"},
    {"produto_pacote_barra",
     R"sql(CREATE TABLE produto_pacote_barra (
    pcb_idpk INTEGER PRIMARY KEY NOT NULL,
    pcb_empresa_idpk INTEGER NOT NULL,
    pcb_produto_idpk INTEGER NOT NULL,
    pcb_produto_unidade_idpk INTEGER NOT NULL,
    pcb_multiplicador FLOAT(15,2) DEFAULT NULL,
    pcb_cod_barra VARCHAR(150) DEFAULT NULL COLLATE NOCASE,
    pcb_descricao VARCHAR(50) DEFAULT NULL,
    pcb_tipo_preco INTEGER DEFAULT 1 NOT NULL,
    pcb_valor FLOAT(15,4) DEFAULT 0 NOT NULL,
    pcb_ultima_alteracao DATETIME DEFAULT NULL,
    CONSTRAINT fk_produto_pacote_barra_empresa1 FOREIGN KEY (pcb_empresa_idpk) REFERENCES empresa (emp_idpk) ON DELETE CASCADE ON UPDATE CASCADE,
    CONSTRAINT fk_produto_pacote_barra_produto1 FOREIGN KEY (pcb_produto_idpk) REFERENCES produto (pro_idpk) ON DELETE CASCADE ON UPDATE CASCADE,
    CONSTRAINT fk_produto_pacote_barra_produto_unidade1 FOREIGN KEY (pcb_produto_unidade_idpk) REFERENCES produto_unidade (pru_idpk) ON DELETE CASCADE ON UPDATE CASCADE
))sql"},
    {"produto_unidade",
     R"sql(CREATE TABLE produto_unidade (
    pru_idpk INTEGER PRIMARY KEY NOT NULL,
    pru_descricao VARCHAR(100) NOT NULL COLLATE NOCASE,
    pru_sigla VARCHAR(14) DEFAULT NULL COLLATE NOCASE,
    pru_ultima_alteracao DATETIME DEFAULT NULL
))sql"},
    {"produto_etiqueta",
     R"sql(CREATE TABLE produto_etiqueta (
    idpk INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    empresa_idpk INTEGER NOT NULL,
    descricao VARCHAR(150) NOT NULL,
    qtde INTEGER NOT NULL DEFAULT 1,
    preco FLOAT NOT NULL,
    compra_numero VARCHAR(9),
    codigo_interno INTEGER,
    produto_idpk INTEGER NOT NULL,
    cod_barra_original VARCHAR(20),
    data_fabricacao VARCHAR(15),
    data_validade VARCHAR(15),
    observacao VARCHAR(300),
    pacote_barra_idpk INTEGER
))sql"},
    {"relatorio_empresa",
     R"sql(CREATE TABLE relatorio_empresa (
    sincronizacao INTEGER NOT NULL DEFAULT 0,
    erro_sincronizacao TEXT,
    caminho_relatorio_personalizado TEXT,
    excluido VARCHAR(1) DEFAULT 'N',
    ree_idpk INTEGER NOT NULL PRIMARY KEY,
    ree_empresa_idpk INTEGER,
    ree_relatorio_idpk INTEGER,
    ree_descricao VARCHAR(100) NOT NULL,
    ree_tipo_padrao VARCHAR(1) NOT NULL DEFAULT 'N',
    ree_editavel VARCHAR(1) NOT NULL DEFAULT 'S',
    ree_observacao TEXT,
    ree_tipo VARCHAR(50) NOT NULL,
    ree_imagem_url VARCHAR(200),
    ree_caminho_url VARCHAR(200) NOT NULL,
    ree_ultima_alteracao DATETIME DEFAULT NULL
))sql"},
    {"tabela_preco",
     R"sql(CREATE TABLE tabela_preco (
    tap_idpk INTEGER PRIMARY KEY NOT NULL,
    tap_empresa_idpk INTEGER NOT NULL,
    tap_descricao VARCHAR(45) NOT NULL COLLATE NOCASE,
    tap_tipo_variacao INTEGER NOT NULL DEFAULT 1,
    tap_percentual DECIMAL(5,2) DEFAULT NULL,
    tap_ultima_alteracao DATETIME DEFAULT NULL,
    CONSTRAINT fk_tabelapreco_empresa1 FOREIGN KEY (tap_empresa_idpk) REFERENCES empresa (emp_idpk) ON DELETE RESTRICT ON UPDATE RESTRICT
))sql"},
    {"tabela_preco_excecao",
     R"sql(CREATE TABLE tabela_preco_excecao (
    tpe_idpk INTEGER PRIMARY KEY NOT NULL,
    tpe_empresa_idpk INTEGER NOT NULL,
    tpe_tabela_preco_idpk INTEGER NOT NULL,
    tpe_produto_idpk INTEGER NOT NULL,
    tpe_tipo_preco INTEGER NOT NULL DEFAULT 1,
    tpe_preco FLOAT(15,2) NOT NULL DEFAULT 0,
    tpe_ultima_alteracao DATETIME DEFAULT NULL,
    CONSTRAINT fk_tabela_preco_excecao_empresa1 FOREIGN KEY (tpe_empresa_idpk) REFERENCES empresa (emp_idpk) ON DELETE CASCADE ON UPDATE CASCADE,
    CONSTRAINT fk_tabela_preco_excecao_produto1 FOREIGN KEY (tpe_produto_idpk) REFERENCES produto (pro_idpk) ON DELETE CASCADE ON UPDATE CASCADE,
    CONSTRAINT fk_tabela_preco_excecao_tabela_preco1 FOREIGN KEY (tpe_tabela_preco_idpk) REFERENCES tabela_preco (tap_idpk) ON DELETE CASCADE ON UPDATE CASCADE
))sql"},
    {"ultima_alteracao",
     R"sql(CREATE TABLE ultima_alteracao (
    ula_tabela VARCHAR(60) NOT NULL COLLATE NOCASE,
    ula_empresa_idpk INTEGER NOT NULL,
    ula_idpk INTEGER NOT NULL DEFAULT 0,
    ula_ultima_alteracao DATETIME NOT NULL,
    PRIMARY KEY(ula_tabela, ula_empresa_idpk, ula_idpk),
    CONSTRAINT fk_ultima_alteracao_empresa1 FOREIGN KEY (ula_empresa_idpk) REFERENCES empresa (emp_idpk) ON DELETE CASCADE ON UPDATE CASCADE
))sql"},
    {"compra",
     R"sql(CREATE TABLE compra (
    com_idpk INTEGER NOT NULL PRIMARY KEY,
    com_empresa_idpk INTEGER NOT NULL,
    com_financeiro_categoria_idpk INTEGER DEFAULT NULL,
    com_nota_fiscal_idpk INTEGER DEFAULT NULL,
    com_md_dfe_idpk INTEGER DEFAULT NULL,
    com_serie VARCHAR(3) DEFAULT NULL,
    com_numero VARCHAR(9) DEFAULT NULL,
    com_status VARCHAR(1) NOT NULL DEFAULT 'A',
    com_tipo_geracao varchar(1) NOT NULL DEFAULT 'M',
    com_data DATE NOT NULL,
    com_hora TIME DEFAULT NULL,
    com_fornecedor_idpk INTEGER DEFAULT NULL,
    com_fornecedor_razao_social VARCHAR(100) DEFAULT NULL,
    com_fornecedor_telefone VARCHAR(14) DEFAULT NULL,
    com_fornecedor_email VARCHAR(200) DEFAULT NULL,
    com_fornecedor_tipo_pessoa char(1) DEFAULT NULL,
    com_fornecedor_cnpj_cpf VARCHAR(14) DEFAULT NULL,
    com_fornecedor_crt INTEGER DEFAULT NULL,
    com_fornecedor_ie_rg VARCHAR(15) DEFAULT NULL,
    com_fornecedor_indicadorie INTEGER DEFAULT NULL,
    com_fornecedor_cep VARCHAR(8) DEFAULT NULL,
    com_fornecedor_logradouro VARCHAR(60) DEFAULT NULL,
    com_fornecedor_cidade_idpk INTEGER DEFAULT NULL,
    com_fornecedor_cidade VARCHAR(100) DEFAULT NULL,
    com_fornecedor_cidade_ibge VARCHAR(10) DEFAULT NULL,
    com_fornecedor_pais_codigo INTEGER DEFAULT 1058,
    com_fornecedor_pais VARCHAR(50) DEFAULT 'BRASIL',
    com_fornecedor_doc_estrangeiro VARCHAR(25) DEFAULT NULL,
    com_fornecedor_uf VARCHAR(2) DEFAULT NULL,
    com_fornecedor_numero VARCHAR(10) DEFAULT 0,
    com_fornecedor_bairro VARCHAR(30) DEFAULT NULL,
    com_fornecedor_complemento VARCHAR(45) DEFAULT NULL,
    com_transportador_idpk INTEGER DEFAULT NULL,
    com_transportador_razao_social VARCHAR(100) DEFAULT NULL,
    com_transportador_cnpj_cpf VARCHAR(14) DEFAULT NULL,
    com_transportador_tipo_pessoa VARCHAR(1) DEFAULT NULL,
    com_transportador_cep VARCHAR(8) DEFAULT NULL,
    com_transportador_logradouro VARCHAR(60) DEFAULT NULL,
    com_transportador_cidade_idpk INTEGER DEFAULT NULL,
    com_transportador_cidade VARCHAR(100) DEFAULT NULL,
    com_transportador_uf VARCHAR(2) DEFAULT NULL,
    com_transportador_numero VARCHAR(10) DEFAULT NULL,
    com_transportador_bairro VARCHAR(30) DEFAULT NULL,
    com_transportador_complemento VARCHAR(45) DEFAULT NULL,
    com_usuario_idpk INTEGER DEFAULT NULL,
    com_usuario_nome VARCHAR(100) DEFAULT NULL,
    com_produtos_valor FLOAT(15,2) NOT NULL DEFAULT 0.00,
    com_desconto_valor FLOAT(15,2) NOT NULL DEFAULT 0.00,
    com_desconto_tipo VARCHAR(1) DEFAULT '$',
    com_total_seguro FLOAT(15,2) NOT NULL DEFAULT 0.00,
    com_total_despesas_acessorias FLOAT(15,2) NOT NULL DEFAULT 0.00,
    com_total_frete FLOAT(15,2) NOT NULL DEFAULT 0.00,
    com_total_icmsst FLOAT(15,2) NOT NULL DEFAULT 0.00,
    com_total_fcpst FLOAT(15,2) NOT NULL DEFAULT 0.00,
    com_total_ipi FLOAT(15,2) NOT NULL DEFAULT 0.00,
    com_total_ii FLOAT(15,2) NOT NULL DEFAULT 0.00,
    com_valor_total FLOAT(15,2) NOT NULL DEFAULT 0.00,
    com_frete_resposavel INTEGER DEFAULT 9,
    com_observacao VARCHAR(300) DEFAULT NULL,
    com_resumo_lancamento TEXT,
    com_marcadores VARCHAR(50) DEFAULT NULL,
    com_ultima_alteracao DATETIME DEFAULT NULL
))sql"},
    {"compra_item",
     R"sql(CREATE TABLE compra_item (
    coi_idpk INTEGER NOT NULL PRIMARY KEY,
    coi_compra_idpk INTEGER NOT NULL,
    coi_nota_fiscal_item_idpk INTEGER DEFAULT NULL,
    coi_lancar_estoque VARCHAR(1) DEFAULT 'S',
    coi_produto_idpk INTEGER DEFAULT NULL,
    coi_produto_codigo_interno BIGINT DEFAULT NULL,
    coi_produto_nome VARCHAR(150) DEFAULT NULL,
    coi_produto_unidade VARCHAR(10) DEFAULT NULL,
    coi_produto_sku VARCHAR(45) DEFAULT NULL,
    coi_produto_cod_barra VARCHAR(30) DEFAULT NULL,
    coi_produto_ncm VARCHAR(10) DEFAULT NULL,
    coi_produto_ncm_descricao VARCHAR(300) DEFAULT NULL,
    coi_produto_ncm_status VARCHAR(1) DEFAULT 'P',
    coi_produto_origem_codigo INTEGER DEFAULT NULL,
    coi_produto_cest_codigo VARCHAR(8) DEFAULT NULL,
    coi_produto_cest_descricao VARCHAR(600) DEFAULT NULL,
    coi_produto_quantidade_fracao FLOAT(15,4) NOT NULL DEFAULT 0.0000,
    coi_peso_bruto FLOAT(15,4) DEFAULT NULL,
    coi_peso_liquido FLOAT(15,4) DEFAULT NULL,
    coi_regra_fiscal_idpk INTEGER DEFAULT NULL,
    coi_quantidade FLOAT(15,6) DEFAULT 0.000000,
    coi_preco_unitario FLOAT(15,6) DEFAULT 0.000000,
    coi_preco_custo FLOAT(15,6) DEFAULT 0.000000,
    coi_markup FLOAT(15,6) DEFAULT 0.000000,
    coi_preco_venda FLOAT(15,6) DEFAULT 0.000000,
    coi_desconto_valor FLOAT(15,6) DEFAULT 0.000000,
    coi_desconto_tipo VARCHAR(1) DEFAULT '$',
    coi_valor_frete FLOAT(12,6) DEFAULT 0.000000,
    coi_valor_despesas_acessorias FLOAT(12,6) DEFAULT 0.000000,
    coi_valor_seguro FLOAT(12,6) DEFAULT 0.000000,
    coi_valor_icmsst FLOAT(12,6) DEFAULT 0.000000,
    coi_valor_ipi FLOAT(12,6) DEFAULT 0.000000,
    coi_valor_fcpst FLOAT(12,6) DEFAULT 0.000000,
    coi_valor_ii FLOAT(12,6) DEFAULT 0.000000,
    coi_valor_total FLOAT(15,2) DEFAULT 0.00,
    coi_ultima_alteracao DATETIME DEFAULT NULL
))sql"},
    {"fila_impressao",
     R"sql(CREATE TABLE fila_impressao (
    idpk INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    doc_origem_id VARCHAR(32),
    doc_origem INTEGER,
    empresa_idpk INTEGER NOT NULL,
    imp_status INTEGER DEFAULT (0),
    imp_data_hora DATETIME,
    imp_erro TEXT,
    doc_tipo VARCHAR(20),
    doc_status VARCHAR(20),
    doc_data_hora DATETIME,
    doc_dados TEXT,
    doc_ultima_alteracao DATETIME,
    doc_numero VARCHAR(45),
    doc_cliente VARCHAR(250),
    doc_valor_total FLOAT
))sql"},
    {"financeiro_movimento_pix",
     R"sql(CREATE TABLE financeiro_movimento_pix (
    fmp_idpk INTEGER NOT NULL,
    fmp_empresa_idpk INTEGER,
    fmp_link_url VARCHAR(200),
    fmp_status varchar DEFAULT 16,
    fmp_origem INTEGER,
    fmp_origem_id VARCHAR(32),
    fmp_excluido VARCHAR(1) DEFAULT 'N',
    fmp_data DATETIME,
    fmp_ultima_alteracao DATETIME,
    CONSTRAINT financeiro_movimento_pix_pk PRIMARY KEY (fmp_idpk)
))sql"},
    {"financeiro_movimento_boleto",
     R"sql(CREATE TABLE financeiro_movimento_boleto (
    fmb_idpk INTEGER NOT NULL,
    fmb_empresa_idpk INTEGER,
    fmb_link_url VARCHAR(200),
    fmb_status varchar DEFAULT 16,
    fmb_origem INTEGER,
    fmb_origem_id VARCHAR(32),
    fmb_excluido VARCHAR(1) DEFAULT 'N',
    fmb_data DATETIME,
    fmb_ultima_alteracao DATETIME,
    CONSTRAINT financeiro_movimento_boleto_pk PRIMARY KEY (fmb_idpk)
))sql"},
    {"usuario_logado",
     R"sql(CREATE TABLE usuario_logado (
    usuario_idpk INTEGER PRIMARY KEY NOT NULL,
    nome VARCHAR (60),
    email VARCHAR (80),
    senha VARCHAR (50) DEFAULT NULL,
    empresa_aberta_idpk INTEGER,
    sistema_idpk INTEGER,
    token_auth VARCHAR(2000),
    autenticado INTEGER DEFAULT 0,
    aberto INTEGER DEFAULT 0
))sql"},
    {"usuario",
     R"sql(CREATE TABLE usuario (
    usu_idpk INTEGER PRIMARY KEY NOT NULL,
    usu_sistema_idpk INTEGER NOT NULL DEFAULT 0,
    usu_representante_idpk INTEGER DEFAULT NULL,
    usu_nome VARCHAR (60) NOT NULL,
    usu_email VARCHAR (80) NOT NULL,
    usu_senha VARCHAR (50) DEFAULT NULL,
    usu_imagem_perfil VARCHAR (200) DEFAULT NULL,
    usu_ultima_alteracao DATETIME DEFAULT NULL,
    usu_renovar_senha INTEGER NOT NULL DEFAULT 0,
    usu_renovar_senha_expiracao DATETIME DEFAULT NULL,
    usu_renovar_senha_token VARCHAR (20) DEFAULT NULL,
    caminho_imagem_local VARCHAR (200)
))sql"},
    {"usuario_empresa",
     R"sql(CREATE TABLE usuario_empresa (
    use_idpk INTEGER PRIMARY KEY NOT NULL,
    use_usuario_idpk INTEGER NOT NULL,
    use_empresa_idpk INTEGER NOT NULL,
    use_usuario_tipo_idpk INTEGER DEFAULT NULL,
    use_comissao DECIMAL(15,2) DEFAULT 0,
    use_status VARCHAR(1) NOT NULL DEFAULT 'A' COLLATE NOCASE,
    use_ultima_alteracao DATETIME DEFAULT NULL,
    use_tabela_preco_idpk INTEGER DEFAULT NULL,
    padrao VARCHAR(1) NOT NULL DEFAULT N,
    CONSTRAINT fk_usuarioempresa_empresa1 FOREIGN KEY (use_empresa_idpk) REFERENCES empresa (emp_idpk) ON DELETE RESTRICT ON UPDATE RESTRICT,
    CONSTRAINT fk_usuarioempresa_usuario1 FOREIGN KEY (use_usuario_idpk) REFERENCES usuario (usu_idpk) ON DELETE RESTRICT ON UPDATE RESTRICT
))sql"},
    {"sistema_integrado_parametro",
     R"sql(CREATE TABLE sistema_integrado_parametro (
    sincronizacao INTEGER DEFAULT 0,
    erro_sincronizacao TEXT,
    dados_calculados TEXT,
    sip_idpk INTEGER PRIMARY KEY NOT NULL,
    sip_empresa_idpk INTEGER NOT NULL,
    sip_dispositivo_sistema_integrado_idpk INTEGER NOT NULL,
    sip_dispositivo_idpk INTEGER,
    sip_dados TEXT,
    sip_ultima_alteracao DATETIME
))sql"},
    {"versao_app",
     R"sql(CREATE TABLE versao_app (
    versao_bd VARCHAR(10),
    ultima_alteracao DATETIME
))sql"},
};

// Describes one index the program wants: its preferred name, its table and its entries in key
// order. An entry is either a plain column name or an expression, told apart by ehExpressao.
struct IndexSchema
{
    // The preferred name only; nomeLivre may add a _2, _3 suffix when another object already uses
    // this name.
    const char* name;
    // Unquoted table name; quoteIdentifier is applied wherever it is written into SQL.
    const char* table;
    // Entries in key order. The order is part of equivalence, so reordering them makes an existing
    // index stop matching.
    std::vector<const char*> columns;
};

// The documents list reads the open company's queue newest change first and
// pages by (change time, key); the timer's print pass picks the company's rows
// changed after its mark. Without the first index each of them read the
// whole queue, a month of a busy shop's documents.
// A customer search walks the company's rows in the list's order testing the
// normalized customer text: the second index holds that text beside the
// order, so the walk reads index entries, not the 2 KB rows. A number search
// seeks its number in the third, in the list's order too.
const std::vector<IndexSchema> kIndices = {
    {"fila_impressao_empresa_alteracao", "fila_impressao", {"empresa_idpk", "doc_ultima_alteracao", "idpk"}},
    {"fila_impressao_empresa_cliente",
     "fila_impressao",
     {"empresa_idpk", "doc_ultima_alteracao", "idpk", kClienteFilaMinusculo}},
    {"fila_impressao_empresa_numero",
     "fila_impressao",
     {"empresa_idpk", "doc_numero", "doc_ultima_alteracao", "idpk"}},
    // Each document a feeder fetches is looked up by origin and key (its few
    // versions, whose change times are then compared), and each deleted one by
    // origin, key and company, newest key first (the key ends every index).
    {"fila_impressao_documento", "fila_impressao", {"doc_origem", "doc_origem_id", "empresa_idpk"}},
};

// The customer text of the search's index as earlier releases made it,
// without some of the accents and in lower case. No statement names it any
// more, and every change of the queue would still keep it up to date: the
// next open drops it, found by its definition, whatever its name.
const IndexSchema kIndiceClienteAntigo = {
    "fila_impressao_empresa_cliente",
    "fila_impressao",
    {"empresa_idpk", "doc_ultima_alteracao", "idpk",
     "lower("
     "REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE("
     "REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE("
     "doc_cliente"
     ", 'Á', 'A'), 'Â', 'A'), 'Ã', 'A'), 'É', 'E'), 'Ê', 'E'), 'Í', 'I')"
     ", 'Ó', 'O'), 'Ô', 'O'), 'Õ', 'O'), 'Ú', 'U'), 'Ç', 'C'), 'á', 'a')"
     ", 'â', 'a'), 'ã', 'a'), 'é', 'e'), 'ê', 'e'), 'í', 'i'), 'ó', 'o')"
     ", 'ô', 'o'), 'õ', 'o'), 'ú', 'u'), 'ç', 'c'))"}};

// An entry of an index that is an expression of the table's columns, not a
// column: SQLite knows it only by its text.
bool ehExpressao(const char* entrada)
{
    // A '(' is the only sign used: "lower(doc_cliente)" counts as an expression and "doc_numero"
    // counts as a column.
    return std::strchr(entrada, '(') != nullptr;
}

// The index's entries as its CREATE INDEX writes them: columns quoted,
// expressions as they stand.
QString colunasDoIndice(const IndexSchema& indice)
{
    // Columns are quoted and expressions are copied as UTF-8 text, so the accented literals of the
    // old customer expression survive intact.
    QStringList colunas;
    // For the number index this gives the four quoted column names, each produced by
    // quoteIdentifier.
    for (const char* c : indice.columns)
        colunas << (ehExpressao(c) ? QString::fromUtf8(c) : quoteIdentifier(QString::fromLatin1(c)));
    // The ", " separator is part of the text that later suffix comparisons look for. An index
    // written with other spacing or quoting by some other tool never matches it.
    return colunas.join(QStringLiteral(", "));
}

// What the program's CREATE INDEX writes after the index's name; SQLite
// keeps the statement's text from the name on.
QString definicaoDoIndice(const IndexSchema& indice)
{
    // The leading space and the ON clause are exactly what criarIndice appends after the name, so
    // an index this program creates always has stored SQL ending with this text.
    // temIndiceEquivalente and removerIndicesAntigos rely on that.
    return QStringLiteral(" ON %1 (%2)")
        .arg(quoteIdentifier(QString::fromLatin1(indice.table)), colunasDoIndice(indice));
}

// One key column of an index as the comparison below reads it.
QString colunaDeIndice(const QString& coluna, bool decrescente, const QString& colacao)
{
    return QStringLiteral("%1 %2 %3")
        .arg(coluna.toLower(), decrescente ? QStringLiteral("desc") : QStringLiteral("asc"),
             colacao.toLower());
}

// The collation a column compares with, the one an index on it takes unless
// told otherwise.
QString colacaoDaColuna(Database& db, const char* tabela, const char* coluna)
{
    // Called only after cabe has confirmed the table and the column, through the short-circuit in
    // indicesFaltantes.
    const char* colacao = nullptr;
    // sqlite3_table_column_metadata reports the column's declared collation sequence. A failed
    // call or a null result falls back to "binary", SQLite's default.
    if (sqlite3_table_column_metadata(db.handle(), "main", tabela, coluna, nullptr, &colacao, nullptr,
                                      nullptr, nullptr) != SQLITE_OK ||
        !colacao)
        return QStringLiteral("binary");
    // For a column declared with COLLATE NOCASE this is "NOCASE", which colunaDeIndice later
    // lowercases. None of the fila_impressao columns declares a collation, so they give binary.
    return QString::fromUtf8(colacao);
}

// True when the table has an index that the program's queries use as they
// would its own: over every row (not partial), on the same columns in the
// same order, ascending, each compared as its column is. The name does not
// count: an update script may have made the same index under another name,
// or left one under the program's name on other columns. An index with an
// expression serves only when its text is the program's to the letter:
// SQLite uses such an index only for the very expression it holds.
bool temIndiceEquivalente(Database& db, const IndexSchema& indice)
{
    // The wanted key list, built in the same string form as the existing indexes' lists below, so
    // a single list comparison decides the match.
    QStringList procurado;
    // When set, a matching column list is not enough: the index's stored text must also end with
    // the program's definition.
    bool comExpressao = false;
    for (const char* c : indice.columns) {
        // Once true, the flag stays true for the rest of the loop.
        comExpressao = comExpressao || ehExpressao(c);
        procurado << (ehExpressao(c) ? QString()
                                     : colunaDeIndice(QString::fromLatin1(c), false,
                                                      colacaoDaColuna(db, indice.table, c)));
    }
    // Pairs each non-partial index of the table in main with its key entries. The x.key filter
    // drops the rowid that SQLite appends to every index, and ordering by name then seqno yields
    // each index's entries in key order. The left join adds the stored SQL, which is NULL for
    // indexes SQLite makes itself for PRIMARY KEY or UNIQUE constraints.
    Statement st(
        db, QStringLiteral("select l.name, x.name, x.desc, x.coll, m.sql "
                           "from pragma_index_list(:tabela, 'main') l, pragma_index_xinfo(l.name, 'main') x "
                           "left join main.sqlite_master m on m.type = 'index' and m.name = l.name "
                           "where not l.partial and x.key order by l.name, x.seqno"));
    st.bind(QStringLiteral(":tabela"), QString::fromLatin1(indice.table));
    // Maps each index name to its key entries in colunaDeIndice form; the rows arrive grouped by
    // name, so each list is appended in key order.
    std::map<QString, QStringList> existentes;
    // Names of indexes whose text ends with the program's definition, whatever name precedes the
    // ON. Each index yields one row per key entry, and the set keeps a single copy.
    QSet<QString> comDefinicao;
    // Computed once, outside the loop, because it depends only on the wanted index.
    const QString definicao = definicaoDoIndice(indice);
    // An index's direction comes from x.desc and its collation from x.coll, both as SQLite
    // actually built it, not as the column declares.
    while (st.step()) {
        // An expression has no column name: it matches no column.
        existentes[st.columnText(0)] << (st.isNull(1)
                                             ? QString()
                                             : colunaDeIndice(st.columnText(1), st.columnInt64(2) != 0,
                                                              st.columnText(3)));
        // Only the suffix is compared, so an index made under a different name but with the same
        // definition still qualifies.
        if (st.columnText(4).endsWith(definicao))
            comDefinicao.insert(st.columnText(0));
    }
    // An existing index matches only on exact list equality: the same count, order, directions and
    // collations. For example, an index on (empresa_idpk, doc_ultima_alteracao) lacks idpk, has
    // two entries against three, and leaves the wanted index missing; an index with
    // doc_ultima_alteracao DESC fails on "desc".
    return std::any_of(existentes.begin(), existentes.end(), [&](const auto& existente) {
        // For an expression index, the empty slot matches any expression, so the definition check
        // is what decides whether the expression is the program's.
        return existente.second == procurado && (!comExpressao || comDefinicao.contains(existente.first));
    });
}

// Whether the table exists with every column the index reads, those of its
// expressions included. Columns are looked up by name: a quoted name SQLite
// does not know would be read as a string and pass. An expression is
// prepared: a missing table or column is a plain SQLITE_ERROR; anything
// else, a busy file, goes on.
bool cabe(Database& db, const IndexSchema& indice)
{
    // Holds the table's column names lowercased, since SQLite column names ignore case. The wanted
    // names are already lowercase.
    QSet<QString> colunas;
    {
        Statement st(db, QStringLiteral("select name from pragma_table_info(:tabela, 'main')"));
        // The statement is scoped in its own block so it is finished before the expression
        // statements below are prepared.
        st.bind(QStringLiteral(":tabela"), QString::fromLatin1(indice.table));
        // The name sits in the first selected column.
        while (st.step())
            colunas.insert(st.columnText(0).toLower());
    }
    // Every entry must pass; one missing column or one failing expression rejects the whole index.
    for (const char* c : indice.columns) {
        if (!ehExpressao(c)) {
            // Any absent column means the index is skipped rather than created, which would fail.
            if (!colunas.contains(QString::fromLatin1(c)))
                return false;
            // Columns need no preparation; only expressions go on to the prepare test.
            continue;
        }
        // The statement is only prepared, never stepped, so no row is read; preparing is enough to
        // resolve every name the expression uses.
        try {
            // Selecting from main keeps a temporary table of the same name out of the check,
            // matching where the index will be created.
            Statement st(db,
                         QStringLiteral("select %1 from main.%2")
                             .arg(QString::fromUtf8(c), quoteIdentifier(QString::fromLatin1(indice.table))));
        } catch (const DatabaseError& e) {
            // Only SQLITE_ERROR means an unknown table or column. Any other primary code, such as
            // a busy or locked file, is rethrown so a passing failure is not mistaken for an
            // absent column.
            if (e.primaryCode() != SQLITE_ERROR)
                throw;
            // Returning false means indicesFaltantes neither reports nor creates this index.
            return false;
        }
    }
    // The table exists and every entry resolves, so a CREATE INDEX for it can be prepared.
    return true;
}

// Drops the indexes made as an earlier release's program made one it no
// longer uses, found by their definition: another object under the name,
// or the same entries over part of the rows, is not the program's.
void removerIndicesAntigos(Database& db)
{
    // The old index's definition is built by the same routine, so it matches the text this
    // program's earlier CREATE INDEX stored.
    const QString definicao = definicaoDoIndice(kIndiceClienteAntigo);
    // Names are collected first and dropped afterwards, once the select over sqlite_master is
    // finished, so the schema does not change under a statement that is still reading it.
    QStringList antigos;
    {
        // Indexes SQLite makes for constraints have no SQL and are excluded here.
        Statement st(db, QStringLiteral("select name, sql from main.sqlite_master where type = 'index' and "
                                        "sql is not null"));
        // A partial index has a WHERE clause after the column list, so its text does not end with
        // the definition and it is kept.
        while (st.step())
            if (st.columnText(1).endsWith(definicao))
                antigos << st.columnText(0);
    }
    // If two indexes carry the old definition under different names, both are dropped.
    for (const QString& nome : antigos) {
        // The name is quoted because it comes from the database and may be any identifier.
        Statement st(db, QStringLiteral("DROP INDEX main.%1").arg(quoteIdentifier(nome)));
        // Dropping also frees the old name, so the new customer index can take it.
        st.execute();
    }
}

// The program's name for its index or, when an object an older release's
// update script left holds that name, the first of name_2, name_3... that
// is free: what holds the name is not the program's to drop.
QString nomeLivre(Database& db, const QString& nome)
{
    // Holds every name in main's sqlite_master (tables, indexes, views and triggers), lowercased
    // because SQLite names ignore case.
    QSet<QString> ocupados;
    // Read afresh on each call, so an index created a moment earlier in the same pass is already
    // counted.
    Statement st(db, QStringLiteral("select name from main.sqlite_master"));
    while (st.step())
        ocupados.insert(st.columnText(0).toLower());
    // The unsuffixed name is tried first.
    QString livre = nome;
    // If "fila_impressao_documento" and "fila_impressao_documento_2" are both taken, the loop
    // tries _2 and then returns "fila_impressao_documento_3". Suffixes are always built from the
    // original name, never stacked.
    for (int n = 2; ocupados.contains(livre.toLower()); ++n)
        livre = QStringLiteral("%1_%2").arg(nome).arg(n);
    // Comparisons here ignore case, but the returned name keeps the case of the name it was given.
    return livre;
}

// In main: a temporary table of the same name must not take it.
QString criarIndice(const IndexSchema& indice, const QString& nome)
{
    // Yields CREATE INDEX main.<quoted name> ON <quoted table> (<entries>). The text after the
    // name is exactly what the suffix checks look for.
    return QStringLiteral("CREATE INDEX main.%1%2").arg(quoteIdentifier(nome), definicaoDoIndice(indice));
}

} // namespace

// Returns the table list in creation order. It refers to a namespace-scope constant that lives for
// the whole program.
const std::vector<TableSchema>& tabelasDoBanco()
{
    // Callers that convert field types read the declared types from this same CREATE text.
    return kTables;
}

// Table names come first, in creation order, followed by index names. These are the preferred
// index names, not any suffixed name nomeLivre may have given.
QStringList nomesDoBanco()
{
    // Built anew on each call.
    QStringList todos;
    // Table names are taken as declared, all lowercase.
    for (const TableSchema& t : kTables)
        todos << QString::fromLatin1(t.name);
    // Index names are appended after every table name.
    for (const IndexSchema& indice : kIndices)
        todos << QString::fromLatin1(indice.name);
    // The list holds each listed table and each wanted index, whether or not it exists in the
    // database.
    return todos;
}

// Returns the preferred names of wanted indexes that have no equivalent, in kIndices order. Only
// indexes that could actually be created are included.
QStringList indicesFaltantes(Database& db)
{
    // The lock is held for the whole pass; CriarTabelasFaltantes also takes it around this call
    // while it already holds it.
    Database::Lock lock = db.lock();
    // Stays empty when every wanted index already has an equivalent or cannot be created.
    QStringList faltantes;
    // Each wanted index is checked on its own, so several wanted indexes may be served by one
    // existing index, or each by a different one.
    for (const IndexSchema& indice : kIndices) {
        if (cabe(db, indice) && !temIndiceEquivalente(db, indice))
            faltantes << QString::fromLatin1(indice.name);
    }
    // CriarTabelasFaltantes matches these entries by preferred name.
    return faltantes;
}

// Returns the names of the tables it created, in kTables order. Indexes it creates or drops are
// not reported, and an existing table is left as it is, even with other columns.
QStringList CriarTabelasFaltantes(Database& db)
{
    // The whole pass runs under the lock, so the table check, index check and creation see one
    // schema.
    Database::Lock lock = db.lock();
    // SQLite's table names ignore case: a table created as "Config" by an
    // update script is the table config.
    QSet<QString> existing;
    // Names are lowercased before storing, so the lowercase names in kTables match any case found.
    for (const QString& name : db.tableNames())
        existing.insert(name.toLower());
    // Only tables created in this call are collected.
    QStringList created;
    // Tables are created in list order, so cidade exists before pais. SQLite accepts a foreign key
    // to a table that does not exist yet and resolves it only when the key is enforced.
    for (const TableSchema& t : kTables) {
        const QString name = QString::fromLatin1(t.name);
        // Because existing tables are skipped, repeated opens create each table only once.
        if (existing.contains(name))
            continue;
        // Each table's statement is run exactly as declared, with the same text tabelasDoBanco
        // exposes.
        Statement st(db, std::string_view(t.createSql));
        // Runs once for each table that is absent.
        st.execute();
        // The preferred lowercase name is recorded, matching the kTables entry.
        created << name;
    }
    // This runs before the missing-index check: the old customer index holds the name
    // fila_impressao_empresa_cliente and does not match the new definition. Dropping it first lets
    // the new index take the plain name instead of _2.
    removerIndicesAntigos(db);
    // Computed once, after the tables exist, so an index on a table created just above is found
    // missing and created.
    const QStringList faltantes = indicesFaltantes(db);
    // Iterating kIndices rather than the result keeps creation in the declared order.
    for (const IndexSchema& indice : kIndices) {
        const QString nome = QString::fromLatin1(indice.name);
        // Indexes that are already served by an equivalent, or that cannot be created, are skipped
        // here.
        if (!faltantes.contains(nome))
            continue;
        // The free name is chosen just before each creation, so an unrelated object holding the
        // preferred name is left alone and the index gets the next free suffix.
        Statement st(db, criarIndice(indice, nomeLivre(db, nome)));
        // Runs once for each index reported missing.
        st.execute();
    }
    // The created tables are returned even when no index needed work.
    return created;
}

} // namespace zk
