#pragma once
// The five data tables the document templates read, with the rules that fill
// them from the store and from a queue row's service record.
//
// The dataset and field names are the contract with the templates the
// service supplies and users customise: "FrDsEmpresa", "frxDsVenda",
// "FrxDsVendaItens", "FrxDsVendaFormasPgto", "FrxDsNotaFiscal". Only the
// fields listed are exposed (the company table of the store also holds
// secrets). One document is printed per job, so the tables hold one
// document and no master filter joins them.
//
// Each Preencher* empties its table first. The sale and invoice fills log
// their own errors ("GetVenda/1", "GetVenda/2", "GetVenda/3") and leave the
// table as far as it got; PreencherEmpresa lets its errors through. Every
// value read from the store is bound.
#include "core/base/json.h"
#include "core/store/memtable.h"

#include <memory>

namespace zk {
class Database;
}

namespace zk::report {
class Report;
}

namespace zk::autoprint {

class TabelasImpressao : public std::enable_shared_from_this<TabelasImpressao>
{
public:
    // The most volume rows one invoice prints: the count comes from the
    // service, and a label per unit of a count like 1e9 would never end.
    static constexpr int kMaxVolumes = 9999;

    // Made shared so that a report holding the datasets keeps them alive.
    static std::shared_ptr<TabelasImpressao> criar();

    MemTable mtEmpresa;
    MemTable mtVenda;
    MemTable mtVendaItens;
    MemTable mtVendaFormaPagamento;
    MemTable mtNotaFiscal;

    // Registers the five tables on the report under their dataset names.
    void registrar(report::Report& report);

    // The printing company: its print identity (empresa_impressao) when the
    // company's config says so, else its own row with its city. Always one
    // row, empty when the company is not found.
    void PreencherEmpresa(Database& db, qint64 empresa);
    // The sale of a queue row; docStatus is the row's doc_status.
    void PreencherVenda(Database& db, const Json& venda, const QString& docStatus);
    void PreencherVendaItens(const Json& venda);
    void PreencherVendaFormasPagamento(const Json& venda);
    void PreencherNotaFiscalVolumes(const Json& notaFiscal);

    // One row in each document table whose texts are their field names, for
    // designing a template when no document of the kind exists yet.
    void preencherExemplo();

private:
    TabelasImpressao();
};

// The add-ons of a sale item as the receipts print them: one line per add-on
// group ("- Grupo: 1x a, 2x b"), then the item's comment.
QString textoAdicionais(const Json& adicionais, const QString& comentario);

} // namespace zk::autoprint
