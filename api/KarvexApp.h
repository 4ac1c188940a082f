// The library's application object: created when the library loads and does
// no work of its own; recognition state appears only with InitKarvex.
#pragma once

class CKarvexApp {
public:
    bool InitInstance() { return true; }
};
