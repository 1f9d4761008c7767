// Templates both ways: download, upload of created and changed rows, the
// device's deletions, the preview picture, and the bad files and answers.
#include "core/base/base64.h"
#include "core/session/cachearquivos.h"
#include "sync/relatorioempresa.h"
#include "upload_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <thread>

namespace zk::test {
namespace {

const QByteArray kModelo = "<?xml version=\"1.0\"?><TfrxReport><TfrxReportPage/></TfrxReport>";
const QByteArray kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";

// Fixture for the template client. The using-declarations make these base members public so the
// BadCase lambdas, which only get a RelatorioEmpresaTest&, can reach cloud, path, arquivo, urlFake
// and the Modelo type.
class RelatorioEmpresaTest : public UploadFixture
{
public:
    // for the preparations of the table rows
    using SyncFixture::cloud;
    using TempDataRoot::path;
    using UploadFixture::arquivo;
    using UploadFixture::Modelo;
    using UploadFixture::urlFake;

protected:
    // Order matters: the base fixture comes up first, then login gives the hub a token, then the
    // client is fetched. Because the SetUp login comes before each test's clearLog, a test sees
    // Login/Logar requests only from re-logins.
    void SetUp() override
    {
        UploadFixture::SetUp();
        login();
        client = &hub->client<sync::TRelatorioEmpresa>();
    }
    // A changed known template whose file the device edited.
    Modelo alterado(qint64 id)
    {
        Modelo m;
        m.idpk = id;
        m.caminhoUrl = urlFake("ree_" + std::to_string(id) + ".fr3");
        m.personalizado = arquivo(QStringLiteral("custom/%1.fr3").arg(id), kModelo);
        return m;
    }
    // A template made on this device. Callers pass negative ids, so -id names the file: criado(-3)
    // writes custom/novo3.fr3. The address is that same local file, since the service has no copy
    // yet.
    Modelo criado(qint64 id)
    {
        Modelo m;
        m.idpk = id;
        m.personalizado = arquivo(QStringLiteral("custom/novo%1.fr3").arg(-id), kModelo);
        m.caminhoUrl = m.personalizado;
        return m;
    }
    // The request body is JSON; keysOf and field lookups read it through this.
    Json bodyOf(const fake::LoggedRequest& r) { return Json::parse(r.body); }

