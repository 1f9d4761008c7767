/*
 * Sets up a signed-in sync fixture for print-queue tests and gives them ways to read, count and
 * seed the queue. SetUp runs the base setup first, then captures error-log labels, logs in, opens
 * company 10 and installs the test's document filters. TearDown undoes the filters and the sink
 * before the base teardown, so the hub no longer holds the address of this fixture's filters. The
 * label list is shared between the error sink and loggedLabels, and each access holds logMutex_.
 */
#include "queue_fixture.h"

#include "core/base/errorsink.h"
#include "core/store/statement.h"

namespace zk::test {

void QueueFixture::SetUp()
{
    SyncFixture::SetUp();
    // Only the third argument, the label, is kept; the message and the second argument are
    // dropped.
    setErrorSink([this](const QString&, const QString&, const QString& label) {
        QMutexLocker lock(&logMutex_);
        logged_ << label;
    });
    // Signing in comes before the company and the filters are set on the hub.
    login();
    hub->setEmpresaIdpk(QStringLiteral("10"));
    hub->setDocumentFilters(&filters);
}

void QueueFixture::TearDown()
{
    hub->setDocumentFilters(nullptr);
    setErrorSink({});
    SyncFixture::TearDown();
}

std::vector<QVariantMap> QueueFixture::queue()
{
    std::vector<QVariantMap> rows;
    // Ordering by idpk gives tests a stable row order to index into.
    Statement st(hub->ConexaoWeb(), QStringLiteral("select * from fila_impressao order by idpk"));
    while (st.step()) {
        QVariantMap row;
        for (int c = 0; c < st.columnCount(); ++c)
            row.insert(st.columnName(c), st.isNull(c) ? QVariant() : st.value(c));
        rows.push_back(row);
    }
    return rows;
}

int QueueFixture::count(const QString& table)
{
    return hub->ConexaoWeb().scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

void QueueFixture::insertQueueRow(int origem, const QString& id, qint64 empresa, int impStatus,
                                  const QString& docStatus, const QString& versao,
                                  const QVariant& impDataHora)
{
    // Only the arguments vary per row. Type, dates, payload, number, customer and total are fixed,
    // so deletion tests control just origin, key, company, status and version.
    hub->ConexaoWeb().execute(
        QStringLiteral("insert into fila_impressao (doc_origem, doc_origem_id, empresa_idpk, imp_status, "
                       "imp_data_hora, doc_tipo, doc_status, doc_data_hora, doc_dados, doc_ultima_alteracao, "
                       "doc_numero, doc_cliente, doc_valor_total) values (:o, :id, :e, :s, :p, 'venda', :ds, "
                       "'2026-01-04 09:30:00', '{}', :v, '501', 'Consumidor', 36.39)"),
        {{QStringLiteral("o"), origem},
         {QStringLiteral("id"), id},
         {QStringLiteral("e"), empresa},
         {QStringLiteral("s"), impStatus},
         {QStringLiteral("p"), impDataHora},
         {QStringLiteral("ds"), docStatus},
         {QStringLiteral("v"), versao}});
}

QStringList QueueFixture::loggedLabels() const
{
    QMutexLocker lock(&logMutex_);
    // Returns a copy taken under the lock, so the caller can read it after the mutex is released.
    return logged_;
}

} // namespace zk::test
