#pragma once

// The Tavrix class that talks to tavrix-sim over the local endpoint "tavrix-sim" of the
// runtime folder, for the program and the tests that run the server as a process.

// Registers the class that connects to tavrix-sim under CLSID_Tavrix (main and e2e tests).
void TavrixRegisterClass();

// How long the class waits for the server's greeting, a command's result and the answer to
// a subscription, in milliseconds (5000 by default). Tests shorten it.
void TavrixSetTimeout(unsigned milliseconds);
unsigned TavrixTimeout();
