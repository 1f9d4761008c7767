/*
 * The automatic-printing configuration screen. construir builds every control once; the
 * configuration shown always passes through mostrar and is collected back by estado, both using
 * the same indexes as the name tables below. OnEnter pauses the document search, refreshes the
 * customization buttons, loads the saved settings into the controls and fills the printer lists.
 * pnBtnConfirmarClick validates the settings, writes the keys and saves them; only after a
 * successful save does it turn the search back on, synchronize and open the documents route. The
 * customization buttons create, edit or delete each company template kind through the sync
 * helpers.
 */
#include "autoprint/frm_impressao_automatica_configuracao.h"

#include "autoprint/modeloimpressao.h"
#include "autoprint/personalizacaoimpressao.h"
#include "autoprint/relatoriodocumento.h"
#include "core/base/screenservices.h"
#include "core/session/documentsearch.h"
#include "core/session/idpk.h"
#include "core/session/sessao.h"
#include "core/store/datamodule.h"
#include "platform/impressoras.h"
#include "report/report.h"
#include "report/screens/editormodelodialog.h"
#include "shell/routes.h"
#include "sync/sincronizador.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zk::autoprint {
namespace {

struct NomesDocumento
{
    const char* grupo;
    const char* pergunta;
    const char* rotuloMarcadores;
    std::array<const char*, kOrigens> caixas;
    const char* marcadores;
};

// Row t feeds origens_[t] and marcadores_[t]; estado and mostrar read and write c.documentos[t]
// with the same t, so the rows must stay in the configuration's document order.
const NomesDocumento kNomesDocumentos[kTiposDocumentoVenda] = {
    {"Vendas",
     "Buscar as vendas feitas em quais dispositivos?",
     "Buscar as vendas com os marcadores:",
     {"cbImprimirTodasVendas", "cbImprimirVendasWeb", "cbImprimirVendasCatalogo", "cbImprimirVendasPdv",
      "cbImprimirVendasPos", "cbImprimirVendasApp"},
     "edtMarcadoresVendas"},
    {"Pedidos",
     "Buscar os pedidos feitos em quais dispositivos?",
     "Buscar os pedidos com os marcadores:",
     {"cbImprimirTodosPedidos", "cbImprimirPedidosWeb", "cbImprimirPedidosCatalogo", "cbImprimirPedidosPdv",
      "cbImprimirPedidosPos", "cbImprimirPedidosApp"},
     "edtMarcadoresPedidos"},
    {"Orçamentos",
     "Buscar os orçamentos feitos em quais dispositivos?",
     "Buscar os orçamentos com os marcadores:",
     {"cbImprimirTodosOrcamentos", "cbImprimirOrcamentoWeb", "cbImprimirOrcamentoCatalogo",
      "cbImprimirOrcamentoPdv", "cbImprimirOrcamentoPos", "cbImprimirOrcamentosApp"},
     "edtMarcadoresOrcamentos"},
    {"Bonificações",
     "Buscar as bonificações feitas em quais dispositivos?",
     "Buscar as bonificações com os marcadores:",
     {"cbImprimirTodasBonificacoes", "cbImprimirBonificacaoWeb", "cbImprimirBonificacaoCatalogo",
      "cbImprimirBonificacaoPdv", "cbImprimirBonificacaoPos", "cbImprimirBonificacaoApp"},
     "edtMarcadoresBonificacoes"},
};

const char* const kCaptionsOrigem[kOrigens] = {"Todos",        "Zelkória Web",   "Catálogo digital",
                                               "Zelkória PDV", "Maquininha POS", "Zelkória APP"};

// Box names and the captions below pair by index; index 0 is the "Todas" box whose toggle is
// connected to all the rest.
const char* const kNomesNotaFiscal[kTiposNotaFiscal] = {
    "cbBuscarTodasNfe",   "cbBuscarNfeCompra",    "cbBuscarNfeVenda",  "cbBuscarNfeRemessa",
    "cbBuscarNfeRetorno", "cbBuscarNfeDevolucao", "cbBuscarNfeAjuste", "cbBuscarNfeComplementar"};
const char* const kCaptionsNotaFiscal[kTiposNotaFiscal] = {"Todas",   "Compra",    "Venda",  "Remessa",
                                                           "Retorno", "Devolução", "Ajuste", "Complementar"};

struct NomesPersonalizacao
{
    const char* grupo;
    const char* sufixo; // of pnBtnPersonalizarImpressao* and pnExcluirPersonalizadoImpressao*
};
// Entry k pairs with kTiposPersonalizaveis[k] and with personalizar_[k] and excluir_[k]; its
// suffix completes both button names.
const NomesPersonalizacao kNomesPersonalizacao[6] = {
    {"Venda", "Venda"},
    {"Pedido", "Pedido"},
    {"Orçamento", "Orcamento"},
    {"Bonificação", "Bonificacao"},
    {"Nota fiscal - Etiqueta volume", "NotaEtiqueta"},
    {"Nota fiscal - DANFE A4 Retrato", "NotaA4"},
};

void toast(const QString& texto, int segundos)
{
    // A warning toast shown at the top centre for the given number of seconds.
    screenServices().ExibirMensagemAviso(texto, QStringLiteral("aviso"), QStringLiteral("TopCentro"),
                                         segundos);
}

QLabel* rotulo(const QString& texto, const char* nome = nullptr)
{
    auto* l = new QLabel(texto);
    // Plain text, so a caption is never read as rich text; word wrap lets long questions fit the
    // column.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    if (nome)
        l->setObjectName(QLatin1String(nome));
    return l;
}

QCheckBox* caixa(const char* nome, const char* texto)
{
    auto* c = new QCheckBox(QString::fromUtf8(texto));
    c->setObjectName(QLatin1String(nome));
    return c;
}

// The screen's buttons stand for panels, which take no focus: a click on
// "Salvar" must not first run the interval edit's exit.
QPushButton* botao(const QString& nome, const QString& texto)
{
    auto* b = new QPushButton(texto);
    b->setObjectName(nome);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QGroupBox* grupo(const QString& titulo, const QString& nome = {})
{
    auto* g = new QGroupBox(titulo);
    // An empty name leaves the object name unset.
    if (!nome.isEmpty())
        g->setObjectName(nome);
    return g;
}

TModeloImpressao modeloDoTipoRelatorio(const QString& tipo)
{
    // Maps a customizable type text back to its template through tipoRelatorio; a text that
    // matches none gives miNenhum.
    for (auto m : {TModeloImpressao::miVenda, TModeloImpressao::miPedido, TModeloImpressao::miOrcamento,
                   TModeloImpressao::miBonificacao, TModeloImpressao::miNfeEtiquetaVolume,
                   TModeloImpressao::miNfeRetrato})
        if (tipoRelatorio(m) == tipo)
            return m;
    return TModeloImpressao::miNenhum;
}

} // namespace

// Index k lines up with kNomesPersonalizacao[k], personalizar_[k] and excluir_[k]; the same text
// is what ExisteImpressaoPersonalizada and the customization helpers receive.
const std::array<const char*, 6> TFrmImpressaoAutomaticaConfiguracao::kTiposPersonalizaveis = {
    "VENDA_AUTOMATICA",       "PEDIDO_AUTOMATICA",   "ORCAMENTO_AUTOMATICA",
    "BONIFICACAO_AUTOMATICA", "NFE_ETIQUETA_VOLUME", "NFE_DANFE_A4"};

TFrmImpressaoAutomaticaConfiguracao::TFrmImpressaoAutomaticaConfiguracao(ContextoConfiguracao contexto,
                                                                         QWidget* owner)
    : TFrmPai(owner), ctx_(std::move(contexto))
{
    setObjectName(QStringLiteral("TFrmImpressaoAutomaticaConfiguracao"));
    // Printer listing and default printer fall back to the platform functions when the context
    // leaves them empty, so CarregarImpressoras can always call both.
    if (!ctx_.impressoras)
        ctx_.impressoras = platform::ListarImpressoras;
    if (!ctx_.impressoraPadrao)
        ctx_.impressoraPadrao = platform::ImpressoraPadrao;
    construir();
    // Shows a default-built configuration, so every control starts from a known state before
    // OnEnter loads the saved one.
    mostrar(ConfiguracaoImpressao{});
}

TFrmImpressaoAutomaticaConfiguracao::~TFrmImpressaoAutomaticaConfiguracao() = default;

// --- building ---------------------------------------------------------------------

void TFrmImpressaoAutomaticaConfiguracao::construir()
{
    // A title row with the save button on top, and below it a scroll area holding two equal
    // columns: printing and customization on the left, documents on the right.
    auto* layout = new QVBoxLayout(PnFundo());
    auto* topo = new QHBoxLayout;
    auto* titulo = rotulo(QStringLiteral("Configurações de impressão"), "LblTitulo");
    QFont ft = titulo->font();
    ft.setPointSize(16);
    ft.setBold(true);
    titulo->setFont(ft);
    topo->addWidget(titulo, 1);
    auto* salvar = botao(QStringLiteral("pnBtnConfirmar"), QStringLiteral("Salvar"));
    // The screen's one confirming action, drawn as the program's other
    // confirming buttons are (the label screens' "Continuar"): not a small
    // grey button lost beside the title.
    salvar->setCursor(Qt::PointingHandCursor);
    salvar->setMinimumHeight(36);
    salvar->setStyleSheet(QStringLiteral(
        "#pnBtnConfirmar { background: #198754; color: white; border: none; border-radius: 6px; "
        "padding: 6px 28px; font-size: 13px; font-weight: bold; } #pnBtnConfirmar:pressed { background: "
        "#146c43; }"));
    connect(salvar, &QPushButton::clicked, this, &TFrmImpressaoAutomaticaConfiguracao::pnBtnConfirmarClick);
    topo->addWidget(salvar);
    layout->addLayout(topo);

    auto* conteudo = new QWidget;
    auto* colunas = new QHBoxLayout(conteudo);
    auto* esquerda = new QVBoxLayout;
    esquerda->addWidget(construirImpressao());
    esquerda->addWidget(construirPersonalizacao());
    esquerda->addStretch();
    colunas->addLayout(esquerda, 1);
    colunas->addWidget(construirDocumentos(), 1);

    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(QStringLiteral("ScrollBox"));
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidget(conteudo);
    layout->addWidget(rolagem, 1);
}

QWidget* TFrmImpressaoAutomaticaConfiguracao::construirImpressao()
{
    auto* g = grupo(QStringLiteral("Impressão automática"));
    auto* v = new QVBoxLayout(g);
    cbUsa_ = caixa("cbUsaImpressaoAutomatica", "Usar impressão automática");
    v->addWidget(cbUsa_);

    auto* modelo = grupo(QStringLiteral("Escolha o modelo padrão para impressão automática"),
                         QStringLiteral("rgModeloImpressaoNfe"));
    auto* hm = new QHBoxLayout(modelo);
    rgModelo_ = new QButtonGroup(modelo);
    // Button ids 0 (Danfe A4) and 1 (Etiqueta por volume) are the values stored in
    // modeloNotaFiscal.
    for (int i = 0; i < 2; ++i) {
        auto* r =
            new QRadioButton(i == 0 ? QStringLiteral("Danfe A4") : QStringLiteral("Etiqueta por volume"));
        rgModelo_->addButton(r, i);
        hm->addWidget(r);
    }
    v->addWidget(modelo);

    cbFatura_ = caixa("cbImprimirFaturaNfe", "Imprimir boletos/pix cobrança da nota fiscal");
    v->addWidget(cbFatura_);
    cbCanceladosExcluidos_ =
        caixa("cbImprimirDocumentosCancExclu", "Imprimir documentos cancelados e excluidos");
    v->addWidget(cbCanceladosExcluidos_);

    auto* tempo = new QHBoxLayout;
    tempo->addWidget(rotulo(QStringLiteral("Segundos:")));
    edtTempo_ = new QLineEdit;
    edtTempo_->setObjectName(QStringLiteral("edtTempoBuscaDocumento"));
    // Digits only, and empty is allowed; the minimum interval is enforced when the edit is left,
    // by ajustarIntervalo.
    edtTempo_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtTempo_));
    edtTempo_->setMaximumWidth(120);
    connect(edtTempo_, &QLineEdit::editingFinished, this,
            &TFrmImpressaoAutomaticaConfiguracao::edtTempoBuscaDocumentoExit);
    tempo->addWidget(edtTempo_);
    tempo->addWidget(rotulo(QStringLiteral("É permitido intervalos maiores ou igual a 10 segundos.")), 1);
    v->addLayout(tempo);

    // Builds the question label, a printer combo and its refresh button; every refresh button
    // reloads all three combos, not just its own.
    const auto impressora = [&](const char* nome, const char* pergunta) {
        v->addWidget(rotulo(QString::fromUtf8(pergunta)));
        auto* linha = new QHBoxLayout;
        auto* combo = new QComboBox;
        combo->setObjectName(QLatin1String(nome));
        linha->addWidget(combo, 1);
        auto* atualizar = botao(QStringLiteral("pnAtualizarListaImpressoras") + QLatin1String(nome),
                                QStringLiteral("Atualizar lista"));
        atualizar->setToolTip(QStringLiteral("Atualizar lista de impressoras disponíveis!"));
        connect(atualizar, &QPushButton::clicked, this,
                &TFrmImpressaoAutomaticaConfiguracao::CarregarImpressoras);
        linha->addWidget(atualizar);
        v->addLayout(linha);
        return combo;
    };
    cbBobina_ = impressora("cbImpressorasBobina", "Informe a impressora de bobina");
    cbEtiqueta_ = impressora("cbImpressoraEtiqueta", "Informe a impressora de etiquetas");
    cbA4_ = impressora("cbImpressorasA4", "Informe a impressora de folha A4");
    return g;
}

