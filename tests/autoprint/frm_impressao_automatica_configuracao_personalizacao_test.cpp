// The configuration screen's custom templates: which template the editor
// opens for a kind, the custom copy of a standard one, and deleting the open
// company's custom template.
#include "configuracao_fixture.h"
#include "core/session/cachearquivos.h"
#include "report/report.h"
#include "report/screens/editormodelodialog.h"
#include "report/templateedit.h"
#include "support/file_contents.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace zk::test {
namespace {

using autoprint::TFrmImpressaoAutomaticaConfiguracao;

// Indexes shared by kTiposPersonalizaveis and the screen's per-kind buttons. The loop below walks
// 0 to 5, so index 4 is covered there too, though it has no name here.
constexpr int kVenda = 0, kPedido = 1, kOrcamento = 2, kBonificacao = 3, kNotaA4 = 5;

// A change made in the editor and saved as its "Salvar" does.
void alterarESalvar(report::Report& r, const report::EditorOptions& opcoes)
{
    // Makes one real edit, setting the first band of the first page to height 33, so the saved
    // file's bytes differ from the template it came from. The copy test relies on that difference
    // when it checks readFile(copia) against antes.
    report::Diagnostics notas;
    report::TemplateEdit edit(*r.document(), notas);
    edit.setBandHeight(edit.model().pages.at(0).bands.at(0).node, 33);
    // When the screen hands the editor a save hook, the hook decides where and how the change is
    // stored. Without one, the report writes itself back to the file it was opened from.
    if (opcoes.save)
        opcoes.save(r);
    else
        r.save();
}

// Helpers that read the screen's per-kind buttons and the relatorio_empresa table directly, so
// each test can check both what the user sees and what was stored.
class Personalizacao : public ConfiguracaoTest
{
protected:
    QString tipo(int kind) const
    {
        // Turns a kind index into the kind string the screen uses. Tests use it both to build rows
        // and to match the editor calls recorded in editados.
        return QLatin1String(TFrmImpressaoAutomaticaConfiguracao::kTiposPersonalizaveis[kind]);
    }
    // The screen signals that the open company has its own custom template only by showing that
    // kind's delete button.
    bool temCustom(int kind) const { return !tela->botaoExcluir(kind)->isHidden(); }
    int linhas() { return scalar(QStringLiteral("select count(*) from relatorio_empresa")).toInt(); }
    // The column name is pasted into the SQL text, while the key is bound as :k. Callers pass
    // fixed column names.
    QVariant coluna(qint64 idpk, const char* nome)
    {
        return scalar(
            QStringLiteral("select %1 from relatorio_empresa where ree_idpk = :k").arg(QLatin1String(nome)),
            {{QStringLiteral(":k"), idpk}});
    }
};

// Only the kVenda row counts as the company's own custom template. Row -2 belongs to company 20,
// row -3 is flagged deleted (fifth argument "S"), and row 4 is not editable. Every other kind
// shows the create caption.
TEST_F(Personalizacao, EachKindsButtonsFollowTheOpenCompanysOwnCustomTemplate)
{
    addModelo(-1, kEmpresa, tipo(kVenda), QStringLiteral("S"));
    addModelo(-2, 20, tipo(kPedido), QStringLiteral("S"));                               // another company's
    addModelo(-3, kEmpresa, tipo(kOrcamento), QStringLiteral("S"), QStringLiteral("S")); // deleted
    addModelo(4, kEmpresa, tipo(kNotaA4), QStringLiteral("N"));                          // not editable
    entrar();
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(tipo(k).toStdString());
        const bool custom = k == kVenda;
        EXPECT_EQ(temCustom(k), custom);
        EXPECT_EQ(tela->botaoPersonalizar(k)->text(),
                  custom ? "Editar personalizado" : "Criar personalizado");
    }
}

