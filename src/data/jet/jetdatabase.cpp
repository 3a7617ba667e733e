#include "jetdatabase.h"

#include "failure.h"
#include "jetformat.h"

namespace zedirezov::jet {

std::unique_ptr<Database> Database::open(const QString &path)
{
    Q_UNUSED(path);
    throw Failure(QStringLiteral("The database reader is not built yet."));
}

} // namespace zedirezov::jet
