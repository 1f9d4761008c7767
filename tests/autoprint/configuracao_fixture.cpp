/*
 * Sets up the automatic-printing configuration screen on a real database: two companies, a
 * signed-in user with company 10 open, and a settings row 900 for device 501 holding the default
 * parameter document. The screen gets a context whose callbacks only count menu marks and
 * synchronizations, return fixed printer lists and record what the template editor was given. The
 * helpers write settings as if they had come from the server, read back the computed document the
 * screen saves, add template rows with their cached files, and flatten the recorded screen calls
 * into strings for comparison.
 */
#include "configuracao_fixture.h"

#include "core/session/cachearquivos.h"
#include "core/session/parametros.h"
#include "core/store/transaction.h"
#include "report/report.h"

#include <QDir>
#include <QFile>

namespace zk::test {

void ConfiguracaoTest::SetUp()
{
    TempDataRoot::SetUp();
    dm = std::make_unique<TDm>();
    // The session reads device ids from DispositivosFixos, which answers "501" only for company 10
    // and an empty string for any other company.
    sessao = std::make_unique<TSessao>(*dm, secrets, dispositivos, [] { return false; });
    exec(QStringLiteral("insert into empresa (emp_idpk, emp_sistema_idpk, emp_nome_razaosocial) values "
                        "(10, 1, 'Loja'), (20, 1, 'Outra')"));
    exec(QStringLiteral("insert into usuario_logado (usuario_idpk, nome, email, empresa_aberta_idpk, "
                        "sistema_idpk, autenticado, aberto) values (7, 'Ana', 'a@x', 10, 1, 1, 1)"));
    exec(QStringLiteral("insert into sistema_integrado_parametro (sip_idpk, sip_empresa_idpk, "
                        "sip_dispositivo_sistema_integrado_idpk, sip_dispositivo_idpk, sip_dados, "
                        "sincronizacao) values (900, 10, 77, 501, :d, 0)"),
         {{QStringLiteral(":d"), QString::fromStdString(TParametros::documentoPadrao().dump())}});
    sessao->Usuario().PreencherDadosUsuarioAberto();
    sessao->ConfiguracaoEmpresa().PreencheDadosEmpresaAberta(QStringLiteral("10"), true);
    // Opening the company may have changed the row's synchronization flag, so it is reset here.
    // Tests that read sincronizacaoLinha() then see only what the screen did.
    exec(QStringLiteral("update sistema_integrado_parametro set sincronizacao = 0"));

    autoprint::ContextoConfiguracao c;
    c.dm = dm.get();
    c.sessao = sessao.get();
    c.buscaDocumentos = &busca;
    c.marcarMenu = [this] {
        ++menuMarcado;
    };
    c.sincronizar = [this] {
        ++sincronizacoes;
    };
    c.impressoras = [this] {
        return impressoras;
    };
    c.impressoraPadrao = [this] {
        return padrao;
    };
    // Records "kind fileName" for each opening of the editor, together with the ven_cliente_nome
    // of the first row of frxDsVenda, or "-" when the report has no such table. Then it runs
    // aoEditar, if set, to play the user's edits.
    c.editarModelo = [this](report::Report& r, const QString& tipo, const report::EditorOptions& opcoes) {
        editados << tipo + QLatin1Char(' ') + r.fileName();
        const auto vendas = r.dataSets().find(QStringLiteral("frxDsVenda"));
        clientesEditados
            << (vendas ? vendas->value(0, vendas->fieldNames().indexOf(QStringLiteral("ven_cliente_nome")))
                             .toString()
                       : QStringLiteral("-"));
        if (aoEditar)
            aoEditar(r, opcoes);
    };
    tela = std::make_unique<autoprint::TFrmImpressaoAutomaticaConfiguracao>(c);
    tela->resize(1200, 800);
    screens.clear(); // what the company's opening asked of the window
}

void ConfiguracaoTest::TearDown()
{
    tela.reset();
    sessao.reset();
    dm.reset();
    TempDataRoot::TearDown();
}

// Foreign keys are off only while this statement runs. That lets the setup insert rows whose
// referenced rows do not exist, such as sistema 1.
void ConfiguracaoTest::exec(const QString& sql, const Params& params)
{
    ForeignKeysOff off(dm->Conexao());
    dm->Conexao().execute(sql, params);
}

QVariant ConfiguracaoTest::scalar(const QString& sql, const Params& params)
{
    return dm->Conexao().scalar(sql, params);
}

// Starts from the default document, so any key not given keeps its default. Example:
// {"imprimir_documentos_cancelados_excluidos","N"} updates
// "impressao_automatica.imprimir_documentos_cancelados_excluidos".
void ConfiguracaoTest::gravarParametros(const std::vector<std::pair<QString, QString>>& valores)
{
    TParametros p;
    p.LoadJsonArr(QString::fromStdString(TParametros::documentoPadrao().dump()));
    for (const auto& [chave, valor] : valores)
        p.UpdateJsonValue(QStringLiteral("impressao_automatica.") + chave, valor);
    exec(QStringLiteral("update sistema_integrado_parametro set sip_dados = :d, sincronizacao = 0"),
         {{QStringLiteral(":d"), p.GetJsonArr()}});
    // The settings are loaded as on a company opening, and the sync flag is then reset again for
    // the same reason as in SetUp.
    sessao->ConfiguracaoEmpresa().PreencherParametros();
    exec(QStringLiteral("update sistema_integrado_parametro set sincronizacao = 0"));
}

// Reads dados_calculados rather than sip_dados, so the result is what the screen saved and not
// what gravarParametros wrote. The "impressao_automatica." prefix is added only when the key does
// not already start with it.
QString ConfiguracaoTest::salvo(const QString& chave)
{
    TParametros p;
    p.LoadParams(scalar(QStringLiteral("select dados_calculados from sistema_integrado_parametro "
                                       "where sip_idpk = 900"))
                     .toString());
    return p.GetValueByProperty(chave.startsWith(QLatin1String("impressao_automatica."))
                                    ? chave
                                    : QStringLiteral("impressao_automatica.") + chave);
}

// Pairs each key from chavesConfiguracao({}) with its saved value; the default values that
// function returns are discarded.
std::vector<std::pair<QString, QString>> ConfiguracaoTest::salvos()
{
    std::vector<std::pair<QString, QString>> r;
    for (const auto& [chave, valor] : autoprint::chavesConfiguracao({}))
        r.emplace_back(chave, salvo(chave));
    return r;
}

int ConfiguracaoTest::sincronizacaoLinha()
{
    return scalar(
               QStringLiteral("select sincronizacao from sistema_integrado_parametro where sip_idpk = 900"))
        .toInt();
}

void ConfiguracaoTest::addModelo(qint64 idpk, const QVariant& empresa, const QString& tipo,
                                 const QString& editavel, const QString& excluido, const QString& arquivo)
{
    const QString url = arquivo.isEmpty() ? QString() : QStringLiteral("http://127.0.0.1:9/files/") + arquivo;
    exec(
        QStringLiteral("insert into relatorio_empresa (ree_idpk, ree_empresa_idpk, ree_descricao, ree_tipo, "
                       "ree_editavel, excluido, ree_caminho_url, sincronizacao) values (:k, :e, :d, :t, :ed, "
                       ":x, :u, 0)"),
        {{QStringLiteral(":k"), idpk},
         {QStringLiteral(":e"), empresa},
         {QStringLiteral(":d"), QStringLiteral("Modelo %1 ").arg(idpk)},
         {QStringLiteral(":t"), tipo},
         {QStringLiteral(":ed"), editavel},
         {QStringLiteral(":x"), excluido},
         {QStringLiteral(":u"), url}});
    if (arquivo.isEmpty())
        return;
    // Writes the built-in volume-label template into the report cache under the same name, so the
    // screen finds the file locally and does not need the URL.
    QDir().mkpath(CacheArquivos::pastaRelatorios());
    QFile f(CacheArquivos::pastaRelatorios() + arquivo);
    // ASSERT_TRUE returns from this void helper on failure, so no bytes are written.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(report::builtInTemplateBytes(report::BuiltInTemplate::VolumeLabel));
}

// Each warning call becomes one string with its arguments joined by '|'. Routes below are joined
// by a space.
QStringList ConfiguracaoTest::toasts() const
{
    QStringList out;
    for (const auto& c : screens.callsOf(QStringLiteral("ExibirMensagemAviso")))
        out << c.args.join(QLatin1Char('|'));
    return out;
}

QStringList ConfiguracaoTest::rotas() const
{
    QStringList out;
    for (const auto& c : screens.callsOf(QStringLiteral("AbrirRota")))
        out << c.args.join(QLatin1Char(' '));
    return out;
}

} // namespace zk::test
