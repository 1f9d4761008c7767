#pragma once
// The sync fixture plus what the uploads work with: the data module (its
// main connection holds the flagged rows), the session with the signed-in
// user and the open company 10, and the orchestrator. The local company
// table holds companies 10 and 20.
#include "core/session/deviceidsource.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "sync/sincronizador.h"
#include "sync_fixture.h"

#include <QVariant>
#include <memory>
#include <optional>

namespace zk::test {

class UploadFixture : public SyncFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs one statement on the main connection with foreign keys off.
    void exec(const QString& sql, const Params& params = {});
    QVariant scalar(const QString& sql, const Params& params = {});

    // A template row of company 10 (or empresa) on the main connection.
    struct Modelo
    {
        qint64 idpk = 0;
        int sincronizacao = 1;
        QString excluido = QStringLiteral("N");
        QString caminhoUrl;    // ree_caminho_url
        QString personalizado; // caminho_relatorio_personalizado
        QString imagemUrl;     // ree_imagem_url
        QString erro;          // erro_sincronizacao (null when empty)
        qint64 empresa = 10;
        QString descricao = QStringLiteral("Etiqueta 60x40");
    };
    void addModelo(const Modelo& m);
    struct Estado
    {
        int sincronizacao = 0;
        QString erro;
        QString excluido;
        QString personalizado;
    };
    // The row's upload state, or nothing when it is gone.
    std::optional<Estado> estado(qint64 reeIdpk);
    // A file in the data root with these bytes; its full path.
    QString arquivo(const QString& relative, const QByteArray& bytes);
    // The address under which the fake serves a file.
    QString urlFake(const std::string& name) const { return qs(cloud.baseUrl() + "/files/" + name); }

    // A settings row on the main connection.
    void addParametros(qint64 sip, const QVariant& dispositivo, const QString& dados, int sinc,
                       qint64 empresa = 10);

    // The template the service holds for company 10 (so PUT and DELETE find it).
    void modeloNoServico(qint64 reeIdpk);

    struct HubDevices : IDeviceIdSource
    {
        sync::TSincronizacao* hub = nullptr;
        QString GetDispositivoIdpk(const QString& empresaIdpk) override
        {
            return hub ? hub->GetDispositivoIdpk(empresaIdpk) : QString();
        }
    } devices;
    std::unique_ptr<TDm> dm;
    std::unique_ptr<TSessao> sessao;
    std::unique_ptr<sync::TSincronizador> sincronizador;
};

} // namespace zk::test
