#pragma once
// The companies' last-synchronization marks (table config, one row per
// company) and the moment a run writes as the new mark.
//
// The rows are read and written with statements of their own on the given
// connection, never through a query object another thread may hold open.
// Every value is bound. A mark is "none" when the company has no row, the
// column is null or empty, or holds day zero or a text that is not a date.
//
// The new mark comes from the service's clock, not this machine's, minus 10
// seconds: a change the service recorded in the second the list of changed
// tables was read is fetched again next time rather than lost, and a machine
// whose clock runs ahead loses nothing. Example: the service answers
// "data_hora": "10/03/2024 10:00:00" -> the mark is 2024-03-10 09:59:50; with
// no usable answer it is this machine's clock minus 10 seconds.
#include <QDateTime>
#include <QString>
#include <optional>

namespace zk {
class Database;
}

namespace zk::sync {

class TInterno;

class MarcasSincronizacao
{
public:
    explicit MarcasSincronizacao(Database& db) : db_(db) {}

    // The company's mark, or nothing (see the file comment).
    std::optional<QDateTime> anterior(qint64 empresa);
    // Adds the company's row when it has none: codigo one more than the
    // largest present (1 for an empty table), no mark. True when added.
    bool garantirLinha(qint64 empresa);
    // Writes the mark into the company's row, adding the row when missing.
    void gravar(qint64 empresa, const QDateTime& marca);

    // The service's clock minus 10 seconds; this machine's when the service
    // gives no date.
    static QDateTime novaMarca(TInterno& interno);

    static constexpr int kMargemSegundos = 10;

private:
    bool inserirSeFaltar(qint64 empresa);

    Database& db_;
};

} // namespace zk::sync
