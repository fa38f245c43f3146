#include "platform/consoleattach.h"

void attachParentConsole()
{
    // Standard output and standard error are inherited from the parent
    // process, terminal included: nothing to attach.
}
