/*
 * Defines and fills the in-memory tables behind the document reports: company, sale, sale items,
 * payment forms and invoice volumes. The constructor gives each table its fields from a name:kind
 * list. registrar then hands a report one data source per table, each holding a shared pointer
 * back to these tables. The Preencher methods empty a table and refill it from the database or
 * from a queue row's JSON. preencherExemplo writes placeholder data for the editor instead.
 */
#include "autoprint/tabelasimpressao.h"

#include "core/base/errorsink.h"
#include "core/store/datasetjson.h"
#include "core/store/query.h"
#include "report/datasetsource.h"
#include "report/formatting.h"
#include "report/report.h"

namespace zk::autoprint {
namespace {

// Fields as "name:kind" with kinds i integer, f number, t text (memo too),
// d date, h time, dt date-time.
void definir(MemTable& table, const char* const* campos, std::size_t n)
{
    // Closing and clearing first lets a table be redefined from scratch, and reopening afterwards
    // makes it ready for rows.
    table.close();
    table.clearFields();
    for (std::size_t i = 0; i < n; ++i) {
        const QString def = QString::fromLatin1(campos[i]);
        // Every entry here has a colon. An entry without one would get its whole text as both name
        // and kind, and so be typed as text.
        const int sep = def.indexOf(QLatin1Char(':'));
        const QString kind = def.mid(sep + 1);
        // Any kind that is not listed, t included, stays text.
        FieldType type = FieldType::Text;
        if (kind == QLatin1String("i"))
            type = FieldType::Integer;
        else if (kind == QLatin1String("f"))
            type = FieldType::Float;
        else if (kind == QLatin1String("d"))
            type = FieldType::Date;
        else if (kind == QLatin1String("h"))
            type = FieldType::Time;
        else if (kind == QLatin1String("dt"))
            type = FieldType::DateTime;
        table.addField(def.left(sep), type);
    }
    table.open();
}

// The array's length is taken from its type, so no table list needs a separate count kept in step
// with it.
template <std::size_t N> void definir(MemTable& table, const char* const (&campos)[N])
{
    definir(table, campos, N);
}

const char* const kEmpresa[] = {
    "nome_fantasia:t", "nome_razaosocial:t",
    "cnpj_cpf:t",      "ie_rg:t",
    "logradouro:t",    "logradouro_numero:t",
    "bairro:t",        "complemento:t",
    "telefone:t",      "email:t",
    "cidade:t",        "uf:t",
    "cep:t",           "idpk:i",
};

const char* const kVenda[] = {
    "status_impressao:i",
    "data_hora_impressao:dt",
    "ven_idpk:i",
    "ven_empresa_idpk:i",
    "ven_financeiro_categoria_idpk:i",
    "ven_caixa_idpk:t",
    "ven_tabela_preco_idpk:i",
    "ven_numero:t",
    "ven_tipo:t",
    "ven_status:t",
    "ven_data:d",
    "ven_hora:h",
    "ven_cliente_idpk:i",
    "ven_cliente_nome:t",
    "ven_cliente_apelido:t",
    "ven_cliente_documento:t",
    "ven_cliente_cep:t",
    "ven_cliente_logradouro:t",
    "ven_cliente_logradouro_numero:t",
    "ven_cliente_complemento:t",
    "ven_cliente_bairro:t",
    "ven_cliente_cidade_idpk:i",
    "ven_cliente_cidade:t",
    "ven_cliente_uf:t",
    "ven_cliente_pais_codigo:i",
    "ven_cliente_consumidorfinal:i",
    "ven_cliente_indicadorie:i",
    "ven_cliente_crt:i",
    "ven_cliente_perfil:i",
    "ven_cliente_responsavel:t",
    "ven_cliente_fone:t",
    "ven_cliente_email:t",
    "ven_catalogo_forma_recebimento:i",
    "ven_catalogo_pagar_entrega:t",
    "ven_vendedor_idpk:i",
    "ven_vendedor_nome:t",
    "ven_produtos_valor:f",
    "ven_desconto_valor:f",
    "ven_desconto_tipo:t",
    "ven_transportador_idpk:i",
    "ven_transportador_nome:t",
    "ven_transportador_documento:t",
    "ven_volume_qtde:i",
    "ven_frete_responsavel:i",
    "ven_total_seguro:f",
    "ven_total_despesas_acessorias:f",
    "ven_total_frete:f",
    "ven_valor_total:f",
    "ven_observacao_interna:t",
    "ven_observacao_cliente:t",
    "ven_origem:i",
    "ven_origem_id:t",
    "ven_validade_ate:d",
    "ven_previsao_faturamento:d",
    "ven_previsao_entrega_de:d",
    "ven_previsao_entrega_ate:d",
    "ven_link_compartilhamento:t",
    "ven_nota_gerada:t",
    "ven_peso_bruto:f",
    "ven_peso_liquido:f",
    "ven_romaneio:i",
    "ven_usuario_idpk:i",
    "ven_usuario:t",
    "ven_sistema_integrado_idpk:i",
    "ven_sistema_integrado_referencia:t",
    "ven_data_orcamento:dt",
    "ven_data_pedido:dt",
    "ven_data_venda:dt",
    "ven_total_imp_icmsst_valor:f",
    "ven_total_imp_fcpst_valor:f",
    "ven_total_imp_ipi_valor:f",
    "ven_total_imp_ii_valor:f",
    "ven_ultima_alteracao:dt",
    "qtde_impressao:i",
    "erro_impressao:t",
    "excluido:t",
};

const char* const kVendaItens[] = {
    "vei_idpk:i",
    "vei_venda_idpk:i",
    "vei_produto_nome:t",
    "vei_produto_unidade:t",
    "vei_ultima_alteracao:dt",
    "vei_produto_codigo_interno:i",
    "vei_quantidade:f",
    "vei_valor_unitario:f",
    "vei_valor_total:f",
    "adicionais:t",
    "vei_detalhes:t",
    "vei_data_insercao:dt",
};

const char* const kFormasPagamento[] = {
    "vfp_forma_pagamento_descricao:t",
    "vfp_forma_pagamento_valor_receb:f",
};

const char* const kNotaFiscal[] = {
    "nof_idpk:i",
    "nof_numero:i",
    "nof_serie:i",
    "nof_nfe_chave:t",
    "nof_dest_razao_social:t",
    "nof_dest_nome_fantasia:t",
    "nof_dest_cnpj_cpf:t",
    "nof_dest_logradouro:t",
    "nof_dest_uf:t",
    "nof_dest_cep:t",
    "nof_dest_bairro:t",
    "nof_dest_cidade:t",
    "nof_dest_numero:t",
    "nof_dest_complemento:t",
    "qtde_volume:t",
    "venda_numero:t",
};

// This function name accompanies every error logged from these fillers.
const QString kFuncao = QStringLiteral("UModuloImpressaoAutomatica");

void registrarErro(const std::exception& e, const char* rotulo)
{
    RegistrarExcecao(QString::fromUtf8(e.what()), QString::fromLatin1(rotulo), kFuncao);
}

void set(MemTable& t, const char* field, const QVariant& value)
{
    // The field is looked up by name on every write, so the name must match one defined in the
    // table's list.
    t.setValue(t.fieldIndex(QLatin1String(field)), value);
}

// A JSON value as text: strings as they are, numbers in their JSON form.
QString texto(const Json& object, const char* name)
{
    // A value that is not an object gives an empty string.
    return object.is_object() ? ObterValorJsonTexto(object, name) : QString();
}

double numero(const Json& object, const char* name)
{
    if (!object.is_object())
        return 0;
    const auto it = object.find(name);
    if (it == object.end())
        return 0;
    if (it->is_number())
        return it->get<double>();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>()).toDouble();
    return 0;
}

// A reporting column bound to a dataset that shares the tables' lifetime.
class FonteTabela : public report::DataSetSource
{
public:
    // Holding the owner keeps all five tables alive for as long as any report data source built on
    // one of them exists.
    FonteTabela(std::shared_ptr<const TabelasImpressao> owner, const MemTable& table)
        : DataSetSource(table), owner_(std::move(owner))
    {}

private:
    std::shared_ptr<const TabelasImpressao> owner_;
};

} // namespace

