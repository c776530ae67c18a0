#pragma once
// XML document model. XmlDoc owns a document; XmlNode is a cheap handle to one of its elements
// (a null handle answers every query with an empty result and ignores every change). A handle is
// valid while its document lives and the element has not been removed.
//
// Written XML is raw: no declaration, no indentation, no line breaks added.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

class XmlNode {
public:
    XmlNode() = default;

    bool IsNull() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const XmlNode& other) const { return node_ == other.node_; }

    std::string Name() const;

    std::string Attr(std::string_view name, std::string_view def = "") const;
    bool HasAttr(std::string_view name) const;
    void SetAttr(std::string_view name, std::string_view value);
    void RemoveAttr(std::string_view name);
    // Every attribute as (name, value), in document order.
    std::vector<std::pair<std::string, std::string>> Attrs() const;

    // Element navigation: text, comments and other nodes are skipped.
    XmlNode Child(std::string_view name) const;  // first child element with that name
    XmlNode FirstChild() const;
    XmlNode Next() const;
    XmlNode Next(std::string_view name) const;
    std::vector<XmlNode> Children() const;
    std::vector<XmlNode> Children(std::string_view name) const;
    // The parent element; null for the root element.
    XmlNode Parent() const;

    XmlNode AppendChild(std::string_view name);
    XmlNode PrependChild(std::string_view name);
    // Removes child (with its subtree) when it is a child of this element.
    void RemoveChild(XmlNode child);

    // The concatenated text of every text node below this element.
    std::string Text() const;
    // Replaces every child with one text node (none when text is empty).
    void SetText(std::string_view text);

    std::string OuterXml() const;
    // The raw XML of every child node (elements, text, comments) one after another.
    std::string InnerXml() const;
    // Parses xml as a fragment and replaces the children with it. On a parse error returns false
    // and leaves the children as they were.
    bool SetInnerXml(std::string_view xml);

private:
    friend class XmlDoc;
    explicit XmlNode(void* node) : node_(node) {}
    void* node_ = nullptr;  // the backend's node
};

class XmlDoc {
public:
    XmlDoc();
    ~XmlDoc();
    XmlDoc(XmlDoc&& other) noexcept;
    XmlDoc& operator=(XmlDoc&& other) noexcept;
    XmlDoc(const XmlDoc&) = delete;
    XmlDoc& operator=(const XmlDoc&) = delete;

    // Parses a whole document (one root element; a declaration and comments may surround it). On
    // failure returns an empty document and, when error is given, a message ending in
    // "at offset N" (N counted in bytes from the start of the text).
    static XmlDoc Parse(std::string_view text, std::string* error = nullptr);
    static XmlDoc LoadFile(const std::string& path, std::string* error = nullptr);

    // True when the document holds a root element.
    bool IsValid() const;
    // The root element (declarations and comments before it are skipped); null when empty.
    XmlNode Root() const;
    // Drops the whole content and starts over with a new root element.
    XmlNode CreateRoot(std::string_view name);

    // The raw outer XML of the root element; empty text when there is none.
    std::string OuterXml() const;
    // Writes OuterXml() to the file; false when the file cannot be written.
    bool SaveFile(const std::string& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
