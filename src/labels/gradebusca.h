#pragma once
// The read-only result grid of the product and purchase searches: whole
// rows selected one at a time, columns named after the fields of a memory
// table, refilled from it after each search; a double click or Enter on the
// grid is its "choose" action. Cell texts are plain text.
#include <QString>
#include <QTableWidget>
#include <functional>
#include <vector>

namespace zk {
class MemTable;
}

namespace zk::labels {

struct ColunaBusca
{
    const char* campo;
    const char* titulo;
    int largura;
    bool preco = false; // shown "R$ ###,###,##0.00"
};

class GradeBusca : public QTableWidget
{
    Q_OBJECT
public:
    GradeBusca(QWidget* parent, const QString& objectName, std::vector<ColunaBusca> colunas);

    // Shows every row of the table (the field of each column by name).
    void mostrar(const MemTable& tabela);
    // The chosen row: the current one, else the first; -1 when empty.
    int linhaEscolhida() const;

    // Runs a search that refills tabela, then shows the table. A failure is
    // logged under rotina and told as falha, a blank line and the reason;
    // the table shows what the search left in it.
    void buscar(const QString& rotina, const QString& falha, const std::function<void()>& listar,
                const MemTable& tabela);

signals:
    void escolher();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<ColunaBusca> colunas_;
};

} // namespace zk::labels
