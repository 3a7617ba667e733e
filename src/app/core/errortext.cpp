#include "app/core/errortext.h"

namespace zedirezov::app {

namespace {

// The Chinese full stops end a sentence as "." does; the other marks that
// sort after "." (letters, digits, "?", "/") still get one.
bool endsWithStop(QChar last)
{
    return last == u'。' || last == u'．' || last == u'｡';
}

} // namespace

QString standardErrorText(const QString &failureText)
{
    if (!failureText.isEmpty() && failureText.back() > u'.' && !endsWithStop(failureText.back()))
        return failureText + u'.';
    return failureText;
}

} // namespace zedirezov::app
