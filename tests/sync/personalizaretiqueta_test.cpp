// Customising a template of the open company: which row is edited, the
// custom copy (key, name, file never overwritten) and the deletion of a
// custom row.
#include "core/session/cachearquivos.h"
#include "sync/personalizaretiqueta.h"
#include "upload_fixture.h"

#include <QFile>
#include <deque>

namespace zk::test {
namespace {

// The standard template 7 is global (company 0), not editable and synced, with its cached file
// rel/etiqueta7.fr3 holding "<template/>".
class PersonalizarTest : public UploadFixture
{
protected:
    void SetUp() override
    {
        UploadFixture::SetUp();
        cached = arquivo(QStringLiteral("rel/etiqueta7.fr3"), "<template/>");
        Modelo padrao;
        padrao.idpk = 7;
        padrao.empresa = 0;
        padrao.sincronizacao = 0;
        padrao.caminhoUrl = QStringLiteral("http://127.0.0.1:9/files/etiqueta7.fr3");
        // The surrounding spaces are there to show the copy's name is trimmed before " -
        // Personalizado" is added.
        padrao.descricao = QStringLiteral(" Etiqueta 60x40 ");
        addModelo(padrao);
        exec(QStringLiteral("update relatorio_empresa set ree_editavel = 'N' where ree_idpk = 7"));
    }
    // Replaces the random file-name draw with a fixed sequence. Each call returns the front value
    // and the last one repeats, so {5, 6} yields 5, then 6, then 6 again.
    std::unique_ptr<sync::PersonalizarEtiqueta> personalizar(std::deque<int> draws = {})
    {
        auto p = std::make_unique<sync::PersonalizarEtiqueta>(*dm, *sessao, sincronizador.get());
        if (!draws.empty())
            p->setSorteio([draws]() mutable {
                const int n = draws.front();
                if (draws.size() > 1)
                    draws.pop_front();
                return n;
            });
        return p;
    }
    sync::ModeloEmEdicao run(const QString& key) { return personalizar()->Executar(key); }
    // The editor opened on the model and saved it: what "Salvar" writes.
    sync::ModeloEmEdicao salvo(const QString& key, std::deque<int> draws = {},
                               const QByteArray& bytes = "<template/>")
    {
        auto p = personalizar(std::move(draws));
        sync::ModeloEmEdicao r = p->Executar(key);
        // The writer stands in for the editor's save. It writes bytes to the path Salvar gives it
        // and throws if the open or the full write fails.
        p->Salvar(r, [&bytes](const QString& caminho) {
            QFile f(caminho);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                throw std::runtime_error("escrita recusada");
        });
        return r;
    }
    int linhas() { return scalar(QStringLiteral("select count(*) from relatorio_empresa")).toInt(); }
    QString cached;
};

// Opening the template without saving creates no row: the cached file of 7 is the one edited, and
// the copy is deferred to the save.
TEST_F(PersonalizarTest, AStandardModelWithoutACompanyRowOpensItsOwnTemplateAndCopiesNothing)
{
    const auto r = run(QStringLiteral("7"));
    ASSERT_TRUE(r.pronto);
    EXPECT_TRUE(r.copiaAoSalvar);
    EXPECT_FALSE(r.copia);
    EXPECT_EQ(r.reeIdpk, QStringLiteral("7"));
    EXPECT_EQ(QFileInfo(r.caminho).canonicalFilePath(), QFileInfo(cached).canonicalFilePath());
    EXPECT_EQ(linhas(), 1);
    // Closed without a save: nothing to flag, not even when its cached file
    // changed meanwhile (a download).
    arquivo(QStringLiteral("rel/etiqueta7.fr3"), "<template v=\"2\"/>");
    EXPECT_FALSE(sync::MarcarSeAlterado(*dm, sincronizador.get(), r));
    EXPECT_EQ(estado(7)->sincronizacao, 0);
    EXPECT_EQ(linhas(), 1);
}

TEST_F(PersonalizarTest, AStandardModelWithoutACompanyRowGetsACopyWithKeyMinusOneAtItsSave)
{
    // After the save, the copy gets key -1 because no negative key exists yet, and its file is
    // named from draw 123.
    const auto r = salvo(QStringLiteral("7"), {123}, "<edited/>");
    ASSERT_TRUE(r.pronto);
    EXPECT_TRUE(r.copia);
    EXPECT_FALSE(r.copiaAoSalvar);
    EXPECT_EQ(r.reeIdpk, QStringLiteral("-1"));
    EXPECT_EQ(r.caminho, CacheArquivos::pastaRelatorios() + QStringLiteral("123.fr3"));
    EXPECT_EQ(
        scalar(QStringLiteral("select ree_descricao from relatorio_empresa where ree_idpk = -1")).toString(),
        QStringLiteral("Etiqueta 60x40 - Personalizado"));
    // The concatenation checks ree_editavel 'S', sincronizacao 1, company 10 and type BOBINA_60X40
    // in one value.
    EXPECT_EQ(scalar(QStringLiteral("select ree_editavel || sincronizacao || ree_empresa_idpk || ree_tipo "
                                    "from relatorio_empresa where ree_idpk = -1"))
                  .toString(),
              QStringLiteral("S110BOBINA_60X40"));
    QFile copy(r.caminho);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("<edited/>"));
    // The save writes only the copy, so the cached original of 7 keeps its bytes and stays
    // unflagged.
    QFile original(cached);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), QByteArray("<template/>"));
    EXPECT_EQ(estado(7)->sincronizacao, 0);
}

