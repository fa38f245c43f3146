// The console of the launching process. On Windows a GUI program starts
// without one, so the dumps of the Debug menu would go nowhere; there the
// program attaches to its parent's console. On Linux a program started from
// a terminal already writes to it, so attaching does nothing.
#pragma once

// Points the standard output and the standard error at the console of the
// parent process when there is one and they do not reach it yet.
void attachParentConsole();