    // Set in SetUp and owned by the hub; null before SetUp runs.
    sync::TRelatorioEmpresa* client = nullptr;
};

// --- row states x answers ------------------------------------------------------

enum class Linha
{
    Criada,
    Alterada,
    Excluida
};
enum class Resposta
{
    Sucesso,
    ErroComMensagem,
    ErroSemMensagem,
    // The first attempt gets a 401; the attempt after the re-login goes through.
    NaoAutorizadoDepoisSucesso,
    // A 401 whose re-login is refused, so the run ends without a token.
    TokenPerdido
};

// One row state paired with one service answer; name becomes the test's name.
struct EstadoResposta
{
    const char* name;
    Linha linha;
    Resposta resposta;
};

class RowStateTest : public RelatorioEmpresaTest, public ::testing::WithParamInterface<EstadoResposta>
{
};

TEST_P(RowStateTest, EndsWithTheIdsFlagsMessageAndRequestsOfTheAnswer)
{
    const EstadoResposta c = GetParam();
    // Created rows use a local negative id. Changed and deleted rows use 5, which
    // modeloNoServico(5) makes known to the service.
    const qint64 id = c.linha == Linha::Criada ? -3 : 5;
    modeloNoServico(5);
    // A deleted row is a changed one marked excluido = "S".
    Modelo m = c.linha == Linha::Criada ? criado(id) : alterado(id);
    if (c.linha == Linha::Excluida)
        m.excluido = QStringLiteral("S");
    addModelo(m);

    // Each answer is set up as faults on the template endpoint; Sucesso leaves the fake service's
    // normal answer.
    switch (c.resposta) {
    case Resposta::Sucesso:
        break;
    case Resposta::ErroComMensagem:
        cloud.addFault("Relatorio/Modelo",
                       fake::Fault::answer(R"({"status":"erro","mensagem":"Modelo recusado"})"));
        break;
    case Resposta::ErroSemMensagem:
        cloud.addFault("Relatorio/Modelo", fake::Fault::answer(R"({"status":"erro"})"));
        break;
    case Resposta::NaoAutorizadoDepoisSucesso:
        cloud.addFault("Relatorio/Modelo", fake::Fault::unauthorized());
        break;
    case Resposta::TokenPerdido:
        // Both faults together: the upload gets a 401 and the re-login meets the refusal.
        cloud.addFault("Relatorio/Modelo", fake::Fault::unauthorized());
        cloud.addFault("Login/Logar",
                       fake::Fault::answer(R"({"status":"erro","mensagem":"Senha alterada"})"));
        break;
    }
    // Drops the requests made while preparing, so the counts below see only the run.
    cloud.clearLog();

    // Deleted rows are handled only by Delete; all others go through PostPut.
    const sync::RunResult r = c.linha == Linha::Excluida ? client->Delete() : client->PostPut();

    // Only plain success and a 401 followed by a good retry confirm the row.
    const bool confirmado =
        c.resposta == Resposta::Sucesso || c.resposta == Resposta::NaoAutorizadoDepoisSucesso;
    EXPECT_EQ(static_cast<bool>(r), confirmado) << qPrintable(r.reason);
    // The 401 case sends the upload twice, the refused try and the retry; every other answer sends
    // it once.
    const size_t esperados = c.resposta == Resposta::NaoAutorizadoDepoisSucesso ? 2u : 1u;
    EXPECT_EQ(requestsTo("Relatorio/Modelo").size(), esperados);
    const bool relogin =
        c.resposta == Resposta::NaoAutorizadoDepoisSucesso || c.resposta == Resposta::TokenPerdido;
    EXPECT_EQ(requestsTo("Login/Logar").size(), relogin ? 1u : 0u);
    // Only a refused re-login leaves the token empty; a successful one restores it.
    EXPECT_EQ(hub->Token().isEmpty(), c.resposta == Resposta::TokenPerdido);

    if (confirmado) {
        if (c.linha == Linha::Excluida) {
            EXPECT_FALSE(estado(id));
        } else if (c.linha == Linha::Criada) {
            EXPECT_FALSE(estado(id));
            const qint64 novo =
                scalar(QStringLiteral("select max(ree_idpk) from relatorio_empresa")).toLongLong();
            EXPECT_GT(novo, 5);
            ASSERT_TRUE(estado(novo));
            EXPECT_EQ(estado(novo)->sincronizacao, 0);
            // the custom file stays until a download of that template
            EXPECT_EQ(estado(novo)->personalizado, m.personalizado);
        } else {
            ASSERT_TRUE(estado(id));
            EXPECT_EQ(estado(id)->sincronizacao, 0);
        }
        return;
    }
    // Every unconfirmed row stays flagged with sincronizacao 1. erro holds the service's text only
    // when the answer carried one, so it is empty both for an error without a message and for the
    // lost token.
    ASSERT_TRUE(estado(id));
    EXPECT_EQ(estado(id)->sincronizacao, 1);
    EXPECT_EQ(estado(id)->erro,
              c.resposta == Resposta::ErroComMensagem ? QStringLiteral("Modelo recusado") : QString());
}

// Fifteen cases, each of the three row states against each of the five answers.
INSTANTIATE_TEST_SUITE_P(
    Templates, RowStateTest,
    ::testing::Values(
        EstadoResposta{"CreatedSuccess", Linha::Criada, Resposta::Sucesso},
        EstadoResposta{"CreatedRefusedWithMessage", Linha::Criada, Resposta::ErroComMensagem},
        EstadoResposta{"CreatedRefusedWithoutMessage", Linha::Criada, Resposta::ErroSemMensagem},
        EstadoResposta{"Created401ThenSuccess", Linha::Criada, Resposta::NaoAutorizadoDepoisSucesso},
        EstadoResposta{"CreatedTokenLost", Linha::Criada, Resposta::TokenPerdido},
        EstadoResposta{"ChangedSuccess", Linha::Alterada, Resposta::Sucesso},
        EstadoResposta{"ChangedRefusedWithMessage", Linha::Alterada, Resposta::ErroComMensagem},
        EstadoResposta{"ChangedRefusedWithoutMessage", Linha::Alterada, Resposta::ErroSemMensagem},
        EstadoResposta{"Changed401ThenSuccess", Linha::Alterada, Resposta::NaoAutorizadoDepoisSucesso},
        EstadoResposta{"ChangedTokenLost", Linha::Alterada, Resposta::TokenPerdido},
        EstadoResposta{"DeletedSuccess", Linha::Excluida, Resposta::Sucesso},
        EstadoResposta{"DeletedRefusedWithMessage", Linha::Excluida, Resposta::ErroComMensagem},
        EstadoResposta{"DeletedRefusedWithoutMessage", Linha::Excluida, Resposta::ErroSemMensagem},
        EstadoResposta{"Deleted401ThenSuccess", Linha::Excluida, Resposta::NaoAutorizadoDepoisSucesso},
        EstadoResposta{"DeletedTokenLost", Linha::Excluida, Resposta::TokenPerdido}),
    [](const auto& info) { return std::string(info.param.name); });

// --- upload ----------------------------------------------------------------------

TEST_F(RelatorioEmpresaTest, UploadBodyCarriesTheRowThePreviewAndTheFileInOrder)
{
    // The preview lives on the fake service, and the row's imagemUrl points to it.
    cloud.putFile("previa.svg", kSvg.toStdString());
    Modelo m = criado(-1);
    m.imagemUrl = urlFake("previa.svg");
    addModelo(m);

    ASSERT_TRUE(client->PostPut());

    const auto posts = requestsTo("Relatorio/Modelo");
    ASSERT_EQ(posts.size(), 1u);
    const auto& post = posts.front();
    EXPECT_EQ(post.method, "POST");
    // The query carries nothing but the company id; the POST sends no Accept header.
    EXPECT_EQ(post.rawQuery, "empresa_idpk=10");
    EXPECT_TRUE(post.header("Authorization").value_or("").starts_with("Bearer "));
    EXPECT_FALSE(post.header("Accept"));
    const Json body = bodyOf(post);
    // Key order is checked exactly: first the row's fields, then the preview's name and base64,
    // then the template's name and base64.
    EXPECT_EQ(keysOf(body),
              (std::vector<std::string>{"ree_descricao", "ree_observacao", "ree_editavel", "ree_tipo_padrao",
                                        "ree_tipo", "imagem_nome", "imagem_base64", "relatorio_nome",
                                        "relatorio_base64"}));
    // The names sent are etiqueta.svg and etiqueta.fr3, not the local file names previa.svg and
    // novo1.fr3.
    EXPECT_EQ(body["imagem_nome"], "etiqueta.svg");
    EXPECT_EQ(body["relatorio_nome"], "etiqueta.fr3");
    EXPECT_EQ(body["ree_tipo"], "BOBINA_60X40");
    // Base64 in 76-character lines, decoding to the files
    const std::string relatorio = body["relatorio_base64"];
    // The CRLF line breaks are stripped before decoding; what is left must be the template's bytes
    // unchanged.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(relatorio).replace("\r\n", "")), kModelo);
    // After the upload the only row carries the service's id, and the fake service has stored both
    // files under ree_<id>.
    const qint64 novo = scalar(QStringLiteral("select ree_idpk from relatorio_empresa")).toLongLong();
    EXPECT_EQ(cloud.file("ree_" + std::to_string(novo) + ".svg"), kSvg.toStdString());
    EXPECT_EQ(cloud.file("ree_" + std::to_string(novo) + ".fr3"), kModelo.toStdString());
    // the preview stays cached for the next upload
    EXPECT_TRUE(QFileInfo::exists(CacheArquivos::pastaSvgEtiquetas() + QStringLiteral("previa.svg")));
}

// Only the first request meets the single queued fault. The run reports failure, yet row 6 is
// still sent and confirmed, making two requests.
TEST_F(RelatorioEmpresaTest, WithTheFirstOfTwoRowsRefusedTheSecondStillGoes)
{
    modeloNoServico(5);
    modeloNoServico(6);
    addModelo(alterado(5));
    addModelo(alterado(6));
    cloud.addFault("Relatorio/Modelo",
                   fake::Fault::answer(R"({"status":"erro","mensagem":"Nome repetido"})"));

    EXPECT_FALSE(client->PostPut());

    EXPECT_EQ(estado(5)->erro, QStringLiteral("Nome repetido"));
    EXPECT_EQ(estado(5)->sincronizacao, 1);
    EXPECT_EQ(estado(6)->sincronizacao, 0);
    EXPECT_EQ(requestsTo("Relatorio/Modelo").size(), 2u);
}

// PostPut skips a row marked deleted and still succeeds. Delete then sends DELETE to the id in the
// path and removes the local row.
TEST_F(RelatorioEmpresaTest, DeletedRowIsNeverUploadedOnlyDeleted)
{
    modeloNoServico(5);
    Modelo m = alterado(5);
    m.excluido = QStringLiteral("S");
    addModelo(m);

    EXPECT_TRUE(client->PostPut());
    EXPECT_TRUE(requestsTo("Relatorio/Modelo").empty());
    EXPECT_TRUE(client->Delete());
    const auto reqs = requestsTo("Relatorio/Modelo");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "DELETE");
    EXPECT_EQ(reqs[0].path, "/api/v1/Relatorio/Modelo/5");
    EXPECT_FALSE(estado(5));
}

// A row that never reached the service has only a negative id, so Delete drops it locally without
// any request.
TEST_F(RelatorioEmpresaTest, RowCreatedHereAndDeletedBeforeItsUploadGoesWithoutAsking)
{
    Modelo m = criado(-4);
    m.excluido = QStringLiteral("S");
    addModelo(m);

    EXPECT_TRUE(client->Delete());
    EXPECT_FALSE(estado(-4));
    EXPECT_TRUE(requestsTo("Relatorio/Modelo").empty());
}

TEST_F(RelatorioEmpresaTest, FileSavedAgainWhileItsUploadTravelledStillWaits)
{
    Modelo m = criado(-2);
    addModelo(m);
    // The stall holds the POST at the fake service until releaseStalls, leaving a window in which
    // to edit the file.
    cloud.addFault("Relatorio/Modelo", fake::Fault::stall());

    // The upload runs on its own thread so the file can change while its request is held.
    std::thread upload([this] { EXPECT_TRUE(client->PostPut()); });
    // Waits until one request is being held, so the edit below surely comes after the file was
    // read.
    EXPECT_TRUE(cloud.waitForStalled(1)); // the upload is on its way
    {
        QFile f(m.personalizado);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("<!-- editado -->");
        f.close();
        f.open(QIODevice::ReadWrite); // a distinct time even on a coarse file system
        // Pushes the modification time 5 seconds ahead, so the change shows even where file times
        // are coarse.
        f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    }
    cloud.releaseStalls();
    upload.join();

    // The upload was accepted and the row took the service's id. It stays pending because its file
    // changed after being sent.
    const qint64 novo = scalar(QStringLiteral("select ree_idpk from relatorio_empresa")).toLongLong();
    EXPECT_GT(novo, 0); // it has the service's id
    EXPECT_EQ(estado(novo)->sincronizacao, 1);
}

TEST_F(RelatorioEmpresaTest, OnlyTheNamedRowGoesWhenOneIsGiven)
{
    modeloNoServico(5);
    modeloNoServico(6);
    addModelo(alterado(5));
    addModelo(alterado(6));

    // Given an id, PostPut sends only that row; row 5 stays pending.
    EXPECT_TRUE(client->PostPut(QStringLiteral("6")));
    EXPECT_EQ(estado(5)->sincronizacao, 1);
    EXPECT_EQ(estado(6)->sincronizacao, 0);
    // An argument that is not a plain id makes the call fail, and row 5 is still not sent.
    EXPECT_FALSE(client->PostPut(QStringLiteral("6) or (1=1")));
    EXPECT_EQ(estado(5)->sincronizacao, 1);
}

// Without a custom copy, the client downloads the service's file, sends it back, and keeps it in
// the reports cache.
TEST_F(RelatorioEmpresaTest, KnownTemplateWithoutACustomCopySendsTheCachedServiceFile)
{
    modeloNoServico(5);
    cloud.putFile("ree_5.fr3", kModelo.toStdString());
    Modelo m = alterado(5);
    m.personalizado.clear();
    addModelo(m);

    EXPECT_TRUE(client->PostPut());
    const auto puts = requestsTo("Relatorio/Modelo");
    ASSERT_EQ(puts.size(), 1u);
    const std::string sent = bodyOf(puts[0])["relatorio_base64"];
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(sent).replace("\r\n", "")), kModelo);
    EXPECT_TRUE(QFileInfo::exists(CacheArquivos::pastaRelatorios() + QStringLiteral("ree_5.fr3")));
}

