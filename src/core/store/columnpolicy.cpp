/*
 * Decides whether a table's column is on one of two fixed lists, local-only or secret, by a linear
 * scan that compares both names without regard to case; the service check is the union of the two
 * lists.
 */
#include "core/store/columnpolicy.h"

namespace zk {

namespace {

struct ColumnName
{
    const char* table;
    const char* column;
};

constexpr ColumnName kLocalOnly[] = {
    {"relatorio_empresa", "sincronizacao"},
    {"relatorio_empresa", "erro_sincronizacao"},
    {"relatorio_empresa", "caminho_relatorio_personalizado"},
    {"relatorio_empresa", "excluido"},
    {"sistema_integrado_parametro", "sincronizacao"},
    {"sistema_integrado_parametro", "erro_sincronizacao"},
    {"sistema_integrado_parametro", "dados_calculados"},
    {"usuario", "caminho_imagem_local"},
    {"usuario_empresa", "padrao"},
    {"erro", "sincronizacao"},
};

constexpr ColumnName kSecret[] = {
    {"empresa", "emp_certificado_senha"},
    {"empresa", "emp_webhook_token"},
    {"usuario", "usu_senha"},
    {"usuario", "usu_renovar_senha_token"},
    {"usuario_logado", "senha"},
    {"usuario_logado", "token_auth"},
};

// Both names must match the same entry, so "Usuario"/"USU_SENHA" matches, while a column listed
// only under another table does not; an unknown pair scans the whole list and gives false.
template <size_t N> bool listed(const ColumnName (&list)[N], const QString& table, const QString& column)
{
    for (const ColumnName& c : list)
        if (table.compare(QLatin1String(c.table), Qt::CaseInsensitive) == 0 &&
            column.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

bool isLocalOnlyColumn(const QString& table, const QString& column)
{
    return listed(kLocalOnly, table, column);
}

bool isSecretColumn(const QString& table, const QString& column)
{
    return listed(kSecret, table, column);
}

bool isProtectedFromService(const QString& table, const QString& column)
{
    return isLocalOnlyColumn(table, column) || isSecretColumn(table, column);
}

} // namespace zk
