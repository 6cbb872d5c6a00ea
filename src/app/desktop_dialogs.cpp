#include "app/desktop_dialogs.h"

bool DesktopDialogs::nativeFileDialogs()
{
#if defined(Q_OS_WIN)
    return true; // the Windows platform gives every FileDialog the system's own
#else
    return false;
#endif
}
