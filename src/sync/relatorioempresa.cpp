/*
 * Keeps a company's report templates in step with the service's Relatorio/Modelo resource. Get
 * downloads the templates changed since the last synchronization and stores them with the device's
 * own columns reset. PostPut uploads each row marked for synchronization and not deleted, and
 * Delete asks the service to remove each row marked deleted; both take their rows from
 * linhasMarcadas. A negative ree_idpk marks a template created on this device: it goes by POST and
 * takes the service's id once confirmed, while other rows go by PUT or DELETE on their own id.
 * Each failure is logged and gathered in an Envio; what the device must mend is also written to
 * the row's erro_sincronizacao.
 */
#include "sync/relatorioempresa.h"

#include "core/base/base64.h"
#include "core/base/download.h"
#include "core/base/errorsink.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/session/cachearquivos.h"
#include "core/session/idpk.h"
#include "core/session/sessao.h"
#include "core/store/database.h"
#include "core/store/statement.h"
#include "core/store/transaction.h"

#include <QFile>
#include <QFileInfo>

namespace zk::sync {
namespace {

// The class name under which every failure of this file is logged.
const QString kClasseRelatorioEmpresa = QStringLiteral("TRelatorioEmpresa");
// POST goes to this resource itself; PUT and DELETE append "/" and the id (see pedido).
const QString kRecurso = QStringLiteral("Relatorio/Modelo");

// The whole file as Base64, or nothing with why: missing, not a plain file,
// larger than maxBytes, or unreadable.
std::optional<QString> lerBase64(const QString& path, qint64 maxBytes, QString& why)
{
    // isFile() is false both for a missing path and for a directory, so both give the same reason.
    const QFileInfo info(path);
    if (!info.isFile()) {
        why = QStringLiteral("o arquivo %1 não existe").arg(path);
        return std::nullopt;
    }
    // The size is checked before opening, so an oversized file is never read into memory.
    if (info.size() > maxBytes) {
        why = QStringLiteral("o arquivo %1 tem %2 bytes, acima do limite de %3")
                  .arg(path)
                  .arg(info.size())
                  .arg(maxBytes);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("o arquivo %1 não pôde ser lido: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // Reading one byte past the limit catches a file that grew after the size check: with maxBytes
    // 100 and a file now 150 bytes long, read returns 101 bytes and the file is refused.
    const QByteArray data = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError || data.size() > maxBytes) {
        why = QStringLiteral("o arquivo %1 não pôde ser lido por inteiro").arg(path);
        return std::nullopt;
    }
    return StreamParaBase64(data);
}

// Null when there is no session; callers then treat the file as not obtainable.
CacheArquivos* cacheDaSessao()
{
    TSessao* sessao = TSessao::instance();
    return sessao ? &sessao->Cache() : nullptr;
}

// A service id in an answer: a whole number above zero, nothing else.
std::optional<qint64> idDaResposta(const ApiAnswer& answer, const char* key)
{
    // The text is trimmed, so " 17 " gives 17, while "0" and "-3" give nothing: a negative id only
    // ever names a row created on this device.
    const QString text = answer.text(key).trimmed();
    if (!ehIdpk(text) || text.toLongLong() <= 0)
        return std::nullopt;
    return text.toLongLong();
}

} // namespace

// One row of relatorio_empresa, filled by linhasMarcadas in the order of its select list.
struct TRelatorioEmpresa::Linha
{
    qint64 idpk = 0;
    QString descricao, observacao, editavel, tipoPadrao, tipo, imagemUrl, caminhoUrl, caminhoPersonalizado;
};

// How one row's request ended.
struct TRelatorioEmpresa::Envio
{
    // Starts done; falhou changes it only once, so the run's reason is always the first failure's.
    RunResult result = RunResult::done();
    bool parar = false; // the re-login left no token: nothing more goes out