QWidget* TFrmImpressaoAutomaticaConfiguracao::construirDocumentos()
{
    auto* g = grupo(QStringLiteral("Informe quais documentos deseja buscar do ZelkoriaWeb"));
    auto* v = new QVBoxLayout(g);
    for (int t = 0; t < kTiposDocumentoVenda; ++t) {
        const NomesDocumento& n = kNomesDocumentos[t];
        auto* gd = grupo(QString::fromUtf8(n.grupo));
        auto* grade = new QGridLayout(gd);
        grade->addWidget(rotulo(QString::fromUtf8(n.pergunta)), 0, 0, 1, 3);
        for (int o = 0; o < kOrigens; ++o) {
            origens_[t][o] = caixa(n.caixas[o], kCaptionsOrigem[o]);
            // Three boxes per row: origins 0 to 2 go on grid row 1, origins 3 to 5 on row 2.
            grade->addWidget(origens_[t][o], 1 + o / 3, o % 3);
        }
        // "Todos" carries its state to the five origins, whether the user or
        // the screen changed it.
        connect(origens_[t][orTodas], &QCheckBox::toggled, this, [this, t](bool marcado) {
            for (int o = orWeb; o < kOrigens; ++o)
                origens_[t][o]->setChecked(marcado);
        });
        grade->addWidget(rotulo(QString::fromUtf8(n.rotuloMarcadores)), 3, 0, 1, 3);
        marcadores_[t] = new QLineEdit;
        marcadores_[t]->setObjectName(QLatin1String(n.marcadores));
        marcadores_[t]->setPlaceholderText(QStringLiteral("Exemplo: 00001,00002,00003"));
        grade->addWidget(marcadores_[t], 4, 0, 1, 3);
        v->addWidget(gd);
    }

    auto* gn = grupo(QStringLiteral("Notas fiscais"));
    auto* grade = new QGridLayout(gn);
    grade->addWidget(rotulo(QStringLiteral("Buscar as notas fiscais de que tipo?")), 0, 0, 1, 4);
    for (int t = 0; t < kTiposNotaFiscal; ++t) {
        notas_[t] = caixa(kNomesNotaFiscal[t], kCaptionsNotaFiscal[t]);
        // Four boxes per row, so the eight types fill grid rows 1 and 2.
        grade->addWidget(notas_[t], 1 + t / 4, t % 4);
    }
    // Same carry-over as the origins: "Todas" sets every invoice type from tnCompra on.
    connect(notas_[tnTodas], &QCheckBox::toggled, this, [this](bool marcado) {
        for (int t = tnCompra; t < kTiposNotaFiscal; ++t)
            notas_[t]->setChecked(marcado);
    });
    grade->addWidget(rotulo(QStringLiteral("Buscar apenas as notas fiscais que pertencem a um romaneio?")), 3,
                     0, 1, 3);
    auto* romaneio = new QPushButton(QStringLiteral("Não"));
    romaneio->setObjectName(QStringLiteral("tsBuscarNfeRomaneio"));
    romaneio->setCheckable(true);
    // The checkable button shows "Sim" when checked and "Não" when not; only its checked state is
    // read back.
    connect(romaneio, &QPushButton::toggled, romaneio, [romaneio](bool ligado) {
        romaneio->setText(ligado ? QStringLiteral("Sim") : QStringLiteral("Não"));
    });
    tsRomaneio_ = romaneio;
    grade->addWidget(romaneio, 3, 3);
    v->addWidget(gn);
    v->addStretch();
    return g;
}

