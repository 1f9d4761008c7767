// The busy overlay across the printing timer's cycles in the assembled
// program (window, module, timer, executor), on the documents screen: every
// way a cycle can go ends with the overlay closed and the next tick printing
// again. Ticks are driven directly; the timer's own interval is an hour.
#include "autoprint/dmimpressaoautomatica.h"
#include "autoprint/frm_impressao_automatica_documentos.h"
#include "autoprint/temporizadorimpressao.h"
#include "core/base/busyoverlay.h"
#include "core/base/screenservices.h"
#include "core/session/parametros.h"
#include "core/session/sessao.h"
#include "programa_fixture.h"
#include "shell/frm_aguardando.h"
#include "shell/routes.h"
#include "support/named_rows.h"
#include "sync/runtime.h"
#include "sync/sincronizador.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <mutex>
#include <ostream>

namespace zk::test {
namespace {

using namespace autoprint;

class CicloAguardandoTest;

// The window's services, keeping the overlay's texts as they are asked for.
class TextosAguardando final : public IScreenServices
{
public:
    explicit TextosAguardando(IScreenServices& janela) : janela_(janela) {}
    QStringList tomar()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(textos_, {});
    }
    void ExibirAguardando(const QString& msg, QObject* parent) override
    {
        {
            std::lock_guard lock(mutex_);
            textos_ << msg;
        }
        janela_.ExibirAguardando(msg, parent);
    }
    void FecharAguardando() override { janela_.FecharAguardando(); }
    void ExibirMensagemAviso(const QString& msg, const QString& tipo, const QString& posicao,
                             int duracao) override
    {
        janela_.ExibirMensagemAviso(msg, tipo, posicao, duracao);
    }
    void MostrarErro(const QString& msg) override { janela_.MostrarErro(msg); }
    void AbrirRota(const QString& route, const std::optional<nlohmann::ordered_json>& params) override
    {
        janela_.AbrirRota(route, params);
    }
    void ControleBarra(bool exibir) override { janela_.ControleBarra(exibir); }
    void ExibirMenuLateral() override { janela_.ExibirMenuLateral(); }
    void AtualizarStatusSincronizacao(bool pendente) override
    {
        janela_.AtualizarStatusSincronizacao(pendente);
    }
    void AtualizarUltimaSincronizacao(const QDateTime& quando) override
    {
        janela_.AtualizarUltimaSincronizacao(quando);
    }
    bool Perguntar(const QString& texto, const QString& titulo, IconeMensagem icone) override
    {
        return janela_.Perguntar(texto, titulo, icone);
    }
    void Informar(const QString& texto, const QString& titulo, IconeMensagem icone) override
    {
        janela_.Informar(texto, titulo, icone);
    }
    void AtualizarStatusImpressaoAutomatica(bool visivel, SituacaoImpressaoAutomatica situacao,
                                            const QDateTime& ultima) override
    {
        janela_.AtualizarStatusImpressaoAutomatica(visivel, situacao, ultima);
    }
    void AtualizarTelaAtiva(const QString& rota) override { janela_.AtualizarTelaAtiva(rota); }
    void setDataHoraUltimaSincronizacao(const QDateTime& quando) override
    {
        janela_.setDataHoraUltimaSincronizacao(quando);
    }
    QDateTime DataHoraUltimaSincronizacao() const override { return janela_.DataHoraUltimaSincronizacao(); }

private:
    IScreenServices& janela_;
    std::mutex mutex_;
    QStringList textos_;
};

std::string lerArquivo(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("não foi possível ler " + path.toStdString());
    return f.readAll().toStdString();
}

// What became of the row's own document in its tick.
enum class Desfecho
{
    Impresso,
    NaoImpresso, // not printed: its print failed, or it never came down
    Qualquer,
};

// One way a cycle goes. antes: what the row does before its tick; durante:
// while the tick's cycle runs (may be empty); depois: what it undoes before
// the next tick.
struct CasoAguardando
{
    std::string name;
    std::function<void(CicloAguardandoTest&)> antes;
    std::function<void(CicloAguardandoTest&)> durante;
    std::function<void(CicloAguardandoTest&)> depois;
    // The text the cycle showed on the overlay (empty: none shown).
    const char* mostrado;
    int numero; // the row's own document (0: none)
    Desfecho desfecho;
};
void PrintTo(const CasoAguardando& c, std::ostream* os)
{
    *os << c.name;
}

class CicloAguardandoTest : public ProgramaTest, public ::testing::WithParamInterface<CasoAguardando>
{
public:
    void SetUp() override
    {
        ProgramaTest::SetUp();
        if (HasFatalFailure())
            return;
        parametros().UpdateJsonValue(QStringLiteral("impressao_automatica.tempo_busca_documentos"),
                                     QStringLiteral("3600"));
        ASSERT_NE(abrirDocumentos(), nullptr);
        ASSERT_TRUE(buscaAtiva());
        ASSERT_EQ(programa->modulo().ImpressaoAutomaticaStatus(), TStatusImpressaoAutomatica::siaAtivada);
        textos = std::make_unique<TextosAguardando>(programa->Janela());
        setScreenServices(textos.get());
        // The boxes the cycle shows (a refused login's error) are closed by
        // the user, from within their own event loop.
        QObject::connect(&fechaCaixas, &QTimer::timeout, [this] {
            if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                caixas << caixa->windowTitle();
                caixa->done(QMessageBox::Ok);
            }
        });
        fechaCaixas.start(20);
    }
    void TearDown() override
    {
        fechaCaixas.stop();
        if (programa)
            setScreenServices(&programa->Janela());
        ProgramaTest::TearDown();
    }

