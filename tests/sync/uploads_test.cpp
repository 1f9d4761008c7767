// Every upload against the statuses and redirects that the service, or what
// stands between it and the device, may answer: only a 2xx answer that says
// "sucesso" takes a row off the pending list, and a redirect is followed only
// when it sends the same method and body on, to the service itself.
#include "core/base/clock.h"
#include "core/session/parametros.h"
#include "support/named_rows.h"
#include "sync/erro.h"
#include "sync/interno.h"
#include "sync/relatorioempresa.h"
#include "sync/sistemaintegrado.h"
#include "upload_fixture.h"

#include <ostream>

namespace zk::test {
namespace {

enum class Envio
{
    RegistroDeErro,
    ModeloCriado,
    ModeloAlterado,
    ModeloExcluido,
    Parametros,
    Arquivo,
};

struct UploadKind
{
    const char* name;
    Envio envio;
    const char* route;
    const char* method;
};

const UploadKind kUploadKinds[] = {
    {"ErrorLog", Envio::RegistroDeErro, "Interno/Erro", "POST"},
    {"TemplateCreated", Envio::ModeloCriado, "Relatorio/Modelo", "POST"},
    {"TemplateChanged", Envio::ModeloAlterado, "Relatorio/Modelo", "PUT"},
    {"TemplateDeleted", Envio::ModeloExcluido, "Relatorio/Modelo", "DELETE"},
    {"Settings", Envio::Parametros, "SistemaIntegrado/Parametro", "POST"},
    {"File", Envio::Arquivo, "Interno/ArquivoGerarUrl", "POST"},
};

// Where a redirect of these rows leads: a route that answers every verb.
const char* const kDesvio = "Desvio/Destino";
// What a success looks like to each kind of upload, all in one body.
const char* const kSucesso =
    R"({"status":"sucesso","mensagem":"","ree_idpk":900,"sip_idpk":900,"url":"http://127.0.0.1:9/f/a.txt"})";

struct ServiceAnswer
{
    enum class Kind
    {
        TheServicesOwn, // the fake's normal answer
        SuccessBody,    // kSucesso under `status`
        Redirect,       // `status` to kDesvio, which answers kSucesso under `targetStatus`
    };
    const char* name;
    Kind kind;
    int status;
    bool taken;
    int targetStatus = 200;
};

const ServiceAnswer kServiceAnswers[] = {
    {"Ok200", ServiceAnswer::Kind::TheServicesOwn, 200, true},
    {"Created201", ServiceAnswer::Kind::SuccessBody, 201, true},
    // Nothing comes with it, so nothing says the service took the row.
    {"NoContent204", ServiceAnswer::Kind::SuccessBody, 204, false},
    {"Found302", ServiceAnswer::Kind::Redirect, 302, false},
    {"SeeOther303", ServiceAnswer::Kind::Redirect, 303, false},
    {"Temporary307", ServiceAnswer::Kind::Redirect, 307, true},
    {"Permanent308", ServiceAnswer::Kind::Redirect, 308, true},
    {"Temporary307ToAFailure", ServiceAnswer::Kind::Redirect, 307, false, 500},
    {"TooManyRequests429", ServiceAnswer::Kind::SuccessBody, 429, false},
    {"ServerError500", ServiceAnswer::Kind::SuccessBody, 500, false},
    {"Unavailable503", ServiceAnswer::Kind::SuccessBody, 503, false},
};

struct UploadStatusCase
{
    std::string name;
    UploadKind upload;
    ServiceAnswer answer;
};
void PrintTo(const UploadStatusCase& c, std::ostream* os)
{
    *os << c.upload.method << " " << c.upload.route << " answered " << c.answer.status;
}

std::vector<UploadStatusCase> uploadCases()
{
    std::vector<UploadStatusCase> cases;
    for (const UploadKind& upload : kUploadKinds)
        for (const ServiceAnswer& answer : kServiceAnswers)
            cases.push_back({std::string(upload.name) + "_" + answer.name, upload, answer});
    return cases;
}

// Each kind of upload, signed in: its pending row (or file), the upload
// itself and whether it still waits.
class EnvioFixture : public UploadFixture
{
protected:
    void SetUp() override
    {
        UploadFixture::SetUp();
        login();
    }

