/*
 * Tests for opening a company with TConfiguracaoEmpresa and for how TParametros stores the
 * settings document in sistema_integrado_parametro, run on the session database from
 * SessionDbTest. A company's settings sit in a template row with a null device id and in rows for
 * single devices. Opening a company copies the template into a row for this device (sip_idpk -1
 * here) flagged for upload, loads the settings, prepares the document search and opens a first
 * screen through the recorded screen services. ParametrosBdTest checks how
 * VerificarAtualizarParametros fills in missing keys and when it sets the sincronizacao flag, when
 * a saved change becomes readable, and that readers never see a half-loaded document.
 */
#include "core/base/errorsink.h"
#include "core/session/configuracaoempresa.h"
#include "core/session/deviceidsource.h"
#include "core/session/documentsearch.h"
#include "core/session/parametros.h"
#include "session_db_fixture.h"
#include "support/named_rows.h"
#include "support/recording_screen_services.h"

#include <QHash>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using zk::Json;
using zk::TParametros;

struct FixedDevices : zk::IDeviceIdSource
{
    QHash<QString, QString> ids;
    // Returns the fixed device id for a company, or an empty string for one not in the map, which
    // is how the tests model an unknown device.
    QString GetDispositivoIdpk(const QString& empresa) override { return ids.value(empresa); }
};

struct RecordingSearch : zk::IDocumentSearch
{
    // Set in SetUp; record dereferences it, so no search call may come before that.
    zk::test::RecordingScreenServices* screens = nullptr;
    QStringList calls;
    void ExcluirDocumentosAntigos() override { record("ExcluirDocumentosAntigos"); }
    void AtivarDesativarBuscaDocumentos(bool ativar) override
    {
        record(QStringLiteral("AtivarDesativarBuscaDocumentos(%1)").arg(ativar ? "true" : "false"));
    }
    // Each call is stored with " after route" appended when a screen was already open, so a test
    // can check that the search is prepared before the first route.
    void record(const QString& what)
    {
        // Remember whether a screen had already been opened at that moment.
        calls << what + (screens->callsOf("AbrirRota").empty() ? "" : " after route");
    }
};

Json settingsWith(const std::function<void(Json&)>& change)
{
    // Starts from the default document and edits the first entry of the first group's
    // "configuracoes" array.
    Json doc = TParametros::documentoPadrao();
    change(doc[0]["configuracoes"][0]);
    return doc;
}

QString text(const Json& j)
{
    return QString::fromStdString(j.dump());
}

class ConfiguracaoEmpresaTest : public zk::test::SessionDbTest
{
protected:
    void SetUp() override
    {
        SessionDbTest::SetUp();
        search.screens = &screens;
        // Companies 10, 20 and 30 have device ids 501, 502 and 503; one test later removes 20.
        devices.ids = {{"10", "501"}, {"20", "502"}, {"30", "503"}};
        exec("insert into empresa (emp_idpk, emp_sistema_idpk, emp_nome_razaosocial, emp_nome_fantasia, "
             "emp_logradouro, emp_logradouro_numero, emp_bairro, emp_complemento, emp_cep, "
             "emp_telefone_principal, "
             "emp_email, emp_cnpj_cpf, emp_ie_rg, emp_crt_idpk) values "
             "(10, 1, 'Alfa Ltda', 'Alfa', 'Rua A', '12', 'Centro', 'sala 1', '01000-000', '1133334444', "
             "'alfa@x.com', '12345678000199', 'ISENTO', 3)");
        exec("insert into empresa (emp_idpk, emp_sistema_idpk, emp_nome_razaosocial) values (20, 1, 'Beta "
             "SA'), "
             "(30, 1, 'Gama')");
        exec("insert into config (empresa_idpk) values (10)");
        // Company 10: template row and the device's printing setup.
        templateRow(10, 900, text(settingsWith([](Json& s) {
                        // "primeira_abertura" set to "N", "tela_abertura" set to "impressao" and a
                        // default printer make company 10 open straight into the printing screen.
                        s["primeira_abertura"] = "N";
                        s["tela_abertura"] = "impressao";
                        s["impressao_automatica"]["impressora_documentos_padrao"] = "HP-10";
                    })));
        // Company 20: template that still shows the first-use screen.
        templateRow(20, 901, text(TParametros::documentoPadrao()));
        // Company 30: no settings row at all.
    }

