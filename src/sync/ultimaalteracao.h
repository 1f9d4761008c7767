#pragma once
// Which tables of the company changed since the mark (resource
// "UltimaAlteracao/Consultar", pages of 10000), so that an incremental run
// fetches only those.
//
// An "erro" answer ends the list with the answer's "tag" (after the names of
// earlier pages): the tag "PERMISSAO_ACESSO_EMPRESA" says the user lost access
// to the company. Such a run, like any that did not read every page, is
// incomplete, so the caller moves no mark on it.
#include "sync/clientbase.h"

#include <QStringList>

namespace zk::sync {

class TUltimaAlteracao : public TSincronizacaoPai
{
public:
    using TSincronizacaoPai::TSincronizacaoPai;

    static constexpr int kTamanhoPagina = 10000;

    struct Resultado
    {
        QStringList tabelas; // "ula_tabela" of every record, in the order received; then the tag of an "erro"
        RunResult run;
    };

    // tabela is sent as "tabela" when not empty.
    Resultado Get(const QString& tabela = QString());
};

} // namespace zk::sync