TabelasImpressao::TabelasImpressao()
{
    // All five tables are defined once at construction and are only emptied and refilled
    // afterwards.
    definir(mtEmpresa, kEmpresa);
    definir(mtVenda, kVenda);
    definir(mtVendaItens, kVendaItens);
    definir(mtVendaFormaPagamento, kFormasPagamento);
    definir(mtNotaFiscal, kNotaFiscal);
}

std::shared_ptr<TabelasImpressao> TabelasImpressao::criar()
{
    // Only objects made here are owned by a shared_ptr, which registrar's shared_from_this
    // requires.
    return std::shared_ptr<TabelasImpressao>(new TabelasImpressao());
}

void TabelasImpressao::registrar(report::Report& report)
{
    // On tables not owned by a shared_ptr, shared_from_this throws std::bad_weak_ptr.
    const auto self = shared_from_this();
    // The report's templates refer to the data sets by these names, so renaming one breaks every
    // template that uses it.
    report.addDataSet(QStringLiteral("FrDsEmpresa"), std::make_shared<FonteTabela>(self, mtEmpresa));
    report.addDataSet(QStringLiteral("frxDsVenda"), std::make_shared<FonteTabela>(self, mtVenda));
    report.addDataSet(QStringLiteral("FrxDsVendaItens"), std::make_shared<FonteTabela>(self, mtVendaItens));
    report.addDataSet(QStringLiteral("FrxDsVendaFormasPgto"),
                      std::make_shared<FonteTabela>(self, mtVendaFormaPagamento));
    report.addDataSet(QStringLiteral("FrxDsNotaFiscal"), std::make_shared<FonteTabela>(self, mtNotaFiscal));
}