    // Inserts a template row with no device id, integration id 77 and sincronizacao 0. Its
    // dados_calculados is built from the same document by MontarPropriedades, as a saved row would
    // have it.
    void templateRow(int empresa, int sip, const QString& dados)
    {
        const Json doc = Json::parse(dados.toStdString());
        exec("insert into sistema_integrado_parametro (sip_idpk, sip_empresa_idpk, "
             "sip_dispositivo_sistema_integrado_idpk, sip_dispositivo_idpk, sip_dados, dados_calculados, "
             "sincronizacao) values (:sip, :empresa, 77, null, :dados, :calc, 0)",
             {{":sip", sip},
              {":empresa", empresa},
              {":dados", dados},
              {":calc", text(*zk::MontarPropriedades(doc))}});
    }

    zk::test::RecordingScreenServices screens;
    FixedDevices devices;
    RecordingSearch search;
    TParametros parametros;
};

TEST_F(ConfiguracaoEmpresaTest, OpeningACompanyLoadsItsRecordSettingsAndFirstScreen)
{
    zk::TConfiguracaoEmpresa empresa(*db, parametros, devices);
    empresa.setDocumentSearch(&search);
    EXPECT_TRUE(empresa.PreencheDadosEmpresaAberta("10", true));

    const auto d = empresa.DadosEmpresa();
    EXPECT_EQ(d.EmpresaIdpk, "10");
    EXPECT_EQ(d.RazaoSocial, "Alfa Ltda");
    EXPECT_EQ(d.Fantasia, "Alfa");
    EXPECT_EQ(d.Endereco, "Rua A");
    EXPECT_EQ(d.Numero, "12");
    EXPECT_EQ(d.Bairro, "Centro");
    EXPECT_EQ(d.Complemento, "sala 1");
    EXPECT_EQ(d.Cep, "01000-000");
    EXPECT_EQ(d.Telefone, "1133334444");
    EXPECT_EQ(d.Email, "alfa@x.com");
    EXPECT_EQ(d.Cnpj, "12345678000199");
    EXPECT_EQ(d.Ie, "ISENTO");
    EXPECT_EQ(d.Crt, "3");
    EXPECT_EQ(d.Celular, "");
    EXPECT_EQ(d.Cidade, "");
    EXPECT_EQ(d.PaisCodigo, 0);
    EXPECT_EQ(d.DispositivoIdpk, "501");
    // CaminhoSistema is the data root, and the XML folder is that root plus "XML".
    EXPECT_EQ(empresa.Configuracoes().CaminhoSistema, root());
    EXPECT_EQ(empresa.Configuracoes().UrlCaminhoXml, root() + "XML");

    // The device got its own row, from the template, waiting for upload.
    EXPECT_EQ(scalar("select count(*) from sistema_integrado_parametro where sip_empresa_idpk = 10").toInt(),
              2);
    EXPECT_EQ(
        scalar("select sip_idpk from sistema_integrado_parametro where sip_dispositivo_idpk = 501").toInt(),
        -1);
    // The new row is flagged 1, so it goes up with the next upload, and it copies the template's
    // integration id 77.
    EXPECT_EQ(scalar("select sincronizacao from sistema_integrado_parametro where sip_idpk = -1").toInt(), 1);
    EXPECT_EQ(scalar("select sip_dispositivo_sistema_integrado_idpk from sistema_integrado_parametro "
                     "where sip_idpk = -1")
                  .toInt(),
              77);
    EXPECT_EQ(parametros.GetValueByProperty("impressao_automatica.impressora_documentos_padrao"), "HP-10");

    // Old documents are removed and the search is switched on before any screen opens, as the
    // missing " after route" suffix shows.
    EXPECT_EQ(search.calls, (QStringList{"ExcluirDocumentosAntigos",
                                         "AtivarDesativarBuscaDocumentos(true)"})); // before the route
    ASSERT_EQ(screens.callsOf("AbrirRota").size(), 1u);
    EXPECT_EQ(screens.callsOf("AbrirRota")[0].args.value(0), "ROUTE/IMPRESSAOAUTOMATICADOCUMENTOS");
    EXPECT_EQ(screens.callsOf("ExibirMenuLateral").size(), 1u);
    EXPECT_EQ(screens.callsOf("ControleBarra").size(), 1u);

    // The same company again without a refresh: nothing happens.
    EXPECT_FALSE(empresa.PreencheDadosEmpresaAberta("10", false));
    EXPECT_EQ(screens.callsOf("AbrirRota").size(), 1u);
    EXPECT_EQ(search.calls.size(), 2);

    // With a refresh: the device's row is reused, not created again.
    EXPECT_TRUE(empresa.PreencheDadosEmpresaAberta("10", true));
    EXPECT_EQ(scalar("select count(*) from sistema_integrado_parametro where sip_empresa_idpk = 10").toInt(),
              2);
    EXPECT_EQ(screens.callsOf("AbrirRota").size(), 2u);
}