QWidget* TFrmImpressaoAutomaticaConfiguracao::construirPersonalizacao()
{
    auto* g = grupo(QStringLiteral("Personalização de impressão"));
    auto* v = new QVBoxLayout(g);
    auto* grade = new QGridLayout;
    // Two template kinds per grid row, giving three rows for the six kinds.
    for (int k = 0; k < 6; ++k) {
        const NomesPersonalizacao& n = kNomesPersonalizacao[k];
        auto* gk = grupo(QString::fromUtf8(n.grupo));
        auto* h = new QHBoxLayout(gk);
        const QString tipo = QLatin1String(kTiposPersonalizaveis[k]);
        personalizar_[k] = botao(QStringLiteral("pnBtnPersonalizarImpressao") + QLatin1String(n.sufixo),
                                 QStringLiteral("Criar personalizado"));
        // tipo is captured by value, so each button keeps its own kind text.
        connect(personalizar_[k], &QPushButton::clicked, this, [this, tipo] { PersonalizarImpressao(tipo); });
        excluir_[k] = botao(QStringLiteral("pnExcluirPersonalizadoImpressao") + QLatin1String(n.sufixo),
                            QStringLiteral("Excluir personalizado"));
        connect(excluir_[k], &QPushButton::clicked, this, [this, tipo] { ExcluirPersonalizado(tipo); });
        // The delete button stays hidden until atualizarPersonalizado finds a custom template of
        // that kind.
        excluir_[k]->hide();
        h->addWidget(personalizar_[k]);
        h->addWidget(excluir_[k]);
        grade->addWidget(gk, k / 2, k % 2);
    }
    v->addLayout(grade);
    v->addWidget(
        rotulo(QStringLiteral("Observação: Solicitar ao suporte auxílio na personalização da impressão!"),
               "lbObservacaoPersonalizacao"));
    return g;
}