TEST_F(RelatorioEmpresaTest, TemplateUploadedFromHereIsSentAgainFromItsOwnFile)
{
    // After its first upload the row keeps its local file as the address: a
    // new edit must send that file, not look for it in the download cache.
    Modelo m = criado(-2);
    addModelo(m);
    ASSERT_TRUE(client->PostPut());
    // The row now has the service's id; marking it changed again sets up a second upload.
    const qint64 novo = scalar(QStringLiteral("select ree_idpk from relatorio_empresa")).toLongLong();
    exec(QStringLiteral("update relatorio_empresa set sincronizacao = 1 where ree_idpk = :id"),
         {{QStringLiteral("id"), novo}});
    cloud.clearLog();

    // The second upload is a PUT because the row now has a service id, and it is confirmed.
    EXPECT_TRUE(client->PostPut());
    const auto puts = requestsTo("Relatorio/Modelo");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].method, "PUT");
    EXPECT_EQ(estado(novo)->sincronizacao, 0);
}

// --- bad files, addresses and answers -------------------------------------------

struct BadCase
{
    // Each case breaks the created row -1 or the fake service before the rows are stored.
    const char* name;
    std::function<void(RelatorioEmpresaTest&, RelatorioEmpresaTest::Modelo&)> prepare;
    bool messageKept; // the refusal text is stored on the row
};

