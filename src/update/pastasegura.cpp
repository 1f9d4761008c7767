/*
 * Checks a folder's type, owner and write bits with stat. It returns an empty text when the folder
 * passes or does not exist yet, and otherwise the first reason it fails.
 */
#include "update/pastasegura.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zk::update {

QString motivoPastaInsegura(const QString& pasta)
{
    struct stat st
    {
    };
    if (::stat(pasta.toLocal8Bit().constData(), &st) != 0)
        return errno == ENOENT ? QString() : QStringLiteral("cannot read the mode of %1").arg(pasta);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder").arg(pasta);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user").arg(pasta);
    if (st.st_mode & S_IWOTH)
        return QStringLiteral("%1 is writable by every user").arg(pasta);
    // Group write passes only when the folder's group is this process's effective group.
    if ((st.st_mode & S_IWGRP) && st.st_gid != ::getegid())
        return QStringLiteral("%1 is writable by its group").arg(pasta);
    return {};
}

} // namespace zk::update
