#pragma once
// The program as main builds it (app/programa.h), against the fake service
// in this process and a private print system, signed in and with company 10
// open: the fixture of the tests that drive the whole program.
//
// SetUp waits for the start-up sequence to reach the sign-in screen, then
// signs the scenario's user in and opens the company as the user would;
// every finished cycle of the printing timer is kept in `ciclos`. TearDown
// ends the program as the program block does.
#include "autoprint/cicloimpressao.h"
#include "programa_montado.h"
#include "shell/dialogos.h"
#include "shell/frm_background.h"
#include "support/dialogos_nao.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace zk::autoprint {
class TFrmImpressaoAutomaticaDocumentos;
}

namespace zk::test {

// Public: the rows of table-driven tests act on it.
class ProgramaTest : public ::testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;
    // Changes the service's records before the program signs in (a suite's
    // own settings); nothing by default.
    virtual void prepararServico(fake::FakeCloud&) {}
    // The program block's end once the event loop is over.
    bool encerrar();
    // Opens a screen on its route, as the side menu does, and waits for it.
    template <class Tela> Tela* abrir(const char* rotaTela)
    {
        const IRouteObject ativa = abrirRota(rotaTela);
        return ativa ? qobject_cast<Tela*>(ativa->getReference()) : nullptr;
    }
    IRouteObject abrirRota(const char* rotaTela);
    autoprint::TFrmImpressaoAutomaticaDocumentos* abrirDocumentos();
    QString rotaAtiva();
    bool buscaAtiva() const;

    QTemporaryDir config;
    DialogosNao dialogos;
    std::unique_ptr<CenarioImpressao> cenario;
    std::unique_ptr<Programa> programa;
    std::vector<autoprint::ResultadoCiclo> ciclos;
};

} // namespace zk::test