TEST_F(ConfiguracaoEmpresaTest, FirstUseScreenOpensWithoutTheMenu)
{
    zk::TConfiguracaoEmpresa empresa(*db, parametros, devices);
    empresa.PreencheDadosEmpresaAberta("20", true);
    ASSERT_EQ(screens.callsOf("AbrirRota").size(), 1u);
    // Company 20's default document still has the first-use flag, so the start route opens without
    // the side menu or the bar.
    EXPECT_EQ(screens.callsOf("AbrirRota")[0].args.value(0), "ROUTE/INICIO");
    EXPECT_TRUE(screens.callsOf("ExibirMenuLateral").empty());
    EXPECT_TRUE(screens.callsOf("ControleBarra").empty());
    EXPECT_EQ(
        scalar("select sip_idpk from sistema_integrado_parametro where sip_dispositivo_idpk = 502").toInt(),
        -1);
}

TEST_F(ConfiguracaoEmpresaTest, NothingOfThePreviousCompanySettingsSurvivesASwitch)
{
    zk::TConfiguracaoEmpresa empresa(*db, parametros, devices);
    empresa.PreencheDadosEmpresaAberta("10", true);
    ASSERT_EQ(parametros.GetValueByProperty("impressao_automatica.impressora_documentos_padrao"), "HP-10");

    // Company 30 has no settings at all.
    empresa.PreencheDadosEmpresaAberta("30", true);
    // Company 30 has no row, so each value and the whole document read as empty instead of keeping
    // company 10's. The configuration screen opens.
    EXPECT_EQ(parametros.GetValueByProperty("impressao_automatica.impressora_documentos_padrao"), "");
    EXPECT_EQ(parametros.GetJsonArr(), "");
    EXPECT_EQ(screens.callsOf("AbrirRota").back().args.value(0), "ROUTE/IMPRESSAOAUTOMATICACONFIGURACAO");
    EXPECT_EQ(scalar("select count(*) from sistema_integrado_parametro where sip_empresa_idpk = 30").toInt(),
              0);

    // Back to 10, then a company this device has no id for: no row made, none used.
    empresa.PreencheDadosEmpresaAberta("10", true);
    devices.ids.remove("20");
    // With no device id for 20, no device row is made and the template is not used either, so the
    // settings are empty. Company 20 still has only its template, and the two templates are the
    // only rows with a null device.
    empresa.PreencheDadosEmpresaAberta("20", true);
    EXPECT_EQ(parametros.GetValueByProperty("impressao_automatica.impressora_documentos_padrao"), "");
    EXPECT_EQ(scalar("select count(*) from sistema_integrado_parametro where sip_empresa_idpk = 20").toInt(),
              1);
    EXPECT_EQ(
        scalar("select count(*) from sistema_integrado_parametro where sip_dispositivo_idpk is null").toInt(),
        2);
}

TEST_F(ConfiguracaoEmpresaTest, DeviceRowIsUsedEvenWhenTheTemplateRowIsGone)
{
    zk::TConfiguracaoEmpresa empresa(*db, parametros, devices);
    empresa.PreencheDadosEmpresaAberta("10", true);
    exec("update sistema_integrado_parametro set sip_dados = :d where sip_idpk = -1",
         {{":d", text(settingsWith([](Json& s) {
               s["primeira_abertura"] = "N";
               s["impressao_automatica"]["impressora_documentos_padrao"] = "Epson-device";
           }))}});
    // Deleting both templates leaves only the device row, which PreencherParametros must read on
    // its own.
    exec("delete from sistema_integrado_parametro where sip_dispositivo_idpk is null");
    empresa.PreencherParametros();
    EXPECT_EQ(parametros.GetValueByProperty("impressao_automatica.impressora_documentos_padrao"),
              "Epson-device");
}

TEST_F(ConfiguracaoEmpresaTest, BadCompanyIdIsRefused)
{
    zk::TConfiguracaoEmpresa empresa(*db, parametros, devices);
    // An id that is not a plain number throws std::invalid_argument before anything is stored or
    // shown.
    EXPECT_THROW(empresa.PreencheDadosEmpresaAberta("10) or (1=1", true), std::invalid_argument);
    EXPECT_EQ(empresa.DadosEmpresa().EmpresaIdpk, "");
    EXPECT_TRUE(screens.calls().empty());
}

