#pragma once

#include "harness/XTypes.h"

#include <X11/keysym.h>

#include <initializer_list>

// Real key events through XTest: they reach whichever window has the focus, as
// a player's keys would.
class Keyboard {
public:
    explicit Keyboard(Display* display) : display_(display) {}

    void Down(KeySym key);
    void Up(KeySym key);
    // Presses the modifiers, then the key, then lets them all go.
    void Tap(KeySym key, std::initializer_list<KeySym> modifiers = {});

private:
    void Send(KeySym key, bool down);

    Display* display_;
};

// A key held for as long as the object lives.
class HeldKey {
public:
    HeldKey(Keyboard& keyboard, KeySym key) : keyboard_(keyboard), key_(key) { keyboard_.Down(key_); }
    ~HeldKey() { keyboard_.Up(key_); }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

private:
    Keyboard& keyboard_;
    KeySym key_;
};
