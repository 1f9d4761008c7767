#pragma once
// The downloads `synccheck get NAME...` knows: one row per name (the changed
// tables the incremental synchronization knows, and tabela_preco), name ->
// handler. A row whose handler is empty is not built yet: naming it ends with
// exit 1 before anything runs. To add one, fill its row in downloads.cpp; a
// plain client takes `baixar<Client, &Client::method>`.
#include "sync/clientbase.h"
#include "sync/hub.h"

#include <QDateTime>
#include <QTextStream>
#include <functional>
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
    std::function<sync::RunResult(DownloadContext&)> run; // empty: not built yet
};

const std::vector<Download>& downloads();
const Download* findDownload(const QString& name);

// A client's one operation since the run's moment.
template <class Client, sync::RunResult (Client::*method)()> sync::RunResult baixar(DownloadContext& context)
{
    Client& client = context.hub.client<Client>();
    client.setUltimaSincronizacao(context.since);
    return (client.*method)();
}

} // namespace zk::synccheck