// --- controls <-> settings ------------------------------------------------------------

void TFrmImpressaoAutomaticaConfiguracao::selecionarModelo(int item)
{
    // An exclusive group cannot be emptied while one of its buttons is
    // checked: "no item" needs the exclusivity off for a moment.
    rgModelo_->setExclusive(false);
    // Checks only the button whose id equals item; an item matching no id, such as -1, leaves both
    // unchecked.
    for (QAbstractButton* b : rgModelo_->buttons())
        b->setChecked(rgModelo_->id(b) == item);
    rgModelo_->setExclusive(true);
}

ConfiguracaoImpressao TFrmImpressaoAutomaticaConfiguracao::estado() const
{
    ConfiguracaoImpressao c;
    c.usaImpressaoAutomatica = cbUsa_->isChecked();
    // checkedId gives -1 when neither model is chosen.
    c.modeloNotaFiscal = rgModelo_->checkedId();
    c.imprimirFatura = cbFatura_->isChecked();
    c.imprimirCanceladosExcluidos = cbCanceladosExcluidos_->isChecked();
    c.tempoBusca = edtTempo_->text();
    // currentText is empty when a combo has no selection (index -1).
    c.impressoraBobina = cbBobina_->currentText();
    c.impressoraEtiqueta = cbEtiqueta_->currentText();
    c.impressoraA4 = cbA4_->currentText();
    for (int t = 0; t < kTiposDocumentoVenda; ++t) {
        for (int o = 0; o < kOrigens; ++o)
            c.documentos[t].origens[o] = origens_[t][o]->isChecked();
        c.documentos[t].marcadores = marcadores_[t]->text();
    }
    for (int t = 0; t < kTiposNotaFiscal; ++t)
        c.notasFiscais[t] = notas_[t]->isChecked();
    c.pertenceRomaneio = tsRomaneio_->isChecked();
    return c;
}