    // The row (or file) waiting for its upload.
    void prepare(Envio envio)
    {
        const QByteArray modelo = "<?xml version=\"1.0\"?><TfrxReport><TfrxReportPage/></TfrxReport>";
        Modelo m;
        switch (envio) {
        case Envio::RegistroDeErro:
            hub->ConexaoWeb().execute(
                QStringLiteral("insert into erro (sincronizacao, err_idpk, err_origem, err_conteudo, "
                               "err_ultima_alteracao) values (1, -1, 99, :c, :q)"),
                {{QStringLiteral("c"), QStringLiteral(R"({"funcao":"Imprimir","erro":"falhou"})")},
                 {QStringLiteral("q"), Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}});
            return;
        case Envio::ModeloCriado:
            m.idpk = -3;
            m.personalizado = arquivo(QStringLiteral("custom/novo3.fr3"), modelo);
            m.caminhoUrl = m.personalizado;
            addModelo(m);
            return;
        case Envio::ModeloAlterado:
        case Envio::ModeloExcluido:
            modeloNoServico(5);
            m.idpk = 5;
            m.caminhoUrl = urlFake("ree_5.fr3");
            m.personalizado = arquivo(QStringLiteral("custom/5.fr3"), modelo);
            if (envio == Envio::ModeloExcluido)
                m.excluido = QStringLiteral("S");
            addModelo(m);
            return;
        case Envio::Parametros:
            addParametros(-1, hub->GetDispositivoIdpk(QStringLiteral("10")).toLongLong(),
                          QStringLiteral(R"([{"type":"group","configuracoes":[{"impressao_automatica":)"
                                         R"({"tempo_busca_documentos":"5"}}]}])"),
                          1);
            return;
        case Envio::Arquivo:
            arquivo(QStringLiteral("etiqueta.txt"), "abc");
            return;
        }
    }

    // Whether the service took the upload, as the client reports it (the
    // file upload gives only its address, so no reason comes with it).
    sync::RunResult upload(Envio envio)
    {
        switch (envio) {
        case Envio::RegistroDeErro:
            return hub->Erro().Post();
        case Envio::ModeloCriado:
        case Envio::ModeloAlterado:
            return hub->client<sync::TRelatorioEmpresa>().PostPut();
        case Envio::ModeloExcluido:
            return hub->client<sync::TRelatorioEmpresa>().Delete();
        case Envio::Parametros:
            return hub->client<sync::TSistemaIntegrado>().PostParametro();
        case Envio::Arquivo:
            address = hub->Interno().ArquivoGerarUrl(path(QStringLiteral("etiqueta.txt")),
                                                     QStringLiteral("etiquetas"));
            return address.isEmpty() ? sync::RunResult::incomplete(QString()) : sync::RunResult::done();
        }
        return sync::RunResult::incomplete(QString());
    }

    // Whether the upload still waits to be sent.
    bool pending(Envio envio)
    {
        switch (envio) {
        case Envio::RegistroDeErro:
            return hub->ConexaoWeb()
                       .scalar(QStringLiteral("select count(*) from erro where sincronizacao = 1"))
                       .toInt() > 0;
        case Envio::ModeloCriado:
        case Envio::ModeloAlterado:
        case Envio::ModeloExcluido:
            return scalar(QStringLiteral("select count(*) from relatorio_empresa where sincronizacao = 1"))
                       .toInt() > 0;
        case Envio::Parametros:
            return scalar(QStringLiteral(
                              "select count(*) from sistema_integrado_parametro where sincronizacao = 1"))
                       .toInt() > 0;
        case Envio::Arquivo:
            return address.isEmpty();
        }
        return true;
    }

