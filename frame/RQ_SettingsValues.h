#pragma once
// The user's settings: one group per area, each value a string that knows its default, how to
// apply itself, and what a bound menu widget offers. Saved whole as the preference "Settings".
#include <memory>
#include <string>
#include <vector>

#include "frame/RQ_Values.h"
#include "platform/core/Fields.h"
#include "players/RQ_InputControl.h"
#include "players/RQ_JoyStick.h"

// A value held as "true" / "false": only exactly "true" is true; a change is the two booleans
// differing, and the text is then rewritten in its normal form.
class RQ_BoolValue : public RQ_Values::Value {
public:
    RQ_BoolValue(std::string name, bool initial) : Value(std::move(name)) { strValue = initial ? "true" : "false"; }
    bool isTrue() const { return strValue == "true"; }
    void SetValue(const std::string& text) override;

protected:
    virtual void OnChanged() {}
};

class RQ_SettingsValues : public RQ_Values {
public:
    // ---- User ----
    class User : public RQ_Values {
    public:
        class Language : public Value {
        public:
            Language() : Value("Language") { strValue = "en"; }
            void SetValue(const std::string& text) override;
            void Init(RQ_MenuButton* widget) override;
            // The table's languages, taken from the localization manager at first use.
            const std::vector<std::string>& Types();

        private:
            std::vector<std::string> types_;
            bool typesRead_ = false;
        };
        class ShowGui : public RQ_BoolValue {
        public:
            ShowGui() : RQ_BoolValue("ShowGui", true) {}
            void Init(RQ_MenuButton* widget) override;

        protected:
            void OnChanged() override;
        };
        class HardLevel : public Value {
        public:
            HardLevel();
            void SetValue(const std::string& text) override;
            void Init(RQ_MenuButton* widget) override;
        };

        User();
        std::unique_ptr<Language> language;
        std::unique_ptr<ShowGui> showGui;
        std::unique_ptr<HardLevel> hardLevel;
        static inline HardLevel* curHardLevel = nullptr;
    };

    // ---- Render ----
    class Render : public RQ_Values {
    public:
        class FullScrean : public RQ_BoolValue {
        public:
            FullScrean() : RQ_BoolValue("FullScrean", true) {}
            bool wasInFullScreen = false;
            void ToDef() override { SetValue("true"); }
            void Init(RQ_MenuButton* widget) override;

        protected:
            void OnChanged() override;
        };
        class ActiveDisplay : public Value {
        public:
            ActiveDisplay();
            void SetValue(const std::string& text) override;
            void ToDef() override { SetValue("1"); }
            void Init(RQ_MenuButton* widget) override;
            // Zero-based monitor index, within the connected displays.
            int DisplayIndex() const;
        };
        class Resolution : public Value {
        public:
            Resolution();
            static inline int val = 72;
            int defW = 0, defH = 0;
            std::string GetValue() override { return std::to_string(val); }
            void SetValue(const std::string& text) override;
            void ToDef() override;
            // Render scale of the players' views, at least 0.1.
            static float GetAlpha();
        };
        class Quality : public Value {
        public:
            enum class Types : int { Fast = 0, Good = 1, Beautiful = 2, Fantastic = 3, Unknown = 4 };
            static inline const std::vector<std::string> TypeStr = {"Fast", "Good", "Beautiful", "Fantastic"};
            Quality() : Value("Quality") {}
            Types type = Types::Good;
            bool firstTime = true;
            std::string GetValue() override { return TypeStr[int(type)]; }
            void SetValue(const std::string& text) override;
            void ToDef() override;
            void Init(RQ_MenuButton* widget) override;
            // The engine's level := type, then the values that level overrides are applied again.
            void SetQualityLevel();
            bool ToCustom() const { return true; }