class BadInputTest : public RelatorioEmpresaTest, public ::testing::WithParamInterface<BadCase>
{
};

// One bad created row sits beside a good changed row 9. The bad one must stay flagged while row 9
// is still confirmed.
TEST_P(BadInputTest, RowStaysFlaggedAndTheNextRowStillGoes)
{
    const BadCase& c = GetParam();
    modeloNoServico(5);
    modeloNoServico(9);
    Modelo ruim = criado(-1);
    c.prepare(*this, ruim);
    addModelo(ruim);
    addModelo(alterado(9));

    EXPECT_FALSE(client->PostPut());

    ASSERT_TRUE(estado(ruim.idpk));
    EXPECT_EQ(estado(ruim.idpk)->sincronizacao, 1);
    EXPECT_EQ(estado(ruim.idpk)->erro.isEmpty(), !c.messageKept) << qPrintable(estado(ruim.idpk)->erro);
    EXPECT_EQ(estado(9)->sincronizacao, 0);
    // No file named by the relative address appears under the test's root.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x.fr3"))));
}

INSTANTIATE_TEST_SUITE_P(
    Templates, BadInputTest,
    ::testing::Values(
        BadCase{"CustomFileMissing",
                [](RelatorioEmpresaTest&, RelatorioEmpresaTest::Modelo& m) {
                    m.personalizado = "/nao/existe.fr3";
                },
                true},
        BadCase{"CustomFileIsAFolder",
                [](RelatorioEmpresaTest& t, RelatorioEmpresaTest::Modelo& m) {
                    m.personalizado = t.path("custom");
                },
                true},
        BadCase{"CustomFileTooLarge",
                [](RelatorioEmpresaTest& t, RelatorioEmpresaTest::Modelo& m) {
                    m.personalizado = t.arquivo(QStringLiteral("custom/grande.fr3"), "x");
                    QFile f(m.personalizado);
                    // 50 MiB, which the upload refuses to read.
                    ASSERT_TRUE(f.resize(50LL * 1024 * 1024));
                },
                true},
        BadCase{"KnownTemplateAddressIsAFileUrl",
                [](RelatorioEmpresaTest& t, RelatorioEmpresaTest::Modelo& m) {
                    t.arquivo(QStringLiteral("segredo.fr3"), "segredo");
                    m.idpk = 5;
                    m.personalizado.clear();
                    m.caminhoUrl = QStringLiteral("file://") + t.path(QStringLiteral("segredo.fr3"));
                },
                true},
        BadCase{"KnownTemplateAddressIsRelative",
                [](RelatorioEmpresaTest&, RelatorioEmpresaTest::Modelo& m) {
                    m.idpk = 5;
                    m.personalizado.clear();
                    m.caminhoUrl = QStringLiteral("../../x.fr3");
                },
                true},
        BadCase{"KnownTemplateFileCannotBeDownloaded",
                [](RelatorioEmpresaTest& t, RelatorioEmpresaTest::Modelo& m) {
                    m.idpk = 5;
                    m.personalizado.clear();
                    // The service has no such file. The row stays flagged, but without a stored
                    // message.
                    m.caminhoUrl = t.urlFake("nao_existe.fr3");
                },
                false},
        BadCase{"AnswerIdIsNotANumber",
                [](RelatorioEmpresaTest& t, RelatorioEmpresaTest::Modelo&) {
                    // onlyFor("POST") confines the fault to the created row's upload; row 9's PUT
                    // is answered normally.
                    t.cloud.addFault(
                        "Relatorio/Modelo",
                        fake::Fault::answer(R"({"status":"sucesso","ree_idpk":"abc"})").onlyFor("POST"));
                },
                true},
        BadCase{"AnswerIdIsZero",
                [](RelatorioEmpresaTest& t, RelatorioEmpresaTest::Modelo&) {
                    t.cloud.addFault(
                        "Relatorio/Modelo",
                        fake::Fault::answer(R"({"status":"sucesso","ree_idpk":0})").onlyFor("POST"));
                },
                true},
        BadCase{"AnswerIdIsAlreadyUsedHere",
                [](RelatorioEmpresaTest& t, RelatorioEmpresaTest::Modelo&) {
                    // The service answers with an id that row 9 already holds locally.
                    t.cloud.addFault(
                        "Relatorio/Modelo",
                        fake::Fault::answer(R"({"status":"sucesso","ree_idpk":9})").onlyFor("POST"));
                },
                true},
        BadCase{"ConnectionDroppedAfterThePost",
                [](RelatorioEmpresaTest& t, RelatorioEmpresaTest::Modelo&) {
                    // Two dropped connections on the POST. The row stays flagged with no stored
                    // message.
                    t.cloud.addFault("Relatorio/Modelo",
                                     fake::Fault::closeConnection().times(2).onlyFor("POST"));
                },
                false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- download ---------------------------------------------------------------------

TEST_F(RelatorioEmpresaTest, DownloadReplacesALocalRowAndClearsTheDeviceColumns)
{
    Modelo m = alterado(5);
    // A message left from an earlier refusal, which the download must clear.
    m.erro = QStringLiteral("recusado antes");
    addModelo(m);
    modeloNoServico(5);
    modeloNoServico(6);

    // The download replaces local row 5 with the service's version and adds row 6.
    EXPECT_TRUE(client->Get());

    ASSERT_TRUE(estado(5));
    EXPECT_EQ(estado(5)->sincronizacao, 0);
    EXPECT_TRUE(estado(5)->erro.isEmpty());
    EXPECT_TRUE(estado(5)->personalizado.isEmpty());
    EXPECT_EQ(estado(5)->excluido, QStringLiteral("N"));
    ASSERT_TRUE(estado(6));
    const auto gets = requestsTo("Relatorio/Modelo");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].param("empresa_idpk"), "10");
    // This is the first download, so the date sent is 30-12-1899 00:00:00.
    EXPECT_EQ(gets[0].param("ultima_alteracao"), "30-12-1899 00:00:00");
    EXPECT_EQ(gets[0].header("Accept-Charset").value_or(""), "utf-8");
}

TEST_F(RelatorioEmpresaTest, DownloadEndsIncompleteOnARefusalAndSkipsABadRecord)
{
    // A refusal with a message ends the download as failed and keeps the message in the reason.
    cloud.addFault("Relatorio/Modelo", fake::Fault::answer(R"({"status":"erro","mensagem":"Sem acesso"})"));
    const sync::RunResult refused = client->Get();
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.reason.contains(QStringLiteral("Sem acesso")));

    // The first record's id is not a number, so it is skipped. The second is stored, and the
    // download still succeeds.
    cloud.addFault("Relatorio/Modelo", fake::Fault::answer(R"({"status":"sucesso","registros":[
        {"ree_idpk":"1) or (1=1","ree_descricao":"x","ree_tipo":"E","ree_caminho_url":"u"},
        {"ree_idpk":8,"ree_descricao":"Boa","ree_tipo":"E","ree_caminho_url":"u"}]})"));
    EXPECT_TRUE(client->Get());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from relatorio_empresa")).toInt(), 1);
    EXPECT_TRUE(estado(8));
}