void TFrmImpressaoAutomaticaConfiguracao::mostrar(const ConfiguracaoImpressao& c)
{
    cbUsa_->setChecked(c.usaImpressaoAutomatica);
    selecionarModelo(c.modeloNotaFiscal);
    cbFatura_->setChecked(c.imprimirFatura);
    cbCanceladosExcluidos_->setChecked(c.imprimirCanceladosExcluidos);
    edtTempo_->setText(c.tempoBusca);
    // "Todos"/"Todas" first: their change carries over to the rest, which
    // then take their own state.
    for (int t = 0; t < kTiposDocumentoVenda; ++t) {
        for (int o = 0; o < kOrigens; ++o)
            origens_[t][o]->setChecked(c.documentos[t].origens[o]);
        marcadores_[t]->setText(c.documentos[t].marcadores);
    }
    for (int t = 0; t < kTiposNotaFiscal; ++t)
        notas_[t]->setChecked(c.notasFiscais[t]);
    tsRomaneio_->setChecked(c.pertenceRomaneio);
}

void TFrmImpressaoAutomaticaConfiguracao::LimparSelecoes()
{
    for (auto& tipo : origens_)
        for (QCheckBox* c : tipo)
            c->setChecked(false);
    for (QCheckBox* c : notas_)
        c->setChecked(false);
}

