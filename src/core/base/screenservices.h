#pragma once
// The screen operations that logic below the shell may call: the busy
// overlay, toasts and an error box. The main window implements them (callable
// from any thread); tests install a recording implementation. Without one
// installed the calls only go to the Qt log.
#include <QObject>
#include <QString>

namespace zk {

class IScreenServices
{
public:
    virtual ~IScreenServices() = default;

    // Shows the busy overlay with a message over parent (the whole window when null).
    virtual void ExibirAguardando(const QString& msg, QObject* parent = nullptr) = 0;
    virtual void FecharAguardando() = 0;
    // Toast. tipo: "sucesso", "aplicado", "erro", "info", anything else a
    // warning; posicao: "TopCentro", "TopDireita" or "TopEsquerda"; seconds.
    virtual void ExibirMensagemAviso(const QString& msg, const QString& tipo, const QString& posicao,
                                     int duracao) = 0;
    // A modal error message ("Erro"), shown on the main thread.
    virtual void MostrarErro(const QString& msg) = 0;
};

// The installed implementation, or a no-op one that logs. Never null.
IScreenServices& screenServices();
// Installs services (not owned); null restores the no-op one.
void setScreenServices(IScreenServices* services);

} // namespace zk
