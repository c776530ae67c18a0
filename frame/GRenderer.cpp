/*
 * Keeps each renderer registered in the set that matches its kind. Enabling adds it under its
 * current kind, OnStart reads the shader name and moves it to the right set, and disabling or
 * destruction takes it out. The sets hold raw pointers, so a renderer must leave them before its
 * memory goes.
 */
#include "frame/GRenderer.h"

#include <string>

#include "platform/core/Log.h"

QV_COMPONENT(GRenderer);

void GRenderer::Describe(eng::Fields& f) {
    eng::Component::Describe(f);
    f.Add("m_Material", &GRenderer::m_Material);
    f.Add("DebugKind", &GRenderer::DebugKind);
    f.Add("m_Kind", &GRenderer::m_Kind);
    f.Add("mesh", &GRenderer::mesh);
    f.Add("skip", &GRenderer::skip);
}

GRenderer::Arr& GRenderer::Arr::instance() {
    if (!m_Instance) m_Instance = new Arr();  // kept for the whole run
    return *m_Instance;
}

void GRenderer::Arr::Add(GRenderer* r) {
    // The kind may have changed since the last call, so the old set is unknown; clearing all three
    // keeps the renderer from being drawn twice.
    Remove(r);
    switch (r->m_Kind) {
    case Kind::Diffuse: m_sDiffuse.insert(r); break;
    case Kind::Normals: m_sNormals.insert(r); break;
    case Kind::Diffuse_Normals: m_sBoth.insert(r); break;
    }
}

void GRenderer::Arr::Remove(GRenderer* r) {
    m_sDiffuse.erase(r);
    m_sNormals.erase(r);
    m_sBoth.erase(r);
}

// Uses m_Instance directly, because instance() would create a registry during teardown just to
// remove nothing.
GRenderer::~GRenderer() {
    // A renderer freed without a disable (world teardown) must not stay in the sets.
    if (m_Instance) m_Instance->Remove(this);
}

void GRenderer::OnCreate() {
    // The renderer needs a mesh filter on its object.
    if (!object()->GetComponent<eng::MeshFilter>()) object()->AddComponent<eng::MeshFilter>();
}

void GRenderer::OnEnable() { Arr::instance().Add(this); }
void GRenderer::OnDisable() { Arr::instance().Remove(this); }

void GRenderer::OnStart() {
    // OnCreate has made sure that a mesh filter exists by now.
    mesh = object()->GetComponent<eng::MeshFilter>();
    UpKinde();
}

void GRenderer::UpKinde() {
    std::string n = m_Material ? m_Material->shader()->name : std::string();
    // A shader name such as "DiffNorm" sets both flags. With neither word, or no material, the
    // error is logged and the previous kind stays.
    bool diff = n.find("Diff") != std::string::npos;
    bool norm = n.find("Norm") != std::string::npos;
    if (diff && norm) m_Kind = Kind::Diffuse_Normals;
    else if (diff) m_Kind = Kind::Diffuse;
    else if (norm) m_Kind = Kind::Normals;
    else eng::Log::Error("DefferedRenderer fail get shader type, shader name is [ " + n + "]");
    if (m_Kind != DebugKind) {
        DebugKind = m_Kind;
        Arr::instance().Remove(this);
        Arr::instance().Add(this);
    }
    Arr::instance().Add(this);
}
