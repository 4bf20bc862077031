#pragma once

// The info component's implementation, for the program that offers it: its class is
// registered under CLSID_MorlecInfo, and its windows are closed before the program ends.
// The windows need the application's window system to run on the calling thread.

// Registers the component's class; each instance shows the About box or the diagnostics
// window on the thread that calls it.
void InfoRegisterClass();
// Closes the diagnostics window if one is open; the viewer endpoint it serves is given up.
void InfoCloseWindows();
