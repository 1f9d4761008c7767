// The label list's grid names every column whole: no title is cut at its
// column's edge ("Data fabricação/embalagem" was).
#include "labels/frm_insercao_itens_impressao.h"
#include "screens_fixture.h"

#include <QHeaderView>
#include <QTableWidget>

namespace zk::test {
namespace {

TEST_F(LabelScreensTest, EveryGridTitleFitsItsColumn)
{
    labels::TFrmInsercaoItensImpressao tela(ctx);
    tela.resize(1366 - 150, 768 - 40);
    tela.show();
    QTableWidget* grade = tela.dbGridProdutos();
    const QHeaderView* cabecalho = grade->horizontalHeader();
    for (int c = 0; c < grade->columnCount(); ++c) {
        const QString titulo = grade->horizontalHeaderItem(c)->text();
        EXPECT_GE(cabecalho->sectionSize(c), cabecalho->fontMetrics().horizontalAdvance(titulo))
            << titulo.toStdString();
    }
}

} // namespace
} // namespace zk::test
