// The XML document model on pugixml.
#include "platform/xml/Xml.h"

#include <pugixml.hpp>

#include <fstream>
#include <iterator>

namespace eng {
namespace {

// parse_fragment makes pugixml accept a buffer without a root element and keep top-level text as
// nodes, which ParseDocument needs to make its own checks. parse_default drops whitespace-only
// text, so line breaks around the root don't count as text there.
constexpr unsigned kDocumentParse =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_fragment;
constexpr unsigned kFragmentParse = pugi::parse_default | pugi::parse_comments | pugi::parse_fragment;
// Raw format adds no indentation or line breaks, so printed text content matches the tree.
constexpr unsigned kWriteFormat = pugi::format_raw | pugi::format_no_declaration;

// An XmlNode holds a bare pugixml node pointer and owns nothing, so it is usable just as long as
// the document that allocated the node.
pugi::xml_node ToPugi(void* p) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p)); }

bool IsElement(const pugi::xml_node& n) { return n.type() == pugi::node_element; }
bool IsText(const pugi::xml_node& n) {
    return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

// The search starts at n itself and ends in an empty node, whose internal_object() is null;
// callers turn that into a null XmlNode.
pugi::xml_node FirstElement(pugi::xml_node n) {
    while (n && !IsElement(n)) n = n.next_sibling();
    return n;
}

pugi::xml_node FirstElementNamed(pugi::xml_node n, std::string_view name) {
    while (n && !(IsElement(n) && name == n.name())) n = n.next_sibling();
    return n;
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    // pugixml may deliver one print in several chunks, so each call appends.
    void write(const void* data, size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

void Print(const pugi::xml_node& n, StringWriter& w) { n.print(w, "", kWriteFormat, pugi::encoding_utf8); }

// Walks the subtree in document order: <a>x<b>y</b>z</a> gives "xyz". Comments are neither text
// nor element and add nothing.
void AppendText(const pugi::xml_node& n, std::string& out) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (IsText(c))
            out += c.value();
        else if (IsElement(c))
            AppendText(c, out);
    }
}

std::string OffsetMessage(std::string_view what, ptrdiff_t offset) {
    return "XML parse error: " + std::string(what) + " at offset " + std::to_string(offset);
}

}  // namespace

// ---- XmlNode ----

std::string XmlNode::Name() const { return node_ ? ToPugi(node_).name() : std::string(); }

// def covers a null node and a missing attribute; an attribute that is present but empty returns
// "". The name is copied because a string_view need not end in the zero that pugixml expects.
std::string XmlNode::Attr(std::string_view name, std::string_view def) const {
    if (!node_) return std::string(def);
    pugi::xml_attribute a = ToPugi(node_).attribute(std::string(name).c_str());
    return a ? std::string(a.value()) : std::string(def);
}

bool XmlNode::HasAttr(std::string_view name) const {
    return node_ && ToPugi(node_).attribute(std::string(name).c_str());
}

void XmlNode::SetAttr(std::string_view name, std::string_view value) {
    if (!node_) return;
    pugi::xml_node n = ToPugi(node_);
    const std::string key(name);
    // Looking up the attribute first changes an existing one in place and keeps its position;
    // appending blindly would create a duplicate name.
    pugi::xml_attribute a = n.attribute(key.c_str());
    if (!a) a = n.append_attribute(key.c_str());
    a.set_value(std::string(value).c_str());
}

void XmlNode::RemoveAttr(std::string_view name) {
    if (node_) ToPugi(node_).remove_attribute(std::string(name).c_str());
}

std::vector<std::pair<std::string, std::string>> XmlNode::Attrs() const {
    std::vector<std::pair<std::string, std::string>> attrs;
    if (!node_) return attrs;
    for (pugi::xml_attribute a = ToPugi(node_).first_attribute(); a; a = a.next_attribute())
        attrs.emplace_back(a.name(), a.value());
    return attrs;
}

