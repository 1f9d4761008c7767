#pragma once
// The price table download: "TabelaPreco/Consultar" (unpaged; any
// "registros" stored; re-login restarts it) into tabela_preco, each table's
// "tabela_preco_excecao" array into tabela_preco_excecao with the company and
// table ids taken from the table record.
#include "sync/downloadclient.h"

namespace zk::sync {

class TTabelaPreco : public DownloadClient
{
public:
    using DownloadClient::DownloadClient;

    static const DownloadRoute& route();

    RunResult Get();
};

} // namespace zk::sync