void TFrmImpressaoAutomaticaConfiguracao::CarregarImpressoras()
{
    // All three combos get the same printer list; each preselects a printer from its own saved
    // key, the list and the system default.
    const QStringList nomes = ctx_.impressoras();
    const QString padrao = ctx_.impressoraPadrao();
    const TParametros& p = ctx_.sessao->Parametros();
    const std::pair<QComboBox*, const char*> pares[] = {
        {cbBobina_, "impressao_automatica.impressora_documentos_padrao"},
        {cbEtiqueta_, "impressao_automatica.impressora_documentos_etiqueta"},
        {cbA4_, "impressao_automatica.impressora_documentos_A4"},
    };
    for (const auto& [combo, chave] : pares) {
        combo->clear();
        combo->addItems(nomes);
        const QString escolhida =
            platform::ImpressoraPreSelecionada(nomes, p.GetValueByProperty(QLatin1String(chave)), padrao);
        // An empty choice leaves the combo without a selection; a name missing from the list also
        // gives index -1 through indexOf.
        combo->setCurrentIndex(escolhida.isEmpty() ? -1 : static_cast<int>(nomes.indexOf(escolhida)));
    }
}

qint64 TFrmImpressaoAutomaticaConfiguracao::empresa() const
{
    // The open company's key as a number; 0 when the stored text is not an idpk.
    const QString id = ctx_.sessao->Usuario().DadosUsuario().EmpresaAbertaIdpk;
    return ehIdpk(id) ? id.toLongLong() : 0;
}

