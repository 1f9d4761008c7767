/*
 * Opens a company for the session. It reads the company's record from the local database,
 * publishes it with paths taken from the program folder, loads the device's settings row into the
 * shared parameters and then shows the first screen. mutex_ serializes opening, forgetting and the
 * search pointer. publicadoMutex_ guards only the published copies, so readers get a consistent
 * snapshot without waiting on database work. When both locks are taken, mutex_ comes first. A
 * device's settings are created on demand by copying the company's template row.
 */
#include "core/session/configuracaoempresa.h"

#include "core/base/errorsink.h"
#include "core/base/paths.h"
#include "core/base/screenservices.h"
#include "core/session/deviceidsource.h"
#include "core/session/documentsearch.h"
#include "core/session/idpk.h"
#include "core/session/parametros.h"
#include "core/store/database.h"
#include "core/store/statement.h"
#include "core/store/storeddates.h"
#include "core/store/transaction.h"

#include <QHash>

namespace zk {
namespace {

using namespace std::string_view_literals;

const QString kClassConfiguracaoEmpresa = QStringLiteral("TConfiguracaoEmpresa");

} // namespace

TConfiguracaoEmpresa::TConfiguracaoEmpresa(Database& db, TParametros& parametros, IDeviceIdSource& devices)
    : db_(db), parametros_(parametros), devices_(devices)
{}

// Set under mutex_ because PreencheDadosEmpresaAberta reads search_ under that lock before calling
// it unlocked.
void TConfiguracaoEmpresa::setDocumentSearch(IDocumentSearch* search)
{
    std::lock_guard lock(mutex_);
    search_ = search;
}

TDadosEmpresa TConfiguracaoEmpresa::DadosEmpresa() const
{
    std::lock_guard lock(publicadoMutex_);
    // Returned by value, so the caller's copy does not change when another company opens later.
    return dados_;
}

void TConfiguracaoEmpresa::EsquecerEmpresaAberta()
{
    std::lock_guard lock(mutex_);
    std::lock_guard publish(publicadoMutex_);
    // Only the id is cleared; the other published fields and configuracoes_ stay as they were.
    dados_.EmpresaIdpk.clear();
}

QDateTime TConfiguracaoEmpresa::UltimaSincronizacao(const QString& empresaIdpk) const
{
    if (!ehIdpk(empresaIdpk))
        return {};
    Statement st(
        db_, QStringLiteral("select data_ultima_sincronizacao from config where empresa_idpk = :empresa"));
    st.bind(QStringLiteral(":empresa"), empresaIdpk.toLongLong());
    // No row, a NULL, or text that does not parse all give an invalid QDateTime.
    if (!st.step() || st.isNull(0))
        return {};
    return parseDateTimeText(st.columnText(0)).value_or(QDateTime());
}

TConfiguracoes TConfiguracaoEmpresa::Configuracoes() const
{
    std::lock_guard lock(publicadoMutex_);
    return configuracoes_;
}

PrimeiraTela TConfiguracaoEmpresa::primeiraTela() const
{
    return EscolherPrimeiraTela(parametros_);
}

bool TConfiguracaoEmpresa::PreencheDadosEmpresaAberta(const QString& empresaIdpk, bool atualizarDados)
{
    std::unique_lock lock(mutex_);
    // DadosEmpresa takes publicadoMutex_ while mutex_ is held, the same order as
    // EsquecerEmpresaAberta. Reopening the company already open without atualizarDados does
    // nothing.
    if (empresaIdpk == DadosEmpresa().EmpresaIdpk && !atualizarDados)
        return false;
    const qint64 empresa = exigirIdpk(empresaIdpk, "empresa");

    TDadosEmpresa dados;
    dados.EmpresaIdpk = empresaIdpk;
    {
        Statement st(db_, "select * from empresa emp left outer join config on empresa_idpk = emp_idpk "
                          "where (emp.emp_idpk = :empresa)"sv);
        st.bind(QStringLiteral(":empresa"), empresa);
        // When the company has no row, the published data hold only its id and the device id.
        if (st.step()) {
            QHash<QString, QString> row;
            for (int c = 0; c < st.columnCount(); ++c) {
                const QString name = st.columnName(c);
                // select * over the join can repeat a column name; the first occurrence is the one
                // kept.
                if (!row.contains(name))
                    row.insert(name, st.isNull(c) ? QString() : st.columnText(c));
            }
            dados.RazaoSocial = row.value(QStringLiteral("emp_nome_razaosocial"));
            dados.Fantasia = row.value(QStringLiteral("emp_nome_fantasia"));
            dados.Endereco = row.value(QStringLiteral("emp_logradouro"));
            dados.Numero = row.value(QStringLiteral("emp_logradouro_numero"));
            dados.Bairro = row.value(QStringLiteral("emp_bairro"));
            dados.Complemento = row.value(QStringLiteral("emp_complemento"));
            dados.Cep = row.value(QStringLiteral("emp_cep"));
            dados.Telefone = row.value(QStringLiteral("emp_telefone_principal"));
            dados.Email = row.value(QStringLiteral("emp_email"));
            dados.Cnpj = row.value(QStringLiteral("emp_cnpj_cpf"));
            dados.Ie = row.value(QStringLiteral("emp_ie_rg"));
            dados.Crt = row.value(QStringLiteral("emp_crt_idpk"));
        }
    }
    dados.DispositivoIdpk = devices_.GetDispositivoIdpk(empresaIdpk);
    {
        std::lock_guard publish(publicadoMutex_);
        dados_ = dados;
        configuracoes_.CaminhoSistema = ObterCaminhoSistema();
        configuracoes_.UrlCaminhoXml = configuracoes_.CaminhoSistema + QStringLiteral("XML");
    }

    try {
        PreencherParametros(empresaIdpk);
    } catch (...) {
        // The company data are already published; clearing the parameters before rethrowing keeps
        // the previous company's parameters from staying loaded.
        parametros_.Limpar();
        throw;
    }
    IDocumentSearch* search = search_;
    // The search and screen calls run after unlocking, so code they trigger that takes mutex_
    // again does not block forever.
    lock.unlock();

    if (search) {
        search->ExcluirDocumentosAntigos();
        search->AtivarDesativarBuscaDocumentos(true);
    }
    const PrimeiraTela tela = primeiraTela();
    IScreenServices& screens = screenServices();
    if (tela.exibirMenu) {
        screens.ExibirMenuLateral();
        screens.ControleBarra(true);
    }
    screens.AbrirRota(tela.rota, tela.parametros);
    return true;
}

void TConfiguracaoEmpresa::PreencherParametros()
{
    const QString aberta = DadosEmpresa().EmpresaIdpk;
    if (aberta.isEmpty()) {
        // No company open yet (the start's synchronization runs before the
        // first one opens) or none since it was forgotten: there is nothing
        // to load, and that is no failure to log and send to the service.
        parametros_.Limpar();
        return;
    }
    PreencherParametros(aberta);
}

void TConfiguracaoEmpresa::PreencherParametros(const QString& empresaIdpk)
{
    const QString label = kClassConfiguracaoEmpresa + QStringLiteral("/PreencherParametros");
    if (!ehIdpk(empresaIdpk)) {
        RegistrarExcecao(
            QStringLiteral("Empresa inválida: \"%1\"; parâmetros não carregados.").arg(empresaIdpk),
            kClassConfiguracaoEmpresa, label);
        parametros_.Limpar();
        return;
    }
    const qint64 empresa = empresaIdpk.toLongLong();
    // Asked here rather than taken from the published data, since this overload may be called for
    // a company other than the open one.
    const QString dispositivo = devices_.GetDispositivoIdpk(empresaIdpk);
    if (!ehIdpk(dispositivo)) {
        // Without the device's id no row can be told apart from the company's
        // template: create nothing, use nothing.
        RegistrarExcecao(
            QStringLiteral("Dispositivo desconhecido para a empresa %1; parâmetros não carregados.")
                .arg(empresaIdpk),
            kClassConfiguracaoEmpresa, label);
        parametros_.Limpar();
        return;
    }
    const qint64 device = dispositivo.toLongLong();

    QString sipIdpk;
    QString sipDados;
    {
        Transaction tx(db_);
        Statement row(db_, "select sip_idpk, sip_dados from sistema_integrado_parametro "
                           "where (sip_dispositivo_idpk = :dispositivo) and (sip_empresa_idpk = :empresa)"sv);
        row.bind(QStringLiteral(":dispositivo"), device);
        row.bind(QStringLiteral(":empresa"), empresa);
        // The device's own row wins; the company's template is copied only when that row is
        // missing.
        const bool found = row.step();
        if (found) {
            sipIdpk = row.columnText(0);
            sipDados = row.isNull(1) ? QString() : row.columnText(1);
        }
        // Reset before the template query and the insert, so this read statement no longer holds
        // its row.
        row.reset();
        if (!found) {
            Statement modelo(db_,
                             "select sip_empresa_idpk, sip_dispositivo_sistema_integrado_idpk, sip_dados, "
                             "dados_calculados from sistema_integrado_parametro "
                             "where (sip_empresa_idpk = :empresa) and (sip_dispositivo_idpk is null) "
                             "order by sip_dispositivo_idpk desc"sv);
            modelo.bind(QStringLiteral(":empresa"), empresa);
            if (!modelo.step()) {
                tx.rollback();
                // A company without settings opens with none, not with the
                // previous company's.
                parametros_.Limpar();
                return;
            }
            // The template's values are taken before modelo.reset(), which ends its row.
            const Params copia = {{":empresa", modelo.value(0)},
                                  {":sistema", modelo.value(1)},
                                  {":sip_dados", modelo.value(2)},
                                  {":dados_calculados", modelo.value(3)}};
            sipDados = modelo.isNull(2) ? QString() : modelo.columnText(2);
            modelo.reset();
            // New local ids go below every existing id and below zero: ids 5 and 12 give -1, ids
            // -3 and 7 give -4, and an empty table gives -1.
            const qint64 novo =
                db_
                    .scalar(QStringLiteral(
                        "select min(coalesce(min(sip_idpk), 0), 0) - 1 from sistema_integrado_parametro"))
                    .toLongLong();
            Params params = copia;
            params.emplace_back(QStringLiteral(":sip_idpk"), novo);
            params.emplace_back(QStringLiteral(":dispositivo"), device);
            db_.execute(
                QStringLiteral("insert into sistema_integrado_parametro (sip_idpk, sip_empresa_idpk, "
                               "sip_dispositivo_sistema_integrado_idpk, sip_dados, dados_calculados, "
                               "sip_dispositivo_idpk, sincronizacao) values (:sip_idpk, :empresa, :sistema, "
                               ":sip_dados, :dados_calculados, :dispositivo, 1)"),
                params);
            sipIdpk = QString::number(novo);
        }
        // The device row, new or found, is committed before its data are loaded, so
        // VerificarAtualizarParametros works with a row that exists.
        tx.commit();
    }
    // sipDados is empty when the column is NULL, and it is handed to LoadJsonArr as it is.
    parametros_.LoadJsonArr(sipDados);
    parametros_.VerificarAtualizarParametros(db_, sipIdpk);
}

} // namespace zk
