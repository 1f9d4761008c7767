/*
 * Implements the search grid. It keeps the column list given at construction, which sets the
 * column count, header titles and widths. mostrar rebuilds every cell from a memory table,
 * formatting price columns and date fields. buscar wraps a caller's listing in error reporting and
 * always refreshes the grid afterwards. A double click and Enter both emit escolher; other keys
 * keep the table's own handling.
 */
#include "labels/gradebusca.h"

#include "core/base/errorsink.h"
#include "core/store/field.h"
#include "core/store/memtable.h"
#include "labels/controlesetiqueta.h"
#include "labels/itensetiqueta.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace zk::labels {

GradeBusca::GradeBusca(QWidget* parent, const QString& objectName, std::vector<ColunaBusca> colunas)
    : QTableWidget(0, static_cast<int>(colunas.size()), parent), colunas_(std::move(colunas))
{
    setObjectName(objectName);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    for (int c = 0; c < columnCount(); ++c) {
        setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(colunas_[c].titulo)));
        setColumnWidth(c, colunas_[c].largura);
    }
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int, int) { emit escolher(); });
}

void GradeBusca::mostrar(const MemTable& tabela)
{
    // Dropping to zero rows first discards every old item, so no cell from the previous search
    // survives the refill.
    setRowCount(0);
    setRowCount(tabela.recordCount());
    for (int c = 0; c < columnCount(); ++c) {
        const ColunaBusca& coluna = colunas_[c];
        const int campo = tabela.fieldIndex(QLatin1String(coluna.campo));
        // Whether the field is a date is checked once per column.
        const bool data = tabela.fieldDef(campo).type == FieldType::Date;
        for (int r = 0; r < tabela.recordCount(); ++r) {
            const QVariant v = tabela.rowValue(r, campo);
            QString texto = v.toString();
            // The price format is checked first, so a price column is never treated as a date; a
            // null price reaches formatarPreco as zero.
            if (coluna.preco)
                texto = QStringLiteral("R$ ") + formatarPreco(v.toDouble());
            else if (data && !v.isNull()) {
                // Only the first ten characters, "yyyy-MM-dd", are parsed, so a trailing time is
                // dropped; an unparsable value keeps its raw text.
                const QDate d = QDate::fromString(texto.left(10), Qt::ISODate);
                if (d.isValid())
                    texto = d.toString(QStringLiteral("dd/MM/yyyy"));
            }
            setItem(r, c, new QTableWidgetItem(texto));
        }
    }
    // The first row is selected so Enter or "Adicionar" acts on it at once.
    if (rowCount() > 0)
        selectRow(0);
}

int GradeBusca::linhaEscolhida() const
{
    if (rowCount() == 0)
        return -1;
    const int r = currentRow();
    // currentRow is -1 when there is no current cell; row 0 is used instead.
    return r >= 0 ? r : 0;
}

void GradeBusca::buscar(const QString& rotina, const QString& falha, const std::function<void()>& listar,
                        const MemTable& tabela)
{
    try {
        listar();
    } catch (const std::exception& e) {
        const QString motivo = QString::fromUtf8(e.what());
        RegistrarExcecao(motivo, QStringLiteral("Exception"), rotina);
        avisoTopo(falha + QStringLiteral("\r\n\r\n") + motivo, QStringLiteral("erro"), 5);
    }
    mostrar(tabela);
}

void GradeBusca::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit escolher();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

} // namespace zk::labels
