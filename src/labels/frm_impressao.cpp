/*
 * Runs the last step of the label wizard: choosing payment conditions and a printer, then
 * previewing, printing or customizing the chosen model. The constructor loads the built-in default
 * template into report_ and builds the widgets. SetParams stores the model id, fills the printers
 * and calls carregarModelo. That call loads the template at once or starts a background download
 * marked by baixando_ and stamped with geracaoModelo_. Preview, print and customize call
 * aguardarModelo before using the template. Preview and customization use impressao_ over report_,
 * while printing builds its own ImpressaoEtiquetas and report copy on a TMyThread. Until that
 * print ends, imprimindo_ makes preview, print and customize return at once.
 */
#include "labels/frm_impressao.h"

#include "core/base/errorsink.h"
#include "core/base/mythread.h"
#include "core/base/paths.h"
#include "core/base/screenservices.h"
#include "core/base/text.h"
#include "core/session/documentsearch.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "labels/controlesetiqueta.h"
#include "labels/impressaoetiquetas.h"
#include "labels/modeloetiqueta.h"
#include "platform/impressoras.h"
#include "report/report.h"
#include "report/screens/editormodelodialog.h"
#include "shell/clickable_panel.h"
#include "shell/routes.h"
#include "sync/personalizaretiqueta.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace zk::labels {
namespace {

// Parameter key for the printer last used here. It is read to preselect the combo and written by
// Imprimir when the choice differs.
const QString kImpressora = QStringLiteral("impressao_etiquetas.impressora_etiqueta_padrao");

void toast(const QString& texto, const char* tipo, int segundos)
{
    avisoTopo(texto, QLatin1String(tipo), segundos);
}

// What a background print hands back to the screen.
struct ResultadoImpressao
{
    // Set when PrepararImpressao found nothing to print; the print is then skipped.
    bool vazia = false;
    // Non-empty only when the worker caught an exception. It takes precedence over vazia in the
    // message shown.
    QString erro;
    ContagemEtiquetas contagem;
};

// Button id 1 is "Acréscimo a prazo"; any other id, including -1 with nothing checked, gives a
// cash discount. The percentage and installments come from the two fields' text through
// ObterPercentual and ObterParcelas.
CondicoesPagamento condicoesDe(QButtonGroup* tipo, QLineEdit* valor, QLineEdit* parcelas)
{
    CondicoesPagamento c;
    c.tipo = tipo->checkedId() == 1 ? TipoDescAcresc::AcrescimoPrazo : TipoDescAcresc::DescontoVista;
    c.percentual = ObterPercentual(valor->text());
    c.parcelas = ObterParcelas(parcelas->text());
    return c;
}

} // namespace

// The printer sources default to the platform functions; setFonteImpressoras can swap them before
// SetParams reads them.
TFrmImpressao::TFrmImpressao(ContextoEtiquetas contexto, QWidget* owner)
    : TFrmPai(owner), ctx_(std::move(contexto)), report_(std::make_shared<report::Report>()),
      listaImpressoras_(&platform::ListarImpressoras), impressoraPadrao_(&platform::ImpressoraPadrao)
{
    setObjectName(QStringLiteral("TFrmImpressao"));
    // The built-in label stays loaded until carregarModelo replaces it. An empty fileName() later
    // makes the print load the built-in one as well.
    report_->loadBuiltIn(report::BuiltInTemplate::DefaultLabel);
    construirTela();
}

// Defined here, where ImpressaoEtiquetas is a complete type, as destroying the unique_ptr
// requires.
TFrmImpressao::~TFrmImpressao() = default;

void TFrmImpressao::setFonteImpressoras(std::function<QStringList()> lista, std::function<QString()> padrao)
{
    listaImpressoras_ = std::move(lista);
    impressoraPadrao_ = std::move(padrao);
}