        private:
            void Cascade(Types t, bool force);
        };
        class VSync : public RQ_BoolValue {
        public:
            VSync() : RQ_BoolValue("VSync", false) {}
            void Init(RQ_MenuButton* widget) override;
            void UpQulity(Quality::Types) { SetValue("false"); }
        };
        class Textures : public Value {
        public:
            static inline const std::vector<std::string> sizes = {"Full Size", "Half Size"};
            Textures();
            void SetValue(const std::string& text) override;
            void ToDef() override;
            void Init(RQ_MenuButton* widget) override;
            void UpQulity(Quality::Types t);
            void Apply();
        };
        class Anisotropic : public Value {
        public:
            static inline const std::vector<std::string> Types = {"Disable", "ByTexture", "ForceOn"};
            Anisotropic() : Value("Anisotropic") { strValue = "ByTexture"; }
            void SetValue(const std::string& text) override;
            void Init(RQ_MenuButton* widget) override;
            void UpQulity(Quality::Types t);
            void Apply();
        };
        class DistanceView : public Value {
        public:
            DistanceView() : Value("DistanceView") {}
            int val = 30;
            std::string GetValue() override { return std::to_string(val); }
            void SetValue(const std::string& text) override;
            void UpQulity(Quality::Types) { SetValue("0"); }
            void Apply();
            float GetAlpha() const { return val > 0 ? val / 100.0f : 0.0f; }
        };
        class Animation : public Value {
        public:
            static inline const std::vector<std::string> Types = {"Low", "Normal"};
            Animation() : Value("Animation") { strValue = "Normal"; }
            void SetValue(const std::string& text) override;
            void ToDef() override;
            void Init(RQ_MenuButton* widget) override;
            void UpQulity(Quality::Types) { SetValue("Normal"); }
            void Apply();
        };
        class Reflection : public RQ_BoolValue {
        public:
            Reflection() : RQ_BoolValue("Reflection", true) {}
            void Init(RQ_MenuButton* widget) override;
            void UpQulity(Quality::Types t);

        protected:
            void OnChanged() override;
        };
        class SSAO : public Value {
        public:
            static inline const std::vector<std::string> Types = {"Off", "Low", "Medium", "High"};
            SSAO();
            void SetValue(const std::string& text) override;
            void Init(RQ_MenuButton* widget) override;
            void UpQulity(Quality::Types t);
            bool isEnabled() const { return Position() > 0; }
            int GetSamples() const { return Position() - 1 < 0 ? 0 : Position() - 1; }

        private:
            int Position() const;
        };
        class ColorCorrection : public Value {
        public:
            enum class Types : int { Off = 0, Medium = 1, High = 2 };
            static inline const std::vector<std::string> TypeStr = {"Off", "Medium", "High"};
            ColorCorrection() : Value("ColorCorrection") {}
            Types type = Types::High;
            std::string GetValue() override { return TypeStr[int(type)]; }
            void SetValue(const std::string& text) override;
            void ToDef() override;
            void Init(RQ_MenuButton* widget) override;
            void UpQulity(Quality::Types t);
            Types CurType() const { return type; }
        };
        class DefferedRendering : public Value {
        public:
            DefferedRendering() : Value("DefferedRendering") {}
            std::string GetValue() override;
            void SetValue(const std::string& text) override;
            void ToDef() override;
            void Init(RQ_MenuButton* widget) override;
        };

        Render();
        bool isInited = false;
        int isNeedChangeScreenIndex = 0;
        int lastScreenW = 0, lastScreenH = 0;
        int needSetBackRenderQuality = -1;

        std::unique_ptr<FullScrean> fullScrean;
        std::unique_ptr<ActiveDisplay> activeDisplay;
        std::unique_ptr<Resolution> resolution;
        std::unique_ptr<Quality> quality;
        std::unique_ptr<VSync> vSync;
        std::unique_ptr<Textures> textures;
        std::unique_ptr<Anisotropic> anisotropic;
        std::unique_ptr<DistanceView> distanceView;
        std::unique_ptr<Animation> animation;
        std::unique_ptr<Reflection> reflection;
        std::unique_ptr<SSAO> ssao;
        std::unique_ptr<ColorCorrection> colorCorrection;
        std::unique_ptr<DefferedRendering> deffered;

        // Once per frame: display application, screen-size changes and the quality countdowns.
        void Update();
        // Applies the display mode (full screen or windowed on the chosen monitor).
        void Apply(bool isChangedCurDisplay);
        // The system width and height of that display.
        static void GetMaxResolution(int displayIndex, int& w, int& h);
    };

    // ---- Sound ----
    class Sound : public RQ_Values {
    public:
        class Sound_Enabled : public RQ_BoolValue {
        public:
            Sound_Enabled() : RQ_BoolValue("Sound_Enabled", true) {}

        protected:
            void OnChanged() override { UpListnerVolume(); }
        };
        // One volume slider in percent, named by retName.
        class Sound_Slider : public Value {
        public:
            explicit Sound_Slider(std::string name) : Value(name), retName(std::move(name)) {}
            std::string retName;
            int val = 100;
            std::string GetName() const override { return retName; }
            std::string GetValue() override { return std::to_string(val); }
            void SetValue(const std::string& text) override;
        };