// Which settings loads are failures: the error log (and through it the
// service) hears only of real ones, never of the start's load that comes
// before any company is open.
struct CasoCarga
{
    const char* name;
    void (*carregar)(zk::TConfiguracaoEmpresa& empresa);
    const char* erro; // the logged message's start; empty: nothing logged
};

void PrintTo(const CasoCarga& c, std::ostream* os)
{
    *os << c.name;
}

// The first two rows load with no company open and must log nothing. The other two pass an id that
// is not a number and a company with no device id, and each must log one message that starts with
// the given text.
const CasoCarga kCargas[] = {
    {"NoCompanyOpenYet", [](zk::TConfiguracaoEmpresa& e) { e.PreencherParametros(); }, ""},
    {"AfterTheOpenCompanyWasForgotten",
     [](zk::TConfiguracaoEmpresa& e) {
         e.PreencheDadosEmpresaAberta("10", true);
         e.EsquecerEmpresaAberta();
         e.PreencherParametros();
     },
     ""},
    {"ACompanyIdThatIsNoId", [](zk::TConfiguracaoEmpresa& e) { e.PreencherParametros("dez"); },
     "Empresa inválida: \"dez\""},
    {"ACompanyWithoutThisDevicesId", [](zk::TConfiguracaoEmpresa& e) { e.PreencherParametros("40"); },
     "Dispositivo desconhecido para a empresa 40"},
};

class CargaParametrosTest : public ConfiguracaoEmpresaTest, public ::testing::WithParamInterface<CasoCarga>
{
protected:
    // The test's sink captures a local list by reference, so it is cleared before the base
    // TearDown, including after an early ASSERT exit.
    void TearDown() override
    {
        zk::setErrorSink({});
        ConfiguracaoEmpresaTest::TearDown();
    }
};

TEST_P(CargaParametrosTest, OnlyARealFailureIsLoggedAndTheSettingsAreLeftEmpty)
{
    QStringList logged;
    zk::setErrorSink([&logged](const QString& m, const QString&, const QString&) { logged << m; });
    zk::TConfiguracaoEmpresa empresa(*db, parametros, devices);
    GetParam().carregar(empresa);
    const QString erro = QString::fromUtf8(GetParam().erro);
    if (erro.isEmpty()) {
        EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
    } else {
        ASSERT_EQ(logged.size(), 1) << logged.join('\n').toStdString();
        EXPECT_TRUE(logged[0].startsWith(erro)) << logged[0].toStdString();
    }
    // Whatever the row, the settings end up empty.
    EXPECT_EQ(parametros.GetValueByProperty("impressao_automatica.impressora_documentos_padrao"), "");
}

INSTANTIATE_TEST_SUITE_P(Inicio, CargaParametrosTest, ::testing::ValuesIn(kCargas), zk::test::RowName{});

// The settings document's storage, on the device's row.
class ParametrosBdTest : public ConfiguracaoEmpresaTest
{
protected:
    // Reads the upload flag of the row with that sip_idpk; 1 means the row waits to be uploaded.
    int sincronizacao(int sip)
    {
        return scalar("select sincronizacao from sistema_integrado_parametro where sip_idpk = :s",
                      {{":s", sip}})
            .toInt();
    }
    // Parses a stored column as JSON, so comparisons ignore how the text is formatted.
    Json stored(int sip, const char* column = "sip_dados")
    {
        return Json::parse(
            scalar(
                QStringLiteral("select %1 from sistema_integrado_parametro where sip_idpk = :s").arg(column),
                {{":s", sip}})
                .toString()
                .toStdString());
    }
    void deviceRow(int sip, const QVariant& dados)
    {
        // Every device row belongs to company 40 and device 540. Its dados_calculados is "antigo",
        // so a test can see whether it was rebuilt.
        exec("insert into sistema_integrado_parametro (sip_idpk, sip_empresa_idpk, "
             "sip_dispositivo_sistema_integrado_idpk, sip_dispositivo_idpk, sip_dados, dados_calculados, "
             "sincronizacao) values (:sip, 40, 77, 540, :dados, 'antigo', 0)",
             {{":sip", sip}, {":dados", dados}});
    }
};

