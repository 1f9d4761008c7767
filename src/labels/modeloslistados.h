#pragma once
// The label models offered on the model choice: templates of the paper type
// (a type naming the roll anywhere, in any letter case, for the roll; a type
// starting with A4 or A5 for sheets), not marked deleted, of the open company
// or of no company (null or empty). Listed in the order the store reads them.
#include <QString>
#include <vector>

namespace zk {
class Database;
}

namespace zk::labels {

struct ModeloListado
{
    QString idpk;
    QString descricao;
    QString tipo;
    QString observacao; // the label size text, such as "11,1 cm x 3,4 cm"
    QString imagemUrl;
    bool editavel = false; // a custom model, which may be deleted
};

// empresa 0 (no company open) lists the global models only.
std::vector<ModeloListado> ListarModelosEtiqueta(Database& db, qint64 empresa, bool bobina);

// The paper shown on a card: "Bobina" in roll mode; in sheet mode "A4" when
// the type names it, else "A5".
QString papelDoModelo(const ModeloListado& modelo, bool bobina);

} // namespace zk::labels
