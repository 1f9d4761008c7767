// The update check against the fake service's store, the swap of a small
// program from one version to the next, its rollback, and the user's side.
#include "core/base/mythread.h"
#include "core/store/database.h"
#include "support/event_wait.h"
#include "support/named_rows.h"
#include "support/recording_screen_services.h"
#include "update/atualizacao.h"
#include "update_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace zk::test {
namespace {

using update::TAtualizacao;

const QString kPackage = QStringLiteral("ZelkoriaImpressao1002.zip");

// --- the check -----------------------------------------------------------------------

enum class Store
{
    // Each value selects how the switch in the test prepares the fake store; Signed publishes the
    // package and its signed version file with the fixture's release keys.
    Signed,
    NoKey,      // the program has no release key
    Unsigned,   // no version.json.sig
    OtherKey,   // signed with a key that is not the release's
    WrongHash,  // the listed hash is not the package's
    Missing404, // the package is not on the store
    HtmlPage,   // an HTML page where the package should be
    TooLarge,   // larger than the package cap
};

// One row of the check table: available means AtualizacaoDisponivel is true, the panel callback
// ran once and the package stays in the folder; toast means exactly one ExibirMensagemAviso call.
struct CheckCase
{
    std::string name;
    std::string version;
    Store store;
    bool available; // downloaded, offered, panel shown
    bool toast;
};

// Lets gtest print a failing row by its name rather than by its bytes.
void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

const CheckCase kCheckCases[] = {
    {"SameVersionDoesNothing", "1.0.0.1", Store::Signed, false, false},
    {"HigherVersionIsDownloadedAndOffered", "1.0.0.2", Store::Signed, true, true},
    {"LowerSignedVersionIsOfferedToo", "1.0.0.0", Store::Signed, true, true},
    {"WithoutAReleaseKeyOnlyTheToast", "1.0.0.2", Store::NoKey, false, true},
    {"NoSignatureNothing", "1.0.0.2", Store::Unsigned, false, false},
    {"SignatureOfAnotherKeyNothing", "1.0.0.2", Store::OtherKey, false, false},
    {"WrongHashNothingKept", "1.0.0.2", Store::WrongHash, false, false},
    {"PackageNotFoundNothingKept", "1.0.0.2", Store::Missing404, false, false},
    {"HtmlPageAsPackageNothingKept", "1.0.0.2", Store::HtmlPage, false, false},
    {"PackageOverTheCapNothingKept", "1.0.0.2", Store::TooLarge, false, false},
    {"VersionWithoutDigitsNothing", "abc", Store::Signed, false, false},
    {"EmptyVersionNothing", "", Store::Signed, false, false},
};

// Mixes the store fixture with the row parameter so each row runs on a fresh folder and store.
class CheckTable : public UpdateStore, public ::testing::WithParamInterface<CheckCase>
{
};

TEST_P(CheckTable, OffersOnlyAVerifiedPackage)
{
    const CheckCase& c = GetParam();
    RecordingScreenServices screen;
    ErrorRecorder errors;
    // The options are changed per case before the TAtualizacao is built from them.
    auto o = options();
    QByteArray package = packageV2();
    switch (c.store) {
    case Store::Signed:
        publish(c.version, package);
        break;
    case Store::NoKey:
        publish(c.version, package);
        o.chave = QByteArray();
        break;
    case Store::Unsigned:
        publish(c.version, package, false);
        break;
    case Store::OtherKey: {
        // Signs with a freshly made key pair, then puts the release pair back so only this publish
        // carries the other key.
        const TestKeys release = keys;
        keys = makeTestKeys();
        publish(c.version, package);
        keys = release;
        break;
    }
    case Store::WrongHash:
        // The fourth argument replaces the hash written in the signed version file, so the
        // signature checks out but the package does not match it.
        publish(c.version, package, true, sha256Hex("something else"));
        break;
    case Store::Missing404:
        // The fifth argument leaves the package off the store while the signed version file is
        // still published.
        publish(c.version, package, true, std::nullopt, false);
        break;
    case Store::HtmlPage:
        publish(c.version, package, true);
        // The signed version file stays as published, but the bytes at the package's path become
        // an HTML page.
        cloud.putFile("zelkoriaImpressao/Linux64/ZelkoriaImpressao.zip", "<html><body>Erro</body></html>");
        break;
    case Store::TooLarge:
        package.append(QByteArray(256 * 1024, 'x'));
        publish(c.version, package);
        // The padded package is at least 256 KiB against a 64 KiB cap, so the size check must
        // refuse it however the zip compresses.
        o.maxBytesPacote = 64 * 1024;
        break;
    }
    TAtualizacao atualizacao(o);
    atualizacao.setExibirPainel(onPanel);
    atualizacao.verificarVersao();
    // Runs anything the check queued on the event loop before the panel and toast counts are read.
    QCoreApplication::processEvents();

    EXPECT_EQ(atualizacao.AtualizacaoDisponivel(), c.available);
    EXPECT_EQ(panelShown, c.available ? 1 : 0);
    const auto toasts = screen.callsOf(QStringLiteral("ExibirMensagemAviso"));
    // ASSERT rather than EXPECT so toasts[0] below is read only when exactly one toast exists.
    ASSERT_EQ(toasts.size(), c.toast ? 1u : 0u);
    if (c.toast) {
        EXPECT_EQ(toasts[0].args, (QStringList{TAtualizacao::kMensagemDisponivel, QStringLiteral("Aviso"),
                                               QStringLiteral("TopCentro"), QStringLiteral("5")}));
    }
    // Only the program and, when offered, the package of that version.
    QStringList expected{QStringLiteral("ZelkoriaImpressao")};
    // A refused or unneeded check must leave nothing partial: only the program, plus the verified
    // package when one is offered.
    if (c.available)
        expected << QStringLiteral("ZelkoriaImpressao%1.zip").arg(atualizacao.NovaVersao());
    EXPECT_EQ(filesIn(folder()), expected);
    // The update path is the folder with a trailing slash in every case, including refusals.
    EXPECT_EQ(atualizacao.CaminhoAtualizacao(), folder() + QLatin1Char('/'));
    // The same version and a missing release key are not refusals, so only the other rows must log
    // something.
    if (!c.available && c.store != Store::NoKey && c.version != "1.0.0.1") {
        EXPECT_FALSE(errors.all().empty()) << "a refusal leaves a log entry";
    }
}

// RowName names each instance after its row, so a failure points at the case.
INSTANTIATE_TEST_SUITE_P(Update, CheckTable, ::testing::ValuesIn(kCheckCases), RowName{});

class Update : public UpdateStore
{
protected:
    RecordingScreenServices screen;
    ErrorRecorder errors;
};

TEST_F(Update, AVerifiedCachedPackageIsNotDownloadedAgain)
{
    publish("1.0.0.2", packageV2());
    // This first run downloads, verifies and keeps the package in the folder.
    TAtualizacao(options()).verificarVersao();
    // The store now serves garbage: a second run must not need it.
    cloud.putFile("zelkoriaImpressao/Linux64/ZelkoriaImpressao.zip", "garbage");
    TAtualizacao again(options());
    again.verificarVersao();
    EXPECT_TRUE(again.AtualizacaoDisponivel());
}

TEST_F(Update, AVersionFileOverTheCapIsRefusedWithALogLineSayingWhy)
{
    publish("1.0.0.2", packageV2());
    // One MiB of spaces keeps the JSON valid, so the refusal can only come from the size cap, and
    // the log must say so and name the file.
    const std::string padding(1024 * 1024, ' '); // still a readable version file
    cloud.putFile("zelkoriaImpressao/version.json", "{\"version\": \"1.0.0.2\"" + padding + "}");
    TAtualizacao atualizacao(options());
    atualizacao.verificarVersao();
    EXPECT_FALSE(atualizacao.AtualizacaoDisponivel());
    const auto logged = errors.all();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].label, QStringLiteral("VerificaVersaoZelkoriaImpressao"));
    EXPECT_TRUE(logged[0].message.contains(QStringLiteral("larger than"))) << logged[0].message.toStdString();
    EXPECT_TRUE(logged[0].message.contains(QStringLiteral("version.json")))
        << logged[0].message.toStdString();
}

