#pragma once
// Predicates on the platform the game runs on. Editor platforms are none of the first six.
class RQ_Platform {
public:
    static bool isAndroid();
    static bool isOS();
    static bool isWin();
    static bool isLinux();
    static bool isOSX();
    // Any of the three desktop players.
    static bool isSteam();
    static bool isEditor();
};
