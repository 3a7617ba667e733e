// libFuzzer target: the input is written to a file, opened and scanned whole.
// Only Failure may come out; anything else aborts the run.

#include "common/failure.h"
#include "data/jet/jetdatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

using namespace zedirezov;

// Takes a database through password, table names and a cursor over all columns of each table, in
// the order a reader would. The values are fetched and dropped, as only the way they are read is
// under test.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One folder serves all runs of the process; each run truncates the file before writing.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.mdb"));
    {
        // The block ends the QFile's life, which flushes and closes it before the database opens
        // the same path.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    try {
        const auto db = jet::Database::open(path);
        db->password();
        for (const QString &name : db->tableNames()) {
            const auto table = db->table(name);
            QList<int> all;
            for (int i = 0; i < table->columns().size(); ++i)
                all.append(i);
            const auto cursor = table->cursor(all);
            for (int r = 0; cursor->next(); ++r) {
                for (int k = 0; k < all.size(); ++k)
                    cursor->value(k);
                // Rows 0 to 15 are also fetched by position, a second way to the same data; the
                // limit bounds the extra work.
                if (r < 16)
                    table->row(cursor->position(), all);
            }
        }
    } catch (const Failure &) {}
    return 0;
}
