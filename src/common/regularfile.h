#pragma once

#include "common/localpath.h"

#include <QString>

class QFile;

namespace zedirezov::files {

// Paths are text as files::decodeLocalName() gives it: a name listed by regularFileNames()
// that is not UTF-8 is opened by its own bytes.

/// True when `path` names a regular file, or a link that ends at one. A fifo,
/// a device, a socket, a folder or a dangling link is none.
bool isRegularFile(const QString &path);

/// Why `path` cannot be read as a file of the backup set, in the window's
/// words ("不存在", "是文件夹", "不是普通文件"…); empty for a regular file.
QString notRegularReason(const QString &path);

/// Opens `file` read-only on `path` only when that is a regular file. The file
/// is opened without waiting (a fifo put in its place meanwhile cannot block)
/// and checked after opening, so no special file is ever read. On failure
/// `reason` (when given) holds why, as notRegularReason() words it, or the
/// system's error text.
bool openRegularFile(QFile &file, const QString &path, QString *reason = nullptr);

/// The whole of a regular file, at most `limit` bytes; false with `reason`
/// as openRegularFile() gives it, or when the file is longer than `limit`.
bool readRegularFile(const QString &path, qint64 limit, QByteArray *bytes, QString *reason = nullptr);

} // namespace zedirezov::files
