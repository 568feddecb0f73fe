// A numbered piece of a game scene (a card, a piece, the table): an animatable
// node under the scene's root object and the model instance or facets drawn
// under that node, both named with the decimal text of the id. Game scripts
// move, turn, colour and texture it; the scene that made it owns it.
#pragma once

#include "script/IGameObject.h"

#include <cstdint>

namespace Nx
{
class Animatable;
class Core;
class IGraphics;
class IMaterial;
class ModelInstance;
class Object;
class Text;

// The node: the engine's animatable object that the wrapper made (or found)
// under the scene object. The wrapper's end takes the engine object out of
// the tree and deletes it, with everything under it.
class CtSceneNode
{
public:
    explicit CtSceneNode(Animatable* pNode) : m_pNode(pNode) {}
    CtSceneNode(const CtSceneNode&) = delete;
    CtSceneNode& operator=(const CtSceneNode&) = delete;
    virtual ~CtSceneNode();

    // Null once the engine object is gone.
    Animatable* GetNode() const { return m_pNode; }
    // The engine object died with its tree: nothing is left to release.
    void Forget() { m_pNode = nullptr; }

private:
    Animatable* m_pNode;
};

// What is drawn under the node: a model instance or facets showing the
// object's own copy of a model, with its own material once SetRes gave one.
class CtSceneObject
{
public:
    CtSceneObject(Animatable* pParent, ModelInstance* pInstance, bool bFacets)
        : m_pParent(pParent), m_pInstance(pInstance), m_bFacets(bFacets)
    {
    }
    CtSceneObject(const CtSceneObject&) = delete;
    CtSceneObject& operator=(const CtSceneObject&) = delete;
    virtual ~CtSceneObject();

    // The object's own copy of the model (and of its first limb's material).
    bool SetRes(const char* pcModel);
    bool SetTexture(const char* pcTexture);
    void SetColor(float r, float g, float b, float a);
    void GetColor(float& r, float& g, float& b, float& a) const;
    void SetPickOffset(float fOffset);

    ModelInstance* GetInstance() const { return m_pInstance; }
    IMaterial* GetMaterial() const { return m_pMaterial; }
    bool IsFacets() const { return m_bFacets; }
    // The engine objects and resources went with a core release.
    void Forget()
    {
        m_pParent = nullptr;
        m_pInstance = nullptr;
        m_pMaterial = nullptr;
    }

private:
    Core* GetCore() const;

    Animatable* m_pParent;
    ModelInstance* m_pInstance;
    IMaterial* m_pMaterial = nullptr;
    bool m_bFacets;
};

enum
{
    OBJECT_CHAR = 0,
    OBJECT_SCENE = 1,
    OBJECT_GAME = 2,
    OBJECT_GAME_NOMAL = 3,
    OBJECT_NUM = 4,
};
} // namespace Nx

class GameObject : public Nx::IGameObject
{
public:
    // Made only by the scene, which enters the object in the registry of
    // pointers that scripts may reach (ScriptPointers.h) while it lives.
    GameObject(int32_t iID, int32_t iType, Nx::Animatable* pNode, Nx::ModelInstance* pInstance);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    // The instance first, then the node (which would delete it too).
    ~GameObject() override;

    int32_t GetID() const { return m_iID; }
    int32_t GetType() const { return m_iType; }
    int32_t GetGUID() const { return m_iGUID; }
    void SetGUID(int32_t iGUID) { m_iGUID = iGUID; }
    bool IsSelected() const { return m_bSelected; }
    void SetSelected(bool bSelected) { m_bSelected = bSelected; }
    float GetOffset() const { return m_fOffset; }
    // Facets (kind 2) also add it to their world z when culled and picked.
    void SetOffset(float fOffset);

    bool SetRes(const char* pcModel);
    // False without a log before SetRes; true without a change when the
    // material has no pass.
    bool SetTexture(const char* pcTexture);
    bool IsVisable() const;
    void SetVisable(bool bVisible);
    void SetColor(float r, float g, float b, float a);
    void GetColor(float& r, float& g, float& b, float& a) const;

    void SetPosition(float x, float y, float z);
    // Its world position.
    void GetPosition(float& x, float& y, float& z) const override;
    // Euler angles of its local rotation.
    void SetRotation(float x, float y, float z);
    void GetRotation(float& x, float& y, float& z) const;
    void SetScale(float fScale);
    float GetScale() const;

    // Each adds a point (now + time) to its track; 1.
    int MoveTo(float x, float y, float z, float fTime);
    int RotationTo(float x, float y, float z, float fTime);
    int ScaleTo(float fScale, float fTime);
    void Stop(bool bPosition = true, bool bRotation = true, bool bScale = true);
    // A track holds more than one point.
    bool IsAnimated() const;

    Nx::Animatable* GetNativeObject() const;
    Nx::Object* GetSceneObject() const override;
    // With create: the node's child Text of that name, made when missing;
    // without: a Text of that name anywhere under the node.
    Nx::Text* GetText(const char* pcName, bool bCreate = true);
    bool SetText(const char* pcName, const char* pcText);

    Nx::CtSceneNode& GetNode() { return m_node; }
    Nx::CtSceneObject& GetObject() { return m_object; }
    // The engine objects went with their tree; the wrappers stay, empty.
    void ForgetEngineObjects();

private:
    int32_t m_iID;
    int32_t m_iGUID = -1;
    int32_t m_iType = -1;
    float m_fOffset = 1.0f;
    bool m_bSelected = false;
    // Declared so that the object (under the node) goes first.
    Nx::CtSceneNode m_node;
    Nx::CtSceneObject m_object;
};
