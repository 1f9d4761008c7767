#pragma once
// One document print or preview, as the print executor runs it: a queue row
// filled into the data tables, the template of its kind, the printer of its
// kind, and the outcome written back into the row.
//
// Contract:
// - Runs on one thread (the executor's); the report, the tables and the
//   invoice reader belong to that thread.
// - The template is the newest row of its kind among the open company's and
//   the global ones, never one marked deleted; an editable copy before the
//   service's. It is taken now, in this thread: the custom copy, else the
//   cached file (downloaded when missing).
// - The printer is the kind's setting matched ignoring case among the
//   installed printers; an unknown name is a failure, the default printer is
//   never used in its place.
// - A missing document, template or printer ends with its toast and leaves
//   the row as it was; the DANFE, drawn by our own layout, needs no
//   template row (its file is fetched when the row exists). A print that
//   fails writes state 2 and the reason, a job the print system refused
//   included; success (the print system took the job) writes state 3 and
//   the time. A preview changes nothing: its failure is only a toast.
// - Once a state is written, the listener given to aoGravar() is told the
//   row's key (on this thread).
// - A report that comes out empty is never printed.
#include "autoprint/modeloimpressao.h"
#include "autoprint/pdfsfatura.h"
#include "autoprint/tabelasimpressao.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace zk {
class CacheArquivos;
class Database;
class TParametros;
} // namespace zk

namespace zk::report {
class Report;
struct PreparedReport;
} // namespace zk::report

namespace zk::autoprint {

struct PedidoImpressao
{
    QString idpk; // the queue row's key, as text
    TModeloImpressao modelo = TModeloImpressao::miNenhum;
    bool imprimirFatura = false;
    bool visualizacao = false;
    qint64 empresa = 0;      // the open company
    QString pastaDocumentos; // the company's documents folder: UrlCaminhoXml + CNPJ digits
    // A preview written to this PDF file instead of handed back as pages.
    QString arquivoPdf;
};

struct ResultadoImpressao
{
    enum class Desfecho
    {
        Nada,        // nothing to do (no model)
        Aviso,       // stopped by a toast: the row is as it was
        Impresso,    // state 3 written
        Falhou,      // state 2 written, with the reason
        Visualizado, // pages prepared (or written to the preview file)
    };
    Desfecho desfecho = Desfecho::Nada;
    QString mensagem; // the toast or the failure's reason
    QString tipoDocumento, numeroDocumento;
    // A preview's pages, for the main thread to show.
    std::shared_ptr<report::PreparedReport> paginas;
    // A preview's own print of those pages on the printer of its kind (main
    // thread); throws with the reason (no printer set, an unknown one). It
    // writes no print state: the row is printed by the screen's print.
    std::function<void()> imprimir;
    // Charge PDFs of an invoice preview, for the system's viewer.
    QStringList pdfsFatura;
};

// Where the engine reads and writes.
struct AmbienteImpressao
{
    Database& db;
    TParametros& parametros;
    CacheArquivos& cache;
};

class ImpressaoDocumento
{
public:
    explicit ImpressaoDocumento(AmbienteImpressao ambiente);
    ~ImpressaoDocumento();
    ImpressaoDocumento(const ImpressaoDocumento&) = delete;
    ImpressaoDocumento& operator=(const ImpressaoDocumento&) = delete;

    ResultadoImpressao ImprimirDocumento(const PedidoImpressao& pedido);

    TabelasImpressao& tabelas() { return *tabelas_; }
    void aoGravar(std::function<void(qint64 idpk)> ouvinte) { aoGravar_ = std::move(ouvinte); }
    // The bounds of an invoice's charge PDFs (tests set them low).
    void definirLimitesFatura(LimitesFatura limites) { limitesFatura_ = std::move(limites); }

private:
    struct Linha;
    // How a prepared document goes out: into a preview file, as pages, or
    // onto a printer.
    struct Saida
    {
        QStringList pdfsFatura;
        std::function<void(const QString& arquivo)> exportar;
        std::function<report::PreparedReport()> preparar;
        std::function<void(const QString& impressora)> imprimir;
    };
    ResultadoImpressao imprimirRelatorio(const PedidoImpressao& pedido, const Linha& linha);
    ResultadoImpressao imprimirDanfe(const PedidoImpressao& pedido, const Linha& linha, const Json& nota);
    ResultadoImpressao entregar(const PedidoImpressao& pedido, const Linha& linha, const Saida& saida);
    ResultadoImpressao falhar(const PedidoImpressao& pedido, const Linha& linha, const QString& motivo);
    void gravarSucesso(const QString& idpk);
    void gravarFalha(const QString& idpk, const QString& mensagem);

    AmbienteImpressao amb_;
    std::shared_ptr<TabelasImpressao> tabelas_;
    std::unique_ptr<report::Report> report_;
    std::function<void(qint64 idpk)> aoGravar_;
    LimitesFatura limitesFatura_;
};

// The newest template row of a kind for a company (its own or global ones,
// not deleted; editable first).
struct ModeloRelatorio
{
    qint64 idpk = 0;
    QString caminhoUrl;
    QString caminhoPersonalizado;
};
std::optional<ModeloRelatorio> modeloDoTipo(Database& db, qint64 empresa, const QString& tipo);

// Whether a boleto, else a PIX charge, exists for a document.
bool ConsultaExisteFatura(Database& db, const QString& origemId, const QString& origem);
// Whether the company has its own editable, not deleted template of a kind.
bool ExisteImpressaoPersonalizada(Database& db, qint64 empresa, const QString& tipo);

// The documents folder's file of a document: folder + "/" + YYYYMM + "/" +
// subfolder + "/" + the address's file name; empty when the name would leave
// its folder.
QString caminhoArquivoDocumento(const QString& pastaDocumentos, const QDate& data, const QString& subpasta,
                                const QString& url);

// The charge PDFs of a document (boletos, then PIX charges), downloaded into
// the documents folder when missing; a charge whose file cannot be had is
// left out.
QStringList ListarPdfsFatura(Database& db, const QString& pastaDocumentos, const QString& origemId,
                             const QString& origem);

} // namespace zk::autoprint
