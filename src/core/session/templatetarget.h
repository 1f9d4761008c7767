#pragma once
// What the template cache loads a template into. The report layer implements
// it over its report object.
#include <QString>

namespace zk {

class ITemplateTarget
{
public:
    virtual ~ITemplateTarget() = default;
    // Loads the template file; throws when the file is not a valid template.
    virtual void loadFromFile(const QString& path) = 0;
};

} // namespace zk
