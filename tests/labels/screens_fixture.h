#pragma once
// The label screens' test fixture: a real runtime and database with two
// companies (the open one 10, "Um"), three products of company 10 and the
// global roll model 5 whose template is cached; a context that records
// previews and edits instead of acting; a recording of the screen services
// (navigation, questions, notices, toasts) and of the document search.
#include "core/session/cachearquivos.h"
#include "core/session/documentsearch.h"
#include "core/session/memorysecretstore.h"
#include "core/session/parametros.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "core/store/transaction.h"
#include "labels/contextoetiquetas.h"
#include "report/report.h"
#include "report/screens/editormodelodialog.h"
#include "support/recording_screen_services.h"
#include "support/temp_data_root.h"
#include "sync/runtime.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace zk::test {

struct DocumentSearchLog : IDocumentSearch
{
    QStringList calls;
    void ExcluirDocumentosAntigos() override {}
    void AtivarDesativarBuscaDocumentos(bool ativar) override { calls << (ativar ? "on" : "off"); }
};

class LabelScreensTest : public TempDataRoot
{
protected:
    void SetUp() override
    {
        TempDataRoot::SetUp();
        rt = std::make_unique<sync::Runtime>(secrets);
        exec("insert into empresa (emp_idpk, emp_sistema_idpk, emp_nome_razaosocial) values (10, 1, 'Um'), "
             "(20, 1, 'Dois')");
        exec("insert into usuario_logado (usuario_idpk, nome, email, empresa_aberta_idpk, sistema_idpk, "
             "autenticado, "
             "aberto) values (7, 'Ana', 'ana@mercado.test', 10, 1, 1, 1)");
        exec(
            "insert into produto (pro_idpk, pro_empresa_idpk, pro_descricao, pro_codigo_interno, "
            "pro_cod_barra, "
            "pro_preco_venda, pro_inativo) values (1, 10, 'Sabonete Erva Doce', 123, '7891000315507', 5, 1), "
            "(2, 10, 'Sabonete Neutro', 124, NULL, 4.5, 1), (3, 10, 'Produto Longo', 1234567890, NULL, 1, "
            "1)");
        exec("insert into relatorio_empresa (ree_idpk, ree_empresa_idpk, ree_descricao, ree_tipo, "
             "ree_editavel, "
             "ree_caminho_url) values (5, NULL, 'Padrão 100x60', 'BOBINA', 'N', "
             "'http://127.0.0.1:9/files/padrao.fr3')");
        QDir().mkpath(CacheArquivos::pastaRelatorios());
        QFile f(CacheArquivos::pastaRelatorios() + QStringLiteral("padrao.fr3"));
        f.open(QIODevice::WriteOnly);
        f.write(report::builtInTemplateBytes(report::BuiltInTemplate::DefaultLabel));
        f.close();
        rt->Sessao().Usuario().AbrirUsuario(QStringLiteral("7"));

        ctx.dm = &rt->Dm();
        ctx.sessao = &rt->Sessao();
        ctx.buscaDocumentos = &busca;
        ctx.visualizar = [this](report::Report&, std::function<void()>) {
            ++previews;
        };
        ctx.editarModelo = [this](report::Report& r, const report::EditorOptions& opcoes) {
            editados << r.fileName();
            if (aoEditar)
                aoEditar(r, opcoes);
        };
    }
    void TearDown() override
    {
        rt.reset();
        TempDataRoot::TearDown();
    }
    void exec(const char* sql)
    {
        ForeignKeysOff off(rt->Dm().Conexao());
        rt->Dm().Conexao().execute(QString::fromUtf8(sql));
    }
    // A setting as a company open leaves it: in the document and its
    // flattened copy.
    void setSetting(const char* path, const QString& value)
    {
        TParametros& p = rt->Sessao().Parametros();
        if (p.GetJsonArr().isEmpty())
            p.LoadJsonArr(QString::fromStdString(TParametros::documentoPadrao().dump()));
        p.UpdateJsonValue(QLatin1String(path), value);
        const Json doc = Json::parse(p.GetJsonArr().toStdString());
        p.LoadParams(QString::fromStdString(MontarPropriedades(doc)->dump()));
    }
    QVariant scalar(const char* sql) { return rt->Dm().Conexao().scalar(QString::fromUtf8(sql)); }
    // The first argument of every call of one screen service.
    QStringList firstArgs(const char* operation) const
    {
        QStringList out;
        for (const auto& c : screens.callsOf(QLatin1String(operation)))
            out << c.args.value(0);
        return out;
    }
    QStringList toasts() const { return firstArgs("ExibirMensagemAviso"); }
    QStringList avisos() const { return firstArgs("Informar"); }
    // Screens opened and gone back to: "route params", params "<none>" or
    // their compact JSON.
    QStringList abertas() const { return rotasDe("AbrirRota"); }
    QStringList voltas() const { return rotasDe("VoltarRota"); }
    QStringList rotasDe(const char* operation) const
    {
        QStringList out;
        for (const auto& c : screens.callsOf(QLatin1String(operation)))
            out << c.args.join(QLatin1Char(' '));
        return out;
    }
    static Json params(std::initializer_list<std::pair<const char*, Json>> pairs)
    {
        Json p = Json::object();
        for (const auto& [k, v] : pairs)
            p[k] = v;
        return p;
    }
    void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    RecordingScreenServices screens;
    MemorySecretStore secrets;
    std::unique_ptr<sync::Runtime> rt;
    DocumentSearchLog busca;
    labels::ContextoEtiquetas ctx;
    QStringList editados;
    // What the user does in the editor before closing it (nothing when unset).
    std::function<void(report::Report&, const report::EditorOptions&)> aoEditar;
    int previews = 0;
};

} // namespace zk::test
