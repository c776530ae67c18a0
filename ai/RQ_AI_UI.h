#pragma once
// A development view of an AI slot; it shows nothing.
class RQ_AI;

class RQ_AI_UI {
public:
    explicit RQ_AI_UI(RQ_AI* slot) : slot_(slot) {}
    void Update_PhSync() {}

private:
    RQ_AI* slot_;
};
