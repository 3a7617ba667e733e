#pragma once

#include <QString>

namespace zedirezov::app {

/// The text of the standard error box: the failure's own text, with a full
/// stop appended when its last character sorts after "." and is not a Chinese
/// full stop ("。", "．", "｡").
QString standardErrorText(const QString &failureText);

} // namespace zedirezov::app