TEST_F(Update, ABadCachedPackageIsDeletedAndFetchedAgain)
{
    const QByteArray package = packageV2();
    publish("1.0.0.2", package);
    // A truncated file under the package's name must fail verification, be deleted and be replaced
    // by the published bytes.
    writeFile(folder() + QLatin1Char('/') + kPackage, "half a package");
    TAtualizacao atualizacao(options());
    atualizacao.verificarVersao();
    EXPECT_TRUE(atualizacao.AtualizacaoDisponivel());
    EXPECT_EQ(readFile(folder() + QLatin1Char('/') + kPackage), package);
}

// --- the swap ------------------------------------------------------------------------

TEST_F(Update, TheProgramIsSwappedForTheNextVersionWhichRuns)
{
    publish("1.0.0.2", packageV2());
    TAtualizacao atualizacao(options());
    atualizacao.verificarVersao();
    ASSERT_TRUE(atualizacao.AtualizacaoDisponivel());
    // run executes the file and returns the version it prints.
    ASSERT_EQ(run(program()), QStringLiteral("1.0.0.1"));

    // After the swap, the new program runs, the previous one stays runnable as _old, and the
    // staging folder .atualizacao is gone.
    EXPECT_TRUE(atualizacao.AplicarAtualizacao());
    EXPECT_EQ(run(program()), QStringLiteral("1.0.0.2"));
    EXPECT_EQ(run(folder() + QStringLiteral("/ZelkoriaImpressao_old")), QStringLiteral("1.0.0.1"));
    EXPECT_TRUE(QFileInfo(program()).permissions() & QFile::ExeOther);
    EXPECT_EQ(filesIn(folder()), (QStringList{QStringLiteral("ZelkoriaImpressao"), kPackage,
                                              QStringLiteral("ZelkoriaImpressao_old")}));
    EXPECT_FALSE(QDir(folder() + QStringLiteral("/.atualizacao")).exists());
}

