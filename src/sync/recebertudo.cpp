// The full synchronization: every company of the signed-in user, in the
// order the database lists them.
//
// Per company: its settings and people first (company, users, settings,
// add-on groups), then once per run, during the first company never
// synchronized, the tables shared by all (cities, origins, units) since day
// zero, then the catalogue from the company's mark or 240 months back, and
// only for a company synchronized before, the documents since its mark
// (sales, invoices, charges), so that a first synchronization prints nothing
// old. Then the company's mark (see the marks rule in sincronizador.h) and its
// print identity, copied from the company when it has none.
#include "core/base/busyoverlay.h"
#include "core/base/clock.h"
#include "core/base/errorsink.h"
#include "core/base/screenservices.h"
#include "core/session/sessao.h"
#include "core/store/database.h"
#include "core/store/datamodule.h"
#include "core/store/statement.h"
#include "sync/hub.h"
#include "sync/interno.h"
#include "sync/marcasincronizacao.h"
#include "sync/sincronizador.h"

namespace zk::sync {
namespace {

constexpr int kMesesAtras = 240;

// The companies of a user that the local table knows; a link whose company
// is missing there is left out.
std::vector<qint64> empresasDoUsuario(Database& db, qint64 usuario)
{
    std::vector<qint64> empresas;
    Database::Lock lock = db.lock();
    Statement select(db, QStringLiteral("select emp_idpk, emp_cidade_idpk from usuario_empresa "
                                        "left outer join empresa on emp_idpk = use_empresa_idpk "
                                        "where use_usuario_idpk = :usuario"));
    select.bind(QStringLiteral("usuario"), usuario);
    while (select.step())
        if (!select.isNull(0))
            empresas.push_back(select.columnInt64(0));
    return empresas;
}

// The company's print identity, copied from the company and its city when
// it has none; an existing one is kept as it is.
void semearEmpresaImpressao(Database& db, qint64 empresa)
{
    db.execute(
        QStringLiteral(
            "insert into empresa_impressao (empresa_idpk, emi_cnpj_cpf, emi_ie_rg, emi_nome_razaosocial, "
            "emi_nome_fantasia, emi_telefone, emi_cep, emi_logradouro, emi_logradouro_numero, "
            "emi_complemento, emi_bairro, emi_cidade, emi_email, emi_uf) "
            "select emp_idpk, emp_cnpj_cpf, emp_ie_rg, emp_nome_razaosocial, emp_nome_fantasia, "
            "emp_telefone_principal, emp_cep, emp_logradouro, emp_logradouro_numero, emp_complemento, "
            "emp_bairro, cid_cidade, emp_email, cid_uf "
            "from empresa left outer join cidade on cid_idpk = emp_cidade_idpk "
            "where emp_idpk = :empresa "
            "and not exists (select 1 from empresa_impressao where empresa_idpk = :empresa)"),
        {{QStringLiteral("empresa"), empresa}});
}

} // namespace

struct TSincronizador::EmpresaTudo
{
    qint64 idpk = 0;
    std::optional<QDateTime> anterior; // its mark before the run
};

RunResult TSincronizador::ReceberTudo()
{
    const Execucao execucao(*this);
    setEmpresaIdpkSincronizando(QString());
    if (!hub_.HaveConnection())
        return avisarSemConexao();
    // The run closes what it showed, however it ends.
    BusyOverlay overlay;
    try {
        const TDadosUsuario usuario = sessao_.Usuario().DadosUsuario();
        overlay.Exibir(QStringLiteral("Fazendo login..."));
        QString motivo;
        if (!entrar(usuario.Idpk, usuario.Email, usuario.Senha, usuario.SistemaIdpk, true, motivo)) {
            overlay.Fechar();
            return RunResult::incomplete(motivo);
        }
        // Taken before the first download: whatever changes meanwhile is
        // fetched again by the next run.
        const QDateTime novaMarca = MarcasSincronizacao::novaMarca(hub_.Interno());

        Database& db = dm_.Conexao();
        MarcasSincronizacao marcas(db);
        bool cidadesPendentes = true;
        RunResult total = RunResult::done();
        for (qint64 idpk : empresasDoUsuario(db, usuario.Idpk.toLongLong())) {
            EmpresaTudo empresa{idpk, std::nullopt};
            total.add(receberEmpresa(empresa, marcas, cidadesPendentes, novaMarca));
        }

        overlay.Fechar();
        sessao_.ConfiguracaoEmpresa().EsquecerEmpresaAberta();
        if (hub_.Token().trimmed().isEmpty())
            screenServices().AbrirRota(QStringLiteral("ROUTE/AUTENTICAR"), Json::object());
        return total;
    } catch (const std::exception& e) {
        // A database failure ends the run; companies finished keep their mark.
        const QString why = QString::fromUtf8(e.what());
        RegistrarExcecao(why, QStringLiteral("Exception"), QStringLiteral("ReceberTudo"));
        overlay.Fechar();
        return RunResult::incomplete(why);
    }
}

RunResult TSincronizador::receberEmpresa(EmpresaTudo& empresa, MarcasSincronizacao& marcas,
                                         bool& cidadesPendentes, const QDateTime& novaMarca)
{
    const QString id = QString::number(empresa.idpk);
    setDataSincronizacao(QDateTime());
    setEmpresaIdpkSincronizando(id);
    hub_.setEmpresaIdpk(id);
    try {
        empresa.anterior = marcas.anterior(empresa.idpk);
        if (!empresa.anterior)
            marcas.garantirLinha(empresa.idpk);
    } catch (const std::exception& e) {
        // Without its row the company is fetched as never synchronized.
        RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("Exception"),
                         QStringLiteral("ReceberTudo\\config"));
    }
    const auto desde = [&] {
        return empresa.anterior ? *empresa.anterior : Clock::now().addMonths(-kMesesAtras);
    };

