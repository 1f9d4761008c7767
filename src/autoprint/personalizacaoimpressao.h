#pragma once
// Custom templates of the six automatic document kinds, for the
// configuration screen: which template the editor opens for a kind, and
// which custom row its delete button removes. The editor and the question
// belong to the screen.
//
// Contract:
// - The source of a kind is the row document printing would use: the open
//   company's or a global one, never one marked deleted, editable first,
//   then the highest key. Another company's row is never a source.
// - From that source the label customisation routine decides: an editable
//   row of the open company is edited itself; for a standard or a global
//   one the open company's own row of the kind is edited, else the editor
//   shows the source's template and its first save makes a custom copy (a
//   new file, never overwriting another, and a row flagged for upload). The
//   edited row is flagged for upload only when the editor changed its file
//   (sync::MarcarSeAlterado, after the editor closes).
// - The custom row deleted is the open company's editable, not deleted row
//   of the kind that printing prefers (the highest key).
#include "sync/personalizaretiqueta.h"

#include <QString>
#include <optional>

namespace zk {
class Database;
}

namespace zk::autoprint {

// The template file to edit for a kind; not ready when the kind has no
// usable template or its file cannot be had. Database and file-copy errors
// propagate.
sync::ModeloEmEdicao prepararPersonalizacao(sync::PersonalizarEtiqueta& personalizar, TDm& dm,
                                            TSessao& sessao, const QString& tipo);

// The key of the company's custom row of a kind, if it has one.
std::optional<qint64> personalizadoDoTipo(Database& db, qint64 empresa, const QString& tipo);

} // namespace zk::autoprint