    TParametros& parametros() { return programa->runtime().Sessao().Parametros(); }
    TFrmAguardando* overlay() { return programa->Janela().Aguardando(); }
    bool overlayAberto() { return overlay() && !overlay()->isHidden(); }
    // A sale of the scenario's company, changed later than every earlier one.
    void novaVenda(int idpk)
    {
        cenario->cloud().addRecord("venda", CenarioImpressao::venda(idpk, 10 + idpk % 40, 0,
                                                                    QStringLiteral("Cliente %1").arg(idpk)));
    }
    // One tick; runs durante while its cycle is under way and waits for the
    // cycle's end. False when no cycle ended.
    bool tick(const std::function<void(CicloAguardandoTest&)>& durante = {})
    {
        const size_t antes = ciclos.size();
        programa->temporizador().timerTimer();
        if (durante)
            durante(*this);
        return aguardar([this, antes] { return ciclos.size() > antes; });
    }
    // An invoice of the scenario's company whose XML the service does not have.
    static fake::Json notaSemXml(int idpk)
    {
        return {{"nof_idpk", idpk},
                {"nof_empresa_idpk", 10},
                {"nof_ultima_alteracao", "04/01/2026 09:35:00"},
                {"nof_status", 3},
                {"nof_tipo", "venda"},
                {"nof_numero", idpk},
                {"nof_total_nota", 36.39},
                {"nof_data_emissao", "04/01/2026"},
                {"nof_hora_emissao", "09:35:00"},
                {"nof_dest_razao_social", ""},
                {"nof_dest_nome_fantasia", "Padaria Central"},
                {"nof_dest_cnpj_cpf", "11222333000181"},
                {"nof_nfe_xml", "/files/nao_existe.xml"},
                {"nof_romaneio_idpk", nullptr},
                {"itens", fake::Json::array()},
                {"volume", {{"nfv_quantidade", 1}, {"nfv_especie", "CX"}}},
                {"eventos", fake::Json::array()}};
    }
    bool imprimiu(const ResultadoCiclo& r, int numero) const
    {
        for (const LinhaTratada& l : r.linhas)
            if (l.numero == QString::number(numero))
                return l.resultado.desfecho == ResultadoImpressao::Desfecho::Impresso;
        return false;
    }

    std::unique_ptr<TextosAguardando> textos;
    QTimer fechaCaixas;
    QStringList caixas;
    sync::SyncGate::Hold gate;
    std::unique_ptr<BusyOverlay> outro;
};

TEST_P(CicloAguardandoTest, TheCycleClosesTheOverlayAndTheNextTickPrints)
{
    ASSERT_TRUE(programa);
    const CasoAguardando& c = GetParam();
    if (c.antes)
        c.antes(*this);
    textos->tomar();
    ASSERT_TRUE(tick(c.durante));
    const QStringList mostrados = textos->tomar();
    if (*c.mostrado) {
        EXPECT_TRUE(mostrados.contains(QString::fromUtf8(c.mostrado))) << mostrados.join('|').toStdString();
    }
    EXPECT_FALSE(overlayAberto()) << overlay()->Descricao().toStdString();
    EXPECT_FALSE(programa->temporizador().emCiclo());
    if (c.desfecho != Desfecho::Qualquer) {
        EXPECT_EQ(imprimiu(ciclos.back(), c.numero), c.desfecho == Desfecho::Impresso)
            << ciclos.back().erro.toStdString() << ciclos.back().sincronizacao.reason.toStdString();
    }

    if (c.depois)
        c.depois(*this);
    ASSERT_TRUE(buscaAtiva());
    // The next tick fetches the row's documents again with a new sale: it
    // shows the overlay, prints, and closes the overlay.
    novaVenda(690);
    ASSERT_TRUE(tick());
    EXPECT_TRUE(textos->tomar().contains(QStringLiteral("Sincronizando vendas...")));
    EXPECT_FALSE(overlayAberto()) << overlay()->Descricao().toStdString();
    EXPECT_TRUE(imprimiu(ciclos.back(), 690)) << ciclos.back().erro.toStdString();
}

