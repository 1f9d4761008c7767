#pragma once
// Where the cloud service lives: the base address of the environment (see
// core/base/serviceaddress.h for the hosts and the ZELKORIA_API_URL override)
// and the API root under it.
#include <QString>

namespace zk::sync {

// The service's base address for an environment ("S" = sandbox, anything else
// = production) followed by path.
QString UrlBaseAmbiente(const QString& ambiente, const QString& path);

// UrlBaseAmbiente(ambiente, "") + "/api/v1": the root of every resource.
QString ApiRoot(const QString& ambiente);

// The web application's address for an environment.
QString FrontUrl(const QString& ambiente);

} // namespace zk::sync
