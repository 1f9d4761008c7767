#include "autoprint/dmimpressaoautomatica.h"

#include "autoprint/filtrosdocumentos.h"
#include "core/base/clock.h"
#include "core/base/datefmt.h"
#include "core/base/screenservices.h"
#include "core/session/configuracaoempresa.h"
#include "core/session/parametros.h"
#include "core/session/sessao.h"
#include "core/store/database.h"
#include "core/store/datamodule.h"
#include "sync/hub.h"
#include "sync/runtime.h"

#include <QThread>
#include <limits>

namespace zk::autoprint {

namespace {

constexpr int kIntervaloPadraoSegundos = 30;

} // namespace

const QString TDmImpressaoAutomatica::kAvisoSemImpressora =
    QStringLiteral("É necessário configurar uma impressora para ativar a impressão automática!");

TDmImpressaoAutomatica::TDmImpressaoAutomatica(Database& conexao, TParametros& parametros)
    : conexao_(conexao), parametros_(parametros), ultimaImpressao_(Clock::now())
{
    timer_.setObjectName(QStringLiteral("timer"));
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (tick_)
            tick_();
    });
}

TDmImpressaoAutomatica::TDmImpressaoAutomatica(sync::Runtime& runtime)
    : TDmImpressaoAutomatica(runtime.Dm().Conexao(), runtime.Sessao().Parametros())
{
    instalar(runtime.Sessao().ConfiguracaoEmpresa(), runtime.Sincronizacao());
}

TDmImpressaoAutomatica::~TDmImpressaoAutomatica()
{
    if (empresa_)
        empresa_->setDocumentSearch(nullptr);
    if (hub_ && hub_->documentFilters() == this)
        hub_->setDocumentFilters(nullptr);
    timer_.stop();
}

void TDmImpressaoAutomatica::instalar(TConfiguracaoEmpresa& empresa, sync::TSincronizacao& hub)
{
    empresa_ = &empresa;
    hub_ = &hub;
    empresa.setDocumentSearch(this);
    hub.setDocumentFilters(this);
}

QString TDmImpressaoAutomatica::parametro(const QString& path) const
{
    return parametros_.GetValueByProperty(path);
}

LerParametro TDmImpressaoAutomatica::leitor() const
{
    return [this](const QString& path) {
        return parametro(path);
    };
}

TStatusBuscaDocumentos TDmImpressaoAutomatica::BuscaDocumentosStatus() const
{
    QMutexLocker lock(&estadoMutex_);
    return buscaDocumentosStatus_;
}

TStatusImpressaoAutomatica TDmImpressaoAutomatica::ImpressaoAutomaticaStatus() const
{
    QMutexLocker lock(&estadoMutex_);
    return impressaoAutomaticaStatus_;
}

QDateTime TDmImpressaoAutomatica::UltimaImpressao() const
{
    QMutexLocker lock(&estadoMutex_);
    return ultimaImpressao_;
}

void TDmImpressaoAutomatica::setUltimaImpressao(const QDateTime& quando)
{
    QMutexLocker lock(&estadoMutex_);
    ultimaImpressao_ = quando;
}

bool TDmImpressaoAutomatica::VerificarSeBuscaDocumentos() const
{
    return autoprint::VerificarSeBuscaDocumentos(leitor());
}

