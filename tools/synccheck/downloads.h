#pragma once
// The downloads `synccheck get NAME...` knows: one row per name (the changed
// tables the incremental synchronization knows, and tabela_preco), name ->
// handler. To add one, add its row in downloads.cpp; a plain client takes
// `baixar<Client, &Client::method>`.
#include "sync/clientbase.h"
#include "sync/hub.h"

#include <QDateTime>
#include <QTextStream>
#include <functional>
#include <type_traits>
#include <vector>

namespace zk::synccheck {

struct DownloadContext
{
    sync::TSincronizacao& hub; // token and company already set
    QDateTime since;           // the changed-since moment of this run
    QTextStream& out;          // standard output, for downloads that list something
};

struct Download
{
    const char* name;
    std::function<sync::RunResult(DownloadContext&)> run;
};

const std::vector<Download>& downloads();
const Download* findDownload(const QString& name);

// The invoices since the run's moment (the paged search).
sync::RunResult baixarNotasFiscais(DownloadContext& context);
// The changed tables since the run's moment, one per line on standard output
// (an "erro" answer's tag last).
sync::RunResult listarTabelasAlteradas(DownloadContext& context);

// A client's one operation since the run's moment. Operations that take a
// text (an id the clients accept and do not use) get an empty one.
template <class Client, auto method> sync::RunResult baixar(DownloadContext& context)
{
    Client& client = context.hub.client<Client>();
    client.setUltimaSincronizacao(context.since);
    if constexpr (std::is_invocable_v<decltype(method), Client&>)
        return (client.*method)();
    else
        return (client.*method)(QString());
}

} // namespace zk::synccheck