void TFrmImpressaoAutomaticaConfiguracao::atualizarPersonalizado(int kind)
{
    // Looks up whether the open company has a custom template of this kind and switches the
    // buttons between "Criar" and "Editar", showing delete only when one exists.
    const bool existe = ExisteImpressaoPersonalizada(ctx_.dm->Conexao(), empresa(),
                                                     QLatin1String(kTiposPersonalizaveis[kind]));
    excluir_[kind]->setVisible(existe);
    personalizar_[kind]->setText(existe ? QStringLiteral("Editar personalizado")
                                        : QStringLiteral("Criar personalizado"));
}

// --- operations -------------------------------------------------------------------------

void TFrmImpressaoAutomaticaConfiguracao::OnEnter()
{
    // The search is switched off while the screen is shown, so the status panel reads "PAUSADA"
    // and no tick prints meanwhile.
    if (ctx_.marcarMenu)
        ctx_.marcarMenu();
    if (ctx_.buscaDocumentos)
        ctx_.buscaDocumentos->AtivarDesativarBuscaDocumentos(false);
    LimparSelecoes();
    for (int k = 0; k < 6; ++k)
        atualizarPersonalizado(k);
    // The saved settings are read fresh on every entry, so edits abandoned on an earlier visit do
    // not remain.
    ConfiguracaoImpressao c = lerConfiguracao(ctx_.sessao->Parametros(), tsRomaneio_->isChecked());
    mostrar(c);
    CarregarImpressoras();
}

void TFrmImpressaoAutomaticaConfiguracao::edtTempoBuscaDocumentoExit()
{
    // ajustarIntervalo returns the adjusted text and whether the minimum warning applies; the text
    // is replaced only when the adjustment changed it.
    const IntervaloAjustado r = ajustarIntervalo(edtTempo_->text());
    if (r.aviso)
        toast(QString::fromUtf8(kAvisoIntervaloMinimo), 4);
    if (r.texto != edtTempo_->text())
        edtTempo_->setText(r.texto);
}

void TFrmImpressaoAutomaticaConfiguracao::focar(ControleConfiguracao controle)
{
    // Puts the cursor on the control a validation failure points at.
    switch (controle) {
    case ControleConfiguracao::Intervalo:
        edtTempo_->setFocus();
        break;
    case ControleConfiguracao::ImpressoraBobina:
        cbBobina_->setFocus();
        break;
    case ControleConfiguracao::ImpressoraA4:
        cbA4_->setFocus();
        break;
    case ControleConfiguracao::ImpressoraEtiqueta:
        cbEtiqueta_->setFocus();
        break;
    }
}

