#include "app/core/errortext.h"

namespace zedirezov::app {

QString standardErrorText(const QString &failureText)
{
    if (!failureText.isEmpty() && failureText.back() > u'.')
        return failureText + u'.';
    return failureText;
}

} // namespace zedirezov::app
