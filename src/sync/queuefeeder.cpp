/*
 * Turns pages of service records into print-queue rows. enfileirarPagina walks a page inside one
 * transaction on the hub's connection, reads each record's key and version, skips versions the
 * queue already holds, and lets the feeder's montar callback fill the rest. A failing record goes
 * to RecordRefusals instead of stopping the page, unless SQLite has already ended the transaction.
 * empresa, dataHora and primeiroPreenchido are the small readers the feeders use while building
 * rows.
 */
#include "sync/queuefeeder.h"

#include "core/session/idpk.h"
#include "core/store/storeddates.h"
#include "core/store/transaction.h"

namespace zk::sync {

// Trims before checking, so " 12 " gives 12. Any text that ehIdpk rejects gives nothing rather
// than 0.
std::optional<qint64> QueueFeeder::empresa() const
{
    const QString text = EmpresaIdpk().trimmed();
    if (!ehIdpk(text))
        return std::nullopt;
    return text.toLongLong();
}

// An empty or blank text is not an error here: it gives a null QVariant, and callers decide
// whether that is allowed. Only non-empty text that does not parse throws, naming the member in
// the message.
QVariant QueueFeeder::dataHora(const QString& text, const char* member)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const auto parts = parseDateTimeParts(trimmed);
    if (!parts)
        throw ValorInvalido(QStringLiteral("\"%1\" não é uma data e hora válida (%2)")
                                .arg(trimmed, QLatin1String(member))
                                .toStdString());
    return storedDateTimeText(*parts);
}

// Members are tried in the order given, and the first non-empty one wins. The text is tested as
// ObterValorJsonTexto returns it, without trimming here.
QVariant QueueFeeder::primeiroPreenchido(const Json& registro, std::initializer_list<const char*> members)
{
    for (const char* member : members) {
        const QString text = ObterValorJsonTexto(registro, member);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

RunResult QueueFeeder::enfileirarPagina(const Json& answer, qint64 empresa, const Documento& documento,
                                        const MontarLinha& montar, RecordRefusals& recusas)
{
    // A missing or empty "registros" ends the page as done before any transaction is opened.
    const Json* registros = ObterValorJsonArray(answer, "registros");
    if (!registros || registros->empty())
        return RunResult::done();
    const QString label = QLatin1String(documento.label);
    Database& db = ConexaoWeb();
    // Every insert of the page goes through this one transaction, which is committed only after
    // the loop.
    Transaction transaction(db);
    for (const Json& registro : *registros) {
        // Null entries are skipped without being counted or logged.
        if (registro.is_null())
            continue;
        try {
            if (!registro.is_object())
                throw ValorInvalido("registro que não é um objeto JSON");
            LinhaFilaImpressao linha;
            linha.docOrigem = documento.origem;
            linha.empresaIdpk = empresa;
            // The key is trimmed before it is stored, and a blank key refuses the record.
            linha.docOrigemId = ObterValorJsonTexto(registro, documento.chave).trimmed();
            if (linha.docOrigemId.isEmpty())
                throw ValorInvalido(
                    QStringLiteral("registro sem %1").arg(QLatin1String(documento.chave)).toStdString());
            // dataHora throws for text that is not a date-time and returns null for empty text.
            // Both cases refuse the record, so every queued row has a version.
            const QVariant versao =
                dataHora(ObterValorJsonTexto(registro, documento.versao), documento.versao);
            if (versao.isNull())
                throw ValorInvalido(QStringLiteral("registro %1 sem %2")
                                        .arg(linha.docOrigemId, QLatin1String(documento.versao))
                                        .toStdString());
            linha.docUltimaAlteracao = versao.toString();
            // The same origin, key and version already queued means the record is skipped. A rerun
            // over the same page therefore adds nothing, while a later version of the same
            // document is queued again.
            if (FilaImpressao::existeVersao(db, documento.origem, linha.docOrigemId,
                                            linha.docUltimaAlteracao))
                continue;
            montar(registro, linha);
            FilaImpressao::inserir(db, linha);
        } catch (const std::exception& e) {
            recusas.noteOrLog(
                label,
                RecordRefusals::identify(documento.chave, ObterValorJsonTexto(registro, documento.chave)), e,
                {QString::fromStdString(registro.dump()), {}, {}});
            // When SQLite has rolled the transaction back, continuing would write outside it. The
            // page stops uncommitted and the feeder ends incomplete.
            if (!db.inTransaction())
                return RunResult::incomplete(RecordRefusals::pageUndone(e));
        }
    }
    transaction.commit();
    return RunResult::done();
}

} // namespace zk::sync