void TFrmImpressao::construirTela()
{
    ClickablePanel* voltar = nullptr;
    QVBoxLayout* layout = corpoComTitulo(PnFundo(), QStringLiteral("Impressão de etiquetas"), &voltar);
    connect(voltar, &ClickablePanel::clicked, this, &TFrmImpressao::PnBtnVoltarClick);

    auto* escolhas = new QHBoxLayout;
    QFrame* pnTipo = painelTipoImpressao(PnFundo(), &lbTipo_);
    escolhas->addWidget(pnTipo);
    auto* pnModelo = new QFrame(PnFundo());
    pnModelo->setFrameShape(QFrame::StyledPanel);
    auto* modelo = new QHBoxLayout(pnModelo);
    auto* textoModelo = new QVBoxLayout;
    textoModelo->addWidget(rotulo(pnModelo, QStringLiteral("Modelo de etiqueta"), 12));
    lbModelo_ = rotulo(pnModelo, QString(), 16, true);
    lbModelo_->setObjectName(QStringLiteral("LbModeloEtiquetaSelecionado"));
    textoModelo->addWidget(lbModelo_);
    modelo->addLayout(textoModelo);
    svgModelo_ = new QSvgWidget(pnModelo);
    svgModelo_->setFixedSize(120, 72);
    modelo->addWidget(svgModelo_);
    escolhas->addWidget(pnModelo);
    escolhas->addStretch(1);
    layout->addLayout(escolhas);

    auto* condicoes = new QGroupBox(
        QStringLiteral("Condições de pagamento (Apenas para etiquetas de preço à vista/prazo)"), PnFundo());
    auto* c = new QGridLayout(condicoes);
    rgTipo_ = new QButtonGroup(condicoes);
    auto* desconto = new QRadioButton(QStringLiteral("Desconto à vista"), condicoes);
    auto* acrescimo = new QRadioButton(QStringLiteral("Acréscimo a prazo"), condicoes);
    // condicoesDe reads ids 0 and 1, and the discount option starts checked.
    rgTipo_->addButton(desconto, 0);
    rgTipo_->addButton(acrescimo, 1);
    desconto->setChecked(true);
    c->addWidget(desconto, 0, 0);
    c->addWidget(acrescimo, 0, 1);
    c->addWidget(rotulo(condicoes, QStringLiteral("Valor em %:")), 1, 0);
    edtValor_ = new QLineEdit(condicoes);
    edtValor_->setObjectName(QStringLiteral("edtValorDescAcresc"));
    c->addWidget(edtValor_, 1, 1);
    c->addWidget(rotulo(condicoes, QStringLiteral("Quantidade de parcelas:")), 2, 0);
    edtParcelas_ = new QLineEdit(condicoes);
    edtParcelas_->setObjectName(QStringLiteral("edtQtdeParcelasPrazo"));
    c->addWidget(edtParcelas_, 2, 1);
    for (QLineEdit* e : {edtValor_, edtParcelas_})
        e->setMaximumWidth(160);
    c->setColumnStretch(2, 1);
    c->addWidget(rotulo(condicoes, QStringLiteral("Exemplo de como vai aparecer: AP: 500,00 10x 50,00"), 12),
                 3, 0, 1, 2);
    // Only digits and a comma may be typed in the percentage, and only digits in the installments.
    aceitarSomente(edtValor_, QStringLiteral("0123456789,"));
    aceitarSomente(edtParcelas_, QStringLiteral("0123456789"));
    selecionarTudoAoClicar(edtValor_);
    selecionarTudoAoClicar(edtParcelas_);
    // Enter moves focus forward: from the percentage to the installments, and from there to the
    // printer combo.
    connect(edtValor_, &QLineEdit::returnPressed, edtParcelas_, qOverload<>(&QWidget::setFocus));
    layout->addWidget(condicoes);

    auto* contadores = new QGridLayout;
    contadores->addWidget(rotulo(PnFundo(), QStringLiteral("Quantidade de Produtos")), 0, 0);
    // Counters start at 0 and change only after a preview or a print.
    lbProdutos_ = rotulo(PnFundo(), QStringLiteral("0"), 16, true);
    lbProdutos_->setObjectName(QStringLiteral("LbQtdeProdutos"));
    contadores->addWidget(lbProdutos_, 0, 1);
    contadores->addWidget(rotulo(PnFundo(), QStringLiteral("Quantidade Total de Etiquetas a Imprimir")), 1,
                          0);
    lbEtiquetas_ = rotulo(PnFundo(), QStringLiteral("0"), 16, true);
    lbEtiquetas_->setObjectName(QStringLiteral("LbQtdeEtiquetas"));
    contadores->addWidget(lbEtiquetas_, 1, 1);
    contadores->setColumnStretch(2, 1);
    layout->addLayout(contadores);

    layout->addWidget(rotulo(PnFundo(), QStringLiteral("Selecione a impressora de etiquetas")));
    cbImpressoras_ = new QComboBox(PnFundo());
    cbImpressoras_->setObjectName(QStringLiteral("cbImpressoras"));
    cbImpressoras_->setMinimumWidth(320);
    connect(edtParcelas_, &QLineEdit::returnPressed, cbImpressoras_, qOverload<>(&QWidget::setFocus));
    layout->addWidget(cbImpressoras_, 0, Qt::AlignLeft);
    layout->addStretch(1);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    auto* personalizar = botaoPainel(PnFundo(), QStringLiteral("PnBtnPersonalizar"),
                                     QStringLiteral("Personalizar etiqueta"), "#6f42c1");
    connect(personalizar, &ClickablePanel::clicked, this, &TFrmImpressao::PnBtnPersonalizarClick);
    auto* visualizar = botaoPainel(PnFundo(), QStringLiteral("PnBtnVisualizar"),
                                   QStringLiteral("Visualizar Impressão"), "#3d8bfd");
    connect(visualizar, &ClickablePanel::clicked, this, &TFrmImpressao::PnBtnVisualizarClick);
    auto* imprimir =
        botaoPainel(PnFundo(), QStringLiteral("PnBtnImprimir"), QStringLiteral("Imprimir"), "#198754");
    connect(imprimir, &ClickablePanel::clicked, this, &TFrmImpressao::PnBtnImprimirClick);
    botoes->addWidget(personalizar);
    botoes->addWidget(visualizar);
    botoes->addWidget(imprimir);
    layout->addLayout(botoes);
}