// --- preview picture ---------------------------------------------------------------

TEST_F(RelatorioEmpresaTest, PreviewIsEmptyForABlankOrRefusedAddressAndAnUnreadableCopyIsRemoved)
{
    // A blank address yields an empty preview.
    EXPECT_TRUE(client->ImagemEtiquetaBase64(QStringLiteral("  ")).isEmpty());
    arquivo(QStringLiteral("segredo.svg"), kSvg);
    EXPECT_TRUE(client->ImagemEtiquetaBase64(QStringLiteral("file://") + path(QStringLiteral("segredo.svg")))
                    .isEmpty());
    EXPECT_FALSE(QFileInfo::exists(CacheArquivos::pastaSvgEtiquetas() + QStringLiteral("segredo.svg")));

    // A cached picture one byte over kMaxPictureBytes is not used: the result is empty and the
    // cached copy is deleted.
    const QString grande = arquivo(QStringLiteral("SvgEtiquetas/grande.svg"), "x");
    QFile(grande).resize(CacheArquivos::kMaxPictureBytes + 1);
    EXPECT_TRUE(client->ImagemEtiquetaBase64(urlFake("grande.svg")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(grande));

    // A picture already cached under the address's last path segment is read from the cache; the
    // https address is never fetched.
    arquivo(QStringLiteral("SvgEtiquetas/ok.svg"), kSvg);
    EXPECT_EQ(client->ImagemEtiquetaBase64(QStringLiteral("https://cdn.example/a/ok.svg")),
              StreamParaBase64(kSvg)); // cached: no request
}

} // namespace
} // namespace zk::test
