#pragma once
// An ordered list of world events. The lists themselves (which event is current, the saved
// completion) come with the world events; what is here is the event base the races report to.
#include "platform/core/Fields.h"
#include "platform/core/Object.h"

class RQ_EventsList : public eng::Component {
public:
    // Base of every event marker.
    class Event : public eng::Component {
    public:
        bool NotHide_inEditor = false;
        bool isComplited = false;

        static void Describe(eng::Fields& f) {
            eng::Component::Describe(f);
            f.Add("NotHide_inEditor", &Event::NotHide_inEditor);
        }

        // The race or trial started here ended; a finished one (won, or time left) marks the
        // event completed.
        virtual void CompliteEvent(bool setIsFinish);
        virtual void EventLoaded() {}
        virtual void SetVisible(bool) {}
    };
};
