#pragma once
// The fixture of the download clients: the signed-in user of SyncFixture with
// company 10 open on the hub, the labels of the records the clients log, and
// small readers of the hub's database.
#include "core/base/errorsink.h"
#include "core/store/database.h"
#include "sync_fixture.h"

namespace zk::test {

class DownloadFixture : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        setErrorSink([this](const QString&, const QString&, const QString& label) { logged << label; });
        login();
        hub->setEmpresaIdpk(QStringLiteral("10"));
        cloud.clearLog();
    }
    void TearDown() override
    {
        setErrorSink({});
        SyncFixture::TearDown();
    }

    Database& db() { return hub->ConexaoWeb(); }
    int count(const char* table)
    {
        return db().scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
    }
    QString text(const QString& sql) { return db().scalar(sql).toString(); }

    QStringList logged; // labels of the failures recorded
};

} // namespace zk::test
