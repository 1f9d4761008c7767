#pragma once
// A fresh, private data root for each test: the program's folders are created
// inside it and removed afterwards, and ZELKORIA_DATA_DIR points at it while
// the test runs.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zk::test {

class TempDataRoot : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Absolute path of the data root, with a trailing "/".
    QString root() const;
    // root() + relative.
    QString path(const QString& relative) const;

private:
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_ = false;
};

} // namespace zk::test