    RunResult result = RunResult::done();
    // A re-login that failed empties the token: every later request would
    // only be refused.
    const auto passo = [&](RunResult (TSincronizador::*receber)()) {
        if (!hub_.Token().trimmed().isEmpty())
            result.add((this->*receber)());
    };

    setDataSincronizacao(desde());
    passo(&TSincronizador::ReceberEmpresas);
    passo(&TSincronizador::ReceberUsuarios);
    passo(&TSincronizador::ReceberParametros);
    passo(&TSincronizador::ReceberProdutoAdicional);

    if (cidadesPendentes && !empresa.anterior) {
        cidadesPendentes = false;
        setDataSincronizacao(QDateTime());
        passo(&TSincronizador::ReceberCidades);
        passo(&TSincronizador::ReceberOrigensProdutos);
        passo(&TSincronizador::ReceberUnidadesProdutos);
    }

    setDataSincronizacao(desde());
    passo(&TSincronizador::ReceberRelatoriosEmpresa);
    passo(&TSincronizador::ReceberProdutos);
    passo(&TSincronizador::ReceberProdutoAdicionalItem);
    passo(&TSincronizador::ReceberCodBarraPacoteProdutos);
    passo(&TSincronizador::ReceberTabelasPrecos);
    passo(&TSincronizador::ReceberCategorias);
    passo(&TSincronizador::ReceberCompras);

    if (empresa.anterior) {
        setDataSincronizacao(*empresa.anterior);
        passo(&TSincronizador::ReceberVendas);
        passo(&TSincronizador::ReceberNotasFiscais);
        passo(&TSincronizador::ReceberPixCobrancaSemOrigem);
        passo(&TSincronizador::ReceberBoletosSemOrigem);
    }

    concluirEmpresa(marcas, empresa.idpk, empresa.anterior, novaMarca, result, QStringLiteral("ReceberTudo"));

    try {
        semearEmpresaImpressao(dm_.Conexao(), empresa.idpk);
    } catch (const std::exception& e) {
        screenServices().MostrarErro(QString::fromUtf8(e.what()));
    }
    return result;
}

} // namespace zk::sync
