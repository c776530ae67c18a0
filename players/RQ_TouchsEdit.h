#pragma once
// The touch-layout editor.
class RQ_TouchsEdit {
public:
    // The editor is open.
    static inline bool isOpen = false;
};
