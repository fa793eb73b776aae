/*
 * Always reports that no authorization dialog is frontmost.
 */
#include "platform/system/AuthorizationDialog.h"

namespace ambrix::platform {

bool isAuthorizationDialogFrontmost()
{
    return false;
}

} // namespace ambrix::platform
