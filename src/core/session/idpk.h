#pragma once
// Ids of users, companies, devices and settings rows arrive as text from the
// service and the screens; they reach SQL only as bound whole numbers.
#include <QString>

namespace zk {

// True for a whole number written plainly ("12", "-3"), nothing else.
bool ehIdpk(const QString& text);

// The id as a number; throws std::invalid_argument naming what (UTF-8 text)
// when text is not a whole number.
qint64 exigirIdpk(const QString& text, const char* what);

} // namespace zk
