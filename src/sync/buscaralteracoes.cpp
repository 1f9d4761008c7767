// The incremental synchronizations: the tables the service reports as
// changed since a company's mark, fetched in a fixed order.
//
// The order puts deletions first (a record deleted and created again comes
// back), the company, templates, users and settings before the catalogue,
// and the catalogue before the documents that refer to it. Price tables are
// not in it: the full synchronization fetches them, and the run after an
// update for a company never synchronized (a rebuilt database lost them).
#include "core/base/errorsink.h"
#include "core/base/screenservices.h"
#include "core/session/idpk.h"
#include "core/session/sessao.h"
#include "core/store/database.h"
#include "core/store/datamodule.h"
#include "core/store/statement.h"
#include "sync/hub.h"
#include "sync/marcasincronizacao.h"
#include "sync/recordrefusals.h"
#include "sync/sincronizador.h"
#include "sync/ultimaalteracao.h"

namespace zk::sync {
namespace {

// What a changed table sets for the callers once received.
enum class Efeito
{
    Nenhum,
    Tela,       // AtualizarTela: the active screen is refreshed
    Parametros, // AtualizarParametros: the settings are reloaded
};

struct TabelaAlterada
{
    const char* nome;
    // Shared by every company: skipped while JaSincronizou is set.
    bool compartilhada;
    RunResult (TSincronizador::*receber)();
    Efeito efeito;
    // The local table its download keeps refused records for, when the
    // name differs.
    const char* local = nullptr;
};

const TabelaAlterada kOrdem[] = {
    {"exclusao", false, &TSincronizador::ReceberExclusoes, Efeito::Nenhum},
    {"cidade", true, &TSincronizador::ReceberCidades, Efeito::Nenhum},
    {"empresa", false, &TSincronizador::ReceberEmpresas, Efeito::Nenhum},
    {"relatorio_empresa", false, &TSincronizador::ReceberRelatoriosEmpresa, Efeito::Tela},
    {"usuario_empresa", false, &TSincronizador::ReceberUsuarios, Efeito::Nenhum},
    {"sistema_integrado_parametro", false, &TSincronizador::ReceberParametros, Efeito::Parametros},
    {"categoria", false, &TSincronizador::ReceberCategorias, Efeito::Nenhum, "produto_categoria"},
    {"produto_origem", true, &TSincronizador::ReceberOrigensProdutos, Efeito::Nenhum},
    {"produto_unidade", true, &TSincronizador::ReceberUnidadesProdutos, Efeito::Nenhum},
    {"produto", false, &TSincronizador::ReceberProdutos, Efeito::Nenhum},
    {"produto_adicional", false, &TSincronizador::ReceberProdutoAdicional, Efeito::Nenhum},
    {"produto_adicional_item", false, &TSincronizador::ReceberProdutoAdicionalItem, Efeito::Nenhum},
    {"produto_pacote_barra", false, &TSincronizador::ReceberCodBarraPacoteProdutos, Efeito::Nenhum},
    {"compra", false, &TSincronizador::ReceberCompras, Efeito::Nenhum},
    {"venda", false, &TSincronizador::ReceberVendas, Efeito::Tela},
    {"nota_fiscal", false, &TSincronizador::ReceberNotasFiscais, Efeito::Tela},
    {"financeiro_movimento_pix", false, &TSincronizador::ReceberPixCobrancaSemOrigem, Efeito::Nenhum},
    {"financeiro_movimento_boleto", false, &TSincronizador::ReceberBoletosSemOrigem, Efeito::Nenhum},
};

bool empresaLocal(Database& db, qint64 empresa)
{
    return !db.scalar(QStringLiteral("select emp_idpk from empresa where emp_idpk = :empresa"),
                      {{QStringLiteral("empresa"), empresa}})
                .isNull();
}

// One row per company of the users whose credentials are kept; a user
// without a company is left out.
struct UsuarioEmpresa
{
    qint64 empresa = 0;
    QString usuario;
    QString email;
    QString sistema;
};

std::vector<UsuarioEmpresa> usuariosEmpresas(Database& db)
{
    std::vector<UsuarioEmpresa> rows;
    Database::Lock lock = db.lock();
    Statement select(db, QStringLiteral("select use_empresa_idpk, usuario_idpk, email, sistema_idpk "
                                        "from usuario_logado left outer join usuario_empresa "
                                        "on use_usuario_idpk = usuario_idpk "
                                        "where autenticado = 1 group by use_empresa_idpk"));
    while (select.step()) {
        if (select.isNull(0))
            continue;
        rows.push_back(
            {select.columnInt64(0), select.columnText(1), select.columnText(2), select.columnText(3)});
    }
    return rows;
}

QString incompletoSemEmpresa(qint64 empresa)
{
    return QStringLiteral("A empresa %1 não está na base local.").arg(empresa);
}

} // namespace

QStringList TSincronizador::tabelasComGuardados()
{
    bool ok = false;
    const qint64 empresa = EmpresaIdpkSincronizando().trimmed().toLongLong(&ok);
    return ok ? KeptRefusals::keptTables(dm_.Conexao(), empresa) : QStringList();
}

bool TSincronizador::RetirarTabelaReceber(QStringList* lista, const QString& nome)
{
    if (!lista || nome.isEmpty())
        return false;
    const qsizetype at = lista->indexOf(nome);
    if (at < 0)
        return false;
    lista->removeAt(at);
    return true;
}

RunResult TSincronizador::ReceberAlteracoes()
{
    RunResult result = RunResult::done();
    QStringList lista = TabelasReceber();
    // Kept records are stored again only by their download: it runs while
    // they last, listed or not.
    const QStringList guardadas = tabelasComGuardados();
    for (const TabelaAlterada& tabela : kOrdem) {
        if (tabela.compartilhada && JaSincronizou())
            continue;
        const bool listada = RetirarTabelaReceber(&lista, QString::fromUtf8(tabela.nome));
        if (!listada && !guardadas.contains(QString::fromUtf8(tabela.local ? tabela.local : tabela.nome)))
            continue;
        // A re-login that failed empties the token: the rest would be refused.
        if (hub_.Token().trimmed().isEmpty())
            continue;
        result.add((this->*tabela.receber)());
        if (tabela.efeito == Efeito::Tela)
            setAtualizarTela(true);
        else if (tabela.efeito == Efeito::Parametros)
            setAtualizarParametros(true);
    }
    // Names the order does not know (or a second copy of one) are left over.
    setTabelasReceber(lista);
    return result;
}

std::optional<RunResult> TSincronizador::receberListadas(const QString& empresa, bool exibirAguardando,
                                                         bool tratarSemAcesso)
{
    setEmpresaIdpkSincronizando(empresa);
    hub_.setEmpresaIdpk(empresa);
    if (exibirAguardando)
        screenServices().ExibirAguardando(QStringLiteral("Buscando alterações..."), nullptr);
    TUltimaAlteracao& alteracoes = hub_.client<TUltimaAlteracao>();
    const QDateTime desde = DataSincronizacao();
    alteracoes.setUltimaSincronizacao(desde.isValid() ? desde : TSincronizacaoPai::momentoZero());
    const TUltimaAlteracao::Resultado lista = alteracoes.Get(QString());
    setTabelasReceber(lista.tabelas);
    if (tratarSemAcesso && !lista.tabelas.isEmpty() &&
        lista.tabelas.first() == QLatin1String(kPermissaoAcessoEmpresa)) {
        setTabelasReceber({});
        SemAcessoEmpresa();
        return std::nullopt;
    }
    RunResult result = lista.run;
    if (!lista.tabelas.isEmpty() || !tabelasComGuardados().isEmpty())
        result.add(ReceberAlteracoes());
    setTabelasReceber({});
    setJaSincronizou(true);
    return result;
}

RunResult TSincronizador::BuscarAlteracoes(const QString& EmpresaIdpk, bool ExibirAguardando)
{
    const Execucao execucao(*this);
    if (!conectado(ExibirAguardando))
        return RunResult::incomplete(QString::fromUtf8(kSemConexao));
    try {
        const TDadosUsuario usuario = sessao_.Usuario().DadosUsuario();
        if (ExibirAguardando)
            screenServices().ExibirAguardando(QStringLiteral("Fazendo login..."), nullptr);
        QString motivo;
        if (!entrar(usuario.Idpk, usuario.Email, usuario.Senha, usuario.SistemaIdpk, true, motivo))
            return RunResult::incomplete(motivo);

        const QString alvo =
            EmpresaIdpk.trimmed().isEmpty() ? usuario.EmpresaAbertaIdpk : EmpresaIdpk.trimmed();
        const qint64 empresa = exigirIdpk(alvo, "empresa");
        Database& db = dm_.Conexao();
        MarcasSincronizacao marcas(db);
        const std::optional<QDateTime> anterior = marcas.anterior(empresa);
        setDataSincronizacao(anterior.value_or(QDateTime()));
        const QDateTime novaMarca = MarcasSincronizacao::novaMarca(hub_.Interno());
        if (!empresaLocal(db, empresa))
            return RunResult::incomplete(incompletoSemEmpresa(empresa));

        const std::optional<RunResult> recebido = receberListadas(alvo, ExibirAguardando, true);
        if (!recebido)
            return RunResult::incomplete(QStringLiteral("Sem permissão de acesso à empresa %1.").arg(alvo));
        RunResult result = *recebido;
        concluirEmpresa(marcas, empresa, anterior, novaMarca, result, QStringLiteral("BuscarAlteracoes"));
        VerificarRecusas();
        if (result.markMayMove()) {
            screenServices().setDataHoraUltimaSincronizacao(novaMarca);
            screenServices().AtualizarUltimaSincronizacao(anterior ? novaMarca : QDateTime());
        }
        return result;
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        RegistrarExcecao(why, QStringLiteral("Exception"), QStringLiteral("BuscarAlteracoes"));
        return RunResult::incomplete(why);
    }
}

RunResult TSincronizador::BuscarAlteracoesAtualizacao()
{
    const Execucao execucao(*this);
    if (!hub_.HaveConnection())
        return avisarSemConexao();
    try {
        Database& db = dm_.Conexao();
        MarcasSincronizacao marcas(db);
        RunResult total = RunResult::done();
        // A user refused once is not tried again for its other companies:
        // its credentials are gone, and every attempt counts against it.
        QStringList recusados;
        for (const UsuarioEmpresa& linha : usuariosEmpresas(db)) {
            if (recusados.contains(linha.usuario))
                continue;
            screenServices().ExibirAguardando(QStringLiteral("Autenticando usuário..."), nullptr);
            // The database keeps no password: each user's is in the credential store.
            const QString senha = sessao_.Usuario().SenhaGuardada(linha.usuario);
            QString motivo;
            if (!entrar(linha.usuario, linha.email, senha, linha.sistema, false, motivo)) {
                recusados << linha.usuario;
                total.add(RunResult::incomplete(motivo));
                continue;
            }
            const std::optional<QDateTime> anterior = marcas.anterior(linha.empresa);
            setDataSincronizacao(anterior.value_or(QDateTime()));
            const QDateTime novaMarca = MarcasSincronizacao::novaMarca(hub_.Interno());
            if (!empresaLocal(db, linha.empresa)) {
                total.add(RunResult::incomplete(incompletoSemEmpresa(linha.empresa)));
                continue;
            }
            // A refused company's list holds only the refusal, which no
            // table matches: nothing is fetched and its mark stays.
            RunResult result = receberListadas(QString::number(linha.empresa), true, false).value();
            if (!anterior && !hub_.Token().trimmed().isEmpty())
                result.add(ReceberTabelasPrecos());
            concluirEmpresa(marcas, linha.empresa, anterior, novaMarca, result,
                            QStringLiteral("BuscarAlteracoesAtualizacao"));
            if (result)
                screenServices().setDataHoraUltimaSincronizacao(novaMarca);
            setJaSincronizou(false);
            total.add(result);
        }
        return total;
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        RegistrarExcecao(why, QStringLiteral("Exception"), QStringLiteral("BuscarAlteracoesAtualizacao"));
        return RunResult::incomplete(why);
    }
}

} // namespace zk::sync
