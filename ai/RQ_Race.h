#pragma once
// The running lap race, on the scene object "Race" a race event creates. It plays a start
// animation in every player's pane; the animation's load event clones the event's route and puts
// the players and computer-driven cars on the start grid with racing drivers, the end of the
// animation starts the clock and frees the racers, then each frame the race orders the racers,
// and when no player is left racing it removes itself and pays the result.
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Object.h"

namespace eng {
class Transform;
}

class RQ_AI_Trassa;
class RQ_Control;
class RQ_EventRace;
class RQ_InputControl;

class RQ_Race : public eng::Component {
public:
    static inline eng::Ref<RQ_Race> me;  // the running race
    static inline bool isFinalLap = false;            // a player is on the last lap
    static inline float complite_player_CurLap = 0;   // leading player's progress on the lap, m
    static inline float complite_player = 0;          // leading player's progress over the race, m
    static inline float time_start_race = 0;          // game ms the race began; 0 not begun

    std::vector<eng::Ref<RQ_AI_Trassa>> trasses;        // routes cloned for this race
    std::vector<eng::Ref<RQ_InputControl>> racers;      // still in the race; grid order until sorted
    std::vector<eng::Ref<RQ_InputControl>> grid;        // every racer in grid order
    eng::Ref<RQ_AI_Trassa> trassa_select;
    eng::Ref<RQ_EventRace> fromEvent;
    bool isWon = false;  // some player finished among the first three

    // Starts the race for the event.
    void Init(RQ_EventRace* event);

    // Start-load callback of the start animation: the route, the grid and the drivers, once.
    void StartLoad();
    // End of an animation: a start animation (no input) begins the race, a finish animation lets
    // its player leave.
    void FinishAnim(RQ_InputControl* input);
    void BeginRace();
    // A player finished (won: placed in the first three).
    void Finish(RQ_InputControl* input, bool won);
    void AnimFinished(RQ_InputControl* input);
    // The racer leaves the race: HUD, driver and target picker go; a computer-driven racer's
    // weapons and input go too (its car stays until its pool takes it back).
    void DeInitInput(RQ_InputControl* input);
    // Ends the race when no player with a pane in use is still racing.
    void ChackWillDelete();
    void UpdateRacerPoses();
    bool CloneTrassa();
    void CreateCars();
    void InitRaceUI(RQ_InputControl* input);
    // Puts the racer on the ground under the pose, keeping its rotation.
    static void Align(eng::Transform* pose, RQ_Control* racer);

    // True when a ranks ahead of b in the race order (a total order: grid place breaks ties).
    bool RanksAhead(RQ_InputControl* a, RQ_InputControl* b) const;

    void OnUpdate() override;
    void OnDestroy() override;

private:
    int GridIndex(const RQ_InputControl* in) const;
};