        Sound();
        std::unique_ptr<Sound_Enabled> enabled;
        std::unique_ptr<Sound_Slider> total;
        std::unique_ptr<Sound_Slider> effects;
        std::unique_ptr<Sound_Slider> music;

        // Sets the mixer's master, effects and music parameters from the values.
        static void UpListnerVolume();
        // (1 - v^0.2) * -80 dB.
        static float Db(float v);
    };

    // ---- Keyboard ----
    class Keyboard : public RQ_Values {
    public:
        class But : public Value {
        public:
            explicit But(RQ_InputControl::But action);
            RQ_InputControl::But action;
            int curKeyCode = 0;
            std::string GetValue() override;
            void SetValue(const std::string& text) override;
            void ToDef() override;
        };
        Keyboard();
        std::vector<std::unique_ptr<But>> buttons;
        // The key bound to the action; 0 when no value has it.
        int GetCode(RQ_InputControl::But action) const;
    };

    // ---- JoyStickS ----
    class JoyStickS : public RQ_Values {
    public:
        static constexpr int curVersion = 2;
        class But : public Value {
        public:
            explicit But(RQ_InputControl::But action);
            RQ_InputControl::But action;
            void SetValue(const std::string& text) override;
            void ToDef() override;
            // The stored text as a key-code name; 0 when it is none.
            int GetKeyCode() const;
        };
        JoyStickS();
        std::vector<std::unique_ptr<But>> buttons;
        void Save(const eng::XmlNode& el) override;
        void Load(const eng::XmlNode& el) override;
        RQ_JoyStick::But GetJoyBut(RQ_InputControl::But action) const;
    };

    // ---- Touches ----
    class Touches : public RQ_Values {
    public:
        class InvMouseY : public Value {
        public:
            InvMouseY() : Value("InvMouseY") {}
            static inline bool isInvert = false;  // read by the look input
            std::string GetValue() override { return isInvert ? "true" : "false"; }
            void SetValue(const std::string& text) override { isInvert = text == "true"; }
        };
        Touches();
        std::unique_ptr<InvMouseY> invMouseY;
    };

    // ---- VR ----
    class VR : public RQ_Values {
    public:
        class VR_ShowDeviceView : public Value {
        public:
            VR_ShowDeviceView() : Value("VR_ShowDeviceView") {}
            bool lastValue = true;
            std::string GetValue() override { return lastValue ? "true" : "false"; }
            void SetValue(const std::string& text) override;
            void ToDef() override { SetValue("true"); }
        };
        VR();
        std::unique_ptr<VR_ShowDeviceView> DeviceView;
    };

    // ---- DEV ----
    class DEV : public RQ_Values {
    public:
        class ShowFPS : public Value {
        public:
            ShowFPS() : Value("ShowFPS") {}
            std::string GetValue() override;
            void SetValue(const std::string& text) override;
        };
        DEV();
        std::unique_ptr<ShowFPS> showFps;
    };

    // The tree of the run (set at the start of construction).
    static inline RQ_SettingsValues* me = nullptr;
    // Builds a new tree and makes it me (a previous tree goes). The settings component makes the
    // tree once per run and every later one reuses it, so widgets may hold on to its values.
    static RQ_SettingsValues* Create();
    // Forgets the tree: the next settings component builds a fresh one, as at the start of a run.
    static void Discard();

    RQ_SettingsValues();
    ~RQ_SettingsValues() override;

    std::unique_ptr<User> user;
    std::unique_ptr<Render> render;
    std::unique_ptr<Sound> sound;
    std::unique_ptr<Keyboard> keyboard;
    std::unique_ptr<JoyStickS> joystick;
    std::unique_ptr<Touches> touches;
    std::unique_ptr<VR> vr;
    std::unique_ptr<DEV> dev;

    using RQ_Values::Load;
    using RQ_Values::Save;
    // Writes the whole tree to the preference "Settings".
    void Save();
    // Applies the preference "Settings" over the current values.
    void Load();
    // The settings tick: the render upkeep, then the pad capture.
    void Update();
    static std::string GetDataString();
    static void SetDataString(const std::string& text);

    static constexpr const char* kPrefKey = "Settings";

private:
    static inline std::unique_ptr<RQ_SettingsValues> owned_;
};

QV_ENUM_NAMES(RQ_SettingsValues::Render::Quality::Types, "Fast", "Good", "Beautiful", "Fantastic", "Unknown")
QV_ENUM_NAMES(RQ_SettingsValues::Render::ColorCorrection::Types, "Off", "Medium", "High")