XmlNode XmlNode::Child(std::string_view name) const {
    if (!node_) return {};
    return XmlNode(FirstElementNamed(ToPugi(node_).first_child(), name).internal_object());
}

XmlNode XmlNode::FirstChild() const {
    if (!node_) return {};
    return XmlNode(FirstElement(ToPugi(node_).first_child()).internal_object());
}

XmlNode XmlNode::Next() const {
    if (!node_) return {};
    return XmlNode(FirstElement(ToPugi(node_).next_sibling()).internal_object());
}

XmlNode XmlNode::Next(std::string_view name) const {
    if (!node_) return {};
    return XmlNode(FirstElementNamed(ToPugi(node_).next_sibling(), name).internal_object());
}

// The list is a snapshot of handles: elements added later are missing from it, and removing a
// listed element leaves its handle dangling.
std::vector<XmlNode> XmlNode::Children() const {
    std::vector<XmlNode> out;
    for (XmlNode c = FirstChild(); c; c = c.Next()) out.push_back(c);
    return out;
}

std::vector<XmlNode> XmlNode::Children(std::string_view name) const {
    std::vector<XmlNode> out;
    for (XmlNode c = Child(name); c; c = c.Next(name)) out.push_back(c);
    return out;
}

XmlNode XmlNode::Parent() const {
    if (!node_) return {};
    pugi::xml_node p = ToPugi(node_).parent();
    // The root element's parent in pugixml is the document node, which is not an element, so the
    // root reports a null parent.
    return IsElement(p) ? XmlNode(p.internal_object()) : XmlNode();
}

XmlNode XmlNode::AppendChild(std::string_view name) {
    if (!node_) return {};
    return XmlNode(ToPugi(node_).append_child(std::string(name).c_str()).internal_object());
}

XmlNode XmlNode::PrependChild(std::string_view name) {
    if (!node_) return {};
    return XmlNode(ToPugi(node_).prepend_child(std::string(name).c_str()).internal_object());
}

void XmlNode::RemoveChild(XmlNode child) {
    if (!node_ || !child.node_) return;
    pugi::xml_node c = ToPugi(child.node_);
    // Just a direct child is removed; a deeper descendant or a node of another document is left
    // alone. Removal frees the subtree, so handles to it must not be used afterwards.
    if (c.parent() == ToPugi(node_)) ToPugi(node_).remove_child(c);
}

std::string XmlNode::Text() const {
    std::string text;
    if (node_) AppendText(ToPugi(node_), text);
    return text;
}

