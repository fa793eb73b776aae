#pragma once

namespace ambrix::platform {

// Whether the system's dialog that asks for an administrator password is the frontmost window
// of the desktop. While it is, the application loses the focus to it without the user having
// switched away.
//
// Linux: the polkit agents show that dialog from their own process or inside the desktop shell,
// with no identity that could be recognised soundly on every desktop; the answer is never.
bool isAuthorizationDialogFrontmost();

} // namespace ambrix::platform
