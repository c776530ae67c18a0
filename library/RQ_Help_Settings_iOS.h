#pragma once
// Device-speed query of the render-quality defaults.
class RQ_Help_Settings_iOS {
public:
    static bool isFastDevice() { return true; }
};