TEST_F(PersonalizarTest, ASaveThatCannotBeWrittenLeavesNoRowAndNoFile)
{
    auto p = personalizar({55});
    sync::ModeloEmEdicao r = p->Executar(QStringLiteral("7"));
    // The writer's exception comes out of Salvar. The copy is still pending, and neither the row
    // nor the 55.fr3 file is left behind.
    EXPECT_THROW(p->Salvar(r, [](const QString&) { throw std::runtime_error("disco cheio"); }),
                 std::runtime_error);
    EXPECT_TRUE(r.copiaAoSalvar);
    EXPECT_EQ(linhas(), 1);
    EXPECT_FALSE(QFile::exists(CacheArquivos::pastaRelatorios() + QStringLiteral("55.fr3")));
}

// Key -3 belongs to company 20, yet the new key is still one below it, -4, so the smallest
// negative is taken across all companies.
TEST_F(PersonalizarTest, TheCopyTakesOneKeyBelowTheSmallestNegative)
{
    Modelo other;
    other.idpk = -3;
    other.empresa = 20;
    other.caminhoUrl = QStringLiteral("x");
    addModelo(other);
    EXPECT_EQ(salvo(QStringLiteral("7"), {1}).reeIdpk, QStringLiteral("-4"));
}

TEST_F(PersonalizarTest, ANameCollisionKeepsTheOtherFile)
{
    const QString other = arquivo(QStringLiteral("rel/5.fr3"), "someone else");
    // 5.fr3 already exists, so the first draw is passed over and the next draw, 6, names the copy.
    const auto r = salvo(QStringLiteral("7"), {5, 6});
    EXPECT_EQ(r.caminho, CacheArquivos::pastaRelatorios() + QStringLiteral("6.fr3"));
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("someone else"));
}

// The company's own negative row of the same kind, -2, is opened instead of template 7 and edits
// its own file.
TEST_F(PersonalizarTest, TheCompanysOwnRowOfTheKindIsEditedAndFlaggedOnlyOnceItsFileChanged)
{
    Modelo own;
    own.idpk = -2;
    own.sincronizacao = 0;
    own.erro = QStringLiteral("recusado");
    own.personalizado = arquivo(QStringLiteral("rel/own.fr3"), "<own/>");
    own.caminhoUrl = own.personalizado;
    addModelo(own);
    const auto r = run(QStringLiteral("7"));
    EXPECT_FALSE(r.copia);
    EXPECT_EQ(r.reeIdpk, QStringLiteral("-2"));
    EXPECT_EQ(r.caminho, own.personalizado);
    // The editor opened and closed without a change: nothing to send.
    EXPECT_FALSE(sync::MarcarSeAlterado(*dm, sincronizador.get(), r));
    EXPECT_EQ(estado(-2)->sincronizacao, 0);
    EXPECT_EQ(estado(-2)->erro, QStringLiteral("recusado"));

    // Only once the file's content changes does MarcarSeAlterado flag the row (sincronizacao 1)
    // and clear its stored error.
    arquivo(QStringLiteral("rel/own.fr3"), "<own changed=\"1\"/>");
    EXPECT_TRUE(sync::MarcarSeAlterado(*dm, sincronizador.get(), r));
    EXPECT_EQ(estado(-2)->sincronizacao, 1);
    EXPECT_TRUE(estado(-2)->erro.isEmpty());
}

