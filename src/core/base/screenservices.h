#pragma once
// The screen operations that logic below the shell may call: the busy
// overlay, toasts, an error box, opening a screen or going back to one, the
// side menu and the few status items of
// the main window that the synchronization writes, and a yes/no question. The main window implements
// them, every one callable from any thread (a call from a worker is handed to
// the main thread and waited for; while the program shuts down it returns at
// once). Tests install a recording implementation. Without one installed the
// calls only go to the Qt log.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace zk {

// What the top bar says of the automatic printing: printing documents as they
// come (Ativa), on but waiting while the document search is off on the
// screen shown (Pausada), or off (Desativada).
enum class SituacaoImpressaoAutomatica
{
    Ativa,
    Pausada,
    Desativada,
};

// The icon of a question box.
enum class IconeMensagem
{
    Informacao,
    Pergunta,
    Aviso,
    Erro,
};

class IScreenServices
{
public:
    virtual ~IScreenServices() = default;

    // Shows the busy overlay with a message over parent (a QWidget; the frame
    // area when null). A second call only changes the text and the parent.
    virtual void ExibirAguardando(const QString& msg, QObject* parent = nullptr) = 0;
    // Hides the busy overlay, whatever the number of earlier calls to show it.
    virtual void FecharAguardando() = 0;
    // Toast. tipo: "sucesso", "aplicado", "erro", "info", anything else a
    // warning; posicao: "TopCentro", "TopDireita" or "TopEsquerda" (anything
    // else keeps the last place); duracao: seconds, 0 until closed.
    virtual void ExibirMensagemAviso(const QString& msg, const QString& tipo, const QString& posicao,
                                     int duracao) = 0;
    // A modal error message ("Erro"), shown on the main thread.
    virtual void MostrarErro(const QString& msg) = 0;

    // Opens a screen by its route key ("ROUTE/AUTENTICAR"...). params: none
    // (std::nullopt) or a JSON object, possibly empty; the screen tells the
    // two apart.
    virtual void AbrirRota(const QString& route, const std::optional<nlohmann::ordered_json>& params);
    // Goes back in the screen history: to the newest screen of route, or to
    // the previous one when route is empty; params as for AbrirRota.
    virtual void VoltarRota(const QString& route, const std::optional<nlohmann::ordered_json>& params);
    // Shows or hides the top bar (hiding it also hides the user panel).
    virtual void ControleBarra(bool exibir);
    // Makes the side menu visible, or hides it (a screen that needs the
    // whole width while it edits).
    virtual void ExibirMenuLateral();
    virtual void OcultarMenuLateral();
    // Upload status of the top bar: pending uploads (red) or all in order (green).
    virtual void AtualizarStatusSincronizacao(bool pendente);
    // The open company's download is incomplete because the local database
    // refused records, and why (empty: it is not); said by the same status
    // in place of "Tudo em ordem por aqui!".
    virtual void AtualizarSincronizacaoIncompleta(const QString& motivo);
    // Last synchronization label: empty for an invalid date/time or the zero
    // moment (never synchronized), otherwise
    // "Última sincronização: " and the date as DD/MM/YYYY HH:MM.
    virtual void AtualizarUltimaSincronizacao(const QDateTime& quando);
    // Asks a yes/no question in a modal box (titulo: its caption) on the main
    // thread, the caller waiting for the answer. True for Yes. Without a
    // screen to ask on, the answer is No, so nothing is discarded unasked.
    virtual bool Perguntar(const QString& texto, const QString& titulo, IconeMensagem icone);
    // A modal notice with an OK button (titulo: its caption) on the main
    // thread, the caller waiting until it is closed.
    virtual void Informar(const QString& texto, const QString& titulo, IconeMensagem icone);
    // Automatic-printing status of the top bar: hidden when automatic
    // printing is not used (visivel false); otherwise
    // "Status impressão automática: ATIVA" in green, "... PAUSADA" in the
    // warning colour with a hint that opening "Impressões" resumes it, or
    // "... DESATIVADA" in red, over "Última impressão: " and ultimaImpressao
    // as DD/MM/YYYY HH:MM:SS.
    virtual void AtualizarStatusImpressaoAutomatica(bool visivel, SituacaoImpressaoAutomatica situacao,
                                                    const QDateTime& ultimaImpressao);
    // Refreshes the frame of a route when it is the active one (empty: the
    // active frame, whatever its route), on the main thread; the caller does
    // not wait.
    virtual void AtualizarTelaAtiva(const QString& rota);
    // Last synchronization of the open company (invalid when never).
    virtual void setDataHoraUltimaSincronizacao(const QDateTime& quando);
    virtual QDateTime DataHoraUltimaSincronizacao() const;
};

// The installed implementation, or a no-op one that logs. Never null.
IScreenServices& screenServices();
// Installs services (not owned); null restores the no-op one.
void setScreenServices(IScreenServices* services);

} // namespace zk
