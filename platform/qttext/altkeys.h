#pragma once

// Alt held with a key types nothing into a field. A key with Alt is meant for a mnemonic; when
// no control of the window carries that mnemonic, the platform's edits and combo boxes would
// take the letter as typed text (a line edit inserts it, a drop-down list jumps to the item
// starting with it), and a field whose every change is stored would store it.

// Installs, once for the application, the filter that drops such keys before any edit or combo
// box sees them. A mnemonic is matched before the key reaches a field, so mnemonics, Alt+Down
// and the other Alt keys without text keep working, and so does AltGr, which arrives as Ctrl+Alt
// or without Alt at all.
void IgnoreAltTypingInFields();