TEST_F(PersonalizarTest, AnEditableModelOfTheCompanyIsEditedItselfFromTheCache)
{
    // An editable row of company 10 is edited in place from the cached file, and opening it does
    // not flag it.
    exec(QStringLiteral("update relatorio_empresa set ree_editavel = 'S', ree_empresa_idpk = 10, "
                        "sincronizacao = 0 where ree_idpk = 7"));
    const auto r = run(QStringLiteral("7"));
    EXPECT_TRUE(r.pronto);
    EXPECT_FALSE(r.copia);
    EXPECT_EQ(QFileInfo(r.caminho).canonicalFilePath(), QFileInfo(cached).canonicalFilePath());
    EXPECT_EQ(estado(7)->sincronizacao, 0);
}

// A global row is the service's own: edited in place it would stay flagged
// with nothing able to send it. The company gets its copy, flagged, instead.
TEST_F(PersonalizarTest, AnEditableGlobalModelGetsTheCompanysCopyAndStaysUnflagged)
{
    // A null company and company 0 both count as global. Each pass deletes the negative rows so
    // the copy is -1 again, and removes the copy's file so draw 77 does not collide.
    for (const char* empresa : {"null", "0"}) {
        SCOPED_TRACE(empresa);
        exec(QStringLiteral("delete from relatorio_empresa where ree_idpk < 0"));
        exec(QStringLiteral("update relatorio_empresa set ree_editavel = 'S', ree_empresa_idpk = %1 "
                            "where ree_idpk = 7")
                 .arg(QLatin1String(empresa)));
        const auto r = salvo(QStringLiteral("7"), {77});
        ASSERT_TRUE(r.pronto);
        EXPECT_TRUE(r.copia);
        EXPECT_EQ(r.reeIdpk, QStringLiteral("-1"));
        EXPECT_EQ(estado(-1)->sincronizacao, 1);
        EXPECT_EQ(estado(7)->sincronizacao, 0);
        QFile::remove(r.caminho);
    }
}

TEST_F(PersonalizarTest, AnotherCompanysOrADeletedModelIsRefused)
{
    Modelo foreign;
    foreign.idpk = 30;
    foreign.empresa = 20;
    foreign.caminhoUrl = QStringLiteral("x");
    addModelo(foreign);
    Modelo gone;
    gone.idpk = 31;
    gone.excluido = QStringLiteral("S");
    gone.caminhoUrl = QStringLiteral("x");
    addModelo(gone);
    // Another company's row and a deleted one raise runtime_error. A key that is not a plain
    // number raises invalid_argument before any lookup.
    EXPECT_THROW(run(QStringLiteral("30")), std::runtime_error);
    EXPECT_THROW(run(QStringLiteral("31")), std::runtime_error);
    EXPECT_THROW(run(QStringLiteral("7 or 1=1")), std::invalid_argument);
}

TEST_F(PersonalizarTest, DeletingALocalCopyTakesItsFileAndAKnownRowIsMarked)
{
    const auto r = salvo(QStringLiteral("7"), {42});
    // A negative, local-only row is deleted outright along with its file.
    ASSERT_TRUE(sync::ExcluirModeloPersonalizado(*dm, *sessao, r.reeIdpk));
    EXPECT_FALSE(estado(-1).has_value());
    EXPECT_FALSE(QFile::exists(r.caminho));

    Modelo known;
    known.idpk = 50;
    known.sincronizacao = 0;
    known.caminhoUrl = QStringLiteral("x");
    addModelo(known);
    // A known positive row is kept, marked excluido 'S' and flagged for sending. The standard
    // template 7 is refused with false.
    ASSERT_TRUE(sync::ExcluirModeloPersonalizado(*dm, *sessao, QStringLiteral("50")));
    EXPECT_EQ(estado(50)->excluido, QStringLiteral("S"));
    EXPECT_EQ(estado(50)->sincronizacao, 1);
    EXPECT_FALSE(sync::ExcluirModeloPersonalizado(*dm, *sessao, QStringLiteral("7")));
}

TEST_F(PersonalizarTest, DeletingNeverRemovesAFileOutsideTheTemplatesFolder)
{
    const QString outside = arquivo(QStringLiteral("elsewhere/keep.fr3"), "keep");
    Modelo local;
    local.idpk = -9;
    local.personalizado = outside;
    local.caminhoUrl = outside;
    addModelo(local);
    // The row is removed, but a file outside the templates folder stays on disk.
    ASSERT_TRUE(sync::ExcluirModeloPersonalizado(*dm, *sessao, QStringLiteral("-9")));
    EXPECT_TRUE(QFile::exists(outside));
}

} // namespace
} // namespace zk::test
