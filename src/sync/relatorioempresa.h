#pragma once
// Report and label templates, both ways (relatorio_empresa).
//
// Get downloads the company's templates on the hub's connection: a downloaded
// template replaces the local row of its id and clears the device's columns
// (upload flag, refusal text, custom file path, deletion mark).
//
// PostPut and Delete work on the data module's connection, where the screens
// flag their rows, one row at a time:
//   created on the device (negative id, sincronizacao 1) -> POST, takes the service's id
//   changed on the device (service id, sincronizacao 1)   -> PUT
//   deleted on the device (excluido 'S', sincronizacao 1)  -> DELETE, the row goes
//   (a row created here and deleted before its upload just goes)
// A refusal keeps the row flagged and stores the service's message (or our
// own, for a file that cannot be sent or a confirmation without a usable id)
// in erro_sincronizacao; a row without an answer stays flagged without one.
// Either way the other rows still go. A re-login that leaves no token ends the
// run; so does a known template whose file cannot be fetched (the rows not yet
// sent wait for the next upload).
//
// The upload body, pairs in this order, all text: ree_descricao,
// ree_observacao, ree_editavel, ree_tipo_padrao, ree_tipo, "imagem_nome"
// ("etiqueta.svg"), "imagem_base64" (the preview), "relatorio_nome"
// ("etiqueta.fr3"), "relatorio_base64" (the template file); Base64 in 76
// character lines.
#include "sync/clientbase.h"

#include <QDateTime>
#include <vector>

namespace zk::sync {

class TRelatorioEmpresa : public TSincronizacaoPai
{
public:
    using TSincronizacaoPai::TSincronizacaoPai;

    // Templates of EmpresaIdpk changed since ultimaSincronizacao.
    RunResult Get();
    // The flagged rows of EmpresaIdpk, or only RelatorioIdpk when given.
    RunResult PostPut(const QString& RelatorioIdpk = {});
    // The device's deletions of EmpresaIdpk, or only RelatorioIdpk.
    RunResult Delete(const QString& RelatorioIdpk = {});

    // The Base64 of a template's preview picture, from "SvgEtiquetas" or
    // downloaded there first; empty for a blank address or a picture that
    // cannot be had (an unreadable cached one is removed).
    QString ImagemEtiquetaBase64(const QString& url);

    static constexpr const char* kTabela = "relatorio_empresa";

private:
    struct Linha;
    struct Envio;
    // The template file of a row, or why it cannot be sent.
    struct Arquivo
    {
        QString path;
        QString why;
        bool passageiro = false; // a download that may work next time
        QDateTime lidoEm;        // the file's time when it was read for the upload
    };

    std::vector<Linha> linhasMarcadas(Database& db, const QString& excluido, const QString& RelatorioIdpk,
                                      QString& erro);
    Arquivo arquivoDoModelo(const Linha& row);
    RestRequest pedido(Verb verb, qint64 idpk) const;
    // The steps of one upload: the template file as Base64 (nothing when it
    // cannot be sent, with why kept on the row or logged), the body, and what
    // a confirmation writes (the service's id for a row created here).
    std::optional<QString> relatorioBase64(Database& db, const Linha& row, const QString& label, Envio& envio,
                                           Arquivo& arquivo);
    Json corpo(const Linha& row, const QString& relatorioBase64);
    void confirmarEnvio(Database& db, const Linha& row, const ApiAnswer& answer, bool mudouNoCaminho,
                        const QString& label, Envio& envio);
    // Sends one row's request under the re-login rule: the confirming
    // answer, or nothing (refused, with the service's message kept on the
    // row; unanswered; or no token left, which sets envio.parar).
    std::optional<ApiAnswer> enviarLinha(Database& db, const RestRequest& request, qint64 idpk,
                                         const QString& label, Envio& envio);
    static void recusar(Database& db, qint64 reeIdpk, const QString& mensagem);
};

} // namespace zk::sync