void TabelasImpressao::PreencherEmpresa(Database& db, qint64 empresa)
{
    // Exactly one row is appended and posted even when no company data is found, and in that case
    // its fields stay unset.
    mtEmpresa.emptyDataSet();
    Query config(db,
                 QStringLiteral("select usar_dados_empresa_impressao from config where empresa_idpk = :e"));
    config.setParam(QStringLiteral(":e"), empresa);
    config.open();
    // The comma operator moves to the first record before reading it. A missing config row, or any
    // value other than 1, selects the company's own registration.
    const bool impressao = config.recordCount() > 0 && (config.first(), config.value(0).toInt() == 1);

    static const char* const kComum[] = {
        "nome_fantasia",     "nome_razaosocial", "cnpj_cpf",    "ie_rg", "logradouro",
        "logradouro_numero", "bairro",           "complemento", "email", "cep"};
    mtEmpresa.append();
    if (impressao) {
        // When the print identity is selected but has no row, the appended row stays empty instead
        // of falling back to the company's registration.
        Query q(db, QStringLiteral("select * from empresa_impressao where empresa_idpk = :e"));
        q.setParam(QStringLiteral(":e"), empresa);
        q.open();
        if (q.recordCount() > 0) {
            q.first();
            // The print identity is keyed by its company: it has no key of its own.
            set(mtEmpresa, "idpk", q.value(QStringLiteral("empresa_idpk")));
            for (const char* c : kComum)
                set(mtEmpresa, c, q.value(QStringLiteral("emi_") + QLatin1String(c)));
            // The print identity stores phone, city and state in its own columns, unlike the
            // company path below.
            for (const char* c : {"telefone", "cidade", "uf"})
                set(mtEmpresa, c, q.value(QStringLiteral("emi_") + QLatin1String(c)));
        }
    } else {
        // The left join keeps a company that has no city, and its city and state are then null.
        Query q(db,
                QStringLiteral("select * from empresa left outer join cidade on cid_idpk = emp_cidade_idpk "
                               "where emp_idpk = :e"));
        q.setParam(QStringLiteral(":e"), empresa);
        q.open();
        if (q.recordCount() > 0) {
            q.first();
            set(mtEmpresa, "idpk", q.value(QStringLiteral("emp_idpk")));
            for (const char* c : kComum)
                set(mtEmpresa, c, q.value(QStringLiteral("emp_") + QLatin1String(c)));
            set(mtEmpresa, "telefone", q.value(QStringLiteral("emp_telefone_principal")));
            set(mtEmpresa, "cidade", q.value(QStringLiteral("cid_cidade")));
            set(mtEmpresa, "uf", q.value(QStringLiteral("cid_uf")));
        }
    }
    // Posting happens outside the branches, so the single row is committed in every case.
    mtEmpresa.post();
}

