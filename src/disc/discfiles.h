#pragma once

#include <QByteArray>
#include <QString>

namespace zedirezov::disc {

/// Whether `relativePath` (with "/") keeps to ISO 9660 Level 1 names: each
/// component at most 8 upper-case letters, digits or "_", a file's with an
/// extension of at most 3 of them, at most 8 levels.
bool isLevel1Path(const QString &relativePath);

/// Writes `bytes` to `path`, through a temporary beside it renamed into
/// place, making its folder. Throws Failure naming the file.
void writeDiscFile(const QString &path, const QByteArray &bytes);

/// The bytes of the regular file `path` (of the backup set, by its own bytes
/// when its name is not UTF-8). Throws Failure naming it.
QByteArray readSourceFile(const QString &path);

/// Copies `from` to `to` as writeDiscFile() writes; returns the bytes. Throws Failure.
QByteArray copyDiscFile(const QString &from, const QString &to);

} // namespace zedirezov::disc
