#pragma once
// The update store's version file, read.
//
// {"version": "1.4.0.12", "sha256": {"Linux64/ZelkoriaImpressao.zip": "ab12..."}}
// gives the version 14012 (every non-digit of "version" removed, as the
// program's own version number is made) and the hashes (lower-case hex).
// "v2.0" gives 20; "", "abc" or a number too large for 32 bits give none.
#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

namespace zk::update {

struct Manifesto
{
    int versao = 0;
    std::map<QString, QByteArray> sha256; // by package path, lower-case hex
};

struct LeituraManifesto
{
    std::optional<Manifesto> manifesto;
    QString motivo; // why not, when there is none
};

LeituraManifesto lerManifesto(const QByteArray& bytes);

} // namespace zk::update