TEST_F(Personalizacao, AStandardTemplateIsCopiedForTheCompanyWhenTheEditorSavesAChange)
{
    // A standard template, with a null company and not editable. It is the only row here that may
    // serve as the source of the copy.
    addModelo(5, QVariant(), tipo(kVenda), QStringLiteral("N"), QStringLiteral("N"),
              QStringLiteral("venda.fr3"));
    // Neither another company's template nor a deleted copy is the source.
    addModelo(9, 20, tipo(kVenda), QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("outra.fr3"));
    addModelo(8, kEmpresa, tipo(kVenda), QStringLiteral("S"), QStringLiteral("S"),
              QStringLiteral("apagado.fr3"));
    entrar();
    const QString padrao = CacheArquivos::pastaRelatorios() + QStringLiteral("venda.fr3");
    const QByteArray antes = readFile(padrao);
    aoEditar = alterarESalvar;

    // aoEditar replaces the editor session, so this click opens the editor and runs
    // alterarESalvar's change and save in one step.
    tela->botaoPersonalizar(kVenda)->click();

    // Three rows were added and the copy makes a fourth. In this run the copy is read back under
    // ree_idpk -1.
    ASSERT_EQ(linhas(), 4);
    EXPECT_EQ(coluna(-1, "ree_empresa_idpk").toLongLong(), kEmpresa);
    // The copy's description is built from the source row's id 5.
    EXPECT_EQ(coluna(-1, "ree_descricao").toString(), "Modelo 5 - Personalizado");
    EXPECT_EQ(coluna(-1, "ree_editavel").toString(), "S");
    EXPECT_EQ(coluna(-1, "sincronizacao").toInt(), 1);
    const QString copia = coluna(-1, "caminho_relatorio_personalizado").toString();
    // The copy's file is placed in the reports folder, the same folder as the standard file, but
    // under a different name.
    EXPECT_EQ(QFileInfo(copia).absolutePath() + QLatin1Char('/'), CacheArquivos::pastaRelatorios());
    EXPECT_TRUE(QFileInfo::exists(copia));
    // The editor opened on the standard template, whose file the save left alone.
    EXPECT_EQ(editados, QStringList{tipo(kVenda) + QLatin1Char(' ') + padrao});
    EXPECT_EQ(readFile(padrao), antes);
    EXPECT_NE(readFile(copia), antes);
    // The editor shows the sales tables; with no sale in the queue, their placeholders.
    EXPECT_EQ(clientesEditados, QStringList{QStringLiteral("ven_cliente_nome")});
    // The captions change when the screen is entered again.
    EXPECT_EQ(tela->botaoPersonalizar(kVenda)->text(), "Criar personalizado");
    entrar();
    EXPECT_EQ(tela->botaoPersonalizar(kVenda)->text(), "Editar personalizado");
}

// Unlike the standard case, the company's own row 12 is saved in place: no new row, row 12 is
// flagged for upload, and its earlier sync error is cleared. The global row 5 stays unflagged.
TEST_F(Personalizacao, TheCompanysOwnTemplateIsEditedItselfAndFlaggedForUpload)
{
    addModelo(5, QVariant(), tipo(kPedido), QStringLiteral("N"), QStringLiteral("N"),
              QStringLiteral("pedido.fr3"));
    addModelo(12, kEmpresa, tipo(kPedido), QStringLiteral("S"), QStringLiteral("N"),
              QStringLiteral("pedido_loja.fr3"));
    exec(QStringLiteral("update relatorio_empresa set erro_sincronizacao = 'recusado' where ree_idpk = 12"));
    entrar();
    aoEditar = alterarESalvar;

    tela->botaoPersonalizar(kPedido)->click();

    EXPECT_EQ(linhas(), 2);
    EXPECT_EQ(coluna(12, "sincronizacao").toInt(), 1);
    EXPECT_TRUE(coluna(12, "erro_sincronizacao").isNull());
    EXPECT_EQ(coluna(5, "sincronizacao").toInt(), 0);
    EXPECT_EQ(editados, QStringList{tipo(kPedido) + QLatin1Char(' ') + CacheArquivos::pastaRelatorios() +
                                    QStringLiteral("pedido_loja.fr3")});
}

// aoEditar is left unset, so the editor opens and closes with no save. Row 12 keeps both its
// unflagged state and its stored error.
TEST_F(Personalizacao, OpeningAndClosingTheEditorWithoutAChangeFlagsNothing)
{
    addModelo(12, kEmpresa, tipo(kPedido), QStringLiteral("S"), QStringLiteral("N"),
              QStringLiteral("pedido_loja.fr3"));
    exec(QStringLiteral("update relatorio_empresa set erro_sincronizacao = 'recusado' where ree_idpk = 12"));
    entrar();

    tela->botaoPersonalizar(kPedido)->click();

    ASSERT_EQ(editados.size(), 1);
    EXPECT_EQ(coluna(12, "sincronizacao").toInt(), 0);
    EXPECT_EQ(coluna(12, "erro_sincronizacao").toString(), QStringLiteral("recusado"));
}

// A global template the open company may edit is not changed in place: no
// upload could ever carry it. The company's copy is made and flagged.
TEST_F(Personalizacao, AnEditableGlobalTemplateIsCopiedForTheCompanyInsteadOfEditedInPlace)
{
    // The global row is marked editable ("S"), yet it is still copied for company kEmpresa rather
    // than changed in place. Row 5 stays unflagged, and the copy gets its own file path.
    addModelo(5, QVariant(), tipo(kVenda), QStringLiteral("S"), QStringLiteral("N"),
              QStringLiteral("venda.fr3"));
    entrar();
    aoEditar = alterarESalvar;

    tela->botaoPersonalizar(kVenda)->click();

    EXPECT_EQ(linhas(), 2);
    EXPECT_EQ(coluna(5, "sincronizacao").toInt(), 0);
    EXPECT_EQ(coluna(-1, "ree_empresa_idpk").toLongLong(), kEmpresa);
    EXPECT_EQ(coluna(-1, "sincronizacao").toInt(), 1);
    EXPECT_NE(coluna(-1, "caminho_relatorio_personalizado").toString(),
              CacheArquivos::pastaRelatorios() + QStringLiteral("venda.fr3"));
}