    // Every failure is logged, but only the first turns the result incomplete: with failures A and
    // then B, both are logged and the result is incomplete with A.
    void falhou(const QString& why, const QString& label)
    {
        RegistrarExcecao(why, kClasseRelatorioEmpresa, label);
        if (result)
            result = RunResult::incomplete(why);
    }
};

RunResult TRelatorioEmpresa::Get()
{
    // The single request asks for the company's templates changed since the last synchronization.
    RestRequest request;
    request.resource = kRecurso;
    request.charsetUtf8 = true;
    request.params = {{QStringLiteral("empresa_idpk"), EmpresaIdpk()},
                      {QStringLiteral("ultima_alteracao"), formatarDataConsulta(ultimaSincronizacao())}};
    // One request: restarting the operation is sending it again.
    const Exchange ex = exchange([&] { return sendBuilder(request); });
    // Any of these outcomes ends the run incomplete before anything is stored: no answer, a
    // failure status, a body that is not an object, or sucesso false.
    if (ex.outcome != Exchange::Outcome::Answered || ex.answer.failureStatus() || !ex.answer.isObject() ||
        !ex.answer.sucesso())
        return RunResult::incomplete(describe(ex, request.resource));
    const Json* registros = ObterValorJsonArray(*ex.answer.json, "registros");
    // An answer without a registros array stores nothing and leaves the run incomplete.
    if (!registros)
        return RunResult::incomplete(QStringLiteral("%1: resposta sem registros").arg(request.resource));
    // The device's columns are the device's to set: a downloaded template is
    // in step with the service, whatever the row held before.
    const Params emDia = {{QStringLiteral("sincronizacao"), 0},
                          {QStringLiteral("erro_sincronizacao"), QString()},
                          {QStringLiteral("caminho_relatorio_personalizado"), QString()},
                          {QStringLiteral("excluido"), QStringLiteral("N")}};
    // The callback gives the same emDia columns for every record, whatever its JSON holds; only
    // the run result of what gravarRegistros returns is passed on.
    return gravarRegistros(*registros, QLatin1String(kTabela), QStringLiteral("ree_idpk"),
                           QStringLiteral("RelatorioEmpresaGet"), true, [&](const Json&) { return emDia; })
        .run;
}

// Returns no rows and sets erro when the company or the given template id is not valid. Callers
// must check erro, since an empty list with erro empty only means that nothing waits.
std::vector<TRelatorioEmpresa::Linha> TRelatorioEmpresa::linhasMarcadas(Database& db, const QString& excluido,
                                                                        const QString& RelatorioIdpk,
                                                                        QString& erro)
{
    std::vector<Linha> rows;
    const QString empresa = EmpresaIdpk().trimmed();
    if (!ehIdpk(empresa)) {
        erro = QStringLiteral("Envio de modelos sem empresa válida (\"%1\").").arg(empresa);
        return rows;
    }
    Params params = {{QStringLiteral("excluido"), excluido},
                     {QStringLiteral("empresa"), empresa.toLongLong()}};
    QString sql = QStringLiteral(
        "select ree_idpk, ree_descricao, ree_observacao, ree_editavel, ree_tipo_padrao, ree_tipo, "
        "ree_imagem_url, ree_caminho_url, caminho_relatorio_personalizado from relatorio_empresa "
        "where (sincronizacao = 1) and (excluido = :excluido) and (ree_empresa_idpk = :empresa)");
    // A blank RelatorioIdpk selects every marked row of the company; any other value must be a
    // valid id and selects that row alone.
    if (!RelatorioIdpk.trimmed().isEmpty()) {
        if (!ehIdpk(RelatorioIdpk.trimmed())) {
            erro = QStringLiteral("Código de modelo inválido: \"%1\".").arg(RelatorioIdpk);
            return rows;
        }
        sql += QStringLiteral(" and (ree_idpk = :ree_idpk)");
        params.emplace_back(QStringLiteral("ree_idpk"), RelatorioIdpk.trimmed().toLongLong());
    }
    // The lock is held for the whole select and released on return.
    Database::Lock lock = db.lock();
    Statement select(db, sql);
    bindParams(select, params);
    while (select.step()) {
        Linha row;
        row.idpk = select.columnInt64(0);
        row.descricao = select.columnText(1);
        row.observacao = select.columnText(2);
        row.editavel = select.columnText(3);
        row.tipoPadrao = select.columnText(4);
        row.tipo = select.columnText(5);
        row.imagemUrl = select.columnText(6);
        row.caminhoUrl = select.columnText(7);
        row.caminhoPersonalizado = select.columnText(8);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Chooses the file to upload. A local template (negative id) has only its own path, with no
// fallback to the URL. Any other row prefers an existing device-edited file and otherwise uses the
// session cache's copy of its address.
TRelatorioEmpresa::Arquivo TRelatorioEmpresa::arquivoDoModelo(const Linha& row)
{
    Arquivo arquivo;
    if (row.idpk < 0) {
        arquivo.path = row.caminhoPersonalizado;
        // The blank path is still returned, but why is set, so relatorioBase64 never reads it.
        if (arquivo.path.trimmed().isEmpty())
            arquivo.why = QStringLiteral("o modelo personalizado não tem arquivo");
        return arquivo;
    }
    // A template uploaded from this device keeps its own file as the address
    // until the next download: the copy the user edited is what goes.
    if (!row.caminhoPersonalizado.isEmpty() && QFileInfo(row.caminhoPersonalizado).isFile()) {
        arquivo.path = row.caminhoPersonalizado;
        return arquivo;
    }
    const QString address = row.caminhoUrl.trimmed();
    // A refused address is not passageiro, so relatorioBase64 records it on the row.
    if (!enderecoDownloadAceito(address)) {
        arquivo.why = QStringLiteral("o endereço do modelo não é aceito: %1").arg(row.caminhoUrl);
        return arquivo;
    }
    CacheArquivos* cache = cacheDaSessao();
    arquivo.path = cache ? cache->PegarCaminhoRelatorio(address, NomeArquivoDaUrl(address)) : QString();
    // Both a missing session and a failed fetch give an empty path and count as passageiro: they
    // may succeed next run.
    if (arquivo.path.isEmpty()) {
        arquivo.why = QStringLiteral("o arquivo do modelo não pôde ser obtido de %1").arg(address);
        arquivo.passageiro = true;
    }
    return arquivo;
}

// Returns an empty string on every failure; corpo sends it anyway, so the upload still goes
// without an image.
QString TRelatorioEmpresa::ImagemEtiquetaBase64(const QString& url)
{
    const QString address = url.trimmed();
    if (address.isEmpty())
        return {};
    const QString folder = CacheArquivos::pastaSvgEtiquetas();
    // An empty path means that the name taken from the URL was refused as a child of the folder.
    const QString path = Paths::safeChildPath(folder, NomeArquivoDaUrl(address));
    if (path.isEmpty()) {
        RegistrarExcecao(QStringLiteral("Nome de arquivo recusado para a imagem %1.").arg(address),
                         kClasseRelatorioEmpresa, QStringLiteral("ImagemEtiquetaBase64"));
        return {};
    }
    // An image already on disk is reused without being downloaded again.
    if (!QFileInfo::exists(path)) {
        if (CacheArquivos* cache = cacheDaSessao(); cache && Paths::ensureFolder(folder))
            cache->baixar(address, path, CacheArquivos::kMaxPictureBytes);
        if (!QFileInfo::exists(path))
            return {};
    }
    QString why;
    const std::optional<QString> base64 = lerBase64(path, CacheArquivos::kMaxPictureBytes, why);
    // The bad file is removed so that the next call downloads it afresh instead of failing on it
    // again.
    if (!base64) {
        // Downloaded again next time.
        if (QFileInfo(path).isFile())
            QFile::remove(path);
        RegistrarExcecao(QStringLiteral("Imagem da etiqueta descartada: %1.").arg(why),
                         kClasseRelatorioEmpresa, QStringLiteral("ImagemEtiquetaBase64"));
        return {};
    }
    return *base64;
}

// Only the message changes; sincronizacao stays as it was, so linhasMarcadas selects the row again
// on the next run.
void TRelatorioEmpresa::recusar(Database& db, qint64 reeIdpk, const QString& mensagem)
{
    db.execute(
        QStringLiteral("update relatorio_empresa set erro_sincronizacao = :mensagem where ree_idpk = :id"),
        {{QStringLiteral("mensagem"), mensagem}, {QStringLiteral("id"), reeIdpk}});
}

// Gives the answer only when the service reported success. Stopped sets parar; no answer, a
// rejected exchange or a non-object body are only logged; a sucesso-false answer also stores the
// service's mensagem on the row when it has one.
std::optional<ApiAnswer> TRelatorioEmpresa::enviarLinha(Database& db, const RestRequest& request, qint64 idpk,
                                                        const QString& label, Envio& envio)
{
    const Exchange ex = exchange([&] { return sendAddress(request); });
    const QString what = describe(ex, request.resource);
    if (ex.outcome == Exchange::Outcome::Stopped) {
        envio.parar = true;
        envio.falhou(what, label);
        return std::nullopt;
    }
    // No answer even after a fresh login, or a page that is not ours (a
    // proxy's): the service said nothing about this row.
    if (ex.outcome == Exchange::Outcome::Rejected || ex.answer.noAnswer() || !ex.answer.isObject()) {
        envio.falhou(what, label);
        return std::nullopt;
    }
    if (!ex.answer.sucesso()) {
        const QString mensagem = ex.answer.text("mensagem");
        if (!mensagem.isEmpty())
            recusar(db, idpk, mensagem);
        envio.falhou(what, label);
        return std::nullopt;
    }
    return ex.answer;
}

// For example, PUT of id 42 goes to "Relatorio/Modelo/42"; the company always travels as a
// parameter.
RestRequest TRelatorioEmpresa::pedido(Verb verb, qint64 idpk) const
{
    RestRequest request;
    request.verb = verb;
    request.resource = verb == Verb::Post ? kRecurso : kRecurso + QLatin1Char('/') + QString::number(idpk);
    request.params = {{QStringLiteral("empresa_idpk"), EmpresaIdpk()}};
    return request;
}

std::optional<QString> TRelatorioEmpresa::relatorioBase64(Database& db, const Linha& row,
                                                          const QString& label, Envio& envio,
                                                          Arquivo& arquivo)
{
    // lidoEm is taken before the read, so a save made while the file is read or uploaded shows up
    // in confirmarEnvio.
    arquivo = arquivoDoModelo(row);
    std::optional<QString> relatorio;
    if (arquivo.why.isEmpty()) {
        arquivo.lidoEm = QFileInfo(arquivo.path).lastModified();
        relatorio = lerBase64(arquivo.path, CacheArquivos::kMaxTemplateBytes, arquivo.why);
    }
    if (relatorio)
        return relatorio;
    const QString mensagem = QStringLiteral("Modelo não enviado: %1.").arg(arquivo.why);
    // What the device must mend is kept on the row; a download that may work
    // next time is only logged, so the row still counts as waiting.
    if (!arquivo.passageiro)
        recusar(db, row.idpk, mensagem);
    envio.falhou(mensagem, label);
    return std::nullopt;
}

Json TRelatorioEmpresa::corpo(const Linha& row, const QString& relatorioBase64)
{
    // Both file names are fixed, and the label image is fetched separately for each row.
    Json body = Json::object();
    body["ree_descricao"] = row.descricao.toStdString();
    body["ree_observacao"] = row.observacao.toStdString();
    body["ree_editavel"] = row.editavel.toStdString();
    body["ree_tipo_padrao"] = row.tipoPadrao.toStdString();
    body["ree_tipo"] = row.tipo.toStdString();
    body["imagem_nome"] = "etiqueta.svg";
    body["imagem_base64"] = ImagemEtiquetaBase64(row.imagemUrl).toStdString();
    body["relatorio_nome"] = "etiqueta.fr3";
    body["relatorio_base64"] = relatorioBase64.toStdString();
    return body;
}

// A row already known to the service only has its flag and error updated. A local row takes the id
// the service returned; if that id is missing, invalid or already held by another row, the row
// keeps its negative id, stays marked and is posted again next run.
void TRelatorioEmpresa::confirmarEnvio(Database& db, const Linha& row, const ApiAnswer& answer,
                                       bool mudouNoCaminho, const QString& label, Envio& envio)
{
    // A file saved again while its upload travelled still waits: what the
    // service holds is the earlier one.
    const int sincronizacao = mudouNoCaminho ? 1 : 0;
    ForeignKeysOff fk(db); // also holds the connection between the check and the update
    if (row.idpk >= 0) {
        db.execute(
            QStringLiteral("update relatorio_empresa set sincronizacao = :sinc, erro_sincronizacao = null "
                           "where ree_idpk = :id"),
            {{QStringLiteral("sinc"), sincronizacao}, {QStringLiteral("id"), row.idpk}});
        return;
    }
    const std::optional<qint64> novo = idDaResposta(answer, "ree_idpk");
    QString recusa;
    if (!novo)
        recusa = QStringLiteral("O serviço confirmou o envio sem um código de modelo válido (\"%1\").")
                     .arg(answer.text("ree_idpk"));
    else if (db.scalar(QStringLiteral("select count(*) from relatorio_empresa where ree_idpk = :id"),
                       {{QStringLiteral("id"), *novo}})
                 .toLongLong() > 0)
        recusa = QStringLiteral("O serviço confirmou o envio com o código %1, que já é de outro modelo.")
                     .arg(*novo);
    if (!recusa.isEmpty()) {
        recusar(db, row.idpk, recusa);
        envio.falhou(recusa, label);
        return;
    }
    db.execute(QStringLiteral("update relatorio_empresa set ree_idpk = :novo, sincronizacao = :sinc, "
                              "erro_sincronizacao = null where ree_idpk = :id"),
               {{QStringLiteral("novo"), *novo},
                {QStringLiteral("sinc"), sincronizacao},
                {QStringLiteral("id"), row.idpk}});
}

RunResult TRelatorioEmpresa::PostPut(const QString& RelatorioIdpk)
{
    const QString label = QStringLiteral("PostPut");
    Database& db = conexaoPrincipal();
    QString erro;
    // "N" selects the rows not marked deleted.
    const std::vector<Linha> rows = linhasMarcadas(db, QStringLiteral("N"), RelatorioIdpk, erro);
    if (!erro.isEmpty())
        return RunResult::incomplete(erro);

    Envio envio;
    for (const Linha& row : rows) {
        Arquivo arquivo;
        // A row whose file cannot be read is skipped; the other rows are still sent.
        const std::optional<QString> relatorio = relatorioBase64(db, row, label, envio, arquivo);
        if (!relatorio)
            continue;
        RestRequest request = pedido(row.idpk < 0 ? Verb::Post : Verb::Put, row.idpk);
        request.body = corpo(row, *relatorio);
        const std::optional<ApiAnswer> answer = enviarLinha(db, request, row.idpk, label, envio);
        // Once parar is set, no later row is sent; those rows stay marked for the next run.
        if (envio.parar)
            return envio.result;
        if (!answer)
            continue;
        // True when the file was saved again after lidoEm, which leaves the row waiting for
        // another upload.
        confirmarEnvio(db, row, *answer, QFileInfo(arquivo.path).lastModified() != arquivo.lidoEm, label,
                       envio);
    }
    return envio.result;
}

RunResult TRelatorioEmpresa::Delete(const QString& RelatorioIdpk)
{
    const QString label = QStringLiteral("Delete");
    Database& db = conexaoPrincipal();
    QString erro;
    // "S" selects the rows marked deleted.
    const std::vector<Linha> rows = linhasMarcadas(db, QStringLiteral("S"), RelatorioIdpk, erro);
    if (!erro.isEmpty())
        return RunResult::incomplete(erro);

    Envio envio;
    for (const Linha& row : rows) {
        if (row.idpk < 0) {
            // Created here and deleted before its upload: the service never
            // knew it, so there is nothing to ask of it.
            db.execute(QStringLiteral("delete from relatorio_empresa where ree_idpk = :id"),
                       {{QStringLiteral("id"), row.idpk}});
            continue;
        }
        // A row whose deletion fails stays marked deleted and is asked for again on the next run.
        const std::optional<ApiAnswer> answer =
            enviarLinha(db, pedido(Verb::Delete, row.idpk), row.idpk, label, envio);
        if (envio.parar)
            return envio.result;
        if (!answer)
            continue;
        ForeignKeysOff fk(db);
        db.execute(QStringLiteral("delete from relatorio_empresa where ree_idpk = :id"),
                   {{QStringLiteral("id"), row.idpk}});
    }
    return envio.result;
}

} // namespace zk::sync
