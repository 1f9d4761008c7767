#include "upload_fixture.h"

#include "core/base/paths.h"
#include "core/session/secretstore.h"
#include "core/store/statement.h"
#include "core/store/transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zk::test {

void UploadFixture::SetUp()
{
    SyncFixture::SetUp();
    dm = std::make_unique<TDm>();
    devices.hub = hub.get();
    sessao = std::make_unique<TSessao>(*dm, secrets, devices, [this] { return hub->HaveConnection(); });
    sincronizador = std::make_unique<sync::TSincronizador>(*dm, *sessao, *hub);
    sincronizador->setPausaConclusao(std::chrono::milliseconds(0));

    exec(QStringLiteral("insert into empresa (emp_idpk, emp_sistema_idpk, emp_nome_razaosocial) values "
                        "(10, 1, 'Mercado Um')"));
    exec(QStringLiteral("insert into empresa (emp_idpk, emp_sistema_idpk, emp_nome_razaosocial) values "
                        "(20, 1, 'Mercado Dois')"));
    exec(QStringLiteral("insert into usuario_logado (usuario_idpk, nome, email, empresa_aberta_idpk, "
                        "sistema_idpk, autenticado, aberto) values (7, 'Ana', :email, 10, 1, 1, 1)"),
         {{QStringLiteral("email"), QString::fromLatin1(kEmail)}});
    secrets.put(chaveSenhaUsuario(QStringLiteral("7")), QString::fromLatin1(kSenha));
    sessao->Usuario().AbrirUsuario(QStringLiteral("7"));
    hub->setEmpresaIdpk(QStringLiteral("10"));
}

void UploadFixture::TearDown()
{
    sincronizador.reset();
    sessao.reset();
    devices.hub = nullptr;
    hub.reset();
    dm.reset();
    SyncFixture::TearDown();
}

void UploadFixture::exec(const QString& sql, const Params& params)
{
    ForeignKeysOff off(dm->Conexao());
    dm->Conexao().execute(sql, params);
}

QVariant UploadFixture::scalar(const QString& sql, const Params& params)
{
    return dm->Conexao().scalar(sql, params);
}

void UploadFixture::addModelo(const Modelo& m)
{
    exec(QStringLiteral(
             "insert into relatorio_empresa (ree_idpk, ree_empresa_idpk, ree_descricao, ree_observacao, "
             "ree_editavel, ree_tipo_padrao, ree_tipo, ree_imagem_url, ree_caminho_url, "
             "caminho_relatorio_personalizado, sincronizacao, erro_sincronizacao, excluido) values "
             "(:id, :empresa, :descricao, '6 cm x 4 cm', 'S', 'N', 'BOBINA_60X40', :imagem, :url, "
             ":personalizado, :sinc, :erro, :excluido)"),
         {{QStringLiteral("id"), m.idpk},
          {QStringLiteral("empresa"), m.empresa},
          {QStringLiteral("descricao"), m.descricao},
          {QStringLiteral("imagem"), m.imagemUrl},
          {QStringLiteral("url"), m.caminhoUrl},
          {QStringLiteral("personalizado"), m.personalizado},
          {QStringLiteral("sinc"), m.sincronizacao},
          {QStringLiteral("erro"), m.erro.isEmpty() ? QVariant() : QVariant(m.erro)},
          {QStringLiteral("excluido"), m.excluido}});
}

std::optional<UploadFixture::Estado> UploadFixture::estado(qint64 reeIdpk)
{
    Statement st(
        dm->Conexao(),
        QStringLiteral("select sincronizacao, erro_sincronizacao, excluido, caminho_relatorio_personalizado "
                       "from relatorio_empresa where ree_idpk = :id"));
    st.bind(QStringLiteral("id"), reeIdpk);
    if (!st.step())
        return std::nullopt;
    return Estado{static_cast<int>(st.columnInt64(0)), st.columnText(1), st.columnText(2), st.columnText(3)};
}

QString UploadFixture::arquivo(const QString& relative, const QByteArray& bytes)
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return full;
}

void UploadFixture::addParametros(qint64 sip, const QVariant& dispositivo, const QString& dados, int sinc,
                                  qint64 empresa)
{
    exec(QStringLiteral(
             "insert into sistema_integrado_parametro (sip_idpk, sip_empresa_idpk, "
             "sip_dispositivo_sistema_integrado_idpk, sip_dispositivo_idpk, sip_dados, sincronizacao) "
             "values (:id, :empresa, 9817861, :dispositivo, :dados, :sinc)"),
         {{QStringLiteral("id"), sip},
          {QStringLiteral("empresa"), empresa},
          {QStringLiteral("dispositivo"), dispositivo},
          {QStringLiteral("dados"), dados},
          {QStringLiteral("sinc"), sinc}});
}

void UploadFixture::modeloNoServico(qint64 reeIdpk)
{
    cloud.addRecord("relatorio_empresa",
                    Json{{"ree_idpk", reeIdpk},
                         {"ree_empresa_idpk", 10},
                         {"ree_descricao", "Etiqueta 60x40"},
                         {"ree_tipo", "BOBINA_60X40"},
                         {"ree_caminho_url", "/files/ree_" + std::to_string(reeIdpk) + ".fr3"},
                         {"ree_ultima_alteracao", "01/01/2026 00:00:00"}});
}

} // namespace zk::test