void TFrmImpressaoAutomaticaConfiguracao::pnBtnConfirmarClick()
{
    const ConfiguracaoImpressao c = estado();
    // On a failed check the message is shown and the offending control focused; nothing is
    // written.
    if (const auto falha = validarConfiguracao(c)) {
        toast(falha->mensagem, 4);
        focar(falha->controle);
        return;
    }
    TParametros& p = ctx_.sessao->Parametros();
    // Writes every configuration key into the in-memory parameters; they reach the database only
    // through AtualizarParametrosBd below.
    for (const auto& [chave, valor] : chavesConfiguracao(c))
        p.UpdateJsonValue(chave, valor);
    // A save that did not happen must not be followed by a search and a
    // synchronization as if the new settings were in force.
    if (!ctx_.sessao->AtualizarParametrosBd()) {
        screenServices().ExibirMensagemAviso(
            QStringLiteral("Não foi possível salvar as configurações de impressão!"), QStringLiteral("erro"),
            QStringLiteral("TopCentro"), 4);
        return;
    }
    // The search is turned back on only after a successful save, so it starts with the new
    // settings and lifts the pause made by OnEnter.
    if (ctx_.buscaDocumentos)
        ctx_.buscaDocumentos->AtivarDesativarBuscaDocumentos(true);
    if (ctx_.sincronizar)
        ctx_.sincronizar();
    // After saving, the screen always leaves for the automatic-printing documents route.
    screenServices().AbrirRota(QString::fromLatin1(routes::IMPRESSAOAUTOMATICADOCUMENTOS), std::nullopt);
}

void TFrmImpressaoAutomaticaConfiguracao::PersonalizarImpressao(const QString& tipo)
{
    // personalizar and m are locals that the save callback captures by reference, so the callback
    // is valid only while editarModelo runs.
    sync::PersonalizarEtiqueta personalizar(*ctx_.dm, *ctx_.sessao, ctx_.sincronizador);
    sync::ModeloEmEdicao m = prepararPersonalizacao(personalizar, *ctx_.dm, *ctx_.sessao, tipo);
    // When the helper reports that the template is not ready, the editor is not opened.
    if (!m.pronto)
        return;
    std::unique_ptr<report::Report> relatorio =
        novoRelatorioDocumento(ctx_.dm->Conexao(), empresa(), modeloDoTipoRelatorio(tipo));
    ctx_.sessao->Cache().CarregarRelatorio(m.caminho, relatorio.get());
    report::EditorOptions opcoes;
    opcoes.name = m.descricao;
    // A standard template gets the company's copy only when a change is saved.
    opcoes.save = [&personalizar, &m](report::Report& r) {
        return personalizar.Salvar(m, [&r](const QString& caminho) { r.saveAs(caminho); });
    };
    if (ctx_.editarModelo)
        ctx_.editarModelo(*relatorio, tipo, opcoes);
    // Runs after the editor closes, whether or not anything was saved; sync::MarcarSeAlterado
    // receives m to decide what to mark.
    sync::MarcarSeAlterado(*ctx_.dm, ctx_.sincronizador, m);
}

void TFrmImpressaoAutomaticaConfiguracao::ExcluirPersonalizado(const QString& tipo)
{
    // The key of the company's custom template of this kind; when there is none, a toast says so
    // and nothing is asked.
    const auto chave = personalizadoDoTipo(ctx_.dm->Conexao(), empresa(), tipo);
    if (!chave) {
        toast(QStringLiteral("Não existe impressão personalizada para excluir!"), 3);
        return;
    }
    if (!screenServices().Perguntar(QStringLiteral("Deseja realmente excluir o modelo personalizado?"),
                                    QStringLiteral("Pergunta"), IconeMensagem::Pergunta))
        return;
    // After the user confirms, the template is deleted by its key; the kind's buttons are then
    // refreshed and the synchronizer is asked to check pending sends.
    sync::ExcluirModeloPersonalizado(*ctx_.dm, *ctx_.sessao, QString::number(*chave));
    // Only the entry whose kind text matches is refreshed; a text matching no entry refreshes
    // nothing.
    for (int k = 0; k < 6; ++k)
        if (tipo == QLatin1String(kTiposPersonalizaveis[k]))
            atualizarPersonalizado(k);
    if (ctx_.sincronizador)
        ctx_.sincronizador->VerificarPendenciasEnvio();
}

} // namespace zk::autoprint
