/*
 * Turns the company's impressao_automatica settings, read through a LerParametro, into the type
 * lists, SQL origin conditions and flags that the print-queue feeders use. A switch counts as on
 * only when its text is exactly "S", and per-type keys are built as
 * impressao_automatica.<type>.<key>.
 */
#include "autoprint/filtrosdocumentos.h"

namespace zk::autoprint {

namespace {

const char* const kTiposVenda[] = {"venda", "pedido", "orcamento", "bonificacao"};

struct Origem
{
    const char* chave;
    const char* condicao;
};
// origem_todas first: it stands for all the others.
const char* const kOrigemTodas = "origem_todas";
// Each entry pairs a setting key with the SQL condition it adds; this order is the order of the
// conditions in the joined text.
const Origem kOrigensFiltro[] = {
    {"origem_web", "ven_sistema_integrado_idpk is null"},
    {"origem_catalogo", "ven_sistema_integrado_idpk = 753159"},
    {"origem_pdv", "ven_sistema_integrado_idpk = 517341123"},
    {"origem_pos", "ven_sistema_integrado_idpk = 7458751"},
    {"origem_zelkoriaapp", "ven_sistema_integrado_idpk = 514871"},
};

const char* const kTipoTodas = "tipo_todas";
const char* const kTiposNotaFiscalFiltro[] = {"compra",    "venda",  "remessa",     "retorno",
                                              "devolucao", "ajuste", "complementar"};

bool marcado(const LerParametro& ler, const QString& path)
{
    // Exact comparison: "s", "Sim" or a missing key all count as off.
    return ler(path) == QLatin1String("S");
}

QString chaveVenda(const QString& tipo, const char* chave)
{
    // For example ("pedido", "origem_pos") gives "impressao_automatica.pedido.origem_pos".
    return QStringLiteral("impressao_automatica.%1.%2").arg(tipo, QLatin1String(chave));
}

QString chaveFiltroNotaFiscal(const QString& chave)
{
    return QStringLiteral("impressao_automatica.nota_fiscal.") + chave;
}

bool tipoNotaFiscalMarcado(const LerParametro& ler, const char* tipo)
{
    return marcado(ler, chaveFiltroNotaFiscal(QStringLiteral("tipo_") + QLatin1String(tipo)));
}

bool algumaOrigem(const LerParametro& ler, const QString& tipo)
{
    // origem_todas alone is enough, even when no single origin is marked.
    if (marcado(ler, chaveVenda(tipo, kOrigemTodas)))
        return true;
    for (const Origem& o : kOrigensFiltro)
        if (marcado(ler, chaveVenda(tipo, o.chave)))
            return true;
    return false;
}

} // namespace

QStringList ParametrosTipoDocumentosVenda(const LerParametro& ler)
{
    QStringList tipos;
    for (const char* tipo : kTiposVenda)
        if (algumaOrigem(ler, QLatin1String(tipo)))
            tipos << QLatin1String(tipo);
    return tipos;
}

QString ParametrosSistemaIntegradoIdpk(const LerParametro& ler, const QString& tipoDocumento)
{
    // origem_todas wins over the single origins and yields no condition, meaning no restriction;
    // with nothing marked the join is also empty.
    if (marcado(ler, chaveVenda(tipoDocumento, kOrigemTodas)))
        return {};
    QStringList condicoes;
    for (const Origem& o : kOrigensFiltro)
        if (marcado(ler, chaveVenda(tipoDocumento, o.chave)))
            condicoes << QLatin1String(o.condicao);
    return condicoes.join(QStringLiteral(" or "));
}

QString ParametrosMarcadoresIdpk(const LerParametro& ler, const QString& tipoDocumento)
{
    const QString marcadores = ler(chaveVenda(tipoDocumento, "marcadores"));
    // Emptiness is tested before trimming, so only a missing or empty setting returns nothing.
    if (marcadores.isEmpty())
        return {};
    // For example " 12,15 " gives "[12,15]".
    return QLatin1Char('[') + marcadores.trimmed() + QLatin1Char(']');
}

QString ParametrosTipoNotaFiscal(const LerParametro& ler)
{
    if (marcado(ler, chaveFiltroNotaFiscal(QLatin1String(kTipoTodas))))
        return {};
    QStringList tipos;
    for (const char* tipo : kTiposNotaFiscalFiltro)
        if (tipoNotaFiscalMarcado(ler, tipo))
            tipos << QLatin1String(tipo);
    // For example, compra and devolucao marked give "compra,devolucao". Both tipo_todas and
    // nothing marked give empty, so callers tell them apart with NotaFiscalSelecionada.
    return tipos.join(QLatin1Char(','));
}

bool NotaFiscalSelecionada(const LerParametro& ler)
{
    if (marcado(ler, chaveFiltroNotaFiscal(QLatin1String(kTipoTodas))))
        return true;
    for (const char* tipo : kTiposNotaFiscalFiltro)
        if (tipoNotaFiscalMarcado(ler, tipo))
            return true;
    return false;
}

bool NotaFiscalPertenceRomaneio(const LerParametro& ler)
{
    return marcado(ler, chaveFiltroNotaFiscal(QStringLiteral("pertence_romaneio")));
}

bool VerificarSeBuscaDocumentos(const LerParametro& ler)
{
    // Sales types are checked first; the invoice switches are read only when no sales type has any
    // origin on.
    for (const char* tipo : kTiposVenda)
        if (algumaOrigem(ler, QLatin1String(tipo)))
            return true;
    return NotaFiscalSelecionada(ler);
}

} // namespace zk::autoprint