TEST_F(ParametrosBdTest, OlderDocumentGetsTheNewKeyAndIsFlagged)
{
    Json old = TParametros::documentoPadrao();
    // Removing one default key makes the stored document older than the defaults.
    old[0]["configuracoes"][0]["impressao_automatica"]["nota_fiscal"].erase("imprimir_fatura");
    deviceRow(5, text(old));
    parametros.LoadJsonArr(text(old));
    parametros.VerificarAtualizarParametros(*db, "5");
    EXPECT_EQ(sincronizacao(5), 1);
    const Json doc = stored(5);
    const Json& nf = doc[0]["configuracoes"][0]["impressao_automatica"]["nota_fiscal"];
    // The missing key is added at the end of its object, not at its place in the defaults.
    EXPECT_EQ(std::prev(nf.end()).key(), "imprimir_fatura");
    EXPECT_EQ(stored(5, "dados_calculados"), *zk::MontarPropriedades(stored(5)));
    EXPECT_EQ(parametros.GetValueByProperty("impressao_automatica.nota_fiscal.imprimir_fatura"), "N");
}

TEST_F(ParametrosBdTest, CompleteDocumentIsRewrittenButNotFlagged)
{
    const Json doc = settingsWith([](Json& s) {
        s["impressao_automatica"]["nota_fiscal"]["modelo_impressao_padrao"] = "1";
        // A changed value is not reset to its default, and a key absent from the defaults is kept.
        s["chave_extra"] = "fica";
    });
    deviceRow(6, text(doc));
    parametros.LoadJsonArr(text(doc));
    parametros.VerificarAtualizarParametros(*db, "6");
    // Nothing was added, so the row is not flagged, though dados_calculados is still rebuilt from
    // the document.
    EXPECT_EQ(sincronizacao(6), 0);
    EXPECT_EQ(stored(6), doc);
    EXPECT_EQ(stored(6, "dados_calculados"), *zk::MontarPropriedades(doc)); // was "antigo"
    EXPECT_EQ(parametros.GetValueByProperty("impressao_automatica.nota_fiscal.modelo_impressao_padrao"), "1");
    EXPECT_EQ(parametros.GetValueByProperty("chave_extra"), "fica");
}

TEST_F(ParametrosBdTest, UnreadableStoredSettingsAreNeitherSavedBackNorFlagged)
{
    // Three unreadable documents: truncated JSON, an object where an array belongs, and an array
    // holding a 2 MiB string.
    const std::vector<QString> bad = {
        R"([{"type":"group","configuracoes":[{"primeira_abertura":"N")",
        R"({"primeira_abertura":"N"})",
        "[\"" + QString(2 * 1024 * 1024, 'x') + "\"]",
    };
    int sip = 10;
    for (const QString& dados : bad) {
        SCOPED_TRACE(dados.left(40).toStdString());
        deviceRow(sip, dados);
        parametros.LoadJsonArr(dados);
        parametros.VerificarAtualizarParametros(*db, QString::number(sip));
        EXPECT_EQ(sincronizacao(sip), 0);
        EXPECT_EQ(
            scalar("select sip_dados from sistema_integrado_parametro where sip_idpk = :s", {{":s", sip}})
                .toString(),
            dados);
        // This run works with the defaults.
        EXPECT_EQ(parametros.GetValueByProperty("impressao_automatica.tempo_busca_documentos"), "30");
        // Each case uses a new sip_idpk and deletes company 40's rows afterwards, so the cases do
        // not see each other's rows.
        ++sip;
        exec("delete from sistema_integrado_parametro where sip_empresa_idpk = 40");
    }
}

TEST_F(ParametrosBdTest, EmptyRowIsFilledWithTheDefaults)
{
    deviceRow(7, QVariant());
    parametros.LoadJsonArr(QString());
    parametros.VerificarAtualizarParametros(*db, "7");
    // A null sip_dados counts as empty: it is filled with the whole default document and flagged.
    EXPECT_EQ(sincronizacao(7), 1);
    EXPECT_EQ(stored(7), TParametros::documentoPadrao());
}

