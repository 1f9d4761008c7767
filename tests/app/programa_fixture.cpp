#include "programa_fixture.h"

#include "autoprint/dmimpressaoautomatica.h"
#include "autoprint/frm_impressao_automatica_documentos.h"
#include "autoprint/temporizadorimpressao.h"
#include "shell/routes.h"
#include "sync/runtime.h"

namespace zk::test {

using namespace autoprint;

void ProgramaTest::SetUp()
{
    ASSERT_TRUE(config.isValid());
    try {
        cenario = std::make_unique<CenarioImpressao>(2, CenarioImpressao::Montagem::SoServicos);
        prepararServico(cenario->cloud());
        programa = montarPrograma(*cenario, config.path(), dialogos);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    QObject::connect(&programa->temporizador(), &TemporizadorImpressao::cicloConcluido,
                     [this](const ResultadoCiclo& r) { ciclos.push_back(r); });
}

void ProgramaTest::TearDown()
{
    if (programa)
        encerrar();
    cenario.reset();
    limparAmbientePrograma();
}

bool ProgramaTest::encerrar()
{
    return encerrarPrograma(programa);
}

IRouteObject ProgramaTest::abrirRota(const char* rotaTela)
{
    TFrmBackGround& janela = programa->Janela();
    const QString rota = QString::fromLatin1(rotaTela);
    janela.Route().Open(rota);
    aguardar([&janela, &rota] {
        return janela.Route().ActiveFrame() && janela.Route().ActiveFrame()->getRoute() == rota;
    });
    return janela.Route().ActiveFrame();
}

TFrmImpressaoAutomaticaDocumentos* ProgramaTest::abrirDocumentos()
{
    return abrir<TFrmImpressaoAutomaticaDocumentos>(routes::IMPRESSAOAUTOMATICADOCUMENTOS);
}

QString ProgramaTest::rotaAtiva()
{
    const IRouteObject ativa = programa->Janela().Route().ActiveFrame();
    return ativa ? ativa->getRoute() : QString();
}

bool ProgramaTest::buscaAtiva() const
{
    return programa->modulo().BuscaDocumentosStatus() == TStatusBuscaDocumentos::sbdAtivada;
}

} // namespace zk::test
