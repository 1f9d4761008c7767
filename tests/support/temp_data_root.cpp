/*
 * SetUp points the ZELKORIA_DATA_DIR variable and Paths' data root at a per-test temporary folder.
 * TearDown clears the root and puts the variable back as it was.
 */
#include "support/temp_data_root.h"

#include "core/base/paths.h"

namespace zk::test {

void TempDataRoot::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    // Whether the variable was set at all is remembered, because an unset variable is restored by
    // unsetting it rather than by writing an empty value.
    hadPrevious_ = qEnvironmentVariableIsSet("ZELKORIA_DATA_DIR");
    previous_ = qgetenv("ZELKORIA_DATA_DIR");
    qputenv("ZELKORIA_DATA_DIR", dir_.path().toUtf8());
    zk::Paths::setDataRoot(root());
}

void TempDataRoot::TearDown()
{
    zk::Paths::setDataRoot(QString());
    if (hadPrevious_)
        qputenv("ZELKORIA_DATA_DIR", previous_);
    else
        qunsetenv("ZELKORIA_DATA_DIR");
}

QString TempDataRoot::root() const
{
    return dir_.path() + QLatin1Char('/');
}

QString TempDataRoot::path(const QString& relative) const
{
    return root() + relative;
}

} // namespace zk::test