void TFrmImpressao::SetParams(const Json& params)
{
    TFrmPai::SetParams(params);
    // The id is stored first because carregarModelo reads it; text that is not a number gives 0
    // from toLongLong.
    FModeloEtiquetaIdpk = textoParam(params, "etiqueta_selecionada");
    CarregarImpressoras();
    lbTipo_->setText(textoTipoImpressao(ctx_.sessao->Parametros()));
    carregarModelo();
}

void TFrmImpressao::CarregarImpressoras()
{
    const QStringList nomes = listaImpressoras_();
    cbImpressoras_->clear();
    cbImpressoras_->addItems(nomes);
    const QString escolhida = platform::ImpressoraPreSelecionada(
        nomes, ctx_.sessao->Parametros().GetValueByProperty(kImpressora), impressoraPadrao_());
    // No choice, or a choice missing from the list, leaves the combo at index -1, which Imprimir
    // refuses.
    cbImpressoras_->setCurrentIndex(escolhida.isEmpty() ? -1 : nomes.indexOf(escolhida));
}

void TFrmImpressao::carregarModelo()
{
    // Each call takes a new generation, and a download callback carrying an older number drops its
    // result.
    const int geracao = ++geracaoModelo_;
    const auto modelo =
        lerModeloEtiqueta(ctx_.dm->Conexao(), ctx_.empresaAberta(), FModeloEtiquetaIdpk.toLongLong());
    // With no model found, the labels and the report keep what they held.
    if (!modelo)
        return;
    lbModelo_->setText(modelo->descricao);
    if (!modelo->imagemUrl.isEmpty())
        LoadSvgToSkSvg(ctx_.sessao->Cache(), svgModelo_, modelo->imagemUrl);
    CacheArquivos& cache = ctx_.sessao->Cache();
    // A custom copy wins over the model's URL and is loaded at once.
    if (!modelo->caminhoPersonalizado.isEmpty()) {
        cache.CarregarRelatorio(modelo->caminhoPersonalizado, report_.get());
        return;
    }
    if (modelo->caminhoUrl.isEmpty())
        return;
    const QString nome = NomeArquivoDaUrl(modelo->caminhoUrl);
    // safeChildPath gives an empty path when the file name cannot be placed under the reports
    // folder, which sends this case on to the download.
    const QString emCache = Paths::safeChildPath(CacheArquivos::pastaRelatorios(), nome);
    if (!emCache.isEmpty() && QFile::exists(emCache)) {
        cache.CarregarRelatorio(emCache, report_.get());
        return;
    }
    // Set before the worker starts, so a button pressed meanwhile waits in aguardarModelo.
    baixando_ = true;
    const QString url = modelo->caminhoUrl;
    auto caminho = std::make_shared<QString>();
    QPointer<TFrmImpressao> self = this;
    // The worker only fetches the path into the shared string. Loading it into report_ is left to
    // the callback, which first checks that the screen still exists and that its generation is
    // current.
    TMyThread::Anonymous([&cache, url, nome, caminho] { *caminho = cache.PegarCaminhoRelatorio(url, nome); },
                         [self, geracao, caminho] {
                             if (!self || geracao != self->geracaoModelo_)
                                 return;
                             // An empty path leaves the previous template in place. baixando_ is
                             // still cleared and modeloPronto still emitted, so a waiting action
                             // resumes.
                             if (!caminho->isEmpty())
                                 self->ctx_.sessao->Cache().CarregarRelatorio(*caminho, self->report_.get());
                             self->baixando_ = false;
                             emit self->modeloPronto();
                         });
}

