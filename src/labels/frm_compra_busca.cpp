/*
 * Runs the purchase invoice search and hands a chosen invoice's items to the label list. The
 * constructor builds the filter row and a GradeBusca bound to mtCompras_, which BuscarCompras
 * refills through ListarCompras whenever Enter, Buscar or OnEnter asks. The grid's escolher signal
 * and the Adicionar button both reach AdicionarItensCompra. It copies the row's key and number and
 * runs the insertion on a TMyThread. After the worker ends, its second callback closes the
 * overlay, clears adicionando_ and decides whether to return. While adicionando_ is set, further
 * add requests are ignored.
 */
#include "labels/frm_compra_busca.h"

#include "core/base/clock.h"
#include "core/base/errorsink.h"
#include "core/base/mythread.h"
#include "core/base/screenservices.h"
#include "core/store/datamodule.h"
#include "labels/campodata.h"
#include "labels/comprasbusca.h"
#include "labels/controlesetiqueta.h"
#include "labels/gradebusca.h"
#include "shell/clickable_panel.h"
#include "shell/routes.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

namespace zk::labels {
namespace {

QDateEdit* campoData(QWidget* parent, const QString& nome)
{
    // Each date field opens on today's date from Clock.
    auto* d = new CampoData(Clock::today(), parent);
    d->setObjectName(nome);
    d->setMinimumHeight(34);
    return d;
}

} // namespace

TFrmCompraBusca::TFrmCompraBusca(ContextoEtiquetas contexto, QWidget* owner)
    : TFrmPai(owner), ctx_(std::move(contexto))
{
    setObjectName(QStringLiteral("TFrmCompraBusca"));
    // The table's fields are set up before any search. AdicionarItensCompra later reads com_idpk
    // and com_numero from its rows, and com_idpk is a field the grid does not show.
    criarTabelaCompras(mtCompras_);

    ClickablePanel* voltar = nullptr;
    // corpoComTitulo returns the body layout and hands back the title's back button through the
    // pointer.
    QVBoxLayout* layout = corpoComTitulo(PnFundo(), QStringLiteral("Notas fiscais de compra"), &voltar);
    connect(voltar, &ClickablePanel::clicked, this, &TFrmCompraBusca::pnBtnVoltarClick);

    auto* filtros = new QHBoxLayout;
    auto* colunaBusca = new QVBoxLayout;
    auto* titulo = rotulo(PnFundo(), QStringLiteral("Busca de compras"), 13, true);
    titulo->setObjectName(QStringLiteral("Label4"));
    colunaBusca->addWidget(titulo);
    edtBuscar_ = new QLineEdit(PnFundo());
    edtBuscar_->setObjectName(QStringLiteral("EdtBuscar"));
    edtBuscar_->setPlaceholderText(QStringLiteral("Digite o nome do remetente ou número da nota..."));
    edtBuscar_->setMinimumHeight(34);
    // Enter here and the Buscar button run the same search with the current text.
    connect(edtBuscar_, &QLineEdit::returnPressed, this, [this] { BuscarCompras(edtBuscar_->text()); });
    colunaBusca->addWidget(edtBuscar_);
    filtros->addLayout(colunaBusca, 1);

    auto* colunaDatas = new QVBoxLayout;
    auto* periodo = rotulo(PnFundo(), QStringLiteral("Data inicial > Data final"), 13, true);
    periodo->setObjectName(QStringLiteral("Label1"));
    colunaDatas->addWidget(periodo);
    auto* datas = new QHBoxLayout;
    dtInicio_ = campoData(PnFundo(), QStringLiteral("DtInicio"));
    dtFim_ = campoData(PnFundo(), QStringLiteral("DtFim"));
    datas->addWidget(dtInicio_);
    datas->addWidget(dtFim_);
    auto* buscar = botaoPainel(PnFundo(), QStringLiteral("PnBtnBuscar"), QStringLiteral("Buscar"), "#3d8bfd");
    connect(buscar, &ClickablePanel::clicked, this, [this] { BuscarCompras(edtBuscar_->text()); });
    datas->addWidget(buscar);
    colunaDatas->addLayout(datas);
    filtros->addLayout(colunaDatas);

    auto* adicionar =
        botaoPainel(PnFundo(), QStringLiteral("PnBtnAdicionar"), QStringLiteral("Adicionar"), "#198754");
    connect(adicionar, &ClickablePanel::clicked, this, &TFrmCompraBusca::AdicionarItensCompra);
    filtros->addWidget(adicionar, 0, Qt::AlignBottom);
    layout->addLayout(filtros);

    auto* dica =
        rotulo(PnFundo(), QStringLiteral("Clique duas vezes na nota ou selecione pelas setas do teclado e "
                                         "pressione a tecla \"Enter\" ou clique em adicionar"));
    dica->setObjectName(QStringLiteral("Label6"));
    dica->setWordWrap(true);
    layout->addWidget(dica);

    grid_ = new GradeBusca(PnFundo(), QStringLiteral("DbGrid"),
                           {{"com_data", "Data", 90},
                            {"com_fornecedor_razao_social", "Remetente", 400},
                            {"com_valor_total", "Valor", 150, true},
                            {"com_numero", "Número", 100},
                            {"com_serie", "Série", 80}});
    // A choice made in the grid adds the invoice just as the Adicionar button does.
    connect(grid_, &GradeBusca::escolher, this, &TFrmCompraBusca::AdicionarItensCompra);
    layout->addWidget(grid_, 1);
}

void TFrmCompraBusca::AtualizarTela()
{
    TFrmPai::AtualizarTela();
    escolherModeloNovamente();
}

void TFrmCompraBusca::OnEnter()
{
    // Both dates are reset on every entry, but the search text is kept, so the new search still
    // uses it.
    dtInicio_->setDate(Clock::today());
    dtFim_->setDate(Clock::today());
    BuscarCompras(edtBuscar_->text());
}

void TFrmCompraBusca::BuscarCompras(const QString& texto)
{
    grid_->buscar(
        QStringLiteral("BuscarCompras"), QStringLiteral("Não foi possível buscar as compras!"),
        [&] {
            ListarCompras(ctx_.dm->Conexao(), ctx_.empresaAberta(), dtInicio_->date(), dtFim_->date(), texto,
                          mtCompras_);
        },
        mtCompras_);
}

void TFrmCompraBusca::AdicionarItensCompra()
{
    const int r = grid_->linhaEscolhida();
    // A value of r below 0 means no row is chosen. adicionando_ stops a second run while one is
    // pending.
    if (adicionando_ || r < 0)
        return;
    // Values are read here on the screen's thread; the worker only gets copies and the connection
    // pointer.
    const qint64 compra =
        mtCompras_.rowValue(r, mtCompras_.fieldIndex(QStringLiteral("com_idpk"))).toLongLong();
    const QString numero =
        mtCompras_.rowValue(r, mtCompras_.fieldIndex(QStringLiteral("com_numero"))).toString();
    const qint64 empresa = ctx_.empresaAberta();
    Database* db = &ctx_.dm->Conexao();
    const int pausa = pausaMs_;
    // Shared so both callbacks reach the same counter: the worker stores it and the finishing
    // callback loads it.
    auto adicionados = std::make_shared<std::atomic<int>>(0);

    adicionando_ = true;
    screenServices().ExibirAguardando(QStringLiteral("Adicionando itens da compra..."));
    QPointer<TFrmCompraBusca> self = this;
    TMyThread::Anonymous(
        [db, empresa, compra, numero, pausa, adicionados] {
            std::this_thread::sleep_for(std::chrono::milliseconds(pausa));
            // An exception is only logged. n is stored as the insertion left it, and 0 keeps the
            // screen where it is.
            int n = 0;
            try {
                labels::AdicionarItensCompra(*db, empresa, compra, numero, n);
            } catch (const std::exception& e) {
                RegistrarExcecao(QString::fromUtf8(e.what()), QStringLiteral("Exception"),
                                 QStringLiteral("AdicionarItensCompra"));
            }
            adicionados->store(n);
        },
        [self, adicionados] {
            screenServices().FecharAguardando();
            // The overlay is closed first, even when the screen was destroyed meanwhile and self
            // is null.
            if (!self)
                return;
            self->adicionando_ = false;
            // With zero items added the screen stays, and adicionando_ is cleared so another
            // invoice can be tried.
            if (adicionados->load() > 0)
                screenServices().VoltarRota(QLatin1String(routes::INSERCAOITENSIMPRESSAO), Json::object());
        });
}

void TFrmCompraBusca::pnBtnVoltarClick()
{
    // Unlike the return after an add, no parameter object is passed.
    screenServices().VoltarRota(QLatin1String(routes::INSERCAOITENSIMPRESSAO), std::nullopt);
}

} // namespace zk::labels
