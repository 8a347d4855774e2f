// Mapping of C library error numbers to file-layer results.
#include "platform/fs/fs_error.h"

#include <cerrno>

namespace plat {

E_FS_ERROR FsErrorFromErrno(int error) {
    switch (error) {
    case 0:
        return E_FS_ERROR::OK;
    case ENOENT:
        return E_FS_ERROR::FILE_NOT_FOUND;
    case ENOTDIR:
        return E_FS_ERROR::PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return E_FS_ERROR::ACCESS_DENIED;
    case EBADF:
        return E_FS_ERROR::INVALID_HANDLE;
    case EBUSY:
    case ETXTBSY:
        return E_FS_ERROR::SHARING_VIOLATION;
    case EEXIST:
        return E_FS_ERROR::FILE_EXISTS;
    case EINVAL:
        return E_FS_ERROR::INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT:
        return E_FS_ERROR::DISK_FULL;
    case ENOTEMPTY:
        return E_FS_ERROR::DIR_NOT_EMPTY;
    case ENAMETOOLONG:
        return E_FS_ERROR::FILENAME_TOO_LONG;
    default:
        return E_FS_ERROR::IO_ERROR;
    }
}

} // namespace plat