const CasoAguardando kCasos[] = {
    {"NewSale",
     [](CicloAguardandoTest& t) { t.novaVenda(601); },
     {},
     {},
     "Sincronizando vendas...",
     601,
     Desfecho::Impresso},
    {"NothingNew", {}, {}, {}, "", 0, Desfecho::Qualquer},
    {"FailedPage",
     [](CicloAguardandoTest& t) {
         t.novaVenda(602);
         t.cenario->cloud().addFault("Venda/Venda", fake::Fault::serverError().always());
     },
     {},
     [](CicloAguardandoTest& t) { t.cenario->cloud().clearFaults(); },
     "Sincronizando vendas...",
     602,
     Desfecho::NaoImpresso},
    {"LoginUnanswered",
     [](CicloAguardandoTest& t) {
         t.novaVenda(603);
         t.cenario->cloud().expireTokens();
         t.cenario->cloud().addFault("Login/Logar", fake::Fault::nonJson(502).always());
     },
     {},
     [](CicloAguardandoTest& t) {
         t.cenario->cloud().clearFaults();
         ASSERT_NE(t.abrirDocumentos(), nullptr);
     },
     "",
     603,
     Desfecho::NaoImpresso},
    {"LoginRefused",
     [](CicloAguardandoTest& t) {
         t.novaVenda(609);
         t.cenario->cloud().expireTokens();
         t.cenario->cloud().addFault(
             "Login/Logar", fake::Fault::answer(R"({"status":"erro","mensagem":"Senha alterada."})"));
     },
     {},
     [](CicloAguardandoTest& t) {
         // The user types the password again.
         CenarioImpressao::entrar(t.programa->runtime());
         ASSERT_NE(t.abrirDocumentos(), nullptr);
     },
     "",
     609,
     Desfecho::NaoImpresso},
    {"GateTaken",
     [](CicloAguardandoTest& t) {
         t.novaVenda(604);
         // A user's synchronization holds the gate and its own overlay.
         t.gate = t.programa->runtime().Sincronizador().IniciarSincronizacao(
             sync::TSincronizador::Chamada::Temporizador);
         ASSERT_TRUE(t.gate);
         t.outro =
             std::make_unique<BusyOverlay>(QStringLiteral("Verificando pendências de sincronização..."));
     },
     [](CicloAguardandoTest& t) {
         // The cycle skipped the synchronization and left that overlay alone.
         ASSERT_TRUE(aguardar([&t] { return !t.programa->temporizador().emCiclo(); }));
         EXPECT_TRUE(t.overlayAberto());
         t.outro.reset();
         t.gate.reset();
     },
     {},
     "",
     604,
     Desfecho::NaoImpresso},
    {"RouteLeft",
     [](CicloAguardandoTest& t) {
         t.novaVenda(605);
         t.cenario->cloud().addFault("Venda/Venda", fake::Fault::slow(300).times(1));
     },
     [](CicloAguardandoTest& t) {
         // The label wizard switches the search off while the cycle runs.
         t.abrirRota(routes::TIPOIMPRESSAO);
     },
     [](CicloAguardandoTest& t) { ASSERT_NE(t.abrirDocumentos(), nullptr); }, "Sincronizando vendas...", 605,
     Desfecho::Qualquer},
    {"TemplateUnreadable",
     [](CicloAguardandoTest& t) {
         t.novaVenda(606);
         t.cenario->cloud().putFile("venda_automatica.fr3", "<not a template");
     },
     {},
     [](CicloAguardandoTest& t) {
         // The unreadable copy went into the cache: the good one replaces it.
         const QDir pasta(CacheArquivos::pastaRelatorios());
         for (const QString& nome : pasta.entryList(QDir::Files))
             QFile::remove(pasta.filePath(nome));
         t.cenario->cloud().putFile(
             "venda_automatica.fr3",
             lerArquivo(QStringLiteral(ZK_RESOURCES_DIR "/autoprint/venda_automatica.fr3")));
     },
     "Sincronizando vendas...",
     606,
     Desfecho::NaoImpresso},
    {"InvoiceWithoutXml",
     [](CicloAguardandoTest& t) {
         t.parametros().UpdateJsonValue(QStringLiteral("impressao_automatica.nota_fiscal.tipo_todas"),
                                        QStringLiteral("S"));
         t.cenario->cloud().addRecord("nota_fiscal", CicloAguardandoTest::notaSemXml(608));
     },
     {},
     {},
     "Sincronizando notas fiscais...",
     608,
     Desfecho::NaoImpresso},
};
INSTANTIATE_TEST_SUITE_P(Programa, CicloAguardandoTest, ::testing::ValuesIn(kCasos), RowName{});

} // namespace
} // namespace zk::test
