#include "shell/bloco_programa.h"

#include "core/base/application.h"
#include "core/base/mythread.h"
#include "platform/instanciaunica.h"
#include "platform/sinalterminar.h"
#include "shell/frm_background.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace zk {

bool EncerrarTrabalhos(int limiteMs)
{
    TMyThread::beginShutdown();
    TMyThread::WaitForCriticalWork();
    return TMyThread::WaitForAll(limiteMs);
}

int ExecutarBlocoPrograma(const std::function<std::unique_ptr<IProgramaMontado>()>& montar,
                          const OpcoesBloco& opcoes)
{
    const QString programa =
        opcoes.caminhoPrograma.isEmpty() ? QCoreApplication::applicationFilePath() : opcoes.caminhoPrograma;
    platform::InstanciaUnica instancia(platform::HashInstancia(programa), opcoes.pastaExecucao);
    if (!instancia.Adquirir()) {
        // As a failed named lock: taken for "already running". A folder that
        // cannot be used is the one case worth a line, or the program would
        // silently never start.
        if (!instancia.ocupada())
            QTextStream(stderr) << "ZelkoriaImpressao: " << instancia.motivo() << '\n';
        instancia.EntregarAoAberto();
        return 0;
    }

    // Before anything is built: a SIGTERM during the start is then served
    // by the loop's first turn.
    platform::SinalTerminar sinal([] { FecharAplicativo(); });
    std::unique_ptr<IProgramaMontado> montado = montar();
    TFrmBackGround& janela = montado->Janela();
    instancia.Escutar([&janela] { janela.AtivarInstancia(); });

    janela.showMaximized();
    QCoreApplication::exec();

    instancia.Liberar();
    montado->PararTemporizador();
    janela.EncerrarServicos();
    if (!EncerrarTrabalhos(opcoes.limiteEsperaMs)) {
        // A worker still runs on objects the program would free: end here.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(0);
    }
    montado.reset();
    return 0;
}

} // namespace zk
