// Runs the program block with a bare main window for the tests beside it.
// Its boxes are printed on standard output as "BOX|<title>|<text>" and
// answered by a line on standard input ("sim" for Yes). Environment:
//   ZK_HOST_RUNDIR        the runtime folder (required)
//   ZK_HOST_LIMITE_MS     the bound on waiting for background work
//   ZK_HOST_TRABALHO      "longo": a worker that never ends;
//                         "critico": a worker holding critical work for 1 s
#include "core/base/mythread.h"
#include "shell/aplicacao.h"
#include "shell/bloco_programa.h"
#include "shell/dialogos.h"
#include "shell/frm_background.h"

#include <QThread>
#include <iostream>
#include <memory>
#include <string>

namespace {

class DialogosRoteirizados final : public zk::IDialogos
{
public:
    bool Perguntar(QWidget*, const QString& titulo, const QString& texto) override
    {
        return pergunta(titulo, texto) == "sim";
    }
    void Informar(QWidget* parent, const QString& titulo, const QString& texto) override
    {
        if (parent)
            std::cout << "JANELA max=" << ((parent->windowState() & Qt::WindowMaximized) ? 1 : 0)
                      << " visivel=" << (parent->isHidden() ? 0 : 1) << std::endl;
        pergunta(titulo, texto);
    }

private:
    static std::string pergunta(const QString& titulo, const QString& texto)
    {
        std::cout << "BOX|" << titulo.toStdString() << '|'
                  << QString(texto).replace('\n', "\\n").toStdString() << std::endl;
        std::string line;
        std::getline(std::cin, line);
        return line;
    }
};

class Host final : public zk::IProgramaMontado
{
public:
    Host()
    {
        janela_.setDialogos(&dialogos_);
        const QByteArray trabalho = qgetenv("ZK_HOST_TRABALHO");
        if (trabalho == "longo")
            zk::TMyThread::Anonymous([] {
                for (;;)
                    QThread::sleep(3600);
            });
        if (trabalho == "critico") {
            // Taken before READY, so the test's SIGTERM always finds it held.
            auto critico = std::make_shared<zk::TrabalhoCritico>();
            zk::TMyThread::Anonymous([critico]() mutable {
                QThread::msleep(1000);
                std::cout << "CRITICO-FIM" << std::endl;
                critico.reset();
            });
        }
        std::cout << "READY" << std::endl;
    }
    ~Host() override { std::cout << "LIBERADO" << std::endl; }
    zk::TFrmBackGround& Janela() override { return janela_; }

private:
    DialogosRoteirizados dialogos_;
    zk::TFrmBackGround janela_;
};

} // namespace

int main(int argc, char** argv)
{
    zk::TAplicacao app(argc, argv);
    zk::OpcoesBloco opcoes;
    opcoes.pastaExecucao = qEnvironmentVariable("ZK_HOST_RUNDIR");
    if (qEnvironmentVariableIsSet("ZK_HOST_LIMITE_MS"))
        opcoes.limiteEsperaMs = qEnvironmentVariableIntValue("ZK_HOST_LIMITE_MS");
    const int code = zk::ExecutarBlocoPrograma([] { return std::make_unique<Host>(); }, opcoes);
    std::cout << "FIM " << code << std::endl;
    return code;
}