void XmlNode::SetText(std::string_view text) {
    if (!node_) return;
    pugi::xml_node n = ToPugi(node_);
    // Child elements go too, not just text, and their handles become invalid. Empty text leaves
    // the element without children.
    n.remove_children();
    if (!text.empty()) n.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

std::string XmlNode::OuterXml() const {
    if (!node_) return std::string();
    StringWriter w;
    Print(ToPugi(node_), w);
    // text is a member of a local, so a plain return would copy it; the move avoids that.
    return std::move(w.text);
}

std::string XmlNode::InnerXml() const {
    if (!node_) return std::string();
    StringWriter w;
    for (pugi::xml_node c = ToPugi(node_).first_child(); c; c = c.next_sibling()) Print(c, w);
    return std::move(w.text);
}

// The fragment is parsed completely before the old children are removed, so malformed input
// returns false and leaves the node unchanged. Empty input parses successfully and clears the
// content.
bool XmlNode::SetInnerXml(std::string_view xml) {
    if (!node_) return false;
    pugi::xml_document fragment;
    pugi::xml_parse_result r =
        fragment.load_buffer(xml.empty() ? "" : xml.data(), xml.size(), kFragmentParse, pugi::encoding_utf8);
    if (!r) return false;
    pugi::xml_node n = ToPugi(node_);
    n.remove_children();
    // Nodes belong to the document that allocated them, and fragment dies on return, so its nodes
    // are deep-copied.
    for (pugi::xml_node c = fragment.first_child(); c; c = c.next_sibling()) n.append_copy(c);
    return true;
}

// ---- XmlDoc ----

struct XmlDoc::Impl {
    // XmlNode handles point into memory owned by this document. Moving an XmlDoc passes on the
    // pointer to Impl, so handles stay valid, while a reset or destruction ends them.
    pugi::xml_document doc;
};

XmlDoc::XmlDoc() = default;
XmlDoc::~XmlDoc() = default;
XmlDoc::XmlDoc(XmlDoc&& other) noexcept = default;
XmlDoc& XmlDoc::operator=(XmlDoc&& other) noexcept = default;

namespace {

// Parses a buffer as a whole document. pugixml is lenient about what surrounds the root element,
// so the top level is checked here: exactly one element, no text beside it.
bool ParseDocument(pugi::xml_document& doc, const void* data, size_t size, pugi::xml_encoding encoding,
                   std::string& error) {
    // An empty view may carry a null pointer, so a real empty string is passed instead. It parses
    // without error and is then rejected below for having no root.
    pugi::xml_parse_result r = doc.load_buffer(size ? data : "", size, kDocumentParse, encoding);
    if (!r) {
        error = OffsetMessage(r.description(), r.offset);
        return false;
    }
    bool haveRoot = false;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        // CDATA counts as text here, while comments and the declaration may stand beside the root.
        if (IsText(n)) {
            error = OffsetMessage("text outside the root element", n.offset_debug());
            return false;
        }
        if (IsElement(n)) {
            if (haveRoot) {
                // offset_debug points at the name; the element starts at its '<'.
                error = OffsetMessage("more than one root element", n.offset_debug() - 1);
                return false;
            }
            haveRoot = true;
        }
    }
    if (!haveRoot) {
        error = OffsetMessage("no root element", ptrdiff_t(size));
        return false;
    }
    return true;
}

}  // namespace

XmlDoc XmlDoc::Parse(std::string_view text, std::string* error) {
    XmlDoc d;
    auto impl = std::make_unique<Impl>();
    std::string message;
    // impl is handed over after the checks succeed, so a failed parse returns a document whose
    // Root() is null. The text is read as UTF-8 whatever its declaration says.
    if (ParseDocument(impl->doc, text.data(), text.size(), pugi::encoding_utf8, message)) {
        d.impl_ = std::move(impl);
        if (error) error->clear();
    } else if (error) {
        *error = std::move(message);
    }
    return d;
}

XmlDoc XmlDoc::LoadFile(const std::string& path, std::string* error) {
    XmlDoc d;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        if (error) *error = path + ": cannot open the file";
        return d;
    }
    std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        if (error) *error = path + ": cannot read the file";
        return d;
    }
    auto impl = std::make_unique<Impl>();
    std::string message;
    // Unlike Parse, a file's encoding is detected from its leading bytes, so the binary read must
    // pass them on unaltered.
    if (ParseDocument(impl->doc, data.data(), data.size(), pugi::encoding_auto, message)) {
        d.impl_ = std::move(impl);
        if (error) error->clear();
    } else if (error) {
        *error = path + ": " + message;
    }
    return d;
}

bool XmlDoc::IsValid() const { return !Root().IsNull(); }

XmlNode XmlDoc::Root() const {
    if (!impl_) return {};
    return XmlNode(FirstElement(impl_->doc.first_child()).internal_object());
}

XmlNode XmlDoc::CreateRoot(std::string_view name) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    // Drops the former content, including top-level comments, and invalidates handles into it.
    impl_->doc.reset();
    return XmlNode(impl_->doc.append_child(std::string(name).c_str()).internal_object());
}

// Prints the root element alone, so a parsed declaration and comments outside the root are not
// written; a document without a root gives an empty string.
std::string XmlDoc::OuterXml() const { return Root().OuterXml(); }

bool XmlDoc::SaveFile(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const std::string text = OuterXml();
    out.write(text.data(), std::streamsize(text.size()));
    // Closing flushes the buffer, so a write error that appears just then still shows in fail().
    out.close();
    return !out.fail();
}

}  // namespace eng