    QString address;
    ScopedClock clock_{Clock::now()}; // the error log's day stays today
};

class UploadStatusTable : public EnvioFixture, public ::testing::WithParamInterface<UploadStatusCase>
{
};

TEST_P(UploadStatusTable, OnlyA2xxSuccessTakesTheUploadAndOnly307Or308AreFollowed)
{
    const UploadStatusCase& c = GetParam();
    prepare(c.upload.envio);
    switch (c.answer.kind) {
    case ServiceAnswer::Kind::TheServicesOwn:
        break;
    case ServiceAnswer::Kind::SuccessBody:
        cloud.addFault(c.upload.route, fake::Fault::answer(kSucesso, c.answer.status));
        break;
    case ServiceAnswer::Kind::Redirect:
        cloud.addFault(c.upload.route, fake::Fault::redirect(c.answer.status, kDesvio, kSucesso));
        cloud.addFault(kDesvio, fake::Fault::answer(kSucesso, c.answer.targetStatus).always());
        break;
    }
    cloud.clearLog();

    EXPECT_EQ(static_cast<bool>(upload(c.upload.envio)), c.answer.taken);
    EXPECT_EQ(pending(c.upload.envio), !c.answer.taken);

    // Sent once, never again as another verb, and no new login for it.
    const auto sent = requestsTo(c.upload.route);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, c.upload.method);
    EXPECT_TRUE(requestsTo("Login/Logar").empty());
    const auto resent = requestsTo(kDesvio);
    const bool followed =
        c.answer.kind == ServiceAnswer::Kind::Redirect && (c.answer.status == 307 || c.answer.status == 308);
    if (!followed) {
        EXPECT_TRUE(resent.empty()) << resent.front().method;
        return;
    }
    ASSERT_EQ(resent.size(), 1u);
    EXPECT_EQ(resent[0].method, sent[0].method);
    EXPECT_EQ(resent[0].rawQuery, sent[0].rawQuery);
    EXPECT_EQ(resent[0].body, sent[0].body);
    EXPECT_EQ(resent[0].header("Authorization"), sent[0].header("Authorization"));
}

INSTANTIATE_TEST_SUITE_P(Uploads, UploadStatusTable, ::testing::ValuesIn(uploadCases()), RowName{});

// --- redirects that would take an upload away from the service ----------------

struct RedirectCase
{
    enum class Destino
    {
        OtherOrigin,    // a full address of another service
        SchemeRelative, // "//host:port/...": another service, the request's scheme
        SameOrigin,     // a full address of the service itself
        Loop,           // the service's own route, for ever
        FullWidthHost,  // the service's address with its host in full-width digits
        Credentials,    // the service's address with "user:password@"
    };
    const char* name;
    UploadKind upload;
    int status;
    Destino destino;
    bool taken;
    const char* reason; // what the client's reason names (kinds that give one)
};
void PrintTo(const RedirectCase& c, std::ostream* os)
{
    *os << c.upload.method << " " << c.upload.route << " answered " << c.status;
}

const UploadKind& kind(Envio envio)
{
    for (const UploadKind& k : kUploadKinds)
        if (k.envio == envio)
            return k;
    return kUploadKinds[0];
}

using D = RedirectCase::Destino;
const RedirectCase kRedirectCases[] = {
    {"ErrorLog_OtherOrigin307", kind(Envio::RegistroDeErro), 307, D::OtherOrigin, false, "another origin"},
    {"ErrorLog_OtherOrigin308", kind(Envio::RegistroDeErro), 308, D::OtherOrigin, false, "another origin"},
    {"ErrorLog_SchemeRelative307", kind(Envio::RegistroDeErro), 307, D::SchemeRelative, false,
     "another origin"},
    {"ErrorLog_SchemeRelative308", kind(Envio::RegistroDeErro), 308, D::SchemeRelative, false,
     "another origin"},
    {"ErrorLog_SameOrigin307", kind(Envio::RegistroDeErro), 307, D::SameOrigin, true, ""},
    {"ErrorLog_SameOrigin308", kind(Envio::RegistroDeErro), 308, D::SameOrigin, true, ""},
    {"ErrorLog_Loop307", kind(Envio::RegistroDeErro), 307, D::Loop, false, "redirects"},
    {"ErrorLog_Loop308", kind(Envio::RegistroDeErro), 308, D::Loop, false, "redirects"},
    {"TemplateCreated_OtherOrigin307", kind(Envio::ModeloCriado), 307, D::OtherOrigin, false,
     "another origin"},
    {"TemplateChanged_SchemeRelative308", kind(Envio::ModeloAlterado), 308, D::SchemeRelative, false,
     "another origin"},
    {"TemplateDeleted_OtherOrigin308", kind(Envio::ModeloExcluido), 308, D::OtherOrigin, false,
     "another origin"},
    {"TemplateChanged_Loop307", kind(Envio::ModeloAlterado), 307, D::Loop, false, "redirects"},
    {"Settings_SchemeRelative307", kind(Envio::Parametros), 307, D::SchemeRelative, false, "another origin"},
    {"File_OtherOrigin307", kind(Envio::Arquivo), 307, D::OtherOrigin, false, ""},
    {"File_Loop308", kind(Envio::Arquivo), 308, D::Loop, false, ""},
    // A redirect that cannot be followed is a refusal, not a lost connection.
    {"ErrorLog_FullWidthHost307", kind(Envio::RegistroDeErro), 307, D::FullWidthHost, false,
     "unusable Location"},
    {"TemplateCreated_FullWidthHost308", kind(Envio::ModeloCriado), 308, D::FullWidthHost, false,
     "unusable Location"},
    {"ErrorLog_Credentials307", kind(Envio::RegistroDeErro), 307, D::Credentials, false, "credentials"},
    {"Settings_Credentials308", kind(Envio::Parametros), 308, D::Credentials, false, "credentials"},
    {"File_Credentials307", kind(Envio::Arquivo), 307, D::Credentials, false, ""},
    {"File_FullWidthHost307", kind(Envio::Arquivo), 307, D::FullWidthHost, false, ""},
};

// The service's own address as the Location of a redirect spells it.
std::string serviceSpelled(RedirectCase::Destino destino, int port)
{
    const std::string suffix = ":" + std::to_string(port);
    if (destino == D::FullWidthHost)
        return "http://\uFF11\uFF12\uFF17\uFF0E\uFF10\uFF0E\uFF10\uFF0E\uFF11" + suffix;
    if (destino == D::Credentials)
        return "http://user:password@127.0.0.1" + suffix;
    return "http://127.0.0.1" + suffix;
}

// A second service on another loopback port that takes any upload and says
// "sucesso": only the service's own word may mark an upload sent.
class UploadRedirectTable : public EnvioFixture, public ::testing::WithParamInterface<RedirectCase>
{
protected:
    void SetUp() override
    {
        EnvioFixture::SetUp();
        outro.start();
    }
    void TearDown() override
    {
        outro.stop();
        EnvioFixture::TearDown();
    }

