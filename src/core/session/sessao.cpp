/*
 * Holds one session's parameters, user, company configuration and file caches, all built on the
 * data module's main connection. The constructor plugs two callbacks into that state: a
 * custom-report check into the cache and an error-context provider into dm. It then publishes
 * itself as the current instance. The destructor undoes both the publishing and the provider, so
 * later error records never call into a destroyed session. contextoErro reads the company and user
 * copies those objects hand out, plus a device token that is cached under its own mutex.
 */
#include "core/session/sessao.h"

#include "core/base/device.h"
#include "core/base/errorsink.h"
#include "core/session/deviceidsource.h"
#include "core/session/idpk.h"
#include "core/store/database.h"
#include "core/store/datamodule.h"
#include "core/store/statement.h"

#include <QFileInfo>
#include <atomic>

namespace zk {
namespace {

// The live session, or null before any is built and after the current one is destroyed.
std::atomic<TSessao*> current{nullptr};

} // namespace

// empresa_ is given parametros_, which is declared before it in the class and is therefore already
// constructed. Reordering the members would hand it an unconstructed object.
TSessao::TSessao(TDm& dm, ISecretStore& secrets, IDeviceIdSource& devices,
                 CacheArquivos::HaveConnection haveConnection)
    : dm_(dm), devices_(devices), usuario_(dm.Conexao(), secrets),
      empresa_(dm.Conexao(), parametros_, devices), cache_(std::move(haveConnection))
{
    // The callback captures this. It lives inside cache_, a member, so it cannot outlast the
    // session.
    cache_.setCustomCopyCheck([this](const QString& path) { return ehCopiaPersonalizada(path); });
    dm_.setErrorContextProvider([this]() { return contextoErro(); });
    // The most recently constructed session replaces any earlier one as current.
    current.store(this);
}

TSessao::~TSessao()
{
    TSessao* self = this;
    // Clears the pointer only while it still points here. Destroying an older session after a
    // newer one was built therefore leaves the newer one current.
    current.compare_exchange_strong(self, nullptr);
    // Removes the provider so dm never calls contextoErro on a destroyed session.
    dm_.setErrorContextProvider({});
}

TSessao* TSessao::instance()
{
    return current.load();
}

bool TSessao::ehCopiaPersonalizada(const QString& path)
{
    try {
        // Rows may hold the path in either the given or the absolute form, so both are matched. A
        // relative "rel/a.fr3" also matches its absolute form.
        const QString canonical = QFileInfo(path).absoluteFilePath();
        return dm_.Conexao()
            .scalar(
                QStringLiteral("select 1 from relatorio_empresa where caminho_relatorio_personalizado = :a "
                               "or caminho_relatorio_personalizado = :b limit 1"),
                {{":a", path}, {":b", canonical}})
            .isValid();
    } catch (const std::exception& e) {
        // When in doubt the file is the user's: it is kept.
        RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("DatabaseError"),
                         QStringLiteral("CarregarRelatorio"));
        // Returning true treats the file as a custom copy.
        return true;
    }
}

bool TSessao::AtualizarParametrosBd()
{
    // The device id is looked up for the open company taken from the published company data.
    const QString empresa = empresa_.DadosEmpresa().EmpresaIdpk;
    return parametros_.AtualizarParametrosBd(dm_.Conexao(), empresa, devices_.GetDispositivoIdpk(empresa));
}

std::optional<TSessao::UsuarioEmpresa> TSessao::UsuarioEmpresaAberta()
{
    try {
        const TDadosUsuario usuario = usuario_.DadosUsuario();
        // Both ids are checked before the later toLongLong calls, so a non-numeric id never
        // becomes 0 in the query.
        if (!ehIdpk(usuario.Idpk) || !ehIdpk(usuario.EmpresaAbertaIdpk))
            return std::nullopt;
        // The open user's own link: with two users of one company on the
        // device, another user's link (and price table) is never picked.
        Database& db = dm_.Conexao();
        // The lock is declared before st, so st is destroyed first and the connection stays locked
        // for the statement's whole life.
        Database::Lock lock = db.lock();
        Statement st(
            db, QStringLiteral("select ue.use_usuario_idpk, ue.use_empresa_idpk, ue.use_tabela_preco_idpk, "
                               "tap.tap_descricao from usuario_empresa ue "
                               "left outer join tabela_preco tap on tap.tap_idpk = ue.use_tabela_preco_idpk "
                               "where (ue.padrao = 'S') and (ue.use_empresa_idpk = :empresa) "
                               "and (ue.use_usuario_idpk = :usuario)"));
        st.bind(QStringLiteral(":empresa"), usuario.EmpresaAbertaIdpk.toLongLong());
        st.bind(QStringLiteral(":usuario"), usuario.Idpk.toLongLong());
        // Only the first matching row is used.
        if (!st.step())
            return std::nullopt;
        // Null columns become empty strings. A link without a price table, through the left join,
        // gives empty tabelaPrecoIdpk and tabelaPrecoDescricao.
        const auto texto = [&st](int c) {
            return st.isNull(c) ? QString() : st.columnText(c);
        };
        return UsuarioEmpresa{texto(0), texto(1), texto(2), texto(3)};
    } catch (const std::exception& e) {
        RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("Exception"),
                         QStringLiteral("UsuarioEmpresaAberta"));
        return std::nullopt;
    }
}

ErrorContext TSessao::contextoErro()
{
    ErrorContext context;
    context.versao = textoVersaoAplicativo();
    const TDadosEmpresa empresa = empresa_.DadosEmpresa();
    context.empresaIdpk = empresa.EmpresaIdpk;
    context.empresaNome = empresa.RazaoSocial;
    context.usuarioIdpk = usuario_.DadosUsuario().Idpk;
    {
        // Only the copy is taken under the mutex; the possibly slow token read happens without it.
        std::lock_guard lock(tokenMutex_);
        context.deviceToken = deviceToken_;
    }
    // Read outside the lock, and not again from a record the token routine
    // itself makes: that record comes back here.
    thread_local bool readingToken = false;
    // The flag is per thread: it stops re-entry on the thread already reading, while other threads
    // may read at the same time. An empty result leaves the cache empty, so the next call tries
    // again.
    if (context.deviceToken.isEmpty() && !readingToken) {
        readingToken = true;
        try {
            context.deviceToken = ObterTokenDispositivo();
        } catch (...) {
            // Without a token file the record goes without it.
        }
        // catch (...) swallows every failure, so the flag is always reset here.
        readingToken = false;
        std::lock_guard lock(tokenMutex_);
        // Whatever was read, possibly empty, is cached; if two threads read at once, the last
        // writer wins.
        deviceToken_ = context.deviceToken;
    }
    return context;
}

} // namespace zk