void TFrmImpressao::aguardarModelo()
{
    // Returns at once when no download is pending.
    if (!baixando_)
        return;
    screenServices().ExibirAguardando(QStringLiteral("Baixando etiqueta... Aguarde!"));
    // The local loop keeps handling events, so the download's callback can run and emit
    // modeloPronto to end it.
    QEventLoop loop;
    connect(this, &TFrmImpressao::modeloPronto, &loop, &QEventLoop::quit);
    // Checked again after the overlay is shown and the connection made. If the download ended
    // while the overlay was showing, modeloPronto has already fired, and exec would wait for a
    // signal that does not come again.
    if (baixando_)
        loop.exec();
    screenServices().FecharAguardando();
}

void TFrmImpressao::AtualizarTela()
{
    TFrmPai::AtualizarTela();
    escolherModeloNovamente();
}

void TFrmImpressao::OnEnter()
{
    // Document search, when present, is turned off on entering this screen.
    if (ctx_.buscaDocumentos)
        ctx_.buscaDocumentos->AtivarDesativarBuscaDocumentos(false);
}

bool TFrmImpressao::PrepararImpressao()
{
    // A fresh ImpressaoEtiquetas over report_ is built each time, so the records and counts follow
    // the current list and conditions.
    impressao_ = std::make_unique<ImpressaoEtiquetas>(ctx_.dm->Conexao(), ctx_.empresaAberta(), *report_);
    const bool ok = impressao_->PrepararImpressao(condicoesDe(rgTipo_, edtValor_, edtParcelas_));
    // Counters are shown even when the list is empty, so they drop to the new counts.
    mostrarContagem();
    if (!ok)
        toast(ImpressaoEtiquetas::mensagemListaVazia(), "aviso", 5);
    return ok;
}