    fake::FakeCloud outro;
};

TEST_P(UploadRedirectTable, AWriteFollowsARedirectOnlyWithinTheService)
{
    const RedirectCase& c = GetParam();
    prepare(c.upload.envio);
    fake::Fault redirect = fake::Fault::redirect(c.status, {}, kSucesso);
    switch (c.destino) {
    case D::OtherOrigin:
        redirect = redirect.at(outro.baseUrl());
        break;
    case D::SchemeRelative:
        redirect = redirect.at("//127.0.0.1:" + std::to_string(outro.port()));
        break;
    case D::SameOrigin:
    case D::FullWidthHost:
    case D::Credentials:
        redirect =
            fake::Fault::redirect(c.status, kDesvio, kSucesso).at(serviceSpelled(c.destino, cloud.port()));
        cloud.addFault(kDesvio, fake::Fault::answer(kSucesso).always());
        break;
    case D::Loop:
        redirect = redirect.always();
        break;
    }
    cloud.addFault(c.upload.route, redirect);
    outro.addFault(c.upload.route, fake::Fault::answer(kSucesso).always());
    cloud.clearLog();

    const sync::RunResult result = upload(c.upload.envio);

    EXPECT_EQ(static_cast<bool>(result), c.taken) << result.reason.toStdString();
    EXPECT_TRUE(result.reason.contains(QLatin1String(c.reason))) << result.reason.toStdString();
    EXPECT_FALSE(result.reason.contains(QLatin1String("password"))) << result.reason.toStdString();
    EXPECT_EQ(pending(c.upload.envio), !c.taken);
    // Nothing reached the other service, and a refused redirect is no
    // reason to sign in again.
    EXPECT_TRUE(outro.requests().empty()) << outro.requests().front().method;
    EXPECT_TRUE(requestsTo("Login/Logar").empty());
    const auto sent = requestsTo(c.upload.route);
    // A loop ends at the bound: the request and five redirects.
    ASSERT_EQ(sent.size(), c.destino == D::Loop ? 6u : 1u);
    for (const auto& r : sent) {
        EXPECT_EQ(r.method, c.upload.method);
        EXPECT_EQ(r.body, sent[0].body);
    }
    const auto resent = requestsTo(kDesvio);
    if (c.destino != D::SameOrigin) {
        EXPECT_TRUE(resent.empty());
        return;
    }
    ASSERT_EQ(resent.size(), 1u);
    EXPECT_EQ(resent[0].method, sent[0].method);
    EXPECT_EQ(resent[0].body, sent[0].body);
    EXPECT_EQ(resent[0].rawQuery, sent[0].rawQuery);
}

INSTANTIATE_TEST_SUITE_P(Uploads, UploadRedirectTable, ::testing::ValuesIn(kRedirectCases), RowName{});

} // namespace
} // namespace zk::test