TEST_F(ParametrosBdTest, ChangeIsReadOnlyAfterItIsSavedAndMovesToTheEnd)
{
    deviceRow(8, text(TParametros::documentoPadrao()));
    parametros.LoadJsonArr(text(TParametros::documentoPadrao()));
    parametros.VerificarAtualizarParametros(*db, "8");
    ASSERT_EQ(sincronizacao(8), 0);

    parametros.UpdateJsonValue("impressao_automatica.tempo_busca_documentos", "45");
    // UpdateJsonValue only stages the change; reads still give 30 until AtualizarParametrosBd
    // saves it.
    EXPECT_EQ(parametros.GetValueByProperty("impressao_automatica.tempo_busca_documentos"), "30");
    EXPECT_TRUE(parametros.AtualizarParametrosBd(*db, "40", "540"));
    EXPECT_EQ(parametros.GetValueByProperty("impressao_automatica.tempo_busca_documentos"), "45");
    EXPECT_EQ(sincronizacao(8), 1);
    const Json doc = stored(8);
    const Json& ia = doc[0]["configuracoes"][0]["impressao_automatica"];
    // The saved key moves to the end of its object, and dados_calculados carries the new value.
    EXPECT_EQ(std::prev(ia.end()).key(), "tempo_busca_documentos");
    EXPECT_EQ(stored(8, "dados_calculados")[0]["impressao_automatica"]["tempo_busca_documentos"], "45");

    // Non-ASCII text is stored as it is, not escaped.
    parametros.UpdateJsonValue("impressao_etiquetas.impressora_etiqueta_padrao",
                               QString::fromUtf8("Impressão Zé"));
    EXPECT_TRUE(parametros.AtualizarParametrosBd(*db, "40", "540"));
    EXPECT_TRUE(scalar("select sip_dados from sistema_integrado_parametro where sip_idpk = 8")
                    .toString()
                    .contains(QString::fromUtf8("Impressão Zé")));
}

TEST_F(ParametrosBdTest, SavingWithoutARowOrWithBadIdsWritesNothing)
{
    deviceRow(9, text(TParametros::documentoPadrao()));
    parametros.LoadJsonArr(text(TParametros::documentoPadrao()));
    parametros.VerificarAtualizarParametros(*db, "9");
    // "999" matches no row, "" names no device, and a company id holding SQL text is refused. Each
    // returns false without setting the flag.
    EXPECT_FALSE(parametros.AtualizarParametrosBd(*db, "40", "999")); // no such row
    EXPECT_FALSE(parametros.AtualizarParametrosBd(*db, "40", ""));
    EXPECT_FALSE(parametros.AtualizarParametrosBd(*db, "40) or (1=1", "540"));
    EXPECT_EQ(sincronizacao(9), 0);
    TParametros vazio;
    // With nothing loaded there is no document to write, so the save returns false and the row
    // keeps the defaults.
    EXPECT_FALSE(vazio.AtualizarParametrosBd(*db, "40", "540")); // nothing loaded: never an empty save
    EXPECT_EQ(stored(9), TParametros::documentoPadrao());
}

} // namespace

namespace {

TEST_F(ParametrosBdTest, ReadersNeverSeeAHalfLoadedDocument)
{
    deviceRow(20, text(TParametros::documentoPadrao()));
    parametros.LoadJsonArr(text(TParametros::documentoPadrao()));
    parametros.VerificarAtualizarParametros(*db, "20");
    std::atomic<bool> stop{false};
    std::atomic<int> empty{0};
    std::vector<std::thread> readers;
    // Three readers poll one value while the main thread reloads the document 100 times. An empty
    // read would mean a reader saw the document between clearing and filling.
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                if (parametros.GetValueByProperty("impressao_automatica.tempo_busca_documentos").isEmpty())
                    ++empty;
            }
        });
    }
    for (int i = 0; i < 100; ++i) {
        parametros.LoadJsonArr(text(TParametros::documentoPadrao()));
        parametros.VerificarAtualizarParametros(*db, "20");
    }
    stop.store(true);
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(empty.load(), 0);
}

TEST_F(ParametrosBdTest, UserChangesAfterUnreadableSettingsAreSavedOnRequest)
{
    deviceRow(21, "nao e json");
    parametros.LoadJsonArr("nao e json");
    parametros.VerificarAtualizarParametros(*db, "21");
    // Unreadable stored text is neither replaced nor flagged when it is loaded.
    ASSERT_EQ(sincronizacao(21), 0);
    // The screens show the defaults; a change the user saves is a new document.
    parametros.UpdateJsonValue("impressao_automatica.impressora_documentos_padrao", "HP");
    // Once the user saves a change, a document built from the defaults is stored and flagged, and
    // the document no longer counts as unreadable.
    EXPECT_TRUE(parametros.AtualizarParametrosBd(*db, "40", "540"));
    EXPECT_EQ(sincronizacao(21), 1);
    EXPECT_EQ(zk::ObterValorJsonTexto(stored(21)[0]["configuracoes"][0],
                                      "impressao_automatica.impressora_documentos_padrao"),
              "HP");
    EXPECT_FALSE(parametros.documentoIlegivel());
}

} // namespace
