#pragma once

// Where the info component's windows open: the program that shows them knows where they
// were left and which screens there are now, and hands the component a keeper for it. Without
// one a window opens at its own size, centred on its screen, and nothing is kept.

class QWidget;

class IInfoWindowKeeper {
public:
    // Gives window the size and place it was left at under name, on a screen; a window
    // nothing was kept for is left as it is.
    virtual void Restore(QWidget& window, const char* name) = 0;
    // Keeps the window's size and place under name.
    virtual void Keep(const QWidget& window, const char* name) = 0;

protected:
    ~IInfoWindowKeeper() = default;
};

// The keeper from now on, nullptr for none; it must stay valid until it is replaced.
void InfoSetWindowKeeper(IInfoWindowKeeper* keeper);
IInfoWindowKeeper* InfoWindowKeeper();
