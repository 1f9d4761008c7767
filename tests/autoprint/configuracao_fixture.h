#pragma once
// The configuration screen on a real database: company 10 ("Loja") open for
// user 7 on device 501, whose settings row holds the default document; a
// context that counts menu marks and synchronizations, lists fixed printers
// and records the template editor's reports; the recorded screen services.
#include "autoprint/frm_impressao_automatica_configuracao.h"
#include "core/session/deviceidsource.h"
#include "core/session/documentsearch.h"
#include "core/session/memorysecretstore.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "support/recording_screen_services.h"
#include "support/temp_data_root.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace zk::test {

struct DispositivosFixos : IDeviceIdSource
{
    QString dispositivo = QStringLiteral("501");
    QString GetDispositivoIdpk(const QString& empresa) override
    {
        return empresa == QLatin1String("10") ? dispositivo : QString();
    }
};

struct BuscaRegistrada : IDocumentSearch
{
    QStringList chamadas;
    void ExcluirDocumentosAntigos() override {}
    void AtivarDesativarBuscaDocumentos(bool ativar) override { chamadas << (ativar ? "on" : "off"); }
};

class ConfiguracaoTest : public TempDataRoot
{
protected:
    static constexpr qint64 kEmpresa = 10;

    void SetUp() override;
    void TearDown() override;

    // Replaces settings under "impressao_automatica." in the stored row (the
    // rest keep their defaults) and loads them as a company opening does.
    void gravarParametros(const std::vector<std::pair<QString, QString>>& valores);
    // The stored document's setting at a path under "impressao_automatica.".
    QString salvo(const QString& chave);
    // Every one of the 45 keys as stored now.
    std::vector<std::pair<QString, QString>> salvos();
    int sincronizacaoLinha();
    void exec(const QString& sql, const Params& params = {});
    QVariant scalar(const QString& sql, const Params& params = {});
    // A template row; its file in the templates cache when arquivo is given.
    void addModelo(qint64 idpk, const QVariant& empresa, const QString& tipo, const QString& editavel,
                   const QString& excluido = QStringLiteral("N"), const QString& arquivo = {});
    QStringList toasts() const;
    QStringList rotas() const;
    void entrar() { tela->OnEnter(); }

    RecordingScreenServices screens;
    MemorySecretStore secrets;
    DispositivosFixos dispositivos;
    std::unique_ptr<TDm> dm;
    std::unique_ptr<TSessao> sessao;
    BuscaRegistrada busca;
    QStringList impressoras{QStringLiteral("PDF"), QStringLiteral("Térmica  Balcão 80mm"),
                            QStringLiteral(" HP LaserJet (Sala 2)"), QStringLiteral("Zebra ZD220")};
    QString padrao = QStringLiteral("PDF");
    int menuMarcado = 0;
    int sincronizacoes = 0;
    // The editor's reports: kind and the template file it holds; the
    // customer of their sales table's first row ("-" without that table).
    QStringList editados, clientesEditados;
    // What the user does in the editor before closing it (nothing when unset).
    std::function<void(report::Report&, const report::EditorOptions&)> aoEditar;
    std::unique_ptr<autoprint::TFrmImpressaoAutomaticaConfiguracao> tela;
};

} // namespace zk::test