void TabelasImpressao::PreencherVenda(Database& db, const Json& venda, const QString& docStatus)
{
    // Emptying happens before the try, so after an error the table holds no sale row at all.
    mtVenda.emptyDataSet();
    try {
        mtVenda.append();
        // qtde_impressao becomes 1 when any queue row has doc_origem 1, this sale's key and
        // imp_status 3, and 0 otherwise. The key is passed as ven_idpk's text form.
        Query impresso(db, QStringLiteral("select 1 from fila_impressao where doc_origem = 1 and "
                                          "doc_origem_id = :v and imp_status = 3 limit 1"));
        impresso.setParam(QStringLiteral(":v"), texto(venda, "ven_idpk"));
        impresso.open();
        set(mtVenda, "qtde_impressao", impresso.recordCount() > 0 ? 1 : 0);
        // The sale's JSON fields are copied after the flag is set.
        JsonParaMemTable(&mtVenda, &venda);
        if (venda.is_object()) {
            const auto si = venda.find("sistema_integrado");
            if (si != venda.end() && si->is_object())
                set(mtVenda, "ven_sistema_integrado_idpk", texto(*si, "sii_idpk"));
        }
        // A queue row whose status is excluido overrides the sale's own status.
        if (docStatus == QLatin1String("excluido"))
            set(mtVenda, "ven_status", docStatus);
        mtVenda.post();
    } catch (const std::exception& e) {
        // Only a row still being edited is cancelled, so rows already posted are kept.
        if (mtVenda.state() != DataSetState::Browse)
            mtVenda.cancel();
        registrarErro(e, "GetVenda/1");
    }
}

// Builds an item's add-on text with one line per run of consecutive add-ons sharing a group name,
// then an optional comment line. For example, groups Molhos, Molhos, Bordas with names Alho,
// Ervas, Catupiry give "- Molhos: q1x Alho, q2x Ervas" then "- Bordas: q3x Catupiry", where each q
// is the mask-formatted quantity. Add-ons whose group name is empty are never written.
QString textoAdicionais(const Json& adicionais, const QString& comentario)
{
    QString linhas, grupo, nomes;
    const auto fechar = [&] {
        if (!grupo.isEmpty())
            linhas += QStringLiteral("- ") + grupo + QStringLiteral(": ") + nomes.left(nomes.size() - 2);
    };
    if (adicionais.is_array()) {
        for (const Json& a : adicionais) {
            if (a.is_null())
                continue;
            // The keys are checked before indexing, so an entry without them gives an empty group
            // or name instead of an error.
            const Json* grupoObj = a.is_object() && a.contains("adicional") ? &a["adicional"] : nullptr;
            const Json* itemObj = a.is_object() && a.contains("item") ? &a["item"] : nullptr;
            const QString g = grupoObj ? texto(*grupoObj, "pra_nome") : QString();
            const QString n = itemObj ? texto(*itemObj, "pai_nome") : QString();
            const QString q =
                report::formatFloat(QStringLiteral("###,###,##0.####"), numero(a, "ita_quantidade"));
            // A group seen again after another group starts a new line rather than joining its
            // earlier one.
            if (g != grupo) {
                if (!grupo.isEmpty()) {
                    fechar();
                    linhas += QStringLiteral("\r\n");
                }
                grupo = g;
                nomes.clear();
            }
            nomes += q + QStringLiteral("x ") + n + QStringLiteral(", ");
        }
    }
    fechar();
    if (!comentario.isEmpty())
        linhas += QStringLiteral("\r\n- Comentário: ") + comentario;
    // Trailing whitespace, including any at the end of the comment, is trimmed off the result.
    int fim = linhas.size();
    while (fim > 0 && linhas.at(fim - 1).isSpace())
        --fim;
    return linhas.left(fim);
}

void TabelasImpressao::PreencherVendaItens(const Json& venda)
{
    mtVendaItens.emptyDataSet();
    try {
        // A sale without an itens array leaves the table empty.
        const Json* itens = venda.is_object() && venda.contains("itens") ? &venda["itens"] : nullptr;
        if (!itens || !itens->is_array())
            return;
        for (const Json& item : *itens) {
            if (item.is_null())
                continue;
            mtVendaItens.append();
            JsonParaMemTable(&mtVendaItens, &item);
            const QString comentario = texto(item, "vei_detalhes");
            // The comment is passed along so it closes the add-on text. Without an adicional
            // array, the adicionais field is not set here.
            if (item.is_object() && item.contains("adicional") && item["adicional"].is_array())
                set(mtVendaItens, "adicionais", textoAdicionais(item["adicional"], comentario));
            set(mtVendaItens, "vei_detalhes", comentario);
            // Each non-null item is posted before the next is appended, so an error keeps the
            // items posted before it.
            mtVendaItens.post();
        }
    } catch (const std::exception& e) {
        if (mtVendaItens.state() != DataSetState::Browse)
            mtVendaItens.cancel();
        registrarErro(e, "GetVenda/2");
    }
}

