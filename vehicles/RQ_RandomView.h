#pragma once
// Components that can give their object a random look (a car's paint, a person's skin).
class RQ_RandomView {
public:
    virtual ~RQ_RandomView() = default;
    virtual void ChangeView() = 0;
};
