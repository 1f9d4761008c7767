#pragma once
// The automatic-printing settings as the configuration screen edits them,
// with no windows: what the controls hold, how they are filled from the
// settings document, the checks "Salvar" runs before anything is written, and
// the 45 settings keys it writes, in their fixed order.
//
// Contract:
// - Every key lives under "impressao_automatica."; Boolean keys hold "S" or
//   "N", the markers and printer keys hold the text as shown.
// - A kind's origins are read as a whole: no origin "S" leaves every box
//   unticked, "origem_todas" = "S" ticks all six, otherwise each "S" ticks
//   its own box. Invoice types alike; the romaneio toggle is read only when
//   some invoice type is stored, otherwise it keeps the state it had.
// - The interval is text of digits; one that is not a 32-bit integer counts
//   as 30 seconds, the value the search then uses too.
// - The checks stop at the first failure, which names its message and the
//   control that takes the focus; nothing is written then.
#include <QString>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace zk {
class TParametros;
}

namespace zk::autoprint {

// The four sales document kinds, in the screen's and the keys' order.
enum TipoDocumentoVenda
{
    tdVenda,
    tdPedido,
    tdOrcamento,
    tdBonificacao,
};
inline constexpr int kTiposDocumentoVenda = 4;

// The six origins of a kind: "Todos" first, in the keys' order.
enum OrigemDocumento
{
    orTodas,
    orWeb,
    orCatalogo,
    orPdv,
    orPos,
    orZelkoriaApp,
};
inline constexpr int kOrigens = 6;

// The eight invoice types: "Todas" first, in the keys' order.
enum TipoNotaFiscal
{
    tnTodas,
    tnCompra,
    tnVenda,
    tnRemessa,
    tnRetorno,
    tnDevolucao,
    tnAjuste,
    tnComplementar,
};
inline constexpr int kTiposNotaFiscal = 8;

// "venda", "pedido", "orcamento", "bonificacao".
const char* nomeTipoDocumento(TipoDocumentoVenda tipo);

struct OrigensDocumento
{
    std::array<bool, kOrigens> origens{};
    QString marcadores;
};

// What the screen's controls hold; the defaults are the controls' state when
// the screen is first made.
struct ConfiguracaoImpressao
{
    bool usaImpressaoAutomatica = false;
    int modeloNotaFiscal = -1; // 0 "Danfe A4", 1 "Etiqueta por volume", -1 none
    bool imprimirFatura = false;
    bool imprimirCanceladosExcluidos = true;
    QString tempoBusca = QStringLiteral("30");
    QString impressoraBobina, impressoraEtiqueta, impressoraA4;
    std::array<OrigensDocumento, kTiposDocumentoVenda> documentos{};
    std::array<bool, kTiposNotaFiscal> notasFiscais{};
    bool pertenceRomaneio = false;
};

// Fills what the settings decide on entering the screen; printers are left
// as they are (the printer choices are filled from the system's list).
// romaneioAtual is the toggle's state, kept when no invoice type is stored.
ConfiguracaoImpressao lerConfiguracao(const TParametros& parametros, bool romaneioAtual);

// The 45 keys (full paths) and the values "Salvar" writes, in order.
std::vector<std::pair<QString, QString>> chavesConfiguracao(const ConfiguracaoImpressao& c);

// The interval in seconds: its text as an integer, or 30 when it is not one.
int intervaloEmSegundos(const QString& texto);

// The interval edit's text after leaving it, and whether the "at least 10
// seconds" toast is shown.
struct IntervaloAjustado
{
    QString texto;
    bool aviso = false;
};
IntervaloAjustado ajustarIntervalo(const QString& texto);

inline constexpr const char* kAvisoIntervaloMinimo = "É permitido apenas intervalos maiores que 10 segundos!";

// The control a failed check puts the focus on.
enum class ControleConfiguracao
{
    Intervalo,
    ImpressoraBobina,
    ImpressoraA4,
    ImpressoraEtiqueta,
};

struct FalhaConfiguracao
{
    QString mensagem;
    ControleConfiguracao controle;
};

// The checks of "Salvar", in order; nothing when the settings may be written.
std::optional<FalhaConfiguracao> validarConfiguracao(const ConfiguracaoImpressao& c);

} // namespace zk::autoprint