// Opened on a standard or a shop-wide template and closed without a save:
// no copy, no file, nothing flagged.
TEST_F(Personalizacao, ClosingTheEditorWithoutASaveMakesNoCopy)
{
    // Runs once with a non-editable and once with an editable global template. The table is
    // emptied before each pass, and the reports folder is listed before entering so any new file
    // would show up.
    for (const char* editavel : {"N", "S"}) {
        SCOPED_TRACE(editavel);
        exec(QStringLiteral("delete from relatorio_empresa"));
        addModelo(5, QVariant(), tipo(kVenda), QLatin1String(editavel), QStringLiteral("N"),
                  QStringLiteral("venda.fr3"));
        const QStringList arquivos = QDir(CacheArquivos::pastaRelatorios()).entryList(QDir::Files);
        entrar();

        tela->botaoPersonalizar(kVenda)->click();

        EXPECT_EQ(linhas(), 1);
        EXPECT_EQ(coluna(5, "sincronizacao").toInt(), 0);
        EXPECT_EQ(QDir(CacheArquivos::pastaRelatorios()).entryList(QDir::Files), arquivos);
        EXPECT_EQ(tela->botaoPersonalizar(kVenda)->text(), "Criar personalizado");
    }
}

// The only kNotaA4 template belongs to company 20, so the editor is never opened and no row is
// added.
TEST_F(Personalizacao, AKindWithoutAnyTemplateOpensNothing)
{
    addModelo(9, 20, tipo(kNotaA4), QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("outra.fr3"));
    entrar();
    tela->botaoPersonalizar(kNotaA4)->click();
    EXPECT_TRUE(editados.isEmpty());
    EXPECT_EQ(linhas(), 1);
}

// ExcluirPersonalizado is called directly with the kind string. A yes answer is queued but never
// used: the toast comes first and no question is asked. The toast reads as
// message|kind|position|duration.
TEST_F(Personalizacao, DeletingWithoutACustomTemplateOfTheCompanyShowsTheToastAndAsksNothing)
{
    addModelo(-2, 20, tipo(kVenda), QStringLiteral("S"));
    addModelo(5, QVariant(), tipo(kVenda), QStringLiteral("N"));
    entrar();
    screens.responderPerguntas({true});
    tela->ExcluirPersonalizado(tipo(kVenda));
    EXPECT_EQ(toasts(), QStringList{QStringLiteral(
                            "Não existe impressão personalizada para excluir!|aviso|TopCentro|3")});
    EXPECT_TRUE(screens.callsOf(QStringLiteral("Perguntar")).empty());
    EXPECT_EQ(linhas(), 2);
}

// Answering no leaves the row and the delete button in place. The question's text and title are
// checked as the first two arguments of the recorded Perguntar call.
TEST_F(Personalizacao, AnsweringNoKeepsTheCustomTemplate)
{
    addModelo(-1, kEmpresa, tipo(kVenda), QStringLiteral("S"));
    entrar();
    screens.responderPerguntas({false});
    tela->botaoExcluir(kVenda)->click();
    const auto perguntas = screens.callsOf(QStringLiteral("Perguntar"));
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(perguntas[0].args.value(0), "Deseja realmente excluir o modelo personalizado?");
    EXPECT_EQ(perguntas[0].args.value(1), "Pergunta");
    EXPECT_EQ(linhas(), 1);
    EXPECT_TRUE(temCustom(kVenda));
}

// A company template stored under a negative id (-1) is removed from the table outright.
// Afterwards the table is empty and the kind shows the create caption again.
TEST_F(Personalizacao, YesDeletesALocalCopyAndTheKindOffersCreatingAgain)
{
    addModelo(-1, kEmpresa, tipo(kVenda), QStringLiteral("S"));
    entrar();
    screens.responderPerguntas({true});
    tela->botaoExcluir(kVenda)->click();
    EXPECT_EQ(linhas(), 0);
    EXPECT_FALSE(temCustom(kVenda));
    EXPECT_EQ(tela->botaoPersonalizar(kVenda)->text(), "Criar personalizado");
}

// With a positive id (30), yes does not remove the row. It sets excluido to "S" and flags the row
// for upload, and the delete button is hidden.
TEST_F(Personalizacao, YesMarksATemplateTheServiceKnowsAsDeletedForUpload)
{
    addModelo(30, kEmpresa, tipo(kBonificacao), QStringLiteral("S"));
    entrar();
    screens.responderPerguntas({true});
    tela->botaoExcluir(kBonificacao)->click();
    EXPECT_EQ(coluna(30, "excluido").toString(), "S");
    EXPECT_EQ(coluna(30, "sincronizacao").toInt(), 1);
    EXPECT_FALSE(temCustom(kBonificacao));
}

} // namespace
} // namespace zk::test
