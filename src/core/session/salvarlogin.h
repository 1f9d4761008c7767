#pragma once
// Stores a successful login answer: the user (usuario), the signed-in user
// (usuario_logado), and each company the user may open (empresa) with its
// link (usuario_empresa). Used by the sign-in and by the start-up's re-logins.
//
// Contract:
// - All rows are written in one transaction, with foreign-key enforcement off
//   around it (the mirrored tables arrive in any order, and empresa refers to
//   a table the schema does not create). Either the answer is stored or
//   nothing of it is: an answer whose "usu_idpk" is not a whole number
//   ("1 or 1") raises std::invalid_argument before anything is written, and a
//   database error rolls everything back and reaches the caller.
// - A company element that cannot be stored (no usable "use_idpk" or
//   "emp_idpk", a required company field null) is left out whole, company and
//   link, and logged under "SalvarLogin"; the others are still stored.
// - Every stored link gets padrao "S" and every stored company
//   emp_financeiro_domingo 0, emp_financeiro_sabado 1, emp_financeiro_feriado 0.
// - The open company (empresa_aberta_idpk) is the company of the first link
//   stored, 0 when none is.
// - The password never reaches the database: the typed password (when not
//   blank) and the token go to the credential store; the service's "usu_senha"
//   is never kept. With a blank typed password a password stored earlier stays.
// - With usuarioAberto the user becomes the only open one (AbrirUsuario).
#include "core/base/json.h"

#include <QString>

namespace zk {

class Database;
class ISecretStore;
class TUsuario;

void SalvarLogin(Database& conexao, ISecretStore& secrets, TUsuario& usuario, const Json& value,
                 bool usuarioAberto, const QString& typedPassword);

} // namespace zk
