#pragma once
// This device's id at a company, as the synchronization hub knows it from the
// login answer. The hub implements it; tests give fixed ids.
#include <QString>

namespace zk {

class IDeviceIdSource
{
public:
    virtual ~IDeviceIdSource() = default;
    // Empty when the company is not known to this device.
    virtual QString GetDispositivoIdpk(const QString& empresaIdpk) = 0;
};

} // namespace zk