void TabelasImpressao::PreencherVendaFormasPagamento(const Json& venda)
{
    mtVendaFormaPagamento.emptyDataSet();
    try {
        const Json* formas = venda.is_object() && venda.contains("formas_de_pagamento")
                                 ? &venda["formas_de_pagamento"]
                                 : nullptr;
        // Change is summed across all forms rather than shown per form.
        double troco = 0;
        if (formas && formas->is_array()) {
            // Each form goes in before the one listed ahead of it, so the
            // rows come out in the reverse order of the record.
            for (auto it = formas->rbegin(); it != formas->rend(); ++it) {
                if (it->is_null())
                    continue;
                // Only the description and the received value are written; other keys of a form
                // are ignored.
                mtVendaFormaPagamento.append();
                set(mtVendaFormaPagamento, "vfp_forma_pagamento_descricao",
                    texto(*it, "vfp_forma_pagamento_descricao"));
                set(mtVendaFormaPagamento, "vfp_forma_pagamento_valor_receb",
                    numero(*it, "vfp_forma_pagamento_valor_recebido"));
                mtVendaFormaPagamento.post();
                troco += numero(*it, "vfp_forma_pagamento_troco");
            }
        }
        // A single TROCO row holding the summed change goes last, and only when the sum is
        // positive. For example, change of 5 and 2.5 gives one TROCO row of 7.5.
        if (troco > 0) {
            mtVendaFormaPagamento.append();
            set(mtVendaFormaPagamento, "vfp_forma_pagamento_descricao", QStringLiteral("TROCO"));
            set(mtVendaFormaPagamento, "vfp_forma_pagamento_valor_receb", troco);
            mtVendaFormaPagamento.post();
        }
    } catch (const std::exception& e) {
        if (mtVendaFormaPagamento.state() != DataSetState::Browse)
            mtVendaFormaPagamento.cancel();
        registrarErro(e, "GetVenda/3");
    }
}

void TabelasImpressao::PreencherNotaFiscalVolumes(const Json& notaFiscal)
{
    mtNotaFiscal.emptyDataSet();
    try {
        // The order number is taken from the first item only, and stays empty when there are no
        // items.
        QString pedido;
        if (notaFiscal.is_object() && notaFiscal.contains("itens") && notaFiscal["itens"].is_array() &&
            !notaFiscal["itens"].empty())
            pedido = texto(notaFiscal["itens"][0], "nfi_pedido_numero");
        // Without a volume object, one volume with the default species is printed.
        double quantidade = 1;
        QString especie;
        if (notaFiscal.is_object() && notaFiscal.contains("volume") && notaFiscal["volume"].is_object()) {
            quantidade = numero(notaFiscal["volume"], "nfv_quantidade");
            especie = texto(notaFiscal["volume"], "nfv_especie").toUpper();
        }
        // Written so that a quantity that is not a number ("nan" sent as text)
        // counts as one volume: converting it to int would be undefined.
        const int total = !(quantidade >= 1)         ? 1
                          : quantidade > kMaxVolumes ? kMaxVolumes
                                                     : static_cast<int>(quantidade);
        if (especie.isEmpty())
            especie = QStringLiteral("VOLUME(s)");
        // Every volume row repeats the same invoice fields and differs only in its count text.
        for (int i = 1; i <= total; ++i) {
            mtNotaFiscal.append();
            JsonParaMemTable(&mtNotaFiscal, &notaFiscal);
            set(mtNotaFiscal, "venda_numero", pedido);
            set(mtNotaFiscal, "qtde_volume", QStringLiteral("%1 de %2 ").arg(i).arg(total) + especie);
            mtNotaFiscal.post();
        }
    } catch (const std::exception& e) {
        if (mtNotaFiscal.state() != DataSetState::Browse)
            mtNotaFiscal.cancel();
        registrarErro(e, "GetVenda/1");
    }
}

void TabelasImpressao::preencherExemplo()
{
    // The company table is left out, so it keeps whatever PreencherEmpresa wrote.
    for (MemTable* t : {&mtVenda, &mtVendaItens, &mtVendaFormaPagamento, &mtNotaFiscal}) {
        t->emptyDataSet();
        t->append();
        // Only text fields receive their own name as placeholder data; fields of every other type
        // stay unset.
        for (int f = 0; f < t->fieldCount(); ++f)
            if (t->fieldDef(f).type == FieldType::Text)
                t->setValue(f, t->fieldDef(f).name);
        t->post();
    }
}

} // namespace zk::autoprint
