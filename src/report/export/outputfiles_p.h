#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;
class QTemporaryFile;

namespace zedirezov::report {

/// The files of one export, all written to temporary files beside their targets
/// and renamed into place together at commit(); until then, and after discard(),
/// nothing of them is on disc (folders made for them included). One file is open
/// at a time, so that an export of many pages holds one file handle.
class OutputFiles
{
public:
    OutputFiles();
    ~OutputFiles(); ///< discards what was not committed
    OutputFiles(const OutputFiles &) = delete;
    OutputFiles &operator=(const OutputFiles &) = delete;

    /// A device writing `path`, valid until the next open() or commit(), which close it;
    /// nullptr and *error (naming the file) when it cannot be opened or the one before failed.
    QIODevice *open(const QString &path, QString *error);
    /// Writes all of `bytes` to the file open() gave; false and *error when the disc took less.
    bool write(QIODevice *file, const QByteArray &bytes, QString *error);
    /// Why writing `file` failed: the disc's reason when it gave one, else the writer's.
    static QString reason(QIODevice *file, const QString &writers);
    /// Makes `folder` (and its parents) unless it exists; what it made is removed on discard.
    bool makeFolder(const QString &folder, QString *error);
    /// Waits until every file is on the disc (one sync for all, started as each was closed), then
    /// renames them into place; false and *error when one of them could not be written.
    bool commit(QString *error);
    /// Removes the temporary files and the folders made.
    void discard();
    /// The paths opened, in order.
    QStringList paths() const;

    /// The user's text for a file that cannot be written.
    static QString writeError(const QString &path, const QString &why);

private:
    struct File;
    bool closeLast(QString *error);
    bool synced(QString *error) const;

    std::vector<std::unique_ptr<File>> m_files;
    QStringList m_madeFolders;
    bool m_committed = false;
};

} // namespace zedirezov::report
