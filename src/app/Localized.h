#pragma once

#include <QCoreApplication>
#include <QString>

namespace ambrix {

// A user-visible text: the English text is its key, the comment names where it is shown.
inline QString localized(const char* text, const char* comment)
{
    return QCoreApplication::translate("Ambrix", text, comment);
}

} // namespace ambrix