// failingRename counts the calls to arquivos.renomear: the swap's first rename moves the program
// to _old, the second moves the staged file into its place.
struct FailCase
{
    std::string name;
    int failingRename; // 1: program -> _old, 2: staged -> program; 0: none
    bool packageChanged;
    bool programMissing;
};

void PrintTo(const FailCase& c, std::ostream* os)
{
    *os << c.name;
}

const FailCase kFailCases[] = {
    {"RenameToOldFails", 1, false, false},
    {"MoveIntoPlaceFails", 2, false, false},
    {"PackageChangedAfterTheCheck", 0, true, false},
    {"ProgramMissingFromThePackage", 0, false, true},
};

class SwapFailure : public UpdateStore, public ::testing::WithParamInterface<FailCase>
{
protected:
    RecordingScreenServices screen;
    ErrorRecorder errors;
};

TEST_P(SwapFailure, LeavesTheInstalledProgramIntact)
{
    const FailCase& c = GetParam();
    QByteArray package = packageV2();
    // A signed zip holding only a text file passes the check but gives the swap no program to
    // install.
    if (c.programMissing) {
        const QString zip = dir.path() + QStringLiteral("/empty.zip");
        makeZip(zip, {{"LEIAME.txt", "notes"}});
        package = readFile(zip);
    }
    publish("1.0.0.2", package);
    // A previous _old already sits in the folder, as an earlier update would leave it.
    writeFile(folder() + QStringLiteral("/ZelkoriaImpressao_old"), "the one before");
    auto o = options();
    int renames = 0;
    const auto realRename = o.arquivos.renomear;
    // Counts every rename and fails only the numbered call, passing the others to the real rename;
    // with 0 nothing fails because the count starts at 1.
    o.arquivos.renomear = [&](const QString& from, const QString& to) {
        return ++renames == c.failingRename ? false : realRename(from, to);
    };
    TAtualizacao atualizacao(o);
    atualizacao.verificarVersao();
    ASSERT_TRUE(atualizacao.AtualizacaoDisponivel());
    // Written after the check, so only a second verification during the swap can catch it; the
    // package is then deleted.
    if (c.packageChanged)
        writeFile(folder() + QLatin1Char('/') + kPackage, "swapped behind our back");

    EXPECT_FALSE(atualizacao.AplicarAtualizacao());
    EXPECT_EQ(run(program()), QStringLiteral("1.0.0.1"));
    EXPECT_TRUE(QFileInfo(program()).permissions() & QFile::ExeOwner);
    EXPECT_FALSE(QDir(folder() + QStringLiteral("/.atualizacao")).exists());
    EXPECT_GE(errors.count(QStringLiteral("AplicarAtualizacao")), 1);
    if (c.packageChanged) {
        EXPECT_FALSE(QFile::exists(folder() + QLatin1Char('/') + kPackage));
    }
}

INSTANTIATE_TEST_SUITE_P(Update, SwapFailure, ::testing::ValuesIn(kFailCases), RowName{});

// --- the user's side --------------------------------------------------------------------

