#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace zedirezov::files {

/// A file name as its bytes on the disc, as text: valid UTF-8 as itself, and each byte that is
/// not part of a valid sequence as the lone surrogate U+DC00 + byte (U+DC80…U+DCFF), so that a
/// name listed from a folder opens again by the same bytes. Qt's decodeName() turns such bytes
/// into U+FFFD, and its folder listing leaves such names out.
QString decodeLocalName(QByteArrayView bytes);

/// The bytes of a path that decodeLocalName() gave, or of any other text (as UTF-8).
QByteArray encodeLocalPath(QStringView path);

/// `name` for showing: each byte that is not UTF-8 written as \xFF, all else as it is. A valid
/// name is returned unchanged.
QString escapedName(const QString &name);

/// `path` for showing in a message: native separators, undecodable bytes as escapedName() writes them.
QString displayPath(const QString &path);

/// The names (as decodeLocalName() gives them) of the regular files in `folder`, and of the links
/// that end at one, hidden ones included, in the folder's own order; none when it cannot be read.
/// The folder is listed by its bytes, so names that are not UTF-8 are among them.
QStringList regularFileNames(const QString &folder);

} // namespace zedirezov::files
