// libFuzzer target: the input is a stored image path as the database holds it
// (GBK bytes), reduced to its patient folder name, which is never longer than
// the path; a crash, a sanitizer report or a hang stops the run.

#include "common/textcodec.h"
#include "media/imagefolder.h"

#include <cstdint>

using namespace zedirezov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString stored = decodeGbk(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QString name = media::reduceStoredImagePath(stored);
    if (name.size() > stored.size())
        __builtin_trap();
    media::isSingleFolderName(name);
    return 0;
}