void TFrmImpressao::mostrarContagem()
{
    // Needs impressao_ set, as PrepararImpressao does just before.
    lbProdutos_->setText(QString::number(impressao_->contagem().produtos));
    lbEtiquetas_->setText(QString::number(impressao_->contagem().etiquetas));
}

void TFrmImpressao::PnBtnVisualizarClick()
{
    // Nothing happens while a background print is running.
    if (imprimindo_)
        return;
    aguardarModelo();
    // The preview is skipped when the list is empty or no preview function is set.
    if (!PrepararImpressao() || !ctx_.visualizar)
        return;
    // The preview's own print goes to the chosen printer, else the default.
    const QString impressora =
        cbImpressoras_->currentIndex() >= 0 ? cbImpressoras_->currentText() : impressoraPadrao_();
    ctx_.visualizar(*report_, [this, impressora] { report_->print(impressora); });
}

void TFrmImpressao::PnBtnImprimirClick()
{
    // The printer check comes first, so this message shows even while a print is running.
    if (cbImpressoras_->currentIndex() < 0) {
        screenServices().Informar(QStringLiteral("Selecione uma impressora!"), QStringLiteral("Aviso"),
                                  IconeMensagem::Informacao);
        return;
    }
    if (imprimindo_)
        return;
    const QString impressora = cbImpressoras_->currentText();
    TParametros& parametros = ctx_.sessao->Parametros();
    // Written to the database only when the choice changed.
    if (impressora != parametros.GetValueByProperty(kImpressora)) {
        parametros.UpdateJsonValue(kImpressora, impressora);
        ctx_.sessao->AtualizarParametrosBd();
    }
    // Runs before fileName() is read below, so the print takes the model's template and not one
    // about to be replaced.
    aguardarModelo();
    imprimindo_ = true;
    // The print runs on its own copy of the template and its own records, so
    // the screen's report may take another model meanwhile.
    const QString arquivo = report_->fileName();
    const CondicoesPagamento condicoes = condicoesDe(rgTipo_, edtValor_, edtParcelas_);
    Database* db = &ctx_.dm->Conexao();
    const qint64 empresa = ctx_.empresaAberta();
    auto resultado = std::make_shared<ResultadoImpressao>();
    screenServices().ExibirAguardando(QStringLiteral("Imprimindo etiquetas... Aguarde!"));
    QPointer<TFrmImpressao> self = this;
    TMyThread::Anonymous(
        [arquivo, condicoes, db, empresa, impressora, resultado] {
            try {
                report::Report copia;
                // An empty file name means the screen still holds the built-in label.
                if (arquivo.isEmpty())
                    copia.loadBuiltIn(report::BuiltInTemplate::DefaultLabel);
                else
                    copia.loadFromFile(arquivo);
                ImpressaoEtiquetas impressao(*db, empresa, copia);
                // A false result from PrepararImpressao means nothing to print; the counts are
                // kept either way.
                resultado->vazia = !impressao.PrepararImpressao(condicoes);
                resultado->contagem = impressao.contagem();
                if (!resultado->vazia)
                    impressao.imprimir(impressora);
            } catch (const std::exception& e) {
                resultado->erro = QString::fromUtf8(e.what());
                RegistrarExcecao(resultado->erro, QStringLiteral("Exception"),
                                 QStringLiteral("PnBtnImprimirClick"));
            }
        },
        [self, resultado] {
            // The overlay closes even when the screen no longer exists.
            screenServices().FecharAguardando();
            if (!self)
                return;
            self->imprimindo_ = false;
            // Counters show the worker's counts, which keep their initial value when the exception
            // came before they were taken.
            self->lbProdutos_->setText(QString::number(resultado->contagem.produtos));
            self->lbEtiquetas_->setText(QString::number(resultado->contagem.etiquetas));
            // An error is reported first, then an empty list, then success; impressaoConcluida
            // follows in each case.
            if (!resultado->erro.isEmpty())
                toast(QStringLiteral("Erro ao imprimir!\r\n\r\n") + resultado->erro, "erro", 4);
            else if (resultado->vazia)
                toast(ImpressaoEtiquetas::mensagemListaVazia(), "aviso", 5);
            else
                toast("Impressão efetuada!", "sucesso", 4);
            emit self->impressaoConcluida();
        });
}

