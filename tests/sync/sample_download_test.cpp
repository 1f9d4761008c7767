// The sample company of the fake service, downloaded by the clients as the
// program does: its active products carry codes, barcodes, units and priced
// packages, and the demo user reaches a second company.
#include "core/base/errorsink.h"
#include "core/session/memorysecretstore.h"
#include "core/store/schema.h"
#include "fake_cloud.h"
#include "support/temp_data_root.h"
#include "sync/hub.h"
#include "sync/produto.h"
#include "sync/produtopacotebarra.h"
#include "sync/usuarioempresa.h"

namespace zk::test {
namespace {

// Signs in as the sample's demo user against the fake service loaded from the sample directory, so
// each test downloads the sample data as it stands.
class SampleDownloadTest : public TempDataRoot
{
protected:
    void SetUp() override
    {
        TempDataRoot::SetUp();
        cloud.loadDirectory(ZK_FAKECLOUD_SAMPLE_DIR);
        cloud.start();
        // Gives the hub the fake's base URL; it is set before the hub is built and unset again in
        // TearDown.
        qputenv("ZELKORIA_API_URL", QByteArray::fromStdString(cloud.baseUrl()));
        hub = std::make_unique<sync::TSincronizacao>(QStringLiteral("P"), &secrets);
        // The local tables are created in the hub's connection before any client downloads into
        // it.
        CriarTabelasFaltantes(hub->ConexaoWeb());
        auto answer = hub->Autenticar(Json{{"email", "demo@zelkoria.test"}, {"senha", "demo1234"}}, false);
        ASSERT_TRUE(answer && (*answer)["status"] == "sucesso");
    }
    void TearDown() override
    {
        // The hub goes before the fake service stops and the variable is removed.
        hub.reset();
        cloud.stop();
        qunsetenv("ZELKORIA_API_URL");
        TempDataRoot::TearDown();
    }
    QVariant scalar(const char* sql) { return hub->ConexaoWeb().scalar(QString::fromLatin1(sql)); }

    fake::FakeCloud cloud;
    MemorySecretStore secrets;
    std::unique_ptr<sync::TSincronizacao> hub;
};

TEST_F(SampleDownloadTest, BothCompaniesShowActiveProductsWithCodesBarcodesUnitsAndPricedPackages)
{
    // The same three downloads run once per company; setEmpresaIdpk switches the company each
    // client asks for, and the links download is given user 1 as the open one.
    for (const char* empresa : {"1", "2"}) {
        SCOPED_TRACE(empresa);
        hub->setEmpresaIdpk(QString::fromLatin1(empresa));
        ASSERT_TRUE(hub->client<sync::TProduto>().get());
        ASSERT_TRUE(hub->client<sync::TProdutoPacoteBarra>().get());
        auto& usuarios = hub->client<sync::TUsuarioEmpresa>();
        usuarios.setUsuarioAberto([] { return QStringLiteral("1"); });
        ASSERT_TRUE(usuarios.get());
    }
    EXPECT_EQ(scalar("select count(distinct pro_empresa_idpk) from produto").toInt(), 2);
    EXPECT_EQ(scalar("select count(*) from produto where pro_inativo <> 1 or pro_codigo_interno = 0 or "
                     "coalesce(pro_cod_barra, '') = ''")
                  .toInt(),
              0);
    // what the label lookup reads: a product with its unit, and a package
    // with its own barcode and price rule
    EXPECT_EQ(
        scalar("select pro_descricao || ' ' || pru_sigla from produto join produto_unidade on pru_idpk = "
               "pro_produto_unidade_idpk where pro_codigo_interno = 1003")
            .toString(),
        QStringLiteral("Banana Prata kg KG"));
    // At least three packages must belong to a stored product and carry a price type 2, 3 or 4
    // with a positive value.
    EXPECT_GE(scalar("select count(*) from produto_pacote_barra join produto on pro_idpk = pcb_produto_idpk "
                     "where pcb_tipo_preco in (2, 3, 4) and pcb_valor > 0")
                  .toInt(),
              3);
    // Each link row becomes its company id joined with its padrao flag, in use_idpk order; "1S,2S"
    // means links to companies 1 and 2, both marked S.
    EXPECT_EQ(scalar("select group_concat(use_empresa_idpk || padrao) from (select * from usuario_empresa "
                     "order by use_idpk)")
                  .toString(),
              QStringLiteral("1S,2S"));
}

} // namespace
} // namespace zk::test