class Accept : public UpdateStore
{
protected:
    // Both tables carry a sincronizacao column, and a row in either marks data still waiting to be
    // uploaded.
    void SetUp() override
    {
        UpdateStore::SetUp();
        QString error;
        db = std::make_unique<Database>(dir.path() + QStringLiteral("/db.db"));
        db->execute(QStringLiteral("create table relatorio_empresa (sincronizacao integer)"));
        db->execute(QStringLiteral("create table sistema_integrado_parametro (sincronizacao integer)"));
        publish("1.0.0.2", packageV2());
    }
    // Builds an update with the database and the end callback and runs the check, then clears the
    // panel count and the recorded calls so a test sees only what EfetuarAtualizacaoZelkoria does.
    std::unique_ptr<TAtualizacao> ready(std::function<void()> encerrar)
    {
        auto o = options();
        o.conexao = db.get();
        o.encerrar = std::move(encerrar);
        auto a = std::make_unique<TAtualizacao>(o);
        a->setExibirPainel(onPanel);
        a->verificarVersao();
        QCoreApplication::processEvents();
        panelShown = 0;
        screen.clear();
        return a;
    }
    // Lists the dialogs other than toasts as "title|text", taking args 1 and 0; value() yields an
    // empty string if an argument is missing.
    QStringList boxes()
    {
        QStringList out;
        for (const auto& call : screen.calls())
            if (call.operation != QLatin1String("ExibirMensagemAviso"))
                out << call.args.value(1) + QLatin1Char('|') + call.args.value(0);
        return out;
    }
    std::unique_ptr<Database> db;
    RecordingScreenServices screen;
    ErrorRecorder errors;
};

TEST_F(Accept, PendingUploadsOfTemplatesOrSettingsBlockTheUpdate)
{
    for (const char* table : {"relatorio_empresa", "sistema_integrado_parametro"}) {
        // Each pass clears both tables and then marks one row as pending, so each table on its own
        // must block the update.
        db->execute(QStringLiteral("delete from relatorio_empresa"));
        db->execute(QStringLiteral("delete from sistema_integrado_parametro"));
        db->execute(QStringLiteral("insert into %1 values (1)").arg(QLatin1String(table)));
        auto a = ready([] {});
        a->EfetuarAtualizacaoZelkoria();
        EXPECT_EQ(boxes(),
                  QStringList{QStringLiteral(
                      "Aviso|Nova versão disponível! (1002)\r\n\r\nExistem dados pendentes de "
                      "sincronização com o servidor, sincronize primeiro ou caso tiver erro contate o "
                      "suporte!.")})
            << table;
        EXPECT_EQ(run(program()), QStringLiteral("1.0.0.1"));
    }
}

TEST_F(Accept, NoKeepsThePanelOffered)
{
    auto a = ready([] {});
    // The next question is answered no.
    screen.responderPerguntas({false});
    a->EfetuarAtualizacaoZelkoria();
    EXPECT_EQ(boxes(), QStringList{QStringLiteral(
                           "Informação|Nova versão disponível! (1002)\r\n\r\nDeseja atualizar agora?")});
    // Declining shows the panel again, because ready() reset the count to zero.
    EXPECT_EQ(panelShown, 1);
    EXPECT_EQ(run(program()), QStringLiteral("1.0.0.1"));
}

TEST_F(Accept, YesSwapsSaysSoAndEndsTheProgram)
{
    int ends = 0;
    auto a = ready([&ends] { ++ends; });
    screen.responderPerguntas({true});
    a->EfetuarAtualizacaoZelkoria();
    // The swap finishes on TMyThread threads, so the test waits for them before checking the
    // dialogs and the end callback.
    ASSERT_TRUE(TMyThread::WaitForAll(kEventWaitMs));
    EXPECT_EQ(boxes(),
              (QStringList{
                  QStringLiteral("Informação|Nova versão disponível! (1002)\r\n\r\nDeseja atualizar agora?"),
                  QStringLiteral("Aviso|Zelkória Impressão Atualizado!\r\n\r\nReabra o Zelkória Impressão "
                                 "para concluir.")}));
    // The program is ended exactly once, and only after the success notice.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(run(program()), QStringLiteral("1.0.0.2"));
}

TEST_F(Accept, YesWithAFailedSwapSaysSoAndTheProgramGoesOn)
{
    int ends = 0;
    auto a = ready([&ends] { ++ends; });
    // Damaging the verified package after the check makes the swap fail, so the second dialog is
    // the error and the end callback never runs.
    writeFile(folder() + QLatin1Char('/') + kPackage, "damaged");
    screen.responderPerguntas({true});
    a->EfetuarAtualizacaoZelkoria();
    ASSERT_TRUE(TMyThread::WaitForAll(kEventWaitMs));
    EXPECT_EQ(boxes().value(1), QStringLiteral("Erro|Não foi possível atualizar o Zelkória Impressão!"));
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(run(program()), QStringLiteral("1.0.0.1"));
}

TEST_F(Accept, NothingHappensWithoutADownloadedUpdate)
{
    // verificarVersao is never called, so no update has been downloaded and no dialog may appear.
    TAtualizacao a(options());
    a.EfetuarAtualizacaoZelkoria();
    EXPECT_TRUE(screen.calls().empty());
}

} // namespace
} // namespace zk::test
