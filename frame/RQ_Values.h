#pragma once
// A node of the saved settings tree: a named group of string values and child groups, saved as
// one XML element with one attribute per value.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/Xml.h"

namespace eng {
class SceneObject;
}
class RQ_MenuButton;

class RQ_Values {
public:
    // One string value of the tree, saved as an attribute named after it.
    class Value {
    public:
        explicit Value(std::string name) : name_(std::move(name)) {}
        virtual ~Value() = default;
        Value(const Value&) = delete;
        Value& operator=(const Value&) = delete;

        std::string strValue = "strValue";

        RQ_Values* parent() const { return parent_; }
        // A non-null new parent gets this value appended to its values.
        void setParent(RQ_Values* p);

        virtual std::string GetName() const { return name_; }
        virtual std::string GetValue() { return strValue; }
        virtual void SetValue(const std::string& text) { strValue = text; }
        // Writes the attribute GetName with the text GetValue.
        virtual void Save(const eng::XmlNode& el);
        // Reads the attribute (the current text when missing) and applies it through SetValue.
        virtual void Load(const eng::XmlNode& el);
        // Prepares a menu widget bound to this value (choices, visibility).
        virtual void Init(RQ_MenuButton* widget) { (void)widget; }
        virtual void ToDef() {}

    protected:
        std::string name_;

    private:
        RQ_Values* parent_ = nullptr;
    };

    explicit RQ_Values(std::string name) : name_(std::move(name)) {}
    virtual ~RQ_Values() = default;
    RQ_Values(const RQ_Values&) = delete;
    RQ_Values& operator=(const RQ_Values&) = delete;

    std::vector<RQ_Values*> childs;  // child groups in the order attached
    std::vector<Value*> values;      // values in the order attached

    RQ_Values* parent() const { return parent_; }
    // A new parent gets this node appended to its childs; the current parent: nothing.
    void setParent(RQ_Values* p);

    virtual std::string GetName() const { return name_; }
    virtual void Save(const eng::XmlNode& el);
    virtual void Load(const eng::XmlNode& el);
    // The value named like the widget's object: own values first, then child groups depth-first.
    virtual Value* FindValue(const eng::SceneObject* widget);
    Value* FindValue(std::string_view name);
    // Every value's reset, then every child group's; saves the whole tree when asked.
    virtual void ToDef(bool isNeedSave);

protected:
    std::string name_;

    // Makes a value or group owned by slot and attaches it here.
    template <class V, class... A>
    V* AttachValue(std::unique_ptr<V>& slot, A&&... args) {
        slot = std::make_unique<V>(std::forward<A>(args)...);
        slot->setParent(this);
        return slot.get();
    }
    template <class G, class... A>
    G* AttachGroup(std::unique_ptr<G>& slot, A&&... args) {
        slot = std::make_unique<G>(std::forward<A>(args)...);
        slot->setParent(this);
        return slot.get();
    }

private:
    RQ_Values* parent_ = nullptr;
};
