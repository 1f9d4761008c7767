/*
 * Maps the automatic-printing screen's state to and from the "impressao_automatica." settings keys
 * and checks it before saving. Keys are built from a root prefix, a document kind or
 * "nota_fiscal", and a field name taken from fixed tables that are indexed by the header's enums.
 * lerConfiguracao reads the grouped S/N checkboxes through lerGrupo, and chavesConfiguracao writes
 * the same keys back along with the printer keys. intervaloEmSegundos is the single rule for
 * reading the interval, and both ajustarIntervalo and validarConfiguracao rely on it.
 */
#include "autoprint/configuracaoimpressao.h"

#include "core/session/parametros.h"

namespace zk::autoprint {
namespace {

const char* const kRaiz = "impressao_automatica.";

// Indexed by OrigemDocumento, which follows the keys' order.
const char* const kChavesOrigem[kOrigens] = {"origem_todas", "origem_web", "origem_catalogo",
                                             "origem_pdv",   "origem_pos", "origem_zelkoriaapp"};

// Indexed by TipoNotaFiscal; "tipo_todas" must stay first because lerGrupo treats index 0 as
// "all".
const char* const kChavesNotaFiscal[kTiposNotaFiscal] = {
    "tipo_todas",   "tipo_compra",    "tipo_venda",  "tipo_remessa",
    "tipo_retorno", "tipo_devolucao", "tipo_ajuste", "tipo_complementar",
};

// For example, "tempo_busca_documentos" becomes "impressao_automatica.tempo_busca_documentos".
QString chave(const QString& sub)
{
    return QLatin1String(kRaiz) + sub;
}

// For example, tdPedido and "origem_web" give "impressao_automatica.pedido.origem_web".
QString chaveDocumento(TipoDocumentoVenda tipo, const char* campo)
{
    return chave(QLatin1String(nomeTipoDocumento(tipo)) + QLatin1Char('.') + QLatin1String(campo));
}

QString chaveNotaFiscal(const char* campo)
{
    return chave(QStringLiteral("nota_fiscal.") + QLatin1String(campo));
}

// The only values the Boolean keys are written with.
QString sn(bool v)
{
    return v ? QStringLiteral("S") : QStringLiteral("N");
}

// Reads a group of "S"/"N" keys whose first one means "all of them": none
// set leaves every box unticked, the first set ticks all of them, otherwise
// each set key ticks its own box. False when none is set.
template <std::size_t N> bool lerGrupo(const std::array<QString, N>& valores, std::array<bool, N>& caixas)
{
    bool algum = false;
    for (const QString& v : valores)
        algum = algum || v == QLatin1String("S");
    // The boxes are left as passed rather than cleared; they end up unticked only because
    // lerConfiguracao passes a freshly defaulted array. Any value but an exact "S" (empty, "s",
    // "N") counts as unset.
    if (!algum)
        return false;
    const bool todas = valores[0] == QLatin1String("S");
    for (std::size_t i = 0; i < N; ++i)
        caixas[i] = todas || valores[i] == QLatin1String("S");
    return true;
}

// Starts at tnCompra and so ignores the "Todas" box; it looks only at the specific invoice types.
bool algumTipoNotaFiscal(const ConfiguracaoImpressao& c)
{
    for (int t = tnCompra; t < kTiposNotaFiscal; ++t)
        if (c.notasFiscais[t])
            return true;
    return false;
}

} // namespace

// These are the unaccented key names, unlike the queue's doc_tipo texts such as "orçamento". A
// value outside the enum gives "".
const char* nomeTipoDocumento(TipoDocumentoVenda tipo)
{
    switch (tipo) {
    case tdVenda:
        return "venda";
    case tdPedido:
        return "pedido";
    case tdOrcamento:
        return "orcamento";
    case tdBonificacao:
        return "bonificacao";
    }
    return "";
}

ConfiguracaoImpressao lerConfiguracao(const TParametros& parametros, bool romaneioAtual)
{
    const auto ler = [&](const QString& k) {
        return parametros.GetValueByProperty(k);
    };
    ConfiguracaoImpressao c;
    c.usaImpressaoAutomatica = ler(chave(QStringLiteral("usa_impressao_automatica"))) == QLatin1String("S");
    bool inteiro = false;
    // Any text that is not an integer, including an empty one, gives model 0, so reading never
    // leaves the default -1. For example, "1" gives 1 and "" gives 0.
    const int modelo = ler(chaveNotaFiscal("modelo_impressao_padrao")).toInt(&inteiro);
    c.modeloNotaFiscal = inteiro ? modelo : 0;
    c.imprimirFatura = ler(chaveNotaFiscal("imprimir_fatura")) == QLatin1String("S");
    c.imprimirCanceladosExcluidos =
        ler(chave(QStringLiteral("imprimir_documentos_cancelados_excluidos"))) == QLatin1String("S");
    // Kept as raw text; it is trimmed only when checked or converted.
    c.tempoBusca = ler(chave(QStringLiteral("tempo_busca_documentos")));

    for (int t = 0; t < kTiposDocumentoVenda; ++t) {
        const auto tipo = static_cast<TipoDocumentoVenda>(t);
        std::array<QString, kOrigens> valores;
        for (int o = 0; o < kOrigens; ++o)
            valores[o] = ler(chaveDocumento(tipo, kChavesOrigem[o]));
        lerGrupo(valores, c.documentos[t].origens);
        c.documentos[t].marcadores = ler(chaveDocumento(tipo, "marcadores")).trimmed();
    }

    std::array<QString, kTiposNotaFiscal> tipos;
    for (int t = 0; t < kTiposNotaFiscal; ++t)
        tipos[t] = ler(chaveNotaFiscal(kChavesNotaFiscal[t]));
    // The stored romaneio key counts only when at least one invoice-type key is "S"; otherwise the
    // toggle keeps romaneioAtual.
    c.pertenceRomaneio = lerGrupo(tipos, c.notasFiscais)
                             ? ler(chaveNotaFiscal("pertence_romaneio")) == QLatin1String("S")
                             : romaneioAtual;
    return c;
}

std::vector<std::pair<QString, QString>> chavesConfiguracao(const ConfiguracaoImpressao& c)
{
    std::vector<std::pair<QString, QString>> k;
    // 8 general keys, 4 kinds × (6 origins + markers) = 28, then 8 invoice types and the romaneio
    // key: 45.
    k.reserve(45);
    k.emplace_back(chave(QStringLiteral("usa_impressao_automatica")), sn(c.usaImpressaoAutomatica));
    // A model of -1 is written as "-1".
    k.emplace_back(chaveNotaFiscal("modelo_impressao_padrao"), QString::number(c.modeloNotaFiscal));
    k.emplace_back(chaveNotaFiscal("imprimir_fatura"), sn(c.imprimirFatura));
    k.emplace_back(chave(QStringLiteral("imprimir_documentos_cancelados_excluidos")),
                   sn(c.imprimirCanceladosExcluidos));
    k.emplace_back(chave(QStringLiteral("tempo_busca_documentos")), c.tempoBusca);
    k.emplace_back(chave(QStringLiteral("impressora_documentos_padrao")), c.impressoraBobina);
    k.emplace_back(chave(QStringLiteral("impressora_documentos_etiqueta")), c.impressoraEtiqueta);
    k.emplace_back(chave(QStringLiteral("impressora_documentos_A4")), c.impressoraA4);
    for (int t = 0; t < kTiposDocumentoVenda; ++t) {
        const auto tipo = static_cast<TipoDocumentoVenda>(t);
        for (int o = 0; o < kOrigens; ++o)
            k.emplace_back(chaveDocumento(tipo, kChavesOrigem[o]), sn(c.documentos[t].origens[o]));
        k.emplace_back(chaveDocumento(tipo, "marcadores"), c.documentos[t].marcadores);
    }
    for (int t = 0; t < kTiposNotaFiscal; ++t)
        k.emplace_back(chaveNotaFiscal(kChavesNotaFiscal[t]), sn(c.notasFiscais[t]));
    k.emplace_back(chaveNotaFiscal("pertence_romaneio"), sn(c.pertenceRomaneio));
    return k;
}

int intervaloEmSegundos(const QString& texto)
{
    bool inteiro = false;
    const int segundos = texto.trimmed().toInt(&inteiro);
    // For example, " 45 " gives 45, while "" and "abc" give 30. Negative integers pass through
    // unchanged.
    return inteiro ? segundos : 30;
}

IntervaloAjustado ajustarIntervalo(const QString& texto)
{
    // Only an exactly empty text becomes "30", with no toast. "  " and "abc" count as 30 and are
    // kept as typed, while "5" becomes "10" with the toast.
    IntervaloAjustado r{texto.isEmpty() ? QStringLiteral("30") : texto};
    if (intervaloEmSegundos(r.texto) < 10) {
        r.texto = QStringLiteral("10");
        r.aviso = true;
    }
    return r;
}

std::optional<FalhaConfiguracao> validarConfiguracao(const ConfiguracaoImpressao& c)
{
    // The interval is checked even when automatic printing is off.
    if (c.tempoBusca.trimmed().isEmpty())
        return FalhaConfiguracao{QStringLiteral("É necessário informar um intervalo de tempo de busca dos "
                                                "documento para impressão!"),
                                 ControleConfiguracao::Intervalo};
    if (intervaloEmSegundos(c.tempoBusca) < 10)
        return FalhaConfiguracao{QString::fromUtf8(kAvisoIntervaloMinimo), ControleConfiguracao::Intervalo};
    if (!c.usaImpressaoAutomatica)
        return std::nullopt;
    if (c.impressoraBobina.isEmpty())
        return FalhaConfiguracao{QStringLiteral("É necessário informar uma impressora para a impressão "
                                                "automática!"),
                                 ControleConfiguracao::ImpressoraBobina};
    // Without any specific invoice type, no invoice printer is needed. A model of -1 also passes
    // both checks below.
    if (!algumTipoNotaFiscal(c))
        return std::nullopt;
    if (c.modeloNotaFiscal == 0 && c.impressoraA4.isEmpty())
        return FalhaConfiguracao{QStringLiteral("É necessário informar uma impressora para a impressão de "
                                                "folha A4!"),
                                 ControleConfiguracao::ImpressoraA4};
    if (c.modeloNotaFiscal == 1 && c.impressoraEtiqueta.isEmpty())
        return FalhaConfiguracao{QStringLiteral("É necessário informar uma impressora para a impressão de "
                                                "etiquetas!"),
                                 ControleConfiguracao::ImpressoraEtiqueta};
    return std::nullopt;
}

} // namespace zk::autoprint