void TFrmImpressao::PnBtnPersonalizarClick()
{
    if (imprimindo_)
        return;
    aguardarModelo();
    // Executar works on the model id in use. When it returns a model that is not ready, nothing on
    // the screen changes.
    sync::PersonalizarEtiqueta personalizar(*ctx_.dm, *ctx_.sessao, ctx_.sincronizador);
    sync::ModeloEmEdicao m = personalizar.Executar(FModeloEtiquetaIdpk);
    if (!m.pronto)
        return;
    // The company's own row of the kind is what is edited: the screen shows it.
    if (!m.copiaAoSalvar) {
        lbModelo_->setText(m.descricao);
        if (!m.imagemUrl.isEmpty())
            LoadSvgToSkSvg(ctx_.sessao->Cache(), svgModelo_, m.imagemUrl);
    }
    ++geracaoModelo_; // a late download of the previous model must not replace this one
    // Cleared so aguardarModelo does not wait for the dropped download.
    baixando_ = false;
    // The template to edit, read from m.caminho, replaces whatever report_ held.
    ctx_.sessao->Cache().CarregarRelatorio(m.caminho, report_.get());
    prepararRegistrosEditor();
    report::EditorOptions opcoes;
    opcoes.name = m.descricao;
    // Saving goes through personalizar.Salvar, which is given a writer that saves the edited
    // report under the path it picks.
    opcoes.save = [&personalizar, &m](report::Report& r) {
        return personalizar.Salvar(m, [&r](const QString& caminho) { r.saveAs(caminho); });
    };
    // Without an editor function, the template is loaded and the records built, but nothing is
    // edited.
    if (ctx_.editarModelo)
        ctx_.editarModelo(*report_, opcoes);
    // Only a save made the copy; from then on the screen works with it.
    if (m.copia)
        FModeloEtiquetaIdpk = m.reeIdpk;
    // Runs whenever Executar returned a ready model, whether or not the editor saved.
    sync::MarcarSeAlterado(*ctx_.dm, ctx_.sincronizador, m);
}

void TFrmImpressao::prepararRegistrosEditor()
{
    // The editor draws the first label of the list, built as a preview
    // builds it; the counters stay as the last preview or print left them.
    const CondicoesPagamento condicoes = condicoesDe(rgTipo_, edtValor_, edtParcelas_);
    impressao_ = std::make_unique<ImpressaoEtiquetas>(ctx_.dm->Conexao(), ctx_.empresaAberta(), *report_);
    try {
        // Called only to build the records; its result is not used and the counters are not
        // updated here.
        impressao_->PrepararImpressao(condicoes);
    } catch (const std::exception&) {
        // A row that cannot be built (the preview says why) must not keep
        // the model from being edited: it is shown as written instead.
        impressao_ = std::make_unique<ImpressaoEtiquetas>(ctx_.dm->Conexao(), ctx_.empresaAberta(), *report_);
    }
}

void TFrmImpressao::PnBtnVoltarClick()
{
    // The list gets back the action and the id in use, which after a save in the editor is the
    // copy's.
    Json p = Json::object();
    p["acao"] = "escolha_etiqueta";
    p["etiqueta_selecionada"] = FModeloEtiquetaIdpk.toStdString();
    screenServices().VoltarRota(QLatin1String(routes::INSERCAOITENSIMPRESSAO), p);
}

} // namespace zk::labels