std::optional<int> TDmImpressaoAutomatica::IntervaloBusca(const QString& tempo)
{
    bool inteiro = false;
    const int segundos = tempo.trimmed().toInt(&inteiro);
    const qint64 ms = static_cast<qint64>(inteiro ? segundos : kIntervaloPadraoSegundos) * 1000;
    if (ms <= 0 || ms > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(ms);
}

void TDmImpressaoAutomatica::armarTimer(std::optional<int> intervaloMs)
{
    auto aplicar = [this, intervaloMs] {
        timer_.stop();
        timerDesejado_ = intervaloMs.has_value();
        if (intervaloMs) {
            timer_.setInterval(*intervaloMs);
            timer_.start();
        }
    };
    if (QThread::currentThread() == timer_.thread())
        aplicar();
    else
        QMetaObject::invokeMethod(&timer_, aplicar, Qt::QueuedConnection);
}

void TDmImpressaoAutomatica::rearmarTimer()
{
    if (timerDesejado_ && !timer_.isActive())
        timer_.start();
}

void TDmImpressaoAutomatica::AtivarDesativarBuscaDocumentos(bool ativar)
{
    QMutexLocker serial(&switchMutex_);
    const bool usa =
        parametro(QStringLiteral("impressao_automatica.usa_impressao_automatica")) == QLatin1String("S");
    const bool semImpressora =
        parametro(QStringLiteral("impressao_automatica.impressora_documentos_padrao")).isEmpty();
    if (ativar && VerificarSeBuscaDocumentos()) {
        {
            QMutexLocker lock(&estadoMutex_);
            buscaDocumentosStatus_ = TStatusBuscaDocumentos::sbdAtivada;
            if (!usa || semImpressora) {
                impressaoAutomaticaStatus_ = TStatusImpressaoAutomatica::siaDesativada;
            } else if (impressaoAutomaticaStatus_ == TStatusImpressaoAutomatica::siaDesativada) {
                impressaoAutomaticaStatus_ = TStatusImpressaoAutomatica::siaAtivada;
                // Switched on by the company's opening at the start, the mark
                // stays the program's start: the start's first
                // synchronization may take long (a network that comes back
                // late), and what it fetches was made while the program ran.
                if (!marcaDaPartida_)
                    ultimaImpressao_ = Clock::now();
            }
        }
        armarTimer(IntervaloBusca(parametro(QStringLiteral("impressao_automatica.tempo_busca_documentos"))));
    } else {
        {
            QMutexLocker lock(&estadoMutex_);
            buscaDocumentosStatus_ = TStatusBuscaDocumentos::sbdDesativada;
        }
        if (usa && semImpressora)
            screenServices().ExibirMensagemAviso(kAvisoSemImpressora, QStringLiteral("aviso"),
                                                 QStringLiteral("TopCentro"), 5);
        armarTimer(std::nullopt);
    }
    {
        // Any later switch-on (printing configured meanwhile) starts from then.
        QMutexLocker lock(&estadoMutex_);
        marcaDaPartida_ = false;
    }
    AtualizarExibicaoImpressaoAutomatica();
}

void TDmImpressaoAutomatica::AtualizarExibicaoImpressaoAutomatica()
{
    const bool usa =
        parametro(QStringLiteral("impressao_automatica.usa_impressao_automatica")) == QLatin1String("S");
    SituacaoImpressaoAutomatica situacao = SituacaoImpressaoAutomatica::Desativada;
    QDateTime ultima;
    {
        QMutexLocker lock(&estadoMutex_);
        // Printing on with the search off prints nothing until the search
        // comes back on: the bar says it waits, not that it prints.
        if (impressaoAutomaticaStatus_ == TStatusImpressaoAutomatica::siaAtivada)
            situacao = buscaDocumentosStatus_ == TStatusBuscaDocumentos::sbdAtivada
                           ? SituacaoImpressaoAutomatica::Ativa
                           : SituacaoImpressaoAutomatica::Pausada;
        ultima = ultimaImpressao_;
    }
    screenServices().AtualizarStatusImpressaoAutomatica(usa, situacao, ultima);
}

QDate TDmImpressaoAutomatica::DataLimiteDocumentos(const QDate& hoje)
{
    return hoje.addMonths(-1); // the day is limited to the length of that month
}

void TDmImpressaoAutomatica::ExcluirDocumentosAntigos()
{
    // A row's day is that of a change time stored as a date text; any other
    // value (none, blanks, a text that is no date, a number) gives none, and
    // such a row would otherwise stay for good. Its age is then told by the
    // key, the order in which rows were fetched: it goes with the rows
    // fetched around it, once no row fetched before it is still kept and a
    // row fetched after it is past the month. A row that just arrived is
    // kept: nothing after it is past the month, and the shop's current rows
    // came before it. A document stamped long ago but fetched late does not
    // take a current row with it either.
    conexao_.execute(
        QStringLiteral(
            "delete from fila_impressao where idpk in ("
            "with dias as (select idpk, case when doc_ultima_alteracao glob "
            "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' then strftime('%Y-%m-%d', doc_ultima_alteracao) "
            "end as dia from fila_impressao), "
            "limites as (select min(case when dia >= :limite then idpk end) as menor_mantida, "
            "max(case when dia < :limite then idpk end) as maior_vencida from dias) "
            "select idpk from dias, limites where dia < :limite or (dia is null and idpk < maior_vencida "
            "and (menor_mantida is null or idpk < menor_mantida)))"),
        {{QStringLiteral("limite"), DateFmt::sqlDia(DataLimiteDocumentos(Clock::today()))}});
}

QStringList TDmImpressaoAutomatica::ParametrosTipoDocumentosVenda() const
{
    return autoprint::ParametrosTipoDocumentosVenda(leitor());
}

QString TDmImpressaoAutomatica::ParametrosSistemaIntegradoIdpk(const QString& tipoDocumento) const
{
    return autoprint::ParametrosSistemaIntegradoIdpk(leitor(), tipoDocumento);
}

QString TDmImpressaoAutomatica::ParametrosMarcadoresIdpk(const QString& tipoDocumento) const
{
    return autoprint::ParametrosMarcadoresIdpk(leitor(), tipoDocumento);
}

QString TDmImpressaoAutomatica::ParametrosTipoNotaFiscal() const
{
    return autoprint::ParametrosTipoNotaFiscal(leitor());
}

bool TDmImpressaoAutomatica::NotaFiscalSelecionada() const
{
    return autoprint::NotaFiscalSelecionada(leitor());
}

bool TDmImpressaoAutomatica::NotaFiscalPertenceRomaneio() const
{
    return autoprint::NotaFiscalPertenceRomaneio(leitor());
}

void TDmImpressaoAutomatica::setTick(std::function<void()> tick)
{
    tick_ = std::move(tick);
}

} // namespace zk::autoprint
